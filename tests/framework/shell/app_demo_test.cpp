// Demo recording and playback: the record bits, the demo file, a recorded session replayed,
// and the playback keys with their dialogs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "platform/dialog.h"
#include "platform/registry.h"
#include "q/stopwatch.h"
#include "support/scratch_folder.h"
#include "win32/clipboard.h"
#include "win32/registry.h"
#include "win32/time.h"

namespace app_test {
namespace {

using Bytes = std::vector<uint8_t>;

// The application object itself, with only the test's identity filled in.
class DemoApp : public Loom::LoomAppBase {
public:
  DemoApp() {
    mProductName = "LoomDemo";
    mRegKey = "LoomTest\\Demo";
    mProductVersion = "1.0";
  }
  void UpdateFrames() override {
    LoomAppBase::UpdateFrames();
    if (onUpdate) onUpdate(mUpdateCount);
  }
  Bytes Stream() const {
    const uint8_t* data = mDemoStream.DataPointer();
    return data ? Bytes(data, data + mDemoStream.ByteLength()) : Bytes();
  }
  void LoadStream(const Bytes& bytes) {
    mDemoStream.Clear();
    mDemoStream.AssignBytes(bytes.data(), static_cast<int>(bytes.size()));
    mPlaying = true;
    mRecording = false;
  }
  std::function<void(int)> onUpdate;
};

MSG Message(UINT message, WPARAM wparam, LPARAM lparam) {
  MSG msg = {};
  msg.message = message;
  msg.wParam = wparam;
  msg.lParam = lparam;
  return msg;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian pieces of a hand-made demo file.
struct FileBytes {
  Bytes b;
  FileBytes& Raw(const std::string& text) {
    b.insert(b.end(), text.begin(), text.end());
    return *this;
  }
  FileBytes& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  FileBytes& Str(const std::string& text) { return U32(static_cast<uint32_t>(text.size())).Raw(text); }
  FileBytes& Header() { return Raw("quern::io::Stream").U32(2); }
};

std::vector<std::string> InputCalls() {
  std::vector<std::string> out;
  for (const std::string& c : calls()) {
    if (c.rfind("wm.Key", 0) == 0 || c.rfind("wm.Mouse", 0) == 0 || c == "wm.LeaveAll" || c.rfind("update", 0) == 0 ||
        c.rfind("seen", 0) == 0) {
      out.push_back(c);
    }
  }
  return out;
}

class DemoTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    platform::registry::use_memory_store();
    platform::dialog::clear_scripts();
    platform::dialog::clear_shown();
  }
  test_support::ScratchFolder folder_{"loom-demo"};
  ScratchCurrentFolder cwd_;
};

// Four records after a gap of 40 updates: two fillers and a delta of 10, a relative move of
// (31, -31), an absolute move for a step of 32, a right double click and a wide character.
const Bytes kGoldenRecords = {0xEF, 0xBF, 0xAF, 0x7D, 0x21, 0x00, 0xA3, 0x50, 0x04, 0x70, 0x83, 0x52, 0xC7, 0x04};

TEST_F(DemoTest, RecordsGapsMovesADoubleClickAndAWideCharBitForBit) {
  DemoApp app;
  app.mRecording = true;
  app.mDemoLastMouseX = 100;
  app.mDemoLastMouseY = 100;
  app.mUpdateCount = 40;
  app.RecordDemoMessage(Message(WM_MOUSEMOVE, 0, MAKELPARAM(131, 69)));
  app.RecordDemoMessage(Message(WM_MOUSEMOVE, 0, MAKELPARAM(163, 69)));
  app.RecordDemoMessage(Message(WM_RBUTTONDBLCLK, 0, MAKELPARAM(163, 69)));
  app.RecordDemoMessage(Message(WM_CHAR, 0x263A, 0));
  EXPECT_EQ(app.Stream(), kGoldenRecords);
  EXPECT_EQ(app.mDemoStream.BitSize(), 109);
  EXPECT_EQ(app.mDemoRecordIndex, 5);
}

TEST_F(DemoTest, ReplaysTheGoldenRecordsAtTheirUpdate) {
  DemoApp app;
  app.LoadStream(kGoldenRecords);
  app.mDemoLastMouseX = 100;
  app.mDemoLastMouseY = 100;
  calls().clear();
  for (int update = 0; update <= 40; ++update) {
    app.mUpdateCount = update;
    app.ReplayDemoStep();
    if (update < 40) { EXPECT_TRUE(calls().empty()) << update; }
  }
  EXPECT_EQ(calls(), (CallLog{"wm.MouseMove 131,69", "wm.MouseMove 163,69", "wm.MouseMove 163,69",
                              "wm.MouseDown 163,69 -2", "wm.KeyChar 9786"}));
  // The stream is spent: the next step ends playback and live input takes over.
  app.ReplayDemoStep();
  EXPECT_FALSE(app.mPlaying);
}

// What the program learns from outside: a registry value and the clipboard.
void Observe(DemoApp& app) {
  unsigned type = 0;
  uint8_t value[4] = {};
  int length = 4;
  const bool found = app.ReadRegistryValue("Score", &type, value, &length);
  calls().push_back("seen registry " + std::to_string(found) + " " + std::to_string(value[0]));
  calls().push_back("seen clipboard " + app.GetClipboardText());
}

TEST_F(DemoTest, ARecordedSessionReplaysTheSameWidgetCallsRegistryAndClipboard) {
  const std::string demo = folder_ / "session.dmo";
  platform::window::headless::set_clipboard_text("recorded clip");
  {
    uint8_t score[4] = {7, 0, 0, 0};
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\LoomTest\\Demo", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
    RegSetValueExA(key, "Score", 0, REG_DWORD, score, 4);
    RegCloseKey(key);
  }
  auto script = [](DemoApp& app, int update) {
    calls().push_back("update " + std::to_string(update));
    const HWND main = app.GetMainWindow();
    using namespace platform::window;
    switch (update) {
      case 3: headless::push(mouse_move(main, 50, 40)); break;
      case 5:
        headless::push(mouse_button(main, kButtonLeft, true, 50, 40, 1));
        headless::push(mouse_button(main, kButtonLeft, false, 50, 40, 1));
        break;
      case 8:
        headless::push(us_key(main, true, scancode::letter('a'), "a"));
        headless::push(us_key(main, false, scancode::letter('a'), ""));
        break;
      case 10: Observe(app); break;
      case 12: headless::push(mouse_move(main, 300, 200)); break;
      case 13: headless::push(mouse_wheel(main, -2, 300, 200)); break;
      case 16: PostMessageW(main, WM_CLOSE, 0, 0); break;
      default: break;
    }
  };

  std::vector<std::string> recorded;
  {
    platform::set_command_line({"loomtest", "-demofile=" + demo});
    DemoApp app;
    app.onUpdate = [&](int update) { script(app, update); };
    app.SetUpApp();
    ShowWindow(app.GetMainWindow(), SW_SHOWNORMAL);
    EXPECT_TRUE(app.mRecording);
    EXPECT_EQ(app.mRandomSeed, 1u);
    calls().clear();
    RunUntil(app, 60000);
    ASSERT_TRUE(app.IsShutDown());
    recorded = InputCalls();
  }
  ASSERT_FALSE(ReadFile(demo).empty());
  EXPECT_NE(std::find(recorded.begin(), recorded.end(), "wm.MouseDown 50,40 1"), recorded.end());
  EXPECT_NE(std::find(recorded.begin(), recorded.end(), "wm.KeyChar 97"), recorded.end());
  EXPECT_NE(std::find(recorded.begin(), recorded.end(), "wm.MouseWheel -1"), recorded.end());
  EXPECT_NE(std::find(recorded.begin(), recorded.end(), "seen registry 1 7"), recorded.end());

  // The world changes; the replay still sees the recorded one.
  platform::window::headless::set_clipboard_text("something else");
  RegDeleteKeyA(HKEY_CURRENT_USER, "SOFTWARE\\LoomTest\\Demo");
  platform::set_command_line({"loomtest", "-demofile=" + demo, "-play"});
  DemoApp app;
  app.onUpdate = [&](int update) {
    calls().push_back("update " + std::to_string(update));
    if (update == 10) Observe(app);
  };
  app.SetUpApp();
  ShowWindow(app.GetMainWindow(), SW_SHOWNORMAL);
  EXPECT_TRUE(app.mPlaying);
  EXPECT_EQ(app.mRandomSeed, 1u);  // from the file
  calls().clear();
  RunUntil(app, 60000);
  EXPECT_TRUE(app.IsShutDown());
  EXPECT_EQ(InputCalls(), recorded);
}

// While a demo is recorded, game timers step with the updates: a loading screen, which a replay
// runs for as long as it takes, and the clock's own jumps leave them where they were.
TEST_F(DemoTest, GameTimersStepWithTheUpdatesOutsideLoading) {
  platform::set_command_line({"loomtest", "-record", "-demofile=" + std::string(folder_ / "timers.dmo")});
  std::unique_ptr<quern::Stopwatch> timer;
  uint64_t after_loading = 0, at_end = 0, stepped = 0, stepped_before_end = 0, stepped_after_loading = 0;
  {
    DemoApp app;
    int n = 0;
    app.onUpdate = [&](int) {
      ++n;
      // The updates' own steps since the timer started, the loading's left out.
      if ((n > 2 && n <= 5) || n > 10) stepped += static_cast<uint64_t>(app.mUpdateFrameTime);
      if (n == 2) timer = std::make_unique<quern::Stopwatch>();
      if (n == 5) app.SetLoadingMode(true);
      // A slow load.
      if (n > 5 && n < 10) platform::clock::advance_ms(500);
      if (n == 10) app.SetLoadingMode(false);
      if (n == 11) after_loading = timer->elapsed_ms(), stepped_after_loading = stepped;
      if (n == 14) at_end = timer->elapsed_ms(), stepped_before_end = stepped;
      if (n == 14) PostMessageW(app.GetMainWindow(), WM_CLOSE, 0, 0);
    };
    app.SetUpApp();
    ShowWindow(app.GetMainWindow(), SW_SHOWNORMAL);
    EXPECT_TRUE(quern::Stopwatch::game_clock_driven());
    RunUntil(app, 60000);
    ASSERT_TRUE(app.IsShutDown());
  }
  // Three steps before the loading and one after it, then three more; the load took two seconds.
  EXPECT_GT(stepped_after_loading, 0u);
  EXPECT_EQ(after_loading, stepped_after_loading);
  EXPECT_EQ(at_end, stepped_before_end);
  EXPECT_FALSE(quern::Stopwatch::game_clock_driven()) << "the clock goes back to the counter with the application";
}

// After a loading screen the recording goes on at the update count of its last record, so the
// input after the loading shares its count with the input before it: the replay, whose loading
// takes another number of updates, still gives each update the input it had.
TEST_F(DemoTest, InputAfterALoadingScreenReplaysAfterIt) {
  const std::string demo = folder_ / "loading.dmo";
  // Updates outside loading are numbered; a key is pressed before the loading and one as it ends.
  auto session = [&](const std::vector<std::string>& command, int loading_updates, bool fast = false) {
    DemoApp app;
    int n = 0, steps = 0, loaded_at = -1;
    app.onUpdate = [&](int) {
      ++n;
      // A replay that lost its way ends.
      if (n > 100) return app.mFastForward = false, app.Shutdown();
      // Fast forward goes on without drawing for a second.
      if (fast) app.mFastForward = true, app.mLastJumpDrawTick = GetTickCount();
      const HWND main = app.GetMainWindow();
      using namespace platform::window;
      if (app.mLoadingMode) {
        calls().push_back("loading");
        if (n != loaded_at) return;
        app.SetLoadingMode(false);
        if (app.mRecording) headless::push(us_key(main, true, scancode::letter('b'), "b"));
        return;
      }
      calls().push_back("update " + std::to_string(++steps));
      // The program loads in both runs; the keys come from the person, in the recording.
      if (steps == 4) app.SetLoadingMode(true), loaded_at = n + loading_updates;
      if (!app.mRecording) return;
      if (steps == 3) headless::push(us_key(main, true, scancode::letter('a'), "a"));
      if (steps == 7) PostMessageW(main, WM_CLOSE, 0, 0);
    };
    platform::set_command_line(command);
    app.SetUpApp();
    ShowWindow(app.GetMainWindow(), SW_SHOWNORMAL);
    // Fixed steps, as the game runs; fast forward (from the first update on) runs them back to
    // back, replaying between them.
    app.mVariableStep = false;
    calls().clear();
    RunUntil(app, 60000);
    EXPECT_TRUE(app.IsShutDown());
    std::vector<std::string> seen;
    for (const std::string& c : calls())
      if (c.rfind("update", 0) == 0 || c.rfind("wm.KeyDown", 0) == 0) seen.push_back(c);
    return seen;
  };
  const std::vector<std::string> recorded = session({"loomtest", "-record", "-demofile=" + demo}, 3);
  EXPECT_EQ(recorded, (std::vector<std::string>{"update 1", "update 2", "update 3", "wm.KeyDown 65", "update 4",
                                                "wm.KeyDown 66", "update 5", "update 6", "update 7"}));
  for (const bool fast : {false, true})
    EXPECT_EQ(session({"loomtest", "-play", "-demofile=" + demo}, 9, fast), recorded) << (fast ? "fast forward" : "");
}

TEST_F(DemoTest, DemoFileErrorsCarryTheirTexts) {
  const std::string path = folder_ / "bad.dmo";
  struct Case {
    const char* name;
    Bytes file;
    std::string error;
  };
  const Case cases[] = {
      {"missing", {}, "Demo file not found: " + path},
      {"magic", FileBytes().Header().U32(0x42BEEF77).U32(3).b, "Invalid demo file."},
      {"version 2", FileBytes().Header().U32(0x42BEEF78).U32(2).U32(1).Str("1.0").b, "Invalid demo file version."},
      {"product", FileBytes().Header().U32(0x42BEEF78).U32(3).U32(1).Str("0.9 beta").b,
       "This demo file appears to be for '0.9 beta'"},
      {"short stream", FileBytes().Header().U32(0x42BEEF78).U32(3).U32(1).Str("1.0").U32(0).U32(0).U32(0).U32(5).U32(9).Raw("ab").b,
       "Invalid demo file."},
  };
  for (const Case& c : cases) {
    std::remove(path.c_str());
    if (!c.file.empty()) WriteFile(path, c.file);
    DemoApp app;
    app.mDemoFileName = path;
    std::string error;
    EXPECT_FALSE(app.OpenDemoFile(&error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

TEST_F(DemoTest, PlayingAMissingDemoEndsTheProgramWithItsText) {
  const std::string path = folder_ / "none.dmo";
  platform::set_command_line({"loomtest", "-play", "-demofile=" + path});
  DemoApp app;
  // A second box would end the child with another code.
  platform::set_message_box_backend([](const platform::MessageBoxRequest& box) {
    static int boxes = 0;
    if (++boxes > 1) std::_Exit(3);
    std::fprintf(stderr, "box %d [%s] %s\n", boxes, box.caption.c_str(), box.text.c_str());
    return IDOK;
  });
  EXPECT_EXIT(app.SetUpApp(), ::testing::ExitedWithCode(0), "box 1 \\[FATAL ERROR\\] Demo file not found: " + path);
}

// One hand-made file: a marker, a named block, a configuration value, demo end 99 and three
// stream bytes, after the stream header.
FileBytes GoodFile() {
  return FileBytes()
      .Header()
      .U32(0x42BEEF78)
      .U32(3)
      .U32(77)
      .Str("1.0")
      .U32(1).Str("start").U32(5)
      .U32(1).Str("blk").U32(2).Raw("xy")
      .U32(1).Str("cfg").Str("on")
      .U32(99)
      .U32(3).Raw("\x01\x02\x03");
}

TEST_F(DemoTest, TheWriterAndTheReaderAgreeWithAHandMadeFile) {
  const std::string path = folder_ / "good.dmo";
  {
    DemoApp app;
    app.mRecording = true;
    app.mDemoFileName = path;
    app.mRandomSeed = 77;
    app.mDemoMarkers = {{"start", 5}};
    app.mDemoBlocks["blk"] = {'x', 'y'};
    app.mDemoConfigValues["cfg"] = "on";
    app.mUpdateCount = 99;
    app.mDemoStream.WriteBytes(reinterpret_cast<const uint8_t*>("\x01\x02\x03"), 3);
    app.WriteDemoFile();
    app.mRecording = false;
  }
  EXPECT_EQ(ReadFile(path), GoodFile().b);

  // A count of -2 stands aside for the real count that follows.
  FileBytes marked = GoodFile();
  const Bytes withExtra = [&] {
    Bytes b = marked.b;
    const size_t at = 21 + 12 + 7;  // header, magic, version, seed, product string
    const Bytes extra = {0xFE, 0xFF, 0xFF, 0xFF};
    b.insert(b.begin() + static_cast<long>(at), extra.begin(), extra.end());
    return b;
  }();
  for (const Bytes& file : {GoodFile().b, withExtra}) {
    WriteFile(path, file);
    DemoApp app;
    app.mDemoFileName = path;
    std::string error;
    ASSERT_TRUE(app.OpenDemoFile(&error)) << error;
    EXPECT_EQ(app.mRandomSeed, 77u);
    EXPECT_EQ(app.mDemoMarkers, (std::vector<std::pair<std::string, int>>{{"start", 5}}));
    EXPECT_EQ(app.mDemoBlocks["blk"], (Bytes{'x', 'y'}));
    EXPECT_EQ(app.mDemoConfigValues["cfg"], "on");
    EXPECT_EQ(app.mDemoEnd, 99);
    EXPECT_EQ(app.Stream(), (Bytes{1, 2, 3}));
  }
}

TEST_F(DemoTest, AnAbsoluteDemoPathKeepsThePreviousRecordingBesideIt) {
  const std::string path = folder_ / "run.dmo";
  for (uint32_t seed : {1u, 2u}) {
    DemoApp app;
    app.mRecording = true;
    app.mDemoFileName = path;
    app.mRandomSeed = seed;
    app.WriteDemoFile();
    app.mRecording = false;
  }
  const Bytes previous = ReadFile(folder_ / "prev_run.dmo");
  const Bytes current = ReadFile(path);
  ASSERT_GE(previous.size(), 33u);
  ASSERT_GE(current.size(), 33u);
  EXPECT_EQ(previous[29], 1);  // the seed follows header, magic and version
  EXPECT_EQ(current[29], 2);
}

// A long session stops recording at the limit: the file is written then, closed as at a crash,
// and nothing is added to the stream afterwards.
TEST_F(DemoTest, ARecordingStopsAndIsWrittenAtItsLimit) {
  const std::string path = folder_ / "long.dmo";
  DemoApp app;
  app.mRecording = true;
  app.mDemoFileName = path;
  app.mDemoLimitBytes = 64;
  // Each update adds a ten-bit marker: the limit falls on the 52nd.
  for (int update = 0; update < 200; ++update) app.DoUpdateFrames();
  EXPECT_FALSE(app.mRecording);
  EXPECT_EQ(app.mUpdateCount, 200);
  const Bytes kept = app.Stream();
  // 52 markers and the closing filler: 530 bits.
  EXPECT_EQ(app.mDemoStream.BitSize(), 530);

  DemoApp replay;
  replay.mDemoFileName = path;
  std::string error;
  ASSERT_TRUE(replay.OpenDemoFile(&error)) << error;
  EXPECT_EQ(replay.Stream(), kept);
  EXPECT_EQ(replay.mDemoEnd, 51);
}

TEST_F(DemoTest, AReplayedBufferIsBoundedByWhatTheStreamHolds) {
  DemoApp app;
  Loom::Buffer recorded;
  recorded.WriteBits(0, 4);  // delta
  recorded.WriteBits(0, 1);
  recorded.WriteBits(15, 5);
  recorded.WriteLong(0x7FFFFFFF);  // a damaged length
  recorded.WriteByte('a');
  recorded.WriteByte('b');
  app.LoadStream(Bytes(recorded.DataPointer(), recorded.DataPointer() + recorded.ByteLength()));
  Loom::Buffer buffer;
  buffer.WriteByte('z');
  app.RecordOrReplayBuffer(buffer);
  EXPECT_LE(buffer.ByteLength(), 3);
  EXPECT_EQ(buffer.DataPointer()[0], 'a');
}

TEST_F(DemoTest, RecordedBuffersAndStringsComeBackInPlayback) {
  DemoApp recorder;
  recorder.mRecording = true;
  std::string text = "hello";
  recorder.RecordOrReplayString(text);
  EXPECT_EQ(text, "hello");
  DemoApp player;
  player.LoadStream(recorder.Stream());
  std::string replayed = "other";
  player.RecordOrReplayString(replayed);
  EXPECT_EQ(replayed, "hello");
  // After a close request nothing more is read.
  player.mClosing = true;
  std::string kept = "kept";
  player.RecordOrReplayString(kept);
  EXPECT_EQ(kept, "kept");
}

TEST_F(DemoTest, PlaybackKeysChangeSpeedJumpPauseAndSound) {
  DemoApp app;
  app.mPlaying = true;
  app.mDemoEnd = 100000;
  app.mFrameTime = 10;
  app.mUpdateCount = 50;
  app.HandlePlaybackKey('+');
  EXPECT_DOUBLE_EQ(app.mUpdateMultiplier, 1.5);
  app.HandlePlaybackKey('-');
  app.HandlePlaybackKey('-');
  EXPECT_DOUBLE_EQ(app.mUpdateMultiplier, 1.0 / 1.5);
  app.HandlePlaybackKey('=');
  EXPECT_DOUBLE_EQ(app.mUpdateMultiplier, 1.0);
  const std::pair<int, int> jumps[] = {{'0', 100000}, {'4', 88000}, {'7', 97000}, {'9', 99500}};
  for (const auto& [key, target] : jumps) {
    app.HandlePlaybackKey(key);
    EXPECT_EQ(app.mJumpTarget, target) << static_cast<char>(key);
  }
  app.HandlePlaybackKey('n');
  EXPECT_EQ(app.mJumpTarget, 51);
  EXPECT_TRUE(app.mStepOnce);
  app.HandlePlaybackKey('P');
  EXPECT_TRUE(app.mPaused);
  app.HandlePlaybackKey('m');
  EXPECT_TRUE(app.mFastForward);

  app.mMusicVolume = 0.5;
  app.mSfxVolume = 0.25;
  app.HandlePlaybackKey('s');
  EXPECT_EQ(app.mMusicVolume, 0);
  EXPECT_EQ(app.mSfxVolume, 0);
  app.HandlePlaybackKey('S');
  EXPECT_EQ(app.mMusicVolume, 0.5);
  EXPECT_EQ(app.mSfxVolume, 0.25);
}

TEST_F(DemoTest, JumpToTimeShowsTheStoredTimeAndJumpsBeforeTheEnd) {
  DemoApp app;
  app.mDemoEnd = 100000;
  app.mFrameTime = 10;
  app.WriteRegistryString("DemoJumpTime", "0:45");
  app.mPlaying = true;
  platform::dialog::push_script({{platform::dialog::Action::SetText, 100, "1:30"},
                                 {platform::dialog::Action::Click, IDOK}});
  app.HandlePlaybackKey('j');
  EXPECT_EQ(app.mJumpTarget, 100000 - 91 * 1000 / 10);

  const auto shown = platform::dialog::shown();
  ASSERT_EQ(shown.size(), 1u);
  const auto& d = shown[0];
  EXPECT_EQ(d.title, "Jump To Time");
  EXPECT_EQ(d.font, "Tahoma");
  EXPECT_EQ(d.point_size, 8);
  EXPECT_EQ(d.units.left, 10);
  EXPECT_EQ(d.units.right - d.units.left, 200);
  EXPECT_EQ(d.units.bottom - d.units.top, 50);
  ASSERT_EQ(d.items.size(), 3u);
  EXPECT_EQ(d.items[0].text, "0:45");
  EXPECT_EQ(d.items[0].selection, static_cast<DWORD>(MAKELONG(0, 4)));  // all selected
  EXPECT_EQ(d.items[1].text, "Ok");
  EXPECT_EQ(d.items[2].text, "Cancel");
  EXPECT_EQ(d.result, IDOK);

  char stored[16] = {};
  DWORD size = sizeof stored;
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\LoomTest\\Demo", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegQueryValueExA(key, "DemoJumpTime", nullptr, nullptr, reinterpret_cast<BYTE*>(stored), &size);
  RegCloseKey(key);
  EXPECT_STREQ(stored, "1:30");

  // Cancel leaves the target alone.
  app.mJumpTarget = 0;
  app.HandlePlaybackKey('J');
  EXPECT_EQ(app.mJumpTarget, 0);
}

TEST_F(DemoTest, MarkerListOffersTheMarkersAheadAndJumpsToOne) {
  DemoApp app;
  app.mPlaying = true;
  app.mFrameTime = 10;
  app.mDemoEnd = 400000;
  app.mUpdateCount = 1000;
  app.mDemoMarkers = {{"past", 500}, {"farm", 30000}, {"night", 390000}};
  platform::dialog::push_script({{platform::dialog::Action::DoubleClick, 100, "", 1}});
  app.HandlePlaybackKey('L');
  EXPECT_EQ(app.mJumpTarget, 390000);
  const auto shown = platform::dialog::shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Marker List");
  ASSERT_EQ(shown[0].items.size(), 1u);
  const auto& list = shown[0].items[0];
  // (400000 - 30000) updates of 10 ms are 3700 s: 1 h 1 min 40 s.
  EXPECT_EQ(list.lines, (std::vector<std::string>{"farm (01:01:40)", "night (00:01:40)"}));
  EXPECT_EQ(list.rect.left, 10);
  EXPECT_EQ(list.rect.right, shown[0].client.right - 10);
  EXPECT_EQ(list.rect.bottom, shown[0].client.bottom - 10);
  EXPECT_EQ(list.horizontal_extent, 16 * 6 + 6);  // the widest entry and one character
}

}  // namespace
}  // namespace app_test
