// Registry settings, the product version, the command line and the application's small
// services: volumes, sounds, images, URLs and the clipboard.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app_fixture.h"
#include "framework/shell/file_into_buffer.h"
#include "framework/shell/path_utils.h"
#include "framework/sound/test_sound_manager.h"
#include "platform/testing/audio.h"
#include "platform/registry.h"
#include "platform/version_resource.h"
#include "q/guest_run.h"
#include "support/scratch_folder.h"
#include "win32/files.h"
#include "win32/registry.h"

namespace app_test {
namespace {

// The path under HKEY_CURRENT_USER that SettingsApp's registry key resolves to. The helpers below
// use it directly, so a test can prepare or check stored values without going through the app's
// own reading and writing.
constexpr char kKey[] = "SOFTWARE\\LoomTest\\Settings";

// Opens up the parts of the application base that the tests need: the demo stream, to carry a
// recording from one app to another, and the sound manager, to swap in a test one.
class SettingsApp : public Loom::LoomAppBase {
public:
  SettingsApp() {
    mProductName = "LoomSettings";
    mRegKey = "LoomTest\\Settings\\";  // one trailing separator is dropped
  }
  // This is the live stream and not a copy. Recording appends to it and playback reads from it, so
  // a test fills the player's stream before setting mPlaying.
  Loom::Buffer& Demo() { return mDemoStream; }
  // Ownership passes to the app. A test that still needs the manager takes a reference before the
  // move and may use it only while the app keeps that manager.
  void UseSoundManager(std::unique_ptr<Loom::DSoundManager> manager) { mSoundManager = std::move(manager); }
};

// Logs every switch instead of acting on it.
class SwitchLogApp : public SettingsApp {
public:
  // The base handler is not called, so made-up switch names can be parsed without ending the
  // program. Names keep their leading dash.
  void HandleCommandLineSwitch(const std::string& name, const std::string& value) override {
    switches.emplace_back(name, value);
  }
  std::vector<std::pair<std::string, std::string>> switches;
};

// Creates the key if it is missing, so a test can store values before any app has run.
void SetDword(const char* name, uint32_t value) {
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  RegCloseKey(key);
}

// The stored DWORD, or -2 when the value is missing or of another type.
int64_t GetDword(const char* key_path, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key_path, 0, KEY_READ, &key) != ERROR_SUCCESS) return -2;
  DWORD type = 0;
  uint32_t value = 0;
  // Room for exactly one DWORD: a longer value makes the query fail, and the answer is then -2 as
  // well.
  DWORD size = 4;
  const LSTATUS rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  // The cast to a signed 32-bit number lets a stored 0xFFFFFFFF come back as -1, the unset window
  // position, which stays distinct from the -2 for "no such value".
  return rc == ERROR_SUCCESS && type == REG_DWORD ? static_cast<int32_t>(value) : -2;
}

// Gives each test a fresh registry held in memory and a scratch current folder, so settings and
// files with relative names neither leak between tests nor reach the real user's data.
class SettingsTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    platform::registry::use_memory_store();
  }
  ScratchCurrentFolder cwd_;
};

