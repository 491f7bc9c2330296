/*
 * Stores a farm upgrade as its name and price and looks the price up in the items file by that
 * name. Saved upgrades get their price from the stream, while clones look it up again.
 */
#include "game/farm/saved_values.h"
#include "game/farm/upgrade_farm_item.h"

#include <cstdint>

#include "game/farm/items_file.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"

namespace quern::fern_hollow {

// The base item's part sits between the version and the own fields, and the read follows the same
// order.
void UpgradeFarmItem::write(quern::io::OStream& stream) const {
  const int32_t version = 0;
  stream.write_int32(&version);
  InventoryItem::write(stream);
  stream.write_string(name_);
  stream.write_int32(&price_);
}

void UpgradeFarmItem::read(quern::io::IStream& stream) {
  int32_t version = 0;
  stream.read_int32(&version);
  InventoryItem::read(stream);
  stream.read_string(name_);
  stream.read_int32(&price_);
  saved::amount(price_, "upgrade price");
}

std::shared_ptr<quern::loom::AnimationSpot> UpgradeFarmItem::create_spot() const {
  return spot_at_("root/shop_items/upgrade_farm");
}

// Goes through the lookup, so it throws when the items file no longer has the name.
InventoryItemPtr UpgradeFarmItem::clone() const {
  boost::shared_ptr<UpgradeFarmItem> copy(new UpgradeFarmItem());
  copy->set_type(name_);
  return copy;
}

void UpgradeFarmItem::set_type(const std::string& name) {
  name_.clear();
  price_ = 0;
  const pugi::xml_node element = items_file::element("items/upgrade_farm_items/" + name);
  if (!element) throw std::string("Can't find product: ") + name;
  name_ = name;
  items_file::read_amount(element, "price", price_);
}

}  // namespace quern::fern_hollow
