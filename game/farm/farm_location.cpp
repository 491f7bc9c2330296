// The farm's set-up from its location: the location file (day length, obstacles, storage
// places, the shop's vegetation, the well) and the ridges and bug waves of the game data.
#include <vector>

#include <boost/make_shared.hpp>
#include <pugixml.hpp>

#include "framework/shell/loom_app_base.h"
#include "game/farm/farm.h"
#include "game/farm/items_file.h"
#include "game/farm/obstacle.h"
#include "game/farm/ridge.h"
#include "q/split_list.h"
#include "game/screens/xml_data.h"
#include "q/int_list.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace {
// The fallback screen of 800 by 600 divides evenly by these: 800 / 25 = 32 and 600 / 15 = 40.
constexpr int32_t kCellWidth = 25;
constexpr int32_t kCellHeight = 15;
// Ridges lie beneath everything drawn with them.
constexpr int32_t kRidgeDrawOffset = -10000;

// The first two numbers of the attribute's pair text; a number the text lacks counts 0.
std::vector<int> int_pair(const pugi::xml_node& element, const char* name) {
  std::vector<int> values;
  // A missing attribute reads as an empty text in pugixml, so no presence test is needed before
  // the padding below.
  quern::parse_int_list(values, element.attribute(name).value());
  values.resize(2, 0);
  return values;
}

int int_attribute(const pugi::xml_node& element, const char* name) {
  // The zero stands if read_int stores nothing.
  int value = 0;
  items_file::read_int(element, name, value);
  return value;
}

std::string text_attribute(const pugi::xml_node& element, const char* name) {
  std::string value;
  items_file::read_text(element, name, value);
  return value;
}

void add_storage_records(UnitStorage& storage, const pugi::xml_node& list) {
  for (pugi::xml_node unit = list.first_child(); unit; unit = unit.next_sibling()) {
    // Comments and plain text between the elements are nodes too, and are passed over.
    if (unit.type() != pugi::node_element) continue;
    // Object, position and progress_height are required, and a unit lacking one is skipped whole.
    // Capacity and price are optional and go through int_attribute without a test.
    if (!unit.attribute("object") || !unit.attribute("position") || !unit.attribute("progress_height")) continue;
    const std::vector<int> position = int_pair(unit, "position");
    storage.add_record(text_attribute(unit, "object"), math::Point2<int>(position[0], position[1]),
                       int_attribute(unit, "progress_height"), int_attribute(unit, "capacity"),
                       int_attribute(unit, "price"));
  }
}
}  // namespace

// Builds the obstacle and no more: putting it in a list or map and marking its cells is up to the
// caller.
boost::shared_ptr<Obstacle> Farm::make_obstacle(const pugi::xml_node& element) {
  math::Point2<int> position(0, 0);
  math::Dimensions2<int> dimensions(0, 0);
  // Position and dimensions count as a pair: if either is missing, both stay zero.
  if (element.attribute("position") && element.attribute("dimensions")) {
    const std::vector<int> p = int_pair(element, "position");
    const std::vector<int> d = int_pair(element, "dimensions");
    position = math::Point2<int>(p[0], p[1]);
    dimensions = math::Dimensions2<int>(d[0], d[1]);
  }
  math::Vector2<int> image_offset(0, 0);
  std::vector<int> offset;
  quern::parse_int_list(offset, element.attribute("image_offset").value());
  // Unlike int_pair, this wants exactly two numbers; with one or three the offset stays (0, 0).
  if (offset.size() == 2) image_offset = math::Vector2<int>(offset[0], offset[1]);
  auto obstacle = boost::make_shared<Obstacle>(position, dimensions, text_attribute(element, "image"), image_offset);
  if (element.attribute("draw_priority_offset")) obstacle->set_draw_offset(int_attribute(element, "draw_priority_offset"));
  return obstacle;
}

// Appends without clearing, so the caller must begin with an empty list. The cells marked here
// last until the next reset_way_map_, after which rebuild_obstacles marks them again from the
// location file.
void Farm::load_obstacles_(const pugi::xml_node& farm) {
  for (pugi::xml_node element = farm.child("obstacle"); element; element = element.next_sibling("obstacle")) {
    boost::shared_ptr<Obstacle> obstacle = make_obstacle(element);
    obstacles_.push_back(obstacle);
    way_map_.occupy_rect(obstacle->position().x, obstacle->position().y, obstacle->dimensions().width,
                         obstacle->dimensions().height);
  }
}

