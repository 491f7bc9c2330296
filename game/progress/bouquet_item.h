#pragma once
// A flower of the bouquets screen: a template in a bouquet's slot asks for a flower of its kind,
// a placed or loose flower is one the player drags. Flowers travel through object streams as
// shared objects held by quern::Ptr.
#include <memory>

#include "q/io/object.h"
#include "q/io/ptr.h"
#include "q/math/point2.h"

namespace Loom {
class Image;
}

namespace quern::fern_hollow {

class Game;
class BouquetItem;

using BouquetItemPtr = quern::Ptr<BouquetItem>;

class BouquetItem : public quern::io::Object {
 public:
  BouquetItem() = default;
  BouquetItem(const BouquetItem&) = delete;
  BouquetItem& operator=(const BouquetItem&) = delete;

  // Version 0 and the position; the scale is only a drag-time look and is not kept.
  void write(quern::io::OStream& stream) const override;
  void read(quern::io::IStream& stream) override;
  ~BouquetItem() override;

  virtual std::shared_ptr<Loom::Image> picture() = 0;
  // Drawn under the flower.
  virtual std::shared_ptr<Loom::Image> shadow_picture() = 0;
  // The flower as part of a finished bouquet.
  virtual std::shared_ptr<Loom::Image> bouquet_picture() = 0;
  // How close a press must come to the position to pick the flower up.
  virtual int radius() = 0;
  // Whether the other flower may fill a slot asking for this one.
  virtual bool same_kind(const BouquetItem& other) const = 0;
  // The flower's share of a bouquet's price.
  virtual int price() const = 0;
  // What the flower is made of leaves the inventory.
  virtual void use_up() = 0;
  virtual void use_up_checked() = 0;
  virtual void return_to_inventory(Game& game) = 0;
  // What the flower is made of keeps the flower's current position.
  virtual void remember_position();

  const quern::math::Point2<int>& position() const { return position_; }
  void set_position(int x, int y) { position_ = quern::math::Point2<int>(x, y); }
  void set_position(const quern::math::Point2<int>& position) { position_ = position; }
  float scale() const { return scale_; }
  void set_scale(float scale) { scale_ = scale; }

 private:
  quern::math::Point2<int> position_{0, 0};
  float scale_ = 1.0f;
};

}  // namespace quern::fern_hollow
