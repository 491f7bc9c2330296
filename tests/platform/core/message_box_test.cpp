/*
 * Drives the message box calls without a user and checks where each answer comes from: a queued
 * answer, an installed back end, or else the box's default button. Boxes are also printed to
 * stderr and kept in a log, which the tests read back. Queue, log and back end outlive a single
 * call, so the fixture clears them around each test.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/message_box.h"
#include "win32/errors.h"

namespace {

class MessageBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::clear_message_box_answers();
    platform::clear_message_box_log();
  }
  void TearDown() override {
    // The back end installed by a test may refer to that test's locals, so it must be gone before
    // another test shows a box.
    platform::set_message_box_backend(nullptr);
    platform::clear_message_box_answers();
    platform::clear_message_box_log();
  }
};

TEST_F(MessageBoxes, UnscriptedBoxesTakeTheirDefaultButton) {
  struct Case {
    UINT type;
    int answer;
  };
  // The default-button flag counts within the box's own set: the second button of OK and Cancel is
  // IDCANCEL.
  const Case cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
      {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
      {MB_YESNO | MB_DEFBUTTON3, IDYES},  // beyond the set: the first button
      {MB_RETRYCANCEL | 0x50010, IDRETRY},
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, IDTRYAGAIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", c.type), c.answer) << std::hex << c.type;
  }
  EXPECT_EQ(platform::message_box_log().size(), sizeof cases / sizeof cases[0]);

  SetLastError(0);
  // 7 lies just past MB_CANCELTRYCONTINUE, the last button set, so the call answers 0 instead of a
  // button.
  EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", 7), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MSGBOX_STYLE));
}

TEST_F(MessageBoxes, ScriptedAnswersAreUsedInOrderAndChecked) {
  platform::push_message_box_answer(IDCANCEL);
  platform::push_message_box_answer(IDRETRY);
  EXPECT_EQ(MessageBoxW(nullptr, u"Failed to connect to server.", u"Connection Failed", MB_RETRYCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxW(nullptr, u"Failed to connect to server.", u"Connection Failed", MB_RETRYCANCEL), IDRETRY);
  // With the queue empty the default applies again, here the first button, Retry.
  EXPECT_EQ(MessageBoxA(nullptr, "again", "x", MB_RETRYCANCEL), IDRETRY);  // script used up

  // An OK box has no Yes button, so this answer makes the call throw rather than return it.
  platform::push_message_box_answer(IDYES);
  EXPECT_THROW(MessageBoxA(nullptr, "only OK here", "x", MB_OK), std::invalid_argument);
}

TEST_F(MessageBoxes, EachBoxIsPrintedAndRecorded) {
  // No real window: the value only has to come back unchanged in the log.
  HWND owner = reinterpret_cast<HWND>(uintptr_t{0x1234});
  testing::internal::CaptureStderr();
  // windows-1251 "Ошибка" as the text; no caption reads "Error".
  MessageBoxA(owner, "\xCE\xF8\xE8\xE1\xEA\xE0", nullptr, MB_OK | MB_ICONERROR);
  MessageBoxW(nullptr, u"Can't find bass.dll", u"FATAL ERROR", MB_OK | MB_ICONERROR);
  // Ends the capture before the checks, so their own failure messages reach stderr.
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("Ошибка"), std::string::npos);
  EXPECT_NE(printed.find("\"Error\""), std::string::npos);
  EXPECT_NE(printed.find("Can't find bass.dll"), std::string::npos);
  EXPECT_NE(printed.find("IDOK"), std::string::npos);

  const auto log = platform::message_box_log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].request.owner, owner);
  // The log holds UTF-8 whichever call was used, so the windows-1251 bytes come back converted.
  EXPECT_EQ(log[0].request.text, "Ошибка");
  EXPECT_EQ(log[0].request.caption, "Error");
  EXPECT_EQ(log[0].request.type, MB_OK | MB_ICONERROR);
  // Tells the two calls apart: false for MessageBoxA, true for MessageBoxW.
  EXPECT_FALSE(log[0].request.wide);
  EXPECT_EQ(log[0].answer, IDOK);
  EXPECT_EQ(log[1].request.caption, "FATAL ERROR");
  EXPECT_TRUE(log[1].request.wide);
}

TEST_F(MessageBoxes, AnInstalledBackEndAnswers) {
  std::string seen;
  platform::set_message_box_backend([&](const platform::MessageBoxRequest& r) {
    seen = r.caption + ": " + r.text;
    // IDYES would be this box's default, so IDNO can only have come from the back end.
    return IDNO;
  });
  EXPECT_EQ(MessageBoxA(nullptr, "Quit?", "Farm", MB_YESNO), IDNO);
  EXPECT_EQ(seen, "Farm: Quit?");
  EXPECT_EQ(platform::message_box_log().back().answer, IDNO);
}

}  // namespace
