// BASS through ".\bass.dll": streams decoded from memory, tracker music through libopenmpt,
// channel states, the two interfaces and the values the music back-end sends.
#include <cmath>

#include "bass/bass.h"
#include "platform/audio/audio_fixture.h"
#include "platform/audio/sound_fixtures.h"

namespace {

namespace ta = platform::testing::audio;
namespace fx = audio_fixtures;

// Drives BASS through its exported functions and checks handles, channel states, error codes and
// rendered samples. A test calls open first, which picks one of two export tables, loads the
// module and starts output; the exports are then fetched through fn, and stream turns bytes in
// memory into a handle. Playback moves when a test renders frames or advances the virtual clock,
// so the expected times are exact. The module handle is shared through bass_ and is freed before
// the base fixture resets the audio layer.
class BassTest : public AudioTest {
 protected:
  // Looks the export up anew on each call. The cast checks nothing, so F must match the interface
  // that open chose: BASS_Init takes five arguments in the newer table and four in the older one.
  // A missing name records a test failure and still returns null.
  template <class F>
  F fn(const char* name) {
    auto p = reinterpret_cast<F>(GetProcAddress(bass_, name));
    EXPECT_NE(p, nullptr) << name;
    return p;
  }
  // Registration comes before LoadLibraryA so that the name resolves to the chosen table. The
  // ASSERT macros leave this helper alone, not the test that called it.
  void open(bool newer = true) {
    ta::register_bass(newer);
    bass_ = LoadLibraryA(".\\bass.dll");
    ASSERT_NE(bass_, nullptr);
    if (newer) {
      ASSERT_TRUE(fn<BASS_Init_t>("BASS_Init")(1, 44100, 0, nullptr, nullptr));
    } else {
      ASSERT_TRUE(fn<BASS_InitOld_t>("BASS_Init")(-1, 44100, 0, nullptr));
    }
    ASSERT_TRUE(fn<BASS_Start_t>("BASS_Start")());
  }
  // bass_ is null when open was not reached or the load failed. The module goes first because the
  // base class then resets the audio layer.
  void TearDown() override {
    if (bass_) FreeLibrary(bass_);
    AudioTest::TearDown();
  }
  // The leading 1 says the pointer is memory and not a file name, so the byte count has to be
  // passed with it. A refused stream is handle 0.
  HSTREAM stream(const std::string& bytes) {
    return fn<BASS_StreamCreateFile_t>("BASS_StreamCreateFile")(1, bytes.data(), 0, bytes.size(), 0);
  }
  HMODULE bass_ = nullptr;
};

// The best match of `got` (left channel of stereo output) against `want` (mono) over small lags:
// the largest error, in full-scale units.
double max_error(const std::vector<int16_t>& got, const std::vector<int16_t>& want, size_t from, size_t frames,
                 int max_lag) {
  // Larger than any real error, which cannot pass 65535 / 32768, about 2, so the first lag tried
  // always replaces it.
  double best = 1e9;
  for (int lag = -max_lag; lag <= max_lag; ++lag) {
    double worst = 0;
    for (size_t i = from; i < from + frames; ++i) {
      // Signed, because a negative lag can reach before the first sample. Skipped frames add no
      // error, so a window lying outside `want` would score a perfect 0. The caller's window of
      // 2000 to 17999 with lags up to 1200 needs samples 800 to 19199 of 22050, and nothing is
      // skipped.
      const long j = static_cast<long>(i) + lag;
      if (j < 0 || static_cast<size_t>(j) >= want.size()) continue;
      worst = std::max(worst, std::abs(got[i * 2] - want[static_cast<size_t>(j)]) / 32768.0);
    }
    best = std::min(best, worst);
  }
  return best;
}

// Plays the same half-second tone from three encodings and compares the output with the original
// samples, then checks that bytes in no known format are refused.
TEST_F(BassTest, OggAndMp3StreamsDecodeToTheirSamples) {
  open();
  const std::vector<int16_t> tone = fx::sine(22050, 1, 44100, 440.0, 0.5);
  struct Case {
    const char* name;
    std::string bytes;
    // In sample frames. WAVE data must line up and match exactly, Ogg may differ in value but not
    // in time, and MP3 may also be shifted by its codec delay.
    int max_lag;
    double tolerance;
  };
  const Case cases[] = {
      {"wav", fx::wav16(tone, 1, 44100), 0, 0.0},
      {"ogg", fx::ogg(tone, 1, 44100), 0, 0.03},
      {"mp3", fx::mp3(tone, 1, 44100), 1200, 0.05},
  };
  for (const Case& c : cases) {
    const HSTREAM h = stream(c.bytes);
    ASSERT_NE(h, 0u) << c.name;
    const QWORD length = fn<BASS_ChannelGetLength_t>("BASS_ChannelGetLength")(h);
    // The length is in bytes: 22050 mono frames of 2 bytes make 44100. The allowance doubles
    // max_lag for the same reason, which gives 4704 bytes for the MP3 case.
    EXPECT_NEAR(static_cast<double>(length), 44100.0, c.max_lag * 2.0 + 2304) << c.name;
    ASSERT_TRUE(fn<BASS_ChannelPlay_t>("BASS_ChannelPlay")(h, 0)) << c.name;
    // Stops short of the tone's 22050 frames, so the compared window holds no trailing silence.
    const std::vector<int16_t> out = ta::render(20000);
    EXPECT_LE(max_error(out, tone, 2000, 16000, c.max_lag), c.tolerance) << c.name;
    // A 440 Hz sine crosses zero 880 times a second, so 16000 frames hold about 319 crossings.
    // This catches a wrong playing rate independently of the sample comparison.
    EXPECT_NEAR(fx::zero_crossings(out, 0, 2000, 16000), 16000 * 880.0 / 44100, 3) << c.name;
    // About 2050 frames are still unplayed here. Left alive, the stream would mix into the next
    // case's output.
    EXPECT_TRUE(fn<BASS_StreamFree_t>("BASS_StreamFree")(h)) << c.name;
  }
  EXPECT_EQ(stream("not a sound at all"), 0u);
  EXPECT_EQ(fn<BASS_ErrorGetCode_t>("BASS_ErrorGetCode")(), BASS_ERROR_FILEFORM);
}

// Walks one stream through its states on the virtual clock, with the steps placed just before and
// just after the moments where the state must change.
TEST_F(BassTest, ChannelIsActiveFollowsPlayPauseStopAndTheEnd) {
  open();
  const std::string bytes = fx::wav16(std::vector<int16_t>(4410, 1000), 1, 44100);  // 100 ms
  const HSTREAM h = stream(bytes);
  auto active = fn<BASS_ChannelIsActive_t>("BASS_ChannelIsActive");
  EXPECT_EQ(active(h), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
  fn<BASS_ChannelPlay_t>("BASS_ChannelPlay")(h, 0);
  EXPECT_EQ(active(h), static_cast<DWORD>(BASS_ACTIVE_PLAYING));
  platform::clock::advance_ms(50);
  fn<BASS_ChannelPause_t>("BASS_ChannelPause")(h);
  EXPECT_EQ(active(h), static_cast<DWORD>(BASS_ACTIVE_PAUSED));
  platform::clock::advance_ms(500);  // paused: no progress
  EXPECT_EQ(active(h), static_cast<DWORD>(BASS_ACTIVE_PAUSED));
  // A second argument of 0 resumes at the 50 ms mark instead of restarting.
  fn<BASS_ChannelPlay_t>("BASS_ChannelPlay")(h, 0);
  platform::clock::advance_ms(49);
  EXPECT_EQ(active(h), static_cast<DWORD>(BASS_ACTIVE_PLAYING));
  // 50 + 49 = 99 ms was still inside the sound; 2 ms more makes 101 and passes its end at 100.
  platform::clock::advance_ms(2);
  EXPECT_EQ(active(h), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
  // Flag 4 loops.
  fn<BASS_ChannelSetFlags_t>("BASS_ChannelSetFlags")(h, BASS_SAMPLE_LOOP);
  fn<BASS_ChannelPlay_t>("BASS_ChannelPlay")(h, 1);
  // Ten times the stream's length, so without the loop it would have ended long before.
  platform::clock::advance_ms(1000);
  EXPECT_EQ(active(h), static_cast<DWORD>(BASS_ACTIVE_PLAYING));
  fn<BASS_ChannelStop_t>("BASS_ChannelStop")(h);
  EXPECT_EQ(active(h), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
}

// BASS_Stop freezes the whole output while the channels keep their own states, so a channel paused
// beforehand must not be woken by BASS_Start.
TEST_F(BassTest, StopHoldsEveryChannelUntilStart) {
  open();
  const HSTREAM a = stream(fx::wav16(std::vector<int16_t>(4410, 1000), 1, 44100));
  const HSTREAM b = stream(fx::wav16(std::vector<int16_t>(4410, 1000), 1, 44100));
  auto play = fn<BASS_ChannelPlay_t>("BASS_ChannelPlay");
  auto active = fn<BASS_ChannelIsActive_t>("BASS_ChannelIsActive");
  play(a, 0);
  play(b, 0);
  fn<BASS_ChannelPause_t>("BASS_ChannelPause")(b);
  ASSERT_TRUE(fn<BASS_Stop_t>("BASS_Stop")());
  EXPECT_EQ(ta::render(10)[0], 0);
  EXPECT_FALSE(play(a, 0));
  EXPECT_EQ(fn<BASS_ErrorGetCode_t>("BASS_ErrorGetCode")(), BASS_ERROR_START);
  ASSERT_TRUE(fn<BASS_Start_t>("BASS_Start")());
  // Both streams hold the constant 1000, so a sum of 2000 here would show that b was started as
  // well.
  EXPECT_EQ(ta::render(10)[0], 1000);  // a plays on; b stays paused
  EXPECT_EQ(active(a), static_cast<DWORD>(BASS_ACTIVE_PLAYING));
  EXPECT_EQ(active(b), static_cast<DWORD>(BASS_ACTIVE_PAUSED));
}

// The channel volume and the global stream volume multiply, each out of 100: 16000 at 50 gives
// 8000, and at a further 50 gives 4000.
TEST_F(BassTest, VolumesFollowTheValuesTheCallerSends) {
  open();
  const HSTREAM h = stream(fx::wav16(std::vector<int16_t>(44100, 16000), 1, 44100));
  auto set = fn<BASS_ChannelSetAttributes_t>("BASS_ChannelSetAttributes");
  // -1 leaves the frequency alone and -101 leaves the pan alone; -101 lies just outside the pan
  // range because -1 is a valid pan.
  ASSERT_TRUE(set(h, -1, 50, -101));
  fn<BASS_ChannelPlay_t>("BASS_ChannelPlay")(h, 0);
  EXPECT_NEAR(ta::render(1)[0], 8000, 1);
  ASSERT_TRUE(fn<BASS_SetConfig_t>("BASS_SetConfig")(BASS_CONFIG_GVOL_STREAM, 50));
  EXPECT_NEAR(ta::render(1)[0], 4000, 1);
  ASSERT_TRUE(set(h, -1, -1, 100));  // volume kept, hard right
  const std::vector<int16_t> out = ta::render(1);
  EXPECT_EQ(out[0], 0);
  EXPECT_NEAR(out[1], 4000, 1);
  DWORD volume = 0;
  int pan = 0;
  ASSERT_TRUE(fn<BASS_ChannelGetAttributes_t>("BASS_ChannelGetAttributes")(h, nullptr, &volume, &pan));
  // The channel reports its own setting, not the product with the global volume, which would be
  // 25.
  EXPECT_EQ(volume, 50u);
  EXPECT_EQ(pan, 100);
  EXPECT_EQ(fn<BASS_GetConfig_t>("BASS_GetConfig")(BASS_CONFIG_GVOL_STREAM), 50u);
}

// Measures pitch by counting zero crossings, first from the start of the song and then from order
// 1, and afterwards checks the ending, the amplification and the freeing of the handle.
TEST_F(BassTest, TrackerMusicPlaysAndAnOrderPositionMovesIt) {
  open();
  const std::string song = fx::mod();
  const HMUSIC m = fn<BASS_MusicLoad_t>("BASS_MusicLoad")(1, song.data(), 0, static_cast<DWORD>(song.size()), 0x204, 0);
  ASSERT_NE(m, 0u);
  EXPECT_EQ(fn<BASS_MusicGetOrders_t>("BASS_MusicGetOrders")(m), 2u);
  fn<BASS_ChannelPlay_t>("BASS_ChannelPlay")(m, 0);
  EXPECT_EQ(fn<BASS_ChannelIsActive_t>("BASS_ChannelIsActive")(m), static_cast<DWORD>(BASS_ACTIVE_PLAYING));
  const std::vector<int16_t> low = ta::render(22050);
  const int low_crossings = fx::zero_crossings(low, 0, 2000, 20000);
  // Proves that the song is audible and keeps the division below meaningful.
  EXPECT_GT(low_crossings, 100);
  // The position the music back-end sends: order in the low 16 bits, high 32 bits all ones.
  const QWORD order1 = 0xFFFFFFFF00000000ull | 0x80000000u | 1u;
  fn<BASS_ChannelStop_t>("BASS_ChannelStop")(m);
  ASSERT_TRUE(fn<BASS_ChannelSetPosition_t>("BASS_ChannelSetPosition")(m, order1));
  // Replaces the flags given at load. The loop bit, 4, is set in 0x204 and clear in 0x8200, so the
  // song can now end.
  fn<BASS_ChannelSetFlags_t>("BASS_ChannelSetFlags")(m, 0x8200);
  // Restart stays 0 so that the position just set is kept.
  fn<BASS_ChannelPlay_t>("BASS_ChannelPlay")(m, 0);
  EXPECT_EQ(LOWORD(fn<BASS_MusicGetOrderPosition_t>("BASS_MusicGetOrderPosition")(m)), 1);
  const std::vector<int16_t> high = ta::render(22050);
  const double ratio = fx::zero_crossings(high, 0, 2000, 20000) / static_cast<double>(low_crossings);
  EXPECT_NEAR(ratio, 2.0, 0.2);  // order 1 plays an octave up
  // Without the loop flag the song ends after its last order: 7.68 s.
  platform::clock::advance_ms(7000);
  // The 22050 rendered frames were 0.5 s, so the song stands at 7.5 s of 7.68; the next second
  // takes it past the end.
  EXPECT_EQ(fn<BASS_ChannelIsActive_t>("BASS_ChannelIsActive")(m), static_cast<DWORD>(BASS_ACTIVE_PLAYING));
  platform::clock::advance_ms(1000);
  EXPECT_EQ(fn<BASS_ChannelIsActive_t>("BASS_ChannelIsActive")(m), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
  // Amplification 0 silences the song; 50 is its own level.
  fn<BASS_ChannelPlay_t>("BASS_ChannelPlay")(m, 1);
  ASSERT_TRUE(fn<BASS_MusicSetAttribute_t>("BASS_MusicSetAttribute")(m, BASS_MUSIC_ATTRIB_AMPLIFY, 0));
  const std::vector<int16_t> silent = ta::render(1000);
  EXPECT_EQ(fx::zero_crossings(silent, 0, 0, 1000), 0);
  EXPECT_TRUE(fn<BASS_MusicFree_t>("BASS_MusicFree")(m));
  // The first call retired the handle, so a second free must report a bad handle.
  EXPECT_FALSE(fn<BASS_MusicFree_t>("BASS_MusicFree")(m));
  EXPECT_EQ(fn<BASS_ErrorGetCode_t>("BASS_ErrorGetCode")(), BASS_ERROR_HANDLE);
}

// A pointer to memory does not tell its size, so length 0 is refused as a bad parameter and no
// handle is made.
TEST_F(BassTest, MemoryLoadsNeedTheirLength) {
  open();
  const std::string song = fx::mod();
  EXPECT_EQ(fn<BASS_MusicLoad_t>("BASS_MusicLoad")(1, song.data(), 0, 0, 0x204, 0), 0u);
  EXPECT_EQ(fn<BASS_ErrorGetCode_t>("BASS_ErrorGetCode")(), BASS_ERROR_ILLPARAM);
}

// The older table lacks the config and length calls and loads music without a frequency argument;
// volumes go through BASS_SetGlobalVolumes.
TEST_F(BassTest, OlderInterfaceHasItsOwnTable) {
  open(false);
  // Calls GetProcAddress directly because fn would record a failure for the null expected here.
  EXPECT_EQ(GetProcAddress(bass_, "BASS_SetConfig"), nullptr);
  EXPECT_EQ(GetProcAddress(bass_, "BASS_ChannelGetLength"), nullptr);
  const std::string song = fx::mod();
  const HMUSIC m = fn<BASS_MusicLoadOld_t>("BASS_MusicLoad")(1, song.data(), 0, static_cast<DWORD>(song.size()), 0x4);
  ASSERT_NE(m, 0u);
  fn<BASS_ChannelPlay_t>("BASS_ChannelPlay")(m, 0);
  ASSERT_TRUE(fn<BASS_SetGlobalVolumes_t>("BASS_SetGlobalVolumes")(40, 40, 40));
  const std::vector<int16_t> quiet = ta::render(4410);
  ASSERT_TRUE(fn<BASS_SetGlobalVolumes_t>("BASS_SetGlobalVolumes")(0, 0, 0));
  const std::vector<int16_t> silent = ta::render(4410);
  EXPECT_GT(fx::zero_crossings(quiet, 0, 0, 4410), 10);
  EXPECT_EQ(fx::zero_crossings(silent, 0, 0, 4410), 0);
  // open made the one BASS_Init call; the two volume calls are those above.
  EXPECT_EQ(ta::calls("BASS_Init"), 1u);
  EXPECT_EQ(ta::calls("BASS_SetGlobalVolumes"), 2u);
}

// Exports without real behaviour must still resolve, answer 0 and be counted, since callers look
// them up by name.
TEST_F(BassTest, InitTwiceAndUnusedExportsAnswerZero) {
  open();
  EXPECT_FALSE(fn<BASS_Init_t>("BASS_Init")(1, 44100, 0, nullptr, nullptr));
  EXPECT_EQ(fn<BASS_ErrorGetCode_t>("BASS_ErrorGetCode")(), BASS_ERROR_ALREADY);
  EXPECT_EQ(fn<BASS_ChannelGetLevel_t>("BASS_ChannelGetLevel")(1), 0u);
  EXPECT_EQ(fn<BASS_SampleLoad_t>("BASS_SampleLoad")(1, "x", 0, 1, 1, 0), 0u);
  EXPECT_EQ(ta::calls("BASS_ChannelGetLevel"), 1u);
  ASSERT_TRUE(fn<BASS_Free_t>("BASS_Free")());
  // BASS_Free shuts the library down but leaves the module loaded, so lookups still work and the
  // call itself fails with the init error.
  EXPECT_EQ(stream(fx::wav16({1, 2}, 1, 44100)), 0u);
  EXPECT_EQ(fn<BASS_ErrorGetCode_t>("BASS_ErrorGetCode")(), BASS_ERROR_INIT);
}

}  // namespace
