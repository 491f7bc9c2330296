// Words of the front end inside the places drawn for them, on the shipped data: the main menu's
// change-of-farmer label with the widest names the name field takes, and the credits' bottom
// lines within the window. What is checked is the ink the frames show.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/screens/credits_screen.h"
#include "game/start_up/game_main_fixture.h"
#include "platform/d3d9/golden.h"
#include "q/text.h"
#include "src/quern/loom/gui/edit_box.h"
#include "src/quern/loom/gui/string_spot.h"

namespace {

using namespace game_main_test;

std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Where two frames differ: what one drew and the other did not.
struct Ink {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // right and bottom inclusive
  std::vector<int> rows;                                        // the rows with ink, top down

  bool empty() const { return right < 0; }
  // Runs of rows with ink, parted by at least one row without.
  int bands() const {
    int count = 0;
    for (size_t i = 0; i < rows.size(); ++i)
      if (i == 0 || rows[i] != rows[i - 1] + 1) ++count;
    return count;
  }
};

Ink ink_between(const Pixels& with, const Pixels& without) {
  Ink ink;
  if (with.width != without.width || with.height != without.height) return ink;
  for (int y = 0; y < with.height; ++y) {
    bool row = false;
    for (int x = 0; x < with.width; ++x) {
      const size_t at = size_t(y) * size_t(with.width) + size_t(x);
      if (with.argb[at] == without.argb[at]) continue;
      row = true;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
    if (row) ink.rows.push_back(y);
  }
  return ink;
}

// What the frame shows other than the black ground of the credits, from row `top` down.
Ink ink_on_black(const Pixels& frame, int top) {
  Pixels below = frame;
  std::fill_n(below.argb.begin(), std::min(below.argb.size(), size_t(std::max(top, 0)) * size_t(below.width)),
              0xFF000000u);
  Pixels black = frame;
  for (uint32_t& p : black.argb) p = 0xFF000000u;
  return ink_between(below, black);
}

// The change-of-farmer button on one main menu: the label, the name it was made for, the frame
// and the label's ink.
struct MenuSeen {
  std::string typed;
  std::wstring name;
  std::wstring label;
  int x = 0, y = 0, width = 0, height = 0;
  Pixels frame;
  Ink ink;
};

class WordsInTheirPlaces : public GameMainTest {
 protected:
  // Each name typed on a new-user screen, its main menu looked at, then the change of farmer to
  // the next; the last menu's exit ends the run.
  std::vector<MenuSeen> menus_for(const std::vector<std::string>& names);
  void widest_names();
  void credits_bottom_lines();
};

std::vector<MenuSeen> WordsInTheirPlaces::menus_for(const std::vector<std::string>& names) {
  std::vector<MenuSeen> seen;
  std::string last_kind;
  int on_top = 0;
  size_t next = 0;
  bool typed = false;
  std::wstring label, accepted;
  auto script = [&](ScriptedApp& app) {
    const std::string kind = kind_of(app.top());
    on_top = kind == last_kind ? on_top + 1 : 0;
    last_kind = kind;
    if (kind == "new_user" && !typed && on_top == kSettleUpdates && next < names.size()) {
      typed = true;
      app.type(names[next]);
      on_top = 0;
    } else if (kind == "new_user" && typed && on_top == 20) {
      accepted = boost::dynamic_pointer_cast<fh::NewUserScreen>(app.top())->edit().text();
      app.key(pw::scancode::Return);
    } else if (kind == "select_user" && on_top == kSettleUpdates) {
      app.click(boost::dynamic_pointer_cast<fh::SelectUserScreen>(app.top())->new_button());
    } else if (kind == "main_menu" && on_top == kSettleUpdates) {
      quern::loom::StringButton& button = fh::main_menu()->change_user_button();
      MenuSeen menu;
      menu.typed = names[next];
      menu.name = accepted;
      menu.label = label = button.text();
      const auto at = button.absolute_position();
      menu.x = at.x;
      menu.y = at.y;
      menu.width = button.dimensions().width;
      menu.height = button.dimensions().height;
      menu.frame = app.frame();
      seen.push_back(menu);
      // The same frame with the label gone shows where its ink was.
      button.set_text(L"");
    } else if (kind == "main_menu" && on_top == kSettleUpdates + 2) {
      seen.back().ink = ink_between(seen.back().frame, app.frame());
      quern::loom::StringButton& button = fh::main_menu()->change_user_button();
      button.set_text(label);
      typed = false;
      if (++next < names.size()) app.click(button);
      else app.click(fh::main_menu()->exit_button());
    }
  };
  set_app_config("show_load_progress=\"false\"", "use_patches=\"false\"");
  EXPECT_EQ(run(script), 0);
  EXPECT_EQ(seen.size(), names.size());
  return seen;
}

void WordsInTheirPlaces::widest_names() {
  const std::vector<std::string> names = {"WWWWWWWWWWWWWWW", "Maximilianus Og", "mmmmmmmmmmmmmmm"};
  const std::vector<MenuSeen> menus = menus_for(names);
  for (const MenuSeen& menu : menus) {
    SCOPED_TRACE(menu.typed);
    // The field took as much of the name as it has room for.
    ASSERT_FALSE(menu.name.empty());
    EXPECT_EQ(quern::to_wstring(menu.typed).compare(0, menu.name.size(), menu.name), 0);
    // "Not <name>?" over "Change farmer"; a name too wide is cut short with "...".
    const size_t newline = menu.label.find(L'\n');
    ASSERT_NE(newline, std::wstring::npos) << narrow(menu.label);
    const std::wstring first = menu.label.substr(0, newline), second = menu.label.substr(newline + 1);
    EXPECT_EQ(second, L"Change farmer");
    ASSERT_TRUE(first.size() > 5 && first.compare(0, 4, L"Not ") == 0 && first.back() == L'?') << narrow(first);
    std::wstring shown = first.substr(4, first.size() - 5);
    if (shown != menu.name) {
      ASSERT_GT(shown.size(), 3u) << narrow(first);
      EXPECT_EQ(shown.compare(shown.size() - 3, 3, L"..."), 0) << narrow(first);
      shown.resize(shown.size() - 3);
      EXPECT_EQ(menu.name.compare(0, shown.size(), shown), 0) << narrow(first);
      EXPECT_GE(shown.size(), 4u) << "even the widest letters leave four of the name";
    }
    // The ink: two lines, within the button and off its edges (a line cut by the button's edge
    // ends right at it).
    ASSERT_FALSE(menu.ink.empty());
    EXPECT_EQ(menu.ink.bands(), 2);
    EXPECT_GT(menu.ink.left, menu.x + 2);
    EXPECT_LT(menu.ink.right, menu.x + menu.width - 3);
    EXPECT_GT(menu.ink.top, menu.y + 1);
    EXPECT_LT(menu.ink.bottom, menu.y + menu.height - 2);
  }
  ASSERT_FALSE(menus.empty());

  // Reviewed by eye: the wide name cut short on the plank, both lines readable.
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_START_UP_GOLDENS, "words_main_menu_widest_name", menus[0].frame, false));
}

