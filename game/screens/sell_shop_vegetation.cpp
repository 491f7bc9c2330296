/*
 * Lays out and runs a confirmation dialog as wide as its longer text needs. The constructor
 * measures everything once from the skin's areas, the fonts and the button sizes, and on_draw
 * paints at those stored positions. The owner then supplies the two actions; each is reachable by
 * its button and by a key, and nothing is sold in this code itself.
 */
#include "game/screens/sell_shop_vegetation.h"

#include <algorithm>

#include "framework/media/font.h"
#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "game/screens/buy_shop_item_control.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/property_managers.h"

namespace quern::fern_hollow {

namespace sell_shop_vegetation_detail {

const std::string kSellDialogSkinPath = "root/buy_shop_item_screen/";
const char kButtonStyle[] = "root/button/normal";
constexpr int kEscape = 27;
constexpr int kEnter = 13;
// Text column's distance from the picture.
constexpr int kTextGap = 20;

}  // namespace sell_shop_vegetation_detail

SellShopVegetation::SellShopVegetation(const std::shared_ptr<Loom::Image>& picture, const std::wstring& name_text,
                                       const std::wstring& price_text)
    : picture_(picture),
      name_text_(name_text),
      price_text_(price_text),
      sell_button_(this, "root/button/sell", sell_shop_vegetation_detail::kButtonStyle),
      cancel_button_(this, "root/button/cancel", sell_shop_vegetation_detail::kButtonStyle) {
  using namespace sell_shop_vegetation_detail;
  quern::loom::Skin& skin = quern::loom::skin();
  picture_rect_position_ = skin.position(kSellDialogSkinPath + "image_rect");
  picture_rect_size_ = skin.dimensions(kSellDialogSkinPath + "image_rect");
  name_font_ = skin.font("root/shop_large/font");
  name_position_ = skin.position(kSellDialogSkinPath + "item_name_text");
  price_font_ = skin.font("root/shop_medium/font");
  price_position_ = skin.position(kSellDialogSkinPath + "item_price_text");

  quern::loom::LoomPropertyHolder holder("root/sell_controll", quern::loom::kLangPropertyManagerId);
  const int gap = holder.property("buttons_y_offset", 20, nullptr);
  // The text column starts right of the picture area and is as wide as the longer text. With the
  // area at x 10 and 100 wide, text_left is 130; texts of 80 and 60 give a width of 210.
  const int text_left = picture_rect_position_.x + picture_rect_size_.width + kTextGap;
  const int width =
      text_left + std::max(name_font_->StringWidth(name_text_), price_font_->StringWidth(price_text_));
  // Only y is kept from the skin; both x values become the column's centre, 170 in the example
  // above, because the texts are drawn centred.
  name_position_.x = price_position_.x = text_left + (width - text_left) / 2;
  // Below the price line, and below the picture when it reaches lower: the buttons never stand
  // on the picture.
  const int bottom = std::max(price_position_.y + price_font_->GetHeight(),
                              picture_rect_position_.y + picture_rect_size_.height);
  // The buttons are centred at one and three quarters of the width: 210 / 4 gives 52, so the
  // centres are 52 and 156.
  const int quarter = width / 4;
  const int buttons_y = bottom + gap / 2;
  sell_button_.set_position(math::Point2<int>(quarter - sell_button_.dimensions().width / 2, buttons_y));
  cancel_button_.set_position(math::Point2<int>(quarter * 3 - cancel_button_.dimensions().width / 2, buttons_y));
  const int buttons_height = std::max(sell_button_.dimensions().height, cancel_button_.dimensions().height);
  set_dimensions(math::Dimensions2<int>(width, buttons_y + buttons_height + button_back_room_below()));
}

SellShopVegetation::~SellShopVegetation() = default;

// The action is stored twice: the button runs its own copy on a click, and on_sell_ serves the
// Enter key. Setting only one would make mouse and keyboard differ.
void SellShopVegetation::set_on_sell(const Action& action) {
  sell_button_.set_on_click(action);
  on_sell_ = action;
}

void SellShopVegetation::set_on_cancel(const Action& action) {
  cancel_button_.set_on_click(action);
  on_cancel_ = action;
}

quern::loom::EventFilterResult SellShopVegetation::filter_event(const quern::loom::events::Event& event) {
  return quern::loom::EventFilterResult(is_shop_dialog_input(event));
}

// Escape cancels at any time, while Enter sells only as long as the sell button is enabled. An
// empty action is skipped, and each event that gets here is reported as handled, whether or not a
// key matched.
quern::loom::EventHandleResult SellShopVegetation::handle_event(const quern::loom::events::Event& event) {
  using namespace sell_shop_vegetation_detail;
  if (const auto* key = dynamic_cast<const quern::loom::KeyPressEvent*>(&event)) {
    // The actions may close the dialog with this control: run a copy.
    if (key->key() == kEscape) {
      const Action cancel = on_cancel_;
      if (cancel) cancel();
    } else if (key->key() == kEnter && sell_button_.is_enabled()) {
      const Action sell = on_sell_;
      if (sell) sell();
    }
  }
  return quern::loom::EventHandleResult(true);
}

void SellShopVegetation::on_draw(Loom::Graphics* g) {
  using namespace sell_shop_vegetation_detail;
  draw_button_backs(g, {&sell_button_, &cancel_button_});
  if (picture_) {
    // Squeezed per axis, not in proportion.
    const int w = std::min(picture_->GetWidth(), picture_rect_size_.width);
    // A smaller picture keeps its size and is centred: 120 x 60 in an area of 100 x 80 is drawn
    // 100 x 60, 10 below the area's top.
    const int h = std::min(picture_->GetHeight(), picture_rect_size_.height);
    g->DrawImage(picture_.get(), picture_rect_position_.x + (picture_rect_size_.width - w) / 2,
                 picture_rect_position_.y + (picture_rect_size_.height - h) / 2, w, h);
  }
  draw_centred_line(g, name_font_, name_text_, name_position_);
  draw_centred_line(g, price_font_, price_text_, price_position_);
}

}  // namespace quern::fern_hollow
