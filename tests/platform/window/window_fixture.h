#pragma once
// A headless display on the virtual clock, windows whose procedures write what they receive as
// text lines ("WM_KEYDOWN 0x41 0x001E0001"), and a pump that translates and dispatches.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/window/events.h"
#include "platform/window/headless.h"
#include "win32/input.h"
#include "win32/messages.h"

namespace window_test {

using Transcript = std::vector<std::string>;

// The text line of a message; window handles in the parameters that carry them are named.
std::string describe(UINT message, WPARAM wparam, LPARAM lparam);

// Names for window handles in transcripts.
void name_window(HWND hwnd, const std::string& name);
// Messages left out of transcripts (painting, creation noise).
void ignore(UINT message);
void unignore(UINT message);

Transcript& log();
LRESULT CALLBACK wide_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK narrow_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

class WindowTest : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // A fresh display between the cases of one test.
  void restart();
  // A visible popup window of a new class, its startup messages drained and forgotten.
  HWND make_window(const std::string& name, UINT class_style = CS_DBLCLKS, bool wide = true,
                   RECT rect = RECT{100, 50, 740, 530}, DWORD style = WS_POPUP | WS_VISIBLE);
  // Peek, translate and dispatch until the queue is empty (the A or W calls); answers the
  // transcript since the last pump.
  Transcript pump(bool narrow_loop = false);
  void push(const platform::window::Event& e) { platform::window::headless::push(e); }
  void key(uint32_t scancode, bool down, const std::string& text = {}) {
    push(platform::window::us_key(nullptr, down, scancode, text));
  }
  void tap(uint32_t scancode, const std::string& text = {}) {
    key(scancode, true, text);
    key(scancode, false);
  }
  void press(uint32_t scancode, const std::string& text = {}) { key(scancode, true, text); }
  void release(uint32_t scancode) { key(scancode, false); }

 protected:

  platform::clock::VirtualScope* clock_ = nullptr;
  int classes_ = 0;
};

}  // namespace window_test