void WordsInTheirPlaces::credits_bottom_lines() {
  // Six seconds of 10 ms updates: a line on each of the five rows, the last one coming in.
  constexpr int kAllRowsShown = 600;
  Pixels frame;
  int hint_top = 0, hint_bottom = 0, publisher_top = 0, publisher_bottom = 0, height = 0;
  std::string last_kind;
  int on_top = 0;
  bool named = false, opened = false;
  auto script = [&](ScriptedApp& app) {
    fh::CreditsScreen* credits = fh::opened_credits();
    const std::string kind = credits && app.top().get() == credits ? "credits" : kind_of(app.top());
    on_top = kind == last_kind ? on_top + 1 : 0;
    last_kind = kind;
    if (kind == "new_user" && named && on_top == 20) app.key(pw::scancode::Return);
    if (kind == "credits" && on_top == kAllRowsShown) {
      frame = app.frame();
      height = app.mHeight;
      hint_top = credits->hint().rectangle().top;
      hint_bottom = credits->hint().rectangle().bottom;
      publisher_top = credits->publisher().rectangle().top;
      publisher_bottom = credits->publisher().rectangle().bottom;
      PostMessageW(app.GetMainWindow(), WM_CLOSE, 0, 0);
    }
    if (on_top != kSettleUpdates) return;
    if (skip_to_a_named_player(app, kind, named, on_top)) return;
    if (kind == "main_menu" && !opened) {
      opened = true;
      app.click(fh::main_menu()->version_button());
      // The pointer goes up, out of the way of the bottom lines.
      pw::headless::push({pw::mouse_move(app.GetMainWindow(), 400, 10)});
    }
  };
  set_app_config("show_load_progress=\"false\"", "use_patches=\"false\"");
  EXPECT_EQ(run(script), 0);
  ASSERT_GT(height, 0);
  ASSERT_EQ(frame.height, height);
  // As laid out: both inside the window, the hint above the publisher line.
  EXPECT_LT(publisher_bottom, height);
  EXPECT_LT(hint_bottom, publisher_top);
  // As drawn: two bands of ink from just above the hint down (the moving lines' lowest row stays
  // above them), the lower one ending above the window's last row (a line cut by the window's
  // edge ends right at it).
  const Ink bottom = ink_on_black(frame, hint_top - 4);
  EXPECT_EQ(bottom.bands(), 2);
  EXPECT_LT(bottom.bottom, height - 2);
  // Reviewed by eye: both bottom lines whole, centred under the five rows of moving lines.
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_START_UP_GOLDENS, "words_credits_bottom_lines", frame, false));
}

// The widest names the field takes: wide letters until the field is full, and fifteen letters of
// everyday names. Each label keeps its two lines inside the button, clear of its edges.
TEST_F(WordsInTheirPlaces, TheWidestNamesTheFieldTakesKeepTheChangeFarmerLabelInsideItsButton) {
  IN_OWN_PROCESS(widest_names());
}

// The credits opened from the version label: the hint and the publisher line at the bottom show
// whole, inside the window and apart from each other.
TEST_F(WordsInTheirPlaces, TheCreditsBottomLinesShowWholeInsideTheWindow) {
  IN_OWN_PROCESS(credits_bottom_lines());
}

}  // namespace
