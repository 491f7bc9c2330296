#pragma once
// The ridges on the shop's picture of the farm: the installed ones with their plants and, once
// the game allows it, the spots where another ridge can be bought, drawn translucent. Three
// button boxes follow the pointer from ridge to ridge: buy a plant for an empty ridge (a balloon
// with the vegetation chooser), sell the plant of a planted one, buy a ridge for a spot.
#include <list>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "game/farm/controller_list.h"
#include "game/screens/shop_item.h"
#include "q/math/point2.h"
#include "src/quern/loom/gui/tooltip.h"

namespace quern::loom {
class LoomPropertyHolder;
}

namespace quern::fern_hollow {

class BuyVegetationControl;
class Farm;
class Ridge;
class ShopButtonCtrl;
class Vegetation;

// The item's view of one ridge or spot.
class ShopRidgeNode {
 public:
  // The price: for a spot or an empty ridge the ridge's, for a planted one the plant's selling
  // price.
  ShopRidgeNode(Ridge* ridge, int price, bool installed);
  ~ShopRidgeNode();
  ShopRidgeNode(const ShopRidgeNode&) = delete;
  ShopRidgeNode& operator=(const ShopRidgeNode&) = delete;

  // The truncated distance from the centre is below the click radius.
  bool contains(const math::Point2<int>& point) const;
  // An installed or highlighted ridge as the farm draws it; a spot translucent.
  void draw_ridge(Loom::Graphics* g);
  void draw_vegetation(Loom::Graphics* g);

  Ridge* ridge() const { return ridge_; }
  bool installed() const { return installed_; }
  bool highlighted() const { return highlighted_; }
  void set_highlighted(bool on) { highlighted_ = on; }
  int price() const { return price_; }
  // The centre of the ridge's picture; (0, 0) without one.
  const math::Point2<int>& position() const { return position_; }
  int click_radius() const { return click_radius_; }

 private:
  Ridge* ridge_;
  bool installed_;
  bool highlighted_ = false;
  int price_;
  math::Point2<int> position_;
  std::unique_ptr<quern::loom::LoomPropertyHolder> props_;
  int click_radius_;
};

// The full-window catcher that holds the vegetation balloon as the top control: a press outside
// the balloon asks the ridges item to close it.
class BuyVegetationControlInputHandler : public quern::loom::Tooltip {
 public:
  BuyVegetationControlInputHandler();
  ~BuyVegetationControlInputHandler() override;

  void set_balloon(quern::loom::Control* balloon) { balloon_ = balloon; }
  bool clicked() const { return clicked_; }

  quern::loom::EventFilterResult filter_event(const quern::loom::events::Event& event) override;
  quern::loom::EventHandleResult handle_event(const quern::loom::events::Event& event) override;

 private:
  quern::loom::Control* balloon_ = nullptr;
  bool clicked_ = false;
};

class RidgesShopItem : public ShopItem {
 public:
  using NodePtr = boost::shared_ptr<ShopRidgeNode>;
  using Nodes = std::list<NodePtr>;

  explicit RidgesShopItem(Game& game);
  ~RidgesShopItem() override;

  bool update(float seconds) override;
  void draw(Loom::Graphics* g) override;
  // Always dealt with here.
  bool on_click(ShopControl* host) override;
  // Installs the ridge of the spot the buy-ridge box stands at.
  void on_buy() override;
  void refresh() override;
  // Builds the three boxes, unless there is no ridge and no spot to show.
  void attach(quern::loom::Control* host) override;
  const std::wstring& title() const override { return title_text_; }
  int price() const override { return ridge_price_; }
  std::shared_ptr<Loom::Image> picture() const override { return ridge_picture_; }
  const std::wstring& description() const override { return description_text_; }
  bool is_unavailable() const override { return false; }
  // Tracks the node under the point and moves the matching box under it.
  bool hit_test(const math::Point2<int>& point) const override;
  boost::shared_ptr<ShopItem> clone() const override;
  int cursor_kind() const override;
  void on_hover_start() override;
  void on_hover_end() override;

  // Where the shop's first-vegetation balloon points: the ridge the buy-vegetation box stands at.
  bool vegetation_target(math::Point2<int>& out) const;
  // The vegetation balloon is showing.
  bool is_balloon_open() const;

  // The presses of the three boxes.
  void on_buy_vegetation_pressed(const boost::weak_ptr<ShopRidgeNode>& node);
  void on_sell_pressed(const boost::weak_ptr<ShopRidgeNode>& node);
  void on_buy_ridge_pressed(const boost::weak_ptr<ShopRidgeNode>& node);

