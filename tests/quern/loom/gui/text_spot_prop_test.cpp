// The undo history of on-screen text editing.
#include "src/quern/loom/gui/text_spot_prop.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using UndoRedo = quern::loom::TextSpotProp::UndoRedo;

// The history is exercised alone, with plain strings for the edited text. Each undo returns the
// newest pushed text and makes it available to redo, while a push discards what was undone. With
// nothing left to undo or redo, the call returns the last text again, as with "a" here.
TEST(TextSpotPropUndoRedoTest, UndoGivesTheTextsBeforeEachChangeNewestFirst) {
  UndoRedo history;
  EXPECT_FALSE(history.can_undo());
  EXPECT_FALSE(history.can_redo());
  history.push(L"a");
  history.push(L"ab");
  EXPECT_EQ(history.undo(), L"ab");
  EXPECT_EQ(history.undo(), L"a");
  EXPECT_FALSE(history.can_undo());
  EXPECT_EQ(history.undo(), L"a") << "an empty undo list changes nothing";
  EXPECT_TRUE(history.can_redo());
}

TEST(TextSpotPropUndoRedoTest, RedoAfterOneUndoGivesTheSameText) {
  UndoRedo history;
  history.push(L"before");
  const std::wstring undone = history.undo();
  EXPECT_EQ(undone, L"before");
  ASSERT_TRUE(history.can_redo());
  // Redo returns the very text that undo gave, not one that came after it.
  EXPECT_EQ(history.redo(), undone);
  EXPECT_TRUE(history.can_undo()) << "the redone text can be undone again";
  EXPECT_EQ(history.undo(), L"before");
}

TEST(TextSpotPropUndoRedoTest, APushForgetsWhatCouldBeRedone) {
  UndoRedo history;
  history.push(L"one");
  history.push(L"two");
  // The two undos step back over "two" and "one"; after the next push neither may come back.
  history.undo();
  history.undo();
  history.push(L"three");
  EXPECT_EQ(history.redo(), L"three") << "only the pushed text is left to redo";
  EXPECT_EQ(history.current(), L"three");
  EXPECT_FALSE(history.can_redo());
  EXPECT_EQ(history.redo(), L"three") << "an empty redo list changes nothing";
}

}  // namespace
