#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "framework/crash/fatal_window.h"
#include "framework/crash/recording_crash_app.h"
#include "quern/quern_test_support.h"
#include "framework/shell/common_data_folder.h"
#include "framework/shell/crash_report.h"
#include "platform/debug_dump.h"
#include "platform/modules.h"
#include "platform/window/headless.h"
#include "q/guest_run.h"
#include "q/log.h"
#include "q/minidump.h"
#include "support/crash_report_modules.h"
#include "support/env_guard.h"
#include "support/scratch_folder.h"
#include "support/second_process.h"
#include "support/wait.h"
#include "win32/dbghelp.h"
#include "win32/messages.h"

namespace {

namespace headless = platform::window::headless;

// Text mode stores every LF as CR LF.
std::string as_text_file(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The main log opens in the run's folder of the moment of its first write-out, else beside the
// executable, and stays open there. A test's folder goes when the test ends, and a child this
// program starts writes a log of the same name beside the executable: this process's log is
// opened in a folder of its own before any test runs, so what a crash adds to it can be read back
// whatever ran before.
class LogInAFolderOfItsOwn : public testing::Environment {
  void SetUp() override {
    Loom::SendRunFilesTo(folder_.path());
    quern::log_info.record() << "tests start" << std::endl;
    Loom::SendRunFilesTo(std::string());
  }
  test_support::ScratchFolder folder_{"fh-crash-log"};
};
[[maybe_unused]] testing::Environment* const kLogInAFolderOfItsOwn =
    testing::AddGlobalTestEnvironment(new LogInAFolderOfItsOwn);

class CrashProcessTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
    ASSERT_EQ(chdir(folder_.path().c_str()), 0);
    headless::reset();
  }
  void TearDown() override {
    quern::minidump_path.clear();
    Loom::gCrashReportHost = saved_host_;
    for (std::string* s : {&Loom::gCrashTitle, &Loom::gCrashText, &Loom::gCrashDemoFile, &Loom::gCrashDumpFile,
                           &Loom::gCrashReportFile})
      s->clear();
    Loom::SendRunFilesTo(std::string());
    platform::debug::register_imagehlp_module();
    ASSERT_EQ(chdir(old_cwd_), 0);
  }

  // An access violation through the filter, its frame chain ending at once; the user closes the
  // fatal-error window. Its header's text.
  static std::string crash_through_the_filter() {
    alignas(16) uint64_t frame[2] = {0, 0};
    EXCEPTION_RECORD record{};
    record.ExceptionCode = 0xC0000005;
    CONTEXT context{};
    context.Rbp = reinterpret_cast<uint64_t>(frame);
    EXCEPTION_POINTERS pointers{&record, &context};
    std::string header;
    std::thread user([&header] { crash_test::close_fatal_window_when_shown("", &header); });
    EXPECT_EQ(Loom::CrashFilter(&pointers), EXCEPTION_CONTINUE_SEARCH);
    user.join();
    return header;
  }

  test_support::ScratchFolder folder_{"fh-crash"};
  std::string saved_host_ = Loom::gCrashReportHost;
  char old_cwd_[4096];
};

