#pragma once
// The extension of the farm's product storage sold in the shop. It reaches the game through the
// shared game holder, which it keeps from its making and copies into its clones.
//
// The farm's storages are not part of the game yet: until they are, the price is 0, the limit is
// never reached and acquiring one installs nothing (the product storage's next box comes with them).
#include <boost/shared_ptr.hpp>

#include "game/farm/inventory_item.h"

namespace quern::fern_hollow {

class GameHolder;

class ProductStorageItem : public InventoryItem {
 public:
  ProductStorageItem();
  explicit ProductStorageItem(const boost::shared_ptr<GameHolder>& game_holder);
  ~ProductStorageItem() override;

  // Version 0, the base record, then the holder as a shared object.
  void write(quern::io::OStream& stream) const override;
  void read(quern::io::IStream& stream) override;

  int price() const override;
  int sell_price() const override { return 0; }
  std::string name() const override { return "product_storage"; }
  std::string type_name() const override { return "product_storage_inventory"; }
  std::shared_ptr<quern::loom::AnimationSpot> create_spot() const override;
  // A new item with the same holder.
  InventoryItemPtr clone() const override;
  bool is_farm_item() const override { return true; }
  bool is_storage_item() const override { return true; }

  const boost::shared_ptr<GameHolder>& game_holder() const { return game_holder_; }

 private:
  boost::shared_ptr<GameHolder> game_holder_;
};

}  // namespace quern::fern_hollow
