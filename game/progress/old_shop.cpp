/*
 * Stores a trader's name, a set of kinds and two sets of kind and name pairs as one record, and
 * matches the sell pairs against an inventory. Sets make the written order sorted and drop
 * duplicates on reading.
 */
#include "game/progress/old_shop.h"

#include "src/quern/loom/quests/quest_records.h"

namespace quern::fern_hollow {

namespace {

using namespace quern::loom::quests::records;

void write_goods_(io::OStream& out, const OldShop::Goods& goods) {
  write_count(out, goods.size());
  for (const auto& entry : goods) {
    out.write_string(entry.first);
    out.write_string(entry.second);
  }
}

OldShop::Goods read_goods_(io::IStream& in) {
  OldShop::Goods goods;
  for (int32_t i = read_count(in, false); i > 0; --i) {
    // Read in its own statement: as two arguments of one call, the strings could be read in either
    // order and kind and name could swap.
    std::string kind = read_string(in);
    goods.emplace(std::move(kind), read_string(in));
  }
  return goods;
}

}  // namespace

void OldShop::write(io::OStream& out) const {
  write_int(out, 0);
  out.write_string(trader);
  write_count(out, goods.size());
  for (const std::string& kind : goods) out.write_string(kind);
  write_goods_(out, buy);
  write_goods_(out, sell);
}

void OldShop::read(io::IStream& in) {
  // Filled apart from this object, so a read that throws halfway leaves the shop as it was.
  OldShop read_shop;
  read_int(in);
  read_shop.trader = read_string(in);
  for (int32_t i = read_count(in, false); i > 0; --i) read_shop.goods.insert(read_string(in));
  read_shop.buy = read_goods_(in);
  read_shop.sell = read_goods_(in);
  *this = std::move(read_shop);
}

void OldShop::collect_goods(const InventoryManager& inventory,
                            std::map<std::string, InventoryManager::ItemList>& goods) const {
  goods.clear();
  for (const auto& entry : sell) {
    const auto group = inventory.groups().find(entry.first);
    if (group == inventory.groups().end()) continue;
    const auto items = group->second.items.find(entry.second);
    // Copies the list of pointers, so the result shares its items with the inventory; a name with
    // an empty list still gets an entry.
    if (items != group->second.items.end()) goods[entry.second] = items->second;
  }
}

}  // namespace quern::fern_hollow