  const Nodes& nodes() const { return nodes_; }
  ShopRidgeNode* hovered_node() const { return hovered_node_.get(); }
  ShopRidgeNode* ridge_spot_node() const { return ridge_spot_node_.get(); }
  ShopButtonSet& buy_vegetation_set() { return *buy_vegetation_set_; }
  ShopButtonSet& sell_set() { return *sell_set_; }
  ShopButtonSet& buy_ridge_set() { return *buy_ridge_set_; }
  Ridge* buy_vegetation_ridge() const { return buy_vegetation_ridge_; }
  Ridge* sell_ridge() const { return sell_ridge_; }
  Ridge* buy_ridge_ridge() const { return buy_ridge_ridge_; }
  const PurchasePopup& popup() const { return popup_; }
  const boost::shared_ptr<quern::loom::Tooltip>& balloon() const { return balloon_; }
  const boost::shared_ptr<BuyVegetationControlInputHandler>& balloon_catcher() const { return balloon_catcher_; }
  const boost::shared_ptr<BuyVegetationControl>& vegetation_chooser() const { return vegetation_chooser_; }
  ControllerList& controllers() { return controllers_; }

  // Some plant on sale at the current farm costs no more than the money.
  static bool can_afford_any_vegetation(Game& game);

 private:
  Farm& farm_() const;
  // The hit test's work: the hover changes the item.
  bool hover_(const math::Point2<int>& point);
  NodePtr live_(const boost::weak_ptr<ShopRidgeNode>& node) const;
  NodePtr first_free_node_() const;
  NodePtr first_planted_node_() const;
  NodePtr first_spot_node_() const;
  using Press = void (RidgesShopItem::*)(const boost::weak_ptr<ShopRidgeNode>&);
  // Made on the first build with its picture; every build binds the click to the node, prices
  // it, places it under the node and shows or hides it.
  void build_set_(std::unique_ptr<ShopButtonSet>& set, const std::string& button, const std::string& price_path,
                  const NodePtr& node, Press press, int price, const std::string& picture, bool visible);
  void build_buy_vegetation_set_();
  void build_sell_set_();
  void build_buy_ridge_set_();
  // Under the node: at once, or by the box's fade.
  void place_set_(ShopButtonSet& set, const ShopRidgeNode& node, bool at_once) const;
  void choose_buy_pictures_();
  void open_buy_ridge_dialog_(const math::Point2<int>& point);
  void open_sell_dialog_(const NodePtr& node, const math::Point2<int>& point);
  void open_vegetation_balloon_();
  void place_balloon_(const math::Point2<int>& point);
  void buy_vegetation_(const boost::shared_ptr<Vegetation>& vegetation, const boost::weak_ptr<ShopRidgeNode>& node);
  void sell_vegetation_(const boost::shared_ptr<Vegetation>& vegetation, int price);
  void close_popup_();
  void close_balloon_();
  math::Point2<int> cursor_position_() const;

  Game& game_;
  ControllerList controllers_;
  NodePtr hovered_node_;
  NodePtr ridge_spot_node_;
  quern::loom::Control* host_ = nullptr;
  std::wstring title_text_;
  std::wstring description_text_;
  int ridge_price_ = 0;
  std::shared_ptr<Loom::Image> ridge_picture_;
  Nodes nodes_;
  PurchasePopup popup_;
  boost::shared_ptr<quern::loom::Tooltip> balloon_;
  boost::shared_ptr<BuyVegetationControlInputHandler> balloon_catcher_;
  boost::shared_ptr<BuyVegetationControl> vegetation_chooser_;
  std::unique_ptr<ShopButtonSet> buy_vegetation_set_;
  // Null while the vegetation balloon is open.
  Ridge* buy_vegetation_ridge_ = nullptr;
  // Where the buy-vegetation box stands, balloon or not.
  Ridge* buy_vegetation_box_ridge_ = nullptr;
  std::unique_ptr<ShopButtonSet> sell_set_;
  Ridge* sell_ridge_ = nullptr;
  std::unique_ptr<ShopButtonSet> buy_ridge_set_;
  Ridge* buy_ridge_ridge_ = nullptr;
  SeenMoney seen_money_;
};

// Registers the kind under "ridges" with the game's shop-item set.
void register_ridges_shop_item();

}  // namespace quern::fern_hollow
