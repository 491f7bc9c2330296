/*
 * An inventory item that adds a box to the current farm's product storage when applied. Price and
 * limit are asked from that storage each time, so they follow the boxes installed; an empty game
 * location means there is no farm to ask.
 */
#include "game/farm/product_storage_item.h"

#include <cstdint>

#include "game/farm/farm.h"
#include "game/progress/game.h"
#include "game/progress/game_holder.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/io/ptr_io.h"

namespace quern::fern_hollow {

ProductStorageItem::ProductStorageItem() = default;

ProductStorageItem::ProductStorageItem(const boost::shared_ptr<GameHolder>& game_holder) : game_holder_(game_holder) {}

ProductStorageItem::~ProductStorageItem() = default;

// Version, base data and game holder must keep this order, which read repeats.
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

// Gives 0 without a holder, a game or a location.
int ProductStorageItem::price() const {
  Game* game = game_holder_ ? game_holder_->game() : nullptr;
  if (!game || game->location().empty()) return 0;
  return game->current_farm()->product_storage().next_box_price();
}

// Without a location the limit counts as reached, matching apply, which would do nothing there.
bool ProductStorageItem::limit_reached(Game& game) const {
  if (game.location().empty()) return true;
  return !game.current_farm()->product_storage().can_add_box();
}

void ProductStorageItem::apply(Game& game) {
  if (game.location().empty()) return;
  game.current_farm()->product_storage().add_box();
}

std::shared_ptr<quern::loom::AnimationSpot> ProductStorageItem::create_spot() const {
  return spot_at_("root/shop_items/product_storage");
}

// The copy shares the same game holder.
InventoryItemPtr ProductStorageItem::clone() const { return InventoryItemPtr(new ProductStorageItem(game_holder_)); }

}  // namespace quern::fern_hollow
