// The gardener's daisy quest over the staged run folder, as a new player reads it in the town of
// the first farm: with eight daisies in the box the hand-in stands without a "Not yet" under it,
// and with seven the "Not yet" answers with the gardener's word on making room. Every lookup of
// the shipped data is answered and the frames are kept.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "game/farm/farm.h"
#include "game/farm/product.h"
#include "game/progress/game.h"
#include "game/screens/global_map_screen.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/quest_dialog_screen.h"
#include "game/screens/screen_system_access.h"
#include "game/screens/town_popup_makers.h"
#include "game/start_up/game_main_fixture.h"
#include "game/start_up/stand_in_screens.h"
#include "game/start_up/tour_frames.h"
#include "platform/d3d9/golden.h"
#include "src/quern/loom/gui/string_button.h"

namespace {

using namespace game_main_test;
namespace fh = quern::fern_hollow;

class QuestHandInTour : public GameMainTest {
 protected:
  // The gardener's daisy question with `daisies` in the box; the frames by stop.
  std::map<std::string, Pixels> visit(int daisies);
  void hand_in();
  void not_yet();
};

std::map<std::string, Pixels> QuestHandInTour::visit(int daisies) {
  std::map<std::string, Pixels> frames;
  std::vector<std::string> stops;
  std::string last_kind;
  int on_top = 0;
  bool named = false, opened = false, answered = false;
  auto script = [&](ScriptedApp& app) {
    std::string kind = kind_of(app.top());
    auto quest = boost::dynamic_pointer_cast<fh::QuestDialogScreen>(app.top());
    if (quest) kind = "quest";
    on_top = kind == last_kind ? on_top + 1 : 0;
    last_kind = kind;
    if (kind == "new_user" && named && on_top == 20) app.key(pw::scancode::Return);
    if (on_top != kSettleUpdates) return;
    stops.push_back(kind);
    if (skip_to_a_named_player(app, kind, named, on_top)) {
    } else if (kind == "main_menu" && !opened) {
      opened = true;
      // The map's maker opens the gardener's quest over a stand-in town instead.
      fh::global_map_screen_maker().install([daisies](fh::GameSession& s) {
        fh::Game& game = *s.game();
        game.set_location("location_1");
        fh::QuestManager& quests = finish_the_welcome_quest(game);
        quests.update_quests();
        fh::ProductStorage& boxes = game.current_farm()->product_storage();
        boxes.load_records();
        if (boxes.box_count() == 0) boxes.add_box();
        fh::Product daisy;
        daisy.set_type("p_romashka_1");
        game.item_creator().add_template(daisy);
        for (int i = 0; i < daisies; ++i) game.add_item(game.item_creator().create("p_romashka_1"));
        fh::QuestManager::SubQuestSet gardener;
        quests.available_quests("gardener", gardener);
        // The town under the dialog: the first town's picture, as the town screen draws it.
        fh::screen_system()->push(boost::make_shared<PictureScreen>("data/game/towns/location_1"));
        if (!gardener.empty())
          fh::screen_system()->push_popup(fh::quest_dialog_screen_maker().make(s.app(), *gardener.begin(), quests));
        return boost::shared_ptr<fh::GlobalMapScreen>();
      });
      app.click(fh::main_menu()->adventure_button());
    } else if (quest) {
      fh::QuestDialogScreen::DialogPage* page = &quest->root_page();
      while (page->child()) page = page->child();
      if (page->index() + 1 < page->dialog().size()) {
        dump_tour_frame(std::to_string(daisies) + "_quest_phrase_" + std::to_string(page->index() + 1), app.frame());
        // Paged on to the question.
        app.click(page->next_button());
        on_top = kSettleUpdates - 20;
        stops.pop_back();
        return;
      }
      const std::string stop = answered ? "quest_not_yet_reply" : "quest_question";
      frames.emplace(stop, app.frame());
      dump_tour_frame(std::to_string(daisies) + "_" + stop, app.frame());
      if (!answered && daisies < 8) {
        // The last answer on offer is the "Not yet".
        answered = true;
        app.click(*page->buttons().back());
        // The pointer off the reply's OK button.
        pw::headless::push(pw::mouse_move(app.GetMainWindow(), 790, 590));
        on_top = 0;
      } else {
        PostMessageW(app.GetMainWindow(), WM_CLOSE, 0, 0);
      }
    } else {
      PostMessageW(app.GetMainWindow(), WM_CLOSE, 0, 0);
    }
  };
  test_support::AssetMissRecorder misses;
  EXPECT_EQ(run(script), 0);
  fh::global_map_screen_maker().remove();
  EXPECT_EQ(required_misses(misses), std::vector<std::string>{});
  return frames;
}

void QuestHandInTour::hand_in() {
  const std::map<std::string, Pixels> frames = visit(8);
  ASSERT_EQ(frames.count("quest_question"), 1u);
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_START_UP_GOLDENS, "quest_hand_in", frames.at("quest_question"), false));
}

void QuestHandInTour::not_yet() {
  const std::map<std::string, Pixels> frames = visit(7);
  ASSERT_EQ(frames.count("quest_question"), 1u);
  ASSERT_EQ(frames.count("quest_not_yet_reply"), 1u);
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_START_UP_GOLDENS, "quest_not_yet", frames.at("quest_question"), false));
  EXPECT_TRUE(
      d3d9_golden::matches_golden(FH_START_UP_GOLDENS, "quest_not_yet_reply", frames.at("quest_not_yet_reply"), false));
}

TEST_F(QuestHandInTour, EightDaisiesInTheBoxShowTheHandInWithoutANotYet) { IN_OWN_PROCESS(hand_in()); }

TEST_F(QuestHandInTour, SevenDaisiesShowTheNotYetAndItsWordOnMakingRoom) { IN_OWN_PROCESS(not_yet()); }

}  // namespace
