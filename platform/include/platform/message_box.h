#pragma once
// Behind MessageBoxA/W: every box is recorded with its answer, then shown by the back-end. The
// headless back-end (the default) prints it to stderr and answers with the next scripted answer,
// else the box's default button. The window layer installs its own back-end for real boxes.
#include <functional>
#include <string>
#include <vector>

#include "win32/msgbox.h"

namespace platform {

struct MessageBoxRequest {
  HWND owner = nullptr;
  std::string text;     // UTF-8
  std::string caption;  // UTF-8
  UINT type = 0;
  bool wide = false;    // asked through MessageBoxW
};

struct MessageBoxRecord {
  MessageBoxRequest request;
  int answer = 0;
};

using MessageBoxBackend = std::function<int(const MessageBoxRequest&)>;
// An empty back-end restores the headless one.
void set_message_box_backend(MessageBoxBackend backend);
int headless_message_box(const MessageBoxRequest& request);
// Runs before a box while no back-end is installed: the window layer starts its own there, so
// that a box shown before any window (a bad switch, say) reaches the display, not only stderr.
void set_message_box_starter(std::function<void()> starter);

// Answers for the next boxes, in order. A scripted answer that is not one of the box's buttons
// throws std::invalid_argument when that box is shown, so a wrong script cannot pass unseen.
void push_message_box_answer(int answer);
void clear_message_box_answers();

std::vector<MessageBoxRecord> message_box_log();
void clear_message_box_log();

// The answers a button set offers, left to right (empty for an invalid set), and the one its
// MB_DEFBUTTONn picks (the first when n is beyond the set).
std::vector<int> message_box_buttons(UINT type);
int message_box_default_answer(UINT type);

}  // namespace platform
