/*
 * Runs the shop page where ridges are bought and plants are bought for them or sold from them.
 * refresh() makes a node per ridge, then attach() builds three button boxes on the host; without
 * nodes it does nothing, so refresh() comes first. Hovering moves the matching box to a node and
 * rebinds its click, and a click opens a dialog or the plant balloon. A finished deal changes farm
 * and money and refreshes again. As that replaces the nodes, the box callbacks hold weak pointers,
 * which live_ checks before use.
 */
#include "game/screens/ridges_shop_item.h"

#include <cmath>

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "framework/shell/loom_app_base.h"
#include "game/farm/farm.h"
#include "game/farm/items_file.h"
#include "game/farm/obstacle.h"
#include "game/farm/ridge.h"
#include "game/farm/vegetation.h"
#include "game/progress/game.h"
#include "game/screens/buy_vegetation_control.h"
#include "game/screens/controls_holder.h"
#include "game/screens/screen_system_access.h"
#include "game/screens/sell_shop_vegetation.h"
#include "game/screens/shop_button_ctrl.h"
#include "game/screens/shop_control.h"
#include "q/placeholder_map.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/input.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/text_spot.h"
#include "src/quern/loom/gui/text_spot_prop.h"
#include "src/quern/loom/gui/tint_scope.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/named_sounds.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace ridges_shop_item_detail {

const std::string kButtons = "root/locations/location_1/shop_control/click_obj_buttons/ridges";
const char kBoxPricePath[] = "root/shop_screen_farm/price/@text";
const Loom::Color kSpotTint(255, 255, 255, 153);

// An empty price name stays an empty path instead of turning into the bare button folder; the box
// for buying plants has no price and relies on this.
ShopButtonSet::Look look(const std::string& button, const std::string& price) {
  return {kButtons, kButtons + "/" + button, button, price.empty() ? std::string() : kButtons + "/" + price};
}

// The cast holds because build_set_ creates the sets with a ShopButtonCtrl as their holder; a set
// made with another holder must not come here.
ShopButtonCtrl& box_of(ShopButtonSet& set) { return static_cast<ShopButtonCtrl&>(*set.holder()); }

int window_width() { return Loom::CurrentApp ? Loom::CurrentApp->mWidth : 800; }
int window_height() { return Loom::CurrentApp ? Loom::CurrentApp->mHeight : 600; }

}  // namespace ridges_shop_item_detail

ShopRidgeNode::ShopRidgeNode(Ridge* ridge, int price, bool installed)
    : ridge_(ridge),
      installed_(installed),
      price_(price),
      props_(std::make_unique<quern::loom::LoomPropertyHolder>("root/common/ridges_shop_nodes/props",
                                                               quern::loom::kLangPropertyManagerId)),
      click_radius_(props_->property("click_radius", 15, nullptr)) {
  // The node's position is the centre of the obstacle's picture: an obstacle at x 100 with offset
  // -10 and a picture 60 wide gives 120. Without a picture the position keeps its initial value.
  const boost::shared_ptr<Obstacle>& obstacle = ridge->obstacle();
  if (obstacle && obstacle->image()) {
    const std::shared_ptr<Loom::Image>& picture = obstacle->image();
    position_.x = obstacle->position().x + obstacle->image_offset().x + picture->GetWidth() / 2;
    position_.y = obstacle->position().y + obstacle->image_offset().y + picture->GetHeight() / 2;
  }
}

ShopRidgeNode::~ShopRidgeNode() = default;

bool ShopRidgeNode::contains(const math::Point2<int>& point) const {
  const int dx = point.x - position_.x;
  const int dy = point.y - position_.y;
  // The distance is cut to a whole number and must be below the radius. With the default of 15, an
  // offset of (9, 12) is exactly 15 away and misses, while (9, 11) is about 14.2 and hits.
  return static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy))) < click_radius_;
}

