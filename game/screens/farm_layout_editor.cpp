/*
 * Turns the shop's input into changes of the farm, its walk grid and the location's file.
 * handle_event() sorts the events: a press picks an obstacle, barrel or box, moves then drag what
 * was picked, and keys switch the modes or add and delete obstacles. Objects change in memory
 * first, then edit_location_file_() repeats the change in the XML, finding obstacles by their old
 * rectangle and units by their index. draw() reads the same selection and mode fields, so the
 * marks follow the last press.
 */
#include "game/screens/farm_layout_editor.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <vector>

#include <boost/make_shared.hpp>
#include <pugixml.hpp>

#include "framework/media/color.h"
#include "framework/media/graphics.h"
#include "framework/media/sys_font.h"
#include "framework/shell/loom_app_base.h"
#include "game/farm/control_makers.h"
#include "game/farm/farm.h"
#include "game/farm/obstacle.h"
#include "game/farm/ridge.h"
#include "game/farm/vegetation.h"
#include "game/progress/config_values.h"
#include "game/progress/game.h"
#include "game/screens/paths.h"
#include "q/int_list.h"
#include "q/log.h"
#include "q/text.h"
#include "src/quern/loom/file_exists.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/sys_font_cache.h"
#include "src/quern/loom/properties/value_text.h"
#include "src/quern/loom/pugi_xml_node_reader.h"

namespace quern::fern_hollow {

namespace {

using EditorPoint = math::Point2<int>;
using EditorSize = math::Dimensions2<int>;

// Sets a drawing colour for one scope and puts the earlier one back at its end. Copying is off
// because a copy would restore the colour a second time.
class LayoutEditorColour {
 public:
  LayoutEditorColour(Loom::Graphics* g, const Loom::Color& colour) : g_(g), saved_(g->GetColor()) {
    g->SetColor(colour);
  }
  ~LayoutEditorColour() { g_->SetColor(saved_); }
  LayoutEditorColour(const LayoutEditorColour&) = delete;
  LayoutEditorColour& operator=(const LayoutEditorColour&) = delete;

 private:
  Loom::Graphics* g_;
  Loom::Color saved_;
};

// The right and bottom edges are outside: a rectangle at 10 with width 100 covers x from 10 to
// 109. A zero size contains no point.
bool layout_editor_inside(const EditorPoint& p, const EditorPoint& at, const EditorSize& size) {
  return p.x >= at.x && p.x < at.x + size.width && p.y >= at.y && p.y < at.y + size.height;
}

// Two numbers of a "x; y" attribute; what is missing counts 0.
EditorPoint layout_editor_pair(const pugi::xml_node& element, const char* name) {
  std::vector<int> values;
  parse_int_list(values, element.attribute(name).value());
  // Also drops numbers after the second, so both reads below stay in range whatever the text held.
  values.resize(2, 0);
  return EditorPoint(values[0], values[1]);
}

// Changes an attribute that is already there and adds none. On a null element the lookup gives a
// null attribute, so nothing happens.
void layout_editor_set_pair(pugi::xml_node& element, const char* name, int first, int second) {
  if (pugi::xml_attribute attribute = element.attribute(name))
    attribute.set_value(quern::properties::int_pair_to_text(first, second).c_str());
}

// The rectangle is what identifies an obstacle in the file, so callers must pass the one the file
// still holds, from before the change.
bool layout_editor_same_rectangle(const pugi::xml_node& element, const EditorPoint& position, const EditorSize& dimensions) {
  const EditorPoint p = layout_editor_pair(element, "position");
  const EditorPoint d = layout_editor_pair(element, "dimensions");
  return p.x == position.x && p.y == position.y && d.x == dimensions.width && d.y == dimensions.height;
}

// Counts elements only, so comments and text between them do not shift the index. An index past
// the end gives a null node.
pugi::xml_node layout_editor_child_element(const pugi::xml_node& parent, int index) {
  int n = 0;
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    if (n++ == index) return child;
  }
  return pugi::xml_node();
}

// Large enough that names are never cut at the obstacle's edge.
Loom::Rect layout_editor_no_clip() {
  const Loom::LoomAppBase* app = Loom::CurrentApp;
  return Loom::Rect(0, 0, app ? app->mWidth : 800, app ? app->mHeight : 600);
}

const Loom::Color kLayoutEditorWhite(255, 255, 255, 255);
const Loom::Color kLayoutEditorBlack(0, 0, 0, 255);
const Loom::Color kLayoutEditorYellow(255, 255, 0, 255);

}  // namespace