TEST_F(CrashProcessTest, FilterWritesCrashTxtAndHandsOverDemoAndDump) {
  crash_test::RecordingCrashApp app;
  app.recording = true;
  app.demo_file = folder_ / "crash.dmo";
  app.demo.WriteBits(0x5, 3);
  quern::minidump_path = folder_ / "game.dmp";
  Loom::gCrashReportHost.clear();
  platform::unregister_module("IMAGEHLP.DLL");

  crash_through_the_filter();

  EXPECT_EQ(SetErrorMode(0), SEM_NOGPFAULTERRORBOX);
  ASSERT_FALSE(Loom::gCrashText.empty());
  EXPECT_EQ(Loom::gCrashText.compare(0, 51, "Exception: Access Violation (code 0xc0000005) at ad"), 0);
  EXPECT_EQ(quern_test::read_bytes(folder_ / "crash.txt"), as_text_file(Loom::gCrashText) + "\r\n");
  EXPECT_EQ(app.clipboard, Loom::gCrashText);

  EXPECT_EQ(app.calls, (std::vector<std::string>{"HideAppWindow", "WriteDemoRecordHeader 31", "WriteDemoFile"}));
  EXPECT_FALSE(app.recording);
  EXPECT_EQ(Loom::gCrashDemoFile, app.demo_file);
  // Three bits of the run, the 4-bit update gap, a typed record of type 31.
  const std::string demo = quern_test::read_bytes(app.demo_file);
  ASSERT_EQ(demo.size(), 2u);
  EXPECT_EQ(static_cast<uint8_t>(demo[0]), 0x05);
  EXPECT_EQ(static_cast<uint8_t>(demo[1]), 0x1F);
  EXPECT_EQ(Loom::gCrashDumpFile, quern::minidump_path);
  platform::debug::Dump dump;
  ASSERT_TRUE(platform::debug::read_dump(quern_test::read_bytes(quern::minidump_path), &dump));
  EXPECT_EQ(dump.code, 0xC0000005u);
}

// The report goes to the run's folder for its own files (made when missing, named with the
// backslashes the data folder carries), else to the current folder; the window names where it
// went, and so does the process's log, which is then kept under its crash name.
TEST_F(CrashProcessTest, TheReportGoesToTheRunsFolderAndTheWindowAndTheLogNameIt) {
  Loom::gCrashReportHost.clear();
  quern::minidump_path = folder_ / "game.dmp";
  platform::unregister_module("IMAGEHLP.DLL");
  // No one can make a folder below a file, root neither.
  std::ofstream(folder_ / "a-file") << "in the way";
  const std::string locked = folder_ / "a-file/state";
  const struct {
    std::string folder;
    std::string saved_as;
  } cases[] = {
      {folder_ / "state\\Stonebrook\\FernHollow", folder_ / "state/Stonebrook/FernHollow/crash.txt"},
      {locked, folder_ / "crash.txt"},
      {"", folder_ / "crash.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    std::filesystem::remove(folder_ / "crash.txt");
    Loom::SendRunFilesTo(c.folder);
    EXPECT_EQ(Loom::CrashReportPath(), c.folder == locked ? locked + "/crash.txt" : c.saved_as);
    const std::string header = crash_through_the_filter();

    EXPECT_EQ(Loom::gCrashReportFile, c.saved_as);
    EXPECT_EQ(quern_test::read_bytes(c.saved_as), as_text_file(Loom::gCrashText) + "\r\n");
    EXPECT_EQ(header, "An unexpected error has occured!\r\n\r\nThe report was saved as\r\n" + c.saved_as);
    // A second crash of the same run keeps the name it gave the log.
    const std::string log = quern::main_log_stream()->buffer()->opened_path();
    EXPECT_EQ(std::filesystem::path(quern_test::linux_path(log)).filename(), "framework_crash_tests.crash.log");
    const std::string text = quern_test::read_bytes(quern_test::linux_path(log));
    EXPECT_NE(text.find("\nCrash report: " + c.saved_as + "\n"), std::string::npos) << text;
  }
}

// A state folder no one can write to: the run's files go to a folder of the user's own in the
// temporary folder, which the error output names once. The report and the dump both land there,
// the window names the report and the upload takes the dump along.
TEST_F(CrashProcessTest, AnUnwritableStateFolderSendsReportAndDumpToTheUsersTemporaryFolder) {
  test_support::EnvGuard temp("TMPDIR");
  std::filesystem::create_directories(folder_ / "tmp");
  setenv("TMPDIR", (folder_ / "tmp").c_str(), 1);
  std::ofstream(folder_ / "a-file") << "in the way";
  const std::string state = folder_ / "a-file/Stonebrook/FernHollow";
  const std::string own = folder_ / ("tmp/Stonebrook-FernHollow-" + std::to_string(getuid()));
  testing::internal::CaptureStderr();
  const std::string chosen = Loom::WritableRunFilesFolder(state, "Stonebrook-FernHollow");
  EXPECT_EQ(Loom::WritableRunFilesFolder(state, "Stonebrook-FernHollow"), chosen);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            state + " cannot be written to: this run's logs, recording and crash reports go to " + own + "\n");
  ASSERT_EQ(chosen, own);
  // No folder at all (the system could not make its own): the same.
  testing::internal::CaptureStderr();
  EXPECT_EQ(Loom::WritableRunFilesFolder("", "Stonebrook-FernHollow"), own);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "No folder for the run's own files could be made: this run's logs, recording and crash reports go to " +
                own + "\n");
  EXPECT_EQ(std::filesystem::status(own).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);

  Loom::SendRunFilesTo(chosen);
  crash_test::RecordingCrashApp app;
  Loom::gCrashReportHost.clear();
  platform::unregister_module("IMAGEHLP.DLL");
  const std::string header = crash_through_the_filter();

  EXPECT_EQ(Loom::gCrashReportFile, own + "/crash.txt");
  EXPECT_EQ(header, "An unexpected error has occured!\r\n\r\nThe report was saved as\r\n" + own + "/crash.txt");
  EXPECT_EQ(quern_test::read_bytes(own + "/crash.txt"), as_text_file(Loom::gCrashText) + "\r\n");
  EXPECT_EQ(Loom::gCrashDumpFile, own + "/framework_crash_tests.dmp");
  platform::debug::Dump dump;
  EXPECT_TRUE(platform::debug::read_dump(quern_test::read_bytes(Loom::gCrashDumpFile), &dump));
  EXPECT_NE(Loom::BuildReportBody().find("name=\"dumpfile\"; filename=\"" + own + "/framework_crash_tests.dmp\""),
            std::string::npos);
}

