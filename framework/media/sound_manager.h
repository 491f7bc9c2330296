#pragma once
// The sound interfaces the application and the layers above play effects through: a manager of
// up to 512 loaded sounds and 32 playing instances, and the instances it hands out.
#include <atomic>
#include <cstdint>
#include <string>

#include "win32/base.h"

namespace Loom {

class SoundInstance {
public:
  virtual ~SoundInstance() = default;

  // Stops the instance and hands it back; the manager deletes it later, so it must not be used
  // afterwards.
  virtual void Release() = 0;
  virtual void SetDefaultVolume(double volume) = 0;
  virtual void SetDefaultPan(int pan) = 0;
  virtual void FadeOut(bool stopWhenFaded, double speed, bool autoRelease) = 0;
  virtual void FadeIn(double speed) = 0;
  virtual void SetAutoRelease(bool autoRelease) = 0;
  // Seconds from the start.
  virtual void SetPosition(float seconds) = 0;
  virtual float GetLength() = 0;
  virtual int GetLengthBytes() = 0;
  virtual void SetPitch(double semitones) = 0;
  virtual void SetVolume(double volume) = 0;
  virtual void SetPan(int pan) = 0;
  virtual bool Play(bool looping, bool autoRelease) = 0;
  virtual void Stop() = 0;
  virtual bool IsPlaying() = 0;
  // Answers whether the instance is released (now or before).
  virtual bool UpdateAutoRelease() = 0;
  virtual double GetVolume() = 0;
  virtual void UpdateFade() = 0;
};

class SoundManager {
public:
  SoundManager() : mGeneration(NextGeneration_()++) {}
  virtual ~SoundManager() = default;

  // Tells managers apart, also one made where an earlier one stood: whoever holds instances of a
  // manager checks this, never the address, before touching them. Never 0.
  uint64_t GetGeneration() const { return mGeneration; }

  virtual bool IsReady() = 0;
  // The id holding the sound; -1 when it cannot be loaded.
  virtual int LoadSoundByName(const std::string& name) = 0;
  virtual bool LoadSound(unsigned int id, const std::string& name) = 0;
  virtual void ReleaseSound(unsigned int id) = 0;
  virtual float GetSoundLength(int id) = 0;
  virtual int GetSoundLengthBytes(int id) = 0;
  // The effects volume, 0 ... 1.
  virtual void SetVolume(double volume) = 0;
  virtual bool SetDefaultVolume(unsigned int id, double volume) = 0;
  virtual bool SetDefaultPan(unsigned int id, int pan) = 0;
  // Null when no channel is free or the sound is not loaded.
  virtual SoundInstance* CreateInstance(unsigned int id) = 0;
  virtual void ReleaseSounds() = 0;
  virtual void ReleaseAllChannels() = 0;
  virtual double GetMasterVolume() = 0;
  virtual void SetMasterVolume(double volume) = 0;
  virtual void Update() = 0;
  virtual void IdleHook() = 0;
  virtual void SetOwnerWindow(HWND window, bool windowed) = 0;
  virtual void StopAllSounds() = 0;
  virtual int FindFreeSoundId() = 0;
  virtual int CountLoadedSounds() = 0;
  virtual void GetChannelStats(int* total, int* free, int* playing) = 0;

private:
  static std::atomic<uint64_t>& NextGeneration_() {
    static std::atomic<uint64_t> next{1};
    return next;
  }

  const uint64_t mGeneration;
};

}  // namespace Loom