void ShopRidgeNode::draw_ridge(Loom::Graphics* g) {
  const boost::shared_ptr<Obstacle>& obstacle = ridge_->obstacle();
  if (!obstacle) return;
  // Owned ridges, and a spot under the cursor, are drawn in full. Other spots show only their
  // picture at alpha 153 of 255, or 60 percent, as a preview.
  if (installed_ || highlighted_) {
    obstacle->draw(g);
    return;
  }
  if (!obstacle->image()) return;
  quern::loom::TintScope tint(g, ridges_shop_item_detail::kSpotTint);
  g->DrawImage(obstacle->image().get(), obstacle->position().x + obstacle->image_offset().x,
               obstacle->position().y + obstacle->image_offset().y);
}

void ShopRidgeNode::draw_vegetation(Loom::Graphics* g) {
  if (const boost::shared_ptr<Vegetation>& vegetation = ridge_->vegetation()) vegetation->draw(g);
}

BuyVegetationControlInputHandler::BuyVegetationControlInputHandler()
    : quern::loom::Tooltip("", quern::loom::kCommonPropertyManagerId) {}

BuyVegetationControlInputHandler::~BuyVegetationControlInputHandler() = default;

// Accepts each event offered, so that handle_event can see presses anywhere on the catcher; the
// choice is made there.
quern::loom::EventFilterResult BuyVegetationControlInputHandler::filter_event(const quern::loom::events::Event&) {
  return quern::loom::EventFilterResult(true);
}

// Only raises a flag. RidgesShopItem::update sees it later and takes the catcher down, so the
// catcher is not destroyed in the middle of its own event. The press counts as handled even inside
// the balloon.
quern::loom::EventHandleResult BuyVegetationControlInputHandler::handle_event(
    const quern::loom::events::Event& event) {
  namespace ql = quern::loom;
  const auto* press = dynamic_cast<const ql::SelectPressEvent*>(&event);
  if (!press) return ql::EventHandleResult(false);
  // Every control that accepts a press hears it, the chooser inside the balloon too: only a press
  // outside the balloon closes it.
  if (!balloon_ || !balloon_->hit_test(*press->position())) clicked_ = true;
  return ql::EventHandleResult(true);
}

RidgesShopItem::RidgesShopItem(Game& game) : game_(game), seen_money_(game) {}

RidgesShopItem::~RidgesShopItem() {
  // The catcher leaves the top with its balloon; the chooser goes before its balloon.
  balloon_catcher_.reset();
  vegetation_chooser_.reset();
  balloon_.reset();
}

Farm& RidgesShopItem::farm_() const { return *game_.current_farm(); }

// Locking alone is not enough, because another pointer such as hovered_node_ may keep a replaced
// node alive. The node must also still be in nodes_; otherwise the result is empty.
RidgesShopItem::NodePtr RidgesShopItem::live_(const boost::weak_ptr<ShopRidgeNode>& node) const {
  // A box's click outlives the refresh that replaced its node: such a click is ignored.
  NodePtr alive = node.lock();
  for (const NodePtr& candidate : nodes_)
    if (candidate == alive) return alive;
  return {};
}

