// FMOD through "fmod.dll": samples decoded into lockable PCM with the mode bits the callers
// read, channels on the mixer, and songs through libopenmpt.
#include "fmod/fmod.h"
#include "platform/audio/audio_fixture.h"
#include "platform/audio/sound_fixtures.h"
#include "support/scratch_folder.h"

namespace {

namespace ta = platform::testing::audio;
namespace fx = audio_fixtures;

// Exercises FMOD through its decorated export names, from loading files and allocating samples to
// playing channels, songs and streams. SetUp loads the library and initialises it before each
// test, and TearDown closes it in the reverse order. Tests write their input into a scratch
// folder, load it through the library, and then read the PCM through a lock or listen by rendering
// and by moving the virtual clock. fmod_ is the handle on which every export lookup depends.
class FmodTest : public AudioTest {
 protected:
  // The base reset comes first so that the library is loaded into a fresh audio layer. The buffer
  // size is set ahead of FSOUND_Init, since FMOD takes that setting before it is initialised.
  void SetUp() override {
    AudioTest::SetUp();
    fmod_ = LoadLibraryA("fmod.dll");
    ASSERT_NE(fmod_, nullptr);
    ASSERT_EQ(fn<FSOUND_SetBufferSize_t>("_FSOUND_SetBufferSize@4")(200), 1);
    ASSERT_EQ(fn<FSOUND_Init_t>("_FSOUND_Init@12")(44100, 64, 2), 1);
  }
  // FSOUND_Close is looked up through fmod_, so it has to run before the module is freed; the base
  // class resets the layer last.
  void TearDown() override {
    fn<FSOUND_Close_t>("_FSOUND_Close@0")();
    FreeLibrary(fmod_);
    AudioTest::TearDown();
  }
  // The names carry the stdcall suffix, the size of the arguments in bytes: "_FSOUND_Init@12"
  // takes three of 4 bytes. A wrong suffix finds nothing, which is recorded as a failure under
  // that name.
  template <class F>
  F fn(const char* name) {
    auto p = reinterpret_cast<F>(GetProcAddress(fmod_, name));
    EXPECT_NE(p, nullptr) << name;
    return p;
  }
  // -1 lets the library choose the sample slot. A file that cannot be loaded gives null.
  FSOUND_SAMPLE* load(const std::string& path) {
    return fn<FSOUND_Sample_Load_t>("_FSOUND_Sample_Load@16")(-1, path.c_str(), 0, 0);
  }
  // `length` is in bytes from the start of the sample. The data is copied before the unlock,
  // because the pointers are good only while the lock is held, and an empty string means that the
  // lock was refused. Zero bytes inside the PCM survive, as the string is built with a count.
  std::string locked_bytes(FSOUND_SAMPLE* s, int length) {
    void *p1 = nullptr, *p2 = nullptr;
    unsigned int n1 = 0, n2 = 0;
    if (!fn<FSOUND_Sample_Lock_t>("_FSOUND_Sample_Lock@28")(s, 0, length, &p1, &p2, &n1, &n2)) return "";
    std::string bytes(static_cast<char*>(p1), n1);
    fn<FSOUND_Sample_Unlock_t>("_FSOUND_Sample_Unlock@20")(s, p1, p2, n1, n2);
    return bytes;
  }
  HMODULE fmod_ = nullptr;
  // Outlives TearDown, so the folder is still there while FMOD closes.
  test_support::ScratchFolder folder_{"fh-fmod"};
};

// Loads four files and checks mode, rate and length, then compares the locked PCM with the bytes
// that were written.
TEST_F(FmodTest, SampleLoadGivesModeBitsLengthAndPcm) {
  std::vector<uint8_t> bytes8(1000);
  // The product wraps at 256, so sample 37 is 259 - 256 = 3. The pattern reaches values on both
  // sides of 128, where a signed conversion would show.
  for (size_t i = 0; i < bytes8.size(); ++i) bytes8[i] = static_cast<uint8_t>(i * 7);
  const std::vector<int16_t> stereo = fx::sine(8000, 2, 22050, 300.0, 0.5);
  fx::write_file(folder_ / "Beep.wav", fx::wav8(bytes8, 1, 11025));
  fx::write_file(folder_ / "tone16.wav", fx::wav16(stereo, 2, 22050));
  fx::write_file(folder_ / "tone.ogg", fx::ogg(stereo, 2, 22050));
  fx::write_file(folder_ / "tone.mp3", fx::mp3(fx::sine(8000, 1, 22050, 300.0, 0.5), 1, 22050));
  struct Case {
    std::string path;  // as the caller spells it: the path rule finds "Beep.wav"
    unsigned int mode;
    int freq;
    // In sample frames, not bytes: the stereo files report 8000 although their PCM takes 32000
    // bytes. The slack is nonzero for MP3 alone, whose codec may pad the length.
    unsigned int length, slack;
  };
  const Case cases[] = {
      {folder_.path() + "\\BEEP.WAV", FSOUND_LOOP_OFF | FSOUND_8BITS | FSOUND_UNSIGNED | FSOUND_MONO, 11025, 1000, 0},
      {folder_ / "tone16.wav", FSOUND_LOOP_OFF | FSOUND_16BITS | FSOUND_SIGNED | FSOUND_STEREO, 22050, 8000, 0},
      {folder_ / "tone.ogg", FSOUND_LOOP_OFF | FSOUND_16BITS | FSOUND_SIGNED | FSOUND_STEREO, 22050, 8000, 0},
      {folder_ / "tone.mp3", FSOUND_LOOP_OFF | FSOUND_16BITS | FSOUND_SIGNED | FSOUND_MONO, 22050, 8000, 1152},
  };
  for (const Case& c : cases) {
    FSOUND_SAMPLE* s = load(c.path);
    ASSERT_NE(s, nullptr) << c.path;
    // Compared as a whole, so an extra bit fails as surely as a missing one.
    EXPECT_EQ(fn<FSOUND_Sample_GetMode_t>("_FSOUND_Sample_GetMode@4")(s), c.mode) << c.path;
    int freq = 0, volume = 0, pan = 0, priority = 0;
    ASSERT_EQ(fn<FSOUND_Sample_GetDefaults_t>("_FSOUND_Sample_GetDefaults@20")(s, &freq, &volume, &pan, &priority), 1);
    EXPECT_EQ(freq, c.freq) << c.path;
    const unsigned int length = fn<FSOUND_Sample_GetLength_t>("_FSOUND_Sample_GetLength@4")(s);
    EXPECT_NEAR(length, c.length, c.slack) << c.path;
    fn<FSOUND_Sample_Free_t>("_FSOUND_Sample_Free@4")(s);
  }
  // The PCM the callers copy out: the WAVE data itself, 8-bit unsigned as in the file.
  FSOUND_SAMPLE* s8 = load(folder_ / "Beep.wav");
  EXPECT_EQ(locked_bytes(s8, 1000), std::string(bytes8.begin(), bytes8.end()));
  // One byte too many is refused outright, not cut down to 1000.
  EXPECT_EQ(locked_bytes(s8, 1001), "");  // past the end
  FSOUND_SAMPLE* s16 = load(folder_ / "tone16.wav");
  // 8000 frames × 2 channels × 2 bytes is 32000; the 44 bytes skipped are the WAVE header.
  EXPECT_EQ(locked_bytes(s16, 32000), fx::wav16(stereo, 2, 22050).substr(44));
  EXPECT_EQ(load(folder_ / "missing.ogg"), nullptr);
}

// Builds a sample by hand and checks that playback passes through the intro once, repeats the
// loop, and ends when looping is switched off.
TEST_F(FmodTest, AllocatedSampleLoopsBetweenItsLoopPoints) {
  // An intro of 100 frames at 1000 and a loop of 100 at 2000, joined as the music cache does.
  FSOUND_SAMPLE* s = fn<FSOUND_Sample_Alloc_t>("_FSOUND_Sample_Alloc@28")(
      -1, 200, FSOUND_16BITS | FSOUND_MONO | FSOUND_LOOP_NORMAL, 44100, 255, 128, 0);
  ASSERT_NE(s, nullptr);
  void *p1, *p2;
  unsigned int n1, n2;
  // Locks are in bytes, so the 200 samples of 16 bits need 400.
  ASSERT_EQ(fn<FSOUND_Sample_Lock_t>("_FSOUND_Sample_Lock@28")(s, 0, 400, &p1, &p2, &n1, &n2), 1);
  for (int i = 0; i < 200; ++i) static_cast<int16_t*>(p1)[i] = static_cast<int16_t>(i < 100 ? 1000 : 2000);
  fn<FSOUND_Sample_Unlock_t>("_FSOUND_Sample_Unlock@20")(s, p1, p2, n1, n2);
  auto set_loop = fn<FSOUND_Sample_SetLoopPoints_t>("_FSOUND_Sample_SetLoopPoints@12");
  EXPECT_EQ(set_loop(s, 100, 200), 0);  // the end is the last sample of the loop
  // Both ends are inclusive: 100 to 199 repeats exactly the 100 frames at 2000.
  ASSERT_EQ(set_loop(s, 100, 199), 1);
  const int ch = fn<FSOUND_PlaySound_t>("_FSOUND_PlaySound@8")(7, s);
  ASSERT_EQ(ch, 7);
  ASSERT_EQ(fn<FSOUND_SetLoopMode_t>("_FSOUND_SetLoopMode@8")(7, FSOUND_LOOP_NORMAL), 1);
  const std::vector<int16_t> out = ta::render(1000);
  EXPECT_EQ(out[2 * 50], 1000);
  EXPECT_EQ(out[2 * 150], 2000);
  // Frame 950 is 850 past the loop start; 850 mod 100 is 50, so it plays sample 150.
  EXPECT_EQ(out[2 * 950], 2000);  // the intro never comes back
  EXPECT_EQ(fn<FSOUND_IsPlaying_t>("_FSOUND_IsPlaying@4")(7), 1);
  fn<FSOUND_SetVolume_t>("_FSOUND_SetVolume@8")(7, 51);
  // Volume is out of 255: 2000 × 51 / 255 = 400.
  EXPECT_EQ(ta::render(1)[0], 400);
  ASSERT_EQ(fn<FSOUND_SetLoopMode_t>("_FSOUND_SetLoopMode@8")(7, FSOUND_LOOP_OFF), 1);
  // At most 100 frames, about 2.3 ms, remain of the pass in progress, so 10 ms is enough to reach
  // the end.
  platform::clock::advance_ms(10);
  EXPECT_EQ(fn<FSOUND_IsPlaying_t>("_FSOUND_IsPlaying@4")(7), 0);
}

// Plays the last order under both looping modes, then checks refused arguments and the scaling of
// the master volume.
TEST_F(FmodTest, SongsLoopInModeTwoAndEndInModeOne) {
  fx::write_file(folder_ / "song.mod", fx::mod());
  FMUSIC_MODULE* m = fn<FMUSIC_LoadSong_t>("_FMUSIC_LoadSong@4")((folder_ / "song.mod").c_str());
  ASSERT_NE(m, nullptr);
  auto playing = fn<FMUSIC_IsPlaying_t>("_FMUSIC_IsPlaying@4");
  for (signed char mode : {1, 2}) {
    ASSERT_EQ(fn<FMUSIC_SetLooping_t>("_FMUSIC_SetLooping@8")(m, mode), 1);
    ASSERT_EQ(fn<FMUSIC_PlaySong_t>("_FMUSIC_PlaySong@4")(m), 1);
    // Set after FMUSIC_PlaySong, which starts the song from its beginning. Order 1 is the last, so
    // the end comes after one order's time.
    ASSERT_EQ(fn<FMUSIC_SetOrder_t>("_FMUSIC_SetOrder@8")(m, 1), 1);
    EXPECT_EQ(playing(m), 1);
    platform::clock::advance_ms(8000);  // past the last order's 7.68 s
    // Cast to int so that a failure prints the mode as a number and not as a control character.
    EXPECT_EQ(playing(m), mode == 2 ? 1 : 0) << "mode " << int(mode);
  }
  // The song has orders 0 and 1, so 2 is already out of range.
  EXPECT_EQ(fn<FMUSIC_SetOrder_t>("_FMUSIC_SetOrder@8")(m, 2), 0);
  EXPECT_EQ(playing(nullptr), 0);
  // Master volume 0 ... 256: 128 halves the song.
  fn<FMUSIC_PlaySong_t>("_FMUSIC_PlaySong@4")(m);
  const std::vector<int16_t> full = ta::render(4000);
  // Starts the song over so that both renders cover the same passage; otherwise the two peaks
  // could not be compared.
  fn<FMUSIC_PlaySong_t>("_FMUSIC_PlaySong@4")(m);
  ASSERT_EQ(fn<FMUSIC_SetMasterVolume_t>("_FMUSIC_SetMasterVolume@8")(m, 128), 1);
  const std::vector<int16_t> half = ta::render(4000);
  int peak_full = 0, peak_half = 0;
  for (size_t i = 0; i < full.size(); ++i) {
    // Covers left and right alike, since the output is interleaved. Widening to int first keeps
    // the magnitude of -32768 representable.
    peak_full = std::max(peak_full, std::abs(static_cast<int>(full[i])));
    peak_half = std::max(peak_half, std::abs(static_cast<int>(half[i])));
  }
  EXPECT_GT(peak_full, 1000);
  EXPECT_NEAR(peak_half, peak_full / 2, 2);
  EXPECT_EQ(fn<FMUSIC_SetMasterVolume_t>("_FMUSIC_SetMasterVolume@8")(m, 257), 0);
}

// One second of silence is enough, because the channel's state is checked and not its sound.
// FSOUND_FREE lets the library pick the channel, and the number it returns is the one to ask
// about. At 1001 ms the stream has just ended.
TEST_F(FmodTest, StreamsPlayOnTheirChannel) {
  fx::write_file(folder_ / "s.ogg", fx::ogg(std::vector<int16_t>(44100 * 2, 0), 2, 44100));
  FSOUND_STREAM* s = fn<FSOUND_Stream_OpenFile_t>("_FSOUND_Stream_OpenFile@12")((folder_ / "s.ogg").c_str(), 0, 0);
  ASSERT_NE(s, nullptr);
  const int ch = fn<FSOUND_Stream_Play_t>("_FSOUND_Stream_Play@8")(FSOUND_FREE, s);
  ASSERT_GE(ch, 0);
  EXPECT_EQ(fn<FSOUND_IsPlaying_t>("_FSOUND_IsPlaying@4")(ch), 1);
  platform::clock::advance_ms(1001);
  EXPECT_EQ(fn<FSOUND_IsPlaying_t>("_FSOUND_IsPlaying@4")(ch), 0);
  EXPECT_EQ(fn<FSOUND_Stream_Close_t>("_FSOUND_Stream_Close@4")(s), 1);
}

}  // namespace