// Volumes are stored as whole percentages, so the default of 0.85 becomes 85, and flags are stored
// as 0 or 1. PreferredY was never set and shows its default of -1.
TEST_F(SettingsTest, SaveSettingsWritesTheTableWithItsScaling) {
  SettingsApp app;
  // Three mutes, one of them automatic, leave two that count for the next run. They are stored as
  // a plain 1 and not as the number 2.
  app.mMuteCount = 3;
  app.mAutoMuteCount = 1;
  app.mPreferredX = 120;
  app.mCustomCursors = true;
  app.SaveSettings();
  const std::pair<const char*, int64_t> expected[] = {
      {"MusicVolume", 85}, {"SfxVolume", 85},     {"Muted", 1},       {"PreferredX", 120},
      {"PreferredY", -1},  {"CustomCursors", 1}, {"InProgress", 0}, {"WaitForVSync", 0},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(GetDword(kKey, name), value) << name;

  // Only automatic mutes: not muted for the next run.
  app.mAutoMuteCount = 3;
  app.SaveSettings();
  EXPECT_EQ(GetDword(kKey, "Muted"), 0);
}

// The session's end replaces the settings file once for all it writes, at a new player's first
// end as at a later one, and all of it is there for the next start.
TEST_F(SettingsTest, TheSessionsEndReplacesTheSettingsFileOnce) {
  test_support::ScratchFolder folder;
  platform::registry::use_file_store(folder.path());
  int replaced = 0;
  // The hook runs before each replacement of the settings file, so counting its calls counts the
  // replacements.
  platform::registry::set_before_replace_hook([&replaced] { ++replaced; });
  const int places[] = {40, 60};
  for (int place : places) {
    SCOPED_TRACE(place);
    SettingsApp app;
    app.LoadSettings();
    app.mPreferredX = place;
    app.mMuteCount = 1;
    // LoadSettings has already written the in-progress mark, which may have replaced the file too.
    // Resetting the count here leaves only what SaveSettings does.
    replaced = 0;
    app.SaveSettings();
    EXPECT_EQ(replaced, 1);
    // Opening the store on the folder again makes the checks below depend on what reached the
    // file, as the next start would.
    platform::registry::use_file_store(folder.path());
    EXPECT_EQ(GetDword(kKey, "PreferredX"), place);
    EXPECT_EQ(GetDword(kKey, "Muted"), 1);
    EXPECT_EQ(GetDword(kKey, "InProgress"), 0);
  }
  // The hook holds a reference to the local counter, so it has to be removed before this test
  // returns. The store likewise has to leave the scratch folder, which goes away with the test.
  platform::registry::set_before_replace_hook(nullptr);
  platform::registry::use_memory_store();
}

// Loading does two things: it takes over the values whose type is DWORD, and it reads the old
// in-progress mark before setting it to 1 for this run. A mark still at 1 means that the previous
// run never reached SaveSettings.
TEST_F(SettingsTest, LoadSettingsAppliesDwordsOnlyAndMarksTheRunInProgress) {
  SetDword("MusicVolume", 40);
  SetDword("Muted", 2);
  SetDword("PreferredX", 300);
  SetDword("PreferredY", 200);
  SetDword("CustomCursors", 1);
  SetDword("WaitForVSync", 1);
  SetDword("InProgress", 1);
  HKEY key = nullptr;
  RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_WRITE, &key);
  // A value with the right name but the wrong type. It has to be passed over, leaving the default
  // of 0.85, and not be parsed as 50 percent.
  RegSetValueExA(key, "SfxVolume", 0, REG_SZ, reinterpret_cast<const BYTE*>("50"), 2);
  RegCloseKey(key);

  SettingsApp app;
  app.LoadSettings();
  EXPECT_TRUE(app.mSettingsLoaded);
  EXPECT_DOUBLE_EQ(app.mMusicVolume, 0.40);
  EXPECT_DOUBLE_EQ(app.mSfxVolume, 0.85);  // a string is no volume
  EXPECT_EQ(app.mMuteCount, 2);
  EXPECT_EQ(app.mPreferredX, 300);
  EXPECT_EQ(app.mPreferredY, 200);
  EXPECT_TRUE(app.mCustomCursors);
  EXPECT_TRUE(app.mWaitForVSync);
  EXPECT_FALSE(app.mLastRunClean);

  // The load above left the mark at 1, so it is put back to 0 by hand to stand for a run that
  // ended properly.
  SetDword("InProgress", 0);
  SettingsApp clean;
  clean.LoadSettings();
  EXPECT_TRUE(clean.mLastRunClean);
  // Until SaveSettings clears it, the run counts as in progress.
  EXPECT_EQ(GetDword(kKey, "InProgress"), 1);
}

// With no key of its own the app must not fall back to the parent: joined to "SOFTWARE", an empty
// key would place the values directly under it. Recording is on so that a stray record would show
// up in the demo's size.
TEST_F(SettingsTest, AnEmptyRegistryKeyTouchesNothing) {
  SettingsApp app;
  app.mRegKey.clear();
  app.mRecording = true;
  app.LoadSettings();
  EXPECT_TRUE(app.mSettingsLoaded);
  app.SaveSettings();
  EXPECT_EQ(GetDword("SOFTWARE", "MusicVolume"), -2);
  EXPECT_EQ(GetDword("SOFTWARE", "InProgress"), -2);
  unsigned type = 0;
  uint8_t data[4];
  int length = 4;
  EXPECT_FALSE(app.ReadRegistryValue("MusicVolume", &type, data, &length));
  EXPECT_EQ(app.Demo().BitSize(), 0);  // nothing recorded either
}

