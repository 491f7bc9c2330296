#pragma once
// A sound manager made the way the application makes it, on the virtual clock with the audio
// stand-ins at their start and the null sink mixing; sounds are put straight into their ids.
#include <gtest/gtest.h>

#include <memory>

#include "framework/shell/loom_app_base.h"
#include "framework/shell/recording_services.h"
#include "platform/clock.h"
#include "platform/testing/audio.h"
#include "test_sound_manager.h"

namespace sound_test {

class SoundTest : public ::testing::Test {
protected:
  // DirectSound and FMOD only keep the window.
  static HWND Window() { return reinterpret_cast<HWND>(0x100); }

  void SetUp() override {
    app_test::InstallRecordingServices();
    Restart();
  }
  // The audio layer back at its start, and a new application object to load "dsound.dll", where
  // the manager finds DirectSoundCreate (the reset takes back the old handle).
  void Restart() {
    manager_.reset();
    app_.reset();
    platform::testing::audio::reset();
    app_ = std::make_unique<Loom::LoomAppBase>();
  }
  void TearDown() override {
    manager_.reset();
    app_.reset();
    app_test::RemoveServices();
    platform::testing::audio::reset();
  }

  TestManager& Make(HWND window = Window(), bool fmod = false) {
    manager_ = std::make_unique<TestManager>(window, fmod);
    return *manager_;
  }
  Loom::DSoundInstance* Instance(unsigned id) {
    return static_cast<Loom::DSoundInstance*>(manager_->CreateInstance(id));
  }

  platform::clock::VirtualScope clock_{5000};
  std::unique_ptr<Loom::LoomAppBase> app_;
  std::unique_ptr<TestManager> manager_;
};

}  // namespace sound_test
