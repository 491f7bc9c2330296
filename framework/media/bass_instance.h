#pragma once
// The BASS library's function table, one per process: ".\bass.dll" with its exports found by
// name. Each user takes it with AcquireBassInstance and gives it back with ReleaseBassInstance;
// the last one out frees the library.
#include <atomic>

#include "bass/bass.h"
#include "win32/modules.h"

namespace Loom {

class BASS_INSTANCE {
public:
  // Loads the library and finds every export; a missing library, a missing required export, or
  // a library with neither global volume call shows a box and ends the program.
  BASS_INSTANCE();
  virtual ~BASS_INSTANCE();
  BASS_INSTANCE(const BASS_INSTANCE&) = delete;
  BASS_INSTANCE& operator=(const BASS_INSTANCE&) = delete;

  HMODULE mModule = nullptr;
  // The library exports "BASS_SetConfig": BASS_Init and BASS_MusicLoad take their newer forms.
  bool mNewerInterface = false;

  // Of each pair of forms only the one of the library's interface is set.
  BASS_Init_t BASS_Init = nullptr;
  BASS_InitOld_t BASS_InitOld = nullptr;
  BASS_Free_t BASS_Free = nullptr;
  BASS_Stop_t BASS_Stop = nullptr;
  BASS_Start_t BASS_Start = nullptr;
  BASS_SetGlobalVolumes_t BASS_SetGlobalVolumes = nullptr;  // may be null
  BASS_SetVolume_t BASS_SetVolume = nullptr;                // may be null
  BASS_SetConfig_t BASS_SetConfig = nullptr;                // may be null
  BASS_GetConfig_t BASS_GetConfig = nullptr;                // may be null
  BASS_GetVolume_t BASS_GetVolume = nullptr;
  BASS_GetInfo_t BASS_GetInfo = nullptr;
  BASS_GetVersion_t BASS_GetVersion = nullptr;
  BASS_ChannelStop_t BASS_ChannelStop = nullptr;
  BASS_ChannelPlay_t BASS_ChannelPlay = nullptr;
  BASS_ChannelPause_t BASS_ChannelPause = nullptr;
  BASS_ChannelSetAttributes_t BASS_ChannelSetAttributes = nullptr;
  BASS_ChannelGetAttributes_t BASS_ChannelGetAttributes = nullptr;
  BASS_ChannelSetPosition_t BASS_ChannelSetPosition = nullptr;
  BASS_ChannelGetPosition_t BASS_ChannelGetPosition = nullptr;
  BASS_ChannelIsActive_t BASS_ChannelIsActive = nullptr;
  BASS_ChannelSetFlags_t BASS_ChannelSetFlags = nullptr;
  BASS_ChannelSlideAttributes_t BASS_ChannelSlideAttributes = nullptr;
  BASS_ChannelIsSliding_t BASS_ChannelIsSliding = nullptr;
  BASS_ChannelGetLevel_t BASS_ChannelGetLevel = nullptr;
  BASS_ChannelSetSync_t BASS_ChannelSetSync = nullptr;
  BASS_ChannelRemoveSync_t BASS_ChannelRemoveSync = nullptr;
  BASS_ChannelGetData_t BASS_ChannelGetData = nullptr;
  BASS_FXSetParameters_t BASS_FXSetParameters = nullptr;
  BASS_FXGetParameters_t BASS_FXGetParameters = nullptr;
  BASS_ChannelSetFX_t BASS_ChannelSetFX = nullptr;
  BASS_ChannelRemoveFX_t BASS_ChannelRemoveFX = nullptr;
  BASS_MusicLoad_t BASS_MusicLoad = nullptr;
  BASS_MusicLoadOld_t BASS_MusicLoadOld = nullptr;
  BASS_MusicFree_t BASS_MusicFree = nullptr;
  BASS_MusicGetAttribute_t BASS_MusicGetAttribute = nullptr;
  BASS_MusicSetAttribute_t BASS_MusicSetAttribute = nullptr;
  BASS_StreamCreateFile_t BASS_StreamCreateFile = nullptr;
  BASS_StreamFree_t BASS_StreamFree = nullptr;
  BASS_MusicGetOrders_t BASS_MusicGetOrders = nullptr;
  BASS_MusicGetOrderPosition_t BASS_MusicGetOrderPosition = nullptr;
  BASS_SampleLoad_t BASS_SampleLoad = nullptr;
  BASS_SampleFree_t BASS_SampleFree = nullptr;
  BASS_SampleSetInfo_t BASS_SampleSetInfo = nullptr;
  BASS_SampleGetInfo_t BASS_SampleGetInfo = nullptr;
  BASS_SampleGetChannel_t BASS_SampleGetChannel = nullptr;
  BASS_SampleStop_t BASS_SampleStop = nullptr;
  BASS_ErrorGetCode_t BASS_ErrorGetCode = nullptr;
  // Newer interface only, and optional there.
  BASS_PluginLoad_t BASS_PluginLoad = nullptr;
  BASS_ChannelGetLength_t BASS_ChannelGetLength = nullptr;
  BASS_ChannelPreBuf_t BASS_ChannelPreBuf = nullptr;
};

// The process's table (null while nobody uses it) and the number of its users.
extern BASS_INSTANCE* gBassInstance;
extern std::atomic<int> gBassUseCount;

// Counts one more user and makes the table when there is none.
BASS_INSTANCE* AcquireBassInstance();
// Counts one user less; the one that brings the count to 0 or below deletes the table.
void ReleaseBassInstance();

}  // namespace Loom
