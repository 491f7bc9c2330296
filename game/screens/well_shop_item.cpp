/*
 * Sells the farm's well, drawn at its place on the farm together with its pail. refresh() must
 * come first: it reads names, price, ownership and positions, and sets placed_, on which drawing,
 * hit tests, availability and the buy box depend. Hovering starts two tweens, one for the strength
 * of the whole picture and one for the water in the pail, and update() advances them. Once bought,
 * the well stays at full strength and loses its buy box, while the pail still fills and empties
 * under the pointer.
 */
#include "game/screens/well_shop_item.h"

#include <algorithm>
#include <cstdlib>

#include <boost/make_shared.hpp>

#include "framework/media/color.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "game/farm/change_capacity_object.h"
#include "game/farm/farm.h"
#include "game/farm/obstacle.h"
#include "game/progress/game.h"
#include "game/screens/controls_holder.h"
#include "game/screens/resource_manager.h"
#include "q/log.h"
#include "src/quern/loom/control_property_holders.h"
#include "src/quern/loom/gui/image_masks.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/named_sounds.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace well_shop_item_detail {

constexpr float kRest = 0.5f;
// From rest to full strength takes 0.1 s, back down 0.5 s; the pail fills in 0.1 s and empties
// in 0.5 s.
constexpr float kStrengthRiseSeconds = 0.2f;
// Time for a whole fill from 0 to 1; a partly filled pail takes a matching share of it.
constexpr float kFillSeconds = 0.1f;
constexpr float kEmptySeconds = 0.5f;

std::string buy_box_path(const Game& game) {
  return "root/locations/" + game.location() + "/shop_control/click_obj_buttons/well";
}

// Tells whether the picture, drawn with its corner at "at", has a visible pixel under the point.
// The pixel copy is made on the first query and kept by the caller, who must reset it whenever the
// picture changes, or the old shape goes on being tested.
bool opaque_at(const std::shared_ptr<Loom::Image>& picture, std::unique_ptr<Loom::MemoryImage>& pixels,
               const math::Point2<int>& at, const math::Point2<int>& point) {
  if (!picture) return false;
  if (!pixels) {
    pixels = std::make_unique<Loom::MemoryImage>();
    quern::loom::draw_copy(*pixels, *picture);
  }
  // Checked before the cast: an offset of -1 would turn into a huge unsigned number.
  if (point.x < at.x || point.y < at.y) return false;
  return !is_transparent_point(pixels.get(),
                               math::Point2<unsigned>(static_cast<unsigned>(point.x - at.x),
                                                      static_cast<unsigned>(point.y - at.y)));
}

// The picture at the point with the strength as its alpha.
void draw_faded(Loom::Graphics* g, const std::shared_ptr<Loom::Image>& picture, const math::Point2<int>& at,
                float strength) {
  g->PushState();
  g->SetTintImages(true);
  // Adding 0.5 rounds to the nearest step: strength 0.5 gives 127.5 + 0.5, an alpha of 128. The
  // pushed state keeps the tint from reaching later drawing.
  g->SetColor(Loom::Color(255, 255, 255, static_cast<int>(strength * 255.0f + 0.5f)));
  g->DrawImage(picture, at.x, at.y);
  g->PopState();
}

}  // namespace well_shop_item_detail

WellShopItem::WellShopItem(Game& game) : game_(game), seen_money_(game) {}

WellShopItem::~WellShopItem() {
  // The holder lets go of the box before the box leaves the host.
  buy_box_props_.reset();
  buy_box_.reset();
}

void WellShopItem::refresh() {
  // Lowered first, so each early return below leaves an item that is neither drawn, hit nor
  // offered.
  placed_ = false;
  const boost::shared_ptr<Farm> farm = game_.current_farm();
  if (!farm) return;
  const std::string& well = farm->well_name();
  const std::string& pail = farm->pail_name();
  // A farm without a well has nothing to sell here.
  if (well.empty()) return;
  quern::loom::Skin& skin = quern::loom::skin();
  description_ = skin.text("root/shop_screen_farm/desc/@" + well);
  title_ = skin.text("root/item_names/@" + well);
  // The type has to be set before the price and the inventory count are asked for, as both go by
  // this item.
  well_item_.set_type(well);
  price_ = buy_price(well_item_.price(), game_);
  bought_ = game_.inventory_manager(well_item_).count(well_item_) > 0;

  const Obstacle* place = farm->dynamic_obstacle(well);
  if (!place) return;
  placed_ = true;
  // The obstacle's position plus its image offset is where the picture's corner goes.
  well_at_ = math::Point2<int>(place->position().x + place->image_offset().x,
                               place->position().y + place->image_offset().y);
  well_picture_ = skin.image("root/obstacles/" + well);
  well_size_ = math::Dimensions2<int>(well_picture_->GetWidth(), well_picture_->GetHeight());
  // The cached pixels belong to the previous picture; the next hit test copies the new one.
  well_hits_.reset();
  if (!bought_) strength_ = ValueTween(well_shop_item_detail::kRest);

  const std::string pictures = "root/" + pail;
  pail_container_ = skin.image(pictures + "/pail");
  pail_picture_ = std::make_unique<ChangeCapacityObject>(pail_container_, skin.image(pictures + "/water"),
                                                         skin.image(pictures + "/mask"), well_item_.pail_height());
  pail_hits_.reset();
  pail_at_ = skin.position("root/game_screen/well_ctrl/" + pail);
  // Comes last, because it draws with the pictures, positions and sizes set above.
  build_picture_();
}