FarmLayoutEditor::FarmLayoutEditor(Game* game, const std::string& location) : game_(game), location_(location) {}

// Asked anew on each use, so the editor follows a change of the current farm. The pointer is not
// owned and may be null.
Farm* FarmLayoutEditor::farm_() const { return game_ ? game_->current_farm().get() : nullptr; }

void FarmLayoutEditor::handle_event(const quern::loom::events::Event& event, bool& dragging, bool& resizing) {
  namespace ql = quern::loom;
  if (const auto* press = dynamic_cast<const ql::SelectPressEvent*>(&event)) {
    // Set before the cheats test, so the handler's flag follows the button even when the editor is
    // off.
    dragging = true;
    if (!cheats_enabled()) return;
    // Cleared before the hit test, so a press on empty ground deselects. A release does not clear
    // them: the last picked object stays marked until the next press.
    selected_obstacle_.reset();
    dragged_barrel_ = dragged_box_ = -1;
    if (const EditorPoint* at = press->position()) press_(*at, resizing);
    return;
  }
  if (dynamic_cast<const ql::SelectReleaseEvent*>(&event)) {
    dragging = false;
    resizing = false;
    return;
  }
  if (const auto* move = dynamic_cast<const ql::PositionEvent*>(&event)) {
    // Picking works without editing mode, but dragging needs it.
    if (cheats_enabled() && editing_ && dragging) move_(move->offset(), resizing);
    return;
  }
  if (const auto* key = dynamic_cast<const ql::KeyPressEvent*>(&event)) {
    if (cheats_enabled()) key_(key->key(), key->is_key_down(kControlKey));
  }
}

// Obstacles are tried first while they are shown, then barrels, then boxes, and the first hit ends
// the search. At most one of the three is therefore picked, which move_() relies on to shift a
// single object.
void FarmLayoutEditor::press_(const EditorPoint& at, bool& resizing) {
  Farm* farm = farm_();
  if (!farm) return;
  if (editing_ && obstacle_mode_) {
    for (const auto& obstacle : farm->obstacles()) {
      if (!layout_editor_inside(at, obstacle->position(), obstacle->dimensions())) continue;
      selected_obstacle_ = obstacle;
      // An obstacle at (0, 0) of 100 by 100 has its handle at (90, 90), covering 90 to 99 both
      // ways. A press there resizes; elsewhere in the rectangle it moves the obstacle.
      const EditorPoint corner(obstacle->position().x + obstacle->dimensions().width - kHandleSize,
                         obstacle->position().y + obstacle->dimensions().height - kHandleSize);
      resizing = layout_editor_inside(at, corner, EditorSize(kHandleSize, kHandleSize));
      return;
    }
  }
  WaterStorage& water = farm->water_storage();
  // last_barrel() is an index, not a count, hence the <=; the boxes below work the same way.
  for (int i = 0; i <= water.last_barrel(); ++i) {
    if (!layout_editor_inside(at, water.barrel_position(i), water.last_picture_size())) continue;
    dragged_barrel_ = i;
    return;
  }
  ProductStorage& products = farm->product_storage();
  for (int i = 0; i <= products.last_box(); ++i) {
    if (!layout_editor_inside(at, products.box_position(i), products.last_picture_size())) continue;
    dragged_box_ = i;
    return;
  }
}