// A guest run (a screen saver) writes nothing to choose its folder: a missing one stays missing, one
// there has nothing made and removed in it (its time of change stays), and with no folder named the
// answer is the temporary one's path, not made. Nothing is said either.
TEST_F(CrashProcessTest, AGuestRunTakesTheFolderAsItIsAndMakesNothing) {
  namespace fs = std::filesystem;
  test_support::EnvGuard temp("TMPDIR");
  fs::create_directories(folder_ / "tmp");
  setenv("TMPDIR", (folder_ / "tmp").c_str(), 1);
  const std::string missing = folder_ / "fresh/Stonebrook/FernHollow";
  const std::string there = folder_ / "there/Stonebrook/FernHollow";
  fs::create_directories(there);
  const timespec long_ago[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, there.c_str(), long_ago, 0), 0);
  const std::string own = folder_ / ("tmp/Stonebrook-FernHollow-" + std::to_string(getuid()));
  testing::internal::CaptureStderr();
  quern::set_guest_run(true);
  const std::string for_missing = Loom::WritableRunFilesFolder(missing, "Stonebrook-FernHollow");
  const std::string for_there = Loom::WritableRunFilesFolder(there, "Stonebrook-FernHollow");
  const std::string for_none = Loom::WritableRunFilesFolder("", "Stonebrook-FernHollow");
  quern::set_guest_run(false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(for_missing, missing);
  EXPECT_FALSE(fs::exists(folder_ / "fresh"));
  EXPECT_EQ(for_there, there);
  EXPECT_TRUE(fs::is_empty(there));
  struct stat status = {};
  ASSERT_EQ(stat(there.c_str(), &status), 0);
  EXPECT_EQ(status.st_mtim.tv_sec, 1000) << "a file was made and removed in " << there;
  EXPECT_EQ(for_none, own);
  EXPECT_TRUE(fs::is_empty(folder_ / "tmp"));
}

