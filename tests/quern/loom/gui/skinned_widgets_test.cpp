// The skinned framework widgets over a real skin and images made here: the registries, the edit
// box's functions and colours, the slide bar's percent, the list box's shortened lines, selection
// and scroll bar, the scroll bar's thumb looks and end buttons, and the whole look against a
// reviewed golden. Input goes through the framework's widget manager on the headless display.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/media/sys_font.h"
#include "framework/shell/app_fixture.h"
#include "framework/shell/widget_manager.h"
#include "platform/window/events.h"
#include "platform/window/headless.h"
#include "win32/window.h"
#include "src/quern/loom/gui/edit_box.h"
#include "src/quern/loom/gui/list_box.h"
#include "src/quern/loom/gui/scroll_bar.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/gui/slidebar.h"
#include "src/quern/loom/gui/widget_registry.h"
#include "support/memory_image_pixels.h"
#include "tests/platform/d3d9/golden.h"
#include "tests/quern/loom/gui/resource_shelf.h"
#include "tests/quern/loom/gui/thrown_text.h"
#include "tests/quern/loom/xml_files.h"

namespace ql = quern::loom;

namespace {

// An application with a hook into its own frame loop: a test sets on_update and can then script
// input by frame number.
class WidgetsApp : public Loom::LoomAppBase {
 public:
  void UpdateFrames() override {
    Loom::LoomAppBase::UpdateFrames();
    // The hook runs after the base class has done the frame, so input it queues waits for a later
    // update. Tests that leave it unset rely on the check, because calling an empty std::function
    // throws.
    if (on_update) on_update(mUpdateCount);
  }
  std::function<void(int)> on_update;
};

using test_support::thrown_text;

// Each test gets its own application, font, images and skin. The application and its widget
// manager are both 370 by 140, and the positions asserted in the tests come from the skin file
// laid out in that space.
class SkinnedWidgetsTest : public app_test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The factory is cleared before the application is built, and widgets() counts on the
    // application's manager being a Loom::WidgetManager.
    Loom::GetAppServiceFactories().widgetManager = nullptr;
    app = std::make_unique<WidgetsApp>();
    app->mWidth = 370;
    app->mHeight = 140;
    widgets().mWidth = 370;
    widgets().mHeight = 140;
    font = std::make_shared<Loom::SysFont>(app.get(), "Arial", 10, 0, false, false, false);
    // One shared font serves all five widgets. The path root/options/nofont is left out on
    // purpose: a later test needs a list whose font is missing.
    for (const char* list : {"root/options/name", "root/options/name_framed", "root/options/saves", "root/options/plain", "root/options/narrow"})
      shelf->add_font(std::string(list) + "/font", font);
    shelf->add_image("root/options/name_framed", panel(140, 26, Loom::Color(214, 190, 140), Loom::Color(120, 80, 40)));
    shelf->add_image("root/options/volume/thumb", panel(12, 20, Loom::Color(200, 120, 50), Loom::Color(90, 50, 20)));
    shelf->add_image("root/options/volume/track", panel(30, 8, Loom::Color(150, 190, 110), Loom::Color(70, 100, 50)));
    shelf->add_image("root/options/saves/background", panel(200, 108, Loom::Color(246, 238, 210), Loom::Color(140, 100, 60)));
    // These two thumbs are kept as members so that tests can compare pointers with what a bar
    // shows. The selected thumb below is not kept, so a test recognises it as being neither of
    // these two.
    normal_thumb = panel(16, 24, Loom::Color(120, 90, 50), Loom::Color(70, 50, 30));
    active_thumb = panel(16, 24, Loom::Color(160, 120, 70), Loom::Color(70, 50, 30));
    // Both bars get the same set of images, so a difference in how they behave has to come from
    // the skin file. The narrow list's bar is not listed and therefore has no images.
    for (const char* bar : {"root/options/saves/scrollbar", "root/options/plain/scrollbar"}) {
      const std::string q = bar;
      shelf->add_image(q + "/background", panel(16, 108, Loom::Color(200, 180, 140), Loom::Color(150, 120, 80)));
      shelf->add_image(q + "/thumb_normal", normal_thumb);
      shelf->add_image(q + "/thumb_active", active_thumb);
      shelf->add_image(q + "/thumb_selected", panel(16, 24, Loom::Color(90, 60, 30), Loom::Color(40, 30, 20)));
      for (const char* end : {"/buttons/up", "/buttons/down"}) {
        shelf->add_image(q + end + "/normal", panel(16, 16, Loom::Color(130, 160, 90), Loom::Color(60, 80, 40)));
        shelf->add_image(q + end + "/active", panel(16, 16, Loom::Color(160, 190, 110), Loom::Color(60, 80, 40)));
        shelf->add_image(q + end + "/selected", panel(16, 16, Loom::Color(100, 130, 70), Loom::Color(60, 80, 40)));
      }
    }
    ql::set_skin_file(xml_test::fixture("widgets_skin.xml").c_str());
    ql::set_language_id("en");
    // The file and language are set before the skin is created. The skin works from the shelf by
    // pointer, and an image added to the shelf later is still found, as the half-skinned bar
    // shows.
    ql::create_skin(shelf.get());
  }
  void TearDown() override {
    // The skin goes before the shelf it was created with.
    ql::delete_skin();
    ql::set_skin_file("");
    ql::set_language_id("");
    // The images and the font belong to the application: they go first.
    shelf.reset();
    font.reset();
    normal_thumb.reset();
    active_thumb.reset();
    app.reset();
    AppTest::TearDown();
  }

  Loom::WidgetManager& widgets() { return *dynamic_cast<Loom::WidgetManager*>(app->GetWidgetManager()); }

  // A filled tile with a one-pixel edge.
  std::shared_ptr<Loom::MemoryImage> panel(int width, int height, const Loom::Color& fill, const Loom::Color& edge) {
    auto image = std::make_shared<Loom::MemoryImage>(app.get());
    image->Create(width, height);
    Loom::Graphics g(image.get());
    g.SetColor(fill);
    g.FillRect(0, 0, width, height);
    g.SetColor(edge);
    // The far sides of the outline lie on the last column and row, width - 1 and height - 1, so
    // the whole edge stays inside the image.
    g.DrawRect(0, 0, width - 1, height - 1);
    return image;
  }
  // The pointer is moved first, so the widget under it has been entered before the press, as with
  // a real mouse. A count of 2 makes the press a double click.
  void click(int x, int y, int count) {
    widgets().MouseMove(x, y);
    widgets().MouseDown(x, y, count);
    widgets().MouseUp(x, y, count);
  }
  // Lines of the list's font that first overflow a list of that height.
  int overflowing_lines(int height) const { return (height - 8) / font->GetHeight() + 1; }

  // Declared ahead of the shelf, font and images, so member destruction also leaves the
  // application until last, matching the order in TearDown.
  std::unique_ptr<WidgetsApp> app;
  std::unique_ptr<test_support::ResourceShelf> shelf = std::make_unique<test_support::ResourceShelf>();
  std::shared_ptr<Loom::SysFont> font;
  std::shared_ptr<Loom::MemoryImage> normal_thumb;
  std::shared_ptr<Loom::MemoryImage> active_thumb;
};

