#pragma once
// The screens that show a player's name, on the shipped data: players named one after another on
// the new-user screen (each name box and main menu kept), then the farmer list with all of them,
// then the best farmers with a result of each. The same tour runs headless and in a real window
// (the window system's backend is chosen before the run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/farm/list_box_control.h"
#include "game/progress/high_scores.h"
#include "game/screens/high_scores_screen.h"
#include "game/screens/player_names.h"
#include "game/start_up/game_main_fixture.h"
#include "game/start_up/tour_frames.h"
#include "platform/d3d9/golden.h"
#include "platform/text.h"
#include "src/quern/loom/gui/string_button.h"

namespace player_names_tour {

using namespace game_main_test;

// Typed as a player would, in this order: Zoë and Zoé side by side in the list, names of the
// Latin blocks with marks over capitals, Cyrillic, and letters no font of the game holds.
inline const std::vector<std::string>& typed_names() {
  static const std::vector<std::string> names = {"Zo\u00eb",
                                                 "Zo\u00e9",
                                                 "Zo\u00eb M\u00fcller",
                                                 "\u00c9lise \u00c5str\u00f6m",
                                                 "\u0414\u0430\u0440\u044c\u044f",
                                                 "\u65e5\u672c"};
  return names;
}

// Where two frames of one size differ: how many pixels, and the box they fill.
struct Ink {
  int count = 0;
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
};

inline Ink ink_between(const Pixels& with, const Pixels& without) {
  Ink ink;
  if (with.width != without.width || with.height != without.height) return ink;
  for (int y = 0; y < with.height; ++y)
    for (int x = 0; x < with.width; ++x) {
      const size_t at = size_t(y) * size_t(with.width) + size_t(x);
      if (with.argb[at] == without.argb[at]) continue;
      ++ink.count;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
  return ink;
}

// What one main menu showed: the change-of-farmer label and its button, the frame, and the
// frame with the label gone.
struct MenuSeen {
  std::wstring label;
  int x = 0, y = 0, width = 0, height = 0;
  Pixels frame, without_label;
};

struct Seen {
  std::vector<Pixels> name_boxes;
  std::vector<MenuSeen> menus;
  // The farmer list, the same with Zoé's line showing "Zoë", and with that line blank.
  Pixels list, list_with_zoe_diaeresis, list_with_blank;
  Pixels best_farmers;
};

class PlayerNamesTour : public GameMainTest {
 protected:
  Seen tour() {
    namespace fh = quern::fern_hollow;
    const std::vector<std::string>& names = typed_names();
    Seen seen;
    enum class Step { kNaming, kScores, kLeaving } step = Step::kNaming;
    std::string last_kind;
    int on_top = 0;
    size_t next = 0;
    int zoe_acute = -1;
    auto script = [&](ScriptedApp& app) {
      std::string kind = kind_of(app.top());
      if (boost::dynamic_pointer_cast<fh::HighScoresScreen>(app.top())) kind = "best_farmers";
      on_top = kind == last_kind ? on_top + 1 : 0;
      last_kind = kind;
      if (on_top < kSettleUpdates) return;
      const int at = on_top - kSettleUpdates;
      if ((kind == "logo" || kind == "loading") && at == 0) {
        app.click(790, 590);
      } else if (kind == "new_user" && at == 0) {
        app.type(names[next]);
      } else if (kind == "new_user" && at == 20) {
        seen.name_boxes.push_back(app.frame());
        app.key(pw::scancode::Return);
      } else if (kind == "main_menu" && step == Step::kNaming) {
        // Its frame, then the same with the label gone (showing where its ink was), then the
        // change of farmer.
        quern::loom::StringButton& button = fh::main_menu()->change_user_button();
        if (at == 0) {
          MenuSeen menu;
          menu.label = button.text();
          const auto corner = button.absolute_position();
          menu.x = corner.x;
          menu.y = corner.y;
          menu.width = button.dimensions().width;
          menu.height = button.dimensions().height;
          menu.frame = app.frame();
          seen.menus.push_back(menu);
          button.set_text(L"");
        } else if (at == 2) {
          seen.menus.back().without_label = app.frame();
          button.set_text(seen.menus.back().label);
        } else if (at == 4) {
          app.click(button);
        }
      } else if (kind == "select_user" && next + 1 < names.size()) {
        if (at == 0) {
          ++next;
          app.click(boost::dynamic_pointer_cast<fh::SelectUserScreen>(app.top())->new_button());
        }
      } else if (kind == "select_user") {
        // Every player listed: the list, then Zoé's line showing Zoë's name in its place (the
        // same ground under it), then blank.
        auto screen = boost::dynamic_pointer_cast<fh::SelectUserScreen>(app.top());
        auto& list = screen->list();
        if (at == 0) {
          seen.list = app.frame();
          for (int i = 0; i < list.line_count(); ++i)
            if (list.line(i) == L"Zo\u00e9") zoe_acute = i;
          if (zoe_acute >= 0) list.SetLine(zoe_acute, L"Zo\u00eb");
        } else if (at == 2 && zoe_acute >= 0) {
          seen.list_with_zoe_diaeresis = app.frame();
          list.SetLine(zoe_acute, L"");
        } else if (at == 4 && zoe_acute >= 0) {
          seen.list_with_blank = app.frame();
          list.SetLine(zoe_acute, L"Zo\u00e9");
        } else if (at == 6) {
          step = Step::kScores;
          app.click(screen->ok_button());
        }
      } else if (kind == "main_menu" && step == Step::kScores && at == 0) {
        // A result of each player, ahead of the table's own.
        int days = 20;
        for (const std::string& typed : names)
          fh::HighScores::table("adventure")
              .insert(fh::HighScores::Entry(fh::player_name_bytes(platform::utf8_to_wide(typed)), days++, 9000));
        app.click(fh::main_menu()->highscores_button());
      } else if (kind == "best_farmers" && at == 0) {
        seen.best_farmers = app.frame();
        step = Step::kLeaving;
        app.click(boost::dynamic_pointer_cast<fh::HighScoresScreen>(app.top())->ok_button());
      } else if (kind == "main_menu" && step == Step::kLeaving && at == 0) {
        app.click(fh::main_menu()->exit_button());
      }
    };
    set_app_config("show_load_progress=\"false\"", "use_patches=\"false\"");
    EXPECT_EQ(run(script), 0);
    return seen;
  }

  // What every run must show, headless or in a window; its frames go to FH_TOUR_FRAMES named
  // from `frames_prefix`.
  void check(const Seen& seen, const std::string& frames_prefix) {
    const std::vector<std::string>& names = typed_names();
    for (size_t i = 0; i < seen.name_boxes.size(); ++i)
      dump_tour_frame(frames_prefix + "name_box_" + std::to_string(i), seen.name_boxes[i]);
    for (size_t i = 0; i < seen.menus.size(); ++i)
      dump_tour_frame(frames_prefix + "main_menu_" + std::to_string(i), seen.menus[i].frame);
    dump_tour_frame(frames_prefix + "farmer_list", seen.list);
    dump_tour_frame(frames_prefix + "best_farmers", seen.best_farmers);
    EXPECT_EQ(seen.name_boxes.size(), names.size());
    ASSERT_EQ(seen.menus.size(), names.size());
    EXPECT_FALSE(seen.best_farmers.argb.empty());

    // Each "Not <name>?" label inside its button, clear of its edges.
    for (size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(names[i]);
      const MenuSeen& menu = seen.menus[i];
      // "Not <name>?" over "Change farmer"; a name too wide is cut short with "...".
      const std::wstring name = platform::utf8_to_wide(names[i]);
      const std::wstring first = menu.label.substr(0, menu.label.find(L'\n'));
      ASSERT_TRUE(first.size() > 5 && first.rfind(L"Not ", 0) == 0 && first.back() == L'?');
      std::wstring shown = first.substr(4, first.size() - 5);
      if (shown != name) {
        ASSERT_TRUE(shown.size() > 3 && shown.compare(shown.size() - 3, 3, L"...") == 0);
        shown.resize(shown.size() - 3);
        EXPECT_EQ(name.rfind(shown, 0), 0u);
      }
      const Ink drawn = ink_between(menu.frame, menu.without_label);
      ASSERT_GT(drawn.count, 0);
      EXPECT_GT(drawn.left, menu.x + 2);
      EXPECT_LT(drawn.right, menu.x + menu.width - 3);
      EXPECT_GT(drawn.top, menu.y + 1);
      EXPECT_LT(drawn.bottom, menu.y + menu.height - 2);
    }

    // Zoé's line draws something, and something else for Zoë.
    ASSERT_FALSE(seen.list_with_blank.argb.empty());
    const Ink drawn = ink_between(seen.list, seen.list_with_blank);
    EXPECT_GT(drawn.count, 0);
    const Ink changed = ink_between(seen.list, seen.list_with_zoe_diaeresis);
    EXPECT_GT(changed.count, 0) << "Zo\u00e9 and Zo\u00eb look alike";
    // Only the letter that differs changed: on that line, right of "Zo".
    EXPECT_GT(changed.left, drawn.left + 10);
    EXPECT_GE(changed.top, drawn.top - 2);
    EXPECT_LE(changed.bottom, drawn.bottom);
    // Reviewed by eye: every name on its line, the marks over the letters whole, the Japanese
    // name as two boxes; Zoë and Zoé told apart.
    EXPECT_TRUE(d3d9_golden::matches_golden(FH_START_UP_GOLDENS, "player_names_farmer_list", seen.list, false));
  }
};

}  // namespace player_names_tour
