// The message box the window layer draws itself where SDL can show none: the request's caption,
// its text in full and a button per answer, laid out inside the box; the answer is the button
// pressed, and closing gives Cancel where there is one, the default answer otherwise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/window/sdl_message_box.h"
#include "platform/window/window_system.h"
#include "win32/msgbox.h"

namespace {

namespace pd = platform::dialog;

bool inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

TEST(OwnMessageBox, ShowsTheTextAndAButtonPerAnswerAndAnswersThePressOrTheClose) {
  platform::window::select_backend("headless");
  const std::string text =
      "The saved game could not be read: it may be damaged. A copy is kept beside it, and a new game "
      "starts.\nSecond paragraph.";
  struct Case {
    UINT type;
    std::vector<std::string> labels;
    pd::Action action;
    int answer;
  };
  const std::vector<Case> cases = {
      {MB_OK | MB_ICONWARNING, {"OK"}, {pd::Action::Click, IDOK, "", 0}, IDOK},
      {MB_OK, {"OK"}, {pd::Action::Close, 0, "", 0}, IDOK},
      {MB_YESNO, {"Yes", "No"}, {pd::Action::Click, IDNO, "", 0}, IDNO},
      {MB_YESNO | MB_DEFBUTTON2, {"Yes", "No"}, {pd::Action::Close, 0, "", 0}, IDNO},
      {MB_OKCANCEL, {"OK", "Cancel"}, {pd::Action::Close, 0, "", 0}, IDCANCEL},
      {MB_ABORTRETRYIGNORE, {"Abort", "Retry", "Ignore"}, {pd::Action::Click, IDRETRY, "", 0}, IDRETRY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    pd::clear_shown();
    pd::push_script({c.action});
    platform::MessageBoxRequest request;
    request.caption = "Fern Hollow";
    request.text = text;
    request.type = c.type;
    EXPECT_EQ(platform::window::show_own_message_box(request), c.answer);

    const std::vector<pd::DialogRecord> shown = pd::shown();
    ASSERT_EQ(shown.size(), 1u);
    const pd::DialogRecord& box = shown[0];
    EXPECT_EQ(box.title, "Fern Hollow");
    const RECT client = {0, 0, box.client.right - box.client.left, box.client.bottom - box.client.top};
    ASSERT_EQ(box.items.size(), 1 + c.labels.size());
    const pd::ItemRecord& words = box.items[0];
    EXPECT_EQ(words.window_class, "EDIT");
    EXPECT_EQ(words.text, text);
    EXPECT_TRUE(inside(words.rect, client));
    // Tall enough for each paragraph broken at 7 pixels a character, 15 pixels a line.
    const int columns = (words.rect.right - words.rect.left) / 7;
    const int first = static_cast<int>(text.find('\n'));
    EXPECT_GE(words.rect.bottom - words.rect.top, 15 * ((first + columns - 1) / columns + 1));
    for (size_t i = 0; i < c.labels.size(); ++i) {
      const pd::ItemRecord& button = box.items[1 + i];
      EXPECT_EQ(button.window_class, "BUTTON");
      EXPECT_EQ(button.text, c.labels[i]);
      EXPECT_TRUE(inside(button.rect, client));
      EXPECT_GE(button.rect.top, words.rect.bottom) << "below the text";
      if (i > 0) { EXPECT_GT(button.rect.left, box.items[i].rect.right - 1) << "side by side"; }
    }
  }
}

// A folder as deep as the system allows (4,200 bytes) is shortened in its middle: the box, its
// sentence and its button fit a 1,024-pixel screen.
TEST(OwnMessageBox, ADeepFoldersPathIsShortenedSoTheBoxFitsTheScreen) {
  platform::window::select_backend("headless");
  std::string deep = "/home/farmer";
  while (deep.size() < 4200) deep += "/a-folder-of-the-family-archive-" + std::to_string(deep.size());
  deep += "/Stonebrook/FernHollow/stonebrook/profiles/0";
  pd::clear_shown();
  pd::push_script({{pd::Action::Click, IDOK, "", 0}});
  platform::MessageBoxRequest request;
  request.caption = "Fern Hollow";
  request.text = "The game could not be saved in " + deep + ". Your last save stays as it was.";
  request.type = MB_OK | MB_ICONWARNING;
  EXPECT_EQ(platform::window::show_own_message_box(request), IDOK);
  const std::vector<pd::DialogRecord> shown = pd::shown();
  ASSERT_EQ(shown.size(), 1u);
  const pd::DialogRecord& box = shown[0];
  EXPECT_LE(box.client.bottom - box.client.top, 1024 / 2);
  const std::string& words = box.items[0].text;
  EXPECT_EQ(words.rfind("The game could not be saved in /home/", 0), 0u) << words;
  EXPECT_NE(words.find("/stonebrook/profiles/0. Your last save stays as it was."), std::string::npos) << words;
  EXPECT_NE(words.find("..."), std::string::npos) << words;
}

}  // namespace
