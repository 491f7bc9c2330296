/*
 * Runs logging scenarios in child processes and compares the files they leave beside the
 * executable. The scenarios differ in what comes before the first record: lowered limits, a rule
 * file, an older log or nothing at all. Most then call the same log_everything, so the expected
 * texts can be compared line by line to see which channels a rule silenced. The child reports
 * through its exit code, and the parent reads the log once the child has ended.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/message_box.h"
#include "q/exception.h"
#include "q/log.h"
#include "q/report_error.h"
#include "quern/quern_test_support.h"

namespace fs = std::filesystem;
using quern_test::read_bytes;
using quern_test::write_bytes;

namespace {

// The body runs in a re-started copy of this executable, so the log state is fresh; the
// parent then looks at the files. Setup before the body runs in both.
class MainLogProcessTest : public testing::Test {
 protected:
  void SetUp() override {
    // The threadsafe style starts the executable again, while a plain fork would inherit any log
    // state this process already has.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A leftover log would be moved to the .prev.log name and a leftover rule file would change
    // the limits; removing a file that does not exist is no error.
    for (const char* suffix : {".log", ".prev.log", ".log.ini"}) fs::remove(base_ + suffix);
  }
  void TearDown() override { fs::remove(base_ + ".log.ini"); }

  std::string log_path() const { return base_ + ".log"; }
  std::string prev_path() const { return base_ + ".prev.log"; }
  std::string ini_path() const { return base_ + ".log.ini"; }

  // With these limits and no rule file, nothing from log_everything reaches the disk; a rule file
  // read at the first record can lift them.
  static void entry_limits() { quern::set_log_limits(7, static_cast<int>(0x80000001u)); }

  // Writes on the main log's channels, the library's channels and the report hook.
  static void log_everything() {
    quern::log_info.record() << "info" << std::endl;
    quern::log_warning.record() << "warning" << std::endl;
    quern::log_error.record() << "error" << std::endl;
    quern::io_log_info().record() << "io info" << std::endl;
    quern::io_log_warning().record() << "io warning" << std::endl;
    quern::io_log_error().record() << "io error" << std::endl;
    quern::report_exception_(quern::ThrowSite{"a.cpp", 7, "quern::f"}, std::runtime_error("reported"));
    quern::main_log_stream()->flush();
  }

  const std::string base_ = quern_test::exe_folder() + "/quern_process_tests";
};

TEST_F(MainLogProcessTest, EntryLimitsWithoutRuleFileWriteNothing) {
  EXPECT_EXIT(
      {
        entry_limits();
        log_everything();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  // Suppressed records do not even create an empty log.
  EXPECT_FALSE(fs::exists(log_path()));
}

TEST_F(MainLogProcessTest, LibraryUseWritesEveryRecordAndKeepsThePreviousRun) {
  write_bytes(log_path(), "previous run\n");
  EXPECT_EXIT(
      {
        log_everything();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  // Opening the new log moves the old one aside instead of appending to it or dropping it.
  EXPECT_EQ(read_bytes(prev_path()), "previous run\n");
  // The main channel has an empty name, hence "[]". Information carries no level word, while
  // warnings and errors do.
  EXPECT_EQ(read_bytes(log_path()),
            "[] info\n"
            "[] warning: warning\n"
            "[] error: error\n"
            "[quern.io] io info\n"
            "[quern.io] warning: io warning\n"
            "[quern.io] error: io error\n"
            "[exception] error: class std::runtime_error\n"
            "                       a.cpp(7) : quern::f : \n"
            "                       reported\n");
}

TEST_F(MainLogProcessTest, TheRuleFileRaisesTheLimitsAtTheFirstRecord) {
  // Both the master rule [!] and the default rule [*] are raised to let everything through; the
  // last section then takes away only the warnings of quern.io, the one line missing below.
  write_bytes(ini_path(), "; shipped logging\n[!]\n+*\n[*]\n+*\n[quern.io]\nw -*\n");
  EXPECT_EXIT(
      {
        entry_limits();
        log_everything();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_bytes(log_path()),
            "[] info\n"
            "[] warning: warning\n"
            "[] error: error\n"
            "[quern.io] io info\n"
            "[quern.io] error: io error\n"
            "[exception] error: class std::runtime_error\n"
            "                       a.cpp(7) : quern::f : \n"
            "                       reported\n");
}

TEST_F(MainLogProcessTest, AReservedTokenStopsTheRuleFileWithoutThrowing) {
  // The master rule is raised, the default rule is not: only channels whose rules were made
  // before the entry function lowered the default (the library's own) still write.
  write_bytes(ini_path(), "[!]\n+*\n+= 3\n[*]\n+*\n");
  // The reading stops at "+= 3", after the master rule's "+*" but before the [*] section, so the
  // default stays lowered.
  EXPECT_EXIT(
      {
        entry_limits();
        try {
          log_everything();
        } catch (...) {
          // Exit code 3 means that something was thrown, and 4 that the master rule was not
          // raised.
          std::exit(3);
        }
        std::exit(quern::master_log_levels.suppress.load() == 0 ? 0 : 4);
      },
      testing::ExitedWithCode(0), "");
  // The three records of the main channel are missing, as it falls under the lowered default.
  EXPECT_EQ(read_bytes(log_path()),
            "[quern.io] io info\n"
            "[quern.io] warning: io warning\n"
            "[quern.io] error: io error\n"
            "[exception] error: class std::runtime_error\n"
            "                       a.cpp(7) : quern::f : \n"
            "                       reported\n");
}

TEST_F(MainLogProcessTest, WithTheMainLogNeverWrittenTheBoxHasNoRecentEntries) {
  // The first box appears before anything was written to the main log, so it holds only its
  // message. The second lists the record made in between. All comparisons are folded into the exit
  // code because the boxes are known only inside the child.
  EXPECT_EXIT(
      {
        quern::report_error("first", "caption");
        quern::log_info.record() << "now written" << std::endl;
        quern::report_error("second", "caption");
        auto boxes = platform::message_box_log();
        // The box's own reading of the log is logged before it reads.
        const std::string opened = "[quern.io] '" + quern_test::exe_folder() + "\\quern_process_tests.log' file opened.\n";
        bool ok = boxes.size() == 2 && boxes[0].request.text == "first\n\n" &&
                  boxes[1].request.text == "second\n\nRecent log entries (\"quern_process_tests.log\"):\n"
                                           "[] now written\n" + opened + "\n";
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
