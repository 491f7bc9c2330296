// The game's executable, as a player runs it, meets a real fault: its main thread jumps to
// address 0 while it runs the game's code, a worker thread asleep in a wait does the same, or a
// SIGSEGV comes from outside. It starts itself again as the helper that writes "crash.txt" and
// whose window shows the report; the headless display of each process notes the windows that
// come up. Beside it, the starts a player meets without a display, and the session's end of a
// headless run.
#include <gtest/gtest.h>
#include <signal.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sched.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/crash_report_modules.h"
#include "support/scratch_folder.h"
#include "support/start_program.h"
#include "staged_game.h"
#include "support/wait.h"

namespace {

namespace fs = std::filesystem;

// Whether the text is well-formed UTF-8 (no overlong forms, surrogates or code points above
// U+10FFFF).
bool is_utf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    const int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || text.size() - i <= static_cast<size_t>(extra)) return false;
    unsigned long cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    static const unsigned long kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

// Each whole line of the shown-windows file: process id, then title.
std::multimap<pid_t, std::string> windows_shown(const std::string& path) {
  std::multimap<pid_t, std::string> shown;
  const std::string text = test_support::ReadWholeFile(path);
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    const size_t space = line.find(' ');
    if (space == std::string::npos || space == 0) continue;
    shown.emplace(static_cast<pid_t>(std::stol(line.substr(0, space))), line.substr(space + 1));
  }
  return shown;
}

// Whether an address lies in the executable code of the program at `path` in the process.
bool in_program_code(pid_t pid, const std::string& path, unsigned long long address) {
  std::istringstream maps(test_support::ReadWholeFile("/proc/" + std::to_string(pid) + "/maps"));
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long long from = 0, to = 0;
    char perms[8] = {};
    if (std::sscanf(line.c_str(), "%llx-%llx %7s", &from, &to, perms) != 3 || perms[2] != 'x') continue;
    if (line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0 &&
        address >= from && address < to)
      return true;
  }
  return false;
}

// Makes the game's main thread fault as a bug in its own code would: stopped while it runs the
// program's own code (not the C library's or the allocator's, whose locks the report would then
// wait on), it is sent to address 0. True once done.
bool fault_in_program_code(pid_t pid, const std::string& program) {
  if (::ptrace(PTRACE_ATTACH, pid, nullptr, nullptr) != 0) return false;
  int status = 0;
  if (::waitpid(pid, &status, __WALL) != pid || !WIFSTOPPED(status)) return false;
  user_regs_struct regs{};
  bool sent = false;
  if (::ptrace(PTRACE_GETREGS, pid, nullptr, &regs) == 0 && in_program_code(pid, program, regs.rip)) {
    regs.rip = 0;
    sent = ::ptrace(PTRACE_SETREGS, pid, nullptr, &regs) == 0;
  }
  ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
  return sent;
}

// Makes a worker thread of the game that sleeps in a futex wait (a lock or a condition) fault at
// address 0 as it wakes. True once done.
bool fault_in_sleeping_worker(pid_t pid) {
  DIR* tasks = ::opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
  if (!tasks) return false;
  std::vector<pid_t> workers;
  while (dirent* entry = ::readdir(tasks)) {
    const pid_t tid = static_cast<pid_t>(std::atol(entry->d_name));
    if (tid <= 0 || tid == pid) continue;
    std::istringstream syscall(
        test_support::ReadWholeFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/syscall"));
    long number = -1;
    if (syscall >> number && number == SYS_futex) workers.push_back(tid);
  }
  ::closedir(tasks);
  for (pid_t tid : workers) {
    if (::ptrace(PTRACE_ATTACH, tid, nullptr, nullptr) != 0) continue;
    int status = 0;
    if (::waitpid(tid, &status, __WALL) != tid || !WIFSTOPPED(status)) continue;
    user_regs_struct regs{};
    bool sent = false;
    // Still in the wait: no restart of the call, straight to address 0.
    if (::ptrace(PTRACE_GETREGS, tid, nullptr, &regs) == 0 && static_cast<long>(regs.orig_rax) == SYS_futex) {
      regs.orig_rax = static_cast<unsigned long long>(-1);
      regs.rip = 0;
      sent = ::ptrace(PTRACE_SETREGS, tid, nullptr, &regs) == 0;
    }
    ::ptrace(PTRACE_DETACH, tid, nullptr, nullptr);
    if (sent) return true;
  }
  return false;
}

// Sends SIGSEGV to a worker thread of the game that sleeps in a futex wait, inside the C
// library. True once sent.
bool signal_sleeping_worker(pid_t pid) {
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    const pid_t tid = static_cast<pid_t>(std::atol(entry.path().filename().c_str()));
    if (tid <= 0 || tid == pid) continue;
    std::istringstream syscall(test_support::ReadWholeFile(entry.path() / "syscall"));
    long number = -1;
    if (syscall >> number && number == SYS_futex) return ::syscall(SYS_tgkill, pid, tid, SIGSEGV) == 0;
  }
  return false;
}

// The names made, removed or moved in every folder below the roots while it lives: a file made
// and removed again leaves the folders as they were, but shows here.
class NameChanges {
 public:
  explicit NameChanges(const std::vector<std::string>& roots) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    for (const std::string& root : roots) {
      watch_(root);
      for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_directory() && !entry.is_symlink()) watch_(entry.path());
    }
  }
  ~NameChanges() {
    if (fd_ >= 0) ::close(fd_);
  }
  NameChanges(const NameChanges&) = delete;
  NameChanges& operator=(const NameChanges&) = delete;

  bool watching() const { return fd_ >= 0 && every_folder_; }

  // Each change so far: "made", "removed" or "moved", then the path.
  std::vector<std::string> changes() {
    std::vector<std::string> found;
    alignas(inotify_event) char buffer[64 * 1024];
    ssize_t n = 0;
    while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) {
      for (const char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        at += sizeof(inotify_event) + event->len;
        if (event->mask & IN_Q_OVERFLOW) found.push_back("lost some changes");
        const auto folder = folders_.find(event->wd);
        if (folder == folders_.end() || event->len == 0) continue;
        const char* what = (event->mask & IN_CREATE) ? "made " : (event->mask & IN_DELETE) ? "removed " : "moved ";
        found.push_back(what + folder->second + "/" + event->name);
      }
    }
    return found;
  }

 private:
  void watch_(const std::string& folder) {
    const int wd = ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO);
    if (wd < 0) every_folder_ = false;
    else folders_[wd] = folder;
  }

  int fd_;
  bool every_folder_ = true;
  std::map<int, std::string> folders_;
};