// d is the offset carried by one move event, added to the current place. Each event also rewrites
// the file, so memory and file advance together during a drag.
void FarmLayoutEditor::move_(const EditorPoint& d, bool resizing) {
  Farm* farm = farm_();
  if (!farm) return;
  if (dragged_barrel_ != -1) {
    WaterStorage& water = farm->water_storage();
    const int i = dragged_barrel_;
    drag_unit_(water, water.barrel_position(i), d, [&](const EditorPoint& p) { water.set_barrel_position(i, p.x, p.y); },
               "water_storage", i);
  }
  if (dragged_box_ != -1) {
    ProductStorage& products = farm->product_storage();
    const int i = dragged_box_;
    drag_unit_(products, products.box_position(i), d, [&](const EditorPoint& p) { products.set_box_position(i, p.x, p.y); },
               "product_storage", i);
  }
  if (selected_obstacle_ && obstacle_mode_) {
    Obstacle& obstacle = *selected_obstacle_;
    // Kept from before the change for two uses: freeing the old cells of the grid and finding the
    // element in the file, which still has the old numbers.
    const EditorPoint old_position = obstacle.position();
    const EditorSize old_dimensions = obstacle.dimensions();
    WayMap& grid = farm->way_map();
    grid.release_rect(old_position.x, old_position.y, old_dimensions.width, old_dimensions.height);
    // Resizing keeps the top left corner: 100 by 100 dragged by (5, -3) becomes 105 by 97.
    // Otherwise the size stays and the corner moves.
    if (resizing)
      obstacle.set_dimensions(EditorSize(old_dimensions.width + d.x, old_dimensions.height + d.y));
    else
      obstacle.set_position(EditorPoint(old_position.x + d.x, old_position.y + d.y));
    const EditorPoint p = obstacle.position();
    const EditorSize s = obstacle.dimensions();
    grid.occupy_rect(p.x, p.y, s.width, s.height);
    edit_location_file_([&](pugi::xml_node farm_element) {
      for (pugi::xml_node child = farm_element.first_child(); child; child = child.next_sibling()) {
        const std::string name = child.name();
        // Both kinds can be dragged, so both are searched; delete_selected_obstacle_() looks for
        // the plain kind alone.
        if (name != "obstacle" && name != "dynamic_obstacle") continue;
        if (!layout_editor_same_rectangle(child, old_position, old_dimensions)) continue;
        layout_editor_set_pair(child, "position", p.x, p.y);
        layout_editor_set_pair(child, "dimensions", s.width, s.height);
      }
    });
  }
}

// place hides which storage is being changed. The same moved point goes to the record and to the
// file, so the two cannot drift apart by rounding or by a second addition.
void FarmLayoutEditor::drag_unit_(UnitStorage& storage, const EditorPoint& at, const EditorPoint& d,
                                  const std::function<void(const EditorPoint&)>& place, const char* list, int index) {
  const EditorPoint moved(at.x + d.x, at.y + d.y);
  place(moved);
  storage.rebuild_pictures();
  write_unit_position_(list, index, moved);
}

void FarmLayoutEditor::key_(int key, bool control_down) {
  switch (key) {
    case kEditKey:
      if (!control_down) return;
      editing_ = !editing_;
      // Entering switches both views on and leaving switches both off, whatever O and W had set
      // before.
      obstacle_mode_ = show_walk_grid_ = editing_;
      if (!editing_) selected_obstacle_.reset();
      return;
    case kObstaclesKey:
      obstacle_mode_ = !obstacle_mode_;
      // Dropped in both directions, so no obstacle stays selected while the obstacles are hidden.
      selected_obstacle_.reset();
      return;
    case kWalkGridKey:
      show_walk_grid_ = !show_walk_grid_;
      return;
    case kInsertKey:
      if (editing_ && obstacle_mode_) insert_obstacle_();
      return;
    case kDeleteKey:
      if (selected_obstacle_ && obstacle_mode_ && editing_) delete_selected_obstacle_();
      return;
    default:
      return;
  }
}

// The new obstacle starts at the top left corner, 100 by 100, and goes into the list, the grid and
// the file with the same numbers. That equality lets a later drag find its element. It is not
// selected; a press must pick it first.
void FarmLayoutEditor::insert_obstacle_() {
  Farm* farm = farm_();
  if (!farm) return;
  const EditorPoint position(0, 0);
  const EditorSize dimensions(100, 100);
  farm->obstacles().push_back(boost::make_shared<Obstacle>(position, dimensions, "", math::Vector2<int>(0, 0)));
  farm->way_map().occupy_rect(position.x, position.y, dimensions.width, dimensions.height);
  edit_location_file_([&](pugi::xml_node farm_element) {
    // The attributes are appended here because layout_editor_set_pair() would skip them on a new
    // element.
    pugi::xml_node added = farm_element.append_child("obstacle");
    added.append_attribute("position").set_value(
        quern::properties::int_pair_to_text(position.x, position.y).c_str());
    added.append_attribute("dimensions").set_value(
        quern::properties::int_pair_to_text(dimensions.width, dimensions.height).c_str());
  });
}

void FarmLayoutEditor::delete_selected_obstacle_() {
  Farm* farm = farm_();
  if (!farm) return;
  // Obstacles kept under a name come and go with the storages and the well.
  if (!farm->dynamic_obstacle_name(selected_obstacle_.get()).empty()) return;
  // Copied while the obstacle is still held; the grid and the file both need the rectangle after
  // it has left the list.
  const EditorPoint p = selected_obstacle_->position();
  const EditorSize s = selected_obstacle_->dimensions();
  farm->way_map().release_rect(p.x, p.y, s.width, s.height);
  farm->obstacles().remove(selected_obstacle_);
  edit_location_file_([&](pugi::xml_node farm_element) {
    for (pugi::xml_node child = farm_element.first_child(); child;) {
      if (std::string(child.name()) == "obstacle" && layout_editor_same_rectangle(child, p, s)) {
        farm_element.remove_child(child);
        child = farm_element.first_child().next_sibling();
      } else {
        child = child.next_sibling();
      }
    }
  });
  selected_obstacle_.reset();
}

