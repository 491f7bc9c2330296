// The farm's saved record and the rebuild of what it does not hold.
#include "game/farm/saved_values.h"
#include "game/farm/farm_record.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <pugixml.hpp>

#include "game/farm/bug.h"
#include "game/farm/farm.h"
#include "game/farm/items_file.h"
#include "game/farm/obstacle.h"
#include "game/farm/product.h"
#include "game/farm/quest_item.h"
#include "game/farm/ridge.h"
#include "game/farm/vegetation.h"
#include "q/io/containers.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/io/ptr_io.h"
#include "q/int_list.h"

namespace quern::fern_hollow {

namespace {
// Leads the record, and read() decides by it which fields to expect. A change of layout needs a
// higher number here and a version test there.
constexpr int32_t kFarmRecordVersion = 6;

bool failed(const io::Stream& stream) { return io::detail::failed(stream); }

// A location file's number pair; (0, 0) without the attribute, 0 for a number it lacks.
std::vector<int> number_pair(const pugi::xml_node& element, const char* name) {
  std::vector<int> values;
  quern::parse_int_list(values, element.attribute(name).value());
  values.resize(2, 0);
  return values;
}

// A plain int32 count; a negative one means a damaged record.
int32_t read_plain_count(io::IStream& in) {
  // A failed read gives 0, so the callers' loops do not start on a meaningless count.
  int32_t count = 0;
  in >> count;
  if (failed(in)) return 0;
  if (count < 0) {
    // Marking the stream as failed also ends the later loops that test it, not just the one this
    // count was for.
    in.add_state(io::Stream::fail);
    return 0;
  }
  return saved::in_range<int32_t>(count, 0, saved::kCountLimit, "farm record count");
}

// The count goes out as a plain int32, which read_counted_records takes back through
// read_plain_count.
template <class Record>
void write_counted_records(io::OStream& out, const std::list<boost::shared_ptr<Record>>& records) {
  out << static_cast<int32_t>(records.size());
  for (const auto& record : records) {
    if (failed(out)) return;
    record->write(out);
  }
}

// Replaces the list. The maker is passed in because a Bug is built with its farm and a Ridge with
// nothing. If the stream fails midway, the record being read is still added, so the list may end
// with a partly read one.
template <class Record, class Make>
void read_counted_records(io::IStream& in, std::list<boost::shared_ptr<Record>>& records, Make make) {
  records.clear();
  const int32_t count = read_plain_count(in);
  for (int32_t i = 0; i < count && !failed(in); ++i) {
    boost::shared_ptr<Record> record = make();
    record->read(in);
    records.push_back(record);
  }
}

// The record of a well this program cannot make: read past, so the rest of the farm still reads.
void skip_well_record(io::IStream& in) {
  // The values taken here, one number, a text and six more numbers, must match what a well control
  // writes, or everything after it is read out of step.
  int32_t word = 0;
  std::string pail;
  in >> word >> pail;
  for (int i = 0; i < 6; ++i) in >> word;
}

// The obstacle lists of records before version 5; the location's file holds them now.
void skip_old_obstacle_lists(io::IStream& in) {
  const int32_t obstacles = read_plain_count(in);
  // A temporary obstacle reads its own record, which moves the stream on by the right amount, and
  // is then dropped.
  for (int32_t i = 0; i < obstacles && !failed(in); ++i) Obstacle().read(in);
  const int32_t named = read_plain_count(in);
  for (int32_t i = 0; i < named && !failed(in); ++i) {
    std::string name;
    in >> name;
    Obstacle().read(in);
  }
}
}  // namespace

// The order of these writes is the format itself: read() takes the fields back in the same
// sequence, so neither side can be reordered alone.
void write(io::OStream& out, const Farm& farm) {
  out << kFarmRecordVersion << farm.name_ << farm.day_length_ << farm.time_left_ << farm.reserved_a_ << farm.reserved_b_;
  io::write_element(out, farm.bouquets_);
  out << farm.next_bouquet_;
  farm.bug_arriver_.write(out);
  farm.inventory_manager_.write(out);
  farm.controllers_.write(out);
  io::write_element(out, farm.flying_products_);
  farm.water_storage_.write(out);
  farm.product_storage_.write(out);
  // An item its drop controller still carries went out with the controllers: this refers to it.
  if (io::detail::write_count(out, farm.dropped_items_.size())) {
    for (const auto& [mark, item] : farm.dropped_items_) {
      if (failed(out)) break;
      out << mark;
      io::write_shared_ptr(out, InventoryItemPtr(item));
    }
  }
  out << farm.weather_chosen_ << farm.weather_;
  io::write_element(out, farm.buy_vegetation_set_);
  out << farm.buy_well_enabled_ << farm.buy_water_enabled_ << farm.manual_work_enabled_;
  // The flag tells read() whether a well record follows.
  out << static_cast<bool>(farm.well_control_);
  if (farm.well_control_) farm.well_control_->write(out);
  write_counted_records(out, farm.bugs_);
  write_counted_records(out, farm.ridges_);
  write_counted_records(out, farm.not_installed_ridges_);
  write_counted_records(out, farm.hidden_ridges_);
}

// Takes the fields in the order write() gave them, with older layouts handled by version, then
// ties the parts to the farm and rebuilds what comes from the location. The rebuilding stays last,
// as it works on the ridges, stores and well just read.
void read(io::IStream& in, Farm& farm) {
  int32_t version = 0;
  in >> version >> farm.name_ >> farm.day_length_ >> farm.time_left_ >> farm.reserved_a_ >> farm.reserved_b_;
  saved::time(farm.day_length_, "farm day length");
  saved::time(farm.time_left_, "farm time left");
  // Records before version 6 hold a walk grid here. It is read into a temporary to get past it,
  // since rebuild_obstacles makes a new one.
  if (version < 6) WayMap().read(in);

  io::read_element(in, farm.bouquets_);
  in >> farm.next_bouquet_;
  saved::in_range<int32_t>(farm.next_bouquet_, 0, INT32_MAX, "next bouquet");
  farm.bug_arriver_.read(in);
  farm.inventory_manager_.read(in);
  farm.controllers_.read(in);
  io::read_element(in, farm.flying_products_);
  farm.water_storage_.read(in);
  farm.product_storage_.read(in);
  farm.dropped_items_.clear();
  const uint32_t dropped = io::detail::read_count(in, false);
  for (uint32_t i = 0; i < dropped && !failed(in); ++i) {
    int32_t mark = -1;
    InventoryItemPtr item;
    in >> mark;
    io::read_shared_ptr(in, item);
    auto quest_item = boost::dynamic_pointer_cast<QuestItem>(item);
    // Another kind of item where a quest item belongs means a damaged record.
    if (item && !quest_item) in.add_state(io::Stream::fail);
    // A null item is left out without failing the stream, so the map holds no null entries and
    // mark_ground_objects_ can use each item unchecked.
    if (quest_item) farm.dropped_items_[mark] = quest_item;
  }
  in >> farm.weather_chosen_ >> farm.weather_;
  // Sunny, cloudy or rainy: the weather tables have three rows.
  saved::in_range<int32_t>(farm.weather_, 0, 2, "farm weather");
  io::read_element(in, farm.buy_vegetation_set_);

  // A field newer than the record keeps the value the farm already had. A version 3 record, for
  // example, gives the first two flags and leaves manual_work_enabled_ alone.
  if (version >= 1) in >> farm.buy_well_enabled_;
  if (version >= 3) in >> farm.buy_water_enabled_;
  if (version >= 4) in >> farm.manual_work_enabled_;
  bool has_well = false;
  in >> has_well;
  if (has_well && !failed(in)) {
    std::unique_ptr<WellControl> well = well_control_reader_maker().make(farm);
    if (well) {
      // The control is handed to the farm before it reads its record, so it is already in place
      // while reading.
      farm.set_well_control(std::move(well));
      farm.well_control_->read(in);
    } else {
      skip_well_record(in);
    }
  }

  read_counted_records(in, farm.bugs_, [&farm] { return boost::shared_ptr<Bug>(new Bug(&farm)); });
  // Old records keep their obstacle lists between the bugs and the ridges, so they have to be
  // skipped at exactly this point.
  if (version < 5) {
    skip_old_obstacle_lists(in);
    farm.obstacles_.clear();
    farm.dynamic_obstacles_.clear();
  }
  const auto new_ridge = [] { return boost::shared_ptr<Ridge>(new Ridge()); };
  read_counted_records(in, farm.ridges_, new_ridge);
  read_counted_records(in, farm.not_installed_ridges_, new_ridge);
  farm.hidden_ridges_.clear();
  // Versions 0 and 1 have no hidden ridges, and the list cleared above stays empty.
  if (version >= 2) read_counted_records(in, farm.hidden_ridges_, new_ridge);

  for (const auto& ridge : farm.ridges_) {
    ridge->attach(&farm, farm.way_map_, farm.name_);
    // The vegetation gets a plain pointer back to its ridge, so the ridge must outlive it.
    if (ridge->vegetation()) ridge->vegetation()->set_ridge(ridge.get());
  }
  for (const auto& ridge : farm.not_installed_ridges_) ridge->attach(&farm, farm.way_map_, farm.name_);
  for (const auto& ridge : farm.hidden_ridges_) ridge->attach(&farm, farm.way_map_, farm.name_);

  // The read slots stay; binding adds only the slots the definitions still lack.
  farm.rebinding_bouquets_ = true;
  farm.bind_bouquet_set_();
  farm.rebinding_bouquets_ = false;

  const pugi::xml_node location = farm.location_farm_();
  float time = 0.0f;
  // The location's day length takes the place of the saved one, so a changed location file also
  // reaches old games.
  if (location && items_file::read_time(location, "time", time)) farm.day_length_ = time;
  if (location) farm.load_obstacles_(location);
  // Keeps the time left within the day: with 200 left and a file that says 180, the day becomes
  // 200.
  if (farm.day_length_ < farm.time_left_) farm.day_length_ = farm.time_left_;

  farm.rebuild_obstacles();
  // Comes after the rebuild, because marks taken earlier would be lost with the old grid.
  farm.mark_ground_objects_();
}

// Empties the grid and marks again everything that blocks it: plain and dynamic obstacles, stores,
// installed ridges and the well. Plain obstacles are taken straight from the location file, and
// obstacles_ is left alone.
void Farm::rebuild_obstacles() {
  reset_way_map_();
  const pugi::xml_node farm = location_farm_();
  for (pugi::xml_node element = farm.child("obstacle"); element; element = element.next_sibling("obstacle")) {
    const std::vector<int> position = number_pair(element, "position");
    const std::vector<int> size = number_pair(element, "dimensions");
    // An obstacle without a real area blocks nothing.
    if (size[0] > 0 && size[1] > 0) way_map_.occupy_rect(position[0], position[1], size[0], size[1]);
  }
  for (pugi::xml_node element = farm.child("dynamic_obstacle"); element;
       element = element.next_sibling("dynamic_obstacle")) {
    const boost::shared_ptr<Obstacle> obstacle = make_obstacle(element);
    if (!element.attribute("name")) continue;
    std::string name;
    items_file::read_text(element, "name", name);
    // The old obstacle is hidden before its entry is replaced, and the answer tells whether the
    // new one has to be shown again in its place.
    const bool shown = hide_dynamic_obstacle(name);
    dynamic_obstacles_[name] = obstacle;
    if (shown) show_dynamic_obstacle(name);
    // Handles an obstacle that goes over to another name. With name a and removed b, a shown a
    // ends as b shown on the same obstacle; an a that was not shown adds no b. Either way a leaves
    // the map.
    if (!element.attribute("removed")) continue;
    if (shown) {
      std::string removed;
      items_file::read_text(element, "removed", removed);
      hide_dynamic_obstacle(name);
      dynamic_obstacles_[removed] = obstacle;
      show_dynamic_obstacle(removed);
    }
    dynamic_obstacles_.erase(name);
  }
  for (pugi::xml_node well = farm.child("well_object"); well; well = well.next_sibling("well_object")) {
    // A missing attribute keeps the name known so far. Both names are needed below to show the
    // well.
    if (well.attribute("well")) items_file::read_text(well, "well", well_name_);
    if (well.attribute("pail")) items_file::read_text(well, "pail", pail_name_);
  }
  water_storage_.install_obstacles();
  product_storage_.install_obstacles();
  // Ridges not installed or hidden are left out, so their ground stays free.
  for (const auto& ridge : ridges_) {
    const Obstacle* obstacle = ridge->obstacle().get();
    if (obstacle)
      way_map_.occupy_rect(obstacle->position().x, obstacle->position().y, obstacle->dimensions().width,
                           obstacle->dimensions().height);
  }
  // The well and its pail are shown by name, so this has to follow the loop that fills
  // dynamic_obstacles_.
  if (well_control_ && !well_name_.empty()) {
    show_dynamic_obstacle(pail_name_);
    show_dynamic_obstacle(well_name_);
  }
}

// The saved mark ids belong to the grid the farm was saved with: what lies on the ground takes
// fresh marks of the rebuilt grid. An object whose cell is taken keeps a key no mark uses, so
// releasing it frees nothing. Bugs mark again on their first step.
void Farm::mark_ground_objects_() {
  for (FlyingProduct& flying : flying_products_) {
    Product* product = flying.product().get();
    // An entry without a product is marked with radius 0.
    const int32_t radius = product ? product->radius(product->name()) : 0;
    const math::Point2<float>& at = flying.position();
    // Adding 0.5 before the cut rounds to the nearest whole position: 12.6 becomes 13.
    flying.set_grid_mark(way_map_.occupy_around(static_cast<int32_t>(at.x + 0.5f), static_cast<int32_t>(at.y + 0.5f),
                                                radius));
  }
  // The marks are the keys, so the map is built anew on the side and swapped in at the end;
  // changing keys during the walk would disturb it.
  DroppedItems marked;
  // -1 is the grid's answer for no mark, so the spare keys start below it. Two items without a
  // cell get -2 and -3, and neither overwrites the other.
  int32_t unmarked = -2;
  for (const auto& entry : dropped_items_) {
    const boost::shared_ptr<QuestItem>& item = entry.second;
    const int32_t mark = way_map_.occupy_around(item->position().x, item->position().y, item->pick_radius());
    marked[mark == -1 ? unmarked-- : mark] = item;
  }
  dropped_items_.swap(marked);
}

}  // namespace quern::fern_hollow
