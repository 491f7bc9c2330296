/*
 * Keeps a map from name to a sample item and answers create with a clone of the sample. init fills
 * the map from a property text and the lists of the items file, passing everything through
 * add_template, where a later item of the same name wins. write and read carry the whole map, so a
 * read also discards what init put there.
 */
#include "game/progress/item_creator.h"

#include <cstdint>

#include "game/farm/items_file.h"
#include "game/farm/product_storage_item.h"
#include "game/farm/upgrade_farm_item.h"
#include "game/farm/vegetation.h"
#include "game/farm/water.h"
#include "game/farm/water_storage_item.h"
#include "game/farm/weapon.h"
#include "game/farm/well_item.h"
#include "platform/text.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/io/ptr_io.h"
#include "q/split_list.h"
#include "src/quern/loom/properties/value_updater.h"

namespace quern::fern_hollow {

ItemCreator::ItemCreator() : vegetations_holder_("root/vegetations", "vegetation") {}

// The element's name is the item's type; a default Kind given that type becomes the template.
template <class Kind>
void ItemCreator::add_kinds_of_(const std::string& list_path) {
  const pugi::xml_node list = items_file::element(list_path);
  for (pugi::xml_node child = list.first_child(); child; child = child.next_sibling()) {
    // Comments and text between the elements are nodes as well, and their names are no item types.
    if (child.type() != pugi::node_element) continue;
    Kind item;
    // pugixml gives names in UTF-8, while the item's type is set in cp1251. It must be set before
    // add_template, which copies the item as it stands.
    item.set_type(platform::utf8_to_cp1251(child.name()));
    add_template(item);
  }
}

void ItemCreator::init(const boost::shared_ptr<GameHolder>& holder) {
  // Called at once with the text, and again whenever the list is edited; an unattached holder
  // calls nothing, so no plant is known then.
  vegetations_holder_.property_text(
      "vegetations", "romashka",
      quern::properties::make_property_value_updater(this, &ItemCreator::add_vegetations_));
  add_kinds_of_<Weapon>("weapons");
  add_template(Water());
  add_template(WaterStorageItem(holder));
  add_template(ProductStorageItem(holder));
  add_kinds_of_<WellItem>("items/wells");
  add_kinds_of_<UpgradeFarmItem>("items/upgrade_farm_items");
}

// Only adds or replaces: a kind taken out of an edited list keeps the template it already had.
void ItemCreator::add_vegetations_(const std::string& text) {
  std::vector<std::string> kinds;
  split_list(kinds, text);
  for (const std::string& kind : kinds) {
    Vegetation vegetation;
    vegetation.set_type(kind);
    add_template(vegetation);
  }
}

// Stores a clone, so the caller may pass a temporary, as init does with Water, and later changes
// to its item do not reach the template.
void ItemCreator::add_template(const InventoryItem& item) { templates_[item.name()] = item.clone(); }

// Each call clones afresh, so changing a created item leaves the template and earlier copies
// alone.
InventoryItemPtr ItemCreator::create(const std::string& name) const {
  auto it = templates_.find(name);
  return it == templates_.end() ? InventoryItemPtr() : it->second->clone();
}

void ItemCreator::write(quern::io::OStream& stream) const {
  const int32_t version = 0;
  stream.write_int32(&version);
  const uint32_t count = static_cast<uint32_t>(templates_.size());
  stream.write_int32(&count);
  // The name is written beside the item because read files the template under this stored name and
  // does not ask the item for it.
  for (const auto& entry : templates_) {
    stream.write_string(entry.first);
    quern::io::write_shared_ptr(stream, entry.second);
  }
}

void ItemCreator::read(quern::io::IStream& stream) {
  templates_.clear();
  int32_t version = 0;
  stream.read_int32(&version);
  uint32_t count = 0;
  stream.read_int32(&count);
  // The count is the file's: nothing is reserved for it, and a failing stream ends the loop.
  for (uint32_t i = 0; i < count && stream.state() == 0; ++i) {
    std::string name;
    stream.read_string(name);
    InventoryItemPtr item;
    quern::io::read_shared_ptr(stream, item);
    // An entry without an item is skipped and the loop goes on, so create finds a pointer to clone
    // behind every name it knows.
    if (stream.state() == 0 && item) templates_[name] = item;
  }
}

}  // namespace quern::fern_hollow
