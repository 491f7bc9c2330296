// The music player over the default music back-end on the null sink: three short tracks of
// different levels tell which one plays.
#include <set>
#include <vector>

#include "platform/clock.h"
#include "platform/crt.h"
#include "sound_app_fixture.h"
#include "src/quern/loom/music.h"
#include "src/quern/loom/music_player.h"

namespace sound_app_test {
namespace {

namespace ta = platform::testing::audio;
namespace fx = audio_fixtures;

constexpr int16_t kStep = 4000;  // track i plays at (i + 1) * kStep

class MusicPlayerTest : public SoundAppTest {
 protected:
  void SetUp() override {
    SoundAppTest::SetUp();
    for (int i = 0; i < 3; ++i) write("music/t" + std::to_string(i) + ".wav", Track(i));
    write("music/list.txt", "music/t0.wav\nmusic/t1.wav\nmusic/t2.wav\n");
    app_->SetMusicVolume(1.0);
    // Fades complete in one update of the music interface.
    player_->set_fade_in_speed(1.0);
    player_->set_fade_out_speed(1.0);
  }
  void TearDown() override {
    player_.reset();
    SoundAppTest::TearDown();
  }
  // A tenth of a second of one level.
  static std::string Track(int index) {
    return fx::wav16(std::vector<int16_t>(4410, static_cast<int16_t>((index + 1) * kStep)), 1, 44100);
  }
  // The track heard after one update of the music interface; -1 for silence.
  int Heard() {
    music().Update();
    const int level = ta::render(10)[0];
    if (level < kStep / 2) return -1;
    return (level + kStep / 2) / kStep - 1;
  }
  // Lets the current track end, then the player moves on.
  void PlayOut() {
    platform::clock::advance_ms(200);
    ta::render(1);
    player().update();
  }
  quern::loom::MusicPlayer& player() { return *player_; }

