// The sound manager's device, its sound ids and its effects volume.
#include "framework/media/dsound_manager.h"

#include "framework/media/dsound_instance.h"
#include "framework/media/fmod_instance.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/path_utils.h"
#include "framework/shell/sound_lock.h"
#include "win32/modules.h"

namespace Loom {

// Without a window, the module, its entry point or a working device, mDevice ends up null, which
// is the state IsReady reports and the loaders test.
DSoundManager::DSoundManager(HWND window, bool useFModForMp3) : mUseFModForMp3(useFModForMp3) {
  // The header gives this array no initial value, so it is filled here.
  for (double& volume : mBaseVolumes) volume = 1.0;

  if (window) {
    HMODULE dsound = CurrentApp ? CurrentApp->GetDSoundModule() : nullptr;
    auto create = dsound ? reinterpret_cast<LPDIRECTSOUNDCREATE>(GetProcAddress(dsound, "DirectSoundCreate"))
                         : nullptr;
    if (create && SUCCEEDED(create(nullptr, &mDevice, nullptr)) && mDevice) {
      if (mUseFModForMp3) {
        FMOD_INSTANCE* fmod = AcquireFModInstance();
        // FMOD takes its window and buffer size only before FSOUND_Init.
        fmod->FSOUND_SetHWND(window);
        fmod->FSOUND_SetBufferSize(200);
        fmod->FSOUND_Init(44100, 64, 2);
      }
      // DirectSound lets the primary buffer's format be set only from priority level up, so the
      // normal-level fallback leaves that format alone.
      if (FAILED(mDevice->SetCooperativeLevel(window, DSSCL_PRIORITY))) {
        mDevice->SetCooperativeLevel(window, DSSCL_NORMAL);
      } else {
        DSBUFFERDESC desc = {20, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
        if (SUCCEEDED(mDevice->CreateSoundBuffer(&desc, &mPrimaryBuffer, nullptr)) && mPrimaryBuffer) {
          // Stereo 16-bit makes 2 * 16 / 8 = 4 bytes a frame, and 44100 * 4 = 176400 bytes a
          // second.
          WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
          mPrimaryBuffer->SetFormat(&format);
        }
      }
    } else {
      mDevice = nullptr;
    }
  }

  mCacheFolder = GetSharedDataFolder() + "cached";
}

DSoundManager::~DSoundManager() {
  // Channels and buffers go before the device that made them. FMOD is closed under the same two
  // conditions that started it, so acquire and release stay paired.
  ReleaseAllChannels();
  for (IDirectSoundBuffer*& buffer : mSoundBuffers) {
    if (buffer) buffer->Release();
    buffer = nullptr;
  }
  if (mPrimaryBuffer) mPrimaryBuffer->Release();
  mPrimaryBuffer = nullptr;
  if (mDevice) {
    if (mUseFModForMp3) {
      if (gFModInstance) gFModInstance->FSOUND_Close();
      ReleaseFModInstance();
    }
    mDevice->Release();
    mDevice = nullptr;
  }
}

void DSoundManager::ReleaseSound(unsigned int id) {
  // LoadSoundByName already holds this lock when it gets here through LoadSound, so the lock must
  // be re-entrant.
  quern::ScopedLock lock(gSoundLock);
  if (id >= kMaxSounds || !mSoundBuffers[id]) return;
  mSoundBuffers[id]->Release();
  mSoundBuffers[id] = nullptr;
  mSoundNames[id].clear();
}

void DSoundManager::DropSoundBuffer_(unsigned int id) {
  if (id >= kMaxSounds || !mSoundBuffers[id]) return;
  mSoundBuffers[id]->Release();
  mSoundBuffers[id] = nullptr;
  mSoundLengths[id] = 0;
}

// Names and lengths stay behind. A null buffer is what marks an id as free, and LoadSoundByName
// and the length getters test for it first.
void DSoundManager::ReleaseSounds() {
  quern::ScopedLock lock(gSoundLock);
  for (IDirectSoundBuffer*& buffer : mSoundBuffers) {
    if (buffer) buffer->Release();
    buffer = nullptr;
  }
}

IDirectSoundBuffer* DSoundManager::CreateSoundBuffer_(unsigned int id, WAVEFORMATEX format, uint32_t length) {
  if (id >= kMaxSounds || !mDevice) return nullptr;
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nBlockAlign = static_cast<WORD>(format.nChannels * format.wBitsPerSample / 8);
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  format.cbSize = 0;
  mSoundLengths[id] = length;
  DSBUFFERDESC desc = {20, 0x80EA, length, 0, &format};
  // LoadSound tries several readers on one id, so a buffer left by a failed one is released before
  // it is replaced.
  if (mSoundBuffers[id]) mSoundBuffers[id]->Release();
  mSoundBuffers[id] = nullptr;
  if (FAILED(mDevice->CreateSoundBuffer(&desc, &mSoundBuffers[id], nullptr))) mSoundBuffers[id] = nullptr;
  return mSoundBuffers[id];
}

float DSoundManager::GetSoundLength(int id) {
  if (id < 0 || id >= kMaxSounds || !mSoundBuffers[id]) return 0;
  WAVEFORMATEX format = {};
  DWORD written = 0;
  if (FAILED(mSoundBuffers[id]->GetFormat(&format, sizeof format, &written)) || format.nAvgBytesPerSec == 0) return 0;
  return static_cast<float>(mSoundLengths[id]) / static_cast<float>(format.nAvgBytesPerSec);
}

int DSoundManager::GetSoundLengthBytes(int id) {
  if (id < 0 || id >= kMaxSounds || !mSoundBuffers[id]) return 0;
  return static_cast<int>(mSoundLengths[id]);
}

void DSoundManager::SetVolume(double volume) {
  mEffectsVolume = volume;
  // Existing instances get the new volume at once; later ones read it in their constructor.
  for (DSoundInstance* instance : mChannels) {
    if (instance && instance->HasBuffer()) instance->RehupVolume();
  }
}

bool DSoundManager::SetDefaultVolume(unsigned int id, double volume) {
  // A negative id wraps to a huge unsigned value and is refused here too.
  if (id >= kMaxSounds) return false;
  mBaseVolumes[id] = volume;
  return true;
}

bool DSoundManager::SetDefaultPan(unsigned int id, int pan) {
  if (id >= kMaxSounds) return false;
  mBasePans[id] = pan;
  return true;
}

void DSoundManager::SetOwnerWindow(HWND window, bool windowed) {
  if (mDevice) mDevice->SetCooperativeLevel(window, DSSCL_NORMAL);
}

int DSoundManager::FindFreeSoundId() {
  // Searches upward, while LoadSoundByName fills from the top down. The id is not reserved: a
  // second call before a load returns the same one.
  for (int id = 0; id < kMaxSounds; ++id) {
    if (!mSoundBuffers[id]) return id;
  }
  return -1;
}

int DSoundManager::CountLoadedSounds() {
  int count = 0;
  for (IDirectSoundBuffer* buffer : mSoundBuffers) count += buffer ? 1 : 0;
  return count;
}

const std::string& DSoundManager::GetSoundName(unsigned int id) {
  // Static, so the reference returned for an id out of range outlives the call.
  static const std::string kNoName;
  return id < kMaxSounds ? mSoundNames[id] : kNoName;
}

bool DSoundManager::AddTimedEntry(unsigned int id, bool flag, double value) {
  if (id >= kMaxSounds) return false;
  // A second entry for the same id replaces the first.
  mTimedEntries[id] = std::make_pair(flag, value);
  return true;
}

}  // namespace Loom