// Any widget class.
struct Tag {};

TEST_F(SkinnedWidgetsTest, IdsCountFromOneAndAreNeverReused) {
  // A registry of the test's own starts at 1 whatever ran before. The one shared by the edit boxes
  // does not, so further down ids are compared only with each other.
  ql::impl::WidgetRegistry<Tag, Loom::EditListener> registry;
  Tag a, b, c;
  EXPECT_EQ(registry.add(&a), 1);
  EXPECT_EQ(registry.add(&b), 2);
  registry.erase(1);
  // Id 1 is free again here, yet the next id is 3. A late event for an erased widget can therefore
  // not reach a newer one.
  EXPECT_EQ(registry.add(&c), 3);
  EXPECT_EQ(registry.find(1), nullptr);
  EXPECT_EQ(registry.find(3), &c);

  // Edit boxes share the process-wide one.
  auto first = std::make_unique<ql::EditBox>(&widgets());
  ql::EditBox second(&widgets());
  // Copied out, because the id is needed after the box itself has been destroyed.
  const int first_id = first->mId;
  EXPECT_EQ(second.mId, first_id + 1);
  EXPECT_EQ(first->mListener, second.mListener);
  int entered = 0;
  first->set_on_enter([&](const std::wstring&) { ++entered; });
  first.reset();
  EXPECT_EQ(widgets().GetChildren().size(), 1u);  // the first left its parent
  ql::EditBox third(&widgets());
  // Ids went first_id, then first_id + 1, and the third box takes first_id + 2 although the first
  // id is no longer in use.
  EXPECT_EQ(third.mId, first_id + 2);

  // The listener finds nothing under the gone id: the character is filtered out, nothing runs.
  Loom::EditListener* listener = second.mListener;
  // The pointer was taken from the second box, which is still alive, but the calls carry the first
  // box's id. Only the id decides which box an event reaches.
  listener->OnEditEnter(first_id, L"x");
  EXPECT_FALSE(listener->FilterChar(first_id, L'a'));
  EXPECT_FALSE(listener->FilterKey(first_id, 65));
  EXPECT_FALSE(listener->FilterText(first_id, L"a"));
  EXPECT_EQ(entered, 0);
  // A live box without a filter of its own lets the character through, so the refusals above come
  // from the missing id.
  EXPECT_TRUE(listener->FilterChar(second.mId, L'a'));
}

