#pragma once
// The shop's purchase dialog: a picture of the thing offered, its name and price, a wrapped
// description, and the buttons to buy or cancel. It knows nothing of shop items and does not
// close itself: the actions given to it do that.
#include <initializer_list>
#include <memory>
#include <string>

#include <boost/function.hpp>

#include "q/math/dimensions2.h"
#include "q/math/point2.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/string_push_button.h"
#include "src/quern/loom/gui/text_spot.h"

namespace Loom {
class Font;
class Image;
class MemoryImage;
}  // namespace Loom

namespace quern::fern_hollow {

// What the shop's dialogs take: the cursor's moves and presses, and the keys.
bool is_shop_dialog_input(const quern::loom::events::Event& event);
// The skin's plank "root/buy_shop_item_screen/button_back" under each shown text button of a shop
// dialog, centred on it and at least as wide as its label with a margin: the labels read as
// buttons. Nothing when the skin has no plank.
void draw_button_backs(Loom::Graphics* g, std::initializer_list<const quern::loom::StringPushButton*> buttons);
// The room a shop dialog keeps below its text buttons for their planks: none without a plank.
int button_back_room_below();

// A line in the dialogs' yellow, centred on the point's x, its top at the point's y.
void draw_centred_line(Loom::Graphics* g, const std::shared_ptr<Loom::Font>& font, const std::wstring& text,
                       const math::Point2<int>& at);

class BuyShopItemControl : public quern::loom::Control {
 public:
  using Action = boost::function<void()>;

  // Lays the dialog out from the skin's "root/buy_shop_item_screen" areas; the buy button waits
  // hidden for a buy action.
  BuyShopItemControl(const std::shared_ptr<Loom::Image>& picture, const std::wstring& title,
                     const std::wstring& price_text, const std::wstring& description);
  ~BuyShopItemControl() override;

  // Shows the buy button and makes the action its click and the Enter key's. Given only when the
  // player can pay.
  void set_on_buy(Action action);
  // The cancel button's click and the Escape key's.
  void set_on_cancel(Action action);

  quern::loom::EventFilterResult filter_event(const quern::loom::events::Event& event) override;
  quern::loom::EventHandleResult handle_event(const quern::loom::events::Event& event) override;

  // Only a memory image is kept: any other picture is not drawn.
  const std::shared_ptr<Loom::MemoryImage>& picture() const { return picture_; }
  quern::loom::StringPushButton& buy_button() { return buy_button_; }
  quern::loom::StringPushButton& cancel_button() { return cancel_button_; }
  quern::loom::TextSpot& description_spot() { return description_spot_; }
  // The centre lines of the title and the price.
  const math::Point2<int>& title_position() const { return title_position_; }
  const math::Point2<int>& price_position() const { return price_position_; }

 protected:
  void on_draw(Loom::Graphics* g) override;

 private:
  std::shared_ptr<Loom::MemoryImage> picture_;
  math::Point2<int> image_rect_position_;
  math::Dimensions2<int> image_rect_size_;
  std::shared_ptr<Loom::Font> title_font_;
  std::wstring title_;
  math::Point2<int> title_position_;
  std::shared_ptr<Loom::Font> price_font_;
  std::wstring price_text_;
  math::Point2<int> price_position_;
  quern::loom::TextSpot description_spot_;
  quern::loom::StringPushButton buy_button_;
  quern::loom::StringPushButton cancel_button_;
  Action on_escape_;
  Action on_enter_;
};

}  // namespace quern::fern_hollow
