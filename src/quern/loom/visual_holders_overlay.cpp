// The overlay's lookups over the registered holders and its drawing: frames in three styles and
// the position, name and size labels in the system's small fixed-width font.
#include "src/quern/loom/visual_holders_overlay.h"

#include <algorithm>
#include <string>

#include "framework/media/graphics.h"
#include "framework/media/sys_font.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/widget_manager.h"
#include "q/text.h"
#include "src/quern/loom/gui/sys_font_cache.h"
#include "src/quern/loom/properties/value_text.h"
#include "src/quern/loom/property_wnd.h"
#include "src/quern/loom/rectangle_property_holder.h"

namespace quern::loom {

namespace {

// The fills have an alpha of 25 out of 255, about a tenth, so the window below shows through them;
// the outlines are opaque.
const Loom::Color kSelectionFill(155, 155, 255, 25);
const Loom::Color kSelectionOutline(0, 0, 255, 255);
const Loom::Color kHoverFill(255, 255, 255, 25);
const Loom::Color kGrabbedFill(255, 255, 155, 25);
const Loom::Color kActiveOutline(255, 0, 0, 255);
const Loom::Color kHolderLabelFill(0, 0, 0, 180);
const Loom::Color kLabelText(255, 255, 255, 255);

// Fills in the colour, keeping the context's own colour.
void fill_in(Loom::Graphics* g, const Loom::Rect& r, const Loom::Color& color) {
  const Loom::Color saved = g->GetColor();
  g->SetColor(color);
  g->FillRect(r);
  g->SetColor(saved);
}

// The set name's last path component.
std::string short_name(const std::string& name) {
  // "menu/main/ok" gives "ok". A name that ends in a slash gives an empty string, for which
  // draw_labels_ leaves the name label out.
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

// The right and bottom edges are exclusive: a holder at x 10 with width 5 covers 10 to 14. Holders
// that touch therefore share no point, and one of zero width or height contains none.
bool LoomVisualHoldersManager::Impl::contains_(const RectanglePropertyHolderBase* holder,
                                               const math::Point2<int>& point) const {
  if (!holder->is_shown_in_editor()) return false;
  const math::Point2<int> p = holder->window_position();
  const math::Dimensions2<int> d = holder->dimensions();
  return point.x >= p.x && point.x < p.x + d.width && point.y >= p.y && point.y < p.y + d.height;
}

RectanglePropertyHolderBase* LoomVisualHoldersManager::Impl::holder_at(int x, int y) const {
  // Searched from the back, because the holder registered last counts as the topmost where several
  // overlap.
  for (auto it = holders_.rbegin(); it != holders_.rend(); ++it)
    if (contains_(*it, {x, y})) return *it;
  return nullptr;
}

// Compares addresses without reading through the pointer, so the pointer need not refer to a
// living holder.
bool LoomVisualHoldersManager::Impl::is_registered(const RectanglePropertyHolderBase* holder) const {
  return std::find(holders_.begin(), holders_.end(), holder) != holders_.end();
}

// Asks the property window afresh on each call, so nothing here goes stale when the selection
// changes. The result follows the window's order of sets and, within a set, the order of
// registration.
std::vector<RectanglePropertyHolderBase*> LoomVisualHoldersManager::Impl::selected_holders() const {
  std::vector<properties::Properties*> sets;
  std::vector<RectanglePropertyHolderBase*> out;
  if (!PropertyWnd::instance().selected_properties(sets)) return out;
  for (properties::Properties* set : sets)
    for (RectanglePropertyHolderBase* holder : holders_)
      if (set && holder->properties() == set) out.push_back(holder);
  return out;
}

void LoomVisualHoldersManager::Impl::notify(const Tell& tell) {
  for (RectanglePropertyHolderBase* holder : selected_holders()) {
    const auto found = listeners_.find(holder);
    if (found == listeners_.end()) continue;
    // A copy: a listener may register or drop listeners while it is told.
    const ListenerSet listeners = found->second;
    for (const ListenerPtr& listener : listeners) tell(*listener, holder);
  }
}

void LoomVisualHoldersManager::Impl::draw_frame_(Loom::Graphics* g, const RectanglePropertyHolderBase* holder,
                                                 const Loom::Color& fill, const Loom::Color& outline) {
  const math::Point2<int> p = holder->window_position();
  const math::Dimensions2<int> d = holder->dimensions();
  // One less than the holder's size each way, so a 100 by 40 holder gives 99 by 39; the fill and
  // the outline share this rectangle.
  const Loom::Rect r(p.x, p.y, d.width - 1, d.height - 1);
  const Loom::Color saved = g->GetColor();
  g->SetColor(fill);
  g->FillRect(r);
  g->SetColor(outline);
  g->DrawRect(r);
  g->SetColor(saved);
}

void LoomVisualHoldersManager::Impl::draw_labels_(Loom::Graphics* g, const RectanglePropertyHolderBase* holder) {
  std::shared_ptr<Loom::SysFont> font = SysFontCache::instance().font("Courier New", 8);
  const int fh = font->GetHeight();
  const int asc = font->GetAscent();
  const Loom::LoomAppBase* app = Loom::CurrentApp;
  // Without an application the overlay's own size stands in. The height also decides below whether
  // the size label fits under the frame.
  const Loom::Rect clip(0, 0, app ? app->mWidth : mWidth, app ? app->mHeight : mHeight);
  const int window_height = clip.mHeight;
  const math::Point2<int> p = holder->window_position();
  const math::Dimensions2<int> d = holder->dimensions();

  auto label = [&](const Loom::Rect& box, const std::wstring& text, int x, int baseline) {
    fill_in(g, box, kHolderLabelFill);
    font->DrawString(g, x, baseline, text, kLabelText, clip);
  };
  // Position and name sit above the frame, or inside it one pixel in when the top is too close.
  auto top_label = [&](Loom::Rect box, bool inside, const std::wstring& text) {
    label(box, text, box.mX + 2, inside ? p.y + asc + 2 : p.y - 4);
  };

  const std::wstring position_text = to_wstring(properties::int_pair_to_text(p.x, p.y));
  int sw = font->StringWidth(position_text);
  Loom::Rect box(p.x, p.y - fh - 2, sw + 4, fh + 2);
  // With a font height of 14, a holder at y 10 would put the box at -6, so it moves inside to y
  // 11; at y 16 the box starts at 0 and stays above.
  bool inside = box.mY < 0;
  if (inside) box = Loom::Rect(p.x + 1, p.y + 1, box.mWidth, box.mHeight);
  top_label(box, inside, position_text);
  // Taken after the box may have moved inside, since the name label must clear the place where the
  // position was really drawn.
  const int position_right = box.mX + box.mWidth;

  const std::string name = short_name(holder->name());
  if (!name.empty()) {
    const std::wstring name_text = to_wstring(name);
    sw = font->StringWidth(name_text);
    // Centred by the text's width. A name wider than the holder starts left of it, and the check
    // below may then push it right.
    box = Loom::Rect(p.x + (d.width - sw) / 2, p.y - fh - 2, sw + 4, fh + 2);
    inside = box.mY < 0;
    if (inside) box = Loom::Rect(box.mX + 1, p.y + 1, box.mWidth, box.mHeight);
    // Both top labels choose their row by the same p.y - fh - 2, so comparing x is enough to keep
    // them apart. If the position ends at 150 and the name would start at 130, the name starts at
    // 151.
    if (box.mX <= position_right) box.mX = position_right + 1;
    top_label(box, inside, name_text);
  }

  const std::wstring size_text = std::to_wstring(d.width) + L" x " + std::to_wstring(d.height);
  sw = font->StringWidth(size_text);
  // The box ends flush with the holder's right edge and hangs just below its bottom.
  box = Loom::Rect(p.x + d.width - sw - 4, p.y + d.height, sw + 4, fh + 2);
  // In a window 600 high with a font height of 14, a holder ending at 590 would need a box down to
  // 606. The box then goes inside, from 573 to 589, one pixel clear of the bottom edge.
  inside = box.mY + box.mHeight > window_height;
  if (inside) box = Loom::Rect(box.mX - 1, p.y + d.height - fh - 3, box.mWidth, box.mHeight);
  label(box, size_text, p.x + d.width - sw - 3, inside ? p.y + d.height - 3 : p.y + d.height + asc + 1);
}

// The order sets what lies on top: selection frames first, then the active holder's frame, then
// its labels. A grabbed holder hides the hover display, so labels appear for one holder at a time.
void LoomVisualHoldersManager::Impl::Draw(Loom::Graphics* g) {
  std::vector<RectanglePropertyHolderBase*> selected = selected_holders();
  for (RectanglePropertyHolderBase* holder : selected) draw_frame_(g, holder, kSelectionFill, kSelectionOutline);
  if (grabbed_) {
    draw_frame_(g, grabbed_, kGrabbedFill, kActiveOutline);
    draw_labels_(g, grabbed_);
  } else if (hovered_) {
    draw_frame_(g, hovered_, kHoverFill, kActiveOutline);
    draw_labels_(g, hovered_);
  }
}

}  // namespace quern::loom
