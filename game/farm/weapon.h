#pragma once
// A weapon the player attacks bugs with. Its data comes from the items file by name, loaded once
// per name for the process; the game's current weapon is the one last acquired.
#include "game/farm/inventory_item.h"

namespace quern::fern_hollow {

class Weapon : public InventoryItem {
 public:
  // Record version 1 adds the cursor.
  void write(quern::io::OStream& stream) const override;
  void read(quern::io::IStream& stream) override;

  int price() const override { return price_; }
  int sell_price() const override { return price_; }
  std::string name() const override { return name_; }
  std::string type_name() const override { return "weapon"; }
  std::shared_ptr<quern::loom::AnimationSpot> create_spot() const override;
  // A new weapon set to this one's name, so it carries the items file's data.
  InventoryItemPtr clone() const override;
  // Becomes the game's current weapon when the game's manager holds this very object.
  void apply(Game& game) override;
  std::optional<std::string> variant_key() const override { return std::string("weapon"); }

  // Throws std::string "Can't find product: " + name when the items file lacks "weapons/" + name,
  // leaving the weapon as it was.
  void set_type(const std::string& name);
  std::string cursor_name() const { return cursor_; }
  float attack() const { return attack_; }

  // Forgets the weapons loaded, so the next set_type reads the items file again.
  static void reset_cache();

 private:
  std::string cursor_ = "attack";
  std::string name_;
  float attack_ = 1.0f;
  int price_ = 0;
};

}  // namespace quern::fern_hollow