// The part before the last backslash names a key below the app's own, here Test3D, and the rest
// names the value. The sub-key did not exist before, so the write has to create it.
TEST_F(SettingsTest, ValuePathsNameSubKeys) {
  SettingsApp app;
  EXPECT_TRUE(app.WriteRegistryString("Test3D\\RuntimeError", "lost device"));
  char text[32] = {};
  // Holds the buffer's capacity going in and the stored byte count coming out. The text is rebuilt
  // from that count, 11 for "lost device", so a stored terminating zero would make the comparison
  // fail.
  DWORD size = sizeof text;
  DWORD type = 0;
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\LoomTest\\Settings\\Test3D", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(key, "RuntimeError", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(std::string(text, size), "lost device");  // no terminating zero is written
}

// The demo holds the outcome of each registry call in order: a write that worked, a write that
// failed, then a read with its data. Playback has to make the same calls in the same order to meet
// the matching records.
TEST_F(SettingsTest, AFailedWriteAnswersFalseAndIsRecordedSoThroughPlayback) {
  SettingsApp recorder;
  recorder.mRecording = true;
  const uint8_t ok[4] = {1, 0, 0, 0};
  EXPECT_TRUE(recorder.WriteRegistryValue("Good", REG_DWORD, ok, 4));
  // Null data with a length of 4 is what makes this write fail.
  EXPECT_FALSE(recorder.WriteRegistryValue("Bad", REG_BINARY, nullptr, 4));

  unsigned type = 0;
  uint8_t data[8] = {};
  int length = 8;
  ASSERT_TRUE(recorder.ReadRegistryValue("Good", &type, data, &length));
  const std::string stream(reinterpret_cast<const char*>(recorder.Demo().DataPointer()), recorder.Demo().ByteLength());

  // Playback answers from the demo alone, whatever the registry now holds.
  platform::registry::use_memory_store();
  SettingsApp player;
  player.Demo().AssignBytes(reinterpret_cast<const uint8_t*>(stream.data()), static_cast<int>(stream.size()));
  player.mPlaying = true;
  EXPECT_TRUE(player.WriteRegistryValue("Good", REG_DWORD, ok, 4));
  // The same name with valid data, which a live registry would accept. The false can therefore
  // come only from the recorded failure.
  EXPECT_FALSE(player.WriteRegistryValue("Bad", REG_DWORD, ok, 4));
  length = 8;
  // Wiping the buffer and resetting the length, which the earlier read may have changed, ensures
  // that the values checked next come from this read.
  std::fill(std::begin(data), std::end(data), 0);
  EXPECT_TRUE(player.ReadRegistryValue("Good", &type, data, &length));
  EXPECT_EQ(type, static_cast<unsigned>(REG_DWORD));
  EXPECT_EQ(length, 4);
  EXPECT_EQ(data[0], 1);
  EXPECT_EQ(GetDword(kKey, "Good"), -2);  // nothing was written while playing
  // After a close request the registry answers without reading the demo.
  player.mClosing = true;
  EXPECT_TRUE(player.WriteRegistryValue("Any", REG_DWORD, ok, 4));
  // "Good" exists only in the recording and not in the emptied registry, so a false here shows
  // that the demo is no longer consulted.
  EXPECT_FALSE(player.ReadRegistryValue("Good", &type, data, &length));
}

// A screen saver replaying a player's recording takes each recorded write from the recording and
// writes nothing: the reads after a write find their own records, and the whole stream is used.
TEST_F(SettingsTest, AGuestReplayTakesEachRecordedWriteAndStaysInStep) {
  SetDword("MusicVolume", 40);
  SetDword("InProgress", 0);
  SetDword("Later", 7);
  SettingsApp recorder;
  recorder.mRecording = true;
  recorder.LoadSettings();  // its reads, then "InProgress" = 1
  unsigned type = 0;
  uint8_t data[4] = {};
  int length = 4;
  // This read comes after the write of the in-progress mark on purpose. If a replay skipped that
  // write's record, this read would meet the wrong one and the 7 would not come back.
  ASSERT_TRUE(recorder.ReadRegistryValue("Later", &type, data, &length));
  recorder.SaveSettings();

  // Starting from an empty registry leaves the recording as the only source for the 40, the clean
  // mark and the 7.
  platform::registry::use_memory_store();
  quern::set_guest_run(true);
  SettingsApp saver;
  saver.Demo().AssignBytes(recorder.Demo().DataPointer(), recorder.Demo().ByteLength());
  saver.mPlaying = true;
  saver.LoadSettings();
  EXPECT_DOUBLE_EQ(saver.mMusicVolume, 0.40);
  EXPECT_TRUE(saver.mLastRunClean);
  std::fill(std::begin(data), std::end(data), 0);
  length = 4;
  EXPECT_TRUE(saver.ReadRegistryValue("Later", &type, data, &length));
  EXPECT_EQ(type, static_cast<unsigned>(REG_DWORD));
  EXPECT_EQ(length, 4);
  EXPECT_EQ(data[0], 7);
  saver.SaveSettings();
  // The cursor stands at the last recorded bit: each record was used, including those for the
  // writes in SaveSettings.
  EXPECT_EQ(saver.Demo().ReadCursor(), recorder.Demo().BitSize());
  for (const char* name : {"InProgress", "MusicVolume", "Later"}) EXPECT_EQ(GetDword(kKey, name), -2) << name;
}