  std::unique_ptr<quern::loom::MusicPlayer> player_ = std::make_unique<quern::loom::MusicPlayer>();
};

TEST_F(MusicPlayerTest, ListOrderWrapsAndStopStartsAgainAtTheFirstEntry) {
  ASSERT_TRUE(player().load_play_list("music/list.txt"));
  EXPECT_EQ(player().play_list_file(), "music/list.txt");
  EXPECT_EQ(player().mode(), 0);
  player().play();
  EXPECT_TRUE(player().is_playing());
  std::vector<int> heard = {Heard()};
  for (int i = 0; i < 3; ++i) {
    PlayOut();
    heard.push_back(Heard());
  }
  EXPECT_EQ(heard, (std::vector<int>{0, 1, 2, 0}));
  // next moves on at once, fading the current track out.
  player().next();
  EXPECT_EQ(Heard(), 1);

  player().stop();
  EXPECT_FALSE(player().is_playing());
  EXPECT_EQ(Heard(), -1);
  player().play();
  EXPECT_EQ(Heard(), 0);
}

TEST_F(MusicPlayerTest, PauseFreezesTheMusicAndTheUpdates) {
  ASSERT_TRUE(player().load_play_list("music/list.txt"));
  player().play();
  EXPECT_EQ(Heard(), 0);
  player().pause();
  EXPECT_TRUE(player().is_paused());
  PlayOut();  // the track cannot end while paused, and update does nothing
  EXPECT_EQ(Heard(), -1);
  player().resume();
  EXPECT_FALSE(player().is_paused());
  EXPECT_EQ(Heard(), 0);
  PlayOut();
  EXPECT_EQ(Heard(), 1);
}

// Mode 1 picks at random from the player's own generator, which play seeds with one of the
// game's numbers: tracks end on the sound device's clock, and a demo's replay must find the game's
// numbers where its recording left them. Any other mode starts nothing.
TEST_F(MusicPlayerTest, RandomModeDrawsOneGameNumberAtPlayAndNoneAsTracksEnd) {
  ASSERT_TRUE(player().load_play_list("music/list.txt"));
  player().set_mode(1);
  auto order = [&] {
    platform::crt::srand(7);
    player().play();
    std::vector<int> heard = {Heard()};
    for (int i = 0; i < 4; ++i) {
      PlayOut();
      heard.push_back(Heard());
    }
    player().next();
    heard.push_back(Heard());
    return heard;
  };
  platform::crt::srand(7);
  platform::crt::rand();
  const int second = platform::crt::rand();
  const std::vector<int> heard = order();
  EXPECT_EQ(platform::crt::rand(), second) << "one number drawn, at play";
  EXPECT_GT(std::set<int>(heard.begin(), heard.end()).size(), 1u);
  for (int track : heard) EXPECT_TRUE(track >= 0 && track < 3) << track;
  player().stop();
  EXPECT_EQ(order(), heard) << "the same seed, the same order";

  player().set_mode(2);
  player().next();
  EXPECT_EQ(Heard(), -1);
  PlayOut();
  EXPECT_EQ(Heard(), -1);
}

// Text mode on disk, the pak reader in archives: either way a line loses its CR LF and an empty
// line stays an entry, whose track cannot load: the player waits silently until next.
TEST_F(MusicPlayerTest, PlayListLinesFromDiskAndFromAnArchive) {
  const std::string text = "music/t0.wav\r\n\r\nmusic/t2.wav\r\n";
  write("play_list_crlf.txt", text);
  register_pak({{"packed\\play_list_crlf.txt", {0, 0}, text}});
  for (const char* list : {"play_list_crlf.txt", "packed/play_list_crlf.txt"}) {
    SCOPED_TRACE(list);
    player().stop();
    ASSERT_TRUE(player().load_play_list(list));
    player().play();
    EXPECT_EQ(Heard(), 0);
    PlayOut();
    EXPECT_EQ(Heard(), -1);
    PlayOut();
    EXPECT_EQ(Heard(), -1);
    player().next();
    EXPECT_EQ(Heard(), 2);
  }
}

// A line longer than 1023 characters arrives in pieces, each an entry; a last line without an
// end counts as well.
TEST_F(MusicPlayerTest, LongLinesArriveInPieces) {
  write("long.txt", std::string(1023, 'n') + "music/t1.wav\r\nmusic/t2.wav");
  ASSERT_TRUE(player().load_play_list("long.txt"));
  player().play();
  EXPECT_EQ(Heard(), -1);
  player().next();
  EXPECT_EQ(Heard(), 1);
  player().next();
  EXPECT_EQ(Heard(), 2);
  player().next();
  EXPECT_EQ(Heard(), -1);  // back at the first piece
}

TEST_F(MusicPlayerTest, AListThatCannotBeOpenedKeepsTheOldOne) {
  ASSERT_TRUE(player().load_play_list("music/list.txt"));
  EXPECT_FALSE(player().load_play_list("music/absent.txt"));
  EXPECT_EQ(player().play_list_file(), "music/list.txt");
  player().play();
  EXPECT_EQ(Heard(), 0);
}

TEST_F(MusicPlayerTest, FadedTracksAreUnloadedOnceSilent) {
  // Every load takes the next id: the player's first track gets the one after this.
  const int probe = quern::loom::load_music("music/t2.wav");
  ASSERT_GE(probe, 0);
  quern::loom::unload_music(probe);
  const int first = probe + 1;

  ASSERT_TRUE(player().load_play_list("music/list.txt"));
  player().set_fade_out_speed(0.5);
  player().play();
  EXPECT_EQ(Heard(), 0);  // faded in to full
  EXPECT_TRUE(quern::loom::is_music_playing(first));
  player().next();
  music().Update();  // 0.5
  player().update();
  EXPECT_TRUE(quern::loom::is_music_playing(first));  // still fading: kept
  music().Update();  // 0: silent, still playing
  music().Update();  // stopped
  EXPECT_FALSE(quern::loom::is_music_playing(first));
  player().update();
  quern::loom::play_music(first, 0, true);  // unloaded: nothing to play
  EXPECT_FALSE(quern::loom::is_music_playing(first));
}

class NoSoundDeviceTest : public MusicPlayerTest {
 protected:
  // The sound manager finds no device; the music back-end still works.
  void configure(app_test::TestApp& app) override { ta::fail_create(E_FAIL); }
};

TEST_F(NoSoundDeviceTest, PlaySetsPlayingAndStartsNothing) {
  ASSERT_FALSE(sounds().IsReady());
  ASSERT_TRUE(player().load_play_list("music/list.txt"));
  const int probe = quern::loom::load_music("music/t0.wav");
  ASSERT_GE(probe, 0);
  quern::loom::unload_music(probe);
  player().play();
  EXPECT_TRUE(player().is_playing());
  player().next();
  player().update();
  EXPECT_EQ(Heard(), -1);
  // No track was loaded: the counter did not move.
  const int after = quern::loom::load_music("music/t0.wav");
  EXPECT_EQ(after, probe + 1);
  quern::loom::unload_music(after);
}

}  // namespace
}  // namespace sound_app_test
