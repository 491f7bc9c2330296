#pragma once
// The goods list of one trader of the earlier shop. Nothing makes one during play any more, but
// saved towns may carry them, so the record is still read and written.
#include <map>
#include <set>
#include <string>
#include <utility>

#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "game/progress/inventory_manager.h"

namespace quern::fern_hollow {

class OldShop {
 public:
  // Kind and item name.
  using Goods = std::set<std::pair<std::string, std::string>>;

  void write(io::OStream& out) const;
  // A damaged record throws.
  void read(io::IStream& in);

  // By item name, the units the inventory holds of each pair of `sell`; `goods` is emptied first.
  void collect_goods(const InventoryManager& inventory, std::map<std::string, InventoryManager::ItemList>& goods) const;

  std::string trader;
  std::set<std::string> goods;
  Goods buy;
  Goods sell;
};

}  // namespace quern::fern_hollow
