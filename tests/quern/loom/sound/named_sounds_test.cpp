// Sound effects by name on the real sound manager: the silent placeholder, remembered failures,
// the error record, handles and references, and the volume shortcuts.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "q/guest_run.h"
#include "quern/quern_test_support.h"
#include "sound_app_fixture.h"
#include "src/quern/loom/named_sounds.h"

namespace sound_app_test {
namespace {

namespace fs = std::filesystem;
namespace ta = platform::testing::audio;

const std::string kSilentWav("RIFF\x32\0\0\0WAVEfmt \x12\0\0\0"
                             "\x01\0\x01\0\x22\x56\0\0\x44\xAC\0\0\x02\0\x10\0\x12\0"
                             "data\x04\0\0\0\0\0\0\0",
                             50);

std::string read(const std::string& file) { return quern_test::read_bytes(file); }

using NamedSoundsTest = SoundAppTest;

TEST_F(NamedSoundsTest, SilentPlaceholderHasTheTableBytesAndNeverReplacesAFile) {
  // Slashes turn to backslashes, the extension gives way to ".wav", the folders are made.
  quern::loom::write_silent_wav("gen/deep/x.ogg");
  EXPECT_EQ(read(path("gen/deep/x.wav")), kSilentWav);
  quern::loom::write_silent_wav("gen\\plain");
  EXPECT_EQ(read(path("gen/plain.wav")), kSilentWav);

  // A file on disk or an archive entry of that name stays as it is (the archive hides nothing
  // else: no file appears on disk).
  write("gen/kept.wav", "mine");
  quern::loom::write_silent_wav("gen/kept");
  EXPECT_EQ(read(path("gen/kept.wav")), "mine");
  register_pak({{"gen\\packed.wav", {0, 0}, "packed"}});
  quern::loom::write_silent_wav("gen/packed");
  EXPECT_FALSE(fs::exists(path("gen/packed.wav")));

  // A folder that cannot be made is a silent failure.
  write("blocker", "a file, not a folder");
  quern::loom::write_silent_wav("blocker/x");
  EXPECT_FALSE(fs::exists(path("blocker/x.wav")));

  // A guest run (a screen saver) writes none, nor makes its folder; the fixture ends the mark.
  quern::set_guest_run(true);
  quern::loom::write_silent_wav("guest/x");
  EXPECT_FALSE(fs::exists(path("guest")));
}

TEST_F(NamedSoundsTest, AForcedFailureWritesTheErrorRecordAndIsRemembered) {
  // A folder where the placeholder would go: nothing can be written or loaded.
  fs::create_directories(path("fails/none.wav"));
  const std::string log = quern_test::main_log_text_of([] { EXPECT_EQ(quern::loom::load_sound("fails/none", true), -1); });
  EXPECT_NE(log.find("can't load sound: fails\\none num loaded sources: " + std::to_string(sounds().CountLoadedSounds()) + "\n"),
            std::string::npos)
      << log;
  // Without force a failure writes nothing, and play answers no handle.
  const std::string quiet = quern_test::main_log_text_of([] {
    EXPECT_EQ(quern::loom::load_sound("fails/other", false), -1);
    EXPECT_EQ(quern::loom::play_sound("fails/other", false, false), 0);
  });
  EXPECT_EQ(quiet.find("can't load sound"), std::string::npos) << quiet;
  EXPECT_FALSE(fs::exists(path("fails/other.wav")));
}

TEST_F(NamedSoundsTest, AForcedLoadOfAMissingSoundWritesThePlaceholderAndPlaysSilence) {
  const int id = quern::loom::load_sound("data/sounds/x", true);
  ASSERT_GE(id, 0);
  EXPECT_EQ(read(path("data/sounds/x.wav")), kSilentWav);
  EXPECT_EQ(quern::loom::sound_length_bytes(id), 4);
  const int handle = quern::loom::play_sound_id(id, false);
  ASSERT_GT(handle, 0);
  const std::vector<int16_t> out = ta::render(100);
  EXPECT_EQ(out, std::vector<int16_t>(out.size(), 0));
  quern::loom::stop_sound(handle);
  quern::loom::release_sound(id);
}

// The manager is asked once for a failed name: a file that appears later is not seen until a
// forced load, which finds it and writes no placeholder over it.
TEST_F(NamedSoundsTest, AFailedNameIsNotTriedAgainUntilForced) {
  EXPECT_EQ(quern::loom::load_sound("sfx/late", false), -1);
  const std::string tone = audio_fixtures::wav16(std::vector<int16_t>(441, 8000), 1, 44100);
  write("sfx/late.wav", tone);
  EXPECT_EQ(quern::loom::load_sound("sfx/late", false), -1);
  EXPECT_EQ(quern::loom::play_sound("sfx\\late", false, false), 0);
  const int id = quern::loom::load_sound("sfx/late", true);
  ASSERT_GE(id, 0);
  EXPECT_EQ(read(path("sfx/late.wav")), tone);
  EXPECT_EQ(quern::loom::sound_length_bytes(id), 882);
  quern::loom::release_sound(id);
}

// Handles follow each other (from 1 in a fresh process); every play keeps a reference, so the
// sound is freed only by as many releases as plays and loads.
TEST_F(NamedSoundsTest, HandlesGrowAndEveryPlayHoldsAReference) {
  write("sfx/beep.wav", audio_fixtures::wav16(std::vector<int16_t>(44100, 8000), 1, 44100));
  const int h1 = quern::loom::play_sound("sfx/beep", false, false);
  const int h2 = quern::loom::play_sound("sfx/beep.wav", true, false);
  ASSERT_GT(h1, 0);
  EXPECT_EQ(h2, h1 + 1);
  EXPECT_TRUE(quern::loom::is_sound_playing(h1));
  EXPECT_TRUE(quern::loom::is_sound_playing(h2));
  EXPECT_NE(ta::render(10)[0], 0);

  const int id = quern::loom::load_sound("sfx/beep", false);  // a third reference
  ASSERT_GE(id, 0);
  EXPECT_NEAR(quern::loom::sound_length(id), 1.0f, 1e-3f);
  quern::loom::release_sound(id);
  quern::loom::release_sound(id);
  EXPECT_EQ(quern::loom::sound_length_bytes(id), 88200);  // still loaded
  const int h3 = quern::loom::play_sound_id(id, false);
  EXPECT_EQ(h3, h1 + 2);

  for (int h : {h1, h2, h3}) {
    quern::loom::stop_sound(h);
    EXPECT_FALSE(quern::loom::is_sound_playing(h));
    quern::loom::stop_sound(h);  // a forgotten handle is ignored
  }
  quern::loom::release_sound(id);
  EXPECT_EQ(quern::loom::sound_length_bytes(id), 0);  // freed
}

// A finished instance is dropped by the next play, and its handle is not used again.
TEST_F(NamedSoundsTest, FinishedInstancesAreDroppedByTheNextPlay) {
  write("sfx/tick.wav", audio_fixtures::wav16(std::vector<int16_t>(441, 8000), 1, 44100));
  const int id = quern::loom::load_sound("sfx/tick", false);
  ASSERT_GE(id, 0);
  const int first = quern::loom::play_sound_id(id, false);
  ASSERT_GT(first, 0);
  platform::clock::advance_ms(100);
  ta::render(1);
  EXPECT_FALSE(quern::loom::is_sound_playing(first));
  const int second = quern::loom::play_sound_id(id, false);
  EXPECT_EQ(second, first + 1);
  quern::loom::stop_sound(first);  // already dropped: nothing happens
  EXPECT_TRUE(quern::loom::is_sound_playing(second));
  quern::loom::stop_sound(second);
  quern::loom::release_sound(id);
}

TEST_F(NamedSoundsTest, UnknownHandlesAndNoSoundAreIgnored) {
  quern::loom::stop_sound(0);
  quern::loom::stop_sound(12345);
  quern::loom::set_sound_position(0, 0.5f);
  quern::loom::fade_in_sound(0, 0.1);
  quern::loom::fade_out_sound(0, true, 0.1);
  EXPECT_FALSE(quern::loom::is_sound_playing(0));
  EXPECT_EQ(quern::loom::play_sound_id(-1, false), 0);
  quern::loom::release_sound(-1);
  EXPECT_EQ(quern::loom::sound_length_bytes(-1), 0);
}

// The observer hears each request as the caller spelled it, with the handle it got: a played
// sound and one that failed to load alike; removed, it hears nothing more.
TEST_F(NamedSoundsTest, ThePlayObserverHearsEveryRequestWithItsHandle) {
  write("sfx/chirp.wav", audio_fixtures::wav16(std::vector<int16_t>(441, 8000), 1, 44100));
  std::vector<std::string> heard;
  quern::loom::set_sound_play_observer([&heard](const std::string& name, bool looping, int handle) {
    heard.push_back(name + (looping ? " looping " : " once ") + std::to_string(handle));
  });
  const int played = quern::loom::play_sound("sfx/chirp.wav", true, false);
  ASSERT_GT(played, 0);
  EXPECT_EQ(quern::loom::play_sound("sfx/none", false, false), 0);
  quern::loom::set_sound_play_observer(nullptr);
  quern::loom::stop_sound(quern::loom::play_sound("sfx/chirp", false, false));
  EXPECT_EQ(heard, (std::vector<std::string>{"sfx/chirp.wav looping " + std::to_string(played), "sfx/none once 0"}));
  quern::loom::stop_sound(played);
  // Each of the two plays holds a reference, as does this load.
  const int id = quern::loom::load_sound("sfx/chirp", false);
  for (int i = 0; i < 3; ++i) quern::loom::release_sound(id);
}

TEST_F(NamedSoundsTest, VolumesArePercentOfFull) {
  quern::loom::set_music_volume(50);
  EXPECT_DOUBLE_EQ(app_->GetMusicVolume(), 0.5);
  EXPECT_EQ(app_test::BassMusicVolume(), 50);
  quern::loom::set_sound_volume(25);
  EXPECT_DOUBLE_EQ(app_->GetSfxVolume(), 0.25);
  EXPECT_DOUBLE_EQ(sounds().GetEffectsVolume(), 0.25);
}

}  // namespace
}  // namespace sound_app_test

