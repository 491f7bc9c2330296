// The application object as the crash handler's application: its lifetime, its report text,
// the "-crash" switch, and transfer results in its demo stream.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

#include "app_fixture.h"
#include "framework/crash/fatal_window.h"
#include "framework/shell/crash_report.h"
#include "framework/shell/crash_report_app.h"
#include "framework/shell/http_transfer.h"
#include "q/minidump.h"
#include "win32/time.h"
#include "quern/quern_test_support.h"

namespace app_test {
namespace {

class AppCrashTest : public AppTest {
protected:
  ScratchCurrentFolder cwd_;
};

TEST_F(AppCrashTest, TheApplicationIsTheCrashReportAppForItsLifetime) {
  EXPECT_EQ(Loom::GetCrashReportApp(), nullptr);
  {
    TestApp app;
    EXPECT_EQ(Loom::GetCrashReportApp(), static_cast<Loom::CrashReportApp*>(&app));
    app.mProductVersion = "1.0.3";
    app.mWindowed = false;
    app.mLoadTick = GetTickCount() - (2 * 3600 + 3 * 60 + 4) * 1000 - 999;
    app.mPrimaryThreadId = 0x1A2B;
    Loom::CrashReportApp& crash = app;
    EXPECT_EQ(crash.GetReportInfo(),
              "Product: LoomTest\r\nVersion: 1.0.3\r\nTime Loaded: 02:03:04\r\nFullscreen: Yes\r\n"
              "Primary ThreadId: 1A2B\r\n");
    std::map<std::string, std::string> fields{{"left", "over"}};
    crash.AddCrashReportFields(fields);
    EXPECT_EQ(fields, (std::map<std::string, std::string>{{"left", "over"}}));
    EXPECT_EQ(crash.GetProductName(), "LoomTest");
    EXPECT_EQ(crash.GetProductVersion(), "1.0.3");

    app.mRecording = true;
    crash.StopDemo();
    EXPECT_FALSE(app.mRecording);
    EXPECT_FALSE(crash.IsRecordingDemo());
  }
  EXPECT_EQ(Loom::GetCrashReportApp(), nullptr);
}

// Run in a child process started in the parent's scratch folder: the switch ends it through
// the handler.
class AppCrashChild : public AppTest {};

TEST_F(AppCrashChild, DISABLED_CrashSwitch) {
  platform::clock::set_real();  // the fatal window's loop runs on real time
  Loom::gCrashReportHost.clear();
  quern::minidump_path = std::filesystem::current_path() / "game.dmp";
  TestApp app;
  app.mProductVersion = "2.5";
  std::thread user([] { crash_test::close_fatal_window_when_shown(""); });
  user.detach();
  app.ParseCommandLineString("-crash");
  std::_Exit(99);  // not reached when the handler ends the process
}

TEST_F(AppCrashTest, TheCrashSwitchLeavesCrashTxtThroughTheHandler) {
  EXPECT_EQ(test_support::run_test_in_child("AppCrashChild.DISABLED_CrashSwitch"), 0x05);
  const std::string crash = quern_test::read_bytes(cwd_.folder() / "crash.txt");
  const std::string first = "Exception: Access Violation (code 0xc0000005) at address ";
  EXPECT_EQ(crash.compare(0, first.size(), first), 0) << crash;
  // The application's part of the report, in text mode.
  EXPECT_NE(crash.find("Product: LoomTest\r\r\nVersion: 2.5\r\r\n"), std::string::npos) << crash;
}

// A transfer whose result is set by hand, as the worker would leave it.
void Finish(Loom::HTTPTransfer& t, int result, const std::string& content) {
  t.content = content;
  t.result = result;
  t.busy = result == Loom::HTTPTransfer::kInProgress;
}

MSG KeyDown(int key) {
  MSG msg = {};
  msg.message = WM_KEYDOWN;
  msg.wParam = static_cast<WPARAM>(key);
  return msg;
}

TEST_F(AppCrashTest, ATransferResultRecordedInTheDemoReplaysThroughTheSameHeaders) {
  Loom::Buffer recorded;
  int first_id = 0;
  const int ids_before = Loom::gNextTransferId;
  {
    TestApp app;
    app.mRecording = true;
    Loom::HTTPTransfer mine;
    Loom::HTTPTransfer other;
    Loom::HTTPTransfer stray;
    mine.PrepareTransfer("127.0.0.1/x");
    other.PrepareTransfer("127.0.0.1/y");
    stray.PrepareTransfer("127.0.0.1/z");
    first_id = mine.id;
    app.mUpdateCount = 3;
    Finish(mine, Loom::HTTPTransfer::kInProgress, "");
    mine.UpdateStatus();
    app.mUpdateCount = 20;  // a gap of 17: a filler record, then a delta of 2
    Finish(other, Loom::HTTPTransfer::kNotFound, "gone");
    other.UpdateStatus();
    Finish(mine, Loom::HTTPTransfer::kFinished, "payload");
    mine.UpdateStatus();
    mine.UpdateStatus();  // unchanged: nothing more
    app.RecordDemoMessage(KeyDown('A'));
    app.mUpdateCount = 25;
    Finish(stray, Loom::HTTPTransfer::kFinished, "never asked for");
    stray.UpdateStatus();
    app.RecordDemoMessage(KeyDown('B'));
    recorded.AssignBytes(app.mDemoStream.DataPointer(), app.mDemoStream.ByteLength());
    app.mRecording = false;
  }
  // The application's own headers: delta 3, typed, type 14; a filler (15, typed, 31), delta 2.
  recorded.RewindRead();
  EXPECT_EQ(recorded.ReadBits(4, false), 3);
  EXPECT_EQ(recorded.ReadBits(1, false), 0);
  EXPECT_EQ(recorded.ReadBits(5, false), Loom::HTTPTransfer::kDemoRecordType);
  EXPECT_EQ(recorded.ReadLong(), first_id);
  EXPECT_EQ(recorded.ReadByte(), Loom::HTTPTransfer::kInProgress);
  EXPECT_EQ(recorded.ReadString(), "");
  EXPECT_EQ(recorded.ReadBits(4, false), 15);
  EXPECT_EQ(recorded.ReadBits(1, false), 0);
  EXPECT_EQ(recorded.ReadBits(5, false), Loom::LoomAppBase::kDemoFiller);
  EXPECT_EQ(recorded.ReadBits(4, false), 2);

  // Playback: the new run's transfers get the same ids in the same order, and none connects.
  TestApp app;
  app.mDemoStream.AssignBytes(recorded.DataPointer(), recorded.ByteLength());
  app.mDemoStream.RewindRead();
  app.mPlaying = true;
  Loom::gNextTransferId = ids_before;
  Loom::HTTPTransfer mine;
  Loom::HTTPTransfer other;
  Loom::HTTPTransfer stray;
  for (Loom::HTTPTransfer* t : {&mine, &other, &stray}) t->SendRequest("127.0.0.1:1/", "GET / HTTP/1.0\r\n\r\n");
  ASSERT_EQ(mine.id, first_id);
  EXPECT_FALSE(mine.running);

  app.mUpdateCount = 3;
  mine.UpdateStatus();
  EXPECT_EQ(mine.result, Loom::HTTPTransfer::kInProgress);
  EXPECT_TRUE(mine.busy);
  app.mUpdateCount = 18;
  app.ReplayDemoStep();  // the filler

  // At update 20 the other transfer's record comes first: mine leaves it waiting for its owner.
  app.mUpdateCount = 20;
  mine.UpdateStatus();
  EXPECT_EQ(mine.result, Loom::HTTPTransfer::kInProgress);
  EXPECT_TRUE(app.IsPendingDemoRecord(Loom::HTTPTransfer::kDemoRecordType));
  other.UpdateStatus();
  EXPECT_EQ(other.result, Loom::HTTPTransfer::kNotFound);
  EXPECT_EQ(other.content, "gone");
  mine.UpdateStatus();
  EXPECT_EQ(mine.result, Loom::HTTPTransfer::kFinished);
  EXPECT_EQ(mine.content, "payload");
  EXPECT_FALSE(mine.busy);
  calls().clear();
  app.ReplayDemoStep();
  EXPECT_EQ(calls(), (CallLog{"wm.KeyDown 65"}));

  // A result no transfer asks for at its update is passed over whole by the replay step, and
  // the record after it is replayed in step.
  app.mUpdateCount = 25;
  calls().clear();
  app.ReplayDemoStep();
  EXPECT_EQ(calls(), (CallLog{"wm.KeyDown 66"}));
  EXPECT_EQ(stray.result, Loom::HTTPTransfer::kInProgress);
  app.ReplayDemoStep();
  EXPECT_FALSE(app.mPlaying);  // the stream ran out
}

}  // namespace
}  // namespace app_test
