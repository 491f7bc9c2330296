#pragma once
// One bouquet order of a farm: slots, each holding the template flower it asks for (positioned
// relative to the bouquet), and in parallel the flower the player put into each slot (absolute
// positions, empty when none). Held by value in the farm's list of orders and saved within the
// farm's record.
#include <cstdint>
#include <vector>

#include "game/progress/bouquet_item.h"
#include "q/math/dimensions2.h"
#include "q/math/point2.h"

namespace Loom {
class Graphics;
}
namespace quern::io {
class IStream;
class OStream;
}  // namespace quern::io

namespace quern::fern_hollow {

class Bouquet {
 public:
  Bouquet() = default;

  // The template flower of a new slot; the slot starts empty.
  void add_slot(const BouquetItemPtr& flower);

  int size() const { return static_cast<int>(slots_.size()); }
  const quern::math::Point2<int>& position() const { return position_; }
  void set_position(int x, int y) { position_ = quern::math::Point2<int>(x, y); }
  void set_position(const quern::math::Point2<int>& position) { position_ = position; }
  // The size of the laid-out slot pictures, measured from the position.
  const quern::math::Dimensions2<int>& extent() const { return extent_; }
  // Before the seller's skill.
  int32_t price() const { return price_; }
  bool laid_out() const { return laid_out_ != 0; }

  // Throws std::out_of_range for an index outside the slots.
  const BouquetItemPtr& slot_item(int index) const;
  // The absolute point of a slot.
  quern::math::Point2<int> slot_position(int index) const;
  // Empty for an empty slot or an index outside the slots.
  BouquetItemPtr placed_item(int index) const;
  // Both ignore an index outside the slots.
  void put_item(int index, const BouquetItemPtr& flower);
  void remove_item(int index);
  // Every slot holds a flower (so a bouquet without slots is complete).
  bool is_complete() const;

  // Places the templates on the skin's point set for this many slots and works out the extent
  // and the price from them; without a usable point set the price stays 0.
  void layout();
  // The templates' pictures, faint, centred on their slots.
  void draw(Loom::Graphics* g) const;

  // Version 1; version 0 has no placed flowers. Reading lays the bouquet out again.
  void write(quern::io::OStream& stream) const;
  void read(quern::io::IStream& stream);

  // Point sets are read from the skin once per run; this forgets them (tests, skin changes).
  static void reset_point_sets();

 private:
  std::vector<BouquetItemPtr> slots_;
  std::vector<BouquetItemPtr> placed_;
  quern::math::Point2<int> position_{0, 0};
  quern::math::Dimensions2<int> extent_{0, 0};
  int32_t price_ = 0;
  uint8_t laid_out_ = 0;
};

}  // namespace quern::fern_hollow
