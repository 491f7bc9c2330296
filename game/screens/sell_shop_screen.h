#pragma once
// A screen that sells the player's goods through an old trader's sell list: one row per kind the
// player holds (picture, name, count, unit price, sell one, sell all) and the player's money.
// Rows come from the game's own inventory first, then the current farm's; a kind sold out leaves
// its row at the next frame and the rows below move up.
#include <list>
#include <memory>

#include <boost/shared_ptr.hpp>

#include "game/farm/inventory_item.h"
#include "game/screens/fh_basic_screen.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/string_spot.h"

namespace quern::loom {
class AnimationSpot;
class StringPushButton;
}  // namespace quern::loom

namespace quern::fern_hollow {

class FaderPushScreenEffect;
class Game;
class GameSession;
class InventoryManager;
class OldShop;

class SellShopScreen : public FHBasicScreen {
 public:
  using Units = std::list<InventoryItemPtr>;

  // One kind of goods: its units, picture, texts and the two sell buttons.
  class GoodsUnit : public quern::loom::Control {
   public:
    GoodsUnit(Game* game, const Units& goods);
    ~GoodsUnit() override;

    // Each pays (int)(sell price x the selling skill + 0.5) per unit and marks the units removed
    // at once, so none can be sold twice.
    void sell_one();
    void sell_all();
    bool is_finished() const { return finished_; }
    void update(float seconds);

    const Units& goods() const { return goods_; }
    quern::loom::StringPushButton& sell_button() { return *sell_button_; }
    quern::loom::StringPushButton& sell_all_button() { return *sell_all_button_; }
    const quern::loom::StringSpot& name_spot() const { return name_spot_; }
    const quern::loom::StringSpot& count_spot() const { return count_spot_; }
    const quern::loom::StringSpot& price_spot() const { return price_spot_; }

   protected:
    void on_draw(Loom::Graphics* g) override;

   private:
    int unit_price_() const;
    void show_count_();

    Game* game_;
    Units goods_;
    std::shared_ptr<quern::loom::AnimationSpot> picture_;
    bool finished_ = false;
    std::unique_ptr<quern::loom::StringPushButton> sell_button_;
    std::unique_ptr<quern::loom::StringPushButton> sell_all_button_;
    quern::loom::StringSpot name_spot_;
    quern::loom::StringSpot count_spot_;
    quern::loom::StringSpot price_spot_;
  };

  SellShopScreen(GameSession* game_session, OldShop* old_shop);
  ~SellShopScreen() override;

  const std::list<boost::shared_ptr<GoodsUnit>>& units() const { return units_; }
  const quern::loom::StringSpot& money_spot() const { return money_spot_; }

  void on_escape() override;
  void on_draw(Loom::Graphics* g) override;

 protected:
  void on_activated() override;
  void on_calculate() override;
  quern::loom::ScreenEffect* create_push_effect() override;

 private:
  void add_units_(const InventoryManager& inventory);
  void relayout_();
  void make_money_text_();

  GameSession* game_session_;
  OldShop* old_shop_;
  float step_seconds_ = 0.0f;
  std::list<boost::shared_ptr<GoodsUnit>> units_;
  int seen_money_ = -1;
  quern::loom::StringSpot money_spot_;
  std::unique_ptr<FaderPushScreenEffect> push_effect_;
};

}  // namespace quern::fern_hollow
