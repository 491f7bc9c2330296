// The end of the session by signal, each case in a child process of its own: the first request
// ends the session and later ones (a closed terminal sends its HUP twice) cut nothing; Ctrl+C is
// a request too; an end that gets stuck is still ended, by the first request's signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry.h"
#include "platform/window/end_session.h"
#include "support/scratch_folder.h"
#include "support/wait.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/registry.h"

namespace {

using platform::window::catch_end_session_signals;

// Runs `body` in a child with the end signals at their default, as a terminal starts a program;
// its exit status, or 128 and the signal's number when a signal ended it (-1 if it never ended).
template <class Body>
int in_child(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGALRM}) std::signal(signal, SIG_DFL);
    platform::window::forget_session_end();
    ::_exit(body());
  }
  if (pid < 0) return -1;
  int status = 0;
  if (!test_support::eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(EndSession, LaterRequestsCutNothingAndCtrlCIsARequestToo) {
  const std::vector<std::vector<int>> cases = {
      {SIGHUP, SIGHUP}, {SIGTERM, SIGTERM}, {SIGINT}, {SIGINT, SIGINT}, {SIGTERM, SIGHUP, SIGINT}};
  for (const std::vector<int>& signals : cases) {
    SCOPED_TRACE(::testing::PrintToString(signals));
    const int status = in_child([&] {
      catch_end_session_signals();
      for (int signal : signals) std::raise(signal);
      // What the message pump takes: the first request, once.
      if (platform::window::take_end_session_signal() != signals.front()) return 3;
      if (platform::window::take_end_session_signal() != 0) return 4;
      return platform::window::session_ended() ? 0 : 5;
    });
    EXPECT_EQ(status, 0);
  }
}

TEST(EndSession, AnIgnoredSignalStaysIgnored) {
  const int status = in_child([] {
    std::signal(SIGINT, SIG_IGN);
    catch_end_session_signals();
    std::raise(SIGINT);
    struct sigaction now = {};
    sigaction(SIGINT, nullptr, &now);
    return now.sa_handler == SIG_IGN && !platform::window::session_ended() ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

// Nobody takes the request (the program hangs): after the bound, the first request's signal ends
// the process as if it had not been caught.
TEST(EndSession, AStuckEndIsCutByTheFirstRequestsSignal) {
  for (int signal : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(signal);
    const int status = in_child([signal] {
      platform::window::set_end_session_bound(1);
      catch_end_session_signals();
      std::raise(signal);
      std::raise(SIGINT);
      for (;;) ::pause();
      return 0;
    });
    EXPECT_EQ(status, 128 + signal);
  }
}

// A save on a slow disk still writes: each bound that comes round finds progress and gives
// another. Once the writes stop, the next bound cuts the end.
TEST(EndSession, ASaveThatStillWritesIsGivenBoundAfterBound) {
  test_support::ScratchFolder folder;
  const std::string path = folder / "slow.dat";
  struct Case {
    const char* what;
    bool stops_writing;
    int status;
  };
  const Case cases[] = {{"the save ends after three bounds", false, 0},
                        {"the save gets stuck after three bounds", true, 128 + SIGTERM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int status = in_child([&] {
      HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      if (file == INVALID_HANDLE_VALUE) return 3;
      platform::window::set_end_session_bound(1);
      catch_end_session_signals();
      // Each bound comes round while the save waits between its writes: the bound's signal is
      // held while it writes, so a machine too busy to run it for a while decides nothing.
      sigset_t held, waiting;
      sigemptyset(&held);
      sigaddset(&held, SIGALRM);
      sigprocmask(SIG_BLOCK, &held, &waiting);
      sigdelset(&waiting, SIGALRM);
      std::raise(SIGTERM);
      for (int round = 0; round < 3; ++round) {
        DWORD written = 0;
        if (!WriteFile(file, "x", 1, &written, nullptr)) return 4;
        ::sigsuspend(&waiting);
      }
      if (c.stops_writing)
        for (;;) ::sigsuspend(&waiting);
      CloseHandle(file);
      return 0;
    });
    EXPECT_EQ(status, c.status);
  }
}

// The bound counts from the last write, not from the signal: the end is cut once the bound's
// looks, one a second, have found nothing written for the whole bound after the look that saw
// the last write, however late that write came.
TEST(EndSession, TheBoundCountsFromTheLastWrite) {
  test_support::ScratchFolder folder;
  const std::string path = folder / "slow.dat";
  constexpr unsigned kBound = 3;
  // The looks the child lived through after the one that found its last write, where the parent
  // reads them once the child is gone.
  void* page = ::mmap(nullptr, sizeof(unsigned), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  auto* looks_after = static_cast<std::atomic<unsigned>*>(page);
  for (int writes : {1, 5}) {
    SCOPED_TRACE(writes);
    new (page) std::atomic<unsigned>(0);
    const int status = in_child([&] {
      HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      if (file == INVALID_HANDLE_VALUE) return 3;
      platform::window::set_end_session_bound(kBound);
      catch_end_session_signals();
      // The bound's look runs only while the child waits, so each write is seen by the next look.
      sigset_t held, waiting;
      sigemptyset(&held);
      sigaddset(&held, SIGALRM);
      sigprocmask(SIG_BLOCK, &held, &waiting);
      sigdelset(&waiting, SIGALRM);
      std::raise(SIGTERM);
      for (int round = 0; round < writes; ++round) {
        DWORD written = 0;
        if (!WriteFile(file, "x", 1, &written, nullptr)) return 4;
        ::sigsuspend(&waiting);
      }
      for (;;) {
        ::sigsuspend(&waiting);
        looks_after->fetch_add(1);
      }
      return 0;
    });
    EXPECT_EQ(status, 128 + SIGTERM);
    // The look that saw the last write, then kBound - 1 quiet ones lived through; the next cuts.
    EXPECT_EQ(looks_after->load(), kBound - 1);
  }
  ::munmap(page, sizeof(unsigned));
}

// The bound looks once a second for as long as the end lasts, on whatever the program is doing
// then: a call it comes upon (a save's read or write, a wait) goes on as if it had not come.
TEST(EndSession, TheBoundsLooksInterruptNoCall) {
  const int status = in_child([] {
    platform::window::set_end_session_bound(100000);  // looks, but never cuts here
    catch_end_session_signals();
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return 3;
    const long reader = ::syscall(SYS_gettid);
    std::atomic<int> trouble{0};
    // The looks come to the reading thread alone: the writer starts with them held.
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &held, nullptr);
    std::thread writer([&] {
      // Once the reader waits in its read, two looks are seen coming (the bound's timer set again),
      // and only then the byte it waits for is written.
      const std::string in_call = "/proc/self/task/" + std::to_string(reader) + "/syscall";
      // The file says "running" while the thread runs outside any call (on a busy machine, often).
      for (;;) {
        std::ifstream file(in_call);
        std::string first;
        if (!(file >> first)) {
          trouble.store(7);
          break;
        }
        if (first != "running" && std::strtol(first.c_str(), nullptr, 10) == SYS_read) break;
        ::usleep(1000);
      }
      struct itimerval timer = {};
      ::getitimer(ITIMER_REAL, &timer);
      long left = timer.it_value.tv_sec * 1000000L + timer.it_value.tv_usec;
      for (int looks = 0; looks < 2 && trouble.load() == 0;) {
        ::usleep(1000);
        ::getitimer(ITIMER_REAL, &timer);
        const long now = timer.it_value.tv_sec * 1000000L + timer.it_value.tv_usec;
        if (now > left) ++looks;
        left = now;
      }
      if (::write(pipe_ends[1], "x", 1) != 1) trouble.store(8);
    });
    pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
    std::raise(SIGTERM);
    char byte = 0;
    const ssize_t n = ::read(pipe_ends[0], &byte, 1);
    const int error = errno;
    writer.join();
    if (trouble.load() != 0) return trouble.load();
    if (n == 1) return byte == 'x' ? 0 : 6;
    return error == EINTR ? 5 : 4;
  });
  EXPECT_EQ(status, 0) << "5: the bound's look broke off the read";
}

// The bound's signal held but while the caller waits for the bound's looks in `waiting`.
void hold_the_bounds_looks(sigset_t* waiting) {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGALRM);
  sigprocmask(SIG_BLOCK, &held, waiting);
  sigdelset(waiting, SIGALRM);
}

// The settings store writes with calls of its own, and they are the end's progress too: here the
// new settings file waits to replace the old one through all the bound's looks but the last, as a
// slow flush would hold it, and the rest of the end as long again. Neither is a whole bound, but
// together, with the settings' writes unseen between them, they are.
TEST(EndSession, ASlowSettingsSaveIsWaitedFor) {
  test_support::ScratchFolder folder;
  constexpr unsigned kBound = 3;
  const int status = in_child([&] {
    platform::registry::use_file_store(folder.path());
    platform::window::set_end_session_bound(kBound);
    catch_end_session_signals();
    sigset_t waiting;
    hold_the_bounds_looks(&waiting);
    const auto slow = [&] {
      for (unsigned look = 0; look + 1 < kBound; ++look) ::sigsuspend(&waiting);
    };
    platform::registry::set_before_replace_hook(slow);
    std::raise(SIGTERM);
    // As the session's end writes the settings: all at once.
    platform::registry::begin_batch();
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Stonebrook\\FernHollow", 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
      return 3;
    const DWORD muted = 1;
    if (RegSetValueExA(key, "Muted", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&muted), sizeof muted) != ERROR_SUCCESS)
      return 4;
    RegCloseKey(key);
    if (platform::registry::end_batch() != ERROR_SUCCESS) return 5;
    slow();
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_NE(test_support::ReadWholeFile(folder / "HKEY_CURRENT_USER.reg").find("\"Muted\"=dword:00000001"),
            std::string::npos);
}

// The end is stuck while another thread goes on writing: only the end's own writes keep it, so
// it is cut a bound after the signal. The writer runs every look of the bound, each right after a
// write of its own, so a bound that counted its writes would never cut.
TEST(EndSession, AStuckEndIsCutWhateverAnotherThreadWrites) {
  test_support::ScratchFolder folder;
  const std::string path = folder / "other.dat";
  const int status = in_child([&] {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 3;
    platform::window::set_end_session_bound(2);
    catch_end_session_signals();
    sigset_t waiting;
    hold_the_bounds_looks(&waiting);
    std::raise(SIGTERM);
    std::thread writer([&] {
      for (;;) {
        DWORD written = 0;
        if (!WriteFile(file, "x", 1, &written, nullptr)) ::_exit(4);
        ::sigsuspend(&waiting);
      }
    });
    writer.detach();
    for (;;) ::pause();
    return 0;
  });
  EXPECT_EQ(status, 128 + SIGTERM);
}

}  // namespace
