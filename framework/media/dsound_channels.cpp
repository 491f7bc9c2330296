// The sound manager's 32 channels: handing out instances, sweeping finished ones, and the
// per-frame fades.
#include <cstdio>

#include "framework/media/dsound_instance.h"
#include "framework/media/dsound_manager.h"
#include "win32/debug.h"
#include "win32/time.h"

namespace Loom {

namespace {

// Null for a code without a name here, which the caller then prints in hexadecimal.
const char* DuplicateErrorName(HRESULT result) {
  switch (result) {
    case DSERR_INVALIDPARAM: return "DSERR_INVALIDPARAM";
    case DSERR_OUTOFMEMORY: return "DSERR_OUTOFMEMORY";
    case DSERR_ALLOCATED: return "DSERR_ALLOCATED";
    case DSERR_UNINITIALIZED: return "DSERR_UNINITIALIZED";
    case DSERR_INVALIDCALL: return "DSERR_INVALIDCALL";
    default: return nullptr;
  }
}

}  // namespace

// Unforced sweeps run at most about once a second. The unsigned subtraction stays right when the
// tick count wraps: from 0xFFFFFF00 to 0x100 is 512 ms. A forced sweep leaves the timer alone.
void DSoundManager::SweepChannels_(bool force) {
  const DWORD now = GetTickCount();
  if (!force && now - mLastSweepTime <= 1000) return;
  for (DSoundInstance*& instance : mChannels) {
    if (instance && instance->UpdateAutoRelease()) {
      delete instance;
      instance = nullptr;
    }
  }
  if (!force) mLastSweepTime = now;
}

// The channel owns the returned instance, and a later sweep deletes it once its UpdateAutoRelease
// gives true. Callers must be ready for null.
SoundInstance* DSoundManager::CreateInstance(unsigned int id) {
  if (id >= kMaxSounds) return nullptr;

  SweepChannels_(false);
  int channel = -1;
  for (int i = 0; i < kMaxChannels && channel < 0; ++i) {
    if (!mChannels[i]) {
      // The sweep above may have been skipped by its timer, so occupied channels are asked again
      // until one is free.
      channel = i;
    } else if (mChannels[i]->UpdateAutoRelease()) {
      delete mChannels[i];
      mChannels[i] = nullptr;
      channel = i;
    }
  }
  // Every channel holds a live instance: nothing playing is cut off for a new one.
  if (channel < 0) return nullptr;

  DSoundInstance* instance = nullptr;
  if (mDevice) {
    if (!mSoundBuffers[id]) return nullptr;
    IDirectSoundBuffer* duplicate = nullptr;
    // A duplicate shares the sample memory but has its own play position, so one sound can play on
    // several channels at once.
    const HRESULT result = mDevice->DuplicateSoundBuffer(mSoundBuffers[id], &duplicate);
    if (FAILED(result) || !duplicate) {
      // No instance is a legal answer; the program goes on without this one sound.
      char line[96];
      if (const char* name = DuplicateErrorName(result)) {
        std::snprintf(line, sizeof line, "DuplicateSoundBuffer failed: %s\n", name);
      } else {
        std::snprintf(line, sizeof line, "DuplicateSoundBuffer failed: 0x%08X\n", static_cast<unsigned>(result));
      }
      OutputDebugStringA(line);
      if (duplicate) duplicate->Release();
      return nullptr;
    }
    instance = new DSoundInstance(this, mSoundBuffers[id], duplicate, mSoundLengths[id]);
  } else {
    // Without a device the caller still gets an instance, one with no buffers, and need not treat
    // silence as a special case.
    instance = new DSoundInstance(this, nullptr, nullptr, 0);
  }
  instance->SetDefaultPan(mBasePans[id]);
  instance->SetDefaultVolume(mBaseVolumes[id]);
  mChannels[channel] = instance;
  return instance;
}

// Every instance pointer handed out earlier is dangling after this.
void DSoundManager::ReleaseAllChannels() {
  for (DSoundInstance*& instance : mChannels) {
    delete instance;
    instance = nullptr;
  }
}

void DSoundManager::Update() {
  for (DSoundInstance* instance : mChannels) {
    if (instance) instance->UpdateFade();
  }
}

void DSoundManager::StopAllSounds() {
  for (DSoundInstance* instance : mChannels) {
    if (!instance) continue;
    // Read before Stop and put back after it, so stopping leaves the flag as it was.
    const bool autoRelease = instance->GetAutoRelease();
    instance->Stop();
    instance->SetAutoRelease(autoRelease);
  }
}

void DSoundManager::GetChannelStats(int* total, int* free, int* playing) {
  // Forced, so that finished instances are not counted as occupied. Asking for the figures can
  // therefore delete instances.
  SweepChannels_(true);
  int occupied = 0;
  int sounding = 0;
  for (DSoundInstance* instance : mChannels) {
    if (!instance) continue;
    ++occupied;
    // An instance that is held but silent counts neither as playing nor as free.
    if (instance->IsPlaying()) ++sounding;
  }
  if (total) *total = kMaxChannels;
  if (free) *free = kMaxChannels - occupied;
  if (playing) *playing = sounding;
}

}  // namespace Loom