// An X display of the test's own, at a number no server holds, kept by a lock file naming this
// process as an X server keeps its own, so that none takes it meanwhile. Its socket is left behind
// by a server that is gone (a connection to it is refused), or held by one that takes each
// connection and never answers, or by one that answers each with a refusal, as a server refuses a
// client without its authorization.
class TestXServer {
 public:
  enum Kind { gone, silent, refusing };
  static constexpr char kRefusal[] = "Authorization required, but no authorization protocol specified\n";

  explicit TestXServer(Kind kind) : kind_(kind) {
    const char* const sockets = "/tmp/.X11-unix";
    if (::mkdir(sockets, 0777) == 0) ::chmod(sockets, 01777);
    for (int number = 600; number < 1000 && display_.empty(); ++number) {
      const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
      const std::string socket = std::string(sockets) + "/X" + std::to_string(number);
      const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
      if (fd < 0) continue;
      char owner[16];
      const int length = std::snprintf(owner, sizeof owner, "%10d\n", static_cast<int>(::getpid()));
      const bool noted = ::write(fd, owner, static_cast<size_t>(length)) == length;
      ::close(fd);
      sockaddr_un address = {};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
      const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const bool left = noted && listener >= 0 && ::access(socket.c_str(), F_OK) != 0 &&
                        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                        ::listen(listener, 4) == 0;
      if (!left || kind == gone) {
        if (listener >= 0) ::close(listener);
      } else {
        listener_ = listener;
      }
      if (!left) {
        ::unlink(lock.c_str());
        continue;
      }
      lock_ = lock;
      socket_ = socket;
      display_ = ":" + std::to_string(number);
    }
    if (listener_ >= 0 && ::pipe2(stop_, O_CLOEXEC) == 0) server_ = std::thread([this] { serve_(); });
  }
  ~TestXServer() {
    if (server_.joinable()) {
      ::close(stop_[1]);
      server_.join();
      ::close(stop_[0]);
    }
    for (const int fd : taken_) ::close(fd);
    if (listener_ >= 0) ::close(listener_);
    if (display_.empty()) return;
    ::unlink(socket_.c_str());
    ::unlink(lock_.c_str());
  }
  TestXServer(const TestXServer&) = delete;
  TestXServer& operator=(const TestXServer&) = delete;

  // "" when none could be made.
  const std::string& display() const { return display_; }

