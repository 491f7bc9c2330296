/*
 * Connects the farm to the screen: pointer events become farm queries and clicks, and the farm's
 * lists are drawn back in layers. Cursor events go straight to the farm by position, while key
 * presses act only when cheats are enabled and mostly flip flags that on_draw reads on the next
 * frame. The hint layer is tied in through the game's event list, so construction registers its
 * listener and destruction takes it off again. The farm is held as a plain pointer and is used in
 * the destructor too, so it must outlive this control.
 */
#include "game/farm/game_field_control.h"

#include "framework/media/color.h"
#include "framework/media/font.h"
#include "framework/media/graphics.h"
#include "framework/media/sys_font.h"
#include "game/farm/bug.h"
#include "game/farm/effects_object.h"
#include "game/farm/farm.h"
#include "game/farm/helper.h"
#include "game/farm/hint_layer.h"
#include "game/farm/obstacle.h"
#include "game/farm/quest_item.h"
#include "game/progress/config_values.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/screens/app.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"

namespace quern::fern_hollow {

namespace {

// Restores the drawing colour when an overlay is done.
class ColorScope {
 public:
  // The old colour is read in the initialiser list, before the body sets the new one. Nested
  // scopes unwind in reverse, so the outermost one brings back the colour the caller had.
  ColorScope(Loom::Graphics* g, const Loom::Color& color) : g_(g), saved_(g->GetColor()) { g->SetColor(color); }
  ~ColorScope() { g_->SetColor(saved_); }

