/*
 * Runs the fixtures' set-up and tear-down chain and captures the log text or exception text of an
 * action. SetUp goes from base to derived and TearDown back again: the scene ends, the device
 * goes, then the wrapper exits and the recorded runtime must hold no live object. That runtime is
 * shared state, so td::reset() clears it at both ends of a test.
 */
#include "d3d_fixture.h"

#include <filesystem>

#include "platform/window/headless.h"
#include "win32/window.h"
#include "q/g/d3d/adapter_caps.h"
#include "quern/quern_test_support.h"
#include "support/plain_window.h"

namespace d3d_test {
namespace {

std::string log_path() {
  quern::LogStream* stream = quern::g::d3d::log_channel().stream();
  if (!stream) return "";
  // The engine spells the folder separator as a backslash.
  return quern_test::linux_path(stream->buffer()->opened_path());
}

}  // namespace

void D3dWrapperTest::SetUp() {
  platform::window::headless::reset();
  td::reset();
}

void D3dWrapperTest::TearDown() {
  // A test that already called exit() leaves d3d_p null and skips this; the two checks below apply
  // either way.
  if (quern::g::d3d::d3d_p) quern::g::d3d::exit();
  EXPECT_TRUE(quern::g::d3d::adapters().empty());
  EXPECT_EQ(td::live_objects(), std::vector<std::string>{});
  td::reset();
}

std::string d3d_log_of(const std::function<void()>& action) {
  const std::string before_path = log_path();
  // The log's size marks where the action's text starts: 500 bytes before and 620 after return the
  // last 120. The path is asked for again afterwards because the action itself may open the log.
  const size_t before = before_path.empty() ? 0 : quern_test::read_bytes(before_path).size();
  action();
  const std::string text = quern_test::read_bytes(log_path());
  return text.size() >= before ? text.substr(before) : text;
}

std::string d3d_log_folder() {
  const std::string path = log_path();
  return path.empty() ? "" : std::filesystem::path(path).parent_path().string();
}

std::string exception_text_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const quern::Exception& e) {
    return e.what();
  }
  return "no exception";
}

td::Profile changed_default(const std::function<void(td::AdapterProfile&)>& change) {
  td::Profile p = td::builtin_profile("default");
  p.name = "changed default";
  change(p.adapters[0]);
  return p;
}

}  // namespace d3d_test

namespace d3d_test {

void DeviceTest::SetUp() {
  clock_.reset(new platform::clock::VirtualScope(100000));
  D3dWrapperTest::SetUp();
  window_ = test_support::make_plain_window(u"D3dWrapperTestWindow", u"d3d", 0, 0, 320, 240);
  ASSERT_NE(window_, nullptr);
}

void DeviceTest::TearDown() {
  // The device must go before the base TearDown, which expects no live objects.
  device_.reset();
  D3dWrapperTest::TearDown();
  platform::window::headless::reset();
  clock_.reset();
}

void DeviceTest::enumerate(const td::Profile* profile) {
  if (profile) td::use_profile(*profile);
  quern::g::d3d::init();
}

quern::g::d3d::DeviceModeRequest DeviceTest::windowed_request() const {
  quern::g::d3d::DeviceModeRequest r;
  r.window = window_;
  r.full_screen = 0;
  r.width = 320;
  r.height = 240;
  return r;
}

void DeviceTest::make_device(const quern::g::d3d::DeviceModeRequest& request) {
  // A test that enumerated its own profile keeps it.
  if (!quern::g::d3d::d3d_p) enumerate();
  mode_ = quern::g::d3d::DeviceMode();
  mode_.create(request);
  // DeviceMode::create() leaves adapter and multithreaded to its caller, so both are filled in
  // here.
  mode_.adapter = request.adapter;
  mode_.multithreaded = 1;
  device_.reset(new quern::g::d3d::Device);
  device_->create(mode_);
}

}  // namespace d3d_test

namespace d3d_test {

void SceneTest::SetUp() {
  DeviceTest::SetUp();
  make_device(windowed_request());
  device_->set_render_state(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->set_render_state(D3DRS_ZENABLE, D3DZB_FALSE);
  device_->set_texture_stage_state(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device_->set_texture_stage_state(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  device_->begin_scene();
  device_->clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 0, 1.0f);
  // Start-up calls are dropped so that a test counts just its own.
  td::clear_journal();
  td::reset_calls();
}

void SceneTest::TearDown() {
  if (device_ && device_->d3d_device()) device_->end_scene();
  DeviceTest::TearDown();
}

}  // namespace d3d_test
