#pragma once
// A product that shot off its plant: it falls to a free cell of the walk grid under a drop
// controller, then lies there until it is gathered, a helper takes it or the day ends. It holds
// one point mark of the farm's walk grid for as long as it is on the field.
#include <cstdint>

#include <boost/shared_ptr.hpp>

#include "game/farm/visual_object.h"
#include "q/math/point2.h"

namespace quern::io {
class IStream;
class OStream;
}  // namespace quern::io

namespace quern::fern_hollow {

class DropProductController;
class InventoryItem;
class Product;

class FlyingProduct : public VisualObject {
 public:
  // Empty: no controller, plant or product, position (0, 0), no mark.
  FlyingProduct();
  // Keeps a fresh clone of the plant (same kind, no state) for the harvest event; the position
  // is (0, 0) until the first synchronisation.
  FlyingProduct(int32_t grid_mark, const boost::shared_ptr<DropProductController>& controller,
                const boost::shared_ptr<Product>& product, const InventoryItem& vegetation);
  FlyingProduct(const FlyingProduct&);
  FlyingProduct& operator=(const FlyingProduct&);
  ~FlyingProduct() override;

  int draw_order() override;
  // The drop controller moves it.
  void update(float /*seconds*/) override {}
  // The product's picture centred on the position.
  void draw(Loom::Graphics* graphics) override;

  int32_t grid_mark() const { return grid_mark_; }
  // A read farm hands out its marks afresh.
  void set_grid_mark(int32_t mark) { grid_mark_ = mark; }
  // As last synchronised.
  const math::Point2<float>& position() const { return position_; }
  bool has_landed() const { return !drop_controller_; }
  const boost::shared_ptr<DropProductController>& drop_controller() const { return drop_controller_; }
  const boost::shared_ptr<Product>& product() const { return product_; }
  // The plant's clone; the harvest event hands it on as the plant the product came from.
  const boost::shared_ptr<InventoryItem>& vegetation() const { return vegetation_; }

  // Follows the controller while it falls and lets it go once it has landed.
  void sync_position();

  // Version 0, the controller, the plant and the product as shared objects, the position, the
  // mark. A read controller has already landed, so a read product lies at its landing cell.
  void write(io::OStream& stream) const;
  void read(io::IStream& stream);

 private:
  boost::shared_ptr<DropProductController> drop_controller_;
  boost::shared_ptr<InventoryItem> vegetation_;
  boost::shared_ptr<Product> product_;
  math::Point2<float> position_{0.0f, 0.0f};
  int32_t grid_mark_ = -1;
};

}  // namespace quern::fern_hollow
