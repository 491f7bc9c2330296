#include "platform/window/end_session.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <initializer_list>
#include <new>

namespace platform::window {

namespace {

std::atomic<int> g_caught{0};
std::atomic<bool> g_ended{false};
std::atomic<bool> g_lost{false};

// The box's process is known only in itself, right after the fork: it writes its id where this
// process reads it, a page the two share.
struct BoxProcess {
  std::atomic<pid_t> pid{0};
  // Set before the id is read: a box forked meanwhile sees it and ends itself.
  std::atomic<bool> session_ended{false};
};
static_assert(std::atomic<pid_t>::is_always_lock_free, "read from a signal handler and another process");
std::atomic<BoxProcess*> g_box{nullptr};
thread_local bool t_box_expected = false;

BoxProcess* box_page_() {
  static BoxProcess* page = [] {
    void* memory = ::mmap(nullptr, sizeof(BoxProcess), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : new (memory) BoxProcess;
  }();
  return page;
}

void end_box_now_() {
  BoxProcess* box = g_box.load();
  if (!box) return;
  box->session_ended.store(true);
  const pid_t pid = box->pid.load();
  if (pid > 0) ::kill(pid, SIGKILL);
}

void end_session_(int cause) {
  int none = 0;
  g_caught.compare_exchange_strong(none, cause);
  g_ended.store(true);
  end_box_now_();
}

void on_end_session(int signal) { end_session_(signal); }

// In the box's process: the session's signals end it (nothing of the program's runs there), and
// so does the end of the program that waits on it.
void in_forked_child_() {
  if (!t_box_expected) return;
  t_box_expected = false;
  for (int signal : {SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
  const pid_t parent = ::getppid();
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(1);
  BoxProcess* box = g_box.load();
  if (!box) return;
  box->pid.store(::getpid());
  if (box->session_ended.load()) ::_exit(1);
}

struct ForkHandler {
  ForkHandler() { pthread_atfork(nullptr, nullptr, in_forked_child_); }
} g_fork_handler;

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

void lose_window_system() {
  g_lost.store(true);
  end_session_(kWindowSystemLost);
}

bool window_system_lost() { return g_lost.load(); }

int take_end_session_signal() { return g_caught.exchange(0); }

bool session_ended() { return g_ended.load(); }

void forget_session_end() {
  g_caught.store(0);
  g_ended.store(false);
  g_lost.store(false);
  if (BoxProcess* box = g_box.load()) box->session_ended.store(false);
}

void begin_box_process() {
  BoxProcess* box = box_page_();
  if (!box) return;
  box->pid.store(0);
  g_box.store(box);
  t_box_expected = true;
}

bool end_box_process() {
  t_box_expected = false;
  BoxProcess* box = g_box.load();
  return box && box->pid.exchange(0) != 0;
}

}  // namespace platform::window
