// The BASS music back-end through ".\bass.dll": start-up and shut-down of both interfaces,
// streams and tracker music from memory, the exact calls of play, fade-in and the volumes, fades
// on the update frames, and the library checks that end the program.
#include <filesystem>
#include <memory>

#include "framework/media/bass_instance.h"
#include "framework/media/bass_music_interface.h"
#include "framework/media/wave_out_volume.h"
#include "music_fixture.h"
#include "platform/message_box.h"

namespace music_test {
namespace {

namespace ta = platform::testing::audio;
namespace fx = audio_fixtures;

const GUID* const kNoGuid = nullptr;
const void* const kData = reinterpret_cast<const void*>(1);  // any set pointer prints as "ptr"

class BassTest : public MusicTest {
protected:
  void TearDown() override {
    music_.reset();
    MusicTest::TearDown();
  }
  Loom::BassMusicInterface& Make(bool newer = true) {
    InstallBassSpies(newer);
    music_ = std::make_unique<Loom::BassMusicInterface>(Window());
    return *music_;
  }
  DWORD Handle(int id) const { return music_->FindSong(id)->Handle(); }
  // One second of a constant level, mono at the output rate: what plays is the level times
  // the volume.
  std::string Level(const std::string& name, int16_t level) {
    return Song(name, fx::wav16(std::vector<int16_t>(44100, level), 1, 44100));
  }
  std::string Tracker(const std::string& name = "tune") { return Song(name, fx::mod()); }