// In a child process started in a scratch folder: crashes for real there by `fault`. The child
// of the child is the helper showing the windows; it keeps the report it showed in "helper.txt".
void fault_for_real(void (*fault)()) {
  if (std::getenv(Loom::kCrashHelperVariable)) {
    sigset_t blocked;
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    std::ofstream("helper-mask.txt") << sigismember(&blocked, SIGSEGV) << sigismember(&blocked, SIGTERM);
    std::thread user([] { crash_test::close_fatal_window_when_shown("helper.txt"); });
    // The faulting process here holds no lock: its part comes, however long a busy machine
    // holds it up.
    Loom::SetApplicationPartWaitMs(test_support::kWaitGuardMs);
    const bool ran = Loom::RunCrashHelperIfRequested();
    user.join();
    _exit(ran ? 0 : 1);
  }
  EXPECT_FALSE(Loom::RunCrashHelperIfRequested());
  Loom::gCrashReportHost.clear();
  quern::minidump_path = std::filesystem::current_path() / "game.dmp";
  std::ofstream("faulted.pid") << getpid();
  // As a thread that wants no stop requests would; the helper must not inherit that.
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &term, nullptr);
  fault();
}

TEST(CrashProcess, DISABLED_RealFault) {
  fault_for_real([] {
    volatile uintptr_t nowhere = 16;
    *reinterpret_cast<volatile int*>(nowhere) = 1;
  });
}

// The C library reads through a bad pointer: the fault lies in its code, not the program's.
TEST(CrashProcess, DISABLED_FaultInsideTheCLibrary) {
  fault_for_real([] {
    int (*volatile compare)(const char*, const char*) = &strverscmp;
    volatile uintptr_t nowhere = 16;
    std::printf("%d\n", compare(reinterpret_cast<const char*>(nowhere), "1"));
  });
}

// The report the helper showed and saved, and the dump's map of the faulting process.
struct RealCrash {
  std::string crash;
  std::string shown;
  platform::debug::Dump dump;
};

void run_real_crash(const char* child, const test_support::ScratchFolder& folder, RealCrash* out) {
  // The child starts in the scratch folder: its crash.txt lands there.
  EXPECT_EQ(test_support::run_test_in_child(child), -1);
  out->crash = quern_test::read_bytes(folder / "crash.txt");
  ASSERT_FALSE(out->crash.empty());
  const std::string first = "Exception: Access Violation (code 0xc0000005) at address ";
  EXPECT_EQ(out->crash.compare(0, first.size(), first), 0) << out->crash;
  out->shown = quern_test::read_bytes(folder / "helper.txt");
  EXPECT_EQ(as_text_file(out->shown) + "\r\n", out->crash);
  ASSERT_TRUE(platform::debug::read_dump(quern_test::read_bytes(folder / "game.dmp"), &out->dump));
}

TEST_F(CrashProcessTest, RealFaultLeavesCrashTxtAndTheHelperShowsIt) {
  RealCrash real;
  ASSERT_NO_FATAL_FAILURE(run_real_crash("CrashProcess.DISABLED_RealFault", folder_, &real));
  const std::string& crash = real.crash;
  const platform::debug::Dump& dump = real.dump;
  EXPECT_NE(crash.find("Module: framework_crash_tests\r\r\n"), std::string::npos) << crash;
  EXPECT_NE(crash.find("\r\r\nEIP:"), std::string::npos) << crash;
  // Every address the report names lies in the module it names, by the faulting process's map.
  EXPECT_EQ(test_support::expect_modules_as_mapped(crash, dump.maps), "framework_crash_tests");
  // The helper blocks neither the fault's signal nor the faulting thread's blocked ones, so it
  // can still be stopped.
  EXPECT_EQ(quern_test::read_bytes(folder_ / "helper-mask.txt"), "00");

  // The helper's dump describes the faulting process, not itself: its ids, registers and stack,
  // and its modules where its own memory map has them.
  EXPECT_EQ(std::to_string(dump.process_id), quern_test::read_bytes(folder_ / "faulted.pid"));
  char thread[32];
  std::snprintf(thread, sizeof thread, " in thread %X\r", dump.thread_id);
  EXPECT_NE(crash.find(thread), std::string::npos) << thread << "\n" << crash;
  EXPECT_EQ(dump.code, 0xC0000005u);
  EXPECT_EQ(dump.address, dump.registers[8]);
  EXPECT_EQ(dump.stack_address, dump.registers[7]);
  EXPECT_FALSE(dump.stack.empty());
  ASSERT_FALSE(dump.modules.empty());
  EXPECT_EQ(dump.modules[0].name, "");
  EXPECT_FALSE(dump.modules[0].build_id.empty());
  const std::string program = std::filesystem::canonical("/proc/self/exe").string();
  bool base_mapped = false, fault_in_program = false;
  std::istringstream maps(dump.maps);
  for (std::string line; std::getline(maps, line);) {
    unsigned long long from = 0, to = 0;
    char perms[8] = {};
    if (std::sscanf(line.c_str(), "%llx-%llx %7s", &from, &to, perms) != 3 || line.size() < program.size() ||
        line.compare(line.size() - program.size(), program.size(), program) != 0)
      continue;
    base_mapped |= from == dump.modules[0].base;
    fault_in_program |= perms[2] == 'x' && dump.address >= from && dump.address < to;
  }
  EXPECT_TRUE(base_mapped) << dump.maps;
  EXPECT_TRUE(fault_in_program) << dump.maps;
}

