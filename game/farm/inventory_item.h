#pragma once
// Everything the player owns is an inventory item: held through shared pointers by the
// inventory managers, which file items by type key and name; saved as shared objects of the
// object stream under the kind's registered class name.
#include <memory>
#include <optional>
#include <string>

#include <boost/shared_ptr.hpp>

#include "q/io/object.h"

namespace quern::loom {
class AnimationSpot;
}

namespace quern::fern_hollow {

class Game;
class InventoryItem;

using InventoryItemPtr = boost::shared_ptr<InventoryItem>;

class InventoryItem : public quern::io::Object {
 public:
  InventoryItem() = default;
  InventoryItem(const InventoryItem&) = delete;
  InventoryItem& operator=(const InventoryItem&) = delete;

  // The base record: int32 version 0, one byte removed.
  void write(quern::io::OStream& stream) const override;
  void read(quern::io::IStream& stream) override;
  ~InventoryItem() override;

  // The buy price.
  virtual int price() const = 0;
  // What the player is paid for one.
  virtual int sell_price() const = 0;
  // The item's name within its type.
  virtual std::string name() const = 0;
  // The key under which managers group items.
  virtual std::string type_name() const = 0;
  // The icon of the shop and the item lists; empty for kinds without one.
  virtual std::shared_ptr<quern::loom::AnimationSpot> create_spot() const = 0;
  // A new, independent item of the same kind and name.
  virtual InventoryItemPtr clone() const = 0;
  // The effect of acquiring the item, run when a manager adds it.
  virtual void apply(Game& game);
  virtual void on_new_day(Game& game);
  // Items of one name with equal keys replace each other in a manager.
  virtual std::optional<std::string> variant_key() const;
  // Farm items live in the current farm's manager, the others in the game's own.
  virtual bool is_farm_item() const;
  // True when no more of this item may be taken.
  virtual bool limit_reached(Game& game) const;
  virtual bool is_sellable(Game& game) const;
  virtual bool is_storage_item() const;

  void mark_removed() { removed_ = true; }
  void clear_removed() { removed_ = false; }
  bool is_removed() const { return removed_; }

 protected:
  // A new icon set up from the current skin's node.
  static std::shared_ptr<quern::loom::AnimationSpot> spot_at_(const std::string& skin_path);

 private:
  bool removed_ = false;
};

}  // namespace quern::fern_hollow