void RidgesShopItem::refresh() {
  using namespace ridges_shop_item_detail;
  // These two point at nodes that are about to be replaced, so they are dropped before the list is
  // rebuilt.
  hovered_node_.reset();
  ridge_spot_node_.reset();
  quern::loom::Skin& skin = quern::loom::skin();
  title_text_ = skin.text("root/item_names/@ridge");
  description_text_ = skin.text("root/shop_screen_farm/desc/@ridge");
  nodes_.clear();
  const boost::shared_ptr<Farm> farm = game_.current_farm();
  int base_price = 0;
  if (farm) items_file::read_int(items_file::element("items/ridges/" + farm->name()), "price", base_price);
  ridge_price_ = buy_price(base_price, game_);
  ridge_picture_ = skin.image("root/obstacles/ridge_00");
  if (!farm) return;

  for (const boost::shared_ptr<Ridge>& ridge : farm->ridges()) {
    const boost::shared_ptr<Vegetation>& vegetation = ridge->vegetation();
    // A node carries the price of the deal it offers: the plant's sale value on a planted ridge,
    // else the price of a ridge.
    const int price = vegetation ? sell_price(vegetation->sell_price(), game_) : ridge_price_;
    nodes_.push_back(boost::make_shared<ShopRidgeNode>(ridge.get(), price, true));
    const boost::weak_ptr<ShopRidgeNode> node = nodes_.back();
    // The box stays at its ridge across a refresh, but its click still names the old node, which
    // live_ would reject. The ridge is the lasting identity, so the click is bound to the new node
    // with the same ridge.
    if (ridge.get() == buy_vegetation_box_ridge_ && buy_vegetation_set_ && buy_vegetation_set_->built())
      buy_vegetation_set_->button()->set_on_click(boost::bind(&RidgesShopItem::on_buy_vegetation_pressed, this, node));
    if (ridge.get() == sell_ridge_ && sell_set_ && sell_set_->built())
      sell_set_->button()->set_on_click(boost::bind(&RidgesShopItem::on_sell_pressed, this, node));
  }
  // Until the game has this mark no empty spots are listed, so the box for buying a ridge finds no
  // node and stays hidden.
  if (!game_.has_mark("shop_ridges")) return;
  if (!game_.location().empty()) game_.tutorial_trigger().add_topic("shop_" + game_.location(), "new_ridge");
  for (const boost::shared_ptr<Ridge>& ridge : farm->not_installed_ridges()) {
    nodes_.push_back(boost::make_shared<ShopRidgeNode>(ridge.get(), ridge_price_, false));
    if (ridge.get() != buy_ridge_ridge_) continue;
    ridge_spot_node_ = nodes_.back();
    // Bound again like the other two boxes, so the box never holds a freed node.
    if (buy_ridge_set_ && buy_ridge_set_->built())
      buy_ridge_set_->button()->set_on_click(
          boost::bind(&RidgesShopItem::on_buy_ridge_pressed, this, boost::weak_ptr<ShopRidgeNode>(nodes_.back())));
  }
}

void RidgesShopItem::attach(quern::loom::Control* host) {
  if (nodes_.empty()) return;
  host_ = host;
  build_buy_vegetation_set_();
  build_sell_set_();
  build_buy_ridge_set_();
}

RidgesShopItem::NodePtr RidgesShopItem::first_free_node_() const {
  for (const NodePtr& node : nodes_)
    if (node->installed() && !node->ridge()->vegetation()) return node;
  return {};
}

RidgesShopItem::NodePtr RidgesShopItem::first_planted_node_() const {
  for (const NodePtr& node : nodes_)
    if (node->installed() && node->ridge()->vegetation()) return node;
  return {};
}

RidgesShopItem::NodePtr RidgesShopItem::first_spot_node_() const {
  for (const NodePtr& node : nodes_)
    if (!node->installed()) return node;
  return {};
}

// Creates the set on the first call and rebuilds it on later ones, so one method serves both
// attach and the updates after a deal. Without a node the click is empty and the box keeps its
// place; the callers then pass visible as false.
void RidgesShopItem::build_set_(std::unique_ptr<ShopButtonSet>& set, const std::string& button,
                                const std::string& price_path, const NodePtr& node, Press press, int price,
                                const std::string& picture, bool visible) {
  const bool first = !set;
  if (first)
    set = std::make_unique<ShopButtonSet>(ridges_shop_item_detail::look(button, price_path),
                                          boost::make_shared<ShopButtonCtrl>());
  boost::function<void()> click;
  if (node) click = boost::bind(press, this, boost::weak_ptr<ShopRidgeNode>(node));
  set->build(host_, click, price);
  // Later the frame step re-chooses the picture when the money changes.
  if (first) set->choose_picture(picture);
  // The first build puts the box straight at its node; later ones let it move there, driven by the
  // box updates in update().
  if (node) place_set_(*set, *node, first);
  set->set_visible(visible);
}

