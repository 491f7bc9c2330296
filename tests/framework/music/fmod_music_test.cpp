// The FMOD music back-end over the sound manager's FMOD: tracker modules, sample songs on the
// channel of their id, the music cache, intro plus loop, and FadeOutAll.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "framework/media/fmod_instance.h"
#include "framework/media/fmod_music_interface.h"
#include "framework/shell/path_utils.h"
#include "music_fixture.h"

namespace music_test {
namespace {

namespace ta = platform::testing::audio;
namespace fx = audio_fixtures;

const void* const kSet = reinterpret_cast<const void*>(1);  // any set pointer prints as "ptr"

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

class FModTest : public MusicTest {
protected:
  // FMOD as the sound manager starts it; the back-end never does.
  void SetUp() override {
    MusicTest::SetUp();
    InstallFModSpies();
    fmod_ = Loom::AcquireFModInstance();
    fmod_->FSOUND_Init(44100, 64, 2);
    Loom::SetSharedDataFolder(folder_ / "data");
    music_ = std::make_unique<Loom::FModMusicInterface>(Window());
    SpyLog().clear();
  }
  void TearDown() override {
    music_.reset();
    fmod_->FSOUND_Close();
    Loom::ReleaseFModInstance();
    MusicTest::TearDown();
  }
  std::string CachePath(const std::string& name) { return folder_ / ("data/cached/" + name + ".wav"); }
  // Songs for the cached path are named without their ".ogg".
  std::string OggSong(const std::string& name, const std::string& bytes) {
    Song(name + ".ogg", bytes);
    return folder_ / name;
  }
  std::string Level(const std::string& name, int16_t level, int frames, int rate = 44100) {
    return OggSong(name, fx::wav16(std::vector<int16_t>(frames, level), 1, rate));
  }
  const Loom::FModMusicInterface::Song& Find(int id) const { return *music_->FindSong(id); }

