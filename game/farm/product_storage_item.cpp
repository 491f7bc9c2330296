#include "game/farm/product_storage_item.h"

#include <cstdint>

#include "game/progress/game_holder.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/io/ptr_io.h"

namespace quern::fern_hollow {

ProductStorageItem::ProductStorageItem() = default;

ProductStorageItem::ProductStorageItem(const boost::shared_ptr<GameHolder>& game_holder) : game_holder_(game_holder) {}

ProductStorageItem::~ProductStorageItem() = default;

void ProductStorageItem::write(quern::io::OStream& stream) const {
  const int32_t version = 0;
  stream.write_int32(&version);
  InventoryItem::write(stream);
  quern::io::write_shared_ptr(stream, game_holder_);
}

void ProductStorageItem::read(quern::io::IStream& stream) {
  int32_t version = 0;
  stream.read_int32(&version);
  InventoryItem::read(stream);
  quern::io::read_shared_ptr(stream, game_holder_);
}

int ProductStorageItem::price() const { return 0; }

std::shared_ptr<quern::loom::AnimationSpot> ProductStorageItem::create_spot() const {
  return spot_at_("root/shop_items/product_storage");
}

InventoryItemPtr ProductStorageItem::clone() const { return InventoryItemPtr(new ProductStorageItem(game_holder_)); }

}  // namespace quern::fern_hollow
