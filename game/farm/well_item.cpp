/*
 * Carries a well's settings from the items file or a saved record to the current farm. set_type
 * looks the name up in the items file on every call, and apply hands the resulting settings to the
 * farm. A well without a pail is only shown as an obstacle and leaves the farm's well control
 * untouched.
 */
#include "game/farm/saved_values.h"
#include "game/farm/well_item.h"

#include <cstdint>

#include "game/farm/control_makers.h"
#include "game/farm/farm.h"
#include "game/farm/items_file.h"
#include "game/progress/game.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"

namespace quern::fern_hollow {

void WellItem::apply(Game& game) {
  // A well bought or given away from any farm stands on no field.
  if (game.location().empty()) return;
  boost::shared_ptr<Farm> farm = game.current_farm();
  farm->show_dynamic_obstacle(name_);
  if (pail_.empty()) return;
  farm->show_dynamic_obstacle(pail_);
  // The four numbers are all plain ints given by position, so swapping two of them here would
  // still compile.
  farm->set_well_control(WellParameters{pail_, delay_, fill_time_, water_capacity_, pail_height_});
}

void WellItem::write(quern::io::OStream& stream) const {
  const int32_t version = 0;
  stream.write_int32(&version);
  InventoryItem::write(stream);
  stream.write_string(name_);
  stream.write_string(pail_);
  // The list must name the fields in the same order as the one in read, since the record holds
  // bare numbers without keys.
  for (const int* field : {&pail_height_, &price_, &delay_, &fill_time_, &water_capacity_}) stream.write_int32(field);
}

void WellItem::read(quern::io::IStream& stream) {
  int32_t version = 0;
  stream.read_int32(&version);
  InventoryItem::read(stream);
  stream.read_string(name_);
  stream.read_string(pail_);
  for (int* field : {&pail_height_, &price_, &delay_, &fill_time_, &water_capacity_}) {
    stream.read_int32(field);
    saved::amount(*field, "well item setting");
  }
}

std::shared_ptr<quern::loom::AnimationSpot> WellItem::create_spot() const { return spot_at_("root/shop_items/" + name_); }

// Only the name is carried over, so settings restored from a record are not copied, and a name the
// items file lacks makes this throw.
InventoryItemPtr WellItem::clone() const {
  boost::shared_ptr<WellItem> copy(new WellItem());
  copy->set_type(name_);
  return copy;
}

// The lookup comes before the first change, which keeps the old well whole on a throw. The
// defaults are then set again so that nothing of the former type lingers: without the clear, a
// pail from the last well could stay on one that names none.
void WellItem::set_type(const std::string& name) {
  const pugi::xml_node element = items_file::element("items/wells/" + name);
  if (!element) throw std::string("Can't find WellItem: ") + name;
  name_ = name;
  pail_.clear();
  delay_ = 10;
  fill_time_ = 10;
  pail_height_ = 0;
  price_ = 0;
  water_capacity_ = 0;
  items_file::read_amount(element, "price", price_);
  items_file::read_amount(element, "delay", delay_);
  items_file::read_amount(element, "fill_time", fill_time_);
  items_file::read_amount(element, "water_capacity", water_capacity_);
  items_file::read_text(element, "pail", pail_);
  items_file::read_amount(element, "pail_height", pail_height_);
}

}  // namespace quern::fern_hollow
