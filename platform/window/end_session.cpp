#include "platform/window/end_session.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <initializer_list>
#include <new>

#include "platform/end_by_signal.h"
#include "platform/fs.h"

namespace platform::window {

namespace {

std::atomic<int> g_caught{0};
std::atomic<bool> g_ended{false};
std::atomic<bool> g_lost{false};
// The signal of the first request, which the bound on a stuck end raises again.
std::atomic<int> g_request{0};
std::atomic<unsigned> g_bound_seconds{kEndSessionBoundSeconds};
std::atomic<bool> g_bound_ours{false};
// The end's write count at the bound's last look, once a second, and the whole seconds since
// it last moved: the bound cuts the end once they reach it.
std::atomic<unsigned> g_progress_seen{0};
std::atomic<unsigned> g_quiet_seconds{0};
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The box's process is known only in itself, right after the fork: it writes its id where this
// process reads it, a page the two share. One box is up at a time (boxes reach the display one
// thread at a time). The id stays until SDL has reaped the process and returned: it is ended only
// while it is still this process's child.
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
  siginfo_t state = {};
  if (pid > 0 && ::waitid(P_PID, static_cast<id_t>(pid), &state, WEXITED | WNOHANG | WNOWAIT) == 0) ::kill(pid, SIGKILL);
}

void end_session_(int cause) {
  int none = 0;
  g_caught.compare_exchange_strong(none, cause);
  g_ended.store(true);
  end_box_now_();
}

// The first request ends the session. A later one asks the same (closing a terminal sends a HUP
// from its shell and another as the terminal goes, a second or two apart) and must not cut the
// save that the first started.
void on_end_session(int signal) {
  int none = 0;
  if (g_request.compare_exchange_strong(none, signal) && g_bound_ours.load()) {
    g_progress_seen.store(platform::fs::write_progress());
    g_quiet_seconds.store(0);
    if (g_bound_seconds.load() > 0) ::alarm(1);
  }
  if (g_ended.load()) {
    end_box_now_();
    return;
  }
  end_session_(signal);
}

// An end that is stuck (nothing written, flushed or moved on the disk by the end's own thread for
// a whole bound, counted in whole seconds from the second of the last write) is ended as the
// request's signal would have ended it; a save that is slow but moving is waited for.
void on_end_bound(int) {
  const int signal = g_request.load();
  const unsigned seconds = g_bound_seconds.load();
  if (signal <= 0 || seconds == 0) return;
  const unsigned progress = platform::fs::write_progress();
  if (progress != g_progress_seen.exchange(progress)) {
    g_quiet_seconds.store(0);
  } else if (g_quiet_seconds.fetch_add(1) + 1 >= seconds) {
    end_by_signal(signal);
    return;
  }
  ::alarm(1);
}

// Whether the signal is at its default disposition, nobody's handler and not ignored.
bool plain_(int signal) {
  struct sigaction previous = {};
  if (sigaction(signal, nullptr, &previous) != 0) return false;
  return !(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_DFL;
}

// In the box's process: the session's signals end it (nothing of the program's runs there), and
// so does the end of the program that waits on it.
void in_forked_child_() {
  if (!t_box_expected) return;
  t_box_expected = false;
  for (int signal : kEndSignals) std::signal(signal, SIG_DFL);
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

// SIGALRM is the bound's from here on when nobody held it: nothing else in the program may call
// alarm, setitimer(ITIMER_REAL) or ualarm, or install its own SIGALRM handler.
void catch_end_session_signals() {
  // The window system's thread takes the request and ends the session: its writes are the end's.
  platform::fs::count_writes_of_this_thread();
  struct sigaction action = {};
  action.sa_handler = on_end_session;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : kEndSignals) sigaddset(&action.sa_mask, signal);
  for (int signal : kEndSignals) {
    if (plain_(signal)) sigaction(signal, &action, nullptr);
  }
  if (!g_bound_ours.load() && plain_(SIGALRM)) {
    struct sigaction bound = {};
    bound.sa_handler = on_end_bound;
    // It comes once a second while the end lasts: the calls it interrupts go on.
    bound.sa_flags = SA_RESTART;
    sigemptyset(&bound.sa_mask);
    if (sigaction(SIGALRM, &bound, nullptr) == 0) g_bound_ours.store(true);
  }
}

void set_end_session_bound(unsigned seconds) { g_bound_seconds.store(seconds); }

void lose_window_system() {
  g_lost.store(true);
  end_session_(kWindowSystemLost);
}

bool window_system_lost() { return g_lost.load(); }

int take_end_session_signal() {
  const int cause = g_caught.exchange(0);
  // The thread that takes the request ends the session.
  if (cause != 0) platform::fs::count_writes_of_this_thread();
  return cause;
}

bool session_ended() { return g_ended.load(); }

void forget_session_end() {
  if (g_request.exchange(0) != 0 && g_bound_ours.load()) ::alarm(0);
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