// Every call loads the file afresh, applies one change and saves, so no document is kept between
// edits. All the early returns come before the save, and the farm in memory has already changed by
// then.
template <class Change>
void FarmLayoutEditor::edit_location_file_(Change change) {
  namespace qx = quern::loom::xml;
  const std::string path = location_file_path(location_);
  // A missing or unreadable file would be replaced by an empty document: the farm's whole
  // layout lost. Such a file is left as it is.
  if (!quern::loom::file_exists(path)) {
    log_warning << "Layout editor: " << path << " is missing; the change stays in memory";
    return;
  }
  qx::PugiXmlNodeReader document;
  try {
    document.load(path);
  } catch (const std::exception& error) {
    log_warning << "Layout editor: " << path << " cannot be read (" << error.what()
                << "); the change stays in memory";
    return;
  }
  // The change works on the "farm" element, not on the document's root.
  change(qx::element_by_path(document.root(), "farm"));
  if (!qx::save_document(document, path)) log_warning << "Layout editor: " << path << " cannot be written";
}

// The index is the storage's own, so the elements in the list must stand in the same order as the
// barrels or boxes.
void FarmLayoutEditor::write_unit_position_(const char* list, int index, const EditorPoint& position) {
  edit_location_file_([&](pugi::xml_node farm_element) {
    pugi::xml_node unit = layout_editor_child_element(farm_element.child(list), index);
    layout_editor_set_pair(unit, "position", position.x, position.y);
  });
}

// Later layers cover earlier ones: objects, grid, obstacles, selection, then the picked unit. The
// label comes before the farm test and so shows even without a farm.
void FarmLayoutEditor::draw(Loom::Graphics* g) {
  if (!cheats_enabled() || !editing_) return;
  std::shared_ptr<Loom::SysFont> font = SysFontCache::instance().font("Arial", 12);
  font->DrawString(g, 0, font->GetAscent(), L"Editing mode", kLayoutEditorWhite, layout_editor_no_clip());
  if (!farm_()) return;
  draw_objects_(g);
  if (show_walk_grid_) draw_walk_grid_(g);
  if (obstacle_mode_) {
    draw_obstacles_(g);
    if (selected_obstacle_) draw_selection_(g);
  }
  draw_dragged_unit_(g);
}

// Gathers everything first and sorts it by draw order, so objects of different kinds overlap
// correctly instead of being layered kind by kind.
void FarmLayoutEditor::draw_objects_(Loom::Graphics* g) {
  Farm& farm = *farm_();
  std::vector<Farm::DrawItem> items;
  auto add = [&items](VisualObject* object) {
    // The pointer is captured by value because the parameter is gone when the item is drawn. The
    // items live only within this call, so the raw pointers need not own anything.
    items.push_back({object->draw_order(), [object](Loom::Graphics* graphics) { object->draw(graphics); }});
  };
  // The well has its own entry because it is drawn through draw_on_field() rather than draw().
  if (WellControl* well = farm.well_control())
    items.push_back({well->draw_order(), [well](Loom::Graphics* graphics) { well->draw_on_field(graphics); }});
  for (const auto& obstacle : farm.obstacles()) add(obstacle.get());
  for (const auto& ridge : farm.ridges()) {
    if (ridge->obstacle()) add(ridge->obstacle().get());
    if (ridge->vegetation()) add(ridge->vegetation().get());
  }
  add(&farm.water_storage());
  add(&farm.product_storage());
  Farm::sort_for_drawing(items);
  for (const Farm::DrawItem& item : items) item.draw(g);
}

