#pragma once
// A farm upgrade bought in the shop; its price comes from the items file.
#include "game/farm/inventory_item.h"

namespace quern::fern_hollow {

class UpgradeFarmItem : public InventoryItem {
 public:
  void write(quern::io::OStream& stream) const override;
  void read(quern::io::IStream& stream) override;

  int price() const override { return price_; }
  int sell_price() const override { return 0; }
  std::string name() const override { return name_; }
  std::string type_name() const override { return "upgrade_farm"; }
  std::shared_ptr<quern::loom::AnimationSpot> create_spot() const override;
  // A new upgrade set to this one's name, so it carries the items file's data.
  InventoryItemPtr clone() const override;
  bool is_farm_item() const override { return true; }

  // Throws std::string "Can't find product: " + name when the items file lacks
  // "items/upgrade_farm_items/" + name; the item is then left with an empty name and price 0.
  void set_type(const std::string& name);

 private:
  std::string name_;
  int price_ = 0;
};

}  // namespace quern::fern_hollow
