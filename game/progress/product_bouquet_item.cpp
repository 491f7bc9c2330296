/*
 * Wraps one shared product as a flower in a bouquet: pictures, radius, price and kind come from
 * the product, while the flower itself adds little more than picture caches filled on demand. The
 * product may be null after default construction or after a read, so the methods that use it check
 * first. The bouquet position goes both ways: the constructor takes it from the product and
 * remember_position() puts it back there.
 */
#include "game/progress/product_bouquet_item.h"

#include <cstdint>
#include <exception>
#include <string>

#include "game/farm/product.h"
#include "game/progress/game.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/io/ptr_io.h"
#include "src/quern/loom/gui/skin.h"

namespace quern::fern_hollow {

namespace product_bouquet_item_detail {

constexpr int kDefaultFlowerRadius = 25;

}  // namespace product_bouquet_item_detail

ProductBouquetItem::ProductBouquetItem() = default;

ProductBouquetItem::ProductBouquetItem(const boost::shared_ptr<Product>& product) : product_(product) {
  if (product_) set_position(product_->bouquet_position());
}

ProductBouquetItem::~ProductBouquetItem() = default;

void ProductBouquetItem::write(quern::io::OStream& stream) const {
  // read() takes version, base record and product in this same order, so a change here needs its
  // counterpart there; it does not branch on the version yet.
  const int32_t version = 0;
  stream.write_int32(&version);
  BouquetItem::write(stream);
  // As the inventories write it, so both records share the one product.
  quern::io::write_shared_ptr(stream, InventoryItemPtr(product_));
}

void ProductBouquetItem::read(quern::io::IStream& stream) {
  int32_t version = 0;
  stream.read_int32(&version);
  BouquetItem::read(stream);
  InventoryItemPtr item;
  quern::io::read_shared_ptr(stream, item);
  // The cast gives null both for an absent item and for one of another class. Testing the item as
  // well tells them apart: only the second fails the stream.
  product_ = boost::dynamic_pointer_cast<Product>(item);
  // Another kind of item where the product belongs means a damaged record.
  if (item && !product_) stream.add_state(quern::io::Stream::fail);
  // The caches were filled by the previous product's name, so they must not outlive it.
  picture_cache_.reset();
  shadow_cache_.reset();
  bouquet_picture_cache_.reset();
}

std::shared_ptr<Loom::Image> ProductBouquetItem::picture() {
  if (picture_cache_ || picture_missing_ || !product_) return picture_cache_;
  // A kind without a picture still makes a flower; it is only not drawn, and not asked for again.
  try {
    picture_cache_ = product_->image(product_->name());
  } catch (const std::exception&) {
    picture_missing_ = true;
  }
  return picture_cache_;
}

std::shared_ptr<Loom::Image> ProductBouquetItem::shadow_picture() {
  if (!shadow_cache_ && product_)
    shadow_cache_ = quern::loom::skin().load_image("data/products/" + product_->name() + "_shadow", false);
  return shadow_cache_;
}

std::shared_ptr<Loom::Image> ProductBouquetItem::bouquet_picture() {
  if (!bouquet_picture_cache_ && product_)
    bouquet_picture_cache_ = quern::loom::skin().load_image("data/bouquet_products/" + product_->name(), false);
  return bouquet_picture_cache_;
}

int ProductBouquetItem::radius() {
  return product_ ? product_->radius(product_->name()) : product_bouquet_item_detail::kDefaultFlowerRadius;
}

bool ProductBouquetItem::same_kind(const BouquetItem& other) const {
  const auto* flower = dynamic_cast<const ProductBouquetItem*>(&other);
  // A flower without a product matches nothing, not even another empty one.
  if (!flower || !product_ || !flower->product_) return false;
  return product_->name() == flower->product_->name();
}

int ProductBouquetItem::price() const { return product_ ? product_->sell_price() : 0; }

void ProductBouquetItem::use_up() {
  // The product is marked but still held, so the flower can go on answering for it.
  if (product_) product_->mark_removed();
}

void ProductBouquetItem::use_up_checked() { use_up(); }

void ProductBouquetItem::return_to_inventory(Game& game) {
  if (product_) game.add_item(product_);
}

void ProductBouquetItem::remember_position() {
  if (product_) product_->set_bouquet_position(position().x, position().y);
}

}  // namespace quern::fern_hollow
