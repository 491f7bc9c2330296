#include "d3d_fixture.h"

#include <filesystem>

#include "platform/window/headless.h"
#include "q/g/d3d/adapter_caps.h"
#include "quern/quern_test_support.h"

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
  if (quern::g::d3d::d3d_p) quern::g::d3d::exit();
  EXPECT_TRUE(quern::g::d3d::adapters().empty());
  EXPECT_EQ(td::live_objects(), std::vector<std::string>{});
  td::reset();
}

std::string d3d_log_of(const std::function<void()>& action) {
  const std::string before_path = log_path();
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
