// The game's executable on X servers of its own. A bad switch is told in a box on the display.
// With a notice about the player's files still waiting when the run ends (the players list was
// damaged and its rebuilt copy cannot be written: the list's notice shows, the failed write's
// waits behind it), at the end of the desktop session the game ends at once and says the notice
// on stderr, also when its box is already up. The display that goes away, while the game plays or
// under the box, or the game's window destroyed by another program, ends the session the same way:
// the game ends with 0 and writes what it writes at its end, no process of it is left behind, and
// the game starts again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "support/disk_calls.h"
#include "support/scratch_folder.h"
#include "support/start_program.h"
#include "support/wait.h"
#include "support/x_session.h"
#include "staged_game.h"

namespace {

namespace fs = std::filesystem;

constexpr char kTitle[] = "Fern Hollow";
// The notice waiting at the run's end: the rebuilt list of farmers that could not be written.
constexpr char kWaitingNotice[] = "The list of farmers could not be saved in ";
// The tracer the saves of the session's end are seen through.
constexpr char kStrace[] = "/usr/bin/strace";

// What a box of the game's own shows once it is painted, read from the screen: the rows, in its
// inside, of its text's ink and of its default button's outline.
struct OwnBoxPicture {
  int height = 0;
  int ink_top = -1, ink_bottom = -1;
  int button_top = -1, button_bottom = -1;
};

// False while the box is not painted yet (its face not at its corner, no button or no text).
bool read_own_box(test_support::XSession& x, unsigned long window, OwnBoxPicture* out) {
  constexpr uint32_t kFace = 0xF0F0F0, kDefaultOutline = 0x0078D7;
  test_support::XRect r;
  if (!x.geometry(window, &r)) return false;
  const std::vector<uint32_t> pixels = x.root_pixels(r);
  if (pixels.empty() || pixels[0] != kFace) return false;
  const auto at = [&](int col, int row) { return pixels[static_cast<size_t>(row) * r.width + col]; };
  OwnBoxPicture p;
  p.height = r.height;
  int left = r.width, right = -1;
  for (int row = 0; row < r.height; ++row)
    for (int col = 0; col < r.width; ++col) {
      if (at(col, row) != kDefaultOutline) continue;
      if (p.button_top < 0) p.button_top = row;
      p.button_bottom = row;
      left = std::min(left, col);
      right = std::max(right, col);
    }
  if (p.button_top < 0) return false;
  // Ink is dark in every channel; the buttons' labels (the default's and those beside it, in the
  // same rows) are not the text's.
  for (int row = 0; row < r.height; ++row)
    for (int col = 0; col < r.width; ++col) {
      const uint32_t c = at(col, row);
      const bool dark = ((c >> 16) & 0xFF) < 0x80 && ((c >> 8) & 0xFF) < 0x80 && (c & 0xFF) < 0x80;
      const bool on_button = row >= p.button_top && row <= p.button_bottom;
      if (!dark || on_button) continue;
      if (p.ink_top < 0) p.ink_top = row;
      p.ink_bottom = row;
    }
  if (p.ink_top < 0) return false;
  *out = p;
  return true;
}

// The box's words show whole: its first line below a margin at its top, its last above the
// default button, which lies 7 dialog units (11 pixels, give or take a rounding) above its bottom.
// `button_top`, when given, is where the box's layout puts the button's top.
void expect_own_box_whole(test_support::XSession& x, unsigned long window, int button_top = -1) {
  OwnBoxPicture p;
  ASSERT_TRUE(test_support::eventually([&] { return read_own_box(x, window, &p); })) << "the box was never painted";
  EXPECT_GE(p.ink_top, 12) << "the first line is cut at the box's top";
  EXPECT_LT(p.ink_bottom, p.button_top) << "the words run into the button";
  const int below = p.height - 1 - p.button_bottom;
  EXPECT_GE(below, 10) << "the button's bottom at " << p.button_bottom << " of " << p.height;
  EXPECT_LE(below, 12) << "the button's bottom at " << p.button_bottom << " of " << p.height;
  if (button_top >= 0) {
    EXPECT_EQ(p.button_top, button_top);
  }
}

// The processes whose parent is `parent`.
std::set<pid_t> children_of(pid_t parent) {
  std::set<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const pid_t pid = static_cast<pid_t>(std::atol(entry.path().filename().c_str()));
    if (pid <= 0) continue;
    // "pid (name) state ppid ...": the name may hold spaces, the last ')' ends it.
    const std::string stat = test_support::ReadWholeFile(entry.path() / "stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    long ppid = 0;
    if (rest >> state >> ppid && ppid == parent) found.insert(pid);
  }
  return found;
}

class StagedGameXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty());
    test_support::stage_game(scratch_, run_);
    // A damaged list, kept aside and rebuilt; the rebuilt one cannot be written, as a folder
    // stands where its new bytes would go first.
    const std::string profiles = scratch_ / "data/Stonebrook/FernHollow/stonebrook/profiles";
    fs::create_directories(profiles + "/users.id.tmp");
    std::ofstream(profiles + "/users.id.tmp/in_the_way") << "x";
    std::ofstream(profiles + "/users.id") << "garbage!";
    // The box's helper outlives the game when it is stuck: it then comes to this process.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  }

  void TearDown() override {
    // What a failed run left, the boxes' processes too: none may outlive the test (each holds
    // its output open).
    for (pid_t pid : started_)
      for (pid_t child : children_of(pid)) ::kill(child, SIGKILL);
    for (pid_t pid : started_) ::kill(pid, SIGKILL);
    for (pid_t pid : children_of(::getpid())) ::kill(pid, SIGKILL);
    while (::waitpid(-1, nullptr, 0) > 0) {
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  }

  pid_t start_game(const std::string& display, const std::string& errors,
                   const std::vector<std::string>& switches = {}) {
    std::map<std::string, std::string> environment = test_support::player_environment(scratch_);
    environment["DISPLAY"] = display;
    environment["PLATFORM_BACKEND"] = "sdl";
    for (const auto& [name, value] : environment_) environment[name] = value;
    const pid_t test = ::getpid();
    const auto in_child = [test] {
      // As from a terminal, whatever this test inherited: Ctrl+C's signal at its default.
      for (int signal : {SIGTERM, SIGHUP, SIGINT}) std::signal(signal, SIG_DFL);
      // Where the system lets a process be traced only by its own ancestors, a tracer this test
      // starts may attach too (elsewhere this fails and changes nothing).
      ::prctl(PR_SET_PTRACER, static_cast<unsigned long>(test), 0, 0, 0);
    };
    const pid_t pid = test_support::start_program(run_ + "/fernhollow", run_, environment, switches, errors, in_child);
    if (pid > 0) started_.insert(pid);
    return pid;
  }

  // Waits for a window of the title on the display, while the process lives.
  static bool window_comes_up(const std::string& display, const char* title, pid_t pid) {
    test_support::XSession x(display.c_str());
    return x.ready() && test_support::eventually([&] {
             return x.find_window(title) != 0 || ::waitpid(pid, nullptr, WNOHANG) == pid;
           }) && x.find_window(title) != 0;
  }

  // Attaches strace to the running game (its threads and the processes it starts), writing what
  // it sees of the disk calls to `log`, and waits until every thread of the game is traced. The
  // tracer's id, or -1 when it never got hold of the game (its errors in `errors`).
  pid_t attach_tracer(pid_t game, const std::string& log, const std::string& errors) {
    const pid_t tracer = test_support::start_program(
        kStrace, run_, {},
        {"-f", "-qq", "-y", "-e", "signal=none", "-e", "trace=fsync,fdatasync,rename,renameat,renameat2", "-o", log,
         "-p", std::to_string(game)},
        errors);
    if (tracer <= 0) return -1;
    started_.insert(tracer);
    bool ended = false;
    const bool attached = test_support::eventually([&] {
      if (::waitpid(tracer, nullptr, WNOHANG) == tracer) return ended = true;
      return every_thread_traced_by(game, tracer);
    });
    if (ended) started_.erase(tracer);
    return attached && !ended ? tracer : -1;
  }

  // Whether each thread of the process has `tracer` for its tracer.
  static bool every_thread_traced_by(pid_t pid, pid_t tracer) {
    bool any = false;
    std::error_code error;
    for (fs::directory_iterator task("/proc/" + std::to_string(pid) + "/task", error), end; !error && task != end;
         task.increment(error)) {
      const std::string status = test_support::ReadWholeFile(task->path() / "status");
      const size_t at = status.find("\nTracerPid:");
      if (at == std::string::npos || std::atol(status.c_str() + at + 11) != tracer) return false;
      any = true;
    }
    return any && !error;
  }

  // Starts the game on the display and waits for its window.
  pid_t start_game_to_its_window(const std::string& display, const std::string& errors) {
    const pid_t pid = start_game(display, errors);
    if (pid > 0) {
      EXPECT_TRUE(window_comes_up(display, kTitle, pid))
          << "the game never showed its window\n" << test_support::ReadWholeFile(errors);
    }
    return pid;
  }

  // Closes the game's window, as its close button does, with the notice waiting: the box that then
  // comes up is shown by a process the game forks, whose ids this answers (none when none came).
  std::set<pid_t> close_to_the_box(const std::string& display, pid_t game, const std::string& errors) {
    {
      test_support::XSession x(display.c_str());
      x.close(x.find_window(kTitle));
    }
    std::set<pid_t> box;
    EXPECT_TRUE(test_support::eventually([&] { return !(box = children_of(game)).empty(); }))
        << "no box came up\n" << test_support::ReadWholeFile(errors);
    EXPECT_FALSE(fs::exists(recording())) << "written before the end of the run";
    return box;
  }

  // Starts the game with a switch it does not know: the box that names it comes up on the display
  // (not only words on stderr), and once it is closed the start fails with 2. `look` sees the box
  // before it is closed.
  void close_the_bad_switchs_box(const std::string& display, const std::string& errors,
                                 const std::function<void(test_support::XSession&, unsigned long)>& look = {}) {
    const pid_t start = start_game(display, errors, {"-bogus"});
    ASSERT_GT(start, 0);
    ASSERT_TRUE(window_comes_up(display, "FATAL ERROR", start))
        << "no box came up\n" << test_support::ReadWholeFile(errors);
    {
      test_support::XSession x(display.c_str());
      if (look) look(x, x.find_window("FATAL ERROR"));
      x.close(x.find_window("FATAL ERROR"));
    }
    EXPECT_EQ(wait_for_the_end(start), 2) << test_support::ReadWholeFile(errors);
  }

  // Waits for a process started here (or come here as an orphan) to end; its exit status, 128 and
  // the signal's number for a signal (as a shell tells it), -2 when it did not end within the guard
  // (it is then killed).
  int wait_for_the_end(pid_t pid) {
    int status = 0;
    const bool ended = test_support::eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    started_.erase(pid);
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return -2;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // The boxes of the game's own on the display: the bad switch's, then the notice waiting at the
  // run's end, which the session's end closes.
  void show_own_boxes(const std::string& display) {
    const std::string no_programs = scratch_ / "no-programs";
    fs::create_directories(no_programs);
    environment_["PATH"] = no_programs;

    // One line of words: the button's top 24 dialog units down.
    ASSERT_NO_FATAL_FAILURE(close_the_bad_switchs_box(
        display, scratch_ / "own-bad.err",
        [](test_support::XSession& x, unsigned long box) { expect_own_box_whole(x, box, 24 * 13 / 8); }));

    const std::string errors = scratch_ / "own-notice.err";
    const pid_t game = start_game_to_its_window(display, errors);
    ASSERT_GT(game, 0);
    test_support::XSession x(display.c_str());
    const unsigned long window = x.find_window(kTitle);
    ASSERT_NE(window, 0u);
    x.close(window);
    EXPECT_TRUE(test_support::eventually(
        [&] { return x.find_window(kTitle, window) != 0 || ::waitpid(game, nullptr, WNOHANG) == game; }));
    const unsigned long box = x.find_window(kTitle, window);
    ASSERT_NE(box, 0u) << "no box came up\n" << test_support::ReadWholeFile(errors);
    expect_own_box_whole(x, box);
    EXPECT_EQ(test_support::ReadWholeFile(errors).find(kWaitingNotice), std::string::npos)
        << "answered before anybody saw it\n" << test_support::ReadWholeFile(errors);
    ASSERT_EQ(::kill(game, SIGTERM), 0);
    EXPECT_EQ(wait_for_the_end(game), 0) << test_support::ReadWholeFile(errors);
    EXPECT_NE(test_support::ReadWholeFile(errors).find(kWaitingNotice), std::string::npos)
        << test_support::ReadWholeFile(errors);
    EXPECT_TRUE(fs::exists(recording())) << test_support::ReadWholeFile(errors);
  }

  // The run's recording, which the game writes at its end.
  std::string recording() const { return scratch_ / "state/Stonebrook/FernHollow/loomapp.dmo"; }

  test_support::ScratchFolder scratch_{"fh-session-end"};
  const std::string run_ = scratch_ / "game";
  std::set<pid_t> started_;
  // Set over the player's environment for the games started.
  std::map<std::string, std::string> environment_;
};

// A switch the game does not know, started from a menu: the player sees the box on the display
// (not only words on stderr), and once it is closed the start fails with 2.
TEST_F(StagedGameXTest, ABadSwitchIsToldInABoxOnTheDisplay) {
  test_support::XServer server(1024, 768);
  if (server.display().empty()) GTEST_SKIP() << "no X server could start";
  ASSERT_NO_FATAL_FAILURE(close_the_bad_switchs_box(server.display(), scratch_ / "bad.err"));
}

// The session manager's SIGTERM with a notice waiting: the game saves what it can and ends with 0
// at once, the notice said on stderr, no box left waiting for a person who has gone.
TEST_F(StagedGameXTest, TheSessionsEndNeverWaitsOnABox) {
  test_support::XServer server(1024, 768);
  if (server.display().empty()) GTEST_SKIP() << "no X server could start";
  const std::string errors = scratch_ / "game.err";
  const pid_t game = start_game_to_its_window(server.display(), errors);
  ASSERT_GT(game, 0);
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(::kill(game, SIGTERM), 0);
  EXPECT_EQ(wait_for_the_end(game), 0) << "the game did not end by itself\n" << test_support::ReadWholeFile(errors);
  const std::string text = test_support::ReadWholeFile(errors);
  // The list that could not be written is asked about as the run ends, and nobody is there to
  // answer: Cancel at once, Retry no default that could hold the end.
  const size_t box = text.find("--- message box \"Fern Hollow\" (type 0x00000135) ---\n");
  ASSERT_NE(box, std::string::npos) << text;
  EXPECT_NE(text.find(kWaitingNotice, box), std::string::npos) << text;
  EXPECT_NE(text.find("--- answered IDCANCEL ---", box), std::string::npos) << text;
}

// Closing the terminal the game was started from sends its HUP twice (the shell's, then the
// terminal's as it goes), a session manager may repeat its TERM, and Ctrl+C sends INT: the first
// ends the session, a later one cuts nothing, and the game ends with 0 having written what it
// writes at its end.
TEST_F(StagedGameXTest, ALaterRequestCutsNothingAndCtrlCEndsTheSessionToo) {
  test_support::XServer server(1024, 768);
  if (server.display().empty()) GTEST_SKIP() << "no X server could start";
  const std::vector<std::pair<std::string, std::vector<int>>> cases = {
      {"hup-twice", {SIGHUP, SIGHUP}}, {"term-twice", {SIGTERM, SIGTERM}}, {"ctrl-c", {SIGINT}}};
  for (const auto& [name, signals] : cases) {
    SCOPED_TRACE(name);
    fs::remove(recording());
    const std::string errors = scratch_ / (name + ".err");
    const pid_t game = start_game(server.display(), errors);
    ASSERT_GT(game, 0);
    ASSERT_TRUE(window_comes_up(server.display(), kTitle, game)) << test_support::ReadWholeFile(errors);
    for (int signal : signals) {
      ASSERT_EQ(::kill(game, signal), 0);
      // Apart as a person's keys or a terminal's two signals come; nothing waits on it.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(wait_for_the_end(game), 0) << test_support::ReadWholeFile(errors);
    EXPECT_TRUE(fs::exists(recording())) << test_support::ReadWholeFile(errors);
  }
}

// The session's end saves, and every file it replaces in the player's folder is on the disk before
// its name moves to it, the move on the disk too, as strace sees the game do it. Only the end is
// traced: strace takes hold of the game once its window is up, as a start traced call by call is
// slow enough under the sanitizers on a busy machine to miss the window's guard.
TEST_F(StagedGameXTest, EverySaveOfTheSessionsEndIsOnTheDiskBeforeItReplacesAFile) {
  if (::access(kStrace, X_OK) != 0) GTEST_SKIP() << kStrace << " is missing (Debian package strace): no trace to read";
  test_support::XServer server(1024, 768);
  if (server.display().empty()) GTEST_SKIP() << "no X server could start";
  // No damaged list of players: no notice waits at the end.
  const std::string profiles = scratch_ / "data/Stonebrook/FernHollow/stonebrook/profiles";
  fs::remove_all(profiles + "/users.id.tmp");
  fs::remove(profiles + "/users.id");
  const std::string errors = scratch_ / "traced.err", log = scratch_ / "traced.strace";
  // The leak check of a sanitized build cannot run under a tracer.
  environment_["ASAN_OPTIONS"] = "detect_leaks=0";
  // The settings in their file, as a player's: its replacements are traced too.
  environment_["PLATFORM_REGISTRY"] = "file";
  const pid_t game = start_game_to_its_window(server.display(), errors);
  ASSERT_GT(game, 0);
  ASSERT_FALSE(HasFailure());
  const std::string tracer_errors = scratch_ / "strace.err";
  const pid_t tracer = attach_tracer(game, log, tracer_errors);
  ASSERT_GT(tracer, 0) << "strace never took hold of the game\n" << test_support::ReadWholeFile(tracer_errors);
  // The player's configuration, which the start wrote, changed by another hand while the game ran:
  // the end writes it again.
  const std::string config = scratch_ / "data/Stonebrook/FernHollow/stonebrook/config/config_user.cfg.xml";
  ASSERT_TRUE(fs::exists(config));
  std::ofstream(config) << "<root/>\n";
  ASSERT_EQ(::kill(game, SIGTERM), 0);
  EXPECT_EQ(wait_for_the_end(game), 0) << test_support::ReadWholeFile(errors);
  EXPECT_EQ(wait_for_the_end(tracer), 0) << test_support::ReadWholeFile(tracer_errors);
  // Every file replaced but the state folder's: its recording and logs are moved aside, not saved.
  const std::string root = fs::canonical(scratch_.path()).string() + "/", state = root + "state/";
  std::vector<test_support::DiskCall> saves;
  for (const test_support::DiskCall& call : test_support::calls_in_strace_log(test_support::ReadWholeFile(log)))
    if (call.kind == test_support::DiskCall::flush || (call.path.rfind(root, 0) == 0 && call.path.rfind(state, 0) != 0))
      saves.push_back(call);
  std::string faults;
  for (const std::string& fault : test_support::undurable_renames(saves)) faults += fault + "\n";
  EXPECT_EQ(faults, "");
  std::set<std::string> replaced;
  for (const std::string& path : test_support::renamed(saves)) replaced.insert(fs::path(path).filename().string());
  // The player's configuration and the resources' state. (The settings file may be among them or
  // not: the store writes the window's place only once the game has read it, which a TERM right
  // after the window shows may come before. The settings store's own tests see it written. The
  // game's own settings beside it are written at the start only.)
  for (const char* name : {"config_user.cfg.xml", "grm.dat"})
    EXPECT_EQ(replaced.count(name), 1u) << name << "\n" << test_support::ReadWholeFile(log);
}

// An X server without the fonts SDL's box asks for, and no zenity to show one: the boxes are the
// game's own windows, their words whole inside them, on a plain display and under a window manager
// (whose frame puts the box's inside elsewhere than the game asked). A bad switch's box comes up
// and, closed, ends the start with 2. The notice waiting at the run's end comes up too, and the
// session's end closes it at once: the game ends with 0, the notice said on stderr.
TEST_F(StagedGameXTest, ABoxSdlCannotShowIsTheGamesOwn) {
  test_support::XServer server(1024, 768, {"-fp", "built-ins"});
  if (server.display().empty()) GTEST_SKIP() << "no X server could start";
  show_own_boxes(server.display());
}

TEST_F(StagedGameXTest, ABoxSdlCannotShowIsTheGamesOwnUnderAWindowManager) {
  test_support::XServer server(1024, 768, {"-fp", "built-ins"});
  if (server.display().empty()) GTEST_SKIP() << "no X server could start";
  if (!server.start_window_manager()) GTEST_SKIP() << "no window manager (openbox) could start";
  show_own_boxes(server.display());
}

// The window closed with the notice waiting: its box comes up, shown by a process the game forks.
// The session manager's signal under it: the box goes at once, the notice is said on stderr, the
// game ends with 0 and what it writes at its end is written.
TEST_F(StagedGameXTest, TheSessionsEndClosesABoxAlreadyUp) {
  test_support::XServer server(1024, 768);
  if (server.display().empty()) GTEST_SKIP() << "no X server could start";
  const std::string errors = scratch_ / "term.err";
  const pid_t game = start_game_to_its_window(server.display(), errors);
  ASSERT_GT(game, 0);
  ASSERT_FALSE(HasFailure());
  const std::set<pid_t> box = close_to_the_box(server.display(), game, errors);
  ASSERT_FALSE(box.empty());
  ASSERT_EQ(::kill(game, SIGTERM), 0);

  EXPECT_EQ(wait_for_the_end(game), 0) << test_support::ReadWholeFile(errors);
  for (pid_t pid : box) EXPECT_NE(::kill(pid, 0), 0) << "the box's process " << pid << " outlived the game";
  const std::string text = test_support::ReadWholeFile(errors);
  EXPECT_NE(text.find(kWaitingNotice), std::string::npos) << text;
  EXPECT_TRUE(fs::exists(recording())) << text;
}

// The display goes away while the game plays (a log-off that ends the X server first), or another
// program destroys the game's window: the session ends as at the session manager's signal, what the
// game writes at its end is written, and it ends with 0.
TEST_F(StagedGameXTest, TheDisplayGoneOrTheWindowDestroyedEndsTheSession) {
  for (const bool server_gone : {true, false}) {
    SCOPED_TRACE(server_gone ? "the X server gone" : "the window destroyed");
    auto server = std::make_unique<test_support::XServer>(1024, 768);
    if (server->display().empty()) GTEST_SKIP() << "no X server could start";
    const std::string errors = scratch_ / (server_gone ? "gone.err" : "destroyed.err");
    fs::remove(recording());
    const pid_t game = start_game(server->display(), errors);
    ASSERT_GT(game, 0);
    ASSERT_TRUE(window_comes_up(server->display(), kTitle, game)) << test_support::ReadWholeFile(errors);
    ASSERT_FALSE(fs::exists(recording())) << "written before the end of the run";
    if (server_gone) {
      server.reset();
    } else {
      test_support::XSession x(server->display().c_str());
      x.destroy(x.find_window(kTitle));
    }
    EXPECT_EQ(wait_for_the_end(game), 0) << test_support::ReadWholeFile(errors);
    EXPECT_TRUE(fs::exists(recording())) << test_support::ReadWholeFile(errors);
  }
}

// The display goes away while the game waits on it: a window manager that hangs never maps the
// game's window, and the game's connection is closed while it waits for its window to show.
TEST_F(StagedGameXTest, TheDisplayGoneWhileTheGameWaitsOnItEndsTheSession) {
  test_support::XServer server(1024, 768);
  if (server.display().empty()) GTEST_SKIP() << "no X server could start";
  test_support::XSession manager(server.display().c_str());
  ASSERT_TRUE(manager.ready() && manager.hold_maps());
  const std::string errors = scratch_ / "waiting.err";
  const pid_t game = start_game(server.display(), errors);
  ASSERT_GT(game, 0);
  unsigned long window = 0;
  ASSERT_TRUE(test_support::eventually([&] { return (window = manager.held_map()) != 0; }))
      << "the game asked for no window\n" << test_support::ReadWholeFile(errors);
  manager.cut_off_owner(window);
  EXPECT_EQ(wait_for_the_end(game), 0) << test_support::ReadWholeFile(errors);
  EXPECT_TRUE(fs::exists(recording())) << test_support::ReadWholeFile(errors);
}

// The X server goes away under the end-of-run box: neither the game nor its box's process is left,
// and the next start, on another server, opens its window.
TEST_F(StagedGameXTest, AnXServerGoneUnderABoxLeavesNoProcessAndTheGameStartsAgain) {
  auto server = std::make_unique<test_support::XServer>(1024, 768);
  if (server->display().empty()) GTEST_SKIP() << "no X server could start";
  const std::string errors = scratch_ / "first.err";
  const pid_t game = start_game_to_its_window(server->display(), errors);
  ASSERT_GT(game, 0);
  ASSERT_FALSE(HasFailure());
  const std::set<pid_t> box = close_to_the_box(server->display(), game, errors);
  ASSERT_FALSE(box.empty());
  server.reset();

  // Ended as at the session's end, not by Xlib's exit in the middle of the shut-down.
  EXPECT_EQ(wait_for_the_end(game), 0) << test_support::ReadWholeFile(errors);
  EXPECT_NE(test_support::ReadWholeFile(errors).find(kWaitingNotice), std::string::npos)
      << test_support::ReadWholeFile(errors);
  EXPECT_TRUE(fs::exists(recording())) << test_support::ReadWholeFile(errors);
  for (pid_t pid : box) {
    // Ended and gone to the game, or orphaned and come here.
    int status = 0;
    const bool ended =
        test_support::eventually([&] { return ::kill(pid, 0) != 0 || ::waitpid(pid, &status, WNOHANG) == pid; });
    EXPECT_TRUE(ended) << "the box's process " << pid << " outlived the game";
    if (!ended) ::kill(pid, SIGKILL);
  }

  test_support::XServer next(1024, 768);
  ASSERT_FALSE(next.display().empty()) << "no X server could start";
  const std::string again = scratch_ / "again.err";
  const pid_t second = start_game_to_its_window(next.display(), again);
  ASSERT_GT(second, 0);
  EXPECT_EQ(test_support::ReadWholeFile(again).find("already running"), std::string::npos)
      << test_support::ReadWholeFile(again);
  ASSERT_EQ(::kill(second, SIGTERM), 0);
  EXPECT_EQ(wait_for_the_end(second), 0) << test_support::ReadWholeFile(again);
}

}  // namespace
