#pragma once
// The end of the desktop session on this system: the session manager stops a program with
// SIGTERM, and closing the terminal that started it sends SIGHUP. The window layer hears either
// as Windows' log-off (WM_QUERYENDSESSION, then WM_ENDSESSION to each top-level window), so a
// program saves and quits as it would there, instead of dying with its unsaved work. A display
// that goes away (a log-off often ends the X server first, or instead of signalling) or fails the
// program's windows ends the session the same way.

#include <sys/types.h>

namespace platform::window {

// Catches SIGTERM, SIGHUP and SIGINT (Ctrl+C in the terminal) where no one else handles them (a
// signal ignored, as under nohup or in a script's background job, stays ignored). The first ends
// the session; later ones ask the same and change nothing. An end that is stuck, with nothing
// written, flushed or moved on the disk through the file layer or the settings store for a whole
// bound (counted in whole seconds from the second of the last write, or of the signal), is cut by
// the first signal's default action, so a stuck program still goes when it is told to; a save
// that is slow but moving (a loaded disk) is waited for. Only the end's own writes count: those
// of the thread that called this (the window system's), or of the one that took the request
// since; what other threads write keeps no stuck end alive. The bound looks once a second, timed
// by SIGALRM, taken here once where nobody holds it: from then on nothing else in the program may
// use alarm, setitimer(ITIMER_REAL), ualarm or a SIGALRM handler of its own.
void catch_end_session_signals();
constexpr unsigned kEndSessionBoundSeconds = 30;
// Sets the bound (0: none), for a test that cannot wait the program's.
void set_end_session_bound(unsigned seconds);
// The display has gone away or failed the program's windows: nothing more may be asked of it,
// and the session ends. Safe from inside the window system's error handlers.
void lose_window_system();
// Whether lose_window_system was called.
bool window_system_lost();
// The cause of the session's end (a signal number, or kWindowSystemLost) since the last call, or
// 0; safe against a signal arriving meanwhile.
constexpr int kWindowSystemLost = -1;
int take_end_session_signal();
// Whether the session is ending (a signal caught, or the display lost), taken by the message pump
// or not: nobody is left to answer a box.
bool session_ended();

// Forgets an ended session: for a process that goes on as new after one (a test's).
void forget_session_end();

// The process a message box forks to show itself, which the session's end must not wait on: it is
// ended at once when the session ends. Between begin and end, a process forked by the calling
// thread is taken as the box's; end says whether one was.
void begin_box_process();
bool end_box_process();

}  // namespace platform::window
