/*
 * Checks how a failed assertion is shown in a message box, how the button pressed becomes a
 * result, and what reaches the main log. Tests either queue an answer or install a backend, a
 * callback that runs while the box counts as open; from inside it they raise a nested failure,
 * look for a pending quit or start a second thread. Answers, backend and reporter are
 * process-wide, so the fixture resets them. The depth counter is -1 with no box open and 0 inside
 * the first, and has to be back at -1 after a call, even one that threw.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/message_box.h"
#include "q/assertion_box.h"
#include "q/log.h"
#include "quern_test_support.h"
#include "support/wait.h"
#include "win32/messages.h"

namespace {

// Starts with a line break, which makes the blank line between the detail lines and the button
// help.
const char kPressLines[] =
    "\nPress 'Abort'  to stop program execution\n"
    "Press 'Retry'  to debug program\n"
    "Press 'Ignore' to continue program execution\n";

class AssertionBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    quern::log_levels_for("quern.io")->lower(4, 5);
    platform::clear_message_box_log();
    platform::clear_message_box_answers();
    // Opens the main log, so the records below are read from where it was opened.
    quern::assertion_log_error().record() << "assertion box test" << std::endl;
  }
  void TearDown() override {
    // The backends capture locals of the test body by reference, and those are gone by now, so the
    // callback must not outlive the test.
    platform::set_message_box_backend(nullptr);
    platform::clear_message_box_answers();
    quern::set_assertion_reporter(nullptr);
    MSG m;
    // Empties the queue, so that a quit message left by a test that stopped early does not reach
    // the next one.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  quern_test::LogRulesGuard rules;
};

bool Matches(const std::string& text, const char* pattern) {
  return std::regex_search(text, std::regex(pattern));
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The size is compared first, as the subtraction would wrap round for a text shorter than the
  // ending.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(AssertionBoxTest, AnswersAndTheDetailText) {
  const quern::ThrowSite site{"farm.cpp", 42, "quern::Farm::grow"};
  struct Case {
    int box_answer;
    int result;
  } cases[] = {{IDIGNORE, 1}, {IDRETRY, 0}, {IDABORT, 2}};
  for (const Case& c : cases) {
    platform::clear_message_box_log();
    platform::push_message_box_answer(c.box_answer);
    EXPECT_EQ(quern::show_assertion_message(site, "x > 0"), c.result);
    auto log = platform::message_box_log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].request.caption, "Assertion failed!");
    // Only the button set and the default button are compared; other bits of the type are masked
    // out. The second button of this set is Retry.
    EXPECT_EQ(log[0].request.type & (MB_TYPEMASK | MB_DEFMASK), MB_ABORTRETRYIGNORE | MB_DEFBUTTON2);
    // Searching backwards from position 0 can match only at the start, so this means "begins
    // with".
    EXPECT_EQ(log[0].request.text.rfind("x > 0\n\n", 0), 0u);
    EXPECT_TRUE(EndsWith(log[0].request.text,
                         std::string("File:     farm.cpp\nLine:     42\nFunction: quern::Farm::grow\n") + kPressLines))
        << log[0].request.text;
  }
  EXPECT_EQ(quern::assertion_depth, -1);

  // Without file, line and function only the three "Press" lines follow the log lines.
  platform::clear_message_box_log();
  quern::show_assertion_message(quern::ThrowSite{"", 0, nullptr}, "bare");
  const std::string text = platform::message_box_log().at(0).request.text;
  EXPECT_TRUE(EndsWith(text, std::string("\n") + kPressLines)) << text;
  EXPECT_EQ(text.find("File:"), std::string::npos);
  EXPECT_EQ(text.find("Line:"), std::string::npos);
}

TEST_F(AssertionBoxTest, AFailureWhileTheBoxIsOpenIsLoggedAndIgnored) {
  // None of the results 0, 1 and 2, so the check below also shows that the nested call came back.
  int inner = -5;
  int shown = 0;
  platform::set_message_box_backend([&](const platform::MessageBoxRequest&) {
    ++shown;
    EXPECT_EQ(quern::assertion_depth, 0);
    // Called on the thread that has the box open. It must answer 1 without coming back into this
    // backend, which the count of one shown box confirms.
    inner = quern::show_assertion_message(quern::ThrowSite{"inner.cpp", 7, "f"}, "again");
    return IDIGNORE;
  });
  const std::string logged = quern_test::main_log_text_of([] {
    EXPECT_EQ(quern::show_assertion_message(quern::ThrowSite{"outer.cpp", 1, "g"}, "first"), 1);
  });
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(quern::assertion_depth, -1);
  // The log indents a record's further lines under its tag.
  EXPECT_TRUE(Matches(logged, "\\[assertion\\] error: Nested failed assertion: \n +inner.cpp\\(7\\) : f : again\n")) << logged;
}

TEST_F(AssertionBoxTest, APendingQuitWaitsUntilTheBoxIsClosed) {
  PostQuitMessage(9);
  // Starts as true, so the test also fails if the backend never runs.
  bool quit_seen_by_box = true;
  platform::set_message_box_backend([&](const platform::MessageBoxRequest&) {
    MSG m;
    quit_seen_by_box = PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
    return IDIGNORE;
  });
  quern::show_assertion_message(quern::ThrowSite{"a.cpp", 1, "f"}, "m");
  EXPECT_FALSE(quit_seen_by_box);
  MSG m;
  // The quit is back in the queue once the box has closed, its exit code 9 unchanged.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(m.wParam, 9u);
}

TEST_F(AssertionBoxTest, AnExceptionIsLoggedAnswersAbortAndLeavesLaterBoxesWorking) {
  quern::set_assertion_reporter([](const char*, const char*, int, HWND, const char*) -> int {
    throw std::runtime_error("box broke");
  });
  const std::string logged = quern_test::main_log_text_of([] {
    EXPECT_EQ(quern::show_assertion_message(quern::ThrowSite{"b.cpp", 3, "h"}, "m"), 2);
  });
  EXPECT_TRUE(Matches(logged, "\\[assertion\\] error: \n +b.cpp\\(3\\) : h : \n +Unexpected exception within "
                              "q::show_assertion_message\\(\\)\n"))
      << logged;
  EXPECT_EQ(quern::assertion_depth, -1);

  quern::set_assertion_reporter(nullptr);
  platform::clear_message_box_log();
  platform::push_message_box_answer(IDIGNORE);
  EXPECT_EQ(quern::show_assertion_message(quern::ThrowSite{"b.cpp", 4, "h"}, "next"), 1);
  // The result 1 alone would not do, since a failure taken as nested answers 1 as well. One logged
  // box shows that the depth was restored after the exception.
  EXPECT_EQ(platform::message_box_log().size(), 1u);
}

TEST_F(AssertionBoxTest, ASecondThreadWaitsForTheOpenBox) {
  std::vector<std::string> order;
  std::mutex order_lock;
  std::thread second;
  platform::set_message_box_backend([&](const platform::MessageBoxRequest& r) {
    {
      // The lock is held for this one line only. Kept during the wait below, it could itself block
      // the second thread, which would then look as if it were waiting for the box.
      std::lock_guard<std::mutex> g(order_lock);
      order.push_back("open " + r.text.substr(0, r.text.find('\n')));
    }
    // True only for the first box; when the second one opens the thread exists already, so no
    // third is started.
    if (!second.joinable()) {
      std::atomic<pid_t> tid{0};
      second = std::thread([&tid] {
        // Made known before the assertion begins, so the open box can watch this very thread until
        // it blocks.
        tid = test_support::this_thread_tid();
        quern::show_assertion_message(quern::ThrowSite{"t.cpp", 2, "t"}, "second");
      });
      // The second assertion is under way and waits while this box is open.
      EXPECT_TRUE(test_support::eventually([&] { return tid != 0; }) && test_support::wait_until_blocked(tid))
          << "the second assertion never waited for the open box";
    }
    std::lock_guard<std::mutex> g(order_lock);
    order.push_back("close " + r.text.substr(0, r.text.find('\n')));
    return IDIGNORE;
  });
  quern::show_assertion_message(quern::ThrowSite{"t.cpp", 1, "t"}, "first");
  // After the join nobody else writes to the list, so it is read without the lock.
  second.join();
  EXPECT_EQ(order, (std::vector<std::string>{"open first", "close first", "open second", "close second"}));
}

}  // namespace