TEST_F(SkinnedWidgetsTest, EditBoxReportsChangesOncePerFrameAndEnterWithItsText) {
  ql::EditBox box(&widgets(), "root/options/name");
  EXPECT_EQ(box.mX, 10);
  EXPECT_EQ(box.mWidth, 140);
  EXPECT_EQ(box.mFont, font);
  int changes = 0;
  std::vector<std::wstring> entered;
  box.set_on_change([&] { ++changes; });
  box.set_on_enter([&](const std::wstring& text) { entered.push_back(text); });
  // The filter returns true for characters to keep, so "ab#c" arrives as "abc".
  box.set_char_filter([](wchar_t c) { return c != L'#'; });
  // Key events go to the widget with the focus; without this the characters below would not reach
  // the box.
  box.focus();
  ASSERT_EQ(widgets().GetFocusWidget(), &box);

  // Three characters are accepted within one frame, and they must add up to a single change
  // report.
  for (wchar_t c : std::wstring(L"ab#c")) widgets().KeyChar(c);
  EXPECT_EQ(changes, 0);  // reported after the frame's update
  widgets().RunUpdate();
  EXPECT_EQ(changes, 1);
  // A second update with nothing typed in between must not repeat the report.
  widgets().RunUpdate();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(box.text(), L"abc");
  // Key 13 is Enter. It hands the current text to the function at once, with no update in between.
  widgets().KeyDown(13);
  EXPECT_EQ(entered, (std::vector<std::wstring>{L"abc"}));

  // Setting the text counts as a change and shows the text from its start.
  box.set_text(L"a long farm name that scrolls");
  EXPECT_EQ(box.mLeftPos, 0);
  widgets().RunUpdate();
  EXPECT_EQ(changes, 2);
}

// The running application on the headless display: keys typed within one frame, then Enter, then
// a click on a list line.
TEST_F(SkinnedWidgetsTest, TypedKeysAndClicksReachTheBoxesThroughTheRunningApplication) {
  app_test::ScratchCurrentFolder cwd;  // the application moves to its own folder
  app->SetUpApp();
  const HWND window = app->GetMainWindow();
  ShowWindow(window, SW_SHOWNORMAL);
  // The recording device presents at its own size: window pixels are the widgets' pixels here.
  widgets().SetMouseTransform(Loom::ScreenRect{0, 0, 370, 140}, Loom::ScreenRect{0, 0, 370, 140});
  ql::EditBox box(&widgets(), "root/options/name");
  ql::ListBox saves(&widgets(), "root/options/saves");
  for (const wchar_t* name : {L"Spring", L"Summer"}) saves.add_line(name);
  box.focus();
  // All three functions write to one list, so the final comparison checks their order as well as
  // their number.
  std::vector<std::string> seen;
  box.set_on_change([&] { seen.push_back("change " + std::to_string(app->mUpdateCount)); });
  box.set_on_enter([&](const std::wstring& text) { seen.push_back("enter " + std::string(text.begin(), text.end())); });
  saves.set_on_select([&](int index) {
    seen.push_back("select " + std::to_string(index));
    return 0;
  });
  // Middle of the second line: the list starts at y 10, its text 4 pixels lower, then one whole
  // line and half of the next. With a 16-pixel font this is 10 + 4 + 16 + 8 = 38.
  const int line_y = 10 + 4 + font->GetHeight() + font->GetHeight() / 2;
  // Each step has frames of its own, which leaves time for the queued events to be handled before
  // the next step. Keys pushed in update 3 are reported in update 4, hence the expected "change
  // 4".
  app->on_update = [&](int update) {
    using namespace platform::window;
    namespace sc = scancode;
    switch (update) {
      case 3:
        for (char c : std::string("abc")) {
          // The press carries the typed text and the release carries none, so each letter is
          // entered once.
          headless::push(us_key(window, true, sc::letter(c), std::string(1, c)));
          headless::push(us_key(window, false, sc::letter(c)));
        }
        break;
      case 6:
        headless::push(us_key(window, true, sc::Return));
        headless::push(us_key(window, false, sc::Return));
        break;
      case 8:
        headless::push(mouse_move(window, 180, line_y));
        headless::push(mouse_button(window, kButtonLeft, true, 180, line_y));
        headless::push(mouse_button(window, kButtonLeft, false, 180, line_y));
        break;
      // Closing the window ends the run, several frames after the click has had time to arrive.
      case 12: PostMessageW(window, WM_CLOSE, 0, 0); break;
      default: break;
    }
  };
  RunUntil(*app, 60000);
  // The function captures locals of this test by reference, while the application belongs to the
  // fixture and outlives them. It is cleared before those locals go away.
  app->on_update = nullptr;
  ASSERT_TRUE(app->IsShutDown());
  EXPECT_EQ(box.text(), L"abc");
  // Three keys in one frame give one change, and the click on the second line gives index 1.
  EXPECT_EQ(seen, (std::vector<std::string>{"change 4", "enter abc", "select 1"}));
  EXPECT_EQ(saves.selected_index(), 1);
}