// A fault inside a library's function is the library's: the report names the C library where
// the faulting process mapped it, not the program that called it.
TEST_F(CrashProcessTest, AFaultInsideTheCLibraryIsNamedByTheLibrary) {
  RealCrash real;
  ASSERT_NO_FATAL_FAILURE(run_real_crash("CrashProcess.DISABLED_FaultInsideTheCLibrary", folder_, &real));
  const std::string module = test_support::expect_modules_as_mapped(real.crash, real.dump.maps);
  const std::vector<test_support::Mapping> maps = test_support::parse_maps(real.dump.maps);
  const test_support::Mapping* fault = test_support::mapping_of(maps, real.dump.address);
  ASSERT_NE(fault, nullptr);
  EXPECT_EQ(module, test_support::file_name_part(fault->path));
  EXPECT_EQ(module.rfind("libc.so", 0), 0u) << real.crash;
  // The program's own frames below it are still the program's.
  EXPECT_NE(real.crash.find("framework_crash_tests"), std::string::npos) << real.crash;
}

// Run in a child process: an exception nobody catches (the test runner would catch one thrown
// here, so a thread of its own throws it). The windows run in this process, on that thread.
TEST(CrashProcess, DISABLED_UncaughtException) {
  Loom::gCrashReportHost.clear();
  quern::minidump_path = std::filesystem::current_path() / "game.dmp";
  std::thread user([] { crash_test::close_fatal_window_when_shown(""); });
  std::thread([] { throw std::runtime_error("nobody catches this"); }).join();
  user.join();
}

// Run in a child process: the "-crash" switch's way out.
TEST(CrashProcess, DISABLED_CrashNow) {
  Loom::gCrashReportHost.clear();
  quern::minidump_path = std::filesystem::current_path() / "game.dmp";
  std::thread user([] { crash_test::close_fatal_window_when_shown(""); });
  Loom::CrashNow();
}

TEST_F(CrashProcessTest, CrashNowEndsThroughTheHandler) {
  EXPECT_EQ(test_support::run_test_in_child("CrashProcess.DISABLED_CrashNow"), 0x05);
  const std::string crash = quern_test::read_bytes(folder_ / "crash.txt");
  const std::string first = "Exception: Access Violation (code 0xc0000005) at address ";
  EXPECT_EQ(crash.compare(0, first.size(), first), 0) << crash;
  platform::debug::Dump dump;
  EXPECT_TRUE(platform::debug::read_dump(quern_test::read_bytes(folder_ / "game.dmp"), &dump));
}

TEST_F(CrashProcessTest, UncaughtExceptionTakesTheUnnamedLine) {
  // The process ends with the code's low byte.
  EXPECT_EQ(test_support::run_test_in_child("CrashProcess.DISABLED_UncaughtException"), 0x63);
  const std::string crash = quern_test::read_bytes(folder_ / "crash.txt");
  const std::string first = "Unknown exception: (code 0xe06d7363) at address ";
  EXPECT_EQ(crash.compare(0, first.size(), first), 0) << crash;
}

}  // namespace
