#pragma once
// An application object whose hooks write to the shared call log, on a headless display and
// the virtual clock, with the recording services installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "framework/media/bass_instance.h"
#include "framework/shell/loom_app_base.h"
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/message_box.h"
#include "platform/testing/d3d9_profile.h"
#include "platform/window/headless.h"
#include "q/guest_run.h"
#include "win32/input.h"
#include "recording_services.h"
#include "support/scratch_folder.h"
#include "support/second_process.h"
#include "win32/files.h"

namespace app_test {

class TestApp : public Loom::LoomAppBase {
public:
  TestApp() { mProductName = "LoomTest"; }

  void LoadSettings() override { calls().push_back("LoadSettings"); }
  void ParseCommandLine() override {
    calls().push_back("ParseCommandLine");
    LoomAppBase::ParseCommandLine();
  }
  void AfterCursorsHook() override { calls().push_back("AfterCursorsHook"); }
  void AfterSetUpHook() override { calls().push_back("AfterSetUpHook"); }
  void BeforeShutdownHook() override { calls().push_back("BeforeShutdownHook"); }
  void CloseRequested() override { calls().push_back("CloseRequested"); }
  void WriteDemoRecord(int type, const MSG* message) override {
    if (type != kDemoUpdate && type != kDemoFrameTime) calls().push_back("demo " + std::to_string(type));
  }
  void RestoreFromNotify(WPARAM wparam, LPARAM lparam) override {
    calls().push_back("RestoreFromNotify");
    LoomAppBase::RestoreFromNotify(wparam, lparam);
  }
  void OnButtonDown(int id) override { calls().push_back("OnButtonDown " + std::to_string(id)); }
  void OnButtonClick(int id) override { calls().push_back("OnButtonClick " + std::to_string(id)); }
  bool HandleDebugKeyEx(int key, bool ctrl, bool alt) override { return key == VK_F12; }
  void UpdateFrames() override {
    frameTimes.push_back(mUpdateFrameTime);
    LoomAppBase::UpdateFrames();
    if (onUpdate) onUpdate();
  }
  bool DrawDirtyStuff() override {
    const bool drawn = LoomAppBase::DrawDirtyStuff();
    if (drawn) drawTimes.push_back(platform::clock::now_ms());
    updatesAtDraw.push_back(mUpdateCount);
    return drawn;
  }

  RecordingWidgetManager& widgets() { return *static_cast<RecordingWidgetManager*>(GetWidgetManager()); }
  RecordingDirect3D& d3d() { return *static_cast<RecordingDirect3D*>(GetD3DInterface()); }

  std::vector<int> frameTimes;
  std::vector<uint64_t> drawTimes;
  std::vector<int> updatesAtDraw;
  std::function<void()> onUpdate;
};

// BASS's global music volume as the default music back-end last set it; -1 without BASS.
inline int BassMusicVolume() {
  if (!Loom::gBassInstance) return -1;
  return static_cast<int>(Loom::gBassInstance->BASS_GetConfig(BASS_CONFIG_GVOL_MUSIC));
}

class AppTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Set-up makes the start folder current, often the test's scratch folder, which goes with it.
    current_folder_ = std::filesystem::current_path();
    platform::clock::set_virtual(1000);
    platform::window::headless::reset();
    platform::testing::d3d::use_profile("default");
    platform::clear_message_box_log();
    platform::clear_message_box_answers();
    RecordingDirect3D::openResult = true;
    RecordingWidgetManager::dirty = true;
    Loom::LoomAppBase::sDeviceFailures = 0;
    InstallRecordingServices();
    // The test runner's own switches are not the application's.
    platform::set_command_line({"loomtest"});
    calls().clear();
  }
  void TearDown() override {
    // A screen saver's switch marks the whole process a guest run.
    quern::set_guest_run(false);
    RemoveServices();
    platform::set_message_box_backend(nullptr);
    platform::testing::d3d::use_default_profile();
    platform::clock::set_real();
    std::filesystem::current_path(current_folder_);
  }

  // Steps the loop until the virtual clock reaches the time or the app shuts down.
  void RunUntil(Loom::LoomAppBase& app, uint64_t ms) {
    bool updated = false;
    while (platform::clock::now_ms() < ms && !app.IsShutDown()) app.UpdateAppStep(&updated);
  }

private:
  std::filesystem::path current_folder_;
};

// Runs each test in a fresh current folder, so demo files written by relative names stay there.
class ScratchCurrentFolder {
public:
  ScratchCurrentFolder() {
    GetCurrentDirectoryA(MAX_PATH, saved_);
    SetCurrentDirectoryA(folder_.path().c_str());
  }
  ~ScratchCurrentFolder() { SetCurrentDirectoryA(saved_); }
  const test_support::ScratchFolder& folder() const { return folder_; }

private:
  char saved_[MAX_PATH] = {};
  test_support::ScratchFolder folder_{"loom-cwd"};
};

}  // namespace app_test
