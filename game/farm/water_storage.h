#pragma once
// The farm's row of water barrels. The water units live in the farm's inventory; the barrels
// show how full they are, all of them full when more is held than fits.
#include "game/farm/unit_storage.h"

namespace quern::fern_hollow {

class WaterStorage : public UnitStorage {
 public:
  explicit WaterStorage(Farm* farm) : UnitStorage(farm) {}

  // Installs the next barrel; nothing when every place has one.
  void add_barrel() { add_unit_(); }
  // A quest's count: the water beyond the remaining capacity is poured away, oldest first.
  void set_barrel_count(int n) { set_unit_count_(n); }
  // The quest limit; a limit below the installed count takes barrels away.
  void set_max_barrel_count(int n) { set_max_unit_count_(n); }
  int barrel_count() const { return unit_count_(); }
  int last_barrel() const { return last_unit_(); }
  int max_barrel_count() const { return max_unit_count_(); }
  // 0 once every place has a barrel.
  int next_barrel_price() const { return next_unit_price_(); }
  // The quest limit is not consulted.
  bool can_add_barrel() const { return can_add_unit_(); }
  // std::out_of_range outside the records.
  const StorageUnit& barrel(int index) const { return unit_(index); }
  const math::Point2<int>& barrel_position(int index) const { return unit_(index).position; }
  int barrel_progress_height(int index) const { return unit_(index).progress_height; }
  void set_barrel_position(int index, int x, int y) { set_unit_position_(index, x, y); }
  // After a refresh; 0 for a barrel that is not installed.
  float barrel_fill(int index) { return unit_fill_(index); }
  // 0 outside the records.
  int barrel_capacity(int index) const;

 protected:
  Pictures pictures_names_() const override { return {"water_storage", "barrel", "water", "mask"}; }
  int held_count_() override;
  bool limited_fill_() const override { return false; }
  void drop_excess_(int excess) override;
};

}  // namespace quern::fern_hollow