void RidgesShopItem::build_buy_vegetation_set_() {
  const NodePtr node = first_free_node_();
  // Two fields for one ridge: buy_vegetation_box_ridge_ remembers where the box stands, while
  // buy_vegetation_ridge_ is the target for the shop's balloon and is cleared while the chooser is
  // open.
  buy_vegetation_ridge_ = buy_vegetation_box_ridge_ = node ? node->ridge() : nullptr;
  build_set_(buy_vegetation_set_, "buy_veg", "", node, &RidgesShopItem::on_buy_vegetation_pressed, 0,
             can_afford_any_vegetation(game_) ? "buy_veg_img" : "cant_buy_veg_img",
             node && !farm_().buy_vegetation_set().empty());
}

void RidgesShopItem::build_sell_set_() {
  const NodePtr node = first_planted_node_();
  // Takes the first planted ridge, so after a sale the box passes to the next plant, or hides when
  // none is left.
  sell_ridge_ = node ? node->ridge() : nullptr;
  build_set_(sell_set_, "sell_veg", "sell_veg_price", node, &RidgesShopItem::on_sell_pressed,
             node ? node->price() : 0, "sell_veg_img", node && game_.has_mark("shop_vegetation"));
}

void RidgesShopItem::build_buy_ridge_set_() {
  const NodePtr node = first_spot_node_();
  // on_buy reads ridge_spot_node_, so the spot under the box has to be recorded here as well as on
  // hover.
  if (node) ridge_spot_node_ = node;
  buy_ridge_ridge_ = node ? node->ridge() : nullptr;
  build_set_(buy_ridge_set_, "buy_ridge", "buy_ridge_price", node, &RidgesShopItem::on_buy_ridge_pressed,
             ridge_price_, game_.money() >= ridge_price_ ? "buy_rig_img" : "cant_buy_rig_img",
             static_cast<bool>(node));
}

void RidgesShopItem::place_set_(ShopButtonSet& set, const ShopRidgeNode& node, bool at_once) const {
  const int offset = quern::loom::skin().int_value("root/common/shop_control/button_offset", "offset_y", 20);
  // Centres the box below the node: for a node at (200, 100), a box 80 wide and the default offset
  // of 20, the target is (160, 120).
  const math::Point2<int> target(node.position().x - set.holder()->dimensions().width / 2, node.position().y + offset);
  if (at_once)
    set.place(target);
  else
    ridges_shop_item_detail::box_of(set).move_to(target);
}

// Despite being const, the test has effects: hover_ records the hovered node, moves a box and
// rebinds its click. Calling it for a point that is not the cursor's would shift the boxes.
bool RidgesShopItem::hit_test(const math::Point2<int>& point) const {
  return const_cast<RidgesShopItem*>(this)->hover_(point);
}

