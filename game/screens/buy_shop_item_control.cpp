/*
 * Builds and runs a modal-style purchase dialog, and holds the drawing and input helpers that shop
 * dialogs share. The constructor does all the layout once, from skin positions and measured text,
 * so drawing only reads stored positions. The dialog starts unable to buy; set_on_buy() and
 * set_on_cancel() each wire one action to both a button and a key. Handling an event runs the
 * stored action and nothing more, so any closing is left to the caller's actions.
 */
#include "game/screens/buy_shop_item_control.h"

#include <algorithm>

#include "framework/media/color.h"
#include "framework/media/font.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/skin.h"

namespace quern::fern_hollow {

namespace buy_shop_item_detail {

const std::string kSkinPath = "root/buy_shop_item_screen/";
const char kButtonStyle[] = "root/button/normal";
constexpr int kEscape = 27;
constexpr int kEnter = 13;
// Between the description and the buttons.
constexpr int kButtonGap = 10;
// The plank under a text button stands this far above and below its label.
constexpr int kPlankRise = 8;

// Null when the skin has no such picture; the callers test for that to leave out both the planks
// and their room.
std::shared_ptr<Loom::Image> button_back() {
  return quern::loom::skin().find_image("root/buy_shop_item_screen/button_back");
}

// The cast gives null both for a null picture and for one that is not a memory image, and the
// dialog then has no picture to draw.
std::shared_ptr<Loom::MemoryImage> own_copy(const std::shared_ptr<Loom::Image>& picture) {
  const auto* memory = dynamic_cast<const Loom::MemoryImage*>(picture.get());
  return memory ? std::make_shared<Loom::MemoryImage>(*memory) : nullptr;
}

}  // namespace buy_shop_item_detail

BuyShopItemControl::BuyShopItemControl(const std::shared_ptr<Loom::Image>& picture, const std::wstring& title,
                                       const std::wstring& price_text, const std::wstring& description)
    : picture_(buy_shop_item_detail::own_copy(picture)),
      title_(title),
      price_text_(price_text),
      buy_button_(this, "root/button/buy", buy_shop_item_detail::kButtonStyle),
      cancel_button_(this, "root/button/cancel", buy_shop_item_detail::kButtonStyle) {
  using namespace buy_shop_item_detail;
  quern::loom::Skin& skin = quern::loom::skin();
  image_rect_position_ = skin.position(kSkinPath + "image_rect");
  image_rect_size_ = skin.dimensions(kSkinPath + "image_rect");
  title_font_ = skin.font("root/font/default");
  // The price reads apart from the name in a font of its own where the data name one.
  price_font_ = skin.find_font(kSkinPath + "item_price_text/font");
  if (!price_font_) price_font_ = skin.font("root/font/default");
  title_position_ = skin.position(kSkinPath + "item_name_text");
  price_position_ = skin.position(kSkinPath + "item_price_text");
  const math::Point2<int> description_position = skin.position(kSkinPath + "item_desc_text");
  const math::Dimensions2<int> description_size = skin.dimensions(kSkinPath + "item_desc_text");

  // A name or price wider than the description area widens the whole dialog.
  const int width = std::max({title_font_->StringWidth(title_), price_font_->StringWidth(price_text_),
                              description_size.width});
  const int centre = description_position.x + width / 2;
  title_position_.x = centre;
  price_position_.x = centre;

  description_spot_.set_position(description_position);
  description_spot_.set_dimensions(math::Dimensions2<int>(width, description_size.height));
  description_spot_.set_font(skin.font("root/font/default_text"));
  description_spot_.set_text(description);
  description_spot_.set_color(Loom::Color(255, 255, 255));
  // Must come before the height is read below: the buttons and the dialog's height follow the
  // wrapped text, not the height the skin gives.
  description_spot_.fit_to_text();

  const int bottom = description_position.y + description_spot_.dimensions().height;
  const int right = description_position.x + width;
  // The buttons are centred on the first and third quarter of the dialog's full width: with a
  // right edge at 360 they centre on 90 and 270, so a buy button 80 wide starts at 50.
  const int quarter = right / 4;
  buy_button_.set_position(
      math::Point2<int>(quarter - buy_button_.dimensions().width / 2, bottom + kButtonGap));
  cancel_button_.set_position(
      math::Point2<int>(quarter * 3 - cancel_button_.dimensions().width / 2, bottom + kButtonGap));
  const int buttons_height = std::max(buy_button_.dimensions().height, cancel_button_.dimensions().height);
  // With the text ending at 200 and buttons 24 high, the height is 200 + 10 + 24 = 234, plus 8
  // when there is a plank to make room for.
  set_dimensions(math::Dimensions2<int>(right, bottom + kButtonGap + buttons_height + button_back_room_below()));
  buy_button_.set_enabled(true);
  // Hidden but enabled: until set_on_buy() is called, it is the empty on_enter_ that keeps the
  // Enter key from doing anything.
  buy_button_.hide();
}

BuyShopItemControl::~BuyShopItemControl() = default;

void BuyShopItemControl::set_on_buy(Action action) {
  buy_button_.set_visible(true);
  buy_button_.set_enabled(true);
  // The button gets its copy before the action is moved into on_enter_; the other way round it
  // could be handed an empty one.
  buy_button_.set_on_click(action);
  on_enter_ = std::move(action);
}

void BuyShopItemControl::set_on_cancel(Action action) {
  cancel_button_.set_on_click(action);
  on_escape_ = std::move(action);
}

quern::loom::EventFilterResult BuyShopItemControl::filter_event(const quern::loom::events::Event& event) {
  return quern::loom::EventFilterResult(is_shop_dialog_input(event));
}

quern::loom::EventHandleResult BuyShopItemControl::handle_event(const quern::loom::events::Event& event) {
  using namespace buy_shop_item_detail;
  if (const auto* key = dynamic_cast<const quern::loom::KeyPressEvent*>(&event)) {
    if (key->key() == kEscape) {
      if (on_escape_) on_escape_();
    } else if (key->key() == kEnter) {
      if (buy_button_.is_enabled() && on_enter_) on_enter_();
    }
  }
  // Answers handled for whatever the filter let in, including keys that have no action here.
  return quern::loom::EventHandleResult(true);
}

void BuyShopItemControl::on_draw(Loom::Graphics* g) {
  draw_button_backs(g, {&buy_button_, &cancel_button_});
  if (picture_) {
    // Each side is limited to the skin's area on its own, and a smaller picture keeps its size and
    // is centred: 60 wide in an area of 100 leaves 20 on the left.
    const int w = std::min(picture_->GetWidth(), image_rect_size_.width);
    const int h = std::min(picture_->GetHeight(), image_rect_size_.height);
    g->DrawImage(picture_.get(), image_rect_position_.x + (image_rect_size_.width - w) / 2,
                 image_rect_position_.y + (image_rect_size_.height - h) / 2, w, h);
  }
  draw_centred_line(g, title_font_, title_, title_position_);
  draw_centred_line(g, price_font_, price_text_, price_position_);
  description_spot_.draw(g);
}

// The casts also match classes derived from these three event types. The vegetation balloon
// filters with this too, so a change here alters what both dialogs receive.
bool is_shop_dialog_input(const quern::loom::events::Event& event) {
  namespace ql = quern::loom;
  return dynamic_cast<const ql::PositionEvent*>(&event) || dynamic_cast<const ql::SelectPressEvent*>(&event) ||
         dynamic_cast<const ql::KeyPressEvent*>(&event);
}

// Has to match the plank's rise in draw_button_backs(), or the lower edge of a plank would reach
// past the dialog.
int button_back_room_below() { return buy_shop_item_detail::button_back() ? buy_shop_item_detail::kPlankRise : 0; }

void draw_button_backs(Loom::Graphics* g, std::initializer_list<const quern::loom::StringPushButton*> buttons) {
  using buy_shop_item_detail::kPlankRise;
  const std::shared_ptr<Loom::Image> plank = buy_shop_item_detail::button_back();
  if (!plank) return;
  // Room beside the label; above it the plank takes the dialog's gap, below it the room the
  // dialog keeps for it.
  constexpr int kMargin = 18;
  for (const quern::loom::StringPushButton* button : buttons) {
    if (!button->is_visible()) continue;
    const math::Point2<int> at = button->position();
    const math::Dimensions2<int> size = button->dimensions();
    // The width grows past the plank picture when the label needs it, while the height never
    // exceeds the picture's. A label of 80 by 24 on a plank of 100 by 50 gives 116 by 40, starting
    // 18 left of the label and 8 above it.
    const int w = std::max(plank->GetWidth(), size.width + 2 * kMargin);
    const int h = std::min(plank->GetHeight(), size.height + 2 * kPlankRise);
    g->DrawImage(plank.get(), at.x + (size.width - w) / 2, at.y + (size.height - h) / 2, w, h);
  }
}

// DrawString places text by its baseline, so the ascent is added to put the top of the line at the
// given y. The font and colour stay set on the graphics afterwards.
void draw_centred_line(Loom::Graphics* g, const std::shared_ptr<Loom::Font>& font, const std::wstring& text,
                       const math::Point2<int>& at) {
  g->SetFont(font);
  g->SetColor(Loom::Color(255, 255, 0));
  g->DrawString(text, at.x - font->StringWidth(text) / 2, at.y + font->GetAscent());
}

}  // namespace quern::fern_hollow