void FarmLayoutEditor::draw_walk_grid_(Loom::Graphics* g) {
  LayoutEditorColour dark_red(g, Loom::Color(125, 0, 0));
  const WayMap& grid = farm_()->way_map();
  for (int x = 0; x < grid.size_x(); ++x) {
    for (int y = 0; y < grid.size_y(); ++y) {
      if (!grid.is_free(x, y)) continue;
      const EditorPoint from = grid.cell_position(x, y);
      // Four of the eight neighbours are enough, as the other four draw the link from their side.
      // The line between (2, 3) and (3, 3) comes from (3, 3) alone, so no link is drawn twice.
      const int neighbours[4][2] = {{x - 1, y}, {x - 1, y + 1}, {x, y + 1}, {x - 1, y - 1}};
      for (const auto& n : neighbours) {
        // At the borders this asks about column -1 or row size_y, so is_free() has to answer for
        // cells outside the grid.
        if (!grid.is_free(n[0], n[1])) continue;
        const EditorPoint to = grid.cell_position(n[0], n[1]);
        g->DrawLine(from.x, from.y, to.x, to.y);
      }
    }
  }
}

void FarmLayoutEditor::draw_obstacles_(Loom::Graphics* g) {
  Farm& farm = *farm_();
  for (const auto& obstacle : farm.obstacles()) {
    const EditorPoint p = obstacle->position();
    const EditorSize s = obstacle->dimensions();
    {
      LayoutEditorColour black(g, kLayoutEditorBlack);
      g->DrawRect(p.x, p.y, s.width, s.height);
    }
    {
      // A pale outline one pixel inside the black one, so that the edge shows on dark and light
      // ground alike.
      LayoutEditorColour light(g, Loom::Color(255, 255, 255, 80));
      g->DrawRect(p.x + 1, p.y + 1, s.width - 2, s.height - 2);
    }
    const std::string name = farm.dynamic_obstacle_name(obstacle.get());
    if (name.empty()) continue;
    // The name's box may be wider than the obstacle and cover its outline, so the green frame is
    // drawn after the box and before the text.
    draw_name_(g, p, name, [&] {
      LayoutEditorColour green(g, Loom::Color(0, 80, 0, 255));
      g->DrawRect(p.x, p.y, s.width, s.height);
    });
  }
}

void FarmLayoutEditor::draw_selection_(Loom::Graphics* g) {
  const EditorPoint p = selected_obstacle_->position();
  const EditorSize s = selected_obstacle_->dimensions();
  {
    LayoutEditorColour yellow(g, kLayoutEditorYellow);
    g->DrawRect(p.x, p.y, s.width, s.height);
  }
  // The same corner as in press_(); change both together, or the square shown is not the one that
  // resizes.
  const int hx = p.x + s.width - kHandleSize;
  const int hy = p.y + s.height - kHandleSize;
  {
    LayoutEditorColour grey(g, Loom::Color(200, 200, 200, 200));
    g->FillRect(hx, hy, kHandleSize, kHandleSize);
  }
  LayoutEditorColour dark(g, Loom::Color(80, 80, 80, 255));
  g->DrawRect(hx, hy, kHandleSize, kHandleSize);
}

// The indexes outlast the release, so the frame and name remain on the unit after the drag, until
// another press.
void FarmLayoutEditor::draw_dragged_unit_(Loom::Graphics* g) {
  Farm& farm = *farm_();
  auto mark = [&](const EditorPoint& at, const EditorSize& size, const std::string& name) {
    {
      LayoutEditorColour yellow(g, kLayoutEditorYellow);
      g->DrawRect(at.x, at.y, size.width, size.height);
    }
    if (!name.empty()) draw_name_(g, at, name);
  };
  if (dragged_barrel_ != -1) {
    const WaterStorage& water = farm.water_storage();
    mark(water.barrel_position(dragged_barrel_), water.last_picture_size(), water.barrel(dragged_barrel_).object);
  }
  if (dragged_box_ != -1) {
    const ProductStorage& products = farm.product_storage();
    mark(products.box_position(dragged_box_), products.last_picture_size(), products.box(dragged_box_).object);
  }
}

void FarmLayoutEditor::draw_name_(Loom::Graphics* g, const EditorPoint& at, const std::string& name,
                                  const std::function<void()>& over_box) {
  std::shared_ptr<Loom::SysFont> font = SysFontCache::instance().font("Arial", 10);
  const std::wstring text = quern::to_wstring(name);
  {
    LayoutEditorColour black(g, kLayoutEditorBlack);
    // Sized from the text, not the object, and set one pixel in so that it leaves the top and left
    // outline visible.
    g->FillRect(at.x + 1, at.y + 1, font->StringWidth(text), font->GetHeight());
  }
  // An empty function, the default, is skipped; calling it would throw.
  if (over_box) over_box();
  font->DrawString(g, at.x, at.y + font->GetAscent(), text, kLayoutEditorWhite, layout_editor_no_clip());
}

}  // namespace quern::fern_hollow