bool RidgesShopItem::hover_(const math::Point2<int>& point) {
  using namespace ridges_shop_item_detail;
  NodePtr hit;
  // The first node in list order wins where circles overlap. refresh() lists installed ridges
  // before spots, so an owned ridge is preferred.
  for (const NodePtr& node : nodes_) {
    if (node->contains(point)) {
      hit = node;
      break;
    }
  }
  // A miss leaves hovered_node_ as it was; on_hover_end is what clears it and its highlight.
  if (!hit) return false;
  if (hit != hovered_node_) {
    if (hovered_node_) hovered_node_->set_highlighted(false);
    hovered_node_ = hit;
    // When the hit test runs before the hover has begun, the node stays plain here and
    // on_hover_start lights it.
    hit->set_highlighted(is_hovered());
  }
  const boost::weak_ptr<ShopRidgeNode> handle = hit;
  Ridge* ridge = hit->ridge();
  // The state of the ridge picks the box: an empty spot takes the one for buying a ridge, a
  // planted ridge the one for selling, a bare ridge the one for buying plants. The ridge is noted
  // even while the box is not built, so refresh() can match it later.
  if (!hit->installed()) {
    ridge_spot_node_ = hit;
    buy_ridge_ridge_ = ridge;
    if (buy_ridge_set_ && buy_ridge_set_->built()) {
      place_set_(*buy_ridge_set_, *hit, false);
      buy_ridge_set_->button()->set_on_click(boost::bind(&RidgesShopItem::on_buy_ridge_pressed, this, handle));
      buy_ridge_set_->price_label()->text_spot()->set_text(price_text(kBoxPricePath, price()));
    }
  } else if (const boost::shared_ptr<Vegetation>& vegetation = ridge->vegetation()) {
    sell_ridge_ = ridge;
    if (sell_set_ && sell_set_->built()) {
      place_set_(*sell_set_, *hit, false);
      sell_set_->button()->set_on_click(boost::bind(&RidgesShopItem::on_sell_pressed, this, handle));
      sell_set_->price_label()->text_spot()->set_text(
          price_text(kBoxPricePath, sell_price(vegetation->sell_price(), game_)));
    }
  } else {
    buy_vegetation_ridge_ = buy_vegetation_box_ridge_ = ridge;
    if (buy_vegetation_set_ && buy_vegetation_set_->built()) {
      place_set_(*buy_vegetation_set_, *hit, false);
      buy_vegetation_set_->button()->set_on_click(
          boost::bind(&RidgesShopItem::on_buy_vegetation_pressed, this, handle));
    }
  }
  return true;
}

// Returns 7 where something can be bought (an empty spot, or a bare ridge with plants on sale), 8
// over a plant that can be sold, and 1 otherwise. Without the mark "shop_vegetation" an installed
// ridge gives 1, planted or not.
int RidgesShopItem::cursor_kind() const {
  if (!hovered_node_) return 1;
  if (!hovered_node_->installed()) return 7;
  Ridge* ridge = hovered_node_->ridge();
  Game* game = ridge->farm() ? ridge->farm()->game() : &game_;
  if (!game || !game->has_mark("shop_vegetation")) return 1;
  if (ridge->vegetation()) return 8;
  return farm_().buy_vegetation_set().empty() ? 1 : 7;
}

void RidgesShopItem::on_hover_start() {
  if (hovered_node_) hovered_node_->set_highlighted(true);
}

void RidgesShopItem::on_hover_end() {
  if (hovered_node_) hovered_node_->set_highlighted(false);
  hovered_node_.reset();
}

bool RidgesShopItem::on_click(ShopControl*) {
  if (!hovered_node_) return true;
  // The copy keeps the node alive until its highlight is cleared below, even if hovered_node_
  // changes while a dialog opens.
  const NodePtr node = hovered_node_;
  if (!node->installed())
    open_buy_ridge_dialog_(cursor_position_());
  else if (node->ridge()->vegetation())
    open_sell_dialog_(node, cursor_position_());
  else if (!farm_().buy_vegetation_set().empty())
    open_vegetation_balloon_();
  node->set_highlighted(false);
  return true;
}

math::Point2<int> RidgesShopItem::cursor_position_() const {
  quern::loom::ScreenSystem* system = screen_system();
  return system ? *system->input().cursor_position() : math::Point2<int>(0, 0);
}

