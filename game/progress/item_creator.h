#pragma once
// Makes inventory items by name as copies of one template per name. The templates come from the
// items file when a game starts; the inventories, the plants and the game add more as they meet
// new names, and the game's record keeps them.
#include <map>
#include <string>

#include <boost/shared_ptr.hpp>

#include "game/farm/inventory_item.h"
#include "src/quern/loom/loom_property_holder.h"

namespace quern::io {
class IStream;
class OStream;
}  // namespace quern::io

namespace quern::fern_hollow {

class GameHolder;

class ItemCreator {
 public:
  ItemCreator();
  ItemCreator(const ItemCreator&) = delete;
  ItemCreator& operator=(const ItemCreator&) = delete;

  // The templates of the items file: its weapons, water, the two storage items (with the holder),
  // its wells and farm upgrades. A missing list adds nothing; an element whose item cannot be set
  // up passes the item's text exception on.
  void init(const boost::shared_ptr<GameHolder>& holder);
  // Keeps a copy of the item as the template of its name, replacing an earlier one.
  void add_template(const InventoryItem& item);
  bool knows(const std::string& name) const { return templates_.count(name) != 0; }
  // A new copy of the template; empty for an unknown name.
  InventoryItemPtr create(const std::string& name) const;
  const std::map<std::string, InventoryItemPtr>& templates() const { return templates_; }

  // Version 0, a u32 count, then each name with its template as a shared object.
  void write(quern::io::OStream& stream) const;
  // Replaces every template by the record's.
  void read(quern::io::IStream& stream);

 private:
  // A template of every kind of the ";"-separated list.
  void add_vegetations_(const std::string& text);
  template <class Kind>
  void add_kinds_of_(const std::string& list_path);

  std::map<std::string, InventoryItemPtr> templates_;
  quern::loom::LoomPropertyHolder vegetations_holder_;
};

}  // namespace quern::fern_hollow
