#pragma once
// One playing copy of a loaded sound: a duplicate of the sound's DirectSound buffer with its own
// volume, pan, pitch, fade and auto-release state. Without a device it has no buffer and is
// silent, but keeps its state all the same.
#include <cstdint>

#include "dsound/dsound.h"
#include "framework/media/sound_manager.h"

namespace Loom {

class DSoundManager;

class DSoundInstance : public SoundInstance {
public:
  // Plays and owns `duplicate`, a duplicate of the sound's buffer `source`; both null make a
  // silent instance.
  DSoundInstance(DSoundManager* owner, IDirectSoundBuffer* source, IDirectSoundBuffer* duplicate, uint32_t length);
  ~DSoundInstance() override;
  DSoundInstance(const DSoundInstance&) = delete;
  DSoundInstance& operator=(const DSoundInstance&) = delete;

  void Release() override;
  void SetDefaultVolume(double volume) override;
  void SetDefaultPan(int pan) override;
  void FadeOut(bool stopWhenFaded, double speed, bool autoRelease) override;
  void FadeIn(double speed) override;
  void SetAutoRelease(bool autoRelease) override;
  void SetPosition(float seconds) override;
  float GetLength() override;
  int GetLengthBytes() override;
  void SetPitch(double semitones) override;
  void SetVolume(double volume) override;
  void SetPan(int pan) override;
  bool Play(bool looping, bool autoRelease) override;
  void Stop() override;
  bool IsPlaying() override;
  bool UpdateAutoRelease() override;
  double GetVolume() override { return mVolume; }
  void UpdateFade() override;

  // Puts volume x base volume x the owner's effects volume on the buffer.
  void RehupVolume();
  bool HasBuffer() const { return mBuffer != nullptr; }
  // The duplicate this instance plays; null for a silent one.
  IDirectSoundBuffer* GetSoundBuffer() const { return mBuffer; }
  bool IsReleased() const { return mReleased; }
  bool GetAutoRelease() const { return mAutoRelease; }
  uint32_t GetFrequency() const { return mFrequency; }

  // The DirectSound volume in hundredths of a decibel for a linear volume.
  static LONG VolumeToMillibels(double volume);
  // The buffer frequency `semitones` away from `frequency`, held within 100 ... 100000.
  static DWORD PitchedFrequency(uint32_t frequency, double semitones);

private:
  void ApplyPan_();

  DSoundManager* mOwner;
  // The record keeps the sound's buffer beside the duplicate, though nothing here reads it.
  [[maybe_unused]] IDirectSoundBuffer* mSourceBuffer;
  IDirectSoundBuffer* mBuffer = nullptr;
  bool mAutoRelease = false;
  bool mHasPlayed = false;
  bool mReleased = false;
  bool mStopWhenFaded = false;
  double mFadeStep = 0;
  int32_t mBasePan = 0;
  double mBaseVolume = 1.0;
  int32_t mPan = 0;
  double mVolume = 1.0;
  uint32_t mFrequency = 44100;
  WAVEFORMATEX mFormat = {};
  uint32_t mLength = 0;
};

}  // namespace Loom
