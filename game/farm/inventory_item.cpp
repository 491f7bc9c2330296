/*
 * Gives item kinds their common saved record and the answers they inherit unless they override
 * them: acquiring an item or starting a day does nothing, and an item is sellable, unlimited and
 * without a variant.
 */
#include "game/farm/inventory_item.h"

#include <cstdint>

#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "src/quern/loom/gui/animation_spot.h"

namespace quern::fern_hollow {

void InventoryItem::write(quern::io::OStream& stream) const {
  const int32_t version = 0;
  stream.write_int32(&version);
  stream.write_int8(&removed_);
}

void InventoryItem::read(quern::io::IStream& stream) {
  // The version is read to move the stream on to the removed byte; its value selects nothing.
  // Fields must stay in the order and widths that write uses.
  int32_t version = 0;
  stream.read_int32(&version);
  stream.read_int8(&removed_);
}

InventoryItem::~InventoryItem() = default;

void InventoryItem::apply(Game&) {}

void InventoryItem::on_new_day(Game&) {}

std::optional<std::string> InventoryItem::variant_key() const { return std::nullopt; }

bool InventoryItem::is_farm_item() const { return false; }

bool InventoryItem::limit_reached(Game&) const { return false; }

bool InventoryItem::is_sellable(Game&) const { return true; }

bool InventoryItem::is_storage_item() const { return false; }

std::shared_ptr<quern::loom::AnimationSpot> InventoryItem::spot_at_(const std::string& skin_path) {
  auto spot = std::make_shared<quern::loom::AnimationSpot>();
  quern::loom::load_animation_spot(*spot, skin_path);
  return spot;
}

}  // namespace quern::fern_hollow
