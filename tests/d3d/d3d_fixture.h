#pragma once
// The wrapper's tests run against a chosen adapter profile and end with the records gone and no
// Direct3D object alive. "d3d.log" goes beside the test program, as every log of the engine.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <memory>

#include "platform/clock.h"
#include "platform/testing/d3d9.h"
#include "platform/testing/d3d9_profile.h"
#include "q/exception.h"
#include "q/g/d3d/device.h"

namespace d3d_test {

namespace td = platform::testing::d3d;

class D3dWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// The text "d3d.log" received while `action` ran.
std::string d3d_log_of(const std::function<void()>& action);
// The folder "d3d.log" went to; empty before its first line.
std::string d3d_log_folder();

// Runs `action`, expecting a quern::Exception; its text, or "no exception".
std::string exception_text_of(const std::function<void()>& action);

// The default profile with changes.
td::Profile changed_default(const std::function<void(td::AdapterProfile&)>& change);

}  // namespace d3d_test

// ---- devices ------------------------------------------------------------------------------

namespace d3d_test {

// A headless window on the virtual clock and the records of a profile; make_device() creates a
// device on the window from a request.
class DeviceTest : public D3dWrapperTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // init() under the profile (the default one unless given).
  void enumerate(const td::Profile* profile = nullptr);
  // A windowed request on the test window, as the game makes it.
  quern::g::d3d::DeviceModeRequest windowed_request() const;
  // Resolves the request and creates device_ on it.
  void make_device(const quern::g::d3d::DeviceModeRequest& request);

  HWND window_ = nullptr;
  quern::g::d3d::DeviceMode mode_;
  std::unique_ptr<quern::g::d3d::Device> device_;

 private:
  std::unique_ptr<platform::clock::VirtualScope> clock_;
};

}  // namespace d3d_test

namespace d3d_test {

// A device inside a scene with a cleared back buffer, drawing vertices in their diffuse colour
// on both sides, and an empty draw journal.
class SceneTest : public DeviceTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace d3d_test