bool RidgesShopItem::update(float seconds) {
  using namespace ridges_shop_item_detail;
  // Only the chooser decides the result; moving boxes and changed pictures are not reported to the
  // caller.
  const bool changed = vegetation_chooser_ ? vegetation_chooser_->update(seconds) : false;
  controllers_.update(seconds);
  if (buy_vegetation_set_ && sell_set_ && buy_ridge_set_) {
    box_of(*buy_vegetation_set_).update(seconds);
    box_of(*sell_set_).update(seconds);
    box_of(*buy_ridge_set_).update(seconds);
  }
  if (seen_money_.changed()) choose_buy_pictures_();
  // The catcher is dropped when its chooser is gone or after a press outside the balloon, leaving
  // the top first if it still holds it. This runs before the balloon test below, so the box's
  // ridge becomes the target again in the same step.
  if (balloon_catcher_) {
    if (!vegetation_chooser_) {
      balloon_catcher_.reset();
    } else if (balloon_catcher_->clicked()) {
      if (balloon_catcher_->is_top_widget()) balloon_catcher_->remove_top_widget();
      balloon_catcher_.reset();
    }
  }
  // Closed without a purchase: the shop's balloon may point at the box's ridge again.
  if (!buy_vegetation_ridge_ && !is_balloon_open()) buy_vegetation_ridge_ = buy_vegetation_box_ridge_;
  return changed;
}

// Having exactly the price is enough for the affordable picture, matching on_buy, which refuses
// only when the money is below it.
void RidgesShopItem::choose_buy_pictures_() {
  if (buy_vegetation_set_ && buy_vegetation_set_->built())
    buy_vegetation_set_->choose_picture(can_afford_any_vegetation(game_) ? "buy_veg_img" : "cant_buy_veg_img");
  if (buy_ridge_set_ && buy_ridge_set_->built())
    buy_ridge_set_->choose_picture(game_.money() >= ridge_price_ ? "buy_rig_img" : "cant_buy_rig_img");
}

// Two passes, so that no ridge drawn later covers the plant of a ridge drawn earlier.
void RidgesShopItem::draw(Loom::Graphics* g) {
  for (const NodePtr& node : nodes_) node->draw_ridge(g);
  for (const NodePtr& node : nodes_) node->draw_vegetation(g);
  controllers_.draw(g);
}

boost::shared_ptr<ShopItem> RidgesShopItem::clone() const { return boost::make_shared<RidgesShopItem>(game_); }

bool RidgesShopItem::vegetation_target(math::Point2<int>& out) const {
  if (!buy_vegetation_ridge_) return false;
  out = *buy_vegetation_ridge_->position();
  return true;
}

bool RidgesShopItem::is_balloon_open() const {
  // The catcher holds the top while its balloon shows.
  return balloon_ && balloon_catcher_ && balloon_catcher_->is_top_widget();
}

bool RidgesShopItem::can_afford_any_vegetation(Game& game) {
  const boost::shared_ptr<Farm> farm = game.current_farm();
  if (!farm) return false;
  for (const std::string& kind : farm->buy_vegetation_set()) {
    // A temporary plant of each kind on sale is made just to learn its price; the first one the
    // money covers ends the search. With no farm or nothing on sale the answer is false.
    Vegetation probe;
    probe.set_type(kind);
    if (game.money() >= buy_price(probe.price(), game)) return true;
  }
  return false;
}

void RidgesShopItem::on_buy_ridge_pressed(const boost::weak_ptr<ShopRidgeNode>& node) {
  const NodePtr alive = live_(node);
  if (!alive) return;
  // The dialog's callback on_buy takes no node, so the choice is passed on through this field.
  ridge_spot_node_ = alive;
  open_buy_ridge_dialog_(cursor_position_());
}

void RidgesShopItem::open_buy_ridge_dialog_(const math::Point2<int>& point) {
  if (!host_) return;
  popup_.open(host_,
              make_purchase_dialog(*this, game_, boost::bind(&RidgesShopItem::on_buy, this),
                                   boost::bind(&RidgesShopItem::close_popup_, this)),
              point, controllers_);
}

void RidgesShopItem::on_buy() {
  // Without a spot there is nothing to install.
  if (!ridge_spot_node_) return;
  // Node and price are taken before refresh(), which empties ridge_spot_node_. The money is
  // compared again here because it may have changed while the dialog was open.
  const NodePtr node = ridge_spot_node_;
  const int price = node->price();
  if (game_.money() < price) return;
  farm_().install_ridge(node->ridge());
  game_.add_money(-price);
  on_hover_end();
  refresh();
  build_buy_ridge_set_();
  // The new ridge is bare, so a hidden box for plants may now have a place to stand. A box already
  // visible is left where it is.
  if (buy_vegetation_set_ && !buy_vegetation_set_->holder()->is_visible()) build_buy_vegetation_set_();
  close_popup_();
}

