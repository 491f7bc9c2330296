#pragma once
// The extension of the farm's product storage sold in the shop. It reaches the game through the
// shared game holder, which it keeps from its making and copies into its clones.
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

  // That of the current farm's next box; 0 when every place has one, or without a game or farm.
  int price() const override;
  int sell_price() const override { return 0; }
  std::string name() const override { return "product_storage"; }
  std::string type_name() const override { return "product_storage_inventory"; }
  std::shared_ptr<quern::loom::AnimationSpot> create_spot() const override;
  // A new item with the same holder.
  InventoryItemPtr clone() const override;
  bool is_farm_item() const override { return true; }
  bool is_storage_item() const override { return true; }
  // Every box place of the current farm is taken (the quest limit is not consulted).
  bool limit_reached(Game& game) const override;
  // The current farm installs its next box.
  void apply(Game& game) override;

  const boost::shared_ptr<GameHolder>& game_holder() const { return game_holder_; }

 private:
  boost::shared_ptr<GameHolder> game_holder_;
};

}  // namespace quern::fern_hollow
