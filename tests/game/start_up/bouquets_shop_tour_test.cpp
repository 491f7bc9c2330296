// The bouquets screen over the staged run folder: a player past the flower tutorial opens it on
// the first farm with a few gathered flowers, as the farm shop's product storage opens it; one
// order is half filled, and the first kind on the sales board is sold all at once. A new player
// meets its tutorial there: the four topics, the take and drag balloons, the full bouquet and the
// sell balloon, each flower dragged by the pointer. Every lookup of the shipped data is answered
// and the frames are kept.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "game/farm/farm.h"
#include "game/farm/product.h"
#include "game/progress/bouquet.h"
#include "game/progress/bouquet_items.h"
#include "game/progress/game.h"
#include "game/progress/user.h"
#include "game/screens/bouquets_screen.h"
#include "game/screens/screen_system_access.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/shop_popup_makers.h"
#include "game/screens/tutorial_screen.h"
#include "game/start_up/game_main_fixture.h"
#include "game/start_up/half_filled_order.h"
#include "game/start_up/stand_in_screens.h"
#include "game/start_up/tour_frames.h"
#include "platform/d3d9/golden.h"
#include "platform/include/platform/crt.h"
#include "src/quern/loom/gui/string_button.h"

namespace {

using namespace game_main_test;
namespace fh = quern::fern_hollow;

class BouquetsShopTour : public GameMainTest {
 protected:
  void visit();
  void tutorial();
  // The map's maker opens the bouquets screen over a stand-in shop on the first farm instead.
  void open_bouquets_instead_of_the_map(fh::GameSession*& session, const std::function<void(fh::GameSession&)>& prepare);
  // The game's run, the map's maker back to the game's own afterwards.
  int run_without_the_map(ScriptedApp::Script script) {
    const int status = run(std::move(script));
    fh::global_map_screen_maker().remove();
    return status;
  }
};

void BouquetsShopTour::open_bouquets_instead_of_the_map(fh::GameSession*& session,
                                                        const std::function<void(fh::GameSession&)>& prepare) {
  fh::global_map_screen_maker().install([&session, prepare](fh::GameSession& s) {
    session = &s;
    s.game()->set_location("location_1");
    prepare(s);
    // A bare screen stands for the farm shop under the popup; the stack alone holds it, its
    // control goes with the application.
    fh::screen_system()->push(boost::make_shared<PictureScreen>());
    // The basket's free points are drawn from the generator: the same ones whatever ran before.
    platform::crt::srand(1);
    fh::screen_system()->push_popup(fh::bouquets_screen_maker().make(&s));
    return boost::shared_ptr<fh::GlobalMapScreen>();
  });
}

void BouquetsShopTour::visit() {
  std::vector<std::string> stops;
  Pixels shown, sold_all;
  bool selling = false;
  std::string last_kind;
  int on_top = 0;
  bool named = false;
  fh::GameSession* session = nullptr;
  auto script = [&](ScriptedApp& app) {
    std::string kind = kind_of(app.top());
    if (boost::dynamic_pointer_cast<fh::BouquetsScreen>(app.top())) kind = "bouquets";
    on_top = kind == last_kind ? on_top + 1 : 0;
    last_kind = kind;
    if (kind == "new_user" && named && on_top == 20) app.key(pw::scancode::Return);
    if (on_top != kSettleUpdates) return;
    stops.push_back(kind);
    dump_tour_frame(std::to_string(stops.size()) + "_" + kind, app.frame());
    if (skip_to_a_named_player(app, kind, named, on_top)) {
    } else if (kind == "main_menu" && !session) {
      open_bouquets_instead_of_the_map(session, [](fh::GameSession& s) {
        fh::Game* game = s.game();
        for (const char* flag : {"bouquets", "full_bouquet", "bouquet_sell_showed", "bouquets_1", "bouquets_2",
                                 "bouquets_3", "bouquets_4"}) s.user()->set_flag(flag);
        for (const char* kind :
             {"p_romashka_1", "p_romashka_1", "p_romashka_1", "buttercup", "buttercup", "cornflower"}) {
          auto product = boost::make_shared<fh::Product>();
          product->set_type(kind);
          game->add_item(product);
        }
      });
      app.click(fh::main_menu()->adventure_button());
    } else if (kind == "bouquets" && stops.size() < 6) {
      // Two daisies into the first order, which asks for three.
      auto screen = boost::dynamic_pointer_cast<fh::BouquetsScreen>(app.top());
      game_main_test::fill_two_slots(*screen, session->game()->current_farm()->bouquet(0));
      // The pointer off the captions.
      pw::headless::push(pw::mouse_move(app.GetMainWindow(), 790, 300));
      on_top = 0;
    } else if (kind == "bouquets" && !selling) {
      shown = app.frame();
      // The first slot's kind sold all at once: the sum shows beside its button.
      auto screen = boost::dynamic_pointer_cast<fh::BouquetsScreen>(app.top());
      app.click(screen->sell_control().slots().front()->sell_all_button());
      selling = true;
      on_top = 0;
    } else if (kind == "bouquets") {
      sold_all = app.frame();
      app.key(pw::scancode::Escape);
    } else {
      PostMessageW(app.GetMainWindow(), WM_CLOSE, 0, 0);
    }
  };
  test_support::AssetMissRecorder misses;
  EXPECT_EQ(run_without_the_map(script), 0);
  EXPECT_EQ(stops, (std::vector<std::string>{"logo", "loading", "new_user", "main_menu", "bouquets", "bouquets",
                                             "bouquets", "other"}));
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_START_UP_GOLDENS, "bouquets_shop", shown, false));
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_START_UP_GOLDENS, "bouquets_sold_all", sold_all, false));
  EXPECT_EQ(required_misses(misses), std::vector<std::string>{});
}

