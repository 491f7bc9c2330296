#include "platform/window/end_session.h"

#include <atomic>
#include <csignal>
#include <initializer_list>

namespace platform::window {

namespace {

std::atomic<int> g_caught{0};
std::atomic<bool> g_ended{false};

void on_end_session(int signal) { g_caught.store(signal); }

}  // namespace

void catch_end_session_signals() {
  struct sigaction action = {};
  action.sa_handler = on_end_session;
  // Once: a second request ends the process even if the program no longer pumps its messages.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGHUP}) {
    struct sigaction previous = {};
    if (sigaction(signal, nullptr, &previous) != 0) continue;
    const bool plain = !(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_DFL;
    if (plain) sigaction(signal, &action, nullptr);
  }
}

int take_end_session_signal() {
  const int signal = g_caught.exchange(0);
  if (signal != 0) g_ended.store(true);
  return signal;
}

bool session_ended() { return g_ended.load(); }

}  // namespace platform::window