// Renders the item's picture by calling draw() on a small canvas. For that it bends the item's own
// state, with full strength, a full pail and positions relative to the canvas, and puts the saved
// values back afterwards. Any further member changed here for the drawing needs saving and
// restoring too.
void WellShopItem::build_picture_() {
  const math::Point2<int> well_at = well_at_;
  const math::Point2<int> pail_at = pail_at_;
  const std::shared_ptr<Loom::Image> well_picture = well_picture_;
  const ValueTween strength = strength_;
  const float fill = pail_picture_->fill();
  const bool bought = bought_;

  const math::Dimensions2<int>& pail_size = pail_picture_->size();
  picture_ = std::make_shared<Loom::MemoryImage>();
  if (game_.location() == "location_1") {
    // The canvas is as large as the well or the far edge of the pail, whichever reaches further.
    // With the well at x 100 and 80 wide, and the pail at x 130 and 40 wide, the pail ends at 40 +
    // 130 - 100 = 70, so the width is 80.
    picture_->Create(std::max(well_size_.width, std::abs(pail_size.width + pail_at.x - well_at.x)),
                     std::max(well_size_.height, std::abs(pail_size.height + pail_at.y - well_at.y)));
    well_at_ = math::Point2<int>(0, 0);
    // Keeps the pail's offset from the well: with the well at (100, 200) and the pail at (130,
    // 260), the pail is drawn at (30, 60).
    pail_at_ = math::Point2<int>(pail_at.x - well_at.x, pail_at.y - well_at.y);
  } else {
    // Elsewhere the picture is the pail alone: the well drawn into the pail's frame would only
    // show a corner of it under the pail.
    picture_->Create(pail_size.width, pail_size.height);
    well_at_ = pail_at_ = math::Point2<int>(0, 0);
    // draw() skips a null well. The local copy above keeps the image alive until it is restored.
    well_picture_.reset();
  }
  picture_->Clear();
  // Exactly 1 sends draw() down its direct path, without the faded copies.
  strength_ = ValueTween(1.0f);
  pail_picture_->set_fill(1.0f);
  bought_ = true;
  {
    Loom::Graphics g(picture_.get());
    draw(&g);
  }
  // Follows the inner block, so the Graphics object is gone before the pixels are declared
  // changed.
  picture_->MarkBitsChanged();

  well_at_ = well_at;
  pail_at_ = pail_at;
  well_picture_ = well_picture;
  strength_ = strength;
  pail_picture_->set_fill(fill);
  bought_ = bought;
}

std::shared_ptr<Loom::Image> WellShopItem::picture() const { return picture_; }

void WellShopItem::draw(Loom::Graphics* g) {
  if (!placed_) return;
  const float a = strength_.value();
  const math::Point2<int> pail_home = pail_picture_->position();
  // At full strength both pictures go straight to the target. The exact comparison works because
  // 1.0f is set as such, not reached by sums alone; any other value takes the faded path below.
  if (a == 1.0f) {
    if (well_picture_) g->DrawImage(well_picture_, well_at_.x, well_at_.y);
    pail_picture_->set_position(pail_at_.x, pail_at_.y);
    pail_picture_->draw(g);
    pail_picture_->set_position(pail_home.x, pail_home.y);
    return;
  }
  if (well_picture_) well_shop_item_detail::draw_faded(g, well_picture_, well_at_, a);
  // The pail consists of several layers. It is first put together at full strength in a scratch
  // image and then faded as one, since fading each layer by itself would let the ones behind show
  // through.
  auto pail = std::make_shared<Loom::MemoryImage>();
  pail->Create(pail_picture_->size().width, pail_picture_->size().height);
  pail->Clear();
  pail_picture_->set_position(0, 0);
  {
    Loom::Graphics pail_graphics(pail.get());
    pail_picture_->draw(&pail_graphics);
  }
  // The pail object's own position is only borrowed for drawing and is returned on both paths.
  pail_picture_->set_position(pail_home.x, pail_home.y);
  pail->MarkBitsChanged();
  well_shop_item_detail::draw_faded(g, pail, pail_at_, a);
}