 private:
  // Takes connections until the test ends: each held open unanswered, or sent the refusal once
  // its setup request is in.
  void serve_() {
    for (;;) {
      pollfd ready[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (::poll(ready, 2, -1) < 0 && errno != EINTR) return;
      if (ready[1].revents) return;
      if (!(ready[0].revents & POLLIN)) continue;
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      taken_.push_back(client);
      if (kind_ == refusing) refuse_(client);
    }
  }

  // The setup request (its 12 bytes, then the authorization's name and data, each padded to 4),
  // answered with a failed setup.
  static void refuse_(int client) {
    unsigned char head[12];
    if (!read_all_(client, head, sizeof head)) return;
    const bool big = head[0] == 'B';
    auto u16 = [big](const unsigned char* p) { return big ? p[0] << 8 | p[1] : p[1] << 8 | p[0]; };
    const size_t rest = static_cast<size_t>((u16(head + 6) + 3) / 4 * 4 + (u16(head + 8) + 3) / 4 * 4);
    std::vector<unsigned char> authorization(rest);
    if (rest > 0 && !read_all_(client, authorization.data(), rest)) return;
    const std::string reason = kRefusal;
    const size_t words = (reason.size() + 3) / 4;
    std::string reply = {'\0', static_cast<char>(reason.size()), 0, 0, 0, 0, 0, 0};
    auto put16 = [big, &reply](size_t at, size_t value) {
      reply[at + (big ? 0 : 1)] = static_cast<char>(value >> 8);
      reply[at + (big ? 1 : 0)] = static_cast<char>(value & 0xFF);
    };
    put16(2, 11);
    put16(6, words);
    reply += reason;
    reply.resize(8 + words * 4, '\0');
    (void)!::write(client, reply.data(), reply.size());
  }

  static bool read_all_(int fd, unsigned char* into, size_t size) {
    for (size_t got = 0; got < size;) {
      const ssize_t n = ::read(fd, into + got, size - got);
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
    return true;
  }

  Kind kind_;
  std::string display_, lock_, socket_;
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  std::vector<int> taken_;
  std::thread server_;
};

class CrashWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty());
    test_support::stage_game(scratch_, run_);
    ASSERT_TRUE(fs::exists(run_ + "/fernhollow"));
  }

  void TearDown() override {
    for (pid_t pid : {helper_, game_})
      if (pid > 0) ::kill(pid, SIGKILL);
    if (game_ > 0) ::waitpid(game_, nullptr, 0);
  }

  // The game's error output goes to `errors` when given; `extra` joins its environment (over the
  // test's own folders) and `switches` follow the program's name.
  pid_t start_game(const std::string& errors = std::string(), const std::map<std::string, std::string>& extra = {},
                   const std::vector<std::string>& switches = {}) {
    std::map<std::string, std::string> own = test_support::player_environment(scratch_);
    own["PLATFORM_BACKEND"] = "headless";
    own["PLATFORM_HEADLESS_SHOWN"] = shown_;
    for (const auto& [name, value] : extra) own[name] = value;
    // Root writes to any folder whatever its mode: where it may, the run folder is mounted
    // read-only for the game (and its helper) alone. Elsewhere the comparison of the run
    // folder's files still shows any write.
    auto in_child = [this] {
      // As from a terminal, whatever this test inherited: the session's signals at their default.
      for (int signal : {SIGTERM, SIGHUP, SIGINT}) std::signal(signal, SIG_DFL);
      if (read_only_run_ && ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
          ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
          ::mount(run_.c_str(), run_.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0)
        ::mount(nullptr, run_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
    };
    return test_support::start_program(run_ + "/fernhollow", run_, own, switches, errors, in_child,
                                       left_out_);
  }

  // Starts the game and waits for its window.
  void start_game_to_its_window(const std::map<std::string, std::string>& extra = {}) {
    game_ = start_game(std::string(), extra);
    ASSERT_GT(game_, 0);
    ASSERT_TRUE(test_support::eventually([&] { return windows_shown(shown_).count(game_) > 0; }))
        << "the game never showed its window";
  }

  // After the fault: the helper's window with the report of an access violation, saved in the
  // player's state folder; once the window is gone, the game ends by its SIGSEGV. The report and
  // the faulting game's memory map are kept for further checks. The game's own part of the report
  // comes when the faulting thread holds no lock that part needs.
  void expect_crash_window_then_the_end(std::string* report, bool with_the_games_part = true) {
    ASSERT_NO_FATAL_FAILURE(expect_crash_window(report, with_the_games_part));
    ASSERT_NO_FATAL_FAILURE(close_crash_window_and_expect_the_end());
  }

  void expect_crash_window(std::string* report, bool with_the_games_part = true) {
    std::string title;
    ASSERT_TRUE(test_support::eventually([&] {
      for (const auto& [pid, shown_title] : windows_shown(shown_)) {
        if (pid == game_) continue;
        helper_ = pid;
        title = shown_title;
        return true;
      }
      return false;
    })) << "no crash window came up";
    EXPECT_EQ(title, "Fatal Error!");
    // The game waits for the window: its map is the one it faulted with.
    maps_ = test_support::ReadWholeFile("/proc/" + std::to_string(game_) + "/maps");
    *report = test_support::ReadWholeFile(report_folder_ + "/crash.txt");
    const std::string first = "Exception: Access Violation (code 0xc0000005) at address ";
    EXPECT_EQ(report->compare(0, first.size(), first), 0) << *report;
    if (with_the_games_part) {
      EXPECT_NE(report->find("\r\r\nPrimary ThreadId: "), std::string::npos) << *report;
    }
  }

  // The crashed game waits for the window; once it is gone, the game ends by its fault.
  void close_crash_window_and_expect_the_end() {
    ASSERT_EQ(::kill(helper_, SIGTERM), 0);
    helper_ = -1;
    int status = 0;
    pid_t ended = -1;
    while ((ended = ::waitpid(game_, &status, 0)) < 0 && errno == EINTR) {
    }
    ASSERT_EQ(ended, game_);
    game_ = -1;
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  }

  // A start that shows its first frames and quits by itself; its exit status.
  int run_game_until_it_quits(const std::map<std::string, std::string>& extra = {}) {
    std::map<std::string, std::string> environment{{"PLATFORM_SMOKE_FRAMES", "30"}};
    environment.insert(extra.begin(), extra.end());
    return exit_status_of(start_game(std::string(), environment));
  }

  // The status a start ended with; -1 when a signal ended it.
  static int exit_status_of(pid_t pid) {
    int status = 0;
    pid_t ended = -1;
    while ((ended = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    return ended == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The status a start ended with, 128 and the signal's number for a signal (as a shell tells it),
  // -2 when it did not end within the guard (it is then killed).
  static int status_once_ended(pid_t pid) {
    int status = 0;
    if (!test_support::eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return -2;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Every file below a folder, with the digest of its bytes (the staged executable is large).
  static std::map<std::string, std::string> files_in(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file()) files[entry.path().string()] = test_support::FileDigest(entry.path());
    return files;
  }

  test_support::ScratchFolder scratch_{"fh-crash-window"};
  const std::string run_ = scratch_ / "game";
  const std::string shown_ = scratch_ / "shown.txt";
  // Where the player's state goes: the crash report, the dump and the logs.
  const std::string state_ = scratch_ / "state/Stonebrook/FernHollow";
  // Where the crash report is looked for.
  std::string report_folder_ = state_;
  std::string maps_;
  // The game runs from a run folder it cannot write to.
  bool read_only_run_ = false;
  // Names left out of the game's environment.
  std::set<std::string> left_out_;
  pid_t game_ = -1;
  pid_t helper_ = -1;
};

TEST_F(CrashWindowTest, ASegmentationFaultShowsTheFatalErrorWindowFromTheHelper) {
  ASSERT_NO_FATAL_FAILURE(start_game_to_its_window());
  const std::string program = fs::canonical(run_ + "/fernhollow");
  ASSERT_TRUE(test_support::eventually([&] { return fault_in_program_code(game_, program); }))
      << "the game's main thread was never found in its own code";
  std::string report;
  ASSERT_NO_FATAL_FAILURE(expect_crash_window_then_the_end(&report));
  EXPECT_NE(report.find(" fernhollow", report.find("Logical Address")), std::string::npos)
      << "the stack goes through the game's code\n" << report;
  // Each address the report names lies in that module by the faulting game's map.
  test_support::expect_modules_as_mapped(report, maps_);
}

// A signal that lands while a worker sleeps inside the C library's wait: the report names the
// library that holds the address, as the game's map has it, not the game.
TEST_F(CrashWindowTest, AFaultInsideALibraryIsNamedByThatLibrary) {
  ASSERT_NO_FATAL_FAILURE(start_game_to_its_window());
  ASSERT_TRUE(test_support::eventually([&] { return signal_sleeping_worker(game_); }))
      << "no worker thread of the game was found asleep in a wait";
  std::string report;
  ASSERT_NO_FATAL_FAILURE(expect_crash_window_then_the_end(&report, false));
  const std::string module = test_support::expect_modules_as_mapped(report, maps_);
  EXPECT_NE(module.find(".so"), std::string::npos) << report;
}

// An installed game's folder cannot be written to: the report, the dump and the logs go to the
// player's state folder, nothing lands beside the executable, and the crashed run's log, which
// names its report, stays there through the next starts.
TEST_F(CrashWindowTest, AReadOnlyRunFolderLosesNothingAndTheCrashedRunsLogIsKept) {
  // Every record passes: each start writes its log, and rewriting it keeps one earlier copy.
  std::ofstream(run_ + "/fernhollow.log.ini") << "[!] +*\n[*] +*\n";
  const std::map<std::string, std::string> staged = files_in(run_);
  const auto read_only = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  for (const auto& entry : fs::recursive_directory_iterator(run_))
    fs::permissions(entry.path(), read_only, fs::perm_options::remove);
  fs::permissions(run_, read_only, fs::perm_options::remove);
  read_only_run_ = true;

  ASSERT_NO_FATAL_FAILURE(start_game_to_its_window());
  const std::string program = fs::canonical(run_ + "/fernhollow");
  ASSERT_TRUE(test_support::eventually([&] { return fault_in_program_code(game_, program); }))
      << "the game's main thread was never found in its own code";
  std::string report;
  ASSERT_NO_FATAL_FAILURE(expect_crash_window(&report));
  // Before it ends, the crashed game names the report in its log and keeps the log.
  const std::string kept = state_ + "/fernhollow.crash.log";
  const std::string names_report = "\nCrash report: " + state_ + "/crash.txt\n";
  EXPECT_TRUE(test_support::eventually(
      [&] { return test_support::ReadWholeFile(kept).find(names_report) != std::string::npos; }))
      << test_support::ReadWholeFile(kept);
  ASSERT_NO_FATAL_FAILURE(close_crash_window_and_expect_the_end());
  EXPECT_FALSE(test_support::ReadWholeFile(state_ + "/fernhollow.dmp").empty());
  // The crashed run's own records, not just the line.
  const std::string crashed_log = test_support::ReadWholeFile(kept);
  EXPECT_NE(crashed_log.find("[quern.io] '"), std::string::npos) << crashed_log;

  // Two more starts, each rewriting the log: the crashed run's stays as it was.
  for (int start = 0; start < 2; ++start) EXPECT_EQ(run_game_until_it_quits(), 0) << "start " << start;
  EXPECT_EQ(test_support::ReadWholeFile(kept), crashed_log);
  EXPECT_FALSE(test_support::ReadWholeFile(state_ + "/fernhollow.log").empty());
  EXPECT_FALSE(test_support::ReadWholeFile(state_ + "/fernhollow.prev.log").empty());
  EXPECT_FALSE(test_support::ReadWholeFile(state_ + "/d3d.log").empty());
  EXPECT_FALSE(test_support::ReadWholeFile(state_ + "/mem_leaks.txt").empty());
  EXPECT_EQ(files_in(run_), staged);
}

// A thread asleep in a wait holds no lock of the window layer or the waits: the report must not
// need one either.
TEST_F(CrashWindowTest, AFaultOnASleepingWorkerThreadShowsTheWindow) {
  ASSERT_NO_FATAL_FAILURE(start_game_to_its_window());
  ASSERT_TRUE(test_support::eventually([&] { return fault_in_sleeping_worker(game_); }))
      << "no worker thread of the game was found asleep in a wait";
  std::string report;
  ASSERT_NO_FATAL_FAILURE(expect_crash_window_then_the_end(&report));
  EXPECT_NE(report.find("at address 00000000 in thread "), std::string::npos) << report;
}

// Whatever thread the signal lands on, in whatever it is doing (the allocator's lock held, say:
// the report then comes without the game's part).
TEST_F(CrashWindowTest, ASegvSentFromOutsideShowsTheWindow) {
  ASSERT_NO_FATAL_FAILURE(start_game_to_its_window());
  ASSERT_EQ(::kill(game_, SIGSEGV), 0);
  std::string report;
  ASSERT_NO_FATAL_FAILURE(expect_crash_window_then_the_end(&report, false));
}

// A second start while the game runs ends at once with status 0 and says why: the running game
// brought its window to the front. The first one's threads are already running in it (the
// resource loaders): its end must not pull their state away from under them. With logging on, the
// running game's logs stay where they are: the second start writes and moves nothing.
TEST_F(CrashWindowTest, ASecondStartEndsAtOnceAndCleanly) {
  std::ofstream(run_ + "/fernhollow.log.ini") << "[!] +*\n[*] +*\n";
  ASSERT_NO_FATAL_FAILURE(start_game_to_its_window());
  auto names = [&] {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(state_)) found.insert(entry.path().filename().string());
    return found;
  };
  const std::set<std::string> before = names();
  ASSERT_TRUE(before.count("fernhollow.log") && before.count("d3d.log")) << "the running game's logs";
  const std::string errors = scratch_ / "second.err";
  const pid_t second = start_game(errors);
  ASSERT_GT(second, 0);
  EXPECT_EQ(exit_status_of(second), 0);
  EXPECT_EQ(names(), before) << "the second start wrote or moved a file of the running game's";
  const std::string text = test_support::ReadWholeFile(errors);
  EXPECT_NE(text.find("Fern Hollow is already running: its window was brought to the front\n"), std::string::npos)
      << text;
  // Nothing it made is left over at its end.
  EXPECT_EQ(text.find("d3d9:"), std::string::npos) << text;
  EXPECT_EQ(text.find("AddressSanitizer"), std::string::npos) << text;
  EXPECT_EQ(text.find("runtime error"), std::string::npos) << text;
  EXPECT_TRUE(windows_shown(shown_).count(second) == 0) << "the second start showed a window";
}

// The single-instance lock is held but nobody answers: a lock some other process holds, or a game
// that hangs (stopped here). The start fails and says so, whichever it is, naming the process that
// holds the lock so that the player can end it. The advice, followed as written, ends the stopped
// game and the next start opens.
TEST_F(CrashWindowTest, AStartThatCannotReachTheRunningGameFailsAndSaysSo) {
  const std::string lock = scratch_ / "run/FernHollowMutex.lock";
  std::string text;
  auto expect_failed_start = [&](const char* which, pid_t holder, const std::string& state,
                                 const std::string& advice) {
    const std::string errors = scratch_ / "second.err";
    const pid_t start = start_game(errors);
    ASSERT_GT(start, 0);
    EXPECT_EQ(exit_status_of(start), 1) << which;
    text = test_support::ReadWholeFile(errors);
    EXPECT_NE(text.find("Fern Hollow is already running for this user but did not answer"), std::string::npos)
        << which << "\n" << text;
    const std::string id = std::to_string(holder);
    EXPECT_NE(text.find("Process " + id + " holds its lock " + lock + state +
                        "; if no window of Fern Hollow is open, end that process (" + advice + ")\n"),
              std::string::npos)
        << which << "\n" << text;
    EXPECT_EQ(text.find("d3d9:"), std::string::npos) << text;
    EXPECT_TRUE(windows_shown(shown_).count(start) == 0) << which << ": the start showed a window";
  };
  const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(fd, F_SETLK, &whole), 0);
  const std::string self = std::to_string(::getpid());
  expect_failed_start("a lock held elsewhere", ::getpid(), "", "kill " + self);
  ::close(fd);

  ASSERT_NO_FATAL_FAILURE(start_game_to_its_window());
  ASSERT_EQ(::kill(game_, SIGSTOP), 0);
  const std::string id = std::to_string(game_);
  expect_failed_start("a game that hangs", game_, " and is stopped", "kill " + id + "; kill -CONT " + id);
  // The advice as the start gave it, each command run as a shell would: "kill [-SIGNAL] <pid>",
  // TERM by default.
  const std::string opening = "end that process (";
  const size_t from = text.find(opening);
  ASSERT_NE(from, std::string::npos) << text;
  const size_t to = text.find(")\n", from);
  ASSERT_NE(to, std::string::npos) << text;
  const std::map<std::string, int> signals{{"TERM", SIGTERM}, {"CONT", SIGCONT}};
  std::istringstream commands(text.substr(from + opening.size(), to - from - opening.size()));
  std::string command;
  while (std::getline(commands, command, ';')) {
    std::istringstream words(command);
    std::string word;
    int signal = SIGTERM;
    pid_t target = 0;
    while (words >> word) {
      if (word == "kill") continue;
      if (word[0] == '-') signal = signals.at(word.substr(1));
      else target = static_cast<pid_t>(std::stol(word));
    }
    ASSERT_EQ(::kill(target, signal), 0) << command;
  }
  int status = 0;
  const bool ended = test_support::eventually([&] { return ::waitpid(game_, &status, WNOHANG) == game_; });
  if (!ended) ::kill(game_, SIGCONT);
  ASSERT_TRUE(ended) << "the stopped game did not end by the advice";
  game_ = -1;
  ASSERT_NO_FATAL_FAILURE(start_game_to_its_window());
}

// With the game running, the command line still comes first: a bad switch fails its start with
// the box and status 2 (not "already running" and 0), and a screen saver's start, which is not
// held to one instance, goes on to show its window.
TEST_F(CrashWindowTest, WithTheGameRunningTheCommandLineStillComesFirst) {
  ASSERT_NO_FATAL_FAILURE(start_game_to_its_window());
  const std::string errors = scratch_ / "bad.err";
  const pid_t bad = start_game(errors, {}, {"-record", "-bogus=1", "-screensaver"});
  ASSERT_GT(bad, 0);
  EXPECT_EQ(exit_status_of(bad), 2);
  const std::string text = test_support::ReadWholeFile(errors);
  EXPECT_NE(text.find("--- message box \"FATAL ERROR\" (type 0x00000010) ---\n"
                      "Invalid command line parameter: -bogus\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("already running"), std::string::npos) << text;

  const pid_t saver = start_game(scratch_ / "saver.err", {}, {"-screensaver"});
  ASSERT_GT(saver, 0);
  const bool shown = test_support::eventually([&] {
    return windows_shown(shown_).count(saver) > 0 || ::waitpid(saver, nullptr, WNOHANG) == saver;
  });
  EXPECT_TRUE(shown && windows_shown(shown_).count(saver) > 0)
      << "the screen saver's start ended before its window\n" << test_support::ReadWholeFile(scratch_ / "saver.err");
  ::kill(saver, SIGKILL);
  ::waitpid(saver, nullptr, 0);
}

// A screen saver started beside the game with logging on runs as the game's guest: the logs the
// game has open keep their names, the recording of the run before stays, and the saver writes none
// of the player's files (the settings, the user configuration, the players' records, the resource
// state) nor any file the game keeps about its runs.
TEST_F(CrashWindowTest, AScreenSaverBesideTheGameMovesAndWritesNothingOfTheGames) {
  std::ofstream(run_ + "/fernhollow.log.ini") << "[!] +*\n[*] +*\n";
  const std::map<std::string, std::string> settings_file{{"PLATFORM_REGISTRY", "file"}};
  // The run before leaves its recording, its report and the player's files.
  ASSERT_EQ(run_game_until_it_quits(settings_file), 0);
  ASSERT_NO_FATAL_FAILURE(start_game_to_its_window(settings_file));
  // The logs in the state folder the game writes into.
  auto open_logs = [&] {
    std::set<std::string> logs;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(game_) + "/fd")) {
      std::error_code error;
      const fs::path target = fs::read_symlink(entry.path(), error);
      if (!error && target.extension() == ".log" && target.parent_path() == state_) logs.insert(target.string());
    }
    return logs;
  };
  // Each file by its inode, its time of change and its bytes: one written again, even with the
  // same bytes, shows.
  auto files = [&] {
    std::map<std::string, std::string> found;
    auto note = [&](const fs::path& path) {
      struct stat status = {};
      if (::stat(path.c_str(), &status) != 0) return;
      found[path.string()] = std::to_string(status.st_ino) + " " + std::to_string(status.st_mtim.tv_sec) + "." +
                             std::to_string(status.st_mtim.tv_nsec) + " " + test_support::ReadWholeFile(path);
    };
    for (const char* home : {"data", "config"})
      for (const auto& entry : fs::recursive_directory_iterator(scratch_ / home))
        if (entry.is_regular_file()) note(entry.path());
    for (const char* own : {"loomapp.dmo", "prev_loomapp.dmo", "mem_leaks.txt", "fernhollow.prev.log", "d3d.prev.log"})
      note(state_ + "/" + own);
    return found;
  };
  const std::set<std::string> logs = open_logs();
  ASSERT_EQ(logs, (std::set<std::string>{state_ + "/d3d.log", state_ + "/fernhollow.log"}));
  const std::map<std::string, std::string> before = files();
  for (const char* kept : {"config/Stonebrook/FernHollow/HKEY_CURRENT_USER.reg", "state/Stonebrook/FernHollow/loomapp.dmo"})
    ASSERT_TRUE(before.count(scratch_ / kept)) << kept;

  std::map<std::string, std::string> saver_run = settings_file;
  saver_run["PLATFORM_SMOKE_FRAMES"] = "30";
  const std::string errors = scratch_ / "saver.err";
  const pid_t saver = start_game(errors, saver_run, {"-screensaver"});
  ASSERT_GT(saver, 0);
  EXPECT_EQ(exit_status_of(saver), 0) << test_support::ReadWholeFile(errors);
  EXPECT_EQ(open_logs(), logs) << "the screen saver moved the game's logs";
  const std::map<std::string, std::string> after = files();
  for (const auto& [path, identity] : after) {
    const auto was = before.find(path);
    EXPECT_TRUE(was != before.end() && was->second == identity) << "the screen saver wrote " << path;
  }
  EXPECT_EQ(after.size(), before.size());
}

// A lone screen saver, first in a fresh account, then with a player (whose record it cannot read)
// and numbered recordings in the current folder, before and after its whole command line is
// accepted: it makes, writes, moves and deletes nothing of the player's or the game's, not even a
// file or a folder that it takes away again. Only its messages go to "ScrError.txt" in the state
// folder, when that folder is there, which is therefore left out; in the fresh account the one new
// name is the instance lock in the runtime folder, which a screen saver holds too. The cache of
// decoded sounds and the installation id are taken away first, so that a saver that made them shows.
TEST_F(CrashWindowTest, AScreenSaverWithAPlayerOrNoneWritesNothingAndActsOnNoSwitchBeforeItsLineIsAccepted) {
  std::ofstream(run_ + "/fernhollow.log.ini") << "[!] +*\n[*] +*\n";
  const std::map<std::string, std::string> settings_file{{"PLATFORM_REGISTRY", "file"}};
  std::map<std::string, std::string> saver_run = settings_file;
  saver_run["PLATFORM_SMOKE_FRAMES"] = "30";
  const std::string saver_errors = state_ + "/ScrError.txt";
  const std::vector<std::string> folders{scratch_ / "home", scratch_ / "data", scratch_ / "config", scratch_ / "state",
                                         scratch_ / "run",  scratch_ / "tmp",  run_};
  // Every file of the player's folders and of the game's: its size, time of change and bytes.
  auto files = [&] {
    std::map<std::string, std::string> found;
    for (const std::string& folder : folders)
      for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat status = {};
        if (entry.path() == saver_errors || ::lstat(entry.path().c_str(), &status) != 0) continue;
        // A folder's time changes with the names in it, which are compared one by one.
        if (S_ISDIR(status.st_mode)) {
          found[entry.path().string()] = "folder";
          continue;
        }
        found[entry.path().string()] =
            std::to_string(status.st_size) + " " + std::to_string(status.st_mtim.tv_sec) + "." +
            std::to_string(status.st_mtim.tv_nsec) + " " +
            test_support::FileDigest(entry.path());
      }
    return found;
  };
  struct Start {
    std::vector<std::string> switches;
    int status;
    const char* told;  // in "ScrError.txt"
  };
  // One start of the saver: nothing changed but the names that may be made.
  auto expect_nothing_written = [&](const Start& start, const std::set<std::string>& may_be_made) {
    std::string line;
    for (const std::string& s : start.switches) line += s + " ";
    SCOPED_TRACE(line);
    const std::map<std::string, std::string> before = files();
    NameChanges names(folders);
    ASSERT_TRUE(names.watching());
    const std::string errors = scratch_ / "saver.err";
    const pid_t saver = start_game(errors, saver_run, start.switches);
    ASSERT_GT(saver, 0);
    EXPECT_EQ(exit_status_of(saver), start.status) << test_support::ReadWholeFile(errors);
    EXPECT_NE(test_support::ReadWholeFile(saver_errors).find(start.told), std::string::npos)
        << test_support::ReadWholeFile(saver_errors);
    for (const std::string& change : names.changes())
      EXPECT_TRUE(change == "made " + saver_errors || (change.rfind("made ", 0) == 0 && may_be_made.count(change.substr(5))))
          << "the screen saver " << change;
    const std::map<std::string, std::string> after = files();
    for (const auto& [path, identity] : before) {
      const auto now = after.find(path);
      EXPECT_TRUE(now != after.end()) << "the screen saver deleted or moved " << path;
      if (now != after.end()) {
        EXPECT_EQ(now->second, identity) << "the screen saver changed " << path;
      }
    }
    for (const auto& [path, identity] : after)
      EXPECT_TRUE(before.count(path) || may_be_made.count(path)) << "the screen saver made " << path;
  };

  // A fresh account: the player's folders are empty.
  for (const std::string& folder : folders) {
    if (folder == run_) continue;
    ASSERT_TRUE(fs::is_empty(folder)) << folder;
  }
  expect_nothing_written({{"-screensaver"}, 0, ""}, {scratch_ / "run/FernHollowMutex.lock"});

  ASSERT_EQ(run_game_until_it_quits(settings_file), 0);
  const std::string player = scratch_ / "data/Stonebrook/FernHollow/stonebrook";
  fs::remove_all(state_ + "/cached");
  fs::remove_all(player + "/guid_path");
  // "ann" and "bob", whose record cannot be read; "bob" logged in last, and the saver logs him in.
  const std::string stream_header("quern::io::Stream\x02\x00\x00\x00", 21);
  auto le32 = [](uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  auto text = [&](const std::string& t) { return le32(static_cast<uint32_t>(t.size())) + t; };
  auto write = [](const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  };
  const std::string list = stream_header + le32(2) + le32(2) + text("ann") + text("0") + text("bob") + text("1");
  // The same list damaged: a third record names a folder outside the profiles.
  const std::string damaged_list = stream_header + le32(2) + le32(3) + text("ann") + text("0") + text("bob") +
                                   text("1") + text("eve") + text("../2");
  write(player + "/profiles/0/user.dat", stream_header + le32(0) + le32(0));
  write(player + "/profiles/1/user.dat", "garbage!");
  write(player + "/profiles/last_logged_user.dat", stream_header + text("bob"));
  // As many as "-recnum" keeps by default: with or without a count, the oldest would go.
  for (const char* recording : {"loomapp1.dmo", "loomapp2.dmo", "loomapp3.dmo", "loomapp4.dmo", "loomapp5.dmo"})
    write(run_ + "/" + recording, recording);

  struct PlayerStart {
    Start start;
    const std::string& players;
  };
  const PlayerStart starts[] = {
      {{{"-screensaver", "-recnum", "1"}, 2, "Invalid command line parameter: 1"}, list},
      {{{"-recnum=1", "-screensaver", "-bogus"}, 2, "Invalid command line parameter: -bogus"}, list},
      // Accepted: it runs and logs the player in, whose record it cannot read. The players' notices
      // show in the game's own box.
      {{{"-screensaver", "-recnum=1"}, 0, ""}, list},
      {{{"-screensaver"}, 0, ""}, damaged_list},
  };
  for (const PlayerStart& start : starts) {
    write(player + "/profiles/users.id", start.players);
    ASSERT_TRUE(fs::exists(run_ + "/loomapp1.dmo"));
    expect_nothing_written(start.start, {});
  }
}

// A start that reaches no display (none named, as on a console or in a login without one, or one
// whose X server is gone, its socket left behind, or one that takes the connection and never
// answers, within its bound, or refuses it) says so in one line and fails, unless the headless
// back-end is asked for by name: it shows no window, takes no lock and writes nothing of the
// player's.
TEST_F(CrashWindowTest, AStartThatReachesNoDisplaySaysSoAndEnds) {
  const TestXServer gone(TestXServer::gone), silent(TestXServer::silent), refusing(TestXServer::refusing);
  for (const TestXServer* server : {&gone, &silent, &refusing})
    ASSERT_FALSE(server->display().empty()) << "no display number was free for a server of the test's";
  struct Case {
    const char* name;
    std::string display;  // "" for none
    std::string said;     // the first words of the line
  };
  const std::string no_display = "Fern Hollow needs a graphical display: ";
  const Case cases[] = {
      {"no DISPLAY", "", no_display + "DISPLAY is not set\n"},
      {"the X server gone", gone.display(), no_display + "could not open display " + gone.display() + ": "},
      {"an X server that never answers", silent.display(),
       no_display + "the display " + silent.display() + " did not answer within 15 seconds\n"},
      {"an X server that refuses", refusing.display(),
       no_display + "the X server of display " + refusing.display() +
           " refused the connection: Authorization required, but no authorization protocol specified\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    left_out_ = {"PLATFORM_BACKEND", "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    std::map<std::string, std::string> extra;
    if (!c.display.empty()) {
      left_out_.erase("DISPLAY");
      extra["DISPLAY"] = c.display;
    }
    const std::string errors = scratch_ / "no-display.err";
    const pid_t start = start_game(errors, extra);
    ASSERT_GT(start, 0);
    EXPECT_EQ(status_once_ended(start), 1);
    const std::string text = test_support::ReadWholeFile(errors);
    EXPECT_EQ(text.compare(0, c.said.size(), c.said), 0) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_EQ(windows_shown(shown_).count(start), 0u) << "the start showed a window";
    // Not even the instance's lock file, nor a folder.
    for (const char* folder : {"data", "config", "state", "run"})
      EXPECT_TRUE(fs::is_empty(scratch_ / folder)) << folder << " holds a file of the start's";
  }
}

// A headless run asked for by name ends its session on the session manager's TERM, a closed
// terminal's HUP and Ctrl+C's INT as a window's does: it ends with 0, having saved what it saves at
// its end.
TEST_F(CrashWindowTest, AHeadlessRunEndsItsSessionOnTermHupAndInt) {
  const std::string recording = state_ + "/loomapp.dmo";
  const std::string resources = scratch_ / "data/Stonebrook/FernHollow/stonebrook/grm.dat";
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(::strsignal(signal));
    fs::remove(recording);
    fs::remove(resources);
    const std::string errors = scratch_ / "signalled.err";
    game_ = start_game(errors);
    ASSERT_GT(game_, 0);
    ASSERT_TRUE(test_support::eventually([&] { return windows_shown(shown_).count(game_) > 0; }))
        << "the game never showed its window\n" << test_support::ReadWholeFile(errors);
    ASSERT_EQ(::kill(game_, signal), 0);
    EXPECT_EQ(status_once_ended(game_), 0) << test_support::ReadWholeFile(errors);
    game_ = -1;
    EXPECT_TRUE(fs::exists(recording)) << test_support::ReadWholeFile(errors);
    EXPECT_TRUE(fs::exists(resources)) << test_support::ReadWholeFile(errors);
  }
}

// A switch the game does not know fails the start after the fatal box names it.
TEST_F(CrashWindowTest, ABadSwitchFailsTheStart) {
  const std::string errors = scratch_ / "bad.err";
  const pid_t start = start_game(errors, {}, {"-bogus=1"});
  ASSERT_GT(start, 0);
  EXPECT_EQ(exit_status_of(start), 2);
  const std::string text = test_support::ReadWholeFile(errors);
  EXPECT_NE(text.find("Invalid command line parameter: -bogus"), std::string::npos) << text;
  EXPECT_EQ(text.find("d3d9:"), std::string::npos) << text;
  EXPECT_TRUE(windows_shown(shown_).count(start) == 0) << "the start showed a window";
}

// Every file where the README says: the settings in the configuration folder (read from the
// earlier version's folder when only that one exists, which stays as it was), what a run writes
// about itself in the state folder, and nothing of either among the player's data. The three
// share the maker's and the product's folder names.
TEST_F(CrashWindowTest, EveryFileLandsInTheFolderTheReadmeNames) {
  std::ofstream(run_ + "/fernhollow.log.ini") << "[!] +*\n[*] +*\n";
  const std::string earlier = scratch_ / "config/fernhollow/platform/registry/HKEY_CURRENT_USER.reg";
  fs::create_directories(fs::path(earlier).parent_path());
  // A value the game never writes itself: it can only come from the earlier file.
  const std::string earlier_text = "\n[HKEY_CURRENT_USER\\SOFTWARE\\Stonebrook\\FernHollow]\n\"Earlier\"=dword:00000021\n";
  std::ofstream(earlier) << earlier_text;

  ASSERT_EQ(run_game_until_it_quits({{"PLATFORM_REGISTRY", "file"}}), 0);

  const std::string settings = test_support::ReadWholeFile(scratch_ / "config/Stonebrook/FernHollow/HKEY_CURRENT_USER.reg");
  EXPECT_NE(settings.find("\"Earlier\"=dword:00000021\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("\"InProgress\"=dword:00000000\n"), std::string::npos) << settings;
  EXPECT_EQ(test_support::ReadWholeFile(earlier), earlier_text);
  for (const char* file : {"fernhollow.log", "d3d.log", "mem_leaks.txt", "loomapp.dmo"})
    EXPECT_TRUE(fs::is_regular_file(state_ + "/" + file)) << file;
  for (const char* home : {"config", "state", "data"}) {
    std::vector<std::string> top;
    for (const auto& entry : fs::directory_iterator(scratch_ / home))
      if (entry.path().filename() != "fernhollow") top.push_back(entry.path().filename());
    EXPECT_EQ(top, std::vector<std::string>{"Stonebrook"}) << home;
  }
  // The player's data folder holds the player's data only: no log, dump, recording or cache.
  for (const auto& entry : fs::recursive_directory_iterator(scratch_ / "data")) {
    const std::string name = entry.path().filename();
    EXPECT_TRUE(name != "cached" && entry.path().extension() != ".log" && entry.path().extension() != ".dmo" &&
                entry.path().extension() != ".dmp")
        << entry.path();
  }
}

// A player whose folders have letters beyond plain ASCII and Cyrillic, and a byte that is no
// UTF-8 at all: the staged game keeps its settings, logs and recording in them and makes no
// folder of another name, and its log shows the names as the player knows them.
TEST_F(CrashWindowTest, FoldersNamedBeyondAsciiKeepEveryFile) {
  std::ofstream(run_ + "/fernhollow.log.ini") << "[!] +*\n[*] +*\n";
  const std::string home = scratch_ / "home-jos\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC caf\xE9";
  fs::create_directories(home);
  ASSERT_EQ(run_game_until_it_quits({{"PLATFORM_REGISTRY", "file"},
                                     {"HOME", home},
                                     {"XDG_CONFIG_HOME", home + "/config"},
                                     {"XDG_DATA_HOME", home + "/data"},
                                     {"XDG_STATE_HOME", home + "/state"}}),
            0);
  const std::string state = home + "/state/Stonebrook/FernHollow/";
  for (const char* file : {"fernhollow.log", "d3d.log", "mem_leaks.txt", "loomapp.dmo"})
    EXPECT_TRUE(fs::is_regular_file(state + file)) << file;
  EXPECT_TRUE(fs::is_regular_file(home + "/config/Stonebrook/FernHollow/HKEY_CURRENT_USER.reg"));
  EXPECT_TRUE(fs::is_directory(home + "/data/Stonebrook/FernHollow/stonebrook"));
  std::set<std::string> made;
  for (const auto& entry : fs::directory_iterator(scratch_ / "home-jos\xC3\xA9")) made.insert(entry.path().filename());
  EXPECT_EQ(made, std::set<std::string>{"\xE6\x97\xA5\xE6\x9C\xAC caf\xE9"});
  const std::string log = test_support::ReadWholeFile(state + "fernhollow.log");
  EXPECT_EQ(log.find('\x98'), std::string::npos) << log;
}

// A home named in Cyrillic and beyond windows-1251 alike: the log is UTF-8 throughout, a record a
// line from its start, and names the folders as the player knows them.
TEST_F(CrashWindowTest, TheLogIsUtf8ARecordALineAndNamesTheFoldersAsTheyAre) {
  std::ofstream(run_ + "/fernhollow.log.ini") << "[!] +*\n[*] +5\n";
  const std::string home = scratch_ / "\xD0\x94\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5 jos\xC3\xA9";
  fs::create_directories(home);
  ASSERT_EQ(run_game_until_it_quits({{"HOME", home},
                                     {"XDG_CONFIG_HOME", home + "/config"},
                                     {"XDG_DATA_HOME", home + "/data"},
                                     {"XDG_STATE_HOME", home + "/state"}}),
            0);
  const std::string log = test_support::ReadWholeFile(home + "/state/Stonebrook/FernHollow/fernhollow.log");
  EXPECT_TRUE(is_utf8(log)) << log;
  const std::string tag = "[LoomWrapper.PathManager] ";
  const std::string first = tag + "Postfix: Stonebrook/FernHollow/stonebrook\n" + tag + "Process path: ";
  EXPECT_EQ(log.compare(0, first.size(), first), 0) << log;
  EXPECT_NE(log.find("\n" + tag + "System's user path: " + home + "/data/\n" + tag + "System's product path: " + home +
                     "/data/Stonebrook/FernHollow/stonebrook/\n"),
            std::string::npos)
      << log;
}

// The player's state folder cannot be written to: the game says so once on its error output,
// naming it, and every file of the run and of its crash goes to the user's own folder in the
// temporary folder, where the crash window says the report is and the crashed run's log names it.
TEST_F(CrashWindowTest, AnUnwritableStateFolderLosesNoReport) {
  std::ofstream(run_ + "/fernhollow.log.ini") << "[!] +*\n[*] +*\n";
  // Nobody makes a folder below a file, root neither.
  const std::string locked = scratch_ / "locked-state";
  std::ofstream(locked) << "in the way";
  const std::string own = scratch_ / ("tmp/Stonebrook-FernHollow-" + std::to_string(::getuid()));
  report_folder_ = own;
  const std::string errors = scratch_ / "game.err";
  game_ = start_game(errors, {{"XDG_STATE_HOME", locked}});
  ASSERT_GT(game_, 0);
  ASSERT_TRUE(test_support::eventually([&] { return windows_shown(shown_).count(game_) > 0; }))
      << "the game never showed its window";
  const std::string program = fs::canonical(run_ + "/fernhollow");
  ASSERT_TRUE(test_support::eventually([&] { return fault_in_program_code(game_, program); }))
      << "the game's main thread was never found in its own code";
  std::string report;
  ASSERT_NO_FATAL_FAILURE(expect_crash_window(&report));
  const std::string kept = own + "/fernhollow.crash.log";
  EXPECT_TRUE(test_support::eventually([&] {
    return test_support::ReadWholeFile(kept).find("\nCrash report: " + own + "/crash.txt\n") != std::string::npos;
  })) << test_support::ReadWholeFile(kept);
  ASSERT_NO_FATAL_FAILURE(close_crash_window_and_expect_the_end());
  EXPECT_FALSE(test_support::ReadWholeFile(own + "/fernhollow.dmp").empty());
  EXPECT_FALSE(test_support::ReadWholeFile(own + "/d3d.log").empty());
  EXPECT_TRUE(fs::is_regular_file(own + "/loomapp.dmo"));
  const std::string said = test_support::ReadWholeFile(errors);
  const std::string line =
      locked + "/Stonebrook/FernHollow cannot be written to: this run's logs, recording and crash reports go to " + own +
      "\n";
  EXPECT_NE(said.find(line), std::string::npos) << said;
  EXPECT_EQ(said.find(line, said.find(line) + 1), std::string::npos) << "said twice:\n" << said;
  // Nothing of the run went among the player's data.
  for (const auto& entry : fs::recursive_directory_iterator(scratch_ / "data"))
    EXPECT_TRUE(entry.path().extension() != ".log" && entry.path().extension() != ".dmp") << entry.path();
}

// Neither the state folder nor a folder in the temporary one can be written to: the game says
// once, naming the folder, that this run's logs are lost, and they are, with logging on: none goes beside the
// executable or anywhere else.
TEST_F(CrashWindowTest, WithNoWritableFolderTheLogsAreLostAndNoneGoesBesideTheExecutable) {
  std::ofstream(run_ + "/fernhollow.log.ini") << "[!] +*\n[*] +*\n";
  // Nobody makes a folder below a file, root neither.
  const std::string locked = scratch_ / "locked";
  std::ofstream(locked) << "in the way";
  const std::string errors = scratch_ / "game.err";
  game_ = start_game(errors, {{"XDG_STATE_HOME", locked}, {"TMPDIR", locked}, {"PLATFORM_SMOKE_FRAMES", "30"}});
  ASSERT_GT(game_, 0);
  EXPECT_EQ(exit_status_of(game_), 0);
  game_ = -1;
  const std::string said = test_support::ReadWholeFile(errors);
  const std::string line =
      locked +
      "/Stonebrook/FernHollow cannot be written to, nor a folder of this user's made in the temporary folder: "
      "this run's logs, recording and crash dump are lost\n";
  EXPECT_NE(said.find(line), std::string::npos) << said;
  EXPECT_EQ(said.find(line, said.find(line) + 1), std::string::npos) << "said twice:\n" << said;
  for (const auto& entry : fs::recursive_directory_iterator(scratch_.path())) {
    const std::string name = entry.path().filename();
    EXPECT_TRUE(entry.path().extension() != ".log" && entry.path().extension() != ".dmo" && name != "mem_leaks.txt")
        << entry.path();
  }
}

}  // namespace
