// List widgets in chains, and the edit widget's keys, clipboard, undo and limits.
#include <memory>

#include "app_fixture.h"
#include "framework/media/font.h"
#include "framework/shell/edit_widget.h"
#include "framework/shell/list_widget.h"
#include "framework/shell/scrollbar_widget.h"
#include "framework/shell/widget_manager.h"
#include "support/recording_image.h"

namespace app_test {
namespace {

// Every character 10 pixels wide, except 'W' (100) and U+0001 (no glyph).
class TenPixelFont : public Loom::Font {
public:
  TenPixelFont() {
    mHeight = 20;
    mAscent = 15;
  }
  int StringWidth(const std::wstring& text) override {
    int width = 0;
    for (wchar_t c : text) width += CharWidth(c);
    return width;
  }
  int CharWidth(wchar_t c) override { return c == L'W' ? 100 : c == 1 ? 0 : 10; }
  Loom::Font* Clone() override { return new TenPixelFont(*this); }
};

// Keeps the list callbacks as text lines in order of arrival, so a test can compare the order
// across columns. The first number is the widget's id.
class RecordingListListener : public Loom::ListListener {
public:
  void OnListItemClicked(int id, int index, int count) override { Log("clicked", id, index, count); }
  void OnListRemoved(int id) override { events.push_back("removed " + std::to_string(id)); }
  void OnListHighlightChanged(int id, int from, int to) override { Log("highlight", id, from, to); }
  std::vector<std::string> events;

private:
  void Log(const char* what, int a, int b, int c) {
    events.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
  }
};

class ScriptedEditListener : public Loom::EditListener {
public:
  bool FilterText(int, const std::wstring& text) override { return text.find(L'!') == std::wstring::npos; }
  void OnEditEnter(int, const std::wstring& text) override { entered = text; }
  std::wstring entered;
};

std::vector<std::wstring> ListLines(Loom::ListWidget& list) { return list.mLines; }

class ListEditTest : public AppTest {
protected:
  std::shared_ptr<TenPixelFont> font = std::make_shared<TenPixelFont>();
};

// A chain is tied by hand in both directions. A line added to one column gives the other a "-" at
// the same index, which SetLine then replaces, so the columns keep equal lengths.
TEST_F(ListEditTest, SortedLinesGoInOrderAndChainedColumnsGetDashes) {
  RecordingListListener listener;
  Loom::ListWidget names(1, font, &listener);
  Loom::ListWidget prices(2, font, &listener);
  names.mNextList = &prices;
  prices.mPrevList = &names;
  names.AddLine(L"a", false);
  prices.SetLine(0, L"10");
  names.AddLine(L"c", false);
  prices.SetLine(1, L"30");
  names.SetColor(Loom::ListWidget::kLineText, Loom::Color(9, 8, 7));
  // A sorted add returns the index it chose: "b" goes between "a" and "c" at 1, then "ab" takes 1
  // and moves "b" to 2. The "30" that belongs to "c" moves from 1 to 3 with its row.
  EXPECT_EQ(names.AddLine(L"b", true), 1);
  EXPECT_EQ(names.AddLine(L"ab", true), 1);  // a prefix sorts before its extensions
  EXPECT_EQ(names.AddLine(L"z", true), 4);
  EXPECT_EQ(ListLines(names), (std::vector<std::wstring>{L"a", L"ab", L"b", L"c", L"z"}));
  EXPECT_EQ(ListLines(prices), (std::vector<std::wstring>{L"10", L"-", L"-", L"30", L"-"}));
  EXPECT_EQ(prices.mLineColors[2], Loom::Color(9, 8, 7));

  // Bad indexes: ignored, or the empty string.
  prices.SetLine(5, L"x");
  prices.SetLine(-1, L"x");
  EXPECT_EQ(prices.GetStringAt(5), L"");
  EXPECT_EQ(prices.GetStringAt(-1), L"");
  EXPECT_EQ(prices.GetLineCount(), 5);

  names.RemoveLine(-1);
  EXPECT_EQ(names.GetLineCount(), 5);
  prices.RemoveLine(1);  // a chain operation from any column
  EXPECT_EQ(ListLines(names), (std::vector<std::wstring>{L"a", L"b", L"c", L"z"}));
  EXPECT_EQ(ListLines(prices), (std::vector<std::wstring>{L"10", L"-", L"30", L"-"}));
  EXPECT_EQ(names.FindLine(L"c"), 2);
  EXPECT_EQ(names.FindLine(L"C"), -1);
}

// Keys are compared as text, so mSortKeyWidth pads the amounts to three characters: unpadded,
// "100" would come before "20" and "3". The two rows with "20" tie in the first column, and the
// second decides, "apple" before "pear".
TEST_F(ListEditTest, SortingUsesPaddedKeysOfEveryColumn) {
  Loom::ListWidget amounts(1, font, nullptr);
  Loom::ListWidget names(2, font, nullptr);
  amounts.mNextList = &names;
  names.mPrevList = &amounts;
  amounts.mSortKeyWidth = 3;
  const wchar_t* rows[][2] = {{L"20", L"pear"}, {L"100", L"fig"}, {L"3", L"plum"}, {L"20", L"apple"}};
  for (auto& row : rows) {
    const int at = amounts.AddLine(row[0], false);
    names.SetLine(at, row[1]);
  }
  amounts.SetLineColor(1, Loom::Color(1, 2, 3));
  amounts.Sort(true);
  EXPECT_EQ(ListLines(amounts), (std::vector<std::wstring>{L"3", L"20", L"20", L"100"}));
  EXPECT_EQ(ListLines(names), (std::vector<std::wstring>{L"plum", L"apple", L"pear", L"fig"}));
  EXPECT_EQ(names.mLineColors[3], Loom::Color(1, 2, 3));  // colours travel with their lines
  // The following column first.
  amounts.mSortFromChild = true;
  // The sort is started from the second column, though the flag is set on the first. Names now
  // lead, in descending order, so the two rows with "20" end up apart, at 1 and 3.
  names.Sort(false);
  EXPECT_EQ(ListLines(names), (std::vector<std::wstring>{L"plum", L"pear", L"fig", L"apple"}));
  EXPECT_EQ(ListLines(amounts), (std::vector<std::wstring>{L"3", L"20", L"100", L"20"}));
}

// The preferred sizes add 8 pixels in height and 16 in width to the text. A height of 108 leaves
// 100, which is 5 lines of 20; ten lines want 10 * 20 + 8 = 208.
TEST_F(ListEditTest, PageSizePreferredSizesAndTheScrollBar) {
  Loom::ListWidget list(1, font, nullptr);
  Loom::ScrollbarWidget bar(9, nullptr);
  // The list passes its page size and line count on to the bar, so the two are tied before lines
  // are added and the size is set.
  list.mScrollbar = &bar;
  EXPECT_EQ(list.PreferredWidth(), 16);
  for (int i = 0; i < 10; ++i) list.AddLine(L"line " + std::to_wstring(i), false);
  list.Resize(0, 0, 100, 108);
  EXPECT_EQ(list.mPageSize, 5.0);
  EXPECT_EQ(bar.mPageSize, 5.0);
  EXPECT_EQ(bar.mMaxValue, 10.0);
  EXPECT_EQ(list.PreferredHeight(), 208);
  EXPECT_EQ(list.PreferredWidth(), 6 * 10 + 16);
  list.Resize(0, 0, 100, 28);
  EXPECT_EQ(list.mPageSize, 1.0);
  list.RemoveAll();
  EXPECT_EQ(bar.mMaxValue, 0.0);
}

// Rows start 4 pixels down and are 20 high, so y = 27 is row (27 - 4) / 20 = 1. The highlight is
// set in both columns, but a click is reported by the clicked one alone.
TEST_F(ListEditTest, HighlightIsSharedByTheChainAndClicksReportIt) {
  TestApp app;
  RecordingListListener listener;
  Loom::ListWidget left(1, font, &listener);
  Loom::ListWidget right(2, font, &listener);
  left.mNextList = &right;
  right.mPrevList = &left;
  for (const wchar_t* text : {L"a", L"b", L"c"}) left.AddLine(text, false);
  right.MouseMove(5, 4 + 20 + 3);  // second line
  EXPECT_EQ(left.mHighlightIndex, 1);
  EXPECT_EQ(right.mHighlightIndex, 1);
  right.MouseDownButton(5, 27, 0, 2);
  right.MouseMove(5, 4 + 60 + 1);  // past the last line
  left.SelectLine(2);
  EXPECT_EQ(right.mSelectIndex, 2);
  // Highlight events come in chain order from the first column, though the mouse moved over the
  // second. y = 65 would be row 3 of a three-line list, so the highlight goes back to -1.
  // SelectLine adds no event.
  EXPECT_EQ(listener.events, (std::vector<std::string>{"highlight 1 -1 1", "highlight 2 -1 1", "clicked 2 1 2",
                                                       "highlight 1 1 -1", "highlight 2 1 -1"}));
  // Removing the highlighted line leaves the index where it was.
  right.MouseMove(5, 5);
  left.RemoveLine(0);
  EXPECT_EQ(left.mHighlightIndex, 0);
  EXPECT_EQ(left.GetStringAt(0), L"b");
}

// The bar reports to the left column alone, and the right one follows because the left passes the
// position on through mNextList.
TEST_F(ListEditTest, TheWheelScrollsEveryColumnAndDetachingIsReported) {
  TestApp app;
  Loom::WidgetManager manager(&app);
  RecordingListListener listener;
  Loom::ListWidget left(1, font, &listener);
  Loom::ListWidget right(2, font, &listener);
  left.mNextList = &right;
  right.mPrevList = &left;
  Loom::ScrollbarWidget bar(9, &left);
  left.mScrollbar = &bar;
  for (int i = 0; i < 20; ++i) left.AddLine(std::to_wstring(i), false);
  left.Resize(0, 0, 100, 108);
  manager.AddWidget(&left);
  manager.AddWidget(&right);
  manager.AddWidget(&bar);
  left.MouseWheel(-120);
  EXPECT_EQ(bar.mValue, 5.0);
  EXPECT_EQ(left.mPosition, 5.0);
  EXPECT_EQ(right.mPosition, 5.0);
  // y = 7 is the top row on screen; the position 5 is added to it to get the line.
  left.MouseMove(5, 4 + 3);  // the first visible line is line 5
  EXPECT_EQ(right.mHighlightIndex, 5);
  left.MouseWheel(120);
  EXPECT_EQ(right.mPosition, 0.0);
  // Scrolling passes only forward along the chain.
  right.OnScrolled(9, 3.0);
  EXPECT_EQ(left.mPosition, 0.0);

  // The widgets are declared after the manager and so are destroyed before it, which is why they
  // are taken out by hand first. The left list goes last, so "removed 1" is the final event.
  manager.RemoveWidget(&bar);
  manager.RemoveWidget(&right);
  manager.RemoveWidget(&left);
  EXPECT_EQ(listener.events.back(), "removed 1");
}

// One input to the edit. value holds the character for kChar, the key code for kKey, and 0 or 1
// for Shift and Ctrl; text matters to kSetText alone.
struct Step {
  enum Kind { kChar, kKey, kShift, kCtrl, kSetText } kind;
  int value;
  std::wstring text;
};
Step C(wchar_t c) { return Step{Step::kChar, c, L""}; }
Step K(int key) { return Step{Step::kKey, key, L""}; }
Step Shift(bool on) { return Step{Step::kShift, on, L""}; }
Step Ctrl(bool on) { return Step{Step::kCtrl, on, L""}; }
Step SetText(const std::wstring& text) { return Step{Step::kSetText, 0, text}; }
std::vector<Step> Type(const std::wstring& text) {
  std::vector<Step> steps;
  for (wchar_t c : text) steps.push_back(C(c));
  return steps;
}
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Runs each script on a new edit and compares text, cursor and anchor, where an anchor of -1 means
// no selection. Character 26 is Ctrl+Z and 24 is Ctrl+X. In the backspace run, Left puts the
// cursor of "abcd" at 3, two Backspaces leave "ad" at 1, and one undo brings back "abcd" at 3.
TEST_F(ListEditTest, EditKeySequences) {
  TestApp app;
  Loom::WidgetManager manager(&app);
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::wstring text;
    int cursor;
    int anchor;
    int maxChars = -1;
  } cases[] = {
      {"typing", Type(L"abc"), L"abc", 3, -1},
      {"six characters into five", Type(L"abcdef"), L"abcde", 5, -1, 5},
      {"undo twice swaps back", Type(L"abc") + std::vector<Step>{C(26)}, L"", 0, -1},
      {"undo twice swaps back", Type(L"abc") + std::vector<Step>{C(26), C(26)}, L"abc", 3, -1},
      {"typing then backspacing is one undo step", Type(L"abcd") + std::vector<Step>{K(8), C(26)}, L"", 0, -1},
      {"a backspace run is one undo step", Type(L"abcd") + std::vector<Step>{K(37), K(8), K(8)}, L"ad", 1, -1},
      {"a backspace run is one undo step", Type(L"abcd") + std::vector<Step>{K(37), K(8), K(8), C(26)}, L"abcd", 3, -1},
      {"backspace char 8 is ignored", Type(L"ab") + std::vector<Step>{C(8)}, L"ab", 2, -1},
      {"delete at the cursor", Type(L"abc") + std::vector<Step>{K(36), K(46)}, L"bc", 0, -1},
      {"set text selects it all", {SetText(L"hello")}, L"hello", 5, 0},
      {"a letter replaces the selection", {SetText(L"hello"), K('A'), C('a')}, L"a", 1, -1},
      {"a digit is added after it", {SetText(L"hello"), K('5'), C('5')}, L"hello5", 6, -1},
      {"z is offered as a key too", {SetText(L"hello"), K('Z'), C('z')}, L"helloz", 6, -1},
      {"shift+home selects back", {SetText(L"hello"), K(35), Shift(true), K(36)}, L"hello", 0, 5},
      {"left drops to the selection start", {SetText(L"hello"), K(37)}, L"hello", 0, -1},
      {"ctrl+left to the word start", {SetText(L"foo bar"), K(35), Ctrl(true), K(37)}, L"foo bar", 4, -1},
      {"ctrl+right to the next word", {SetText(L"foo bar"), K(36), Ctrl(true), K(39)}, L"foo bar", 4, -1},
      {"no glyph: the selection stays", {SetText(L"hi"), C(1)}, L"hi", 2, 0},
      {"cut", {SetText(L"hi"), Ctrl(true), C(24)}, L"", 0, -1},
      {"refused text changes nothing", {SetText(L"hi"), C('!')}, L"hi", 2, 0},
  };
  for (const Case& c : cases) {
    ScriptedEditListener listener;
    Loom::EditWidget edit(1, &listener);
    edit.SetFont(font);
    edit.mMaxChars = c.maxChars;
    // The edit reads Shift and Ctrl from the manager's key table, so it is added before the steps
    // run.
    manager.AddWidget(&edit);
    edit.Resize(0, 0, 400, 30);
    // The manager outlives the cases, and a script may end with a key still down, as "cut" does
    // with Ctrl; without the reset the next case would start with it held.
    for (bool& down : manager.mKeyDown) down = false;
    for (const Step& s : c.steps) {
      switch (s.kind) {
        case Step::kChar: edit.KeyChar(static_cast<wchar_t>(s.value)); break;
        case Step::kKey: edit.KeyDown(s.value); break;
        case Step::kShift: manager.mKeyDown[16] = s.value != 0; break;
        case Step::kCtrl: manager.mKeyDown[17] = s.value != 0; break;
        case Step::kSetText: edit.SetText(s.text, true); break;
      }
    }
    EXPECT_EQ(edit.mString, c.text) << c.name;
    EXPECT_EQ(edit.mCursorPos, c.cursor) << c.name;
    EXPECT_EQ(edit.mHilitePos, c.anchor) << c.name;
    manager.RemoveWidget(&edit);
  }
}

// Copying, character 3 or Ctrl+C, takes the display string, so the password leaves as six stars
// while mString keeps the real text. Pasting, character 22 or Ctrl+V, ends before the carriage
// return.
TEST_F(ListEditTest, ClipboardCopiesTheShownTextAndPastesOneLine) {
  TestApp app;
  Loom::WidgetManager manager(&app);
  Loom::EditWidget edit(1, nullptr);
  edit.SetFont(font);
  manager.AddWidget(&edit);
  edit.mPasswordChar = L'*';
  edit.SetText(L"secret", true);
  EXPECT_EQ(edit.GetDisplayString(), L"******");
  manager.mKeyDown[17] = true;
  edit.KeyChar(3);
  EXPECT_EQ(app.GetClipboardText(), "******");
  EXPECT_EQ(edit.mString, L"secret");

  edit.mPasswordChar = 0;
  app.CopyToClipboard("ab\rcd");
  edit.SetText(L"", true);
  edit.KeyChar(22);
  EXPECT_EQ(edit.mString, L"ab");
  EXPECT_EQ(edit.mCursorPos, 2);
  manager.RemoveWidget(&edit);
}

TEST_F(ListEditTest, ScrollingFollowsTheCursorAndEndsOnAnOverwideCharacter) {
  Loom::EditWidget edit(1, nullptr);
  edit.SetFont(font);
  edit.Resize(0, 0, 58, 30);  // 50 pixels of text area: the cursor must stay under 50
  edit.SetText(L"abcdefghij", false);  // big steps, up to the last character
  EXPECT_EQ(edit.mLeftPos, 9);
  edit.SetText(L"abcdefghij", true);
  // The cursor is at 10. With character 6 leftmost it lies (10 - 6) * 10 = 40 pixels in, under 50;
  // with 5 leftmost it would lie at 50, which is too far.
  edit.ScrollToCursor(false);
  EXPECT_EQ(edit.mLeftPos, 6);
  EXPECT_EQ(edit.CharIndexAt(0, 5), 0);  // left of the first visible character, while scrolled
  // x = 11 is 7 pixels into the text area, past the middle of character 6, and gives the gap after
  // it, 7.
  EXPECT_EQ(edit.CharIndexAt(11, 5), 7);
  edit.mCursorPos = 2;
  edit.ScrollToCursor(true);
  EXPECT_EQ(edit.mLeftPos, 0);

  // One character wider than the field: the scrolling stops at the last character.
  edit.SetText(L"aW", true);
  // The cursor at 2 cannot come under 50 with a "W" of 100 before it, so the scrolling has to end
  // at index 1 instead of running on.
  edit.ScrollToCursor(false);
  EXPECT_EQ(edit.mLeftPos, 1);
  edit.SetText(L"W", true);
  edit.ScrollToCursor(true);
  EXPECT_EQ(edit.mLeftPos, 0);
}

// Typing stops at "abc", 30 pixels wide, as a fourth character would make 40 against a limit of
// 35.
TEST_F(ListEditTest, PixelLimitsCutTheText) {
  Loom::EditWidget edit(1, nullptr);
  edit.SetFont(font);
  edit.mMaxPixels = 35;
  for (wchar_t c : std::wstring(L"abcdef")) edit.KeyChar(c);
  EXPECT_EQ(edit.mString, L"abc");
  auto wide = std::make_shared<TenPixelFont>();
  // A second font brings its own limit, 15. The next key cuts the whole text to it, not just the
  // new character: two characters would be 20, so "a" stays.
  edit.AddWidthCheckFont(wide, 15);
  edit.KeyChar(L'x');
  EXPECT_EQ(edit.mString, L"a");
}

TEST_F(ListEditTest, EnterReachesTheListenerAndDoubleClicksSelectAWord) {
  ScriptedEditListener listener;
  Loom::EditWidget edit(1, &listener);
  edit.SetFont(font);
  edit.SetText(L"one two_3 four", true);
  edit.KeyDown(13);
  EXPECT_EQ(listener.entered, L"one two_3 four");
  // 55 pixels into the text is character 5, the "w". The click count of 2 selects the word from 4
  // to 9, underscore and digit included.
  edit.MouseDownButton(4 + 55, 5, 0, 2);  // inside "two_3"
  edit.MouseUpButton(4 + 55, 5, 0, 2);
  EXPECT_EQ(edit.mHilitePos, 4);
  EXPECT_EQ(edit.mCursorPos, 9);
}

// The fills up to the outline (whose own sides follow as fills).
std::vector<std::string> Fills(test_support::RecordingImage& image) {
  // The DrawRect is kept as the last entry and ends the search. Clearing the log lets the next
  // call see a new drawing alone.
  std::vector<std::string> fills;
  for (const std::string& line : image.log) {
    if (line.rfind("FillRect", 0) == 0 || line.rfind("DrawRect", 0) == 0) fills.push_back(line);
    if (line.rfind("DrawRect", 0) == 0) break;
  }
  image.log.clear();
  return fills;
}

TEST_F(ListEditTest, ListDrawsTheSelectionBarAndTheOutline) {
  Loom::ListWidget list(1, font, nullptr);
  for (const wchar_t* text : {L"a", L"b", L"c"}) list.AddLine(text, false);
  list.Resize(0, 0, 100, 100);
  list.SelectLine(1);
  test_support::RecordingImage screen(200, 200, "screen");
  Loom::Graphics g(&screen);
  screen.log.clear();
  list.Draw(&g);
  EXPECT_EQ(Fills(screen), (std::vector<std::string>{"FillRect 0,0,100,100 rgba(255,255,255,255)",
                                                      "FillRect 0,24,100,20 rgba(0,0,128,255)",
                                                      "DrawRect 0,0,99,99 rgba(255,255,255,255)"}));
}

// The focus is given first, as neither band nor caret is drawn without it. The band starts 4
// pixels in, is 3 * 10 wide for "abc", and lies (30 - 20) / 2 = 5 down.
TEST_F(ListEditTest, EditDrawsTheCaretOrTheSelectionBand) {
  Loom::EditWidget edit(1, nullptr);
  edit.SetFont(font);
  edit.Resize(0, 0, 100, 30);
  edit.SetText(L"abc", true);
  edit.GotFocus();
  test_support::RecordingImage screen(200, 200, "screen");
  Loom::Graphics g(&screen);
  screen.log.clear();
  edit.Draw(&g);
  EXPECT_EQ(Fills(screen), (std::vector<std::string>{"FillRect 0,0,100,30 rgba(255,255,255,255)",
                                                      "FillRect 4,5,30,20 rgba(0,0,0,255)",
                                                      "DrawRect 0,0,99,29 rgba(0,0,0,255)"}));
  // Without a selection the caret takes the band's place, 2 pixels wide, after "abc" at 4 + 30 =
  // 34.
  edit.mHilitePos = -1;
  edit.Draw(&g);
  EXPECT_EQ(Fills(screen)[1], "FillRect 34,5,2,20 rgba(0,0,0,255)");
  edit.LostFocus();  // no band without the focus
  edit.Draw(&g);
  // The two entries are the background and the outline, so the caret is gone as well.
  EXPECT_EQ(Fills(screen).size(), 2u);
}

}  // namespace

}  // namespace app_test
