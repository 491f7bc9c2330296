/*
 * Shows the vegetation a farm offers as a row of pictures with name and price below, and lets the
 * player pick one. The constructor builds an entry per kind, then makes a second pass to align
 * them once the tallest picture and label are known. Cursor moves choose the hovered entry, and a
 * press acts on that entry: an affordable one goes to the buy action, any other starts a red blink
 * of the labels. The blink advances only through update(), and drawing derives its colour from the
 * phases left.
 */
#include "game/screens/buy_vegetation_control.h"

#include <algorithm>

#include "framework/media/color.h"
#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "game/farm/farm.h"
#include "game/farm/vegetation.h"
#include "game/progress/game.h"
#include "game/screens/buy_shop_item_control.h"
#include "game/screens/format_number.h"
#include "game/screens/shop_item.h"
#include "q/placeholder_map.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/text_spot.h"

namespace quern::fern_hollow {

namespace buy_vegetation_detail {

constexpr int kColumnGap = 5;
constexpr int kEscape = 27;
const Loom::Color kAffordable(255, 255, 255);
const Loom::Color kUnaffordable(160, 160, 160);
const Loom::Color kBlink(255, 0, 0);
const Loom::Color kAffordableFrame(255, 255, 0);
const Loom::Color kUnaffordableFrame(190, 190, 190);

std::wstring label_text(const Vegetation& vegetation, int price) {
  quern::loom::Skin& skin = quern::loom::skin();
  PlaceholderMap values;
  values.set(L"%vegetation_name%", skin.text("root/item_names/@" + vegetation.name()));
  values.set(L"%price%", format_number(price, "root/delimiter/@text"));
  return skin.text_with_placeholders("root/shop_screen_farm/buy_veg_buy/@text", values);
}

}  // namespace buy_vegetation_detail

// The farm must belong to a game, which is dereferenced here for the prices and the player's
// money.
BuyVegetationControl::BuyVegetationControl(Farm& farm, BuyAction on_buy, CloseAction on_close)
    : on_buy_(std::move(on_buy)), on_close_(std::move(on_close)) {
  using namespace buy_vegetation_detail;
  const std::shared_ptr<Loom::Font> font = quern::loom::skin().font("root/font/buy_vegetation");
  Game& game = *farm.game();
  int x = 0;
  int tallest_label = 0;
  int tallest_picture = 0;
  for (const std::string& kind : farm.buy_vegetation_set()) {
    Entry entry;
    entry.vegetation.reset(new Vegetation());
    entry.vegetation->set_type(kind);
    entry.picture = entry.vegetation->image();
    entry.picture_width = entry.picture ? entry.picture->GetWidth() : 0;
    entry.picture_height = entry.picture ? entry.picture->GetHeight() : 0;
    const int price = buy_price(entry.vegetation->price(), game);
    entry.label.reset(new quern::loom::TextSpot());
    entry.label->set_font(font);
    entry.label->set_break_words(false);
    entry.label->set_align(1);
    entry.label->set_text(label_text(*entry.vegetation, price));
    // Decided once, when the control is built: the label colour, the frame colour and the answer
    // to a press all rest on this value, not on the money at that later moment.
    entry.affordable = game.money() >= price;
    entry.label->set_color(entry.affordable ? kAffordable : kUnaffordable);
    // Lines wrap at spaces to the picture's width; a longer word widens the label.
    entry.label->set_dimensions(math::Dimensions2<int>(entry.picture_width, 0));
    entry.label->fit_to_text();
    const math::Dimensions2<int> label = entry.label->dimensions();
    // A column is as wide as the wider of its picture and label. A picture of 60 over a label of
    // 80 takes 80, so the next column starts at 85.
    const int width = std::max(entry.picture_width, label.width);
    tallest_label = std::max(tallest_label, label.height);
    tallest_picture = std::max(tallest_picture, entry.picture_height);
    entry.x = x;
    entries_.push_back(std::move(entry));
    x += width + kColumnGap;
  }
  for (Entry& entry : entries_) {
    // The pictures stand on one line, the labels centred in one band below it.
    entry.y = tallest_picture - entry.picture_height;
    const math::Dimensions2<int> label = entry.label->dimensions();
    // Only the narrower of the two is shifted. A label of 60 under a picture of 80 moves 10 to the
    // right here; when the label is the wider, picture_x_() shifts the picture instead.
    const int label_x = entry.picture_width < label.width ? entry.x
                                                          : entry.x + (entry.picture_width - label.width) / 2;
    entry.label->set_position(math::Point2<int>(label_x, tallest_picture + (tallest_label - label.height) / 2));
    // Stretched to the whole band after being placed by its own height, so that the hover test,
    // which adds this height, reaches the bottom of the control in every column.
    entry.label->set_dimensions(math::Dimensions2<int>(label.width, tallest_label));
  }
  set_position(math::Point2<int>(0, 0));
  // Nothing on sale: an empty control, not one of negative width.
  set_dimensions(math::Dimensions2<int>(std::max(0, x - kColumnGap), tallest_label + tallest_picture));
}

BuyVegetationControl::~BuyVegetationControl() = default;

// Returns true while the blink needs drawing, including the call that ends it, so the caller can
// show the labels in their normal colours again. One call ends at most one phase, however many
// seconds it covers. Counting stops below zero, so a count of 3 runs through the phases 3, 2, 1
// and 0.
bool BuyVegetationControl::update(float seconds) {
  if (!blinking_) return false;
  blink_timer_ -= seconds;
  if (blink_timer_ > 0.0f) return true;
  --blinks_left_;
  if (blinks_left_ < 0)
    blinking_ = false;
  else
    blink_timer_ = blink_interval_;
  return true;
}

quern::loom::EventFilterResult BuyVegetationControl::filter_event(const quern::loom::events::Event& event) {
  return quern::loom::EventFilterResult(is_shop_dialog_input(event));
}

quern::loom::EventHandleResult BuyVegetationControl::handle_event(const quern::loom::events::Event& event) {
  namespace ql = quern::loom;
  if (const auto* moved = dynamic_cast<const ql::PositionEvent*>(&event)) {
    hover_at_(*moved->position());
  } else if (dynamic_cast<const ql::SelectPressEvent*>(&event)) {
    press_();
  } else if (const auto* key = dynamic_cast<const ql::KeyPressEvent*>(&event)) {
    // The close action is called last and no member is read after it.
    if (key->key() == buy_vegetation_detail::kEscape && on_close_) on_close_();
  }
  return ql::EventHandleResult(true);
}

// The point comes in screen coordinates, while the entries are laid out from the control's own
// corner. The hover is cleared first, so a point in a gap or outside the control leaves nothing to
// press.
void BuyVegetationControl::hover_at_(const math::Point2<int>& point) {
  hovered_ = nullptr;
  if (hit_test(point)) {
    const math::Point2<int> origin = absolute_position();
    const int px = point.x - origin.x;
    const int py = point.y - origin.y;
    for (Entry& entry : entries_) {
      // The picture's width from the column's left edge, down through the label.
      if (entry.x <= px && px < entry.x + entry.picture_width && entry.y <= py &&
          py < entry.y + entry.picture_height + entry.label->dimensions().height) {
        hovered_ = &entry;
        break;
      }
    }
  }
  mark_dirty();
}

void BuyVegetationControl::press_() {
  // The press's own position is not read: it counts for the entry the last cursor move left
  // hovered.
  if (!hovered_) return;
  if (hovered_->affordable) {
    // The action may close the balloon and with it this control.
    const boost::shared_ptr<Vegetation> chosen = hovered_->vegetation;
    // Copied for the same reason as the vegetation: the function object must outlive the call even
    // if the control does not.
    const BuyAction buy = on_buy_;
    if (buy) buy(chosen);
    return;
  }
  // A press while it blinks lets the blink run on.
  if (blinking_) return;
  blink_timer_ = blink_interval_;
  blinks_left_ = blink_count_;
  blinking_ = true;
}

// The counterpart of the label's shift in the constructor: a picture of 60 over a label of 80 is
// drawn 10 right of the column's edge.
int BuyVegetationControl::picture_x_(const Entry& entry) {
  const int label_width = entry.label->dimensions().width;
  return entry.picture_width < label_width ? entry.x + (label_width - entry.picture_width) / 2 : entry.x;
}

void BuyVegetationControl::on_draw(Loom::Graphics* g) {
  using namespace buy_vegetation_detail;
  const int height = dimensions().height;
  for (Entry& entry : entries_) {
    const int px = picture_x_(entry);
    if (entry.picture) g->DrawImage(entry.picture.get(), px, entry.y);
    // Odd phases are red and even ones normal, so the last phase, 0, is normal whatever the count.
    // This applies to the labels of all entries, not just the pressed one.
    if (blinking_ && blinks_left_ % 2 == 1) {
      const Loom::Color normal = entry.label->color();
      entry.label->set_color(kBlink);
      entry.label->draw(g);
      // The label's own colour is what tells affordable from unaffordable, so it is put back after
      // the red draw.
      entry.label->set_color(normal);
    } else {
      entry.label->draw(g);
    }
    if (&entry != hovered_) continue;
    const Loom::Color saved = g->GetColor();
    Loom::Color frame = entry.affordable ? kAffordableFrame : kUnaffordableFrame;
    g->SetColor(frame);
    g->DrawRect(px, 0, entry.picture_width - 1, height - 3);
    frame.mAlpha = 150;
    g->SetColor(frame);
    // The second, half-transparent frame lies one pixel inside the first on all four sides, which
    // is why its width and height are each 2 less.
    g->DrawRect(px + 1, 1, entry.picture_width - 3, height - 5);
    g->SetColor(saved);
  }
}

}  // namespace quern::fern_hollow
