#pragma once
// The wrapper's tests run against a chosen adapter profile and end with the records gone and no
// Direct3D object alive. "d3d.log" goes beside the test program, as every log of the engine.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/testing/d3d9.h"
#include "platform/testing/d3d9_profile.h"
#include "q/exception.h"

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
