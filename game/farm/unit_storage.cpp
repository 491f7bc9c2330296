/*
 * Keeps a row of storage units as a prefix of the location's records: one index names the last
 * installed record, and one picture exists for each record up to it. Loading reads the saved
 * index, fetches the records from the location file and then makes the pictures, so the index has
 * meaning only against that table. Changes to the number of units rebuild the pictures, spread the
 * last fill over them again and notify the farm's inventory manager. Capacity is summed over the
 * units that have pictures, and the fill is the held items divided by it.
 */
#include "game/farm/saved_values.h"
#include "game/farm/unit_storage.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "game/farm/farm.h"
#include "game/farm/items_file.h"
#include "game/progress/game.h"
#include "game/progress/inventory_manager.h"
#include "game/screens/xml_data.h"
#include "q/int_list.h"
#include "q/io/containers.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/pugi_xml_node_reader.h"

namespace quern::fern_hollow {

namespace unit_storage_detail {

[[noreturn]] void throw_bad_subscript() { throw std::out_of_range("invalid vector<T> subscript"); }

// A record of the location file: all five attributes, or none at all.
bool read_location_unit(const pugi::xml_node& element, StorageUnit& unit) {
  // An element lacking even one attribute gives no record, so indexes count complete entries only.
  for (const char* name : {"object", "position", "progress_height", "capacity", "price"})
    if (!element.attribute(name)) return false;
  items_file::read_text(element, "object", unit.object);
  std::vector<int> position;
  quern::parse_int_list(position, element.attribute("position").value());
  // Anything but exactly two numbers puts the unit at (0, 0); the record itself still counts.
  unit.position = position.size() == 2 ? math::Point2<int>(position[0], position[1]) : math::Point2<int>(0, 0);
  items_file::read_int(element, "progress_height", unit.progress_height);
  items_file::read_int(element, "capacity", unit.capacity);
  items_file::read_int(element, "price", unit.price);
  return true;
}

}  // namespace unit_storage_detail

UnitStorage::UnitStorage(Farm* farm) : farm_(farm) {}

UnitStorage::~UnitStorage() = default;

int UnitStorage::draw_order() {
  if (pictures_.empty()) return 0;
  const ChangeCapacityObject& last = *pictures_.back();
  return last.position().y + last.size().height;
}

void UnitStorage::draw(Loom::Graphics* g) {
  for (const auto& picture : pictures_) picture->draw(g);
}

// The stored fill and the unit limit survive a clear.
void UnitStorage::clear() {
  last_ = -1;
  records_.clear();
  pictures_.clear();
}

void UnitStorage::add_record(const std::string& object, const math::Point2<int>& position, int progress_height,
                             int capacity, int price) {
  records_.push_back(StorageUnit{object, position, progress_height, capacity, price});
}

void UnitStorage::rebuild_pictures() {
  // During a read the records load before the saved index is checked, so an index past the table
  // must be turned away here. With nothing installed the index is -1, which passes even for an
  // empty table and just clears the pictures.
  if (last_ >= record_count()) return;
  pictures_.clear();
  for (int index = 0; index <= last_; ++index) {
    pictures_.push_back(make_picture(index));
    farm_->show_dynamic_obstacle(records_[static_cast<size_t>(index)].object);
  }
  // New pictures start empty. The stored fill is spread over them as it was, without counting the
  // held items again.
  set_fill(fill_);
}

// The picture path joins the storage's folder and the unit's object name, so the same name picks
// both the artwork and the obstacle on the farm.
std::shared_ptr<ChangeCapacityObject> UnitStorage::make_picture(int index) const {
  const StorageUnit& unit = unit_(index);
  const Pictures names = pictures_names_();
  const std::string path = std::string("root/") + names.folder + "/" + unit.object + "/";
  quern::loom::Skin& skin = quern::loom::skin();
  auto picture = std::make_shared<ChangeCapacityObject>(skin.image(path + names.container), skin.image(path + names.content),
                                                        skin.image(path + names.mask), unit.progress_height);
  picture->set_position(unit.position.x, unit.position.y);
  return picture;
}

void UnitStorage::refresh_fill() {
  const int capacity_now = capacity();
  const int held = held_count_();
  // Without room the storage shows empty, or full while it holds anything at all.
  if (capacity_now <= 0) {
    fill_ = held > 0 ? 1.0f : 0.0f;
  } else {
    fill_ = static_cast<float>(held) / static_cast<float>(capacity_now);
    // Holding 15 with room for 10 gives 1.5, which the limit cuts to 1. Without the limit the
    // stored fill stays 1.5, though the pictures still show no more than full.
    if (limited_fill_()) fill_ = std::clamp(fill_, 0.0f, 1.0f);
  }
  set_fill(fill_);
}

// Each picture stands for an equal share whatever its unit's capacity. With four pictures the
// share is 0.25, so a fraction of 0.375 fills the first, leaves 0.125 and fills the second by
// half; the other two get 0. The stored fill is not changed here.
void UnitStorage::set_fill(float fraction) {
  if (pictures_.empty()) return;
  const float share = 1.0f / static_cast<float>(pictures_.size());
  float left = fraction;
  for (const auto& picture : pictures_) {
    picture->set_fill(left > share ? 1.0f : left / share);
    left = std::max(left - share, 0.0f);
  }
}

// Counting by pictures leaves out records that are not installed, so the pictures must be rebuilt
// before the capacity is asked for after a change of units.
int UnitStorage::capacity() const {
  int sum = 0;
  for (size_t index = 0; index < pictures_.size() && index < records_.size(); ++index) sum += records_[index].capacity;
  return sum;
}

math::Dimensions2<int> UnitStorage::last_picture_size() const {
  if (pictures_.empty()) return math::Dimensions2<int>(0, 0);
  return pictures_.back()->size();
}

std::vector<std::string> UnitStorage::installed_objects() const {
  std::vector<std::string> names;
  if (last_ < 0 || last_ >= record_count()) return names;
  for (int index = 0; index <= last_; ++index) names.push_back(records_[static_cast<size_t>(index)].object);
  return names;
}

void UnitStorage::install_obstacles() {
  for (const std::string& name : installed_objects()) farm_->show_dynamic_obstacle(name);
}

// The order of the fields is the one the read expects; the limit is present from version 2 on.
void UnitStorage::write(io::OStream& stream) const {
  const int32_t version = 2;
  stream.write_int32(&version);
  stream.write_int32(&last_);
  stream.write_int32(&fill_);
  stream.write_int32(&max_units_);
}

void UnitStorage::read(io::IStream& stream) {
  int32_t version = 0;
  stream.read_int32(&version);
  stream.read_int32(&last_);
  if (version == 0) {
    // The unit places were once saved with the game; the location file holds them now.
    const uint32_t count = io::detail::read_count(stream, true);
    // These values are dropped, but they must be consumed for the fill to be read from the right
    // place. A failed stream ends the loop early, whatever count was read.
    for (uint32_t i = 0; i < count && !io::detail::failed(stream); ++i) {
      std::string object;
      int32_t values[5] = {};
      stream.read_string(object);
      for (int32_t& value : values) stream.read_int32(&value);
    }
  }
  stream.read_int32(&fill_);
  // Records older than version 2 carry no limit, so they load as unlimited.
  max_units_ = kNoLimit;
  if (version >= 2) stream.read_int32(&max_units_);
  saved::time(fill_, "storage fill");
  saved::in_range<int32_t>(max_units_, 0, kNoLimit, "storage unit limit");
  // Must precede the check of the installed index, whose upper bound is the number of records
  // loaded here.
  load_records();
  // The installed units index the location's table of places.
  saved::in_range<int32_t>(last_, -1, record_count() - 1, "storage units");
}

// The order of the elements in the file decides each unit's index, and saved games store only such
// an index. Reordering the places would therefore change which units an existing save has
// installed.
void UnitStorage::load_records() {
  records_.clear();
  if (quern::loom::xml::PugiXmlNodeReader* location = location_xml(farm_->name())) {
    const pugi::xml_node list =
        quern::loom::xml::element_by_path(location->root(), std::string("farm/") + pictures_names_().folder);
    for (pugi::xml_node element = list.first_child(); element; element = element.next_sibling()) {
      // Text and comment nodes between the places are passed over.
      if (element.type() != pugi::node_element) continue;
      StorageUnit unit;
      if (unit_storage_detail::read_location_unit(element, unit)) records_.push_back(unit);
    }
  }
  rebuild_pictures();
}

void UnitStorage::add_unit_() {
  // Only a unit with a place of its own can be installed.
  if (!can_add_unit_()) return;
  if (last_ >= 0 && last_ < record_count()) farm_->hide_dynamic_obstacle(records_[static_cast<size_t>(last_)].object);
  ++last_;
  rebuild_pictures();
  farm_->inventory_manager().notify_changed();
}

// With three records, a count of 5 installs all three (index 2) and a count of 0 leaves index -1.
// The subtraction is done in 64 bits because the least int minus one would overflow.
void UnitStorage::set_unit_count_(int n) {
  // Any int from a quest file, the least one too.
  last_ = static_cast<int32_t>(std::clamp<int64_t>(int64_t{n} - 1, -1, record_count() - 1));
  rebuild_pictures();
  // The capacity is taken after the rebuild, so it covers only the units that remain: 30 held
  // items against a capacity of 20 leave 10 to drop.
  const int excess = held_count_() - capacity();
  if (excess > 0) drop_excess_(excess);
  farm_->inventory_manager().notify_changed();
}

void UnitStorage::set_max_unit_count_(int n) {
  // A quest file may ask for a limit below none: it means none, which a saved game can hold.
  max_units_ = std::max(0, n);
  // Lowering the limit below the installed number removes units at once; raising it installs none.
  if (max_units_ < unit_count_()) set_unit_count_(max_units_);
}

// Four places with a limit of 2 give 2; without a limit the number of places decides.
int UnitStorage::max_unit_count_() const { return std::min(record_count(), max_units_); }

// With nothing installed this is the price of record 0; once every place is taken it is 0.
int UnitStorage::next_unit_price_() const {
  const int next = last_ + 1;
  return next >= 0 && next < record_count() ? records_[static_cast<size_t>(next)].price : 0;
}

const StorageUnit& UnitStorage::unit_(int index) const {
  if (index < 0 || index >= record_count()) unit_storage_detail::throw_bad_subscript();
  return records_[static_cast<size_t>(index)];
}

// Changes the record alone. An existing picture keeps its place until the pictures are rebuilt.
void UnitStorage::set_unit_position_(int index, int x, int y) {
  if (index < 0 || index >= record_count()) unit_storage_detail::throw_bad_subscript();
  records_[static_cast<size_t>(index)].position = math::Point2<int>(x, y);
}

// The fill is computed afresh first, so the answer follows the items held now. Unlike the record
// access above, an index without a picture gives 0 and does not throw.
float UnitStorage::unit_fill_(int index) {
  refresh_fill();
  if (index < 0 || index >= picture_count()) return 0.0f;
  return pictures_[static_cast<size_t>(index)]->fill();
}

InventoryManager& UnitStorage::items_() {
  if (Game* game = farm_->game())
    if (InventoryManager* current = game->current_farm_inventory()) return *current;
  return farm_->inventory_manager();
}

}  // namespace quern::fern_hollow
