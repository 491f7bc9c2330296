#pragma once
// The flower shop over the farm shop: every product unit the player stores lies as a flower in the
// basket, the farm's bouquet orders wait for their flowers, and a bouquet whose slots are all
// filled is sold for its price times the selling skill. Loose products sell on the panel beside
// it. On the first farm the screen guides the first bouquet with balloons and tutorial topics.
#include <map>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "game/screens/fh_basic_screen.h"
#include "game/screens/sell_products_control.h"
#include "q/math/point2.h"
#include "src/quern/loom/gui/control.h"

namespace Loom {
class Image;
}
namespace quern::loom {
class LoomPropertyHolder;
class StringButton;
class StringSpot;
class TextSpotProp;
class Tooltip;
}  // namespace quern::loom

namespace quern::fern_hollow {

class Bouquet;
class BouquetItems;
class GameSession;

class BouquetsScreen : public FHBasicScreen {
 public:
  // Drags flowers between the basket and the orders; takes only what no other control handled
  // and never marks an event handled.
  class InputHandler : public quern::loom::Control {
   public:
    InputHandler(BouquetsScreen* screen, BouquetItems* area);
    quern::loom::EventFilterResult filter_event(const quern::loom::events::Event& event) override;
    quern::loom::EventHandleResult handle_event(const quern::loom::events::Event& event) override;

   private:
    void on_press_(const math::Point2<int>& point, bool inside);
    void on_move_(const math::Point2<int>& point);
    void on_release_();
    // The nearest slot the held flower fits becomes the target; below the snap reach it snaps.
    void aim_(const math::Point2<int>& point);

    BouquetsScreen* screen_;
    BouquetItems* area_;
  };

  // Below this whole-pixel distance a held flower snaps into the slot it aims at.
  static constexpr int kSnapDistance = 30;
  static constexpr float kBackHintDelay = 10.0f;

  explicit BouquetsScreen(GameSession* session);
  ~BouquetsScreen() override;

  const boost::shared_ptr<BouquetItems>& area() const { return area_; }
  SellProductsControl& sell_control() { return sell_control_; }
  quern::loom::StringButton& exit_button() { return *exit_button_; }
  // Null before the first draw.
  quern::loom::StringSpot* price_spot(const Bouquet* bouquet) const;
  int tutorial_bouquet() const { return tutorial_bouquet_; }
  int tutorial_slot() const { return tutorial_slot_; }
  quern::loom::Tooltip* tutorial_balloon() const { return tutorial_balloon_.get(); }
  quern::loom::Tooltip* sell_balloon() const { return sell_balloon_.get(); }
  quern::loom::Tooltip* back_balloon() const { return back_balloon_.get(); }
  // What the last bouquet or sell-all paid, beside its place, for a few seconds or until the next
  // press.
  quern::loom::Tooltip* paid_balloon() const { return paid_balloon_.get(); }
  Bouquet* pending_bouquet() const { return pending_bouquet_; }

  void load_background(Loom::Graphics* g) override;

 protected:
  void hide() override;
  void on_activated() override;
  void on_calculate() override;
  void on_escape() override;
  void on_draw(Loom::Graphics* g) override;
  quern::loom::ScreenEffect* create_push_effect() override { return nullptr; }

 private:
  void leave_();
  void sell_bouquet_(Bouquet* bouquet);
  void update_price_label_(Bouquet* bouquet);
  void advance_tutorial_();
  void show_tutorial_balloon_(bool holding);
  void update_back_hint_();
  void reset_back_hint_();
  void show_sell_balloon_();
  void place_sell_balloon_(const math::Point2<int>& at);
  void show_paid_balloon_(int paid, Bouquet* order);
  // The sum a sale paid, in the words at the text path, pointing at the window point.
  void show_sum_balloon_(const std::string& text_path, int paid, const math::Point2<int>& at);
  void drop_paid_balloon_();
  void fill_area_();
  void give_tutorial_flowers_();
  void drop_completed_(Bouquet* completed);
  bool user_has_(const char* flag) const;
  void set_user_flag_(const char* flag);
  std::unique_ptr<quern::loom::Tooltip> make_balloon_(const char* text, const math::Point2<int>& at);

  GameSession* session_;
  boost::shared_ptr<BouquetItems> area_;
  float step_seconds_ = 0.0f;
  std::unique_ptr<quern::loom::StringButton> exit_button_;
  std::map<const Bouquet*, std::shared_ptr<quern::loom::StringSpot>> price_spots_;
  std::unique_ptr<quern::loom::TextSpotProp> screen_caption_;
  std::unique_ptr<quern::loom::TextSpotProp> bouquet_shop_caption_;
  std::unique_ptr<quern::loom::TextSpotProp> own_basket_caption_;
  std::unique_ptr<quern::loom::TextSpotProp> bouquet_orders_caption_;
  SellProductsControl sell_control_;
  boost::shared_ptr<InputHandler> input_handler_;
  int tutorial_bouquet_ = -1;
  int tutorial_slot_ = -1;
  std::unique_ptr<quern::loom::Tooltip> tutorial_balloon_;
  std::unique_ptr<quern::loom::Tooltip> sell_balloon_;
  std::unique_ptr<quern::loom::Tooltip> back_balloon_;
  std::unique_ptr<quern::loom::Tooltip> paid_balloon_;
  float paid_time_ = 0.0f;
  std::unique_ptr<quern::loom::LoomPropertyHolder> sell_balloon_props_;
  float back_hint_time_ = 0.0f;
  Bouquet* pending_bouquet_ = nullptr;
  int inventory_listener_ = -1;
  std::shared_ptr<Loom::Image> background_;
};

// The product storage of the farm shop opens this screen through bouquets_screen_maker(); the
// game application installs this one for its lifetime.
void install_bouquets_screen_maker();

}  // namespace quern::fern_hollow