 private:
  Loom::Graphics* g_;
  Loom::Color saved_;
};
}  // namespace

// Takes the parent's size as it is at this moment. The hint layer is made before its listener is
// registered, because impl() is reached through it; a farm without a game gets the layer but no
// registration.
GameFieldControl::GameFieldControl(quern::loom::Control* parent, Farm* farm)
    : FieldControl(parent, std::string(), std::string()), farm_(farm) {
  set_position({0, 0});
  if (parent) set_dimensions(parent->dimensions());
  hint_layer_ = std::make_unique<HintLayer>(this);
  if (Game* game = farm_->game()) game->game_events().add_listener(hint_layer_->impl());
}

// The event list holds a raw pointer, so the listener must be gone from it before reset().
// Resetting here, not in member destruction, also lets the layer go while this control's other
// members still exist.
GameFieldControl::~GameFieldControl() {
  if (Game* game = farm_->game()) game->game_events().remove_listener(hint_layer_->impl());
  hint_layer_.reset();
}

// Accepts the two event families that handle_event examines; anything else is declined here.
quern::loom::EventFilterResult GameFieldControl::filter_event(const quern::loom::events::Event& event) {
  const bool taken = dynamic_cast<const quern::loom::events::CursorEvent*>(&event) ||
                     dynamic_cast<const quern::loom::events::KeyboardEvent*>(&event);
  return quern::loom::EventFilterResult(taken);
}

quern::loom::EventHandleResult GameFieldControl::handle_event(const quern::loom::events::Event& event) {
  using namespace quern::loom;
  const EventHandleResult passed(false);
  // An event that something else has already handled must not also click the farm.
  if (event.handled_by()) return passed;
  if (const auto* cursor = dynamic_cast<const CursorEvent*>(&event)) {
    const math::Point2<int>* at = cursor->position();
    if (!at) return passed;
    if (dynamic_cast<const PositionEvent*>(&event)) {
      // The farm answers 0 when it wants no special cursor, and that is mapped to the normal one
      // before the change is compared and stored.
      const int kind = farm_->cursor_kind(*at);
      set_cursor_kind_(kind == 0 ? CursorManager::kNormalCursor : kind);
    } else if (dynamic_cast<const SelectPressEvent*>(&event)) {
      farm_->click(*at);
    } else if (dynamic_cast<const ContextPressEvent*>(&event)) {
      farm_->context_click(*at);
    }
    return passed;
  }
  // Cursor events have returned by now. A key release or a key pressed without cheats ends here.
  const auto* key = dynamic_cast<const KeyPressEvent*>(&event);
  if (!key || !cheats_enabled()) return passed;
  switch (key->key()) {
    case kShowObstaclesKey:
      show_obstacles_ = !show_obstacles_;
      break;
    case kEndDayKey:
      farm_->end_day_now();
      break;
    case kShowWayMapKey:
      show_way_map_ = !show_way_map_;
      break;
    case kShowPathsKey:
      show_paths_ = !show_paths_;
      break;
    case kShowWaveKey:
      show_wave_ = !show_wave_;
      break;
    default:
      return passed;
  }
  // Reached only by a recognised key, since the default case has already returned; the redraw
  // makes a switched overlay show.
  mark_dirty();
  return passed;
}

// Pointer moves arrive often, so an unchanged kind stops at once. The kind is stored before the
// app is looked up: cursor_kind() reports it even when there is no game, session or app to show
// it.
void GameFieldControl::set_cursor_kind_(int kind) {
  if (kind == cursor_kind_) return;
  cursor_kind_ = kind;
  Game* game = farm_->game();
  GameSession* session = game ? game->session() : nullptr;
  if (App* app = session ? session->app() : nullptr) app->cursor_manager().set_cursor(kind);
}

void GameFieldControl::show_hunger_bar(Vegetation* vegetation) { hint_layer_->show_hunger_bar(vegetation); }

void GameFieldControl::on_update(float seconds) {
  for (const auto& effect : farm_->effects()) effect->update(seconds);
}

// The order sets what covers what: quest items lie beneath the farm's objects, the debug overlays
// go over both, and the controllers' drawing comes on top of everything.
void GameFieldControl::on_draw(Loom::Graphics* g) {
  const std::vector<Farm::DrawItem> items = farm_->drawing_list();
  draw_quest_items_(g);
  for (const Farm::DrawItem& item : items) item.draw(g);
  if (show_obstacles_) draw_obstacles_(g);
  if (show_way_map_) draw_way_map_(g);
  if (show_paths_) draw_paths_(g);
  if (show_wave_) draw_wave_(g);
  farm_->controllers().draw(g);
}

void GameFieldControl::draw_quest_items_(Loom::Graphics* g) {
  for (const auto& [mark, item] : farm_->dropped_items()) item->draw(*g);
}

void GameFieldControl::draw_obstacles_(Loom::Graphics* g) {
  ColorScope black(g, Loom::Color(0, 0, 0));
  for (const auto& obstacle : farm_->obstacles())
    g->DrawRect(obstacle->position().x, obstacle->position().y, obstacle->dimensions().width,
                obstacle->dimensions().height);
}

// Joins the centres that cell_position gives for neighbouring free cells. A link is drawn twice,
// once from either end. At the border is_free is asked about -1 and about the size itself, so it
// has to answer for indices outside the grid.
void GameFieldControl::draw_way_map_(Loom::Graphics* g) {
  ColorScope dark_red(g, Loom::Color(125, 0, 0));
  const WayMap& map = farm_->way_map();
  for (int x = 0; x < map.size_x(); ++x) {
    for (int y = 0; y < map.size_y(); ++y) {
      if (!map.is_free(x, y)) continue;
      const math::Point2<int> from = map.cell_position(x, y);
      const int neighbours[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& n : neighbours) {
        if (!map.is_free(n[0], n[1])) continue;
        const math::Point2<int> to = map.cell_position(n[0], n[1]);
        g->DrawLine(from.x, from.y, to.x, to.y);
      }
    }
  }
}

// Two iterators walk one node apart, so a path of three nodes gives two steps and ten lines. The
// shifted copies make the path thicker than the single lines of the way map.
void GameFieldControl::draw_path_(Loom::Graphics* g, const std::list<WayMap::NodeIndex>& path) {
  const WayMap& map = farm_->way_map();
  static const int kShifts[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (auto from = path.begin(), to = std::next(path.begin()); from != path.end() && to != path.end(); ++from, ++to) {
    const math::Point2<int> a = map.cell_position(from->x, from->y);
    const math::Point2<int> b = map.cell_position(to->x, to->y);
    for (const auto& shift : kShifts) g->DrawLine(a.x + shift[0], a.y + shift[1], b.x + shift[0], b.y + shift[1]);
  }
}

// Bug paths are green and the helper's current task is blue. The blue scope opens inside the green
// one, so on return blue restores green and green restores the caller's colour.
void GameFieldControl::draw_paths_(Loom::Graphics* g) {
  ColorScope green(g, Loom::Color(0, 255, 0));
  for (const auto& bug : farm_->bugs()) draw_path_(g, bug->path());
  Helper* helper = farm_->game() ? farm_->game()->helper() : nullptr;
  const HelperTarget* task = helper ? helper->task_chooser().task() : nullptr;
  if (!task) return;
  ColorScope blue(g, Loom::Color(0, 0, 255));
  draw_path_(g, task->path);
}

std::shared_ptr<Loom::Font> GameFieldControl::debug_font() {
  if (!debug_font_) debug_font_ = std::make_shared<Loom::SysFont>("Times New Roman", 14, false, false, false);
  return debug_font_;
}

// Both lines are centred on x = 400: a text 120 wide starts at 340. The first baseline lies one
// ascent below the top edge and the second one line spacing further down.
void GameFieldControl::draw_wave_(Loom::Graphics* g) {
  const std::shared_ptr<Loom::Font> font = debug_font();
  const BugArriver& arriver = farm_->bug_arriver();
  const std::wstring lines[2] = {L"Current Wave: " + std::to_wstring(arriver.current_wave_index()),
                                 L"Current Group: " + std::to_wstring(arriver.groups_done())};
  const Loom::Color white(255, 255, 255);
  const Loom::Rect clip(0, 0, dimensions().width, dimensions().height);
  for (int i = 0; i < 2; ++i)
    font->DrawString(g, 400 - font->StringWidth(lines[i]) / 2, font->GetAscent() + i * font->GetLineSpacing(),
                     lines[i], white, clip);
}

// Must run before a field control is asked for through the maker. The lambda captures nothing, so
// it can be kept for any number of farms.
void install_field_control_maker() {
  field_control_maker().install([](quern::loom::Control* parent, Farm& farm) -> std::unique_ptr<FieldControl> {
    return std::make_unique<GameFieldControl>(parent, &farm);
  });
}

}  // namespace quern::fern_hollow
