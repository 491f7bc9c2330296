#include "game/farm/saved_values.h"
#include "game/farm/flying_product.h"

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "game/farm/drop_product_controller.h"
#include "game/farm/product.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/io/ptr_io.h"

namespace quern::fern_hollow {

FlyingProduct::FlyingProduct() = default;

FlyingProduct::FlyingProduct(int32_t grid_mark, const boost::shared_ptr<DropProductController>& controller,
                             const boost::shared_ptr<Product>& product, const InventoryItem& vegetation)
    : drop_controller_(controller), vegetation_(vegetation.clone()), product_(product), grid_mark_(grid_mark) {}

FlyingProduct::FlyingProduct(const FlyingProduct&) = default;
FlyingProduct& FlyingProduct::operator=(const FlyingProduct&) = default;
FlyingProduct::~FlyingProduct() = default;

void FlyingProduct::sync_position() {
  if (!drop_controller_) return;
  position_ = drop_controller_->position();
  if (drop_controller_->is_finished()) drop_controller_.reset();
}

int FlyingProduct::draw_order() {
  sync_position();
  // A product without a kind has no picture to stand on.
  const int half_height = product_ ? product_->image(product_->name())->GetHeight() / 2 : 0;
  return static_cast<int>(position_.y + static_cast<float>(half_height));
}

void FlyingProduct::draw(Loom::Graphics* graphics) {
  sync_position();
  if (!product_) return;
  const std::shared_ptr<Loom::Image> picture = product_->image(product_->name());
  graphics->DrawImageFloat(picture.get(), position_.x - static_cast<float>(picture->GetWidth() / 2),
                           position_.y - static_cast<float>(picture->GetHeight() / 2));
}

void FlyingProduct::write(io::OStream& stream) const {
  const int32_t version = 0;
  stream.write_int32(&version);
  // Under the pointer types the controller list and the inventories use, so each object is
  // stored once however many records refer to it.
  io::write_shared_ptr(stream, boost::shared_ptr<Controller>(drop_controller_));
  io::write_shared_ptr(stream, vegetation_);
  io::write_shared_ptr(stream, boost::shared_ptr<InventoryItem>(product_));
  stream.write_int64(&position_);
  stream.write_int32(&grid_mark_);
}

void FlyingProduct::read(io::IStream& stream) {
  int32_t version = 0;
  stream.read_int32(&version);
  boost::shared_ptr<Controller> controller;
  io::read_shared_ptr(stream, controller);
  drop_controller_ = boost::dynamic_pointer_cast<DropProductController>(controller);
  io::read_shared_ptr(stream, vegetation_);
  boost::shared_ptr<InventoryItem> item;
  io::read_shared_ptr(stream, item);
  product_ = boost::dynamic_pointer_cast<Product>(item);
  // Another kind of object where the controller or the product belongs means a damaged record.
  if ((controller && !drop_controller_) || (item && !product_)) stream.add_state(io::Stream::fail);
  stream.read_int64(&position_);
  stream.read_int32(&grid_mark_);
  saved::coordinate(position_.x, "flying product position");
  saved::coordinate(position_.y, "flying product position");
  // A read fall has landed: the product lies at its landing cell without a controller.
  sync_position();
}

}  // namespace quern::fern_hollow
