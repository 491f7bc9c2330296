/*
 * Drives one DirectSound buffer: setters store their value, then push the combined result to the
 * device. Volume changes go through RehupVolume, which multiplies three factors and converts the
 * product to DirectSound's scale; pan changes go through ApplyPan_. Fades advance only in
 * UpdateFade, and auto-release takes effect in UpdateAutoRelease, so both need regular calls. With
 * a null buffer the device calls are skipped while the state still changes.
 */
#include "framework/media/dsound_instance.h"

#include <cmath>
#include <cstdint>

#include "framework/media/dsound_manager.h"

namespace Loom {

namespace {

constexpr double kSemitone = 1.0594630943592953;

}  // namespace

DSoundInstance::DSoundInstance(DSoundManager* owner, IDirectSoundBuffer* source, IDirectSoundBuffer* duplicate,
                               uint32_t length)
    : mOwner(owner), mSourceBuffer(source), mBuffer(duplicate) {
  if (!mBuffer) return;
  DWORD written = 0;
  mBuffer->GetFormat(&mFormat, sizeof mFormat, &written);
  DWORD frequency = 0;
  // Kept as the unpitched base, so repeated SetPitch calls do not add up.
  if (SUCCEEDED(mBuffer->GetFrequency(&frequency))) mFrequency = frequency;
  mLength = length;
  RehupVolume();
}

DSoundInstance::~DSoundInstance() {
  if (mBuffer) mBuffer->Release();
}

LONG DSoundInstance::VolumeToMillibels(double volume) {
  // A negative product would take the logarithm of a negative number.
  if (!(volume > 0)) volume = 0;
  // Volume 1 gives log10(10) - 1 = 0, and 0.5 gives about -605. Silence gives -2333, which is
  // below the -2000 cutoff and becomes DSBVOLUME_MIN.
  const LONG d = static_cast<LONG>((std::log10(volume * 9 + 1) - 1) * 2333);
  return d < -2000 ? DSBVOLUME_MIN : d;
}

DWORD DSoundInstance::PitchedFrequency(uint32_t frequency, double semitones) {
  double f = std::pow(kSemitone, semitones) * frequency;
  // The negated test sends NaN to 100 as well. From 44100, 24 semitones up would be 176400 and is
  // held at 100000.
  if (!(f >= 100)) f = 100;
  if (f > 100000) f = 100000;
  return static_cast<DWORD>(f);
}

void DSoundInstance::RehupVolume() {
  if (!mBuffer) return;
  const double effects = mOwner ? mOwner->GetEffectsVolume() : 1.0;
  mBuffer->SetVolume(VolumeToMillibels(mVolume * mBaseVolume * effects));
}

void DSoundInstance::ApplyPan_() {
  if (!mBuffer) return;
  mBuffer->SetPan(static_cast<LONG>(static_cast<int64_t>(mPan) + mBasePan));
}

void DSoundInstance::Release() {
  Stop();
  // Only marks the instance; the buffer is held until the destructor.
  mReleased = true;
}

void DSoundInstance::SetDefaultVolume(double volume) {
  mBaseVolume = volume;
  RehupVolume();
}

void DSoundInstance::SetDefaultPan(int pan) {
  mBasePan = pan;
  ApplyPan_();
}

void DSoundInstance::FadeOut(bool stopWhenFaded, double speed, bool autoRelease) {
  mFadeStep = -speed;
  mStopWhenFaded = stopWhenFaded;
  mAutoRelease = autoRelease;
}

void DSoundInstance::FadeIn(double speed) {
  mVolume = 0;
  mFadeStep = speed;
  RehupVolume();
}

void DSoundInstance::SetAutoRelease(bool autoRelease) { mAutoRelease = autoRelease; }

void DSoundInstance::SetPosition(float seconds) {
  if (!mBuffer) return;
  double bytes = std::trunc(static_cast<double>(seconds) * mFormat.nAvgBytesPerSec);
  // NaN and negative times become 0, and the cap below keeps the cast within DWORD range.
  if (!(bytes >= 0)) bytes = 0;
  if (bytes > UINT32_MAX) bytes = UINT32_MAX;
  mBuffer->SetCurrentPosition(static_cast<DWORD>(bytes));
}

float DSoundInstance::GetLength() {
  if (!mBuffer || mFormat.nAvgBytesPerSec == 0) return 0;
  return static_cast<float>(mLength) / static_cast<float>(mFormat.nAvgBytesPerSec);
}

int DSoundInstance::GetLengthBytes() { return static_cast<int>(mLength); }

void DSoundInstance::SetPitch(double semitones) {
  if (!mBuffer) return;
  mBuffer->SetFrequency(PitchedFrequency(mFrequency, semitones));
}

void DSoundInstance::SetVolume(double volume) {
  mVolume = volume;
  RehupVolume();
}

void DSoundInstance::SetPan(int pan) {
  mPan = pan;
  ApplyPan_();
}

bool DSoundInstance::Play(bool looping, bool autoRelease) {
  // Stop comes first because it clears mAutoRelease, which is then set for this run. The flags are
  // set before the buffer check, so a silent instance can still be auto-released.
  Stop();
  mHasPlayed = true;
  mAutoRelease = autoRelease;
  if (!mBuffer) return false;
  return mBuffer->Play(0, 0, looping ? DSBPLAY_LOOPING : 0) == DS_OK;
}

void DSoundInstance::Stop() {
  if (!mBuffer) return;
  mBuffer->Stop();
  mBuffer->SetCurrentPosition(0);
  mAutoRelease = false;
}

bool DSoundInstance::IsPlaying() {
  if (!mHasPlayed || !mBuffer) return false;
  DWORD status = 0;
  if (FAILED(mBuffer->GetStatus(&status))) return false;
  return (status & DSBSTATUS_PLAYING) != 0;
}

bool DSoundInstance::UpdateAutoRelease() {
  if (!mReleased && mAutoRelease && mHasPlayed && !IsPlaying()) Release();
  return mReleased;
}

void DSoundInstance::UpdateFade() {
  if (mFadeStep == 0) return;
  mVolume += mFadeStep;
  // Both limits are strict: from 0.25 with step -0.25 the first call reaches 0, and the next one
  // goes below it and ends the fade.
  if (mVolume > mBaseVolume) {
    // A fade-in ends at the base volume.
    mVolume = mBaseVolume;
    mFadeStep = 0;
  } else if (mVolume < 0) {
    mVolume = 0;
    mFadeStep = 0;
    if (mStopWhenFaded) Stop();
  }
  RehupVolume();
}

}  // namespace Loom
