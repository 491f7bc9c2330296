// Picking a position by clicking the game window: the selecter's start and stop around a
// full-window control, and the control's input handling and drawing.
#include "src/quern/loom/position_on_window_selecter.h"

#include "framework/media/graphics.h"
#include "framework/media/sys_font.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/widget_container.h"
#include "q/text.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/framework_widgets.h"
#include "src/quern/loom/gui/sys_font_cache.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/properties/value_text.h"
#include "win32/input.h"

namespace quern::loom {

namespace {

constexpr int kEscape = 27;
// Half the arm of the crosses marking the start and the cursor.
constexpr int kCross = 5;
// The label sits this far above the cursor, or below it near the top.
constexpr int kLabelGap = 10;

const Loom::Color kVeil(255, 255, 255, 100);
const Loom::Color kLabelFill(255, 255, 255, 255);
const Loom::Color kText(0, 0, 0, 255);
const Loom::Color kStartCross(0, 0, 0, 255);
const Loom::Color kCursorCross(255, 0, 0, 255);

// Two diagonals through the point: for (100, 50) they run from (95, 45) to (105, 55) and from
// (105, 45) to (95, 55). The colour set here stays on the graphics, so the caller puts the old one
// back.
void draw_cross(Loom::Graphics* g, const math::Point2<int>& p, const Loom::Color& color) {
  g->SetColor(color);
  g->DrawLine(p.x - kCross, p.y - kCross, p.x + kCross, p.y + kCross);
  g->DrawLine(p.x + kCross, p.y - kCross, p.x - kCross, p.y + kCross);
}

}  // namespace

PositionOnWindowPropertyValueSelecter::PositionOnWindowPropertyValueSelecter(const math::Point2<int>& origin,
                                                                             const std::string& holder_name,
                                                                             bool common)
    : origin_(origin), holder_name_(holder_name), common_(common) {}

// stop takes the widget out of the container and puts the cursor setting back. The control's
// origin getter also points to this object, so the control must not stay in use after it.
PositionOnWindowPropertyValueSelecter::~PositionOnWindowPropertyValueSelecter() { stop(); }

void PositionOnWindowPropertyValueSelecter::start(const char* value) {
  // Otherwise the running control would linger and the cursor setting found before it be lost.
  stop();
  Loom::LoomAppBase* app = Loom::CurrentApp;
  Loom::WidgetContainer* widgets = framework_widgets();
  // Left before anything is changed, so control_ stays null and is_cancelled answers true.
  if (!app || !widgets) return;
  origin_getter_ = [this] { return origin_; };
  control_ = std::make_shared<ObjectSelecterControl>(value ? value : "", origin_getter_, holder_name_, common_);
  control_->set_position({0, 0});
  control_->set_dimensions({app->mWidth, app->mHeight});
  widgets->AddWidget(control_->widget());
  widgets->SetFocus(control_->widget());
  // Read before the custom cursors are switched off below; read after that, it would be false and
  // stop would restore the wrong setting.
  saved_custom_cursors_ = app->GetCustomCursors();
  app->SetCursorKind(0);
  app->SetCustomCursors(false);
}

void PositionOnWindowPropertyValueSelecter::stop() {
  // Without a running selection the saved setting is stale or still its default, and restoring it
  // would overwrite the application's own.
  if (!control_) return;
  if (Loom::WidgetContainer* widgets = framework_widgets()) widgets->RemoveWidget(control_->widget());
  control_.reset();
  if (Loom::LoomAppBase* app = Loom::CurrentApp) app->SetCustomCursors(saved_custom_cursors_);
}

bool PositionOnWindowPropertyValueSelecter::is_selected() { return control_ && control_->is_selected(); }

// The pointer leads into the control's result_, so the text must be copied before stop, a restart
// or another click. Until a click it is empty.
const char* PositionOnWindowPropertyValueSelecter::selected_value() {
  return control_ ? control_->result().c_str() : "";
}

bool PositionOnWindowPropertyValueSelecter::is_cancelled() {
  // The property window asks from its own window; the game takes the keys back.
  if (Loom::CurrentApp) SetFocus(Loom::CurrentApp->GetMainWindow());
  return !control_ || control_->is_cancelled();
}

std::shared_ptr<PositionOnWindowPropertyValueSelecter> make_position_on_window_selecter(
    const math::Point2<int>& origin, const std::string& holder_name, bool common) {
  return std::make_shared<PositionOnWindowPropertyValueSelecter>(origin, holder_name, common);
}

using ObjectSelecterControl = PositionOnWindowPropertyValueSelecter::ObjectSelecterControl;

ObjectSelecterControl::ObjectSelecterControl(const std::string& value, OriginGetter origin_getter,
                                             const std::string& holder_name, bool common)
    : initial_(point_from_text(value)), origin_getter_(std::move(origin_getter)) {
  current_ = initial_;
  if (!holder_name.empty()) holder_ = std::make_shared<LoomPropertyHolder>(holder_name, common);
}

ObjectSelecterControl::~ObjectSelecterControl() = default;

EventFilterResult ObjectSelecterControl::filter_event(const events::Event&) { return EventFilterResult(true); }

// Only records what happened; the widget stays in place until the selecter's stop. A mouse move
// after the click changes current_ but not result_, while a second click replaces result_.
EventHandleResult ObjectSelecterControl::handle_event(const events::Event& event) {
  if (auto* moved = dynamic_cast<const PositionEvent*>(&event)) {
    current_ = *moved->position();
    properties::Properties* set = holder_ ? holder_->properties() : nullptr;
    // A missing holder, property set or "position" property just leaves the live update out; the
    // picking goes on.
    if (properties::Property* position = set ? set->property("position") : nullptr)
      position->set_value(offset_text_());
  } else if (dynamic_cast<const SelectPressEvent*>(&event)) {
    // The click takes the last cursor position, not one of its own.
    result_ = offset_text_();
    selected_ = true;
  } else if (auto* key = dynamic_cast<const KeyPressEvent*>(&event)) {
    if (key->key() == kEscape) cancelled_ = true;
  }
  return EventHandleResult(true);
}

// With the cursor at (130, 90) and the origin at (100, 50) the text is "30; 40".
std::string ObjectSelecterControl::offset_text_() const {
  const math::Point2<int> origin = origin_getter_();
  return properties::int_pair_to_text(current_.x - origin.x, current_.y - origin.y);
}

void ObjectSelecterControl::on_draw(Loom::Graphics* g) {
  std::shared_ptr<Loom::SysFont> font = SysFontCache::instance().font("Courier New", 12);
  const Loom::LoomAppBase* app = Loom::CurrentApp;
  const math::Dimensions2<int> size = dimensions();
  const int app_width = app ? app->mWidth : size.width;
  const Loom::Rect clip(0, 0, app_width, app ? app->mHeight : size.height);
  const int h = font->GetHeight();
  const int ascent = font->GetAscent();

  const std::wstring label = to_wstring(offset_text_());
  const int w = font->StringWidth(label);
  // The label is centred on the cursor, then pushed inside: 60 wide in an 800 wide window, at
  // cursor x 10 it moves from -20 to 0, at 790 from 760 to 740. The right edge is checked last, so
  // it wins for a label wider than the window.
  int x = current_.x - w / 2;
  int y = current_.y - kLabelGap;
  if (x < 0) x = 0;
  // y is the baseline, so the label's top is y - ascent. With ascent 11 and the cursor at 15, y is
  // 5 and the top -6; the baseline then goes to 36, which puts the top 10 below the cursor.
  if (y - ascent < 0) y = current_.y + ascent + kLabelGap;
  if (x + w > app_width) x = app_width - w;

  const Loom::Color saved = g->GetColor();
  g->SetColor(kVeil);
  g->FillRect(0, 0, size.width, size.height);

  const std::wstring mode = L"Select Position Mode";
  font->DrawString(g, (size.width - font->StringWidth(mode)) / 2, (size.height - h) / 2, mode, kText, clip);

  g->SetColor(kLabelFill);
  g->FillRect(x, y - ascent, w, h);
  font->DrawString(g, x, y, label, kText, clip);

  const math::Point2<int> origin = origin_getter_();
  // initial_ is an offset, so the origin is added to get a window point: (30, 40) from origin
  // (100, 50) is drawn at (130, 90).
  draw_cross(g, {origin.x + initial_.x, origin.y + initial_.y}, kStartCross);
  draw_cross(g, current_, kCursorCross);
  g->SetColor(saved);
}

}  // namespace quern::loom