  Loom::FMOD_INSTANCE* fmod_ = nullptr;
  std::unique_ptr<Loom::FModMusicInterface> music_;
};

TEST_F(FModTest, ModulesPlayFadeAndStopThroughTheirCalls) {
  Loom::FModMusicInterface& music = *music_;
  EXPECT_EQ(Loom::gFModUseCount.load(), 2);
  ASSERT_TRUE(music.LoadMusic(1, Song("tune.mod", fx::mod())));
  EXPECT_FALSE(music.LoadMusic(2, folder_ / "missing.mod"));
  EXPECT_NE(Find(1).mModule, nullptr);
  music.SetVolume(0.5);
  SpyLog().clear();
  music.PlayMusic(1, 1, false);
  EXPECT_EQ(SpyLog(), (std::vector<std::string>{Call(kSetMasterVolume, kSet, 50),
                                                Call(kSetLooping, kSet, static_cast<signed char>(2)),
                                                Call(kPlaySong, kSet), Call(kSetOrder, kSet, 1)}));
  EXPECT_TRUE(music.IsPlaying(1));
  EXPECT_GT(Rms(ta::render(22050)), 0.01);

  // Fading in a playing song only sets its volume and loop; a stopped one starts again.
  SpyLog().clear();
  music.SetSongVolume(1, 0.3);
  music.FadeIn(1, -1, 0.1, true);
  music.StopMusic(1);
  EXPECT_FALSE(music.IsPlaying(1));
  music.FadeIn(1, 0, 0.1, false);
  EXPECT_EQ(SpyLog(), (std::vector<std::string>{
                          Call(kSetMasterVolume, kSet, 15), Call(kSetMasterVolume, kSet, 15),
                          Call(kSetLooping, kSet, static_cast<signed char>(1)), Call(kStopSong, kSet),
                          Call(kSetMasterVolume, kSet, 0), Call(kSetLooping, kSet, static_cast<signed char>(2)),
                          Call(kPlaySong, kSet), Call(kSetOrder, kSet, 0)}));
  EXPECT_TRUE(music.IsPlaying(1));

  SpyLog().clear();
  music.PauseMusic(1);
  music.ResumeMusic(1);
  EXPECT_EQ(SpyLog(), (std::vector<std::string>{Call(kSongPaused, kSet, static_cast<signed char>(1)),
                                                Call(kSongPaused, kSet, static_cast<signed char>(0))}));

  // Fading out with the stop flag stops the module below silence.
  music.Update();  // 0.1
  music.FadeOut(1, true, 0.2);
  SpyLog().clear();
  music.Update();
  EXPECT_EQ(SpyLog(), (std::vector<std::string>{Call(kStopSong, kSet), Call(kSetMasterVolume, kSet, 0)}));
  EXPECT_FALSE(music.IsPlaying(1));

  music_.reset();
  EXPECT_EQ(Loom::gFModUseCount.load(), 1);
}

// A sample song plays on the FMOD channel of its id, with the loop mode it was loaded with.
TEST_F(FModTest, SampleSongsPlayOnTheChannelOfTheirId) {
  Loom::FModMusicInterface& music = *music_;
  ASSERT_TRUE(music.LoadMusicCached(7, Level("level", 8000, 44100), true));
  ASSERT_TRUE(music.LoadMusicCached(8, Level("once", 8000, 4410), false));
  EXPECT_NE(Find(7).mSample, nullptr);
  EXPECT_EQ(Find(7).mModule, nullptr);
  SpyLog().clear();
  music.PlayMusic(7, 0, true);  // the no-loop argument does not matter to sample songs
  music.PlayMusic(8, 0, false);
  EXPECT_EQ(SpyLog(), (std::vector<std::string>{Call(kPlaySound, 7, kSet), Call(kSetLoopMode, 7, 2u),
                                                Call(kSetVolume, 7, 100), Call(kPlaySound, 8, kSet),
                                                Call(kSetLoopMode, 8, 1u), Call(kSetVolume, 8, 100)}));
  EXPECT_TRUE(music.IsPlaying(7));
  // Both sound at 100 of FMOD's 255.
  EXPECT_NEAR(ta::render(10)[0], 2 * 8000 * 100 / 255, 4);
  platform::clock::advance_ms(200);
  EXPECT_TRUE(music.IsPlaying(7));
  EXPECT_FALSE(music.IsPlaying(8));  // 0.1 s, once

  SpyLog().clear();
  music.SetVolume(0.5);
  music.PauseMusic(7);
  music.ResumeMusic(7);
  music.FadeIn(7, 0, 0.1, false);  // playing: only the volume
  music.StopMusic(7);
  music.FadeIn(7, 0, 0.1, false);  // stopped: started first
  EXPECT_EQ(SpyLog(), (std::vector<std::string>{
                          Call(kSetVolume, 7, 50), Call(kSetVolume, 8, 50), Call(kSoundPaused, 7, static_cast<signed char>(1)),
                          Call(kSoundPaused, 7, static_cast<signed char>(0)), Call(kSetVolume, 7, 50),
                          Call(kStopSound, 7), Call(kPlaySound, 7, kSet), Call(kSetLoopMode, 7, 2u),
                          Call(kSetVolume, 7, 0)}));
  EXPECT_TRUE(music.IsPlaying(7));
  music.FadeOut(7, true, 0.1);
  SpyLog().clear();
  music.Update();
  EXPECT_EQ(SpyLog(), (std::vector<std::string>{Call(kStopSound, 7), Call(kSetVolume, 7, 0)}));
  EXPECT_FALSE(music.IsPlaying(7));
}

// The cache is the header of the Part's layout written from the locked sample, then its PCM.
TEST_F(FModTest, TheCacheHoldsTheDecodedSampleBehindItsHeader) {
  // 8-bit mono: every byte known.
  const std::vector<uint8_t> beep = {0x80, 0xC0, 0xFF, 0xC0, 0x80, 0x40, 0x00, 0x40, 0x80};
  ASSERT_TRUE(music_->LoadMusicCached(1, OggSong("beep", fx::wav8(beep, 1, 22050)), false));
  std::string expected = "RIFF";
  Put32(expected, 9 + 36);
  expected += "WAVEfmt ";
  Put32(expected, 16);
  Put16(expected, 1);
  Put16(expected, 1);
  Put32(expected, 22050);
  Put32(expected, 22050);
  Put16(expected, 1);
  Put16(expected, 8);
  expected += "data";
  Put32(expected, 9);
  expected.append(beep.begin(), beep.end());
  EXPECT_EQ(ReadFile(CachePath("beep")), expected);

  // A real Ogg, 16-bit stereo: the header by hand, then as many frames as went in.
  const int frames = 4410;
  ASSERT_TRUE(music_->LoadMusicCached(2, OggSong("tone", fx::ogg(fx::sine(frames, 2, 32000, 440, 0.5), 2, 32000)),
                                      false));
  const std::string tone = ReadFile(CachePath("tone"));
  std::string header = "RIFF";
  Put32(header, frames * 4 + 36);
  header += "WAVEfmt ";
  Put32(header, 16);
  Put16(header, 1);
  Put16(header, 2);
  Put32(header, 32000);
  Put32(header, 128000);
  Put16(header, 4);
  Put16(header, 16);
  header += "data";
  Put32(header, frames * 4);
  EXPECT_EQ(tone.substr(0, 44), header);
  EXPECT_EQ(tone.size(), 44u + frames * 4);
  // The song is the decoded Ogg, and it plays.
  music_->PlayMusic(2, 0, false);
  EXPECT_GT(Rms(ta::render(2000)), 0.05);
  EXPECT_FALSE(music_->LoadMusicCached(3, folder_ / "missing", false));
}

// Once written, the cache is what loads: a changed Ogg under the same name is not looked at.
TEST_F(FModTest, APresentCacheIsUsedUnchanged) {
  const std::string path = Level("theme", 1000, 441);
  ASSERT_TRUE(music_->LoadMusicCached(1, path, false));
  const std::string cache = ReadFile(CachePath("theme"));
  ASSERT_EQ(cache.size(), 44u + 441 * 2);
  Level("theme", -1000, 882);
  ASSERT_TRUE(music_->LoadMusicCached(2, path, false));
  EXPECT_EQ(fmod_->FSOUND_Sample_GetLength(Find(2).mSample), 441u);
  EXPECT_EQ(ReadFile(CachePath("theme")), cache);
  music_->PlayMusic(2, 0, false);
  EXPECT_GT(ta::render(10)[0], 0);
  // Even without the Ogg.
  std::filesystem::remove(path + ".ogg");
  EXPECT_TRUE(music_->LoadMusicCached(3, path, false));
}

// Intro and loop become one sample that plays the intro once, then repeats the loop.
TEST_F(FModTest, IntroAndLoopJoinIntoOneSampleThatLoopsOverTheLoop) {
  const std::string intro = Level("intro", 8000, 1000);
  const std::string loop = Level("loop", -8000, 500);
  SpyLog().clear();
  ASSERT_TRUE(music_->LoadMusicIntroLoop(3, intro, loop, true));
  const unsigned int mode = FSOUND_LOOP_OFF | FSOUND_16BITS | FSOUND_SIGNED | FSOUND_MONO;
  EXPECT_EQ(SpyLog(), (std::vector<std::string>{Call(kSampleAlloc, -1, 1500, mode | FSOUND_LOOP_NORMAL, 44100, 255,
                                                     128, 0),
                                                Call(kSetLoopPoints, kSet, 1000, 1499)}));
  music_->PlayMusic(3, 0, false);
  const std::vector<int16_t> out = ta::render(4000);
  const int level = 8000 * 100 / 255;
  for (size_t frame : {0, 500, 999}) EXPECT_NEAR(out[frame * 2], level, 4) << frame;
  for (size_t frame : {1000, 1499, 1500, 2200, 3999}) EXPECT_NEAR(out[frame * 2], -level, 4) << frame;

  // Parts that do not match, or a missing part, join nothing.
  EXPECT_FALSE(music_->LoadMusicIntroLoop(4, intro, Level("fast", -8000, 500, 22050), true));
  EXPECT_FALSE(music_->LoadMusicIntroLoop(5, intro, folder_ / "missing", true));
  EXPECT_FALSE(music_->LoadMusicIntroLoop(6, folder_ / "missing", loop, true));
  for (int id : {4, 5, 6}) EXPECT_EQ(music_->FindSong(id), nullptr) << id;
}

TEST_F(FModTest, FadeOutAllFadesOnlyTheLowestId) {
  const std::string tune = Song("tune.mod", fx::mod());
  for (int id : {5, 2, 9}) {
    ASSERT_TRUE(music_->LoadMusic(id, tune));
    music_->PlayMusic(id, 0, false);
  }
  music_->FadeOutAll(true, 0.6);
  music_->Update();
  music_->Update();
  EXPECT_FALSE(music_->IsPlaying(2));
  EXPECT_EQ(Find(2).mVolume, 0.0);
  for (int id : {5, 9}) {
    EXPECT_TRUE(music_->IsPlaying(id)) << id;
    EXPECT_EQ(Find(id).mVolume, 1.0) << id;
    EXPECT_EQ(Find(id).mFadeStep, 0.0) << id;
  }
}

// Every load under an id in use keeps the first song and loads nothing.
TEST_F(FModTest, LoadingUnderAnIdInUseKeepsTheFirstSong) {
  const std::string tune = Song("tune.mod", fx::mod());
  const std::string level = Level("level", 8000, 441);
  ASSERT_TRUE(music_->LoadMusic(1, tune));
  FMUSIC_MODULE* first = Find(1).mModule;
  const uint64_t loads = ta::calls("_FMUSIC_LoadSong@4"), samples = ta::calls("_FSOUND_Sample_Load@16");
  EXPECT_FALSE(music_->LoadMusic(1, tune));
  EXPECT_FALSE(music_->LoadMusicCached(1, level, true));
  EXPECT_FALSE(music_->LoadMusicIntroLoop(1, level, level, true));
  EXPECT_EQ(ta::calls("_FMUSIC_LoadSong@4"), loads);
  EXPECT_EQ(ta::calls("_FSOUND_Sample_Load@16"), samples);
  EXPECT_EQ(Find(1).mModule, first);
  EXPECT_EQ(Find(1).mSample, nullptr);
}

}  // namespace
}  // namespace music_test
