#pragma once
// The end of the desktop session on this system: the session manager stops a program with
// SIGTERM, and closing the terminal that started it sends SIGHUP. The window layer hears either
// as Windows' log-off (WM_QUERYENDSESSION, then WM_ENDSESSION to each top-level window), so a
// program saves and quits as it would there, instead of dying with its unsaved work.

namespace platform::window {

// Catches SIGTERM and SIGHUP where no one else handles them (a signal ignored, as under nohup,
// stays ignored). A second signal of the kind ends the process as before.
void catch_end_session_signals();
// The signal caught since the last call, or 0; safe against a signal arriving meanwhile.
int take_end_session_signal();
// Whether take_end_session_signal has answered a signal: the session is ending, and nobody is left
// to answer a box.
bool session_ended();

}  // namespace platform::window