bool WellShopItem::update(float seconds) {
  if (pail_picture_) pail_picture_->set_fill(fill_.value());
  bool changed = fill_.update(seconds);
  // A bought well's strength no longer moves. The fill tween has already advanced above, so
  // neither tween can keep the other from running.
  if (!bought_ && strength_.update(seconds)) changed = true;
  if (seen_money_.changed() && buy_box_ && buy_box_->built()) buy_box_->choose_picture(game_.money(), price_);
  return changed;
}

void WellShopItem::on_hover_start() {
  using namespace well_shop_item_detail;
  // The time shrinks with the distance left, so the speed stays the same when the pointer returns
  // midway: from 0.5 it takes 0.5 * 0.2 = 0.1 s, from 0.75 only 0.05 s.
  if (!bought_) strength_.restart(1.0f, (1.0f - strength_.value()) * kStrengthRiseSeconds);
  fill_.restart(1.0f, (1.0f - fill_.value()) * kFillSeconds);
}

void WellShopItem::on_hover_end() {
  using namespace well_shop_item_detail;
  // The distance itself serves as the seconds: from 1 down to 0.5 takes 0.5 s, from 0.75 takes
  // 0.25 s. A pail at 0.4 empties in 0.4 * 0.5 = 0.2 s.
  if (!bought_) strength_.restart(kRest, strength_.value() - kRest);
  fill_.restart(0.0f, fill_.value() * kEmptySeconds);
}

bool WellShopItem::hit_test(const math::Point2<int>& point) const {
  if (!placed_) return false;
  if (well_shop_item_detail::opaque_at(well_picture_, well_hits_, well_at_, point)) return true;
  // Tests the container's picture, not the water, so the fill level does not change where the pail
  // can be hit.
  return well_shop_item_detail::opaque_at(pail_container_, pail_hits_, pail_at_, point);
}

// Relies on placed_ from an earlier refresh(). Ownership plays no part, so a bought well still
// counts as available. A positive answer also adds the tutorial topic for the shop, provided the
// location has a name.
bool WellShopItem::is_available(Game& game) {
  const boost::shared_ptr<Farm> farm = game.current_farm();
  if (!game.has_mark("shop_well") || !farm || !farm->buy_well_enabled()) return false;
  if (!placed_) {
    quern::log_warning << "The well \"" << farm->well_name() << "\" has no place on the farm \"" << farm->name()
                       << "\": the shop does not offer it";
    return false;
  }
  if (!game.location().empty()) game.tutorial_trigger().add_topic("shop_" + game.location(), "well");
  return true;
}

void WellShopItem::attach(quern::loom::Control* host) {
  if (bought_ || !placed_) return;
  const std::string path = well_shop_item_detail::buy_box_path(game_);
  // The box object is kept across repeated calls, while its contents and the property holder are
  // made anew for the given host.
  if (!buy_box_) buy_box_ = std::make_unique<ShopButtonSet>(ShopButtonSet::Look{path, path + "/button", "buy_well", path + "/price"});
  buy_box_->build(host, [this] { press_buy_button_(); }, price_);
  buy_box_props_ = std::make_unique<quern::loom::PropertyControlHolder>(buy_box_->holder().get(), path,
                                                                        quern::loom::kLangPropertyManagerId);
  buy_box_->choose_picture(game_.money(), price_);
  buy_box_props_->set_dimensions(buy_box_->holder()->dimensions());
}

void WellShopItem::press_buy_button_() {
  // Buys nothing itself: the shop receives it as a press on this item at the button's centre.
  if (press_route_) press_route_(this, buy_box_->button_centre());
}

void WellShopItem::on_buy() {
  // A repeated purchase or too little money ends here, before any sound or charge. Money equal to
  // the price is enough: 300 against 300 goes through.
  if (bought_ || game_.money() < price_) return;
  quern::loom::play_sound("data/sounds/well_buy", false, true);
  game_.add_money(-price_);
  // The inventory gets its own copy, so well_item_ stays available for later price and count
  // queries.
  game_.add_item(well_item_.clone());
  bought_ = true;
  // Set directly, because with bought_ up neither hovering nor update() would bring the strength
  // to 1 any more.
  strength_ = ValueTween(1.0f);
  if (buy_box_) buy_box_->set_visible(false);
}

// Hands over only the game and the press route; the copy must run its own refresh() to learn its
// well, price and place.
boost::shared_ptr<ShopItem> WellShopItem::clone() const {
  auto copy = boost::make_shared<WellShopItem>(game_);
  copy->press_route_ = press_route_;
  return copy;
}

void register_well_shop_item() {
  shop_item_kinds()["well"] = [](Game& game) { return boost::make_shared<WellShopItem>(game); };
}

}  // namespace quern::fern_hollow
