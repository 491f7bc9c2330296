// Construction, set-up in order, the single-instance check across two processes, and a
// shut-down that acts once.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <typeinfo>

#include "app_fixture.h"
#include "framework/media/bass_music_interface.h"
#include "framework/media/dsound_manager.h"
#include "framework/media/fmod_instance.h"
#include "framework/media/fmod_music_interface.h"
#include "framework/shell/pak_store.h"
#include "framework/shell/path_utils.h"
#include "support/env_guard.h"
#include "framework/shell/random.h"
#include "framework/shell/single_instance.h"
#include "platform/audio/sound_fixtures.h"
#include "platform/media.h"
#include "platform/modules.h"
#include "platform/testing/audio.h"
#include "support/scratch_folder.h"
#include "support/second_process.h"
#include "support/wait.h"
#include "tools/pak/pak_writer.h"
#include "win32/errors.h"
#include "win32/sync.h"

namespace app_test {
namespace {

TEST_F(AppTest, ConstructionKeepsTheDefaultsAndPublishesTheObject) {
  {
    TestApp app;
    EXPECT_EQ(Loom::CurrentApp, &app);
    EXPECT_EQ(app.mWidth, 640);
    EXPECT_EQ(app.mHeight, 480);
    EXPECT_EQ(app.mTitle, L"LoomApp");
    EXPECT_EQ(app.mFrameTime, 10);
    EXPECT_EQ(app.mRate, 100);
    EXPECT_TRUE(app.mVariableStep);
    EXPECT_DOUBLE_EQ(app.mMusicVolume, 0.85);
    EXPECT_EQ(app.mDemoFileName, "loomapp.dmo");
    EXPECT_EQ(app.mSaturation[255], 255);
    EXPECT_EQ(app.mSaturation[300], 255);
    EXPECT_EQ(app.mSaturation[17], 17);
    EXPECT_EQ(calls(), (CallLog{"make Direct3D", "make WidgetManager", "make ResourceManager"}));
  }
  EXPECT_EQ(Loom::CurrentApp, nullptr);
}

TEST_F(AppTest, SetUpRunsItsStepsInOrder) {
  test_support::ScratchFolder start("loom-start");
  TestApp app;
  app.mStartFolder = start.path();
  app.SetUpApp();
  ASSERT_TRUE(app.mInitialized);
  const CallLog expected = {
      "make Direct3D", "make WidgetManager", "make ResourceManager",
      // resource manager, loaders, settings, then the command line of a run that records
      "make MakersResourceManager", "resources.RegisterFrameworkLoader loom::image",
      "resources.RegisterFrameworkLoader loom::font", "LoadSettings", "ParseCommandLine",
      "AfterCursorsHook", "wm.SetMouseTransform 0,0,640,480 0,0,640,480",
      // the window and its device
      "d3d.ReleaseDevice", "d3d.OpenDevice windowed", "demo 20",
      "wm.SetMouseTransform 0,0,640,480 0,0,640,480", "wm.SetScreenImage screen", "wm.MarkTreeDirty",
      "AfterSetUpHook"};
  // The factory lines of construction came before SetUpApp.
  EXPECT_EQ(calls(), expected);
  // A real sound manager for the main window, at the stored effects volume.
  ASSERT_NE(app.GetSoundManager(), nullptr);
  EXPECT_TRUE(app.GetSoundManager()->IsReady());
  EXPECT_DOUBLE_EQ(app.GetSoundManager()->GetEffectsVolume(), 0.85);
  // The default music back-end, at the stored music volume.
  ASSERT_NE(dynamic_cast<Loom::BassMusicInterface*>(app.GetMusicInterface()), nullptr);
  EXPECT_EQ(BassMusicVolume(), 85);
  EXPECT_TRUE(app.mRecording);
  EXPECT_EQ(app.mRandomSeed, 1u);
  EXPECT_EQ(app.mRate, 60);
  EXPECT_NE(app.GetMainWindow(), nullptr);
  EXPECT_NE(app.GetInvisibleWindow(), nullptr);
}

TEST_F(AppTest, SetUpRegistersMainPakAndTheInstanceNames) {
  test_support::ScratchFolder start("loom-start");
  {
    const std::vector<uint8_t> pak = BuildPakImage({{"data\\hello.txt", {0, 0}, "hi"}});
    std::ofstream(start.path() + "/main.pak", std::ios::binary)
        .write(reinterpret_cast<const char*>(pak.data()), static_cast<std::streamsize>(pak.size()));
  }
  TestApp app;
  app.mStartFolder = start.path();
  app.SetUpApp();
  ASSERT_NE(GetPakStore(), nullptr);
  EXPECT_TRUE(GetPakStore()->IsInPak("data\\hello.txt"));
  EXPECT_EQ(std::filesystem::current_path().string(), std::filesystem::path(start.path()).string());

  EXPECT_EQ(RegisterWindowMessageW(u"NotifyLoomTest"), app.mNotifyMessage);
  EXPECT_NE(app.mNotifyMessage, 0u);
  HANDLE again = CreateMutexW(nullptr, FALSE, u"LoomTestMutex");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CloseHandle(again);
}

// Named as on the disk, as the player reads it wherever it is shown.
TEST_F(AppTest, TheDataFolderLiesInTheCommonApplicationDataFolder) {
  test_support::ScratchFolder state("loom-state");
  test_support::EnvGuard saved("XDG_STATE_HOME");
  setenv("XDG_STATE_HOME", state.path().c_str(), 1);
  {
    TestApp app;
    app.mCompanyName = "Acme";
    app.SetUpApp();
    EXPECT_EQ(app.mDataFolder, state.path() + "/Acme/LoomTest/");
    EXPECT_EQ(Loom::GetSharedDataFolder(), app.mDataFolder);
    // A relative demo file goes into it.
    EXPECT_EQ(app.mDemoFileName, app.mDataFolder + "loomapp.dmo");
  }
  // Nobody makes a folder below a file: the error output names the folder that cannot be written.
  test_support::EnvGuard temp("TMPDIR");
  setenv("TMPDIR", state.path().c_str(), 1);
  const std::string locked = state.path() + "/locked";
  std::filesystem::create_directories(locked);
  std::ofstream(locked + "/Acme") << "in the way";
  setenv("XDG_STATE_HOME", locked.c_str(), 1);
  const std::string own = state.path() + "/Acme-LoomTest-" + std::to_string(getuid());
  testing::internal::CaptureStderr();
  TestApp app;
  app.mCompanyName = "Acme";
  app.SetUpApp();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            locked + "/Acme/LoomTest cannot be written to: this run's logs, recording and crash reports go to " + own +
                "\n");
  EXPECT_EQ(app.mDataFolder, own + "/");
}

TEST_F(AppTest, SoundOffGivesTheSilentMusicInterfaceAndASoundManagerWithoutWindow) {
  TestApp app;
  app.mSoundOff = true;
  app.SetUpApp();
  // Sound off: a manager without device, which answers silently.
  ASSERT_NE(app.GetSoundManager(), nullptr);
  EXPECT_FALSE(app.GetSoundManager()->IsReady());
  ASSERT_NE(app.GetMusicInterface(), nullptr);
  const auto& music = *app.GetMusicInterface();
  EXPECT_EQ(typeid(music), typeid(Loom::MusicInterface));
  EXPECT_EQ(Loom::gBassInstance, nullptr);
}

// The back-end is made for the invisible window; FMOD music shares the sound manager's table.
TEST_F(AppTest, TheMusicBackEndFollowsTheFModFlag) {
  class WindowApp : public TestApp {
  public:
    std::unique_ptr<Loom::MusicInterface> ChooseMusicBackend(HWND window) override {
      musicWindow = window;
      return TestApp::ChooseMusicBackend(window);
    }
    HWND musicWindow = nullptr;
  };
  platform::testing::audio::reset();
  {
    WindowApp app;
    app.mFModMusic = true;
    app.SetUpApp();
    EXPECT_EQ(app.musicWindow, app.GetInvisibleWindow());
    EXPECT_NE(dynamic_cast<Loom::FModMusicInterface*>(app.GetMusicInterface()), nullptr);
    EXPECT_EQ(Loom::gFModUseCount.load(), 2);
    EXPECT_EQ(Loom::gBassInstance, nullptr);
  }
  EXPECT_EQ(Loom::gFModInstance, nullptr);
  {
    WindowApp app;
    app.SetUpApp();
    EXPECT_EQ(app.musicWindow, app.GetInvisibleWindow());
    EXPECT_NE(dynamic_cast<Loom::BassMusicInterface*>(app.GetMusicInterface()), nullptr);
    EXPECT_EQ(Loom::gBassUseCount.load(), 1);
  }
  EXPECT_EQ(Loom::gBassInstance, nullptr);
  platform::testing::audio::reset();
}

TEST_F(AppTest, TheJpeg2000CodecModuleIsLoadedByConstructionAndFreedByShutdown) {
  platform::media::set_j2k_codec_present(true);
  {
    TestApp app;
    EXPECT_EQ(platform::module_load_count("j2k-codec.dll"), 1);
    app.Shutdown();
    EXPECT_EQ(platform::module_load_count("j2k-codec.dll"), 0);
  }
  {
    // The destructor shuts down too.
    TestApp app;
    EXPECT_EQ(platform::module_load_count("j2k-codec.dll"), 1);
  }
  EXPECT_EQ(platform::module_load_count("j2k-codec.dll"), 0);
}

TEST_F(AppTest, ShutdownActsOnceAndStopsTheLoop) {
  platform::testing::audio::reset();
  test_support::ScratchFolder songs("loom-songs");
  audio_fixtures::write_file(songs / "song.wav", audio_fixtures::wav16(std::vector<int16_t>(44100, 1000), 1, 44100));
  TestApp app;
  app.SetUpApp();
  Loom::MusicInterface* music = app.GetMusicInterface();
  ASSERT_TRUE(music->LoadMusic(1, songs / "song.wav"));
  music->PlayMusic(1, 0, false);
  ASSERT_TRUE(music->IsPlaying(1));
  calls().clear();
  app.Shutdown();
  app.Shutdown();
  EXPECT_EQ(calls(), (CallLog{"BeforeShutdownHook"}));
  EXPECT_FALSE(music->IsPlaying(1));  // all music stopped
  EXPECT_TRUE(app.IsShutDown());
  EXPECT_FALSE(IsWindowVisible(app.GetMainWindow()));
  bool updated = true;
  EXPECT_FALSE(app.UpdateAppStep(&updated));
  EXPECT_FALSE(updated);
  // Nothing more once shut down: no second set-up, no mode switch, no loop.
  calls().clear();
  app.SetUpApp();
  app.SwitchScreenMode(false, true, true);
  app.RunApp();
  EXPECT_TRUE(calls().empty());
}

TEST_F(AppTest, DialogYesAndNoBecomeButtonIds) {
  TestApp app;
  calls().clear();
  app.OnDialogButtonClick(7, 1000);
  app.OnDialogButtonClick(7, 1001);
  app.OnDialogButtonDown(40, 1000);
  app.OnDialogButtonDown(40, 1001);
  app.OnDialogButtonClick(7, 1002);
  EXPECT_EQ(calls(), (CallLog{"OnButtonClick 2007", "OnButtonClick 3007", "OnButtonDown 2040",
                              "OnButtonDown 3040"}));
}

// The second copy: it must end with exit code 0 inside SetUpApp, before its window exists, once
// the first one answered.
TEST_F(AppTest, DISABLED_SecondInstance) {
  struct NoWindowExpected : RecordingDirect3D {
    bool OpenDevice(HWND window, bool windowed) override { std::_Exit(9); }
  };
  Loom::GetAppServiceFactories().direct3D = [](Loom::LoomAppBase&) -> std::unique_ptr<Loom::AppDirect3D> {
    return std::make_unique<NoWindowExpected>();
  };
  // The first copy answers from its message loop, however long a busy machine holds it up.
  Loom::SetInstanceAnswerWaitMs(test_support::kWaitGuardMs);
  TestApp app;
  app.mProductName = "LoomTwin";
  app.SetUpApp();
  std::_Exit(8);
}

TEST_F(AppTest, SecondInstanceEndsAtOnceAndTheFirstComesForward) {
  test_support::ScratchRuntimeDir runtime("loom-twin");  // shared with the child
  TestApp app;
  app.mProductName = "LoomTwin";
  app.SetUpApp();
  ShowWindow(app.GetMainWindow(), SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(app.GetMainWindow()));
  calls().clear();

  // The first copy's message loop runs meanwhile: the second one waits for its answer.
  MSG msg;
  const auto pump = [&msg] {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  };
  EXPECT_EQ(test_support::wait_for_child(test_support::start_test_in_child("AppTest.DISABLED_SecondInstance"), pump), 0);
  pump();
  EXPECT_EQ(std::count(calls().begin(), calls().end(), "RestoreFromNotify"), 1);
  EXPECT_FALSE(IsIconic(app.GetMainWindow()));
  EXPECT_EQ(GetForegroundWindow(), app.GetMainWindow());
}

}  // namespace
}  // namespace app_test