  std::unique_ptr<Loom::BassMusicInterface> music_;
};

TEST_F(BassTest, StartUpAndShutDownOfEitherInterface) {
  for (bool newer : {true, false}) {
    SCOPED_TRACE(newer ? "newer" : "older");
    Loom::WaveOutVolume().Set(12345);
    Make(newer);
    EXPECT_EQ(Loom::gBassInstance->mNewerInterface, newer);
    const std::vector<std::string> expected =
        newer ? std::vector<std::string>{Call(kBassInit, 1, DWORD{44100}, DWORD{0}, Window(), kNoGuid),
                                         Call(kBassSetConfig, DWORD{0}, DWORD{2000}), Call(kBassStart)}
              : std::vector<std::string>{Call(kBassInit, -1, DWORD{44100}, DWORD{0}, Window()), Call(kBassStart)};
    EXPECT_EQ(SpyLog(), expected);
    // Starting the library leaves the system's wave volume as it was.
    EXPECT_EQ(ta::master_volume(), 12345u);

    // A second user shares the table; the last one out frees it and the library.
    auto second = std::make_unique<Loom::BassMusicInterface>(Window());
    EXPECT_EQ(Loom::gBassUseCount.load(), 2);
    second.reset();
    ASSERT_NE(Loom::gBassInstance, nullptr);
    SpyLog().clear();
    music_.reset();
    EXPECT_EQ(SpyLog(), (std::vector<std::string>{Call(kBassStop), Call(kBassFree)}));
    EXPECT_EQ(Loom::gBassInstance, nullptr);
    EXPECT_EQ(platform::module_load_count("bass.dll"), 0);
  }
}

// The extension, lower-cased, picks a stream; anything else is tracker music, read whole and
// handed over with its length and the interface's load flags.
TEST_F(BassTest, TheExtensionPicksStreamOrTrackerMusic) {
  const std::vector<int16_t> tone = fx::sine(4410, 1, 44100, 440.0, 0.5);
  const std::string mod = fx::mod();
  struct Case {
    const char* name;
    std::string bytes;
    bool stream;
  };
  const Case cases[] = {
      {"song.OGG", fx::ogg(tone, 1, 44100), true},
      {"song.Wav", fx::wav16(tone, 1, 44100), true},
      {"song.mp3", fx::mp3(tone, 1, 44100), true},
      {"tune", mod, false},
      {"tune.mod", mod, false},
      {"v1.2\\tune", mod, false},  // the last dot is in a folder name: "2\tune" is no stream kind
  };
  for (bool newer : {true, false}) {
    music_.reset();
    Loom::BassMusicInterface& music = Make(newer);
    int id = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      std::string written = c.name;
      for (char& ch : written)
        if (ch == '\\') ch = '/';
      std::filesystem::create_directories(std::filesystem::path(folder_ / written).parent_path());
      Song(written, c.bytes);
      const std::string path = folder_.path() + "\\" + c.name;
      SpyLog().clear();
      ASSERT_TRUE(music.LoadMusic(++id, path));
      const Loom::BassMusicInterface::Song* song = music.FindSong(id);
      ASSERT_NE(song, nullptr);
      EXPECT_EQ(song->mStream != 0, c.stream);
      EXPECT_EQ(song->mMusic != 0, !c.stream);
      EXPECT_EQ(song->mVolume, 0.0);
      EXPECT_EQ(song->mVolumeLimit, 1.0);
      const DWORD size = static_cast<DWORD>(c.bytes.size());
      std::string load;
      if (c.stream) {
        EXPECT_NE(song->mStreamData, nullptr);
        load = Call(kBassStreamCreateFile, 1, kData, QWORD{0}, QWORD{size}, DWORD{0});
      } else if (newer) {
        load = Call(kBassMusicLoad, 1, kData, QWORD{0}, size, DWORD{0x204}, DWORD{0});
      } else {
        load = Call(kBassMusicLoad, 1, kData, DWORD{0}, size, DWORD{0x4});
      }
      EXPECT_EQ(SpyLog(), std::vector<std::string>{load});
    }
  }
  // A missing file, a stream kind that does not decode and data that is no music load nothing.
  Loom::BassMusicInterface& music = *music_;
  EXPECT_FALSE(music.LoadMusic(20, folder_ / "missing.ogg"));
  EXPECT_FALSE(music.LoadMusic(21, Song("tune.ogg", mod)));
  EXPECT_FALSE(music.LoadMusic(22, Song("notes.txt", "not music")));
  EXPECT_FALSE(music.LoadMusic(23, Song("empty", "")));
  for (int id : {20, 21, 22, 23}) EXPECT_EQ(music.FindSong(id), nullptr) << id;
}

// A second load under an id in use leaves the first song and loads nothing.
TEST_F(BassTest, LoadingUnderAnIdInUseKeepsTheFirstSong) {
  Loom::BassMusicInterface& music = Make();
  ASSERT_TRUE(music.LoadMusic(1, Level("first.wav", 8000)));
  const DWORD first = Handle(1);
  SpyLog().clear();
  EXPECT_FALSE(music.LoadMusic(1, Tracker()));
  EXPECT_TRUE(SpyLog().empty());
  EXPECT_EQ(Handle(1), first);
  music.PlayMusic(1, 0, false);
  EXPECT_NEAR(ta::render(100)[100], 8000, 2);
}

TEST_F(BassTest, PlaySendsTheVolumeThePositionAndTheFlags) {
  for (bool newer : {true, false}) {
    SCOPED_TRACE(newer ? "newer" : "older");
    music_.reset();
    Loom::BassMusicInterface& music = Make(newer);
    ASSERT_TRUE(music.LoadMusic(1, Tracker()));
    ASSERT_TRUE(music.LoadMusic(2, Level("level.wav", 8000)));
    const DWORD tune = Handle(1), stream = Handle(2);
    const DWORD loopFlags = newer ? 0x8204 : 0x4, onceFlags = newer ? 0x8200 : 0x0;

    // Tracker music: the order in the position's low word, the song at its limit, truncated.
    music.SetSongVolumeLimit(1, 0.57);
    SpyLog().clear();
    music.PlayMusic(1, 0x10003, false);  // only the low 16 bits name the order
    EXPECT_EQ(SpyLog(), (std::vector<std::string>{
                            Call(kBassSetAttributes, tune, -1, 56, -101), Call(kBassChannelStop, tune),
                            Call(kBassChannelStop, tune), Call(kBassSetPosition, tune, QWORD{0xFFFFFFFF80000003}),
                            Call(kBassSetFlags, tune, loopFlags), Call(kBassChannelPlay, tune, 0)}));
    EXPECT_TRUE(music.IsPlaying(1));
    SpyLog().clear();
    music.PlayMusic(1, 1, true);
    EXPECT_EQ(SpyLines(kBassSetFlags), std::vector<std::string>{Call(kBassSetFlags, tune, onceFlags)});
    EXPECT_TRUE(music.FindSong(1)->mStopWhenFaded);

    // A stream: restart unless the offset is -1, then the byte offset when above 0.
    SpyLog().clear();
    music.PlayMusic(2, -1, true);
    music.PlayMusic(2, 4000, false);
    EXPECT_EQ(SpyLog(), (std::vector<std::string>{
                            Call(kBassSetAttributes, stream, -1, 100, -101), Call(kBassChannelStop, stream),
                            Call(kBassSetFlags, stream, DWORD{0}), Call(kBassChannelPlay, stream, 0),
                            Call(kBassSetAttributes, stream, -1, 100, -101), Call(kBassChannelStop, stream),
                            Call(kBassSetFlags, stream, DWORD{4}), Call(kBassChannelPlay, stream, 1),
                            Call(kBassSetPosition, stream, QWORD{4000})}));
    // A later play is at the limit set before it.
    music.StopMusic(1);
    music.SetSongVolume(2, 1.0);
    music.SetSongVolumeLimit(2, 0.5);
    music.PlayMusic(2, 0, false);
    EXPECT_NEAR(ta::render(10)[0], 4000, 2);
  }
}

// The order offset really moves the song: order 1 plays an octave above order 0.
TEST_F(BassTest, TrackerMusicPlaysFromTheOrderAsked) {
  Loom::BassMusicInterface& music = Make();
  ASSERT_TRUE(music.LoadMusic(1, Tracker()));
  music.PlayMusic(1, 0, false);
  const int low = fx::zero_crossings(ta::render(44100), 0, 4410, 30000);
  music.PlayMusic(1, 1, false);
  const int high = fx::zero_crossings(ta::render(44100), 0, 4410, 30000);
  ASSERT_GT(low, 50);
  EXPECT_NEAR(high, 2.0 * low, low * 0.1);
}

TEST_F(BassTest, FadeInKeepsTheVolumeAndStartsTheSong) {
  for (bool newer : {true, false}) {
    SCOPED_TRACE(newer ? "newer" : "older");
    music_.reset();
    Loom::BassMusicInterface& music = Make(newer);
    ASSERT_TRUE(music.LoadMusic(1, Tracker()));
    ASSERT_TRUE(music.LoadMusic(2, Level("level.wav", 8000)));
    const DWORD tune = Handle(1), stream = Handle(2);
    music.SetSongVolume(1, 0.3);
    SpyLog().clear();
    music.FadeIn(1, -1, 0.1, false);  // -1: on from where it stands
    music.FadeIn(1, 2, 0.1, true);
    music.FadeIn(2, 0, 0.1, false);
    EXPECT_EQ(SpyLog(), (std::vector<std::string>{
                            Call(kBassChannelStop, tune), Call(kBassSetAttributes, tune, -1, 30, -101),
                            Call(kBassChannelPlay, tune, 1),
                            Call(kBassChannelStop, tune), Call(kBassSetAttributes, tune, -1, 30, -101),
                            Call(kBassChannelStop, tune), Call(kBassSetPosition, tune, QWORD{0xFFFFFFFF80000002}),
                            Call(kBassSetFlags, tune, DWORD{newer ? 0x200u : 0x0u}), Call(kBassChannelPlay, tune, 0),
                            Call(kBassChannelStop, stream), Call(kBassSetAttributes, stream, -1, 0, -101),
                            Call(kBassSetFlags, stream, DWORD{4}), Call(kBassChannelPlay, stream, 1)}));
    EXPECT_EQ(music.FindSong(1)->mFadeStep, 0.1);
    EXPECT_TRUE(music.FindSong(1)->mStopWhenFaded);
  }
}

// After a stop the fade-in rises from silence by the speed on each update, up to the limit,
// and the output follows it.
TEST_F(BassTest, FadeInRisesFromSilenceToTheLimitOnTheUpdates) {
  Loom::BassMusicInterface& music = Make();
  ASSERT_TRUE(music.LoadMusic(1, Level("level.wav", 8000)));
  music.PlayMusic(1, 0, false);
  music.StopMusic(1);
  EXPECT_FALSE(music.IsPlaying(1));
  music.SetSongVolumeLimit(1, 0.5);
  SpyLog().clear();
  music.FadeIn(1, -1, 0.25, false);
  EXPECT_NEAR(ta::render(10)[0], 0, 1);
  std::vector<double> levels;
  for (int update = 0; update < 4; ++update) {
    music.Update();
    platform::clock::advance_ms(10);
    levels.push_back(ta::render(10)[0]);
  }
  const DWORD h = Handle(1);
  EXPECT_EQ(SpyLines(kBassSetAttributes),
            (std::vector<std::string>{Call(kBassSetAttributes, h, -1, 0, -101), Call(kBassSetAttributes, h, -1, 25, -101),
                                      Call(kBassSetAttributes, h, -1, 50, -101),
                                      Call(kBassSetAttributes, h, -1, 50, -101)}));
  EXPECT_NEAR(levels[0], 2000, 2);
  EXPECT_NEAR(levels[1], 4000, 2);
  EXPECT_NEAR(levels[3], 4000, 2);
  EXPECT_EQ(music.FindSong(1)->mFadeStep, 0.0);
}

// A fade-out stops the song on the update that takes it below silence, and only when asked;
// otherwise the song plays on, silent.
TEST_F(BassTest, FadeOutStopsTheSongOnlyWithTheFlag) {
  Loom::BassMusicInterface& music = Make();
  ASSERT_TRUE(music.LoadMusic(1, Level("one.wav", 8000)));
  ASSERT_TRUE(music.LoadMusic(2, Level("two.wav", 8000)));
  music.PlayMusic(1, -1, false);
  music.PlayMusic(2, -1, false);
  music.FadeOut(1, true, 0.5);
  music.FadeOut(2, false, 0.5);
  music.Update();  // 0.5
  music.Update();  // 0: silent, still playing
  EXPECT_TRUE(music.IsPlaying(1));
  EXPECT_TRUE(music.IsPlaying(2));
  SpyLog().clear();
  music.Update();  // below 0
  EXPECT_EQ(SpyLines(kBassChannelStop), std::vector<std::string>{Call(kBassChannelStop, Handle(1))});
  EXPECT_FALSE(music.IsPlaying(1));
  EXPECT_TRUE(music.IsPlaying(2));
  EXPECT_EQ(Rms(ta::render(1000)), 0.0);
  // Every song fades with FadeOutAll.
  music.SetSongVolume(1, 1.0);
  music.SetSongVolume(2, 1.0);
  music.FadeOutAll(true, 0.25);
  EXPECT_EQ(music.FindSong(1)->mFadeStep, -0.25);
  EXPECT_EQ(music.FindSong(2)->mFadeStep, -0.25);
  EXPECT_TRUE(music.FindSong(2)->mStopWhenFaded);
}

TEST_F(BassTest, OverallVolumeOfEitherInterface) {
  Loom::BassMusicInterface& newer = Make(true);
  SpyLog().clear();
  newer.SetVolume(0.57);
  EXPECT_EQ(SpyLog(), (std::vector<std::string>{Call(kBassSetConfig, DWORD{6}, DWORD{56}),
                                                Call(kBassSetConfig, DWORD{5}, DWORD{56})}));
  music_.reset();
  Loom::BassMusicInterface& older = Make(false);
  SpyLog().clear();
  older.SetVolume(1.0);
  older.SetVolume(0.5);
  EXPECT_EQ(SpyLog(), (std::vector<std::string>{Call(kBassSetGlobalVolumes, 40, 40, 40),
                                                Call(kBassSetGlobalVolumes, 20, 20, 20)}));
  // An older library with only the one output volume gets that instead.
  music_.reset();
  InstallBassSpies(false);
  platform::remove_module_export("bass.dll", "BASS_SetGlobalVolumes");
  music_ = std::make_unique<Loom::BassMusicInterface>(Window());
  SpyLog().clear();
  music_->SetVolume(1.0);
  EXPECT_EQ(SpyLog(), std::vector<std::string>{Call(kBassSetVolume, DWORD{40})});
}

// The overall volume, the song volume and the gain all reach the tracker music's output.
TEST_F(BassTest, TrackerMusicReachesTheOutputAtTheSetVolume) {
  Loom::BassMusicInterface& music = Make();
  ASSERT_TRUE(music.LoadMusic(1, Tracker()));
  music.PlayMusic(1, 0, false);
  const double full = Rms(ta::render(22050));
  ASSERT_GT(full, 0.01);
  music.SetSongVolume(1, 0.5);
  EXPECT_NEAR(Rms(ta::render(22050)) / full, 0.5, 0.02);
  music.SetVolume(0.5);
  EXPECT_NEAR(Rms(ta::render(22050)) / full, 0.25, 0.02);
  SpyLog().clear();
  music.SetSongGain(1, 0.25);  // amplification 25 of the library's 50
  EXPECT_EQ(SpyLog(), std::vector<std::string>{Call(kBassMusicSetAttribute, Handle(1), DWORD{0}, DWORD{25})});
  EXPECT_NEAR(Rms(ta::render(22050)) / full, 0.125, 0.01);
  music.SetSongVolume(1, 0.0);
  EXPECT_EQ(Rms(ta::render(2000)), 0.0);
}

TEST_F(BassTest, PauseAndResumeAllTouchOnlyPlayingOrPausedSongs) {
  Loom::BassMusicInterface& music = Make();
  ASSERT_TRUE(music.LoadMusic(1, Level("one.wav", 8000)));
  ASSERT_TRUE(music.LoadMusic(2, Level("two.wav", 8000)));
  ASSERT_TRUE(music.LoadMusic(3, Level("three.wav", 8000)));
  music.PlayMusic(1, 0, false);
  music.PlayMusic(2, 0, false);
  music.PauseMusic(2);
  SpyLog().clear();
  music.PauseAllMusic();
  EXPECT_EQ(SpyLines("BASS_Channel"), std::vector<std::string>{Call(kBassChannelPause, Handle(1))});
  EXPECT_FALSE(music.IsPlaying(1));
  EXPECT_EQ(Rms(ta::render(1000)), 0.0);
  SpyLog().clear();
  music.ResumeAllMusic();
  EXPECT_EQ(SpyLines("BASS_Channel"), (std::vector<std::string>{Call(kBassChannelPlay, Handle(1), 0),
                                                                Call(kBassChannelPlay, Handle(2), 0)}));
  EXPECT_TRUE(music.IsPlaying(1));
  EXPECT_TRUE(music.IsPlaying(2));
  EXPECT_FALSE(music.IsPlaying(3));  // never started
  music.ResumeMusic(3);
  EXPECT_TRUE(music.IsPlaying(3));
}

TEST_F(BassTest, UnloadFreesStreamsAndMusicAndForgetsTheIds) {
  Loom::BassMusicInterface& music = Make();
  ASSERT_TRUE(music.LoadMusic(1, Level("one.wav", 8000)));
  ASSERT_TRUE(music.LoadMusic(2, Tracker()));
  ASSERT_TRUE(music.LoadMusic(3, Level("three.wav", 8000)));
  const DWORD one = Handle(1), two = Handle(2), three = Handle(3);
  music.PlayMusic(1, 0, false);
  SpyLog().clear();
  music.UnloadMusic(1);
  EXPECT_EQ(SpyLog(), (std::vector<std::string>{Call(kBassChannelStop, one), Call(kBassStreamFree, one)}));
  EXPECT_EQ(music.FindSong(1), nullptr);
  EXPECT_EQ(Rms(ta::render(1000)), 0.0);
  SpyLog().clear();
  music.UnloadAllMusic();
  EXPECT_EQ(SpyLog(), (std::vector<std::string>{Call(kBassChannelStop, two), Call(kBassChannelStop, three),
                                                Call(kBassMusicFree, two), Call(kBassStreamFree, three)}));
  // Unknown ids are ignored by every per-song operation.
  SpyLog().clear();
  music.PlayMusic(2, 0, false);
  music.FadeIn(2, 0, 0.1, false);
  music.SetSongVolume(2, 1.0);
  music.UnloadMusic(2);
  EXPECT_FALSE(music.IsPlaying(2));
  EXPECT_TRUE(SpyLog().empty());
  // Ids are free again.
  EXPECT_TRUE(music.LoadMusic(2, Tracker()));
}

TEST(MusicInterfaceTest, TheSilentInterfaceLoadsAndPlaysNothing) {
  Loom::MusicInterface music;
  EXPECT_FALSE(music.LoadMusic(1, "song.ogg"));
  music.PlayMusic(1, 0, false);
  music.FadeIn(1, 0, 0.1, false);
  music.Update();
  EXPECT_FALSE(music.IsPlaying(1));
}

// Each library check shows its box and ends the program with a failure status; the first
// missing export in table order is the one named.
TEST_F(BassTest, LibraryChecksEndTheProgramWithTheirBox) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string box = "message box \"Error\" \\(type 0x00000010\\) ---\n";
  EXPECT_EXIT(
      {
        platform::unregister_module(".\\bass.dll");
        Loom::BassMusicInterface music(Window());
      },
      ::testing::ExitedWithCode(1), box + "Can't find bass\\.dll\n");
  EXPECT_EXIT(
      {
        platform::remove_module_export("bass.dll", "BASS_ErrorGetCode");
        platform::remove_module_export("bass.dll", "BASS_Free");
        Loom::BassMusicInterface music(Window());
      },
      ::testing::ExitedWithCode(1), box + "BASS_Free function not found in bass\\.dll\n");
  EXPECT_EXIT(
      {
        ta::register_bass(false);
        platform::remove_module_export("bass.dll", "BASS_SetGlobalVolumes");
        platform::remove_module_export("bass.dll", "BASS_SetVolume");
        Loom::BassMusicInterface music(Window());
      },
      ::testing::ExitedWithCode(1), box + "Neither BASS_SetGlobalVolumes or BASS_SetVolume found in bass\\.dll\n");
  // The optional exports may be missing.
  for (const char* name : {"BASS_GetConfig", "BASS_PluginLoad", "BASS_ChannelGetLength", "BASS_ChannelPreBuf",
                           "BASS_SetGlobalVolumes"})
    platform::remove_module_export("bass.dll", name);
  Loom::BassMusicInterface music(Window());
  EXPECT_TRUE(Loom::gBassInstance->mNewerInterface);
  EXPECT_EQ(Loom::gBassInstance->BASS_PluginLoad, nullptr);
  EXPECT_EQ(Loom::gBassInstance->BASS_InitOld, nullptr);
  EXPECT_NE(Loom::gBassInstance->BASS_Init, nullptr);
}

}  // namespace
}  // namespace music_test
