#pragma once
// The FMOD library's function table, one per process, shared by the sound manager (MP3
// decoding) and the FMOD music back-end. Each user takes it with AcquireFModInstance and gives it
// back with ReleaseFModInstance; the last one out frees the library.
#include <atomic>

#include "fmod/fmod.h"
#include "win32/modules.h"

namespace Loom {

class FMOD_INSTANCE {
public:
  // Loads "fmod.dll" and finds every export; a missing library or export shows a box and ends
  // the program.
  FMOD_INSTANCE();
  virtual ~FMOD_INSTANCE();
  FMOD_INSTANCE(const FMOD_INSTANCE&) = delete;
  FMOD_INSTANCE& operator=(const FMOD_INSTANCE&) = delete;

  HMODULE mModule = nullptr;
  FSOUND_SetBufferSize_t FSOUND_SetBufferSize = nullptr;
  FSOUND_SetHWND_t FSOUND_SetHWND = nullptr;
  FSOUND_Init_t FSOUND_Init = nullptr;
  FSOUND_Close_t FSOUND_Close = nullptr;
  FSOUND_Sample_Load_t FSOUND_Sample_Load = nullptr;
  FSOUND_Sample_Alloc_t FSOUND_Sample_Alloc = nullptr;
  FSOUND_Sample_Free_t FSOUND_Sample_Free = nullptr;
  FSOUND_Sample_Lock_t FSOUND_Sample_Lock = nullptr;
  FSOUND_Sample_Unlock_t FSOUND_Sample_Unlock = nullptr;
  FSOUND_Sample_SetLoopPoints_t FSOUND_Sample_SetLoopPoints = nullptr;
  FSOUND_Sample_GetLength_t FSOUND_Sample_GetLength = nullptr;
  FSOUND_Sample_GetDefaults_t FSOUND_Sample_GetDefaults = nullptr;
  FSOUND_Sample_GetMode_t FSOUND_Sample_GetMode = nullptr;
  FSOUND_PlaySound_t FSOUND_PlaySound = nullptr;
  FSOUND_StopSound_t FSOUND_StopSound = nullptr;
  FSOUND_SetVolume_t FSOUND_SetVolume = nullptr;
  FSOUND_SetPaused_t FSOUND_SetPaused = nullptr;
  FSOUND_SetLoopMode_t FSOUND_SetLoopMode = nullptr;
  FSOUND_IsPlaying_t FSOUND_IsPlaying = nullptr;
  FSOUND_Stream_OpenFile_t FSOUND_Stream_OpenFile = nullptr;
  FSOUND_Stream_Close_t FSOUND_Stream_Close = nullptr;
  FSOUND_Stream_Play_t FSOUND_Stream_Play = nullptr;
  FMUSIC_LoadSong_t FMUSIC_LoadSong = nullptr;
  FMUSIC_PlaySong_t FMUSIC_PlaySong = nullptr;
  FMUSIC_StopSong_t FMUSIC_StopSong = nullptr;
  FMUSIC_SetLooping_t FMUSIC_SetLooping = nullptr;
  FMUSIC_SetOrder_t FMUSIC_SetOrder = nullptr;
  FMUSIC_SetPaused_t FMUSIC_SetPaused = nullptr;
  FMUSIC_SetMasterVolume_t FMUSIC_SetMasterVolume = nullptr;
  FMUSIC_IsPlaying_t FMUSIC_IsPlaying = nullptr;
};

// The process's table (null while nobody uses it) and the number of its users.
extern FMOD_INSTANCE* gFModInstance;
extern std::atomic<int> gFModUseCount;

// Counts one more user and makes the table when there is none.
FMOD_INSTANCE* AcquireFModInstance();
// Counts one user less; the one that brings the count to 0 or below deletes the table.
void ReleaseFModInstance();

}  // namespace Loom
