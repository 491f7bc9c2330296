// The shop's purchase dialog: its layout from the skin's areas (a wide name widens it, an empty
// description lifts the buttons), the picture squeezed or centred in its area, and the keys.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/media/font.h"
#include "framework/media/memory_image.h"
#include "game/screens/buy_shop_item_control.h"
#include "platform/window/events.h"
#include "shop_fixture.h"

namespace {

namespace fh = quern::fern_hollow;
using shop_test::solid;
namespace scancode = platform::window::scancode;
using Size = quern::math::Dimensions2<int>;
using Point = quern::math::Point2<int>;
using BuyShopItemControlTest = shop_test::ShopTest;

// The skin's areas (xml/shop/skin.xml).
constexpr int kDescX = 116, kDescY = 56, kDescWidth = 180;

// Rebuilds the expected layout from the skin's areas and the font, so it follows a change of the
// font but not of the areas, whose numbers are repeated above.
TEST_F(BuyShopItemControlTest, TheColumnIsAsWideAsTheWidestOfNamePriceAndDescriptionArea) {
  struct Case {
    const wchar_t* title;
    const wchar_t* description;
  };
  const Case cases[] = {
      {L"Well", L"Twenty pails a day."},
      {L"The deepest and most generous stone well of the valley", L"Twenty pails a day."},
      {L"Well", L""},  // no description: the buttons 10 pixels below its top
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.title << " / " << c.description);
    fh::BuyShopItemControl dialog(nullptr, c.title, L"Price: 90 gold", c.description);
    // The price is left out of the maximum, which holds as long as its short text is no wider than
    // the 180 pixels of the description area.
    const int width = std::max(title_font->StringWidth(c.title), kDescWidth);
    const int right = kDescX + width;
    const int text_height = dialog.description_spot().dimensions().height;
    if (*c.description) {
      EXPECT_GT(text_height, 0);
    } else {
      EXPECT_EQ(text_height, 0);
    }
    EXPECT_EQ(dialog.title_position(), Point(kDescX + width / 2, 6));
    EXPECT_EQ(dialog.price_position(), Point(kDescX + width / 2, 30));
    // Without a description the text height is 0 and the buttons move up to 56 + 0 + 10 = 66.
    const int buttons_y = kDescY + text_height + 10;
    const Size buy = dialog.buy_button().dimensions();
    const Size cancel = dialog.cancel_button().dimensions();
    // The buttons are centred at one and three quarters of the width. With a right edge of 296 the
    // centres are 74 and 222. The division comes before the multiplication, so the rounding
    // matters: 299 also gives 222.
    EXPECT_EQ(dialog.buy_button().position(), Point(right / 4 - buy.width / 2, buttons_y));
    EXPECT_EQ(dialog.cancel_button().position(), Point(right / 4 * 3 - cancel.width / 2, buttons_y));
    // The buttons' bottom is the dialog's.
    EXPECT_EQ(dialog.dimensions(), Size(right, buttons_y + std::max(buy.height, cancel.height)));
    EXPECT_EQ(dialog.buy_button().text(), L"Buy");
    EXPECT_EQ(dialog.cancel_button().text(), L"Cancel");
  }
}

TEST_F(BuyShopItemControlTest, ALargerPictureIsSqueezedPerAxisASmallerOneCentredInItsArea) {
  // The image area is 96 by 96 at (8, 8).
  struct Case {
    int width, height;
    int left, top, right, bottom;  // right and bottom exclusive
  };
  // A side over 96 is cut to 96 and starts at 8; a shorter one is centred. For 200 by 50 the
  // picture spans 8 to 104 across, and down it starts at 8 + (96 - 50) / 2 = 31 and ends at 81.
  const Case cases[] = {
      {200, 50, 8, 31, 104, 81},   // wider: squeezed across, centred down
      {20, 30, 46, 41, 66, 71},    // smaller: its own size, centred
      {120, 300, 8, 8, 104, 104},  // larger both ways: fills the area
  };
  const uint32_t red = 0xFFFF0000u;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    auto source = solid(c.width, c.height, red);
    fh::BuyShopItemControl dialog(source, L"Well", L"Price: 90 gold", L"");
    ASSERT_NE(dialog.picture(), nullptr);
    EXPECT_NE(dialog.picture().get(), source.get()) << "the dialog keeps its own copy";
    auto canvas = solid(320, 160, 0xFF000000u);
    {
      // Has a scope of its own, so that the drawing is over before the pixels are read.
      Loom::Graphics g(canvas.get());
      dialog.draw_at(&g, 0, 0);
    }
    // Scaling may lose a step of a channel.
    const auto is_red = [&](int x, int y) {
      // Pixels lie row by row as 0xAARRGGBB. The points tested run from 7 to 104, inside the 320
      // by 160 canvas.
      const uint32_t p = canvas->GetBits()[y * canvas->GetWidth() + x];
      return ((p >> 16) & 0xFF) > 240 && ((p >> 8) & 0xFF) < 16 && (p & 0xFF) < 16;
    };
    // Two opposite corners must be red, and the pixel just beyond each of the four sides must not
    // be. Together they fix all edges to the pixel.
    EXPECT_TRUE(is_red(c.left, c.top));
    EXPECT_TRUE(is_red(c.right - 1, c.bottom - 1));
    EXPECT_FALSE(is_red(c.left - 1, c.top));
    EXPECT_FALSE(is_red(c.left, c.top - 1));
    EXPECT_FALSE(is_red(c.right, c.bottom - 1));
    EXPECT_FALSE(is_red(c.right - 1, c.bottom));
  }
}

TEST_F(BuyShopItemControlTest, EnterBuysOnlyWithABuyActionEscapeCancelsOnlyWithACancelAction) {
  enum Actions { none, cancel_only, both };
  struct Case {
    Actions actions;
    int buys_on_enter, cancels_on_escape;
  };
  const Case cases[] = {{none, 0, 0}, {cancel_only, 0, 1}, {both, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.actions));
    fh::BuyShopItemControl dialog(nullptr, L"Well", L"Price: 90 gold", L"Twenty pails a day.");
    // The dialog hangs under the host so that the keys sent to the application can reach it.
    host->add_child(&dialog);
    int buys = 0, cancels = 0;
    if (c.actions != none) dialog.set_on_cancel([&] { ++cancels; });
    if (c.actions == both) dialog.set_on_buy([&] { ++buys; });
    // Without a buy action the buy button is hidden, which matches Enter doing nothing.
    EXPECT_EQ(dialog.buy_button().is_visible(), c.actions == both);
    key(scancode::Return);
    EXPECT_EQ(buys, c.buys_on_enter);
    // Checked between the two keys, so that an Enter which cancels is not mistaken for the Escape.
    // The actions only count and leave the dialog open for the second key.
    EXPECT_EQ(cancels, 0);
    key(scancode::Escape);
    EXPECT_EQ(cancels, c.cancels_on_escape);
    EXPECT_EQ(buys, c.buys_on_enter);
  }
}

}  // namespace