TEST_F(SkinnedWidgetsTest, EditBoxColoursComeFromTheSkinUnlessAnImageIsTheBackground) {
  const Loom::Color clear(0, 0, 0, 0);
  ql::EditBox coloured(&widgets(), "root/options/name");
  EXPECT_EQ(coloured.GetColor(0), Loom::Color(250, 244, 220, 255));
  EXPECT_EQ(coloured.GetColor(1), Loom::Color(96, 64, 32, 255));
  EXPECT_EQ(coloured.GetColor(4), Loom::Color(255, 255, 255));

  ql::EditBox framed(&widgets(), "root/options/name_framed");
  // Colours 0 and 1 turn fully transparent so that they do not cover the background image. Colour
  // 2 still comes from the skin.
  EXPECT_EQ(framed.GetColor(0), clear);
  EXPECT_EQ(framed.GetColor(1), clear);
  EXPECT_EQ(framed.GetColor(2), Loom::Color(30, 60, 20));
  // Keys the skin lacks keep the framework's colours.
  ql::EditBox plain(&widgets());
  // Compared with a box built without a skin path rather than with fixed numbers, so the test
  // follows the framework's own defaults.
  EXPECT_EQ(framed.GetColor(3), plain.GetColor(3));
  EXPECT_EQ(framed.GetColor(4), plain.GetColor(4));
}

TEST_F(SkinnedWidgetsTest, SlidebarReportsTruncatedPercentAndNeedsItsThumb) {
  Loom::WidgetContainer& parent = widgets();
  ql::Slidebar bar(&parent, "root/options/volume");
  EXPECT_EQ(bar.mY, 84);
  EXPECT_EQ(bar.mWidth, 120);
  std::vector<int> values;
  bar.set_on_value([&](int percent) { values.push_back(percent); });
  // 0.999 is 99.9 percent. Truncation reports 99, where rounding would give 100.
  bar.mSliderListener->OnSliderValue(bar.mId, 0.999);
  bar.mSliderListener->OnSliderValue(bar.mId + 1000, 0.5);  // no such bar
  EXPECT_EQ(values, (std::vector<int>{99}));
  bar.set_percent(50);
  EXPECT_EQ(bar.mValue, 0.5);
  EXPECT_EQ(bar.percent(), 50);
  // A value above the range is held at the top: 1.5 reads back as 100 percent, not 150.
  bar.set_value(1.5f);
  EXPECT_EQ(bar.percent(), 100);

  // A drag of the thumb reaches the function through the framework.
  bar.set_percent(0);
  // At 0 percent the thumb sits at the left end of the bar, so a point 3 pixels in and 10 down
  // falls on the 12 by 20 thumb.
  widgets().MouseMove(10 + 3, 84 + 10);
  widgets().MouseDown(10 + 3, 84 + 10, 1);
  // The thumb can travel 120 - 12 = 108 pixels, and 54 is half of that. The checks only ask for a
  // value above zero that matches the last one reported.
  widgets().MouseMove(10 + 3 + 54, 84 + 10);
  widgets().MouseUp(10 + 3 + 54, 84 + 10, 1);
  // One value is left from the direct listener call above, so a second one proves that the drag
  // reported something.
  ASSERT_GE(values.size(), 2u);
  EXPECT_EQ(values.back(), bar.percent());
  EXPECT_GT(bar.percent(), 0);

  // The shelf has no thumb for this path, so the constructor throws.
  EXPECT_EQ(thrown_text([&] { ql::Slidebar missing(&parent, "root/options/mute"); }),
            "Image resource not found: root/options/mute/thumb");
  // Only the working bar is a child: the failed constructor leaves nothing behind in the parent.
  EXPECT_EQ(parent.GetChildren().size(), 1u);
}

