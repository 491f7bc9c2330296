#pragma once
// The flower made from one product unit: it asks for, or stands for, a product of one kind. Its
// pictures are looked up on first use and kept.
#include <memory>

#include <boost/shared_ptr.hpp>

#include "game/progress/bouquet_item.h"

namespace quern::fern_hollow {

class Product;

class ProductBouquetItem : public BouquetItem {
 public:
  // For the object stream's factory: no product until a record is read.
  ProductBouquetItem();
  // Takes the product's bouquet position as its own.
  explicit ProductBouquetItem(const boost::shared_ptr<Product>& product);
  ~ProductBouquetItem() override;

  // Version 0, the base record, then the product as a shared object.
  void write(quern::io::OStream& stream) const override;
  void read(quern::io::IStream& stream) override;

  // The product kind's picture; the two others are files under "data/products/" (the shadow)
  // and "data/bouquet_products/". All empty without a product.
  std::shared_ptr<Loom::Image> picture() override;
  std::shared_ptr<Loom::Image> shadow_picture() override;
  std::shared_ptr<Loom::Image> bouquet_picture() override;
  // The kind's pick radius; 25 without a product.
  int radius() override;
  // Another product flower whose product has the same name.
  bool same_kind(const BouquetItem& other) const override;
  // The product's sell price; 0 without a product.
  int price() const override;
  void use_up() override;
  void use_up_checked() override;
  void return_to_inventory(Game& game) override;
  void remember_position() override;

  const boost::shared_ptr<Product>& product() const { return product_; }

 private:
  boost::shared_ptr<Product> product_;
  std::shared_ptr<Loom::Image> picture_cache_;
  std::shared_ptr<Loom::Image> shadow_cache_;
  std::shared_ptr<Loom::Image> bouquet_picture_cache_;
  bool picture_missing_ = false;
};

}  // namespace quern::fern_hollow
