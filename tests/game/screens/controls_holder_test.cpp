// The shop's panel of a picture, buttons and texts, and the buy box a kind builds from it: the
// panel's size, what hiding the contents and hiding the panel each hide, and the box's picture
// following the money.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "framework/media/memory_image.h"
#include "game/screens/controls_holder.h"
#include "game/screens/shop_item.h"
#include "platform/d3d9/golden.h"
#include "shop_fixture.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/text_spot_prop.h"
#include "support/memory_image_pixels.h"

namespace {

namespace fh = quern::fern_hollow;
using shop_test::solid;
namespace ql = quern::loom;
using Size = quern::math::Dimensions2<int>;
using Point = quern::math::Point2<int>;
using ShopControlsTest = shop_test::ShopTest;

// The box's button and price paths are built by adding to this one, so the three stay together.
// The first test uses the price path too, to give a loose text its layout.
const char kBoxPath[] = "root/locations/meadow/shop_control/click_obj_buttons/test_box";

// The pixels lie row by row, so (x, y) is at y * width + x. Nothing checks the range: callers must
// stay inside the canvas.
uint32_t pixel(Loom::MemoryImage& image, int x, int y) { return image.GetBits()[y * image.GetWidth() + x]; }

fh::ShopButtonSet::Look box_look() {
  const std::string path = kBoxPath;
  return {path, path + "/button", "buy_well", path + "/price"};
}

TEST_F(ShopControlsTest, AHolderIsSizedByItsPictureOrTheLargestOfItsContents) {
  fh::ControlsHolder holder;
  EXPECT_EQ(holder.dimensions(), Size(100, 60));
  holder.fit_to_image();
  EXPECT_EQ(holder.dimensions(), Size(100, 60)) << "no picture: the size stays";
  holder.set_image(solid(30, 20, 0xFF102030u));
  holder.fit_to_image();
  EXPECT_EQ(holder.dimensions(), Size(30, 20));

  // The button would reach 50 + 70 = 120 across and 50 + 10 = 60 down if its place counted. The
  // expected width of 80 is more than the button's 70, so it comes from the text.
  boost::shared_ptr<ql::BasicButton> wide(new ql::BasicButton);
  wide->set_position({50, 50});
  wide->set_dimensions({70, 10});
  boost::shared_ptr<ql::TextSpotProp> tall(
      new ql::TextSpotProp(&holder, std::string(kBoxPath) + "/price", "shop", ql::kLangPropertyManagerId, ql::kLangPropertyManagerId));
  holder.add_button(wide);
  holder.add_text(tall);
  EXPECT_EQ(holder.buttons().front(), wide);
  EXPECT_EQ(holder.texts().front(), tall);
  holder.fit_to_contents();
  EXPECT_EQ(holder.dimensions(), Size(80, 20)) << "the places do not count";
}

TEST_F(ShopControlsTest, HidingTheContentsKeepsThePictureHidingTheHolderHidesEverything) {
  fh::ShopButtonSet box(box_look());
  box.build(host.get(), {}, 1250);
  box.choose_picture("buy_img");
  // From here on a point of the box is drawn at 20 plus its own coordinate, which is why the
  // samples below are written as 20 + something.
  box.place({20, 20});
  const auto& holder = *box.holder();
  ASSERT_EQ(holder.dimensions(), Size(96, 56)) << "the box takes its picture's size";
  const Point label(48, 41);  // inside the price text
  // Each call paints the whole host onto a new black canvas, so a sample shows the visibility of
  // that moment and nothing left from an earlier one. The inner scope ends the graphics object
  // before the pixel is read.
  const auto drawn = [&](int x, int y) {
    auto canvas = solid(200, 120, 0xFF000000u);
    {
      Loom::Graphics g(canvas.get());
      host->draw_at(&g, 0, 0);
    }
    return pixel(*canvas, x, y);
  };
  const uint32_t face = drawn(20 + 10, 20 + 10);
  // (5, 5) lies outside the box, which starts at (20, 20). If the two colours were equal, the
  // later checks could not tell a shown picture from a hidden one.
  const uint32_t field = drawn(5, 5);
  ASSERT_NE(face, field);
  bool text_drawn = false;
  // Looks along the label's row for one pixel unlike the plain picture at box x 90, which is still
  // inside the 96 wide box. One is enough, so the test does not depend on the exact shape of the
  // letters.
  for (int x = 30; x < 80 && !text_drawn; ++x) text_drawn = drawn(20 + x, 20 + label.y) != drawn(20 + 90, 20 + label.y);
  EXPECT_TRUE(text_drawn) << "the price label shows";

  box.holder()->set_contents_visible(false);
  EXPECT_FALSE(box.button()->is_visible());
  EXPECT_FALSE(box.price_label()->text_spot()->is_visible());
  EXPECT_EQ(drawn(20 + 10, 20 + 10), face) << "the picture stays";
  for (int x = 30; x < 80; ++x) EXPECT_EQ(drawn(20 + x, 20 + label.y), drawn(20 + 90, 20 + label.y)) << x;

  // The contents are shown again first, so that what disappears next is hidden by the holder
  // alone.
  box.holder()->set_contents_visible(true);
  box.set_visible(false);
  EXPECT_EQ(drawn(20 + 10, 20 + 10), field);
  EXPECT_EQ(drawn(20 + 48, 20 + 16), field) << "the button goes with its holder";
}

// A kind's buy box as it tracks the money: the picture flips as the money crosses the price,
// with no refresh in between.
class BoxKind : public fh::ShopItem {
 public:
  BoxKind(fh::Game& game, int price) : game_(game), seen_(game), price_(price), box_(box_look()) {}
  // The picture is chosen again only when the money has changed since the last look. Looking uses
  // the change up, so a second call with the same money returns false.
  bool update(float) override {
    if (!seen_.changed()) return false;
    box_.choose_picture(game_.money(), price_);
    return true;
  }
  // The picture must be chosen here as well, because update reports only later changes. The click
  // action keeps a plain pointer to this item, so the item must outlive any click on the button.
  void attach(ql::Control* host) override {
    box_.build(host, [this] { ++clicks; }, price_);
    box_.choose_picture(game_.money(), price_);
  }
  const std::wstring& title() const override { return text_; }
  int price() const override { return price_; }
  std::shared_ptr<Loom::Image> picture() const override { return {}; }
  const std::wstring& description() const override { return text_; }
  bool is_unavailable() const override { return false; }
  boost::shared_ptr<fh::ShopItem> clone() const override { return boost::make_shared<BoxKind>(game_, price_); }
  int cursor_kind() const override { return 7; }