TEST_F(SkinnedWidgetsTest, LongLinesAreShortenedToLeaveRoomForTheScrollBar) {
  ql::ListBox saves(&widgets(), "root/options/saves");
  ASSERT_EQ(saves.mWidth, 200);
  ql::ListBox narrow(&widgets(), "root/options/narrow");
  const std::wstring longest = L"Meadowbrook farm by the old mill, autumn of the third year";
  struct Case {
    ql::ListBox* list;
    std::wstring text;
  } cases[] = {{&saves, L"Spring"}, {&saves, longest}, {&narrow, L"Spring"}, {&narrow, L"W"}};
  // Widths depend on the font, so expected strings are worked out from measurements instead of
  // being written down. Each list receives a short and a longer case.
  for (const Case& c : cases) {
    const int index = c.list->add_line(c.text);
    const std::wstring shown = c.list->GetStringAt(index);
    // Thirty pixels are held back whether or not a scroll bar is present. The 200-pixel list
    // leaves 170 for text.
    const int room = c.list->mWidth - 30;
    // The list keeps the full text for line(), while GetStringAt returns what is drawn. Callers
    // can use a line's text without caring whether it was shortened.
    EXPECT_EQ(c.list->line(index), c.text);
    if (font->StringWidth(c.text) <= room) {
      EXPECT_EQ(shown, c.text);
      continue;
    }
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), L"...");
    const std::wstring kept = shown.substr(0, shown.size() - 3);
    EXPECT_EQ(c.text.compare(0, kept.size(), kept), 0) << "a prefix of the text";
    // With no character kept, the dots stand alone even if they are wider than the room, so the
    // width checks do not apply.
    if (kept.empty()) continue;
    EXPECT_LE(font->StringWidth(shown), room);
    // The longest prefix that fits.
    EXPECT_GT(font->StringWidth(c.text.substr(0, kept.size() + 1) + L"..."), room);
  }
  EXPECT_LT(saves.GetStringAt(1).size(), longest.size());
  EXPECT_EQ(narrow.GetStringAt(0), L"...");  // nothing fits in 10 pixels
  // An index past the last line gives an empty string instead of failing.
  EXPECT_EQ(saves.line(7), L"");
}

