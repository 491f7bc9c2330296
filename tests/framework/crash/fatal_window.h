#pragma once
// The user's part for tests that crash: closing the headless fatal-error window.
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/headless.h"
#include "support/wait.h"

namespace crash_test {

// Closes the fatal-error window once it shows, after keeping its report text in a file (and its
// header's in a string, when asked).
inline void close_fatal_window_when_shown(const std::string& keep_report_in, std::string* header = nullptr) {
  namespace headless = platform::window::headless;
  const auto until = std::chrono::steady_clock::now() + test_support::kWaitGuard;
  while (std::chrono::steady_clock::now() < until) {
    for (HWND h : headless::windows()) {
      headless::Shown s;
      if (!headless::shown(h, &s) || !s.visible || s.title != "Fatal Error!") continue;
      const std::vector<headless::Control> controls = headless::controls(h);
      if (controls.size() < 3) continue;
      if (!keep_report_in.empty()) std::ofstream(keep_report_in, std::ios::binary) << controls[1].text;
      if (header) *header = controls[0].text;
      headless::click(controls.back().hwnd);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace crash_test
