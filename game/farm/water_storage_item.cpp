/*
 * Offers the next water barrel as a shop item. It stores no barrel data, only a shared holder of
 * the game: price() looks up the current farm through that holder, while limit_reached() and
 * apply() use the game passed to them.
 */
#include "game/farm/water_storage_item.h"

#include <cstdint>

#include "game/farm/farm.h"
#include "game/progress/game.h"
#include "game/progress/game_holder.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/io/ptr_io.h"

namespace quern::fern_hollow {

WaterStorageItem::WaterStorageItem() = default;

WaterStorageItem::WaterStorageItem(const boost::shared_ptr<GameHolder>& game_holder) : game_holder_(game_holder) {}

WaterStorageItem::~WaterStorageItem() = default;

void WaterStorageItem::write(quern::io::OStream& stream) const {
  const int32_t version = 0;
  // The version, the base item and the holder must keep this order, since read() takes them back
  // in the same sequence.
  stream.write_int32(&version);
  InventoryItem::write(stream);
  quern::io::write_shared_ptr(stream, game_holder_);
}

void WaterStorageItem::read(quern::io::IStream& stream) {
  int32_t version = 0;
  stream.read_int32(&version);
  InventoryItem::read(stream);
  quern::io::read_shared_ptr(stream, game_holder_);
}

int WaterStorageItem::price() const {
  // Without a holder, a game or a current location the price is 0.
  Game* game = game_holder_ ? game_holder_->game() : nullptr;
  if (!game || game->location().empty()) return 0;
  return game->current_farm()->water_storage().next_barrel_price();
}

bool WaterStorageItem::limit_reached(Game& game) const {
  if (game.location().empty()) return true;
  return !game.current_farm()->water_storage().can_add_barrel();
}

void WaterStorageItem::apply(Game& game) {
  if (game.location().empty()) return;
  game.current_farm()->water_storage().add_barrel();
}

std::shared_ptr<quern::loom::AnimationSpot> WaterStorageItem::create_spot() const {
  return spot_at_("root/shop_items/water_storage");
}

// The copy shares the holder, so both are priced from the same game.
InventoryItemPtr WaterStorageItem::clone() const { return InventoryItemPtr(new WaterStorageItem(game_holder_)); }

}  // namespace quern::fern_hollow