TEST_F(SettingsTest, AReplayedValueLongerThanTheBufferIsRefusedAndTheStreamStaysInStep) {
  SettingsApp recorder;
  recorder.mRecording = true;
  SetDword("Value", 0x01020304);
  unsigned type = 0;
  uint8_t data[4] = {};
  int length = 4;
  ASSERT_TRUE(recorder.ReadRegistryValue("Value", &type, data, &length));
  // The same read is recorded twice: the first record is for the read that will be refused, the
  // second shows that the refusal consumed exactly one record.
  ASSERT_TRUE(recorder.ReadRegistryValue("Value", &type, data, &length));

  SettingsApp player;
  player.Demo().AssignBytes(recorder.Demo().DataPointer(), recorder.Demo().ByteLength());
  player.mPlaying = true;
  uint8_t small[2] = {0xAA, 0xBB};
  length = 2;
  EXPECT_FALSE(player.ReadRegistryValue("Value", &type, small, &length));
  EXPECT_EQ(small[0], 0xAA);  // nothing written past, nothing written at all
  // On a refusal the length reports the 4 bytes the value needs, so a caller could try again with
  // enough room.
  EXPECT_EQ(length, 4);
  length = 4;
  EXPECT_TRUE(player.ReadRegistryValue("Value", &type, data, &length));
  // The DWORD is stored low byte first, so 0x01020304 begins with 04.
  EXPECT_EQ(data[0], 4);
}

TEST_F(SettingsTest, ProductVersionComesFromTheVersionTable) {
  const std::string exe = "/opt/loom/game.exe";
  SettingsApp app;
  EXPECT_EQ(app.GetProductVersion(exe), "");
  // The table name joins a language and a code page in hexadecimal: 0409 is US English and 04E4 is
  // 1252. Below, 04B0 is 1200, the Unicode code page.
  platform::set_version_strings(exe, "040904E4", {{"ProductVersion", "2.5 (1252)"}});
  EXPECT_EQ(app.GetProductVersion(exe), "2.5 (1252)");
  platform::set_version_strings(exe, "040904B0", {{"ProductVersion", "2.6"}, {"CompanyName", "Us"}});
  // The path is given in capitals and with backslashes, yet finds the strings set for
  // /opt/loom/game.exe: neither case nor the kind of separator matters.
  EXPECT_EQ(app.GetProductVersion("\\OPT\\LOOM\\GAME.EXE"), "2.6");  // the Unicode table first

  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  // The strings for the running program must be in place before the next app is built, because its
  // constructor is what fills mProductVersion.
  platform::set_version_strings(path, "040904B0", {{"ProductVersion", "3.1"}});
  SettingsApp built;
  EXPECT_EQ(built.mProductVersion, "3.1");
  platform::clear_version_strings();
}

// Outside quotes, spaces separate switches, and runs of them count as one. The first equals sign
// ends the name, even within quotes, and later ones are dropped, so "-a=1=2" gives "12". Quotes
// are removed and protect spaces. A closing quote also ends the switch, so in "\"-x=a b\"-y" the
// -y starts a new one without a space. Text without a name, as in "=v", gives nothing.
TEST_F(SettingsTest, CommandLineStringsSplitIntoSwitches) {
  using Switches = std::vector<std::pair<std::string, std::string>>;
  const std::pair<const char*, Switches> cases[] = {
      {"", {}},
      {"-play", {{"-play", ""}}},
      {"  -record   -play ", {{"-record", ""}, {"-play", ""}}},
      {"-demofile=\"C:\\My Demos\\a.dmo\" -play", {{"-demofile", "C:\\My Demos\\a.dmo"}, {"-play", ""}}},
      {"\"-x=a b\"-y", {{"-x", "a b"}, {"-y", ""}}},
      {"-a=1=2", {{"-a", "12"}}},
      {"-n\"a=b c\"", {{"-na", "b c"}}},
      {"=v", {}},
  };
  for (const auto& [text, expected] : cases) {
    SwitchLogApp app;
    app.ParseCommandLineString(text);
    EXPECT_EQ(app.switches, expected) << text;
  }
}

