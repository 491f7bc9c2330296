/*
 * Presents the next storage unit on sale: a strength running between a rest value and 1 decides
 * how solid and how full it looks. hover starts the strength running, update moves it on and
 * derives the unit's fill from it, and draw turns it into alpha. offer puts a unit in place and
 * renders its full picture for the dialog; without a unit, draw does nothing and show_box hides
 * the box.
 */
#include "game/screens/storage_offer.h"

#include "framework/media/color.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "game/farm/change_capacity_object.h"
#include "game/screens/controls_holder.h"
#include "q/math/vector2.h"
#include "src/quern/loom/control_property_holders.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace storage_offer_detail {

const char kBuyBoxPath[] = "root/locations/location_1/shop_control/click_obj_buttons/product_storage/buy_box";
// From rest to full strength, and back.
constexpr float kRiseSeconds = 0.1f;
constexpr float kFallSeconds = 0.5f;

// The picture alone, drawn at the origin of a cleared image of its size.
std::shared_ptr<Loom::MemoryImage> render(ChangeCapacityObject& picture) {
  auto image = std::make_shared<Loom::MemoryImage>();
  image->Create(picture.size().width, picture.size().height);
  image->Clear();
  // The unit moves to the origin only for this drawing; its real position must come back, as
  // picture_holds, draw and show_box go by it.
  const math::Point2<int> at = picture.position();
  picture.set_position(0, 0);
  {
    Loom::Graphics g(image.get());
    picture.draw(&g);
  }
  picture.set_position(at.x, at.y);
  image->MarkBitsChanged();
  return image;
}

}  // namespace storage_offer_detail

// A picture at (10, 20) of size 30 x 40 holds x from 10 to 39 and y from 20 to 59, so two pictures
// that touch never share a point.
bool picture_holds(const ChangeCapacityObject& picture, const math::Point2<int>& point) {
  const math::Point2<int>& at = picture.position();
  return point.x >= at.x && point.y >= at.y && point.x < at.x + picture.size().width &&
         point.y < at.y + picture.size().height;
}

std::unique_ptr<quern::loom::PropertyControlHolder> build_placed_box(ShopButtonSet& box, const std::string& path,
                                                                     quern::loom::Control* host,
                                                                     boost::function<void()> on_click,
                                                                     const std::string& key) {
  box.build(host, std::move(on_click), 0);
  // The properties work on the box's holder, so they are made after build and handed to the caller
  // to keep.
  auto props = std::make_unique<quern::loom::PropertyControlHolder>(box.holder().get(), path,
                                                                    quern::loom::kLangPropertyManagerId);
  box.choose_picture(key);
  // The box took its picture's size: the editable rectangle keeps that size.
  props->set_dimensions(box.holder()->dimensions());
  return props;
}

ShopButtonSet::Look storage_buy_box_look(const std::string& label) {
  using storage_offer_detail::kBuyBoxPath;
  return ShopButtonSet::Look{kBuyBoxPath, std::string(kBuyBoxPath) + "/button", label,
                             std::string(kBuyBoxPath) + "/price"};
}

StorageOffer::StorageOffer(float rest, ShopButtonSet::Look box_look) : rest_(rest), box_look_(std::move(box_look)) {}

StorageOffer::~StorageOffer() = default;

void StorageOffer::clear() { unit_.reset(); }

// Needs a unit, not null. It is filled just while the dialog picture is rendered, then emptied for
// the shop.
void StorageOffer::offer(std::shared_ptr<ChangeCapacityObject> unit) {
  unit_ = std::move(unit);
  strength_.set_value(rest_);
  unit_->set_fill(1.0f);
  dialog_picture_ = storage_offer_detail::render(*unit_);
  unit_->set_fill(0.0f);
}

void StorageOffer::hover(bool over) {
  using namespace storage_offer_detail;
  if (over == hovered_) return;
  hovered_ = over;
  const float v = strength_.value();
  const float span = 1.0f - rest_;
  if (over) {
    // The time shrinks with the distance left. With a rest of 0.5 and a strength of 0.75, lighting
    // up takes 0.25 / 0.5 * 0.1 = 0.05 s and fading back 0.25 / 0.5 * 0.5 = 0.25 s. The rest must
    // be below 1, as the span divides.
    strength_.restart(1.0f, (1.0f - v) / span * kRiseSeconds);
  } else {
    strength_.restart(rest_, (v - rest_) / span * kFallSeconds);
  }
}

bool StorageOffer::update(float seconds) {
  const bool running = strength_.update(seconds);
  // Rest maps to empty and 1 to full: a rest of 0.5 and a strength of 0.75 give a fill of 0.5.
  if (unit_) unit_->set_fill((strength_.value() - rest_) / (1.0f - rest_));
  return running;
}

void StorageOffer::draw(Loom::Graphics* g) {
  if (!unit_) return;
  const float strength = strength_.value();
  if (strength >= 1.0f) {
    unit_->draw(g);
    return;
  }
  // Going through an image applies one alpha to the finished picture, not to each part of it. A
  // strength of 0.5 gives 127.5 + 0.5, so 128.
  const std::shared_ptr<Loom::MemoryImage> image = storage_offer_detail::render(*unit_);
  const bool tint = g->GetTintImages();
  const Loom::Color colour = g->GetColor();
  g->SetTintImages(true);
  g->SetColor(Loom::Color(255, 255, 255, static_cast<int>(strength * 255 + 0.5f)));
  g->DrawImage(image, unit_->position().x, unit_->position().y);
  g->SetTintImages(tint);
  g->SetColor(colour);
}

void StorageOffer::show_box(quern::loom::Control* host, boost::function<void()> on_click, int price, int money) {
  if (!unit_) {
    if (box_) box_->set_visible(false);
    return;
  }
  if (!box_) box_ = std::make_unique<ShopButtonSet>(box_look_);
  // Built again on each call, so the click action and the price are those of the unit now offered.
  box_->build(host, std::move(on_click), price);
  box_->choose_picture(money, price);
  const math::Vector2<int> offset = box_->pictures().property("offset", math::Vector2<int>(0, 0), nullptr);
  box_->place(math::Point2<int>(unit_->position().x + offset.x, unit_->position().y + offset.y));
  box_->set_visible(true);
}

}  // namespace quern::fern_hollow
