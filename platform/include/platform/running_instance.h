#pragma once
// The single-instance check's message to the process that already runs: what a broadcast of a
// registered message does (that process posts it to its windows), and whether that process says
// it did.
#include <string>

#include "win32/base.h"

namespace platform {

struct RunningInstanceAnswer {
  bool delivered = false;  // another process of the user listens for the message
  bool answered = false;   // it handed the message to its windows, within the wait
  std::string display;     // the display its windows are on ("" for none or headless)
};

// Sends the registered message to the process of the user listening for it and waits at most
// `wait_ms` for it to answer that its windows have it.
RunningInstanceAnswer ask_running_instance(UINT registered_message, WPARAM wparam, LPARAM lparam, int wait_ms);
// The display this process's windows go to (DISPLAY, else WAYLAND_DISPLAY); "" for none.
std::string own_display();

}  // namespace platform
