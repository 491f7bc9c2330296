/*
 * Checks the leak report: its text, the folder it is written to, what the debugger receives, and
 * that a normal exit writes one. The tests feed invented addresses to the tracker, dump the report
 * inside a scratch folder and read mem_leaks.txt back. Tracked records and the run folder are
 * state shared by the process, so the fixture resets them after each test. The exit case needs a
 * process that really ends, so it runs a second, disabled test in a child.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "framework/shell/common_data_folder.h"
#include "framework/shell/debug_memory.h"
#include "support/env_guard.h"
#include "support/scratch_folder.h"
#include "support/second_process.h"
#include "win32/debug.h"

namespace {

const char kHeader[] = "Memory Leak Report for [A-Z][a-z]{2} [A-Z][a-z]{2} \\d\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\\r\\n\\r\\n";
const char kSeparator[] = "-----------------------------------------------------------";

class LeakReportTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::debug::capture_output(true);
    // As before a run has its folder (an application's set-up names one): the current folder.
    Loom::SendRunFilesTo(std::string());
  }
  void TearDown() override {
    // The run folder is reset and the invented records dropped here, so that neither reaches a
    // later test or the report written at exit.
    Loom::SendRunFilesTo(std::string());
    Loom::ClearAllocations();
    platform::debug::take_output();
    platform::debug::capture_output(false);
  }
  test_support::ScratchFolder folder_;
};

TEST_F(LeakReportTest, RecordsInAddressOrderWithTheirTotal) {
  ASSERT_TRUE(Loom::IsLeakTrackerEnabled());
  // Added out of address order, with 0x4000 taken back again, to show that the report sorts and
  // forgets. The total is 2048 + 1 + 0 = 2049 bytes, shown as 2KB because the division by 1024
  // drops the rest.
  Loom::TrackAllocation(0x3000, 2048, "garden.cpp", 12);
  Loom::TrackAllocation(0x1000, 1, "barn.cpp", 7);
  Loom::TrackAllocation(0x2000, 0, "mill.cpp", 3);
  Loom::TrackAllocation(0x4000, 5, "gone.cpp", 1);
  Loom::UntrackAllocation(0x4000);
  {
    test_support::CurrentFolder here(folder_.path());
    Loom::DumpLeakReport();
  }
  const std::string lines =
      "barn.cpp(7) : Leak 1 byte\r\n"
      "mill.cpp(3) : Leak 0 byte\r\n"
      "garden.cpp(12) : Leak 2048 bytes\r\n" +
      std::string(kSeparator) + "\r\nTotal Unfreed: 2049 bytes (2KB)\r\n\r\n";
  const std::string report = test_support::ReadWholeFile(folder_ / "mem_leaks.txt");
  std::smatch header;
  ASSERT_TRUE(std::regex_search(report, header, std::regex(std::string("^") + kHeader))) << report;
  EXPECT_EQ(header.suffix().str(), lines);
  // The debugger gets an empty line first; its lines keep their bare line feeds.
  const std::string sent = platform::debug::take_output();
  // The inner replace strips the written-out \r from the header pattern, since the debugger's text
  // has no carriage returns.
  EXPECT_TRUE(std::regex_match(sent, std::regex("\n" + std::regex_replace(kHeader, std::regex("\\\\r"), "") +
                                               "barn.cpp\\(7\\) : Leak 1 byte\nmill.cpp\\(3\\) : Leak 0 byte\n"
                                               "garden.cpp\\(12\\) : Leak 2048 bytes\n" +
                                               kSeparator + "\nTotal Unfreed: 2049 bytes \\(2KB\\)\n\n")))
      << sent;
}

// Once the run has its folder for its own files, the report goes there, not to the current
// folder (the executable's, in the game).
TEST_F(LeakReportTest, TheRunsFolderTakesTheReport) {
  Loom::TrackAllocation(0x10, 4, "a.cpp", 1);
  // The folders in this path don't exist beforehand, and its backslashes must end up as real
  // folder levels, as the read below with slashes shows.
  Loom::SendRunFilesTo(folder_ / "state\\Maker\\Game");
  {
    test_support::CurrentFolder here(folder_.path());
    Loom::DumpLeakReport();
  }
  EXPECT_FALSE(std::filesystem::exists(folder_ / "mem_leaks.txt"));
  const std::string report = test_support::ReadWholeFile(folder_ / "state/Maker/Game/mem_leaks.txt");
  EXPECT_NE(report.find("a.cpp(1) : Leak 4 bytes\r\n"), std::string::npos) << report;
}

TEST_F(LeakReportTest, AnUnwritableReportSendsNothing) {
  Loom::TrackAllocation(0x10, 4, "a.cpp", 1);
  // A folder that already has the report's name makes opening the file fail.
  std::filesystem::create_directory(folder_ / "mem_leaks.txt");
  {
    test_support::CurrentFolder here(folder_.path());
    Loom::DumpLeakReport();
  }
  EXPECT_EQ(platform::debug::take_output(), "");
}

TEST(LeakReportExitTest, ANormalExitLeavesAnEmptyReport) {
  test_support::ScratchFolder folder;
  test_support::EnvGuard guard("FH_LEAK_FOLDER");
  setenv("FH_LEAK_FOLDER", folder.path().c_str(), 1);
  // The child finds its folder through the environment variable, which must therefore be set
  // before it starts.
  ASSERT_EQ(test_support::run_test_in_child("LeakReportExitTest.DISABLED_ExitInFolder"), 0);
  const std::string report = test_support::ReadWholeFile(folder / "mem_leaks.txt");
  EXPECT_TRUE(std::regex_match(
      report, std::regex(std::string(kHeader) + kSeparator + "\\r\\nTotal Unfreed: 0 bytes \\(0KB\\)\\r\\n\\r\\n")))
      << report;
}

// The prefix keeps this out of ordinary runs; the test above starts it by name. It stays in the
// folder on purpose, so that the report written at exit lands there.
TEST(LeakReportExitTest, DISABLED_ExitInFolder) {
  const char* folder = getenv("FH_LEAK_FOLDER");
  ASSERT_TRUE(folder);
  std::filesystem::current_path(folder);
}

}  // namespace
