#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/message_box.h"
#include "q/log.h"
#include "q/report_error.h"
#include "quern_test_support.h"

using quern_test::write_bytes;

namespace {

std::string numbered_lines(int count, const char* end = "\n") {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + end;
  return text;
}

// A line of Д, two bytes each in UTF-8.
std::string cyrillic(int letters) {
  std::string text;
  for (int i = 0; i < letters; ++i) text += "\xD0\x94";
  return text;
}

}  // namespace

TEST(RecentLogLinesTest, TheLastNineNonEmptyLines) {
  test_support::ScratchFolder folder;
  std::string last_nine;
  for (int i = 17; i <= 25; ++i) last_nine += "line " + std::to_string(i) + "\n";
  struct Case {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {numbered_lines(25), last_nine},
      {numbered_lines(25, "\r\n"), last_nine},
      {numbered_lines(4), numbered_lines(4)},
      {"a\n\nb\n", "a\nb\n"},                       // an empty line takes a slot and is not shown
      {"x\n" + std::string(258, 'k') + "\ny", "x\n" + std::string(258, 'k') + "\ny\n"},
      {"x\n" + std::string(259, 'k') + "\ny\n", "x\n"},  // a longer line ends the reading
      {"", ""},
      // The log is UTF-8; the lines come as narrow text, every letter kept, and a line's length
      // counts its characters.
      {"jos\xC3\xA9 \xD0\x98" "BEEF \xE6\x97\xA5\n", "jos\x98" "00E9 \xC8" "BEEF \x98" "65E5\n"},
      {"x\n" + cyrillic(258) + "\ny", "x\n" + std::string(258, '\xC4') + "\ny\n"},
      {"x\n" + cyrillic(259) + "\ny\n", "x\n"},
  };
  for (const Case& c : cases) {
    write_bytes(folder / "recent.log", c.bytes);
    EXPECT_EQ(quern::recent_log_lines((folder / "recent.log").c_str()), c.shown) << c.bytes.substr(0, 40);
  }
  EXPECT_EQ(quern::recent_log_lines((folder / "missing.log").c_str()), "");
}

namespace {

class ReportErrorTest : public testing::Test {
 protected:
  void SetUp() override {
    // The box's own reading of the log would add its "file opened" line, and with no log file
    // yet (the process's first test) its failed reading.
    quern::log_levels_for("quern.io")->lower(4, 5);
    quern_test::open_main_log();
    platform::clear_message_box_log();
    platform::clear_message_box_answers();
  }
  void TearDown() override {
    platform::set_message_box_backend(nullptr);
    platform::clear_message_box_answers();
  }
  quern_test::LogRulesGuard rules;
};

TEST_F(ReportErrorTest, ButtonSetsAndAnswers) {
  struct Case {
    int buttons;
    UINT style;
    int answer;
    int result;
  } cases[] = {
      {0, 0x50010, IDOK, 0},
      {1, 0x50010, IDOK, 0},
      {5, 0x50010, IDOK, 0},
      {3, 0x50015, IDRETRY, 2},
      {3, 0x50015, IDCANCEL, 1},
      {7, 0x50112, IDABORT, 1},
      {7, 0x50112, IDRETRY, 2},
      {7, 0x50112, IDIGNORE, 4},
  };
  for (const Case& c : cases) {
    platform::clear_message_box_log();
    platform::push_message_box_answer(c.answer);
    EXPECT_EQ(quern::report_error("text", "caption", c.buttons), c.result) << c.buttons;
    auto log = platform::message_box_log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].request.type, c.style) << c.buttons;
    EXPECT_EQ(log[0].request.caption, "caption");
  }
  // Without a scripted answer the default button answers: Retry for the three-button box.
  EXPECT_EQ(quern::report_error("text", "caption", 7), 2);
}

TEST_F(ReportErrorTest, TheBoxShowsTheRecentLogLines) {
  quern_test::main_log_text_of([] {
    for (int i = 1; i <= 12; ++i) quern::log_info.record() << "entry " << i << std::endl;
  });
  std::string recent;
  for (int i = 4; i <= 12; ++i) recent += "[] entry " + std::to_string(i) + "\n";

  quern::report_error("Something failed", "Fern Hollow", 0, nullptr, "more");
  quern::report_error(std::runtime_error("escaped"));
  auto log = platform::message_box_log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].request.text,
            "Something failed\n\nRecent log entries (\"quern_core_tests.log\"):\n" + recent + "\nmore");
  EXPECT_EQ(log[1].request.caption, "class std::runtime_error");
  EXPECT_EQ(log[1].request.text, "escaped\n\nRecent log entries (\"quern_core_tests.log\"):\n" + recent + "\n");
}

// The log is written in UTF-8 and read back as such: a folder's name shows in the box as it is.
TEST_F(ReportErrorTest, TheBoxShowsTheLogsNamesAsThePlayerWroteThem) {
  quern_test::main_log_text_of([] {
    quern::log_info.record() << "saved in /home/\xC4\xE0\xED\xED\xFB\xE5 jos\x98" "00E9" << std::endl;
  });
  quern::report_error("Something failed", "Fern Hollow");
  auto log = platform::message_box_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].request.text.find(
                "\n[] saved in /home/\xD0\x94\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5 jos\xC3\xA9\n"),
            std::string::npos)
      << log[0].request.text;
}

TEST_F(ReportErrorTest, AFailingBoxIsLoggedAndAnsweredWithOne) {
  std::string text = quern_test::main_log_text_of([] {
    platform::set_message_box_backend([](const platform::MessageBoxRequest&) -> int {
      throw std::runtime_error("no display");
    });
    EXPECT_EQ(quern::report_error("x", "y"), 1);
    platform::set_message_box_backend([](const platform::MessageBoxRequest&) -> int { throw 5; });
    EXPECT_EQ(quern::report_error("x", "y"), 1);
  });
  EXPECT_EQ(text,
            "[] error: q::report_error() failed with std::exception: no display\n"
            "[] error: q::report_error() failed\n");
}

}  // namespace
