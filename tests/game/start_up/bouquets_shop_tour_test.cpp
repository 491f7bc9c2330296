// The bouquets screen over the staged run folder: a player past the flower tutorial opens it on
// the first farm with a few gathered flowers, as the farm shop's product storage opens it; one
// order is half filled. Every lookup of the shipped data is answered and the frame is kept.
#include <gtest/gtest.h>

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
#include "game/start_up/game_main_fixture.h"
#include "platform/d3d9/golden.h"
#include "platform/include/platform/crt.h"
#include "src/quern/loom/gui/basic_screen.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/string_button.h"

namespace {

using namespace game_main_test;
namespace fh = quern::fern_hollow;

// The farm shop under the popup.
class ShopUnderBouquets : public quern::loom::BasicScreen {
 public:
  ShopUnderBouquets() : BasicScreen("", new quern::loom::ScreenControl("", this)) {}
};

class BouquetsShopTour : public GameMainTest {
 protected:
  void visit();
};

void BouquetsShopTour::visit() {
  std::vector<std::string> stops;
  Pixels shown;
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
    if (skip_to_a_named_player(app, kind, named, on_top)) {
    } else if (kind == "main_menu" && !session) {
      fh::global_map_screen_maker().install([&](fh::GameSession& s) {
        session = &s;
        fh::Game* game = s.game();
        game->set_location("location_1");
        for (const char* flag : {"bouquets", "full_bouquet", "bouquet_sell_showed", "bouquets_1", "bouquets_2",
                                 "bouquets_3", "bouquets_4"}) s.user()->set_flag(flag);
        for (const char* kind :
             {"p_romashka_1", "p_romashka_1", "p_romashka_1", "buttercup", "buttercup", "cornflower"}) {
          auto product = boost::make_shared<fh::Product>();
          product->set_type(kind);
          game->add_item(product);
        }
        // The stack alone holds it: its control goes with the application.
        fh::screen_system()->push(boost::make_shared<ShopUnderBouquets>());
        // The basket's free points are drawn from the generator: the same ones whatever ran before.
        platform::crt::srand(1);
        fh::screen_system()->push_popup(fh::bouquets_screen_maker().make(&s));
        return boost::shared_ptr<fh::GlobalMapScreen>();
      });
      app.click(fh::main_menu()->adventure_button());
    } else if (kind == "bouquets" && stops.size() < 6) {
      // Two daisies into the first order, which asks for three.
      auto screen = boost::dynamic_pointer_cast<fh::BouquetsScreen>(app.top());
      fh::Bouquet& order = session->game()->current_farm()->bouquet(0);
      fh::BouquetItems& area = *screen->area();
      for (int slot = 0; slot < 2; ++slot) {
        for (const fh::BouquetItemPtr& flower : area.loose_items()) {
          if (!order.slot_item(slot)->same_kind(*flower)) continue;
          flower->set_position(order.slot_position(slot));
          area.put_into(&order, slot, flower);
          break;
        }
      }
      // The pointer off the captions.
      pw::headless::push(pw::mouse_move(app.GetMainWindow(), 790, 300));
      on_top = 0;
    } else if (kind == "bouquets") {
      shown = app.frame();
      app.key(pw::scancode::Escape);
    } else {
      PostMessageW(app.GetMainWindow(), WM_CLOSE, 0, 0);
    }
  };
  test_support::AssetMissRecorder misses;
  const int status = run(script);
  fh::global_map_screen_maker().remove();

  EXPECT_EQ(status, 0);
  EXPECT_EQ(stops, (std::vector<std::string>{"logo", "loading", "new_user", "main_menu", "bouquets", "bouquets",
                                             "other"}));
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_START_UP_GOLDENS, "bouquets_shop", shown, false));
  EXPECT_EQ(required_misses(misses), std::vector<std::string>{});
}

TEST_F(BouquetsShopTour, APlayerPastTheTutorialOnTheFirstFarm) { IN_OWN_PROCESS(visit()); }

}  // namespace
