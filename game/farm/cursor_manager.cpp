/*
 * Keeps one loaded picture per cursor name and draws the current one at the mouse position, while
 * telling the framework which system cursor goes with it. set_cursor is the single way to change
 * the kind: it finds or loads the picture and records the system number it sent. draw compares
 * that record with the framework's present number to notice a cursor put up by a widget.
 */
#include "game/farm/cursor_manager.h"

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "framework/shell/loom_app_base.h"
#include "game/screens/resource_manager.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/value_updater.h"

namespace quern::fern_hollow {

namespace cursor_manager_detail {

// A row's index is its kind, so the order of the table is part of its meaning; kind 3, for
// example, gives "select" and system cursor 1.
struct CursorKindRow {
  const char* name;
  int32_t system_cursor;
};

// Kinds 0 to 9: 0 the arrow, 1 the hand, 5 the four-way arrow, 10 the wait cursor, 11 none.
const CursorKindRow kCursorKindRows[] = {
    {"", 11},     {"normal", 0}, {"gather_product", 1}, {"select", 1}, {"select_helper", 1},
    {"pour", 10}, {"attack", 5}, {"buy", 1},            {"sell", 1},   {"talk", 1},
};
const int32_t kCursorKindCount = static_cast<int32_t>(sizeof kCursorKindRows / sizeof kCursorKindRows[0]);
const int32_t kAttackKind = 6;
const char* const kCursorGroup = "cursor";
const int32_t kFrameworkTextBeam = 3;
const int32_t kFrameworkNoCursor = 11;

}  // namespace cursor_manager_detail

std::string CursorManager::cursor_name(int32_t kind) {
  using namespace cursor_manager_detail;
  return kind >= 0 && kind < kCursorKindCount ? kCursorKindRows[kind].name : "";
}

int32_t CursorManager::system_cursor_for(int32_t kind) {
  using namespace cursor_manager_detail;
  return kind >= 0 && kind < kCursorKindCount ? kCursorKindRows[kind].system_cursor : 11;
}

int32_t CursorManager::framework_cursor_() { return Loom::CurrentApp ? Loom::CurrentApp->GetCursorKind() : 0; }

bool CursorManager::text_beam_shown() { return framework_cursor_() == cursor_manager_detail::kFrameworkTextBeam; }

CursorManager::CursorManager() : system_cursor_(framework_cursor_()) {}

CursorManager::~CursorManager() = default;

void CursorManager::set_enabled(bool on) {
  enabled_ = on;
  if (on) {
    reload();
    return;
  }
  cursors_.clear();
  current_ = nullptr;
  ResourceManager::instance()->remove_group(cursor_manager_detail::kCursorGroup);
}

void CursorManager::reload() {
  // The raw pointer is dropped before the map that owns its data. It also has to be null for
  // set_cursor(1) below, which would otherwise return early when kind 1 was already set.
  current_ = nullptr;
  cursors_.clear();
  for (int32_t kind = 1; kind <= 9; ++kind) load_cursor(cursor_name(kind));
  set_cursor(1);
}

// The data are allocated before the property is read because the updater keeps the address of
// their offset, which therefore must not move. A name that is already loaded gets a new entry in
// place of the old one.
void CursorManager::load_cursor(const std::string& name) {
  auto data = std::make_shared<CursorData>();
  data->image = ResourceManager::instance()->get_image(cursor_manager_detail::kCursorGroup, "data/cursors/" + name);
  data->holder = std::make_shared<quern::loom::LoomPropertyHolder>("root/cursors/" + name, false);
  // Edits of the offset apply at once through the updater; the data outlive their holder.
  data->offset = data->holder->property("offset", math::Vector2<int>(0, 0),
                                        properties::make_value_updater(&data->offset));
  cursors_[name] = data;
}

void CursorManager::set_cursor(int32_t kind) {
  // The same kind is skipped only while a picture is chosen; after the pictures were cleared,
  // asking for it again loads it anew.
  if (kind == kind_ && current_) return;
  kind_ = kind;
  current_ = nullptr;
  std::string name = cursor_name(kind);
  if (kind == cursor_manager_detail::kAttackKind && !attack_cursor_.empty()) name = attack_cursor_;
  auto found = cursors_.find(name);
  // Names missing from the map, such as an attack cursor of the game's choosing, are loaded on
  // first use and kept.
  if (found == cursors_.end()) {
    load_cursor(name);
    found = cursors_.find(name);
  }
  current_ = found->second.get();
  system_cursor_ = system_cursor_for(kind);
  if (Loom::CurrentApp) Loom::CurrentApp->SetCursorKind(system_cursor_);
}

void CursorManager::draw(Loom::Graphics& g) {
  if (!enabled_) return;
  const int32_t framework = framework_cursor_();
  // No cursor at all (a screen saver), or the system's own text beam.
  if (framework == cursor_manager_detail::kFrameworkNoCursor ||
      framework == cursor_manager_detail::kFrameworkTextBeam)
    return;
  // With "normal" shown the record is 0; a widget that sets 1 makes the numbers differ, so kind 3
  // is chosen and the record becomes 1. Numbers other than 0 and 1 leave the picture as it is.
  if (framework != system_cursor_) {
    // A framework widget has put up its own cursor: follow it with the matching picture.
    if (framework == 1)
      set_cursor(3);
    else if (framework == 0)
      set_cursor(1);
  }
  if (current_ && current_->image) g.DrawImage(current_->image, position_.x + current_->offset.x,
                                                position_.y + current_->offset.y);
}

}  // namespace quern::fern_hollow