TEST_F(SkinnedWidgetsTest, TheScrollBarComesOnceWhenLinesOverflowAndGoesWhenTheyFit) {
  ql::ListBox saves(&widgets(), "root/options/saves");
  const int overflow = overflowing_lines(saves.mHeight);
  // One line short of overflowing: the list is as full as it can be without a bar.
  for (int i = 0; i < overflow - 1; ++i) saves.add_line(L"farm " + std::to_wstring(i));
  EXPECT_EQ(saves.scroll_bar(), nullptr);
  saves.add_line(L"one too many");
  // A plain pointer for comparing identity. The list owns the bar, so this must not be followed
  // once the lines fit again.
  ql::ScrollBar* bar = saves.scroll_bar().get();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(saves.mScrollbar, bar);
  EXPECT_TRUE(saves.HasWidget(bar));
  // The bar is as wide as its 16-pixel image and flush with the right edge of the 200-pixel list,
  // at x 184.
  EXPECT_EQ(bar->mX, 200 - 16);
  EXPECT_EQ(bar->mHeight, 108);
  EXPECT_EQ(bar->mUpButton->mY, 0);
  EXPECT_EQ(bar->mDownButton->mY, 108 - 16);
  saves.add_line(L"and one more");
  EXPECT_EQ(saves.scroll_bar().get(), bar);
  // The maximum is the number of lines: overflow - 1 from the loop plus the two added after it.
  EXPECT_EQ(bar->mMaxValue, overflow + 1);
  EXPECT_EQ(bar->mPageSize, saves.mPageSize);

  saves.remove_line(0);
  EXPECT_EQ(saves.scroll_bar().get(), bar);  // still one too many
  // This removal brings the list down to overflow - 1 lines, the count that fitted at the start.
  saves.remove_line(0);
  // Released, the bar leaves the list.
  EXPECT_EQ(saves.scroll_bar(), nullptr);
  EXPECT_EQ(saves.mScrollbar, nullptr);
  EXPECT_TRUE(saves.GetChildren().empty());

  saves.add_line(L"x");
  // Together with the line before it this makes overflow + 1 lines, so the bar has to come back
  // before remove_all is tried.
  for (int i = 0; i < overflow; ++i) saves.add_line(L"y");
  ASSERT_NE(saves.scroll_bar(), nullptr);
  saves.remove_all();
  EXPECT_EQ(saves.scroll_bar(), nullptr);
  EXPECT_EQ(saves.mScrollbar, nullptr);
  EXPECT_EQ(saves.line(0), L"");
}

TEST_F(SkinnedWidgetsTest, RemovingLinesKeepsTheSelectionOnALine) {
  ql::ListBox saves(&widgets(), "root/options/saves");
  for (const wchar_t* name : {L"a", L"b", L"c", L"d"}) saves.add_line(name);
  saves.set_selected_index(3);
  // Index 3 no longer exists among the three lines left, so the selection falls back to the last
  // one, index 2. That is still "d", the line chosen before.
  saves.remove_line(1);
  EXPECT_EQ(saves.selected_index(), 2);  // past the new end
  EXPECT_EQ(saves.line(1), L"c");
  saves.set_selected_index(0);
  // The line removed lies after the selection, which therefore stays where it is.
  saves.remove_line(2);
  EXPECT_EQ(saves.selected_index(), 0);
  saves.remove_line(9);  // no such line
  EXPECT_EQ(saves.line_count(), 2);
  saves.remove_line(0);
  saves.remove_line(0);
  // An empty list has no line to select, which is shown as -1.
  EXPECT_EQ(saves.selected_index(), -1);
  EXPECT_EQ(saves.line_count(), 0);
}

TEST_F(SkinnedWidgetsTest, AClickSelectsALineAndADoubleClickReportsIt) {
  ql::ListBox saves(&widgets(), "root/options/saves");
  for (const wchar_t* name : {L"Spring", L"Summer", L"Autumn"}) saves.add_line(name);
  std::vector<std::string> calls;
  saves.set_on_select([&](int index) {
    calls.push_back("select " + std::to_string(index));
    // The function's result is passed on to the caller of on_item_clicked, which is why a number
    // unlikely to turn up by chance is returned here.
    return 7;
  });
  saves.set_on_double_click([&](int index) { calls.push_back("double " + std::to_string(index)); });
  const int second_line_y = 10 + 4 + font->GetHeight() + font->GetHeight() / 2;
  click(160 + 20, second_line_y, 1);
  EXPECT_EQ(saves.selected_index(), 1);
  // A press with count 2 reports only the double click: no second "select 1" appears in the list
  // of calls.
  click(160 + 20, second_line_y, 2);
  EXPECT_EQ(calls, (std::vector<std::string>{"select 1", "double 1"}));
  EXPECT_EQ(saves.on_item_clicked(2), 7);

  // Leaving takes the highlight away; clicking below the lines does nothing.
  widgets().MouseMove(5, 130);
  EXPECT_EQ(saves.mHighlightIndex, -1);
  click(160 + 20, 10 + 100, 1);
  // The third call is the "select 2" made directly through on_item_clicked. The click below the
  // lines added none.
  EXPECT_EQ(calls.size(), 3u);
}

