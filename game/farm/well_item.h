#pragma once
// A well for the farm, with the pail obstacle and the filling timings of the items file.
#include "game/farm/inventory_item.h"

namespace quern::fern_hollow {

class WellItem : public InventoryItem {
 public:
  void write(quern::io::OStream& stream) const override;
  void read(quern::io::IStream& stream) override;

  int price() const override { return price_; }
  int sell_price() const override { return 0; }
  std::string name() const override { return name_; }
  std::string type_name() const override { return "add_water_per_day"; }
  std::shared_ptr<quern::loom::AnimationSpot> create_spot() const override;
  // A new well set to this one's name, so it carries the items file's data.
  InventoryItemPtr clone() const override;
  std::optional<std::string> variant_key() const override { return name_; }
  bool is_farm_item() const override { return true; }
  // Shows the well (and its pail) on the current farm; a well with a pail gets its control anew.
  void apply(Game& game) override;

  // Throws std::string "Can't find WellItem: " + name when the items file lacks
  // "items/wells/" + name, leaving the well as it was.
  void set_type(const std::string& name);

  const std::string& pail() const { return pail_; }
  int pail_height() const { return pail_height_; }
  int delay() const { return delay_; }
  int fill_time() const { return fill_time_; }
  int water_capacity() const { return water_capacity_; }

 private:
  std::string name_;
  std::string pail_;
  int pail_height_ = 0;
  int price_ = 0;
  int delay_ = 10;
  int fill_time_ = 10;
  int water_capacity_ = 0;
};

}  // namespace quern::fern_hollow