  fh::ShopButtonSet& box() { return box_; }
  int clicks = 0;

 private:
  fh::Game& game_;
  fh::SeenMoney seen_;
  int price_;
  fh::ShopButtonSet box_;
  std::wstring text_;
};

TEST_F(ShopControlsTest, TheBuyBoxShowsBuyWhileTheMoneyReachesThePriceAndFollowsTheMoney) {
  const auto buy = picture("data/shop/buy_box");
  const auto cant_buy = picture("data/shop/cant_buy_box");
  ASSERT_TRUE(buy && cant_buy);
  // Set before the item is made, so that its record of the money starts at 15 and the first update
  // finds no change.
  game->set_money(15);
  BoxKind item(*game, 15);
  item.attach(host.get());
  EXPECT_EQ(item.box().holder()->image(), buy) << "money equal to the price";
  EXPECT_EQ(item.box().holder()->parent(), host.get());
  EXPECT_EQ(item.box().button()->text(), L"Buy");
  EXPECT_EQ(item.box().price_label()->text_spot()->text(), L"15 gold");

  EXPECT_FALSE(item.update(0.01f)) << "nothing changed";
  game->add_money(-1);
  EXPECT_TRUE(item.update(0.01f));
  EXPECT_EQ(item.box().holder()->image(), cant_buy) << "one less";
  EXPECT_FALSE(item.update(0.01f));
  game->add_money(1);
  EXPECT_TRUE(item.update(0.01f));
  EXPECT_EQ(item.box().holder()->image(), buy);

  // A second build makes nothing new: it re-binds the click and re-prices.
  const auto button = item.box().button();
  int rebound = 0;
  // The earlier click action is replaced, not joined: selecting the button below raises only the
  // new counter, and the item's own stays at 0.
  item.box().build(host.get(), [&] { ++rebound; }, 1250);
  EXPECT_EQ(item.box().button(), button);
  EXPECT_EQ(item.box().holder()->buttons().size(), 1u);
  EXPECT_EQ(item.box().price_label()->text_spot()->text(), L"1,250 gold");
  button->set_selected(true);
  EXPECT_EQ(rebound, 1);
  EXPECT_EQ(item.clicks, 0);
}

TEST_F(ShopControlsTest, BuyBoxesGolden) {
  fh::ShopButtonSet can(box_look());
  can.build(host.get(), {}, 1250);
  // Money of 1250 against a price of 1250 gives the buy picture; against 1251 in the second box it
  // falls one short.
  can.choose_picture(1250, 1250);
  can.place({200, 200});
  fh::ShopButtonSet cannot(box_look());
  cannot.build(host.get(), {}, 1251);
  cannot.choose_picture(1250, 1251);
  cannot.place({340, 200});
  step(3);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "shop_buy_boxes"));
}

}  // namespace
