/*
 * Binds the process to fmod.dll at run time: one table object loads the library and holds a
 * function pointer for each FMOD call the program uses. AcquireFModInstance and
 * ReleaseFModInstance pass the global pointer and its user count to shared helpers, so the table
 * lives from its first user to its last. A pointer copied out of the table must not be called
 * after that, because the destructor unloads the code it points to.
 */
#include "framework/media/fmod_instance.h"

#include <cstdio>
#include <string>

#include "framework/media/library_failure.h"
#include "framework/media/shared_library_table.h"

namespace Loom {

FMOD_INSTANCE* gFModInstance = nullptr;
std::atomic<int> gFModUseCount{0};

namespace {

// F is deduced from the table field passed in, so the cast gives the pointer that field's own
// signature. A missing export ends the program here, so the constructor leaves no field it looked
// up null.
template <class F>
void FindExport(HMODULE module, F& fn, const char* name) {
  fn = reinterpret_cast<F>(GetProcAddress(module, name));
  if (fn) return;
  char text[256];
  std::snprintf(text, sizeof text, "%s function not found in fmod.dll", ("\"" + std::string(name) + "\"").c_str());
  EndForMissingLibrary(text);
}

}  // namespace

// The names are 32-bit stdcall exports, where the number after @ is the size of the arguments in
// bytes: FSOUND_Init takes three 4-byte arguments, hence @12. A new entry needs the matching
// decorated name.
FMOD_INSTANCE::FMOD_INSTANCE() {
  mModule = LoadLibraryA("fmod.dll");
  if (!mModule) EndForMissingLibrary("Can't find fmod.dll.");
  FindExport(mModule, FSOUND_SetBufferSize, "_FSOUND_SetBufferSize@4");
  FindExport(mModule, FSOUND_SetHWND, "_FSOUND_SetHWND@4");
  FindExport(mModule, FSOUND_Init, "_FSOUND_Init@12");
  FindExport(mModule, FSOUND_Close, "_FSOUND_Close@0");
  FindExport(mModule, FSOUND_Sample_Load, "_FSOUND_Sample_Load@16");
  FindExport(mModule, FSOUND_Sample_Alloc, "_FSOUND_Sample_Alloc@28");
  FindExport(mModule, FSOUND_Sample_Free, "_FSOUND_Sample_Free@4");
  FindExport(mModule, FSOUND_Sample_Lock, "_FSOUND_Sample_Lock@28");
  FindExport(mModule, FSOUND_Sample_Unlock, "_FSOUND_Sample_Unlock@20");
  FindExport(mModule, FSOUND_Sample_SetLoopPoints, "_FSOUND_Sample_SetLoopPoints@12");
  FindExport(mModule, FSOUND_Sample_GetLength, "_FSOUND_Sample_GetLength@4");
  FindExport(mModule, FSOUND_Sample_GetDefaults, "_FSOUND_Sample_GetDefaults@20");
  FindExport(mModule, FSOUND_Sample_GetMode, "_FSOUND_Sample_GetMode@4");
  FindExport(mModule, FSOUND_PlaySound, "_FSOUND_PlaySound@8");
  FindExport(mModule, FSOUND_StopSound, "_FSOUND_StopSound@4");
  FindExport(mModule, FSOUND_SetVolume, "_FSOUND_SetVolume@8");
  FindExport(mModule, FSOUND_SetPaused, "_FSOUND_SetPaused@8");
  FindExport(mModule, FSOUND_SetLoopMode, "_FSOUND_SetLoopMode@8");
  FindExport(mModule, FSOUND_IsPlaying, "_FSOUND_IsPlaying@4");
  FindExport(mModule, FSOUND_Stream_OpenFile, "_FSOUND_Stream_OpenFile@12");
  FindExport(mModule, FSOUND_Stream_Close, "_FSOUND_Stream_Close@4");
  FindExport(mModule, FSOUND_Stream_Play, "_FSOUND_Stream_Play@8");
  FindExport(mModule, FMUSIC_LoadSong, "_FMUSIC_LoadSong@4");
  FindExport(mModule, FMUSIC_PlaySong, "_FMUSIC_PlaySong@4");
  FindExport(mModule, FMUSIC_StopSong, "_FMUSIC_StopSong@4");
  FindExport(mModule, FMUSIC_SetLooping, "_FMUSIC_SetLooping@8");
  FindExport(mModule, FMUSIC_SetOrder, "_FMUSIC_SetOrder@8");
  FindExport(mModule, FMUSIC_SetPaused, "_FMUSIC_SetPaused@8");
  FindExport(mModule, FMUSIC_SetMasterVolume, "_FMUSIC_SetMasterVolume@8");
  FindExport(mModule, FMUSIC_IsPlaying, "_FMUSIC_IsPlaying@4");
}

FMOD_INSTANCE::~FMOD_INSTANCE() {
  if (mModule) FreeLibrary(mModule);
}

FMOD_INSTANCE* AcquireFModInstance() { return AcquireSharedTable(gFModInstance, gFModUseCount); }

void ReleaseFModInstance() { ReleaseSharedTable(gFModInstance, gFModUseCount); }

}  // namespace Loom