// Reads ridge_1 to ridge_N of the group into the list. With install the ridges also block their
// cells and count as installed; without it they are made and attached but take no ground.
void Farm::load_ridges_(const std::string& group, Ridges& into, bool install) {
  quern::loom::LoomPropertyHolder holder(group, quern::loom::kCommonPropertyManagerId);
  // A group at the start falls back to three ridges when it gives no count, the other kind to
  // none.
  const int count = holder.property("ridges_count", install ? 3 : 0, nullptr);
  for (int n = 1; n <= count; ++n) {
    auto obstacle = boost::make_shared<Obstacle>(math::Point2<int>(0, 0), math::Dimensions2<int>(50, 50), "",
                                                 math::Vector2<int>(0, 0));
    obstacle->set_draw_offset(kRidgeDrawOffset);
    auto ridge = boost::make_shared<Ridge>(math::Point2<int>(0, 0), math::Dimensions2<int>(50, 50), obstacle,
                                           group + "/ridge_" + std::to_string(n));
    ridge->attach(this, way_map_, name_);
    into.push_back(ridge);
    if (!install) continue;
    // The rectangle is asked of the obstacle after attach(), not taken from the starting values
    // above, so the cells blocked match the place it has by then.
    way_map_.occupy_rect(obstacle->position().x, obstacle->position().y, obstacle->dimensions().width,
                         obstacle->dimensions().height);
    ridge->set_installed(true);
  }
}

// Sizes the grid to the running application, or to 800 by 600 without one. Marks made before this
// belong to the old grid, so whatever blocks ground has to be marked again.
void Farm::reset_way_map_() {
  const Loom::LoomAppBase* app = Loom::CurrentApp;
  way_map_.reset(app ? app->mWidth : 800, app ? app->mHeight : 600, kCellWidth, kCellHeight);
}

// Gives a null node when the location has no file. Children of a null pugixml node are null as
// well, so loops over them simply do not run.
pugi::xml_node Farm::location_farm_() const {
  quern::loom::xml::PugiXmlNodeReader* location = location_xml(name_);
  return location ? quern::loom::xml::element_by_path(location->root(), "farm") : pugi::xml_node();
}

// Sets up a farm for a location. The grid is reset before obstacles and ridges mark it, and name_
// is set before location_farm_ and bind_bouquet_set_, which build their lookups from it.
void Farm::load_location_(const std::string& name) {
  reset_way_map_();
  name_ = name;
  obstacles_.clear();
  ridges_.clear();
  not_installed_ridges_.clear();
  water_storage_.clear();
  product_storage_.clear();
  reserved_a_ = reserved_b_ = 0;

  const pugi::xml_node farm = location_farm_();
  if (farm) {
    if (farm.attribute("time")) {
      float time = 0.0f;
      items_file::read_time(farm, "time", time);
      // A newly loaded farm has its whole day ahead, so both values start equal.
      day_length_ = time_left_ = time;
    }
    // Plain obstacles get a pass of their own; the loop below has no branch for them and ignores
    // names it does not know.
    load_obstacles_(farm);
    for (pugi::xml_node element = farm.first_child(); element; element = element.next_sibling()) {
      if (element.type() != pugi::node_element) continue;
      const std::string kind = element.name();
      if (kind == "dynamic_obstacle") {
        // Filed by name without marking the grid. A later element with the same name replaces the
        // earlier one.
        if (element.attribute("name")) dynamic_obstacles_[text_attribute(element, "name")] = make_obstacle(element);
      } else if (kind == "water_storage") {
        add_storage_records(water_storage_, element);
      } else if (kind == "product_storage") {
        add_storage_records(product_storage_, element);
      } else if (kind == "buy_vegetation_set") {
        if (element.attribute("vegetations")) {
          std::vector<std::string> names;
          split_list(names, text_attribute(element, "vegetations"));
          // Replaces the whole list instead of adding to it.
          buy_vegetation_set_.assign(names.begin(), names.end());
        }
      } else if (kind == "well_object") {
        if (element.attribute("well")) well_name_ = text_attribute(element, "well");
        if (element.attribute("pail")) pail_name_ = text_attribute(element, "pail");
      }
    }
  }

  const std::string ridges = "root/locations/" + name + "/farm/ridges/";
  load_ridges_(ridges + "at_start", ridges_, true);
  load_ridges_(ridges + "not_installed", not_installed_ridges_, false);
  bug_arriver_.load();
  bind_bouquet_set_();
  // Each store begins with one unit, added after the loop above has given it the location's
  // records.
  water_storage_.add_barrel();
  product_storage_.add_box();
}

}  // namespace quern::fern_hollow