void BouquetsShopTour::tutorial() {
  std::vector<std::string> stops;
  std::map<std::string, Pixels> frames;
  std::string last_kind;
  int on_top = 0;
  bool named = false;
  int dropped = 0;
  bool holding = false;
  int money_at_start = -1, money_at_sell = -1;
  fh::GameSession* session = nullptr;
  auto script = [&](ScriptedApp& app) {
    std::string kind = kind_of(app.top());
    if (boost::dynamic_pointer_cast<fh::BouquetsScreen>(app.top())) kind = "bouquets";
    if (auto topic = boost::dynamic_pointer_cast<fh::TutorialScreen>(app.top())) kind = "tutorial_" + topic->topic();
    on_top = kind == last_kind ? on_top + 1 : 0;
    last_kind = kind;
    if (kind == "new_user" && named && on_top == 20) app.key(pw::scancode::Return);
    if (on_top != kSettleUpdates) return;
    std::string stop = kind;
    if (kind == "bouquets" && holding) stop = "bouquets_drag";
    else if (kind == "bouquets" && dropped == 0) stop = "bouquets_take";
    else if (kind == "bouquets" && dropped == 3) stop = "bouquets_sell";
    stops.push_back(stop);
    frames.emplace(stop, app.frame());
    dump_tour_frame(std::to_string(stops.size()) + "_" + stop, app.frame());
    const HWND window = app.GetMainWindow();
    if (stop == "bouquets_take") money_at_start = session->game()->money();
    if (stop == "bouquets_sell") money_at_sell = session->game()->money();
    auto screen = boost::dynamic_pointer_cast<fh::BouquetsScreen>(app.top());
    if (skip_to_a_named_player(app, kind, named, on_top)) {
    } else if (kind == "main_menu" && !session) {
      // A new player: no bouquet flag and no flower yet; the screen hands out the daisies.
      open_bouquets_instead_of_the_map(session, [](fh::GameSession&) {});
      app.click(fh::main_menu()->adventure_button());
    } else if (kind.rfind("tutorial_", 0) == 0) {
      // Any click closes these balloons once they have shown for a moment.
      app.click(400, 300);
    } else if (screen && !holding && dropped < 3) {
      // The highlighted daisy is picked up by the pointer and held.
      const fh::BouquetItem* daisy = screen->area()->only_item();
      ASSERT_TRUE(daisy);
      pw::headless::push({pw::mouse_move(window, daisy->position().x, daisy->position().y),
                          pw::mouse_button(window, pw::kButtonLeft, true, daisy->position().x, daisy->position().y)});
      holding = true;
      on_top = 0;
    } else if (screen && holding) {
      // Carried onto the first empty slot of the first order and let go there.
      fh::Bouquet& order = session->game()->current_farm()->bouquet(0);
      int slot = 0;
      while (slot < order.size() && order.placed_item(slot)) ++slot;
      ASSERT_LT(slot, order.size());
      const auto target = order.slot_position(slot);
      pw::headless::push({pw::mouse_move(window, (target.x + 400) / 2, (target.y + 300) / 2),
                          pw::mouse_move(window, target.x, target.y),
                          pw::mouse_button(window, pw::kButtonLeft, false, target.x, target.y)});
      holding = false;
      ++dropped;
      on_top = 0;
    } else if (screen) {
      app.key(pw::scancode::Escape);
    } else {
      PostMessageW(app.GetMainWindow(), WM_CLOSE, 0, 0);
    }
  };
  test_support::AssetMissRecorder misses;
  EXPECT_EQ(run_without_the_map(script), 0);
  EXPECT_EQ(stops, (std::vector<std::string>{"logo", "loading", "new_user", "main_menu", "tutorial_bouquets_1",
                                             "tutorial_bouquets_2", "tutorial_bouquets_3", "tutorial_bouquets_4",
                                             "bouquets_take", "bouquets_drag", "bouquets", "bouquets_drag", "bouquets",
                                             "bouquets_drag", "tutorial_full_bouquet", "bouquets_sell", "other"}));
  for (const char* stop : {"tutorial_bouquets_1", "tutorial_bouquets_2", "tutorial_bouquets_3", "tutorial_bouquets_4",
                           "bouquets_take", "bouquets_drag", "tutorial_full_bouquet", "bouquets_sell"})
  {
    const std::string name = std::string(stop).rfind("bouquets", 0) == 0 ? stop : std::string("bouquets_") + stop;
    EXPECT_TRUE(d3d9_golden::matches_golden(FH_START_UP_GOLDENS, name, frames[stop], false)) << stop;
  }
  // The full order was sold when its balloon closed.
  EXPECT_GT(money_at_sell, money_at_start);
  EXPECT_EQ(required_misses(misses), std::vector<std::string>{});
}

TEST_F(BouquetsShopTour, APlayerPastTheTutorialOnTheFirstFarm) { IN_OWN_PROCESS(visit()); }

TEST_F(BouquetsShopTour, ANewPlayersBouquetTutorialOnTheFirstFarm) { IN_OWN_PROCESS(tutorial()); }

}  // namespace
