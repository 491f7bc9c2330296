/*
 * Handles a farm product as an inventory item. The record written here holds the name, two flags
 * and two positions, while price, experience, bonuses and orientations come from properties. For
 * that reason read(), clone() and set_type() each set the name first and call load_properties()
 * afterwards. Pictures and per-picture data are loaded on first request and cached by name until
 * reset() clears them.
 */
#include "game/farm/saved_values.h"
#include "game/farm/product.h"

#include <cstdint>

#include "game/farm/bonus_factory.h"
#include "game/progress/game.h"
#include "game/progress/inventory_manager.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/split_list.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/value_updater.h"

namespace quern::fern_hollow {

namespace product_detail {

constexpr const char kProductManagerId[] = "product";

// Writes x before y, the order read_product_point() relies on. The locals give the stream 32-bit
// integers to point at.
void write_product_point(quern::io::OStream& stream, const quern::math::Point2<int>& point) {
  const int32_t x = point.x, y = point.y;
  stream.write_int32(&x);
  stream.write_int32(&y);
}

quern::math::Point2<int> read_product_point(quern::io::IStream& stream) {
  int32_t x = 0, y = 0;
  stream.read_int32(&x);
  stream.read_int32(&y);
  return quern::math::Point2<int>(x, y);
}

}  // namespace product_detail

Product::Product() = default;

Product::~Product() = default;

void Product::write(quern::io::OStream& stream) const {
  // Version 1 records end with the bouquet position; raise the number whenever the layout changes,
  // so that read() can tell the layouts apart.
  const int32_t version = 1;
  stream.write_int32(&version);
  InventoryItem::write(stream);
  stream.write_string(name_);
  stream.write_int8(&gathered_);
  stream.write_int8(&has_position_);
  product_detail::write_product_point(stream, position_);
  product_detail::write_product_point(stream, bouquet_position_);
}

void Product::read(quern::io::IStream& stream) {
  int32_t version = 0;
  stream.read_int32(&version);
  InventoryItem::read(stream);
  stream.read_string(name_);
  stream.read_int8(&gathered_);
  stream.read_int8(&has_position_);
  position_ = product_detail::read_product_point(stream);
  // A version 0 record ends before this point, so reading it anyway would consume bytes of
  // whatever follows in the stream.
  bouquet_position_ = version >= 1 ? product_detail::read_product_point(stream) : quern::math::Point2<int>(0, 0);
  for (const int32_t value : {position_.x, position_.y, bouquet_position_.x, bouquet_position_.y})
    saved::coordinate(value, "product position");
  // Price, experience and bonuses are not among the fields written above, so a loaded product
  // takes them from the current properties.
  load_properties();
}

std::shared_ptr<quern::loom::AnimationSpot> Product::create_spot() const { return spot_at_("root/shop_items/" + name_); }

InventoryItemPtr Product::clone() const {
  boost::shared_ptr<Product> copy(new Product());
  // The copy is a fresh product of the same type: only the name is carried over, while the
  // gathered flag and the position stay as reset() leaves them.
  copy->reset();
  copy->name_ = name_;
  copy->load_properties();
  return copy;
}

bool Product::limit_reached(Game& game) const {
  // Without a farm there is no storage to gather into.
  const std::optional<int32_t> capacity = game.current_farm_product_capacity();
  if (!capacity) return true;
  InventoryManager::ItemGroup* products = game.inventory_manager(*this).group("product");
  // Without a product group there is nowhere to count or keep the product, so this too is reported
  // as full.
  if (!products) return true;
  // Reaching the capacity already counts as full: with a capacity of 10, holding 9 still allows
  // one more and holding 10 does not.
  return products->held_count() >= *capacity;
}

// Clears both caches, which also ends the life of references handed out by node_data(). The old
// coordinates stay in position_; has_position_ tells whether they mean anything.
void Product::reset() {
  name_.clear();
  node_data_.clear();
  images_.clear();
  price_ = 0;
  exp_ = 1;
  bonuses_.clear();
  shooting_ = false;
  gathered_ = false;
  has_position_ = false;
}

void Product::set_type(const std::string& name) {
  reset();
  name_ = name;
  load_properties();
}

void Product::load_properties() {
  namespace qp = quern::properties;
  // The updaters below hold the addresses of this product's members, so the holder must not be
  // used after the product is gone. Each call replaces the former holder.
  properties_ = std::make_shared<quern::loom::LoomPropertyHolder>(holder_name_(), product_detail::kProductManagerId);
  properties_->property("price", 1, qp::make_value_updater(&price_));
  properties_->property("exp", 1, qp::make_value_updater(&exp_));
  // Arrives as one text and goes through set_bonuses_text(), which splits it into the keys that
  // apply_bonuses() walks.
  properties_->property_text("bonuses", "", qp::make_property_value_updater(this, &Product::set_bonuses_text));
  properties_->property("shooting", false, qp::make_value_updater<bool>(&shooting_));
  properties_->property("orientation_to_zero", 0.0f, qp::make_value_updater(&orientation_to_zero_));
  properties_->property("orientation_min", 0.0f, qp::make_value_updater(&orientation_min_));
  properties_->property("orientation_max", 0.0f, qp::make_value_updater(&orientation_max_));
}

void Product::set_bonuses_text(const std::string& text) { split_list(bonuses_, text); }

void Product::apply_bonuses(Game& game) const {
  for (const std::string& key : bonuses_) {
    // A key for which the factory gives no bonus is skipped, and the remaining ones still apply.
    if (const std::shared_ptr<Bonus> bonus = game.bonus_factory().create(key)) bonus->apply(game);
  }
}

std::shared_ptr<Loom::Image> Product::image(const std::string& name) {
  auto cached = images_.find(name);
  if (cached != images_.end()) return cached->second;
  // Called for its side effect: the offset and radius are loaded along with the picture, and the
  // result is not needed here.
  if (!node_data_.count(name)) node_data(name);
  std::shared_ptr<Loom::Image> picture = quern::loom::skin().image("root/products/" + name);
  // Only a picture that was found is cached, so a missing one is looked up again at the next call.
  if (picture) images_[name] = picture;
  return picture;
}

const Product::NodeData& Product::node_data(const std::string& name) {
  auto cached = node_data_.find(name);
  if (cached != node_data_.end()) return *cached->second;
  namespace qp = quern::properties;
  // Allocated on its own because the updaters point at its offset and radius, whose addresses must
  // not move. This also keeps the returned reference valid while other names are added.
  auto data = std::make_shared<NodeData>();
  data->properties =
      std::make_shared<quern::loom::LoomPropertyHolder>(holder_name_() + "/" + name, product_detail::kProductManagerId);
  data->properties->property("offset", quern::math::Point2<int>(0, 0), qp::make_value_updater(&data->offset));
  // A name without a radius of its own gets 25, and without an offset (0, 0).
  data->properties->property("radius", 25, qp::make_value_updater(&data->radius));
  node_data_[name] = data;
  return *data;
}

void Product::set_position(int x, int y) {
  position_ = quern::math::Point2<int>(x, y);
  // Set together with the coordinates, so that (0, 0) can be told from a position never given.
  has_position_ = true;
}

}  // namespace quern::fern_hollow
