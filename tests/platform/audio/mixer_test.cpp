// The mixer's level, pan, rate and timing rules, heard through DirectSound on the null sink.
#include <cmath>

#include "platform/audio/audio_fixture.h"
#include "win32/mixer.h"

namespace {

using platform::testing::audio::render;

// Plays short known signals through DirectSound buffers and compares the mixed output with figures
// worked out by hand. The device is made first, then buffers are filled and started; rendering
// returns interleaved stereo at 44100 frames a second, so frame n sits at 2n for left and 2n + 1
// for right. Other tests move the virtual clock and read status, cursor or captured output. All
// playing buffers share one mix, so a test releases a buffer before it can disturb the next
// measurement.
class MixerTest : public AudioTest {};

// Volume and pan count hundredths of a decibel, so -2000 is a tenth: 16384 becomes 1638, and with
// a pan of 2000 the left side drops again to 163. At -10000 about 0.16 is left, which comes out as
// silence. A positive pan weakens the left side and leaves the right as it was.
TEST_F(MixerTest, VolumeAndPanScaleEachSide) {
  struct Case {
    LONG volume, pan;
    int left, right;
  };
  // A constant half-scale signal: 16384 × 10^(volume/2000), the far side also × 10^(-|pan|/2000).
  const Case cases[] = {
      {0, 0, 16384, 16384},   {-2000, 0, 1638, 1638},   {-10000, 0, 0, 0},
      {0, 2000, 1638, 16384}, {0, -2000, 16384, 1638},  {-2000, 2000, 163, 1638},
  };
  device();
  for (const Case& c : cases) {
    IDirectSoundBuffer* b = buffer(std::vector<int16_t>(4410, 16384), 1, 44100);
    ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
    ASSERT_EQ(b->SetPan(c.pan), DS_OK);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    const std::vector<int16_t> out = render(100);
    // Indices 100 and 101 are the left and right samples of frame 50.
    EXPECT_NEAR(out[100], c.left, 1) << "volume " << c.volume << " pan " << c.pan;
    EXPECT_NEAR(out[101], c.right, 1) << "volume " << c.volume << " pan " << c.pan;
    // Only 100 of the 4410 frames have played, so the buffer has to go before the next case starts
    // or it would add to that mix.
    b->Release();
  }
}

// At 88200 the buffer advances two samples for each output frame, so its 1000 samples last 500
// frames.
TEST_F(MixerTest, DoubledFrequencyPlaysTwiceAsFastAndEndsHalfwayThrough) {
  device();
  std::vector<int16_t> ramp(1000);
  // A ramp makes the output name its source: a value of 320 can only be sample 20. The top value,
  // 15984, stays clear of clipping.
  for (int i = 0; i < 1000; ++i) ramp[i] = static_cast<int16_t>(i * 16);
  IDirectSoundBuffer* b = buffer(ramp, 1, 44100);
  DWORD f = 0;
  ASSERT_EQ(b->GetFrequency(&f), DS_OK);
  EXPECT_EQ(f, 44100u);
  ASSERT_EQ(b->SetFrequency(88200), DS_OK);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  const std::vector<int16_t> out = render(600);
  EXPECT_EQ(out[2 * 10], 20 * 16);
  EXPECT_EQ(out[2 * 400], 800 * 16);
  EXPECT_EQ(out[2 * 499], 998 * 16);
  EXPECT_EQ(out[2 * 500], 0);  // played out after 500 frames
  // Preset to 1 so that the 0 read below must have been written by the call.
  DWORD status = 1;
  ASSERT_EQ(b->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, 0u);
  b->Release();
}

// At half the output rate the source moves by half a sample per frame, so every second frame falls
// midway between neighbours: 0 and 1000 give 500. Six frames reach position 2.5, which still has a
// real sample on either side.
TEST_F(MixerTest, HalfFrequencyInterpolatesBetweenSamples) {
  device();
  IDirectSoundBuffer* b = buffer({0, 1000, 2000, 3000}, 1, 22050);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  const std::vector<int16_t> out = render(6);
  const int left[] = {0, 500, 1000, 1500, 2000, 2500};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[2 * i], left[i]) << i;
  b->Release();
}