// The system hands over separate arguments, and one of them contains a space. Rebuilding the line
// has to keep "/tmp/my demos/x.dmo" together as one value and leave out the program's name, which
// has a space too.
TEST_F(SettingsTest, TheCommandLineIsRebuiltFromTheArguments) {
  platform::set_command_line({"/usr/games/fern hollow", "-demofile=/tmp/my demos/x.dmo", "-play", "-screensaver",
                              "-changedir=/srv/game"});
  SettingsApp app;
  // Set beforehand to show that -play switches recording off: the two modes exclude each other.
  app.mRecording = true;
  app.ParseCommandLine();
  EXPECT_TRUE(app.mCommandLineParsed);
  EXPECT_EQ(app.mDemoFileName, "/tmp/my demos/x.dmo");
  EXPECT_TRUE(app.mPlaying);
  EXPECT_FALSE(app.mRecording);
  EXPECT_TRUE(app.mScreenSaverMode);
  EXPECT_EQ(app.mStartFolder, "/srv/game");

  platform::set_command_line({"game", "-demofile=runs\\a.dmo"});
  SettingsApp relative;
  // Only a relative demo name is placed in the data folder. The absolute one above was kept as
  // given.
  relative.mDataFolder = "C:\\Data\\";
  relative.ParseCommandLine();
  EXPECT_EQ(relative.mDemoFileName, "C:\\Data\\runs\\a.dmo");
}

TEST_F(SettingsTest, NumberedDemosRecordAfterTheHighestAndPlayBackByAge) {
  const test_support::ScratchFolder& folder = cwd_.folder();
  // Only "loomapp" followed by a number counts. "loomappx.dmo" has no number and "other4.dmo" has
  // another prefix, so the highest is 3 and the next recording gets 4.
  for (const char* name : {"loomapp1.dmo", "loomapp2.dmo", "loomapp3.dmo", "loomappx.dmo", "other4.dmo"}) {
    std::ofstream(folder / name) << "demo";
  }

  SettingsApp player;
  // With three numbered files, the second by age is loomapp2 from whichever end one counts.
  player.HandleCommandLineSwitch("-playnum", "2");
  EXPECT_EQ(player.mDemoFileName, "loomapp2.dmo");
  EXPECT_TRUE(player.mPlaying);

  SettingsApp recorder;
  // A scratch data folder: the recorder's demo file is made there.
  const std::string data_folder = folder / "data/";
  recorder.mDataFolder = data_folder;
  // The three existing files already reach the limit of 3, so the oldest, loomapp1, goes to make
  // room for the new recording. loomapp2 stays.
  recorder.ParseCommandLineString("-recnum=3");
  EXPECT_EQ(recorder.mDemoFileName, data_folder + "loomapp4.dmo");
  EXPECT_TRUE(recorder.mRecording);
  EXPECT_FALSE(Loom::FileExists(folder / "loomapp1.dmo"));
  EXPECT_TRUE(Loom::FileExists(folder / "loomapp2.dmo"));

  // Two numbered files left and five kept by default: none goes.
  SettingsApp again;
  again.ParseCommandLineString("-recnum");
  // Number 4 again, because the highest numbered file in the current folder is still loomapp3.
  EXPECT_EQ(again.mDemoFileName, "loomapp4.dmo");
  EXPECT_TRUE(Loom::FileExists(folder / "loomapp2.dmo"));
}