TEST_F(SkinnedWidgetsTest, TheThumbLightsUpOnlyWithASkinThumbSize) {
  // Both lists have the same images. Only the first gets a thumb size from the skin, and without
  // one (-1) the bar keeps the normal thumb in every state.
  struct Case {
    const char* list;
    int thumb_size;
    bool lights_up;
  } cases[] = {{"root/options/saves", 24, true}, {"root/options/plain", -1, false}};
  for (const Case& c : cases) {
    ql::ListBox list(&widgets(), c.list);
    // Both lists are put in the same place, so one set of pointer positions serves both cases.
    list.Move(100, 10);
    for (int i = 0; i < 3 * overflowing_lines(list.mHeight); ++i) list.add_line(L"line");
    ql::ScrollBar& bar = *list.scroll_bar();
    EXPECT_EQ(bar.thumb_size(), c.thumb_size) << c.list;
    EXPECT_EQ(bar.current_thumb(), normal_thumb) << c.list;
    // The qualified call goes to the framework's own calculation. A bar without a skin size must
    // give that same result, while the other stays at 24 however many lines there are.
    EXPECT_EQ(bar.GetThumbSize(), c.lights_up ? 24 : bar.Loom::ScrollbarWidget::GetThumbSize()) << c.list;

    // Half of the 16-pixel bar across and 4 pixels below the top of the thumb, so the pointer
    // lands on the thumb and not on the track.
    const int x = 100 + bar.mX + 8;
    const int y = 10 + bar.GetThumbPosition() + 4;
    widgets().MouseMove(x, y);
    EXPECT_EQ(bar.current_thumb(), c.lights_up ? active_thumb : normal_thumb) << c.list;
    widgets().MouseDown(x, y, 1);
    widgets().RunUpdate();
    // The pressed thumb is the third image, known only by being neither of the two kept ones. For
    // the list without a thumb size the left side is false, as expected.
    EXPECT_EQ(bar.current_thumb() != normal_thumb && bar.current_thumb() != active_thumb, c.lights_up) << c.list;
    widgets().MouseUp(x, y, 1);
    // A point outside the list, so the bar sees the pointer leave and returns to the normal thumb.
    widgets().MouseMove(5, 135);
    EXPECT_EQ(bar.current_thumb(), normal_thumb) << c.list;
  }
}

TEST_F(SkinnedWidgetsTest, EndButtonsStepTheAttachedListAndShowTheirState) {
  ql::ListBox saves(&widgets(), "root/options/saves");
  for (int i = 0; i < 2 * overflowing_lines(saves.mHeight); ++i) saves.add_line(L"farm");
  ql::ScrollBar& bar = *saves.scroll_bar();
  // The bar holds its buttons as framework widgets. The cast reaches the skinned class, which
  // knows the type and the current image.
  auto* down = dynamic_cast<ql::ScrollBarButton*>(bar.mDownButton);
  auto* up = dynamic_cast<ql::ScrollBarButton*>(bar.mUpButton);
  ASSERT_NE(down, nullptr);
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(down->type(), 2);
  EXPECT_EQ(up->type(), 1);
  const auto normal = down->current_image();
  ASSERT_NE(normal, nullptr);

  // The bar takes up the last 16 pixels of a list at x 160, and the down button the last 16 of its
  // height. Eight back from each edge is the button's centre, (352, 110).
  const int x = 160 + 200 - 8;
  const int y = 10 + 108 - 8;
  widgets().MouseMove(x, y);
  const auto active = down->current_image();
  EXPECT_NE(active, normal);
  widgets().MouseDown(x, y, 1);
  EXPECT_NE(down->current_image(), active);
  // The step of one line happens on the press, before the release.
  EXPECT_EQ(bar.mValue, 1.0);
  EXPECT_EQ(saves.mPosition, 1.0);  // the bar's listener scrolls the list
  widgets().MouseUp(x, y, 1);
  EXPECT_EQ(down->current_image(), active);
  widgets().MouseMove(5, 135);
  EXPECT_EQ(down->current_image(), normal);

  bar.scroll_up();
  EXPECT_EQ(bar.mValue, 0.0);
  // Detached, the bar steps nothing.
  ql::ScrollBar loose("root/options/saves/scrollbar");
  loose.SetMaxValue(10);
  loose.scroll_down();
  EXPECT_EQ(loose.mValue, 0.0);
}

