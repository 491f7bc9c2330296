/*
 * Files item pointers in lists under a type key and a name, and turns each change into a call to
 * the listeners. Taking an item out has two routes: remove marks and drops in one go, while an
 * item marked elsewhere stays in its list until remove_marked sweeps it. Lists are keyed by the
 * name an item had when it was filed, so a rename needs regroup before lookups by the new name
 * succeed. Saving walks the same nested maps that read rebuilds, and read also hands sample items
 * to the game's item creator.
 */
#include "game/progress/inventory_manager.h"

#include <cstdint>
#include <vector>

#include "game/progress/game.h"
#include "game/progress/item_creator.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/io/ptr_io.h"
#include "q/log.h"

namespace quern::fern_hollow {

namespace inventory_manager_detail {

// A count read from a record; a negative one fails the stream.
bool read_inventory_count(quern::io::IStream& stream, int32_t& count) {
  count = 0;
  stream.read_int32(&count);
  // A failure the stream still carries from an earlier read ends here too, which is why read does
  // not test its version, key and name reads one by one.
  if (stream.state() != 0) return false;
  if (count < 0) {
    // read returns nothing, so the stream's state is how its caller learns that the record was
    // bad.
    stream.add_state(quern::io::Stream::fail);
    return false;
  }
  return true;
}

}  // namespace inventory_manager_detail

// Items marked removed count here until they leave their lists: with three items, one of them
// marked, this gives 3 and held_count gives 2.
int InventoryManager::ItemGroup::total_count() const {
  int total = 0;
  for (const auto& entry : items) total += static_cast<int>(entry.second.size());
  return total;
}

int InventoryManager::ItemGroup::held_count() const {
  int held = 0;
  for (const auto& entry : items)
    for (const InventoryItemPtr& item : entry.second) held += item->is_removed() ? 0 : 1;
  return held;
}

// Moves one misfiled item per pass and starts over, until a pass finds none. With one item named
// "b" filed under "a", the first pass moves it to the end of "b" and the second returns. The list
// under "a" stays, empty, until remove_marked drops it.
void InventoryManager::ItemGroup::regroup() {
  for (;;) {
    bool moved = false;
    for (auto& entry : items) {
      for (auto it = entry.second.begin(); it != entry.second.end(); ++it) {
        const std::string current = (*it)->name();
        if (current == entry.first) continue;
        // The copy keeps the item alive, since erase destroys the list's own pointer to it.
        InventoryItemPtr item = *it;
        entry.second.erase(it);
        items[current].push_back(item);
        moved = true;
        break;
      }
      if (moved) break;
    }
    if (!moved) return;
  }
}

InventoryManager::InventoryManager(Game* game) : game_(game) {}

InventoryManager::ItemGroup* InventoryManager::group(const std::string& type_key) {
  auto it = groups_.find(type_key);
  if (it == groups_.end()) return nullptr;
  it->second.game = game_;
  return &it->second;
}

// Gives the length of the list, so an item marked removed counts until it is dropped.
int InventoryManager::count(const InventoryItem& item) const {
  auto group = groups_.find(item.type_name());
  if (group == groups_.end()) return 0;
  auto list = group->second.items.find(item.name());
  return list == group->second.items.end() ? 0 : static_cast<int>(list->second.size());
}

// Looks only in the list of the item's current name and compares addresses: another item of the
// same type and name does not match, and a renamed one is missed until its group is regrouped.
InventoryItemPtr InventoryManager::find(const InventoryItem& item) const {
  auto group = groups_.find(item.type_name());
  if (group == groups_.end()) return InventoryItemPtr();
  auto list = group->second.items.find(item.name());
  if (list == group->second.items.end()) return InventoryItemPtr();
  for (const InventoryItemPtr& held : list->second)
    if (held.get() == &item) return held;
  return InventoryItemPtr();
}

void InventoryManager::add(const InventoryItemPtr& item) {
  const std::string type_key = item->type_name();
  // Does nothing when the key already has a group, so the items in it stay.
  groups_.emplace(type_key, ItemGroup());
  ItemGroup* target = group(type_key);

  // An item that comes back after a sale would otherwise be dropped by the next remove_marked.
  item->clear_removed();
  ItemList& list = target->items[item->name()];
  bool replaced = false;
  // A replacement keeps the old item's place and the list's length: with keys "x", "y" held,
  // adding another "x" gives the new "x", then "y". An item without a key is appended, and a held
  // one without a key never matches.
  if (const std::optional<std::string> key = item->variant_key()) {
    for (InventoryItemPtr& held : list) {
      const std::optional<std::string> held_key = held->variant_key();
      if (held_key && *held_key == *key) {
        held = item;
        replaced = true;
        break;
      }
    }
  }
  if (!replaced) list.push_back(item);

  // The item is already in its list here, so its apply finds it in the inventory, and listeners
  // are told only after apply has run.
  if (target->game) item->apply(*target->game);
  notify_changed();
}

int InventoryManager::remove(const InventoryItem& item, int n) {
  auto group = groups_.find(item.type_name());
  if (group == groups_.end()) return 0;
  // An unknown name gains an empty list here; nothing is taken from it, no listener is called, and
  // remove_marked clears it later.
  ItemList& list = group->second.items[item.name()];
  int taken = 0;
  // Stops at whichever runs out first: n = 5 with three in the list takes 3, and an n of zero or
  // less takes none. The mark tells other owners of the pointer that the item is gone.
  while (taken < n && !list.empty()) {
    list.front()->mark_removed();
    list.pop_front();
    ++taken;
  }
  if (taken > 0) notify_changed();
  return taken;
}

void InventoryManager::remove_marked() {
  bool erased = false;
  for (auto& group : groups_) {
    auto& items = group.second.items;
    // Neither loop header advances its iterator, because erase invalidates the one it is given;
    // the body steps on by erase's result or by hand.
    for (auto list = items.begin(); list != items.end();) {
      for (auto it = list->second.begin(); it != list->second.end();) {
        if ((*it)->is_removed()) {
          it = list->second.erase(it);
          erased = true;
        } else {
          ++it;
        }
      }
      list = list->second.empty() ? items.erase(list) : std::next(list);
    }
  }
  // Dropping only names that were already empty changes no item, so it notifies nobody.
  if (erased) notify_changed();
}

void InventoryManager::on_new_day() {
  // Collected first: a day start may add or drop items.
  std::vector<std::pair<InventoryItemPtr, Game*>> collected;
  for (auto& entry : groups_) {
    // Goes through group() because a group made by read or reset_group has no game until then. It
    // inserts nothing, so the loop over the map stays valid.
    ItemGroup* held = group(entry.first);
    for (const auto& list : held->items)
      for (const InventoryItemPtr& item : list.second) collected.emplace_back(item, held->game);
  }
  // The collected pointers keep the items alive: one dropped by an earlier item's day start still
  // gets its own, and one added meanwhile waits for the next day.
  for (const auto& entry : collected)
    if (entry.second) entry.first->on_new_day(*entry.second);
}

void InventoryManager::reset_group(const std::string& type_key) { groups_[type_key] = ItemGroup(); }

int InventoryManager::add_change_listener(Listener listener) {
  const int id = next_listener_id_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void InventoryManager::remove_change_listener(int id) { listeners_.erase(id); }

void InventoryManager::notify_changed() const {
  // A listener may add or remove listeners while it runs.
  const std::map<int, Listener> listeners = listeners_;
  // Runs on the copy, so a listener removed during the round is still called in it, and one added
  // is first called at the next change.
  for (const auto& entry : listeners) entry.second(*this);
}

// The order is version, group count, then for each group its key, version and name count, then for
// each name its item count and items. read must take the fields in the same order.
void InventoryManager::write(quern::io::OStream& stream) const {
  const int32_t version = 0;
  stream.write_int32(&version);
  const int32_t group_count = static_cast<int32_t>(groups_.size());
  stream.write_int32(&group_count);
  for (const auto& group : groups_) {
    stream.write_string(group.first);
    stream.write_int32(&version);
    // Names with empty lists are written too, with an item count of 0, and come back as empty
    // lists.
    const int32_t name_count = static_cast<int32_t>(group.second.items.size());
    stream.write_int32(&name_count);
    for (const auto& list : group.second.items) {
      stream.write_string(list.first);
      const int32_t item_count = static_cast<int32_t>(list.second.size());
      stream.write_int32(&item_count);
      for (const InventoryItemPtr& item : list.second) quern::io::write_shared_ptr(stream, item);
    }
  }
}

// Listeners are not called. An early return keeps what was read up to then and skips the
// registration of templates at the end.
void InventoryManager::read(quern::io::IStream& stream) {
  using inventory_manager_detail::read_inventory_count;
  groups_.clear();
  int32_t version = 0;
  stream.read_int32(&version);
  int32_t group_count = 0;
  if (!read_inventory_count(stream, group_count)) return;
  for (int32_t g = 0; g < group_count; ++g) {
    std::string key;
    stream.read_string(key);
    int32_t group_version = 0;
    stream.read_int32(&group_version);
    int32_t name_count = 0;
    if (!read_inventory_count(stream, name_count)) return;
    ItemGroup& group = groups_[key];
    for (int32_t n = 0; n < name_count; ++n) {
      std::string name;
      stream.read_string(name);
      int32_t item_count = 0;
      if (!read_inventory_count(stream, item_count)) return;
      ItemList& list = group.items[name];
      for (int32_t i = 0; i < item_count; ++i) {
        InventoryItemPtr item;
        quern::io::read_shared_ptr(stream, item);
        // Tested before the pointer is used, so an item whose read failed never enters the list.
        if (stream.state() != 0) return;
        // A class this build cannot make reads as nothing; the list goes on without it.
        if (item) list.push_back(item);
      }
    }
  }
  if (!game_) return;
  for (const auto& group : groups_)
    for (const auto& list : group.second.items)
      if (!list.second.empty()) game_->item_creator().add_template(*list.second.front());
}

}  // namespace quern::fern_hollow