// A switch only notes what it asks until the whole line is accepted: a refused switch after
// "-recnum" leaves every recording. A screen saver keeps no recording, so it makes no room for
// one either; the player's own start does.
TEST_F(SettingsTest, TheCommandLineActsOnlyOnceAcceptedAndNeverForAScreenSaver) {
  const test_support::ScratchFolder& folder = cwd_.folder();
  for (const char* name : {"loomapp1.dmo", "loomapp2.dmo"}) std::ofstream(folder / name) << "demo";
  // All three lines are refused, each after a -recnum that was read first. In the last two the
  // space separates "1" from -recnum, which leaves it as an unknown switch of its own.
  for (const char* line : {"-recnum=1 -bogus", "-recnum 1", "-screensaver -recnum 1"}) {
    SettingsApp app;
    // The parsing runs in a child process, since it ends the program. Files it deleted would still
    // be gone here, so the check that follows covers the child as well.
    EXPECT_EXIT(app.ParseCommandLineString(line), ::testing::ExitedWithCode(2), "") << line;
    EXPECT_TRUE(Loom::FileExists(folder / "loomapp1.dmo")) << line;
  }
  SettingsApp saver;
  // The screen saver switch comes second, so this passes only if making room waits until the whole
  // line has been read.
  saver.ParseCommandLineString("-recnum=1 -screensaver");
  EXPECT_TRUE(saver.mScreenSaverMode);
  EXPECT_TRUE(Loom::FileExists(folder / "loomapp1.dmo"));

  // The guest run is kept outside the app object and would otherwise carry over to the player's
  // start.
  quern::set_guest_run(false);
  SettingsApp player;
  // Two files are over the limit of 1, and the older one goes. loomapp2 is still kept beside the
  // new loomapp3.
  player.ParseCommandLineString("-recnum=1");
  EXPECT_EQ(player.mDemoFileName, "loomapp3.dmo");
  EXPECT_FALSE(Loom::FileExists(folder / "loomapp1.dmo"));
  EXPECT_TRUE(Loom::FileExists(folder / "loomapp2.dmo"));
}

// The start failed: its status says so.
TEST_F(SettingsTest, AnUnknownSwitchEndsTheProgramAfterTheFatalBox) {
  SettingsApp app;
  // The box of a fatal error: its caption and the error icon.
  EXPECT_EXIT(app.HandleCommandLineSwitch("-bogus", "1"), ::testing::ExitedWithCode(2),
              "message box \"FATAL ERROR\" \\(type 0x00000010\\) ---\nInvalid command line parameter: -bogus\n");
}

// Adds nothing to the fixture: it gives the service tests a suite name of their own with the same
// registry and scratch folder.
class ServicesTest : public SettingsTest {};

TEST_F(ServicesTest, MutesCountAndVolumesComeBack) {
  SettingsApp app;
  app.SetUpApp();
  Loom::DSoundManager* sound = app.GetSoundManager();
  // Each overall music volume sets BASS's two global volumes.
  const uint64_t sets = platform::testing::audio::calls("BASS_SetConfig");
  // Mutes are counted, not switched: two mutes need two unmutes, so after the first unmute the app
  // is still silent.
  app.Mute(false);
  EXPECT_EQ(BassMusicVolume(), 0);
  app.Mute(false);
  app.Unmute(false);
  EXPECT_TRUE(app.IsMuted());
  EXPECT_EQ(sound->GetEffectsVolume(), 0.0);
  EXPECT_EQ(BassMusicVolume(), 0);
  app.Unmute(false);
  EXPECT_FALSE(app.IsMuted());
  EXPECT_DOUBLE_EQ(sound->GetEffectsVolume(), 0.85);
  EXPECT_EQ(BassMusicVolume(), 85);
  app.Unmute(false);  // at 0: only applies the volumes again
  EXPECT_EQ(app.mMuteCount, 0);
  EXPECT_DOUBLE_EQ(sound->GetEffectsVolume(), 0.85);
  EXPECT_EQ(BassMusicVolume(), 85);
  // Five calls to Mute and Unmute with two settings each make 10. Even the calls that leave the
  // muted state as it was apply the volumes again.
  EXPECT_EQ(platform::testing::audio::calls("BASS_SetConfig") - sets, 10u);
}