TEST_F(SkinnedWidgetsTest, AttachingMovesTheBarFromItsFormerList) {
  ql::ListBox first(&widgets(), "root/options/saves");
  ql::ListBox second(&widgets(), "root/options/plain");
  for (int i = 0; i < 5; ++i) second.add_line(L"farm");
  // Declared after both lists, so it is destroyed before them, while the list it is attached to
  // still exists.
  ql::ScrollBar bar("root/options/plain/scrollbar");
  bar.attach(&first);
  // Attaching to the second list has to undo both links to the first: its scroll bar pointer and
  // its child entry.
  bar.attach(&second);
  EXPECT_EQ(first.mScrollbar, nullptr);
  EXPECT_FALSE(first.HasWidget(&bar));
  EXPECT_EQ(second.mScrollbar, &bar);
  // The range is taken from the list on attaching: its five lines were added before the bar
  // arrived.
  EXPECT_EQ(bar.mMaxValue, 5.0);
  EXPECT_EQ(bar.attached_list(), &second);
}

TEST_F(SkinnedWidgetsTest, MissingSkinImagesLeaveTheFrameworksLookAndAMissingFontFails) {
  // Without images the bar and its buttons fall back to the framework's drawing.
  ql::ScrollBar bare("root/options/narrow/scrollbar");
  EXPECT_EQ(bare.current_thumb(), nullptr);
  EXPECT_EQ(bare.thumb_size(), -1);
  EXPECT_EQ(dynamic_cast<ql::ScrollBarButton&>(*bare.mUpButton).current_image(), nullptr);
  // A group missing its second image keeps the first but shows none.
  shelf->add_image("root/options/half/scrollbar/thumb_normal", normal_thumb);
  ql::ScrollBar half("root/options/half/scrollbar");
  // The first image is loaded but not shown yet. Setting the thumb back to normal, as the mouse
  // leaving does, brings it up.
  EXPECT_EQ(half.current_thumb(), nullptr);
  half.MouseLeave();
  EXPECT_EQ(half.current_thumb(), normal_thumb);

  // The temporary box ends with this statement and leaves just its id, the base for working out
  // the id of the box that fails next.
  const int before = ql::ListBox(nullptr, "root/options/narrow").mId;
  EXPECT_EQ(thrown_text([&] { ql::ListBox list(&widgets(), "root/options/nofont"); }),
            "Font resource not found: root/options/nofont/font");
  // The failed box must not stay behind as a child of the widget manager.
  EXPECT_EQ(widgets().GetChildren().size(), 0u);
  // The failed box's id was taken and given up: events for it find nothing.
  Loom::ListListener* listener = ql::ListBox(nullptr, "root/options/narrow").mListener;
  // There is nothing to compare: the calls only have to return without touching the box that was
  // never finished.
  listener->OnListItemClicked(before + 1, 0, 1);
  listener->OnListHighlightChanged(before + 1, -1, 0);
}

// The options panel: a name box with text, a volume slider and a list with a shortened line, a
// selection and its scroll bar.
TEST_F(SkinnedWidgetsTest, GoldenOptionsPanel) {
  ql::EditBox name(&widgets(), "root/options/name");
  name.set_text(L"Meadowbrook");
  ql::Slidebar volume(&widgets(), "root/options/volume");
  volume.set_percent(40);
  ql::ListBox saves(&widgets(), "root/options/saves");
  saves.add_line(L"Meadowbrook farm by the old mill, autumn of the third year");
  // Inside this loop, name is the line's text and hides the edit box of the same name.
  for (const wchar_t* name : {L"Spring 1", L"Summer 2", L"Autumn 3", L"Winter 4", L"Spring 5", L"Summer 6"})
    saves.add_line(name);
  // The long line is index 0, so index 2 is "Summer 2".
  saves.set_selected_index(2);
  // Seven lines overflow the 108-pixel list only if the font is at least 15 pixels high. Stopping
  // here tells a font that is too small from a real difference in the picture.
  ASSERT_NE(saves.scroll_bar(), nullptr);

  Loom::MemoryImage image(app.get());
  image.Create(370, 140);
  {
    Loom::Graphics g(&image);
    // An opaque ground in a known colour goes under the widgets, so every pixel they leave clear
    // or partly clear has a fixed result.
    g.SetColor(Loom::Color(70, 110, 60, 255));
    g.FillRect(0, 0, 370, 140);
    Loom::TreeFlags flags;
    widgets().GetModalFlags(flags);
    widgets().DrawTree(flags, &g);
  }
  const platform::testing::d3d::Pixels pixels = test_support::pixels_of(image);
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_SKINNED_WIDGETS_GOLDENS, "options_panel", pixels, false));
}

}  // namespace
