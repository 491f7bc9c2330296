#pragma once
// Asks whether to sell the plant growing on a ridge: its picture, its name and price in a column
// beside it, and the sell and cancel buttons. Selling is the owner's action.
#include <memory>
#include <string>

#include <boost/function.hpp>

#include "q/math/dimensions2.h"
#include "q/math/point2.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/string_push_button.h"

namespace Loom {
class Font;
class Image;
}  // namespace Loom

namespace quern::fern_hollow {

class SellShopVegetation : public quern::loom::Control {
 public:
  using Action = boost::function<void()>;

  // Laid out from the purchase dialog's areas of "root/buy_shop_item_screen".
  SellShopVegetation(const std::shared_ptr<Loom::Image>& picture, const std::wstring& name_text,
                     const std::wstring& price_text);
  ~SellShopVegetation() override;

  // Both are set before the dialog shows: the keys run them unchecked.
  void set_on_sell(const Action& action);
  void set_on_cancel(const Action& action);

  quern::loom::EventFilterResult filter_event(const quern::loom::events::Event& event) override;
  quern::loom::EventHandleResult handle_event(const quern::loom::events::Event& event) override;

  quern::loom::StringPushButton& sell_button() { return sell_button_; }
  quern::loom::StringPushButton& cancel_button() { return cancel_button_; }
  const std::wstring& name_text() const { return name_text_; }
  const std::wstring& price_text() const { return price_text_; }
  // The centre lines of the name and the price.
  const math::Point2<int>& name_position() const { return name_position_; }
  const math::Point2<int>& price_position() const { return price_position_; }

 protected:
  void on_draw(Loom::Graphics* g) override;

 private:
  std::shared_ptr<Loom::Image> picture_;
  math::Point2<int> picture_rect_position_;
  math::Dimensions2<int> picture_rect_size_;
  std::shared_ptr<Loom::Font> name_font_;
  std::wstring name_text_;
  math::Point2<int> name_position_;
  std::shared_ptr<Loom::Font> price_font_;
  std::wstring price_text_;
  math::Point2<int> price_position_;
  quern::loom::StringPushButton sell_button_;
  quern::loom::StringPushButton cancel_button_;
  Action on_sell_;
  Action on_cancel_;
};

}  // namespace quern::fern_hollow