void RidgesShopItem::close_popup_() { popup_.close(controllers_); }

void RidgesShopItem::on_sell_pressed(const boost::weak_ptr<ShopRidgeNode>& node) {
  const NodePtr alive = live_(node);
  if (!alive) return;
  // The box can be pressed while the cursor is off the ridge, so the node is made the hovered one,
  // as if its ridge had been clicked.
  hovered_node_ = alive;
  open_sell_dialog_(alive, cursor_position_());
}

void RidgesShopItem::open_sell_dialog_(const NodePtr& node, const math::Point2<int>& point) {
  if (!host_ || !game_.has_mark("shop_vegetation")) return;
  const boost::shared_ptr<Vegetation> vegetation = node->ridge()->vegetation();
  if (!vegetation) return;
  quern::loom::Skin& skin = quern::loom::skin();
  const std::wstring name = skin.text("root/item_names/@" + vegetation->name());
  PlaceholderMap values;
  values.set(L"%price%", std::to_wstring(node->price()));
  const std::wstring price = skin.text_with_placeholders("root/shop_screen_farm/sell_item_price/@text", values);
  boost::shared_ptr<SellShopVegetation> dialog(new SellShopVegetation(vegetation->image(), name, price));
  // Binds the plant and the price shown in the dialog, not the node, so the sale still works if a
  // refresh replaces the nodes in between, and the player gets the amount displayed.
  dialog->set_on_sell(boost::bind(&RidgesShopItem::sell_vegetation_, this, vegetation, node->price()));
  dialog->set_on_cancel(boost::bind(&RidgesShopItem::close_popup_, this));
  popup_.open(host_, dialog, point, controllers_);
}

void RidgesShopItem::sell_vegetation_(const boost::shared_ptr<Vegetation>& vegetation, int price) {
  quern::loom::play_sound("data/sounds/vegetation_sell", false, true);
  popup_.close_to(cursor_position_(), controllers_);
  game_.add_money(price);
  if (Ridge* ridge = vegetation->ridge()) {
    // Only while the plant still stands on it.
    if (ridge->vegetation() == vegetation) ridge->remove_vegetation();
  }
  game_.notify_inventory_changed();
  // The order matters: the highlight is cleared on the old node, refresh() builds nodes from the
  // changed ridge, and only then do the boxes look for their next ridge. Built earlier, they would
  // choose from outdated nodes.
  on_hover_end();
  refresh();
  if (buy_vegetation_set_ && !buy_vegetation_set_->holder()->is_visible()) build_buy_vegetation_set_();
  build_sell_set_();
}

void RidgesShopItem::on_buy_vegetation_pressed(const boost::weak_ptr<ShopRidgeNode>& node) {
  const NodePtr alive = live_(node);
  if (!alive) return;
  hovered_node_ = alive;
  open_vegetation_balloon_();
}

