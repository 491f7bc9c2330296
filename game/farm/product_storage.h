#pragma once
// The farm's row of product boxes. It holds no products itself: they live in the farm's
// inventory, and the boxes show how full they are.
#include "game/farm/unit_storage.h"

namespace quern::fern_hollow {

class ProductStorage : public UnitStorage {
 public:
  explicit ProductStorage(Farm* farm) : UnitStorage(farm) {}

  // Installs the next box; nothing when every place has one.
  void add_box() { add_unit_(); }
  // A quest's count: the products beyond the remaining capacity are taken away, by name in key
  // order and the oldest of each name first.
  void set_box_count(int n) { set_unit_count_(n); }
  // The quest limit; a limit below the installed count takes boxes away.
  void set_max_box_count(int n) { set_max_unit_count_(n); }
  int box_count() const { return unit_count_(); }
  int last_box() const { return last_unit_(); }
  int max_box_count() const { return max_unit_count_(); }
  // 0 once every place has a box.
  int next_box_price() const { return next_unit_price_(); }
  // The quest limit is not consulted.
  bool can_add_box() const { return can_add_unit_(); }
  // std::out_of_range outside the records.
  const StorageUnit& box(int index) const { return unit_(index); }
  const math::Point2<int>& box_position(int index) const { return unit_(index).position; }
  int box_progress_height(int index) const { return unit_(index).progress_height; }
  void set_box_position(int index, int x, int y) { set_unit_position_(index, x, y); }
  // After a refresh; 0 for a box that is not installed.
  float box_fill(int index) { return unit_fill_(index); }

 protected:
  Pictures pictures_names_() const override { return {"product_storage", "storage", "content", "mask"}; }
  int held_count_() override;
  bool limited_fill_() const override { return true; }
  void drop_excess_(int excess) override;
};

}  // namespace quern::fern_hollow