TEST_F(ServicesTest, SoundsPlayOnceWithAutoRelease) {
  platform::testing::audio::reset();
  SettingsApp app;
  app.SetUpApp();
  auto owned = std::make_unique<sound_test::TestManager>(app.GetMainWindow(), false);
  sound_test::TestManager& sound = *owned;
  // Done after SetUpApp because the test manager needs the main window, and because the set-up
  // provides a sound manager of its own that this one replaces.
  app.UseSoundManager(std::move(owned));
  ASSERT_TRUE(sound.PutLevel(4, 1000, 0.1));
  ASSERT_TRUE(sound.PutLevel(5, 1000, 0.1));
  sound.SetDefaultPan(5, 100);
  app.PlaySoundOnce(4);
  app.PlaySoundPanned(5, -300);
  app.PlaySoundOnce(-1);
  // Neither the negative number nor the empty slot may take a channel, which is why channel 2 is
  // still null below.
  app.PlaySoundOnce(6);  // not loaded
  for (int channel : {0, 1}) {
    ASSERT_NE(sound.Channel(channel), nullptr) << channel;
    EXPECT_TRUE(sound.Channel(channel)->IsPlaying()) << channel;
    EXPECT_TRUE(sound.Channel(channel)->GetAutoRelease()) << channel;
  }
  EXPECT_EQ(sound.Channel(2), nullptr);
  LONG pan = 0;
  sound.Channel(1)->GetSoundBuffer()->GetPan(&pan);
  // The sound's own pan of 100 and the requested -300 add up to -200.
  EXPECT_EQ(pan, -200);  // on top of the sound's own pan
  // Once they have played out they go by themselves.
  platform::clock::advance_ms(200);
  int total = 0, free = 0, playing = 0;
  sound.GetChannelStats(&total, &free, &playing);
  // The sounds last 0.1 seconds and the clock moved 200 ms, so both channels are back among the 32
  // free ones.
  EXPECT_EQ(free, 32);
}

// Knows a single image, IMAGE_LEAF, and answers null for other names, so both outcomes of a lookup
// can be tested without loading a picture.
class ImageResources : public RecordingMakersResources {
public:
  std::shared_ptr<Loom::Image> LoadImageResource(const std::string& name) override {
    calls().push_back("resources.Load " + name);
    if (name != "IMAGE_LEAF") return nullptr;
    // Only the address of this integer matters: it serves as a non-null image pointer. It may be
    // compared but never used as an image, and the empty deleter keeps the shared pointer from
    // freeing it.
    static int token;
    return std::shared_ptr<Loom::Image>(reinterpret_cast<Loom::Image*>(&token), [](Loom::Image*) {});
  }
};

TEST_F(ServicesTest, LookupImageCheckedSaysWhetherTheImageWasFound) {
  // The factory has to be replaced before SetUpApp, which builds the app's services.
  Loom::GetAppServiceFactories().makersResourceManager = [] { return std::make_unique<ImageResources>(); };
  SettingsApp app;
  app.SetUpApp();
  bool found = false;
  EXPECT_NE(app.LookupImageChecked("IMAGE_LEAF", &found), nullptr);
  EXPECT_TRUE(found);
  EXPECT_EQ(app.LookupImageChecked("IMAGE_NONE", &found), nullptr);
  // The flag was true from the lookup before, so this shows that a miss writes it too. The next
  // line shows that the flag may be left out.
  EXPECT_FALSE(found);
  EXPECT_EQ(app.LookupImageChecked("IMAGE_NONE", nullptr), nullptr);
}

TEST_F(ServicesTest, TheSameUrlOpensOnceWhilePending) {
  SettingsApp app;
  EXPECT_TRUE(app.OpenUrl("https://example.org/a", false));
  // Answers true without opening the address a second time, since the first request is still
  // pending. Once a failure is reported, the same address can be opened again.
  EXPECT_TRUE(app.OpenUrl("https://example.org/a", false));
  EXPECT_EQ(platform::window::headless::opened_urls().size(), 1u);
  EXPECT_TRUE(app.mUrlPending);
  app.OnUrlOpenFailed("https://example.org/a");
  EXPECT_TRUE(app.OpenUrl("https://example.org/a", true));
  EXPECT_EQ(platform::window::headless::opened_urls().size(), 2u);
  EXPECT_FALSE(app.OpenUrl("", false));  // the shell cannot open nothing
  EXPECT_FALSE(app.mUrlPending);
}

TEST_F(ServicesTest, TheClipboardTakesTextAndPlaybackGivesTheRecordedText) {
  SettingsApp app;
  app.mRecording = true;
  app.CopyToClipboard("seed \xE0");  // windows-1251 a
  std::string utf8;
  ASSERT_TRUE(platform::window::headless::clipboard_text(&utf8));
  // Byte E0 in windows-1251 is U+0430, which UTF-8 writes as D0 B0. The app keeps its text in the
  // one-byte form and converts it in both directions.
  EXPECT_EQ(utf8, "seed \xD0\xB0");
  // This read also puts the text into the demo, and that record is what the player gets back
  // further down instead of "live".
  EXPECT_EQ(app.GetClipboardText(), "seed \xE0");

  SettingsApp player;
  player.Demo().AssignBytes(app.Demo().DataPointer(), app.Demo().ByteLength());
  player.mPlaying = true;
  platform::window::headless::set_clipboard_text("live");
  player.CopyToClipboard("ignored while playing");
  ASSERT_TRUE(platform::window::headless::clipboard_text(&utf8));
  EXPECT_EQ(utf8, "live");
  EXPECT_EQ(player.GetClipboardText(), "seed \xE0");
}

