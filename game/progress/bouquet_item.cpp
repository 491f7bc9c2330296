/*
 * Saves a flower's position as 32-bit integers behind a version number and reads them back in the
 * same order, passing each coordinate through saved::coordinate before it is kept.
 */
#include "game/farm/saved_values.h"
#include "game/progress/bouquet_item.h"

#include <cstdint>

#include "q/io/istream.h"
#include "q/io/ostream.h"

namespace quern::fern_hollow {

BouquetItem::~BouquetItem() = default;

void BouquetItem::write(quern::io::OStream& stream) const {
  const int32_t version = 0;
  const int32_t x = position_.x, y = position_.y;
  stream.write_int32(&version);
  stream.write_int32(&x);
  stream.write_int32(&y);
}

void BouquetItem::read(quern::io::IStream& stream) {
  int32_t version = 0, x = 0, y = 0;
  stream.read_int32(&version);
  stream.read_int32(&x);
  stream.read_int32(&y);
  position_ = quern::math::Point2<int>(saved::coordinate(x, "bouquet flower position"),
                                       saved::coordinate(y, "bouquet flower position"));
}

// Empty by default, so a flower with nothing to update needs no override.
void BouquetItem::remember_position() {}

}  // namespace quern::fern_hollow