void RidgesShopItem::open_vegetation_balloon_() {
  namespace ql = quern::loom;
  // Nothing on sale, or no ridge to plant: no chooser at all.
  if (!hovered_node_ || farm_().buy_vegetation_set().empty()) return;
  // The purchase callback gets this node weakly, so it still names the chosen ridge when the hover
  // moves on, and is ignored once a refresh has replaced the node.
  const NodePtr node = hovered_node_;
  if (auto* shop = dynamic_cast<ShopControl*>(host_)) shop->drop_first_vegetation_balloon();
  // The old parts go in the same order as in the destructor: the catcher, which has the balloon as
  // child, then the chooser inside the balloon. The old balloon is replaced last.
  balloon_catcher_.reset();
  vegetation_chooser_.reset();
  balloon_.reset(new ql::Tooltip("root/buy_shop_item_screen/buy_veg_baloon", ql::kCommonPropertyManagerId));
  vegetation_chooser_.reset(new BuyVegetationControl(
      farm_(), boost::bind(&RidgesShopItem::buy_vegetation_, this, boost::placeholders::_1, boost::weak_ptr<ShopRidgeNode>(node)),
      boost::bind(&RidgesShopItem::close_balloon_, this)));
  balloon_->set_content(vegetation_chooser_);
  balloon_catcher_.reset(new BuyVegetationControlInputHandler());
  // The catcher spans the whole window so that a press anywhere outside the balloon reaches it.
  balloon_catcher_->set_dimensions(
      math::Dimensions2<int>(ridges_shop_item_detail::window_width(), ridges_shop_item_detail::window_height()));
  balloon_catcher_->add_child(balloon_.get());
  balloon_catcher_->set_balloon(balloon_.get());
  const math::Point2<int>& at = *node->ridge()->position();
  place_balloon_(math::Point2<int>(at.x, at.y + 3));
  // With no ridge set, vegetation_target returns false while the chooser is open; update()
  // restores the ridge after it closes.
  buy_vegetation_ridge_ = nullptr;
  if (ql::ScreenSystem* system = screen_system()) system->show_tooltip(balloon_catcher_);
}

// Places the balloon up and to the left of the point, and mirrors it to the right if it would
// leave the window. For point (100, 200), size 150 by 80 and a right border of 20, r is 10 and x
// is -40, so it is mirrored to (90, 121). If the mirrored balloon would not fit either, the first
// position stays.
void RidgesShopItem::place_balloon_(const math::Point2<int>& point) {
  const math::Dimensions2<int> size = balloon_->dimensions();
  const int r = static_cast<int>(balloon_->border_right() * 0.5f + 0.5f);
  int x = point.x - size.width + r;
  const int y = point.y - size.height + 1;
  balloon_->set_position(math::Point2<int>(x, y));
  if (x >= 0) return;
  x = point.x - r;
  if (x + size.width > ridges_shop_item_detail::window_width()) return;
  balloon_->mirror_horizontally();
  balloon_->set_position(math::Point2<int>(x, y));
}

void RidgesShopItem::buy_vegetation_(const boost::shared_ptr<Vegetation>& vegetation,
                                     const boost::weak_ptr<ShopRidgeNode>& node) {
  const NodePtr alive = live_(node);
  if (!alive || !vegetation) return;
  game_.set_mark("first_vegetation");
  game_.tutorial_trigger().add_topic("shop_location_1", "start_day");
  quern::loom::play_sound("data/sounds/vegetation_buy", false, true);
  close_balloon_();
  game_.add_item(vegetation);
  Ridge* ridge = alive->ridge();
  // Both directions are linked: the ridge shows the plant, and sell_vegetation_ later finds the
  // ridge through the plant.
  ridge->set_vegetation(vegetation);
  vegetation->set_ridge(ridge);
  game_.add_money(-buy_price(vegetation->price(), game_));
  on_hover_end();
  refresh();
  // The planted ridge is no longer free, so this box must move to the next bare one or hide. The
  // box for selling is rebuilt only if hidden, since the plant may be the first one to sell.
  build_buy_vegetation_set_();
  if (sell_set_ && !sell_set_->holder()->is_visible()) build_sell_set_();
}

void RidgesShopItem::close_balloon_() {
  if (quern::loom::ScreenSystem* system = screen_system()) system->close_tooltip();
}

// Adds a factory under the key "ridges", so the shop can create this page by name; calling it
// again just replaces the entry.
void register_ridges_shop_item() {
  shop_item_kinds()["ridges"] = [](Game& game) { return boost::make_shared<RidgesShopItem>(game); };
}

}  // namespace quern::fern_hollow