namespace sound_app_test {
namespace {

TEST_F(NamedSoundsTest, HandlesDieWithTheApplicationThatPlayedThem) {
  const int id = quern::loom::load_sound("data/sounds/gone", true);
  ASSERT_GE(id, 0);
  const int handle = quern::loom::play_sound_id(id, true);
  ASSERT_GT(handle, 0);
  EXPECT_TRUE(quern::loom::is_sound_playing(handle));
  // The sound manager and its instances go with the application; the handle must not outlive them.
  app_.reset();
  EXPECT_FALSE(quern::loom::is_sound_playing(handle));
  quern::loom::stop_sound(handle);
  quern::loom::fade_out_sound(handle, true, 0.5);
}

// Applications made one after another, as a process that starts the game twice does; an
// optimised build's allocator tends to put the second sound manager where the first one stood.
// Nothing of the first may reach the second: neither its playing handles nor its reference counts.
TEST_F(NamedSoundsTest, ApplicationsInTurnShareNoHandlesOrReferences) {
  write("sfx/hum.wav", audio_fixtures::wav16(std::vector<int16_t>(44100, 8000), 1, 44100));
  std::vector<int> first_handles;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    if (round > 0) {
      app_ = std::make_unique<app_test::TestApp>();
      app_->mStartFolder = cwd_.folder().path();
      app_->SetUpApp();
    }
    for (int h : first_handles) {
      EXPECT_FALSE(quern::loom::is_sound_playing(h));
      quern::loom::stop_sound(h);
      quern::loom::fade_in_sound(h, 0.1);
    }
    // Two references in this application's manager; the earlier application's are not counted.
    const int id = quern::loom::load_sound("sfx/hum", false);
    ASSERT_GE(id, 0);
    const int looping = quern::loom::play_sound_id(id, true);
    const int stopped = quern::loom::play_sound_id(id, false);
    ASSERT_GT(stopped, looping);
    for (int h : first_handles) EXPECT_LT(h, looping);
    quern::loom::stop_sound(stopped);
    EXPECT_FALSE(quern::loom::is_sound_playing(stopped));
    EXPECT_TRUE(quern::loom::is_sound_playing(looping));
    const int again = quern::loom::load_sound("sfx/hum", false);
    EXPECT_EQ(again, id);
    quern::loom::release_sound(id);
    EXPECT_EQ(quern::loom::sound_length_bytes(id), 88200);
    quern::loom::release_sound(id);
    EXPECT_EQ(quern::loom::sound_length_bytes(id), 0);
    // Loaded again and left playing, with its reference, for the application's end.
    ASSERT_EQ(quern::loom::load_sound("sfx/hum", false), id);
    const int left = quern::loom::play_sound_id(id, true);
    ASSERT_GT(left, 0);
    first_handles.insert(first_handles.end(), {looping, stopped, left});
    app_.reset();
  }
}

}  // namespace
}  // namespace sound_app_test
