#pragma once
// Ending the process as a signal that nobody caught would have ended it: the same status for the
// parent and the shell, after a handler of the program's has done what it could.

#include <signal.h>
#include <unistd.h>

namespace platform {

// Safe in a signal handler: the signal's action goes back to its default and the signal is sent to
// the calling thread, so it comes before anything else the thread does.
[[noreturn]] inline void end_by_signal(int signal) {
  struct sigaction plain = {};
  plain.sa_handler = SIG_DFL;
  sigaction(signal, &plain, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

}  // namespace platform
