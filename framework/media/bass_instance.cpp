/*
 * Loads bass.dll and fills a table of function pointers from its exports, which users then call
 * through instead of linking to the library. The presence of one export, BASS_SetConfig, decides
 * which of two interfaces the library has, and with it which form of the init and music-load
 * pointers is set. The table is shared: acquiring and releasing it go through one global pointer
 * and one use count, and the pointers in it are good only while the library stays loaded.
 */
#include "framework/media/bass_instance.h"

#include <cstdio>
#include <string>

#include "framework/media/library_failure.h"
#include "framework/media/shared_library_table.h"

namespace Loom {

BASS_INSTANCE* gBassInstance = nullptr;
std::atomic<int> gBassUseCount{0};

namespace {

const char kBassLibrary[] = "bass.dll";

// Leaves null in `fn` when the export is absent, so callers of an optional function test the
// pointer first. The cast is unchecked: the type of `fn` must match the export's real signature.
template <class F>
void FindOptional(HMODULE module, F& fn, const char* name) {
  fn = reinterpret_cast<F>(GetProcAddress(module, name));
}

// Looks the export up as FindOptional does, but a null result ends the program with the export's
// name in the message, so the pointers found this way need no test before use.
template <class F>
void FindRequired(HMODULE module, F& fn, const char* name) {
  FindOptional(module, fn, name);
  if (fn) return;
  char text[256];
  std::snprintf(text, sizeof text, "%s function not found in bass.dll", name);
  EndForMissingLibrary(text);
}

}  // namespace

BASS_INSTANCE::BASS_INSTANCE() {
  // The leading ".\" limits the search to the current directory; a bare name would let Windows
  // look along its usual search path.
  mModule = LoadLibraryA((std::string(".\\") + kBassLibrary).c_str());
  if (!mModule) EndForMissingLibrary((std::string("Can't find ") + kBassLibrary).c_str());

  // The two exports whose form depends on the interface are placed once it is known.
  FARPROC init = nullptr;
  // Held untyped, because the same export name stands for two different signatures.
  FARPROC musicLoad = nullptr;
  FindRequired(mModule, init, "BASS_Init");
  FindRequired(mModule, BASS_Free, "BASS_Free");
  FindRequired(mModule, BASS_Stop, "BASS_Stop");
  FindRequired(mModule, BASS_Start, "BASS_Start");
  FindOptional(mModule, BASS_SetGlobalVolumes, "BASS_SetGlobalVolumes");
  FindOptional(mModule, BASS_SetVolume, "BASS_SetVolume");
  FindOptional(mModule, BASS_SetConfig, "BASS_SetConfig");
  // Has to follow the BASS_SetConfig lookup and precede the branch below that assigns the init and
  // music-load pointers.
  mNewerInterface = BASS_SetConfig != nullptr;
  FindOptional(mModule, BASS_GetConfig, "BASS_GetConfig");
  FindRequired(mModule, BASS_GetVolume, "BASS_GetVolume");
  FindRequired(mModule, BASS_GetInfo, "BASS_GetInfo");
  FindRequired(mModule, BASS_GetVersion, "BASS_GetVersion");
  FindRequired(mModule, BASS_ChannelStop, "BASS_ChannelStop");
  FindRequired(mModule, BASS_ChannelPlay, "BASS_ChannelPlay");
  FindRequired(mModule, BASS_ChannelPause, "BASS_ChannelPause");
  FindRequired(mModule, BASS_ChannelSetAttributes, "BASS_ChannelSetAttributes");
  FindRequired(mModule, BASS_ChannelGetAttributes, "BASS_ChannelGetAttributes");
  FindRequired(mModule, BASS_ChannelSetPosition, "BASS_ChannelSetPosition");
  FindRequired(mModule, BASS_ChannelGetPosition, "BASS_ChannelGetPosition");
  FindRequired(mModule, BASS_ChannelIsActive, "BASS_ChannelIsActive");
  FindRequired(mModule, BASS_ChannelSetFlags, "BASS_ChannelSetFlags");
  FindRequired(mModule, BASS_ChannelSlideAttributes, "BASS_ChannelSlideAttributes");
  FindRequired(mModule, BASS_ChannelIsSliding, "BASS_ChannelIsSliding");
  FindRequired(mModule, BASS_ChannelGetLevel, "BASS_ChannelGetLevel");
  FindRequired(mModule, BASS_ChannelSetSync, "BASS_ChannelSetSync");
  FindRequired(mModule, BASS_ChannelRemoveSync, "BASS_ChannelRemoveSync");
  FindRequired(mModule, BASS_ChannelGetData, "BASS_ChannelGetData");
  FindRequired(mModule, BASS_FXSetParameters, "BASS_FXSetParameters");
  FindRequired(mModule, BASS_FXGetParameters, "BASS_FXGetParameters");
  FindRequired(mModule, BASS_ChannelSetFX, "BASS_ChannelSetFX");
  FindRequired(mModule, BASS_ChannelRemoveFX, "BASS_ChannelRemoveFX");
  FindRequired(mModule, musicLoad, "BASS_MusicLoad");
  FindRequired(mModule, BASS_MusicFree, "BASS_MusicFree");
  FindRequired(mModule, BASS_MusicGetAttribute, "BASS_MusicGetAttribute");
  FindRequired(mModule, BASS_MusicSetAttribute, "BASS_MusicSetAttribute");
  FindRequired(mModule, BASS_StreamCreateFile, "BASS_StreamCreateFile");
  FindRequired(mModule, BASS_StreamFree, "BASS_StreamFree");
  FindRequired(mModule, BASS_MusicGetOrders, "BASS_MusicGetOrders");
  FindRequired(mModule, BASS_MusicGetOrderPosition, "BASS_MusicGetOrderPosition");
  FindRequired(mModule, BASS_SampleLoad, "BASS_SampleLoad");
  FindRequired(mModule, BASS_SampleFree, "BASS_SampleFree");
  FindRequired(mModule, BASS_SampleSetInfo, "BASS_SampleSetInfo");
  FindRequired(mModule, BASS_SampleGetInfo, "BASS_SampleGetInfo");
  FindRequired(mModule, BASS_SampleGetChannel, "BASS_SampleGetChannel");
  FindRequired(mModule, BASS_SampleStop, "BASS_SampleStop");
  FindRequired(mModule, BASS_ErrorGetCode, "BASS_ErrorGetCode");
  // Exactly one form of each pair is assigned and the other stays null, so callers check
  // mNewerInterface before calling BASS_Init or BASS_MusicLoad.
  if (mNewerInterface) {
    FindOptional(mModule, BASS_PluginLoad, "BASS_PluginLoad");
    FindOptional(mModule, BASS_ChannelGetLength, "BASS_ChannelGetLength");
    FindOptional(mModule, BASS_ChannelPreBuf, "BASS_ChannelPreBuf");
    BASS_Init = reinterpret_cast<BASS_Init_t>(init);
    BASS_MusicLoad = reinterpret_cast<BASS_MusicLoad_t>(musicLoad);
  } else {
    BASS_InitOld = reinterpret_cast<BASS_InitOld_t>(init);
    BASS_MusicLoadOld = reinterpret_cast<BASS_MusicLoadOld_t>(musicLoad);
  }
  // Either call is enough. BassMusicInterface::SetVolume relies on this: when
  // BASS_SetGlobalVolumes is null it calls BASS_SetVolume without a test.
  if (!BASS_SetGlobalVolumes && !BASS_SetVolume)
    EndForMissingLibrary("Neither BASS_SetGlobalVolumes or BASS_SetVolume found in bass.dll");
}

// Unloading the library leaves every pointer copied from this table dangling, so no call may be in
// progress or follow.
BASS_INSTANCE::~BASS_INSTANCE() {
  if (mModule) FreeLibrary(mModule);
}

// Each call needs one matching ReleaseBassInstance, as BassMusicInterface does in its constructor
// and destructor.
BASS_INSTANCE* AcquireBassInstance() { return AcquireSharedTable(gBassInstance, gBassUseCount); }

void ReleaseBassInstance() { ReleaseSharedTable(gBassInstance, gBassUseCount); }

}  // namespace Loom
