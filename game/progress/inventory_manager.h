#pragma once
// The items the player owns, grouped by type key and then by item name, each name's items in the
// order they came. The game keeps one for the items that travel with the player and every farm one
// for the items that stay there. Listeners hear of every change.
#include <functional>
#include <list>
#include <map>
#include <string>

#include "game/farm/inventory_item.h"

namespace quern::io {
class IStream;
class OStream;
}  // namespace quern::io

namespace quern::fern_hollow {

class Game;

class InventoryManager {
 public:
  using Listener = std::function<void(const InventoryManager&)>;
  using ItemList = std::list<InventoryItemPtr>;

  struct ItemGroup {
    // Set by InventoryManager::group; a group made by reset_group or read has none until then.
    Game* game = nullptr;
    std::map<std::string, ItemList> items;

    // Every item of the group, whatever its name.
    int total_count() const;
    // The items still held: a unit marked removed (sold) is gone for the player, even while it
    // waits in the list for the game to drop it.
    int held_count() const;
    // Files again under its current name every item that was renamed.
    void regroup();
  };

  explicit InventoryManager(Game* game);
  InventoryManager(const InventoryManager&) = delete;
  InventoryManager& operator=(const InventoryManager&) = delete;

  // Null when there is none; gives the group this manager's game.
  ItemGroup* group(const std::string& type_key);
  const std::map<std::string, ItemGroup>& groups() const { return groups_; }
  // Items held of the item's type and name.
  int count(const InventoryItem& item) const;
  // The pointer that holds this very object, or empty.
  InventoryItemPtr find(const InventoryItem& item) const;

  // Clears the item's removed mark; an item with a variant key takes the place of the first held
  // one of its name with an equal key. Runs the item's apply when the group has a game.
  void add(const InventoryItemPtr& item);
  // Marks and drops up to n items of the item's type and name, oldest first; returns how many.
  int remove(const InventoryItem& item, int n);
  // Drops the items marked removed and the names left without items.
  void remove_marked();
  // Every held item's day start, on a list collected first.
  void on_new_day();
  // An empty group under the key, its items dropped unmarked; no notification.
  void reset_group(const std::string& type_key);

  // Ids are never reused.
  int add_change_listener(Listener listener);
  void remove_change_listener(int id);
  // Every listener, in the order of their ids.
  void notify_changed() const;

  void write(quern::io::OStream& stream) const;
  // Replaces the groups (listeners stay) and registers the first item of every name with the
  // game's item creator. A negative count, or a stream that fails, ends the read there.
  void read(quern::io::IStream& stream);

 private:
  Game* game_;
  std::map<std::string, ItemGroup> groups_;
  std::map<int, Listener> listeners_;
  int next_listener_id_ = 0;
};

}  // namespace quern::fern_hollow