// The standard shape is 4:3, which 800x600 and 1024x768 both have. 1280x1024 is 5:4 and 1280x720
// is 16:9. A desired width of 0 means none was chosen, so the actual width is used.
TEST_F(ServicesTest, AspectAndDesiredSize) {
  const struct {
    int width, height;
    bool nonStandard;
  } cases[] = {{800, 600, false}, {1024, 768, false}, {1280, 1024, true}, {1280, 720, true}};
  SettingsApp app;
  for (const auto& c : cases) {
    app.mWidth = c.width;
    app.mHeight = c.height;
    EXPECT_EQ(app.IsNonStandardAspect(), c.nonStandard) << c.width << "x" << c.height;
  }
  app.mWidth = 800;
  app.mDesiredWidth = 0;
  EXPECT_EQ(app.GetDesiredWidth(), 800);
  app.mDesiredWidth = 1024;
  EXPECT_EQ(app.GetDesiredWidth(), 1024);
}

TEST_F(ServicesTest, ARemovedImageLeavesTheRegistryAndTheDevice) {
  // The app does not own the images registered with it. This one is declared before the app and so
  // outlives it.
  struct Image : Loom::RegisteredImage {
    void Rebuild() override { calls().push_back("image.Rebuild"); }
    void FreeNativeAlphaData() override {}
    void FreeAllCaches() override {}
  } image;
  SettingsApp app;
  app.AddMemoryImage(&image);
  calls().clear();
  app.RebuildImages();
  app.RemoveMemoryImage(&image);
  app.RebuildImages();
  // One rebuild although RebuildImages ran twice: the second call no longer finds the image.
  // Removing it also dropped its texture from the device.
  EXPECT_EQ(calls(), (CallLog{"image.Rebuild", "d3d.DropImageTexture"}));
}

TEST_F(ServicesTest, HidingTheWindowSilencesTheMusic) {
  SettingsApp app;
  app.SetUpApp();
  ShowWindow(app.GetMainWindow(), SW_SHOWNORMAL);
  calls().clear();
  ASSERT_EQ(BassMusicVolume(), 85);
  app.HideAppWindow();
  EXPECT_TRUE(app.mHidden);
  EXPECT_FALSE(IsWindowVisible(app.GetMainWindow()));
  EXPECT_EQ(BassMusicVolume(), 0);
  // An empty log shows that hiding reached none of the logged services. The music is silenced
  // through its volume alone.
  EXPECT_EQ(calls(), CallLog{});
}

TEST_F(ServicesTest, AWholeFileReadsIntoABuffer) {
  // The explicit length keeps the zero byte inside the text, where a plain C string would end
  // after "ab". The temporary stream closes at the end of the statement, so the file is complete
  // before it is read.
  std::ofstream("whole.bin", std::ios::binary) << std::string("ab\0c", 4);
  Loom::Buffer buffer;
  // Content from before the read has to be replaced, not extended: the length checked below is 4
  // and not 5.
  buffer.WriteByte('z');
  ASSERT_TRUE(Loom::ReadFileIntoBuffer("whole.bin", buffer));
  EXPECT_EQ(buffer.ByteLength(), 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.DataPointer()), 4), std::string("ab\0c", 4));
  EXPECT_EQ(buffer.ReadCursor(), 0);
  EXPECT_FALSE(Loom::ReadFileIntoBuffer("missing.bin", buffer));
}

TEST_F(ServicesTest, ShutdownDuringPlaybackRestoresTheToggledVolumes) {
  SettingsApp app;
  // With an empty key the settings stay out of this test, which plays back without a recording.
  app.mRegKey.clear();
  app.mPlaying = true;
  app.mMusicVolume = 0.6;
  app.mSfxVolume = 0.3;
  // Turning the replay's sound off sets the music volume to 0 and remembers the old levels.
  // Shutdown has to bring them back, and 0.6 and 0.3 differ from each other and from the default,
  // so a mix-up would show.
  app.ToggleReplaySound();
  EXPECT_EQ(app.mMusicVolume, 0);
  app.Shutdown();
  EXPECT_EQ(app.mMusicVolume, 0.6);
  EXPECT_EQ(app.mSfxVolume, 0.3);
}

}  // namespace
}  // namespace app_test