// A duplicate shares the sample memory but has its own volume, cursor and play state.
TEST_F(MixerTest, DuplicatePlaysTheSharedData) {
  device();
  IDirectSoundBuffer* original = buffer(std::vector<int16_t>(64, 0), 1, 44100);
  IDirectSoundBuffer* dup = nullptr;
  ASSERT_EQ(device_->DuplicateSoundBuffer(original, &dup), DS_OK);
  // Written through the original after duplicating: the duplicate plays it.
  void* p1;
  DWORD n1;
  // 64 samples of 2 bytes; the range does not wrap, so no second region is asked for.
  ASSERT_EQ(original->Lock(0, 128, &p1, &n1, nullptr, nullptr, 0), DS_OK);
  for (int i = 0; i < 64; ++i) static_cast<int16_t*>(p1)[i] = static_cast<int16_t>(100 * i);
  ASSERT_EQ(original->Unlock(p1, n1, nullptr, 0), DS_OK);
  ASSERT_EQ(dup->SetVolume(-2000), DS_OK);
  ASSERT_EQ(dup->Play(0, 0, 0), DS_OK);
  const std::vector<int16_t> out = render(64);
  EXPECT_EQ(out[2 * 50], 500);  // 5000 at a tenth
  DWORD status = 0;
  ASSERT_EQ(original->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, 0u);  // the original keeps its own play state
  // Preset to a value that is not a valid volume, so reading 0 proves both the write and that the
  // duplicate's -2000 did not reach the original.
  LONG volume = 1;
  ASSERT_EQ(original->GetVolume(&volume), DS_OK);
  EXPECT_EQ(volume, 0);
  dup->Release();
  original->Release();
}

// Sets the wave-out level through the Windows mixer calls: open, find the line, find its volume
// control, write the value, read it back. Each step supplies an identifier the next one needs. A
// buffer played afterwards must come out at the new level.
TEST_F(MixerTest, WaveOutVolumeScalesTheWholeMix) {
  device();
  HMIXER mixer = nullptr;
  ASSERT_EQ(mixerOpen(&mixer, 0, 0, 0, 0), static_cast<MMRESULT>(MMSYSERR_NOERROR));
  MIXERLINEA line{};
  line.cbStruct = sizeof line;
  line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
  ASSERT_EQ(mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(mixer), &line,
                              MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE),
            0u);
  MIXERCONTROLA control{};
  MIXERLINECONTROLSA controls{};
  controls.cbStruct = sizeof controls;
  // The line identifier comes from the call above, so the two queries cannot change places.
  controls.dwLineID = line.dwLineID;
  controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  controls.cControls = 1;
  controls.cbmxctrl = sizeof control;
  controls.pamxctrl = &control;
  ASSERT_EQ(mixerGetLineControlsA(reinterpret_cast<HMIXEROBJ>(mixer), &controls,
                                  MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE),
            0u);
  EXPECT_EQ(control.Bounds.dwMaximum, 65535u);
  // About half of the maximum 65535, which brings 16384 down to 8192.
  MIXERCONTROLDETAILS_UNSIGNED value{32768};
  MIXERCONTROLDETAILS details{};
  details.cbStruct = sizeof details;
  details.dwControlID = control.dwControlID;
  // One value stands for all channels, which is why both sides are checked below.
  details.cChannels = 1;
  details.cbDetails = sizeof value;
  details.paDetails = &value;
  ASSERT_EQ(mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(mixer), &details, MIXER_OBJECTF_HMIXER), 0u);
  // `details` points at this variable, so clearing it makes sure that the 32768 comes from the
  // mixer and is not left over.
  value.dwValue = 0;
  ASSERT_EQ(mixerGetControlDetailsA(reinterpret_cast<HMIXEROBJ>(mixer), &details, MIXER_OBJECTF_HMIXER), 0u);
  EXPECT_EQ(value.dwValue, 32768u);
  // Closed before anything plays: the level belongs to the output and not to the handle.
  EXPECT_EQ(mixerClose(mixer), 0u);

  IDirectSoundBuffer* b = buffer(std::vector<int16_t>(441, 16384), 1, 44100);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  const std::vector<int16_t> out = render(10);
  EXPECT_NEAR(out[0], 8192, 1);
  EXPECT_NEAR(out[1], 8192, 1);
  b->Release();
}

