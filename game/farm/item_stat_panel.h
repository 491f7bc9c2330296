#pragma once
// The statistics panel of the farm day, the shop and the towns: money, day, the water held and
// the products stored (with their capacities when the player wants them), the hero's level with
// an experience bar, a caption for each, the menu button, and an invisible area over the level
// that opens the level-up window to look at the skills. Key C switches the capacities; with
// cheats E, M and Z give experience and money or take the money.
#include <array>
#include <memory>
#include <string>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "game/farm/control_makers.h"
#include "game/farm/progress_spot.h"
#include "src/quern/loom/control_property_holders.h"

namespace Loom {
class Image;
}

namespace quern::loom {
class StringButton;
class TextSpotProp;
}  // namespace quern::loom

namespace quern::fern_hollow {

class ExpLevels;
class Game;
class InventoryManager;
class LevelUpScreen;

class ItemStatPanel : public ItemStatControl {
 public:
  // The area over the hero's level: draws nothing, takes only left presses.
  class StatViewButton : public quern::loom::Control {
   public:
    StatViewButton();
    ~StatViewButton() override;

    void set_on_click(boost::function<void()> on_click) { on_click_ = std::move(on_click); }

    quern::loom::EventFilterResult filter_event(const quern::loom::events::Event& event) override;
    quern::loom::EventHandleResult handle_event(const quern::loom::events::Event& event) override;

   private:
    quern::loom::PropertyControlHolder rectangle_;
    boost::function<void()> on_click_;
  };

  enum Label {
    water_count,
    product_count,
    money_count,
    day_count,
    money_title,
    hero_title,
    storage_title,
    water_title,
    day_title,
    hero_level,
    label_count
  };

  ItemStatPanel(quern::loom::Control* parent, Game& game);
  ~ItemStatPanel() override;

  void advance_time(float seconds) override {}
  bool menu_requested() const override { return menu_requested_; }
  void clear_menu_request() override { menu_requested_ = false; }

  quern::loom::EventFilterResult filter_event(const quern::loom::events::Event& event) override;
  quern::loom::EventHandleResult handle_event(const quern::loom::events::Event& event) override;

  const std::wstring& label_text(Label label) const;
  quern::loom::TextSpotProp& label(Label label) { return *labels_[label]; }
  ProgressSpot& experience_bar() { return experience_bar_; }
  quern::loom::StringButton& menu_button() { return *menu_button_; }
  StatViewButton& view_button() { return *view_button_; }
  // The level-up window last opened for viewing; empty before.
  const boost::shared_ptr<LevelUpScreen>& view_screen() const { return view_screen_; }

 protected:
  void on_draw(Loom::Graphics* g) override;

 private:
  void refresh_water_(const InventoryManager& manager);
  void refresh_storage_(const InventoryManager& manager);
  void refresh_money_();
  void refresh_day_();
  void refresh_level_();
  void refresh_experience_();
  // The count, followed by " / " and the capacity when the player shows capacities.
  std::wstring count_text_(int count, int capacity) const;
  void set_label_(Label label, const std::wstring& text);
  void open_view_();

  Game* game_;
  InventoryManager* water_manager_;
  InventoryManager* product_manager_;
  std::shared_ptr<Loom::Image> background_;
  int water_listener_ = -1;
  int product_listener_ = -1;
  std::array<std::unique_ptr<quern::loom::TextSpotProp>, label_count> labels_;
  std::unique_ptr<quern::loom::StringButton> menu_button_;
  int shown_money_ = -1;
  int shown_water_ = -1;
  int shown_storage_ = -1;
  int shown_day_ = -1;
  int shown_level_ = -1;
  bool menu_requested_ = false;
  ProgressSpot experience_bar_;
  quern::loom::PropertySpotHolder experience_rectangle_;
  boost::shared_ptr<LevelUpScreen> view_screen_;
  std::shared_ptr<StatViewButton> view_button_;
};

// The bar's share of the way from the level's threshold to the next one, 0 to 1; a full bar when
// the two thresholds are equal.
float experience_share(const ExpLevels& levels, int level, int experience);

// Puts the panel into the maker the farm and the towns use.
void install_item_stat_control_maker();

}  // namespace quern::fern_hollow
