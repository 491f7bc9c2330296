/*
 * Moves a weapon's values between the saved record, the items file and the game. set_type fills a
 * cache shared by all weapons on the first use of a name and copies from it afterwards; clone goes
 * through it too. read takes the values from the record and leaves the cache alone, so a restored
 * weapon can differ from its clone.
 */
#include "game/farm/saved_values.h"
#include "game/farm/weapon.h"

#include <cstdint>
#include <map>

#include "game/farm/items_file.h"
#include "game/progress/game.h"
#include "game/progress/inventory_manager.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"

namespace quern::fern_hollow {

namespace weapon_detail {

struct WeaponData {
  std::string cursor;
  float attack = 1.0f;
  int price = 0;
};

std::map<std::string, WeaponData>& weapon_cache() {
  static std::map<std::string, WeaponData> cache;
  return cache;
}

}  // namespace weapon_detail

// read expects this same order; the cursor stands last because a version 0 record has none.
void Weapon::write(quern::io::OStream& stream) const {
  const int32_t version = 1;
  stream.write_int32(&version);
  InventoryItem::write(stream);
  stream.write_string(name_);
  stream.write_int32(&attack_);
  const int32_t price = price_;
  stream.write_int32(&price);
  stream.write_string(cursor_);
}

void Weapon::read(quern::io::IStream& stream) {
  int32_t version = 0;
  stream.read_int32(&version);
  InventoryItem::read(stream);
  stream.read_string(name_);
  stream.read_int32(&attack_);
  int32_t price = 0;
  stream.read_int32(&price);
  saved::finite(attack_, "weapon attack");
  price_ = saved::amount(price, "weapon price");
  // A version 0 record leaves cursor_ as it was, which is "attack" on a new weapon.
  if (version > 0) stream.read_string(cursor_);
}

std::shared_ptr<quern::loom::AnimationSpot> Weapon::create_spot() const { return spot_at_("root/shop_items/" + name_); }

InventoryItemPtr Weapon::clone() const {
  boost::shared_ptr<Weapon> copy(new Weapon());
  copy->set_type(name_);
  return copy;
}

void Weapon::apply(Game& game) {
  // The game gets the pointer the manager holds, so both share one object; when nothing is found
  // the current weapon stays.
  InventoryItemPtr held = game.inventory_manager(*this).find(*this);
  if (held) game.set_weapon(boost::static_pointer_cast<Weapon>(held));
}

void Weapon::set_type(const std::string& name) {
  auto& cache = weapon_detail::weapon_cache();
  auto cached = cache.find(name);
  if (cached == cache.end()) {
    const pugi::xml_node element = items_file::element("weapons/" + name);
    if (!element) throw std::string("Can't find product: ") + name;
    // Filled aside and cached only after all three reads, so a throw on the way leaves neither a
    // half-read entry nor a changed field.
    weapon_detail::WeaponData data{cursor_, attack_, price_};
    items_file::read_finite(element, "attack", data.attack);
    items_file::read_text(element, "cursor", data.cursor);
    items_file::read_amount(element, "price", data.price);
    cached = cache.emplace(name, data).first;
  }
  cursor_ = cached->second.cursor;
  attack_ = cached->second.attack;
  price_ = cached->second.price;
  name_ = name;
}

void Weapon::reset_cache() { weapon_detail::weapon_cache().clear(); }

}  // namespace quern::fern_hollow