// The voices are summed in full before the result is limited. 20000 + 20000 is 40000 and clips to
// 32767; with -30000 added the sum is 10000. Clipping after each voice would give 32767 - 30000 =
// 2767 instead.
TEST_F(MixerTest, VoicesAddAndClipAtFullScale) {
  device();
  IDirectSoundBuffer* a = buffer(std::vector<int16_t>(100, 20000), 1, 44100);
  IDirectSoundBuffer* b = buffer(std::vector<int16_t>(100, 20000), 1, 44100);
  IDirectSoundBuffer* c = buffer(std::vector<int16_t>(100, -30000), 1, 44100);
  a->Play(0, 0, 0);
  b->Play(0, 0, 0);
  EXPECT_EQ(render(1)[0], 32767);
  c->Play(0, 0, 0);
  EXPECT_EQ(render(1)[0], 10000);
  a->Release();
  b->Release();
  c->Release();
}

// Places the clock 1 ms before the end of a one-second buffer and then exactly on it, beside a 10
// ms buffer that loops.
TEST_F(MixerTest, PlayingEndsExactlyWhenTheClockPassesTheEnd) {
  device();
  IDirectSoundBuffer* once = buffer(std::vector<int16_t>(44100, 100), 1, 44100);  // one second
  IDirectSoundBuffer* loop = buffer(std::vector<int16_t>(441, 100), 1, 44100);
  ASSERT_EQ(once->Play(0, 0, 0), DS_OK);
  ASSERT_EQ(loop->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  DWORD status = 0;
  platform::clock::advance_ms(999);
  ASSERT_EQ(once->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, static_cast<DWORD>(DSBSTATUS_PLAYING));
  DWORD play = 0, write = 0;
  ASSERT_EQ(once->GetCurrentPosition(&play, &write), DS_OK);
  // 999 ms is 44055.9 frames, and the unfinished frame does not count.
  EXPECT_EQ(play, 44055u * 2);  // the whole frames of 999 ms, 2 bytes each
  platform::clock::advance_ms(1);
  ASSERT_EQ(once->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, 0u);
  platform::clock::advance_ms(60000);
  ASSERT_EQ(loop->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, static_cast<DWORD>(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
  // A finished one-shot plays again from its start.
  ASSERT_EQ(once->Play(0, 0, 0), DS_OK);
  platform::clock::advance_ms(500);
  ASSERT_EQ(once->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, static_cast<DWORD>(DSBSTATUS_PLAYING));
  once->Release();
  loop->Release();
}

// Capture records silence as well as sound, so the position of a sample in it gives the time at
// which it was heard.
TEST_F(MixerTest, CaptureHoldsWhatTheClockMovedPast) {
  device();
  IDirectSoundBuffer* b = buffer(std::vector<int16_t>(441, 3000), 1, 44100);  // 10 ms
  platform::testing::audio::start_capture();
  // 5 ms is 220.5 frames, so Play takes effect at frame 220.
  platform::clock::advance_ms(5);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  platform::clock::advance_ms(20);
  const std::vector<int16_t> heard = platform::testing::audio::take_capture();
  // 25 ms is 1102.5 frames, cut to 1102, with two samples each.
  ASSERT_EQ(heard.size(), 1102u * 2);  // 25 ms of whole frames
  EXPECT_EQ(heard[2 * 219], 0);     // before Play
  EXPECT_EQ(heard[2 * 220], 3000);  // Play lands on the frame the clock had reached
  EXPECT_EQ(heard[2 * 660], 3000);
  EXPECT_EQ(heard[2 * 661], 0);  // 441 frames later it has played out
  b->Release();
}

// The cursor is in bytes: 100 ms is 4410 frames of 2 bytes. The second 100 ms passes while the
// buffer is stopped and must not add to it. The write cursor is optional and passed as null.
TEST_F(MixerTest, StopKeepsTheCursorAndSetCurrentPositionMovesIt) {
  device();
  IDirectSoundBuffer* b = buffer(std::vector<int16_t>(44100, 100), 1, 44100);
  b->Play(0, 0, 0);
  platform::clock::advance_ms(100);
  b->Stop();
  platform::clock::advance_ms(100);
  DWORD play = 0;
  b->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 4410u * 2);
  ASSERT_EQ(b->SetCurrentPosition(0), DS_OK);
  b->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 0u);
  // The buffer is 88200 bytes long, so valid positions end below that number.
  EXPECT_EQ(b->SetCurrentPosition(88200), DSERR_INVALIDPARAM);
  b->Release();
}

}  // namespace
