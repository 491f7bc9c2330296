#pragma once
// The display a program's windows go to, opened before the program does anything else.
#include <string>

namespace platform {

// Starts the window back-end now, on the thread that owns the windows. Empty when windows can be
// shown: a display was reached, or PLATFORM_BACKEND names the headless back-end. Otherwise what
// was tried and why it failed ("DISPLAY is not set", "could not open display :1: ...", "the
// display :1 did not answer within 15 seconds", "the X server of display :1 refused the
// connection: ..."), for the program to tell and end. From here on SIGTERM, SIGHUP and SIGINT end the session, whichever
// back-end runs.
std::string open_display();

}  // namespace platform
