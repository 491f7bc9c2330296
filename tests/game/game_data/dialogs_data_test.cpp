// The game's dialogs over the shipped data, drawn as the game draws them: the farm shop's purchase
// and sell dialogs on their backdrop, the main menu's choice between a new and a continued game,
// and the game's message box telling of a damaged save. A control clips what it draws to its own
// rectangle, so a button picture reaching past it is cut: drawn here without that clipping,
// nothing of a dialog may fall outside it. Each dialog keeps a reviewed frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "framework/media/memory_image.h"
#include "framework/raster/triangle_rasterizer.h"
#include "game/game_data/staged_game_data.h"
#include "game/screens/buy_shop_item_control.h"
#include "game/screens/message_screen.h"
#include "game/screens/new_or_continue_game_screen.h"
#include "game/screens/sell_shop_vegetation.h"
#include "platform/d3d9/golden.h"
#include "q/placeholder_map.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/gui/tooltip.h"
#include "src/quern/loom/property_managers.h"
#include "support/memory_image_pixels.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;

using Pixels = platform::testing::d3d::Pixels;
constexpr uint32_t kClear = 0x00000000u;

std::unique_ptr<Loom::MemoryImage> canvas(int width, int height, uint32_t fill) {
  auto image = std::make_unique<Loom::MemoryImage>();
  const std::vector<uint32_t> bits(static_cast<size_t>(width) * height, fill);
  image->SetBits(bits.data(), width, height, true);
  return image;
}

class DialogsData : public staged_data::StagedDataTest {
 protected:
  void SetUp() override {
    StagedDataTest::SetUp();
    register_managers();
    skin_ = std::make_unique<staged_data::StagedLanguageSkin>();
    ql::set_common_skin_file("xml/common_skin.xml");
    ql::create_common_skin(skin_->resources.get());
    TriangleRasterizer::InitDrawTable();
  }
  void TearDown() override {
    ql::delete_common_skin();
    ql::set_common_skin_file("");
    skin_.reset();
    StagedDataTest::TearDown();
  }

  std::wstring text(const std::string& path, const std::string& price = "") {
    quern::PlaceholderMap values;
    values.set(L"%price%", std::wstring(price.begin(), price.end()));
    return ql::skin().text_with_placeholders(path, values);
  }
  std::shared_ptr<Loom::Image> picture(const std::string& path) { return skin_->app->LookupImage(path); }

  // Opaque pixels of the control drawn at (x, y) into a clear canvas, its own clipping off, that
  // fall outside its rectangle: what the game cuts off.
  int drawn_outside(ql::Control& control, int x, int y) {
    const bool clips = control.widget()->mClip;
    control.widget()->mClip = false;
    auto image = canvas(800, 600, kClear);
    {
      Loom::Graphics g(image.get());
      control.draw_at(&g, x, y);
    }
    control.widget()->mClip = clips;
    const int w = control.dimensions().width, h = control.dimensions().height;
    int outside = 0;
    for (int row = 0; row < 600; ++row)
      for (int col = 0; col < 800; ++col) {
        const bool inside = col >= x && col < x + w && row >= y && row < y + h;
        if (!inside && (image->GetBits()[row * 800 + col] >> 24) != 0) ++outside;
      }
    return outside;
  }

  // The farm behind a dialog on its backdrop, centred as the shop places it.
  Pixels on_the_farm(const boost::shared_ptr<ql::Control>& dialog) {
    ql::Tooltip backdrop("root/buy_shop_item_screen/rubber_back", ql::kCommonPropertyManagerId);
    backdrop.set_content(dialog);
    auto frame = canvas(800, 600, 0xFF000000u);
    {
      Loom::Graphics g(frame.get());
      if (std::shared_ptr<Loom::Image> farm = picture("data/game/farms/location_1")) g.DrawImage(farm.get(), 0, 0);
      backdrop.draw_at(&g, (800 - backdrop.dimensions().width) / 2, (600 - backdrop.dimensions().height) / 2);
    }
    backdrop.set_content(nullptr);
    return test_support::pixels_of(*frame);
  }

  // A screen's root drawn where the game centres it, over the main menu's picture.
  Pixels over_the_main_menu(ql::Control& root) {
    auto frame = canvas(800, 600, 0xFF000000u);
    {
      Loom::Graphics g(frame.get());
      if (std::shared_ptr<Loom::Image> menu = picture("data/main_menu/main_menu_background"))
        g.DrawImage(menu.get(), 0, 0);
      root.draw_at(&g, (800 - root.dimensions().width) / 2, (600 - root.dimensions().height) / 2);
    }
    return test_support::pixels_of(*frame);
  }

  std::unique_ptr<staged_data::StagedLanguageSkin> skin_;
};

// A bed, a box, a barrel and a well offered, and a plant sold back: the planks under Buy, Sell and
// Cancel lie whole inside the dialog.
TEST_F(DialogsData, TheShopDialogsButtonsLieWholeInsideTheirDialog) {
  for (const char* item : {"ridge", "box", "barrel", "well"}) {
    SCOPED_TRACE(item);
    auto dialog = boost::make_shared<fh::BuyShopItemControl>(
        picture("data/obstacles/ridge_00"), text(std::string("root/item_names/@") + item),
        text("root/shop_screen_farm/buy_item_price/@text", "1,250"),
        text(std::string("root/shop_screen_farm/desc/@") + item));
    dialog->set_on_buy([] {});
    dialog->set_on_cancel([] {});
    EXPECT_EQ(drawn_outside(*dialog, 100, 100), 0);
    if (std::string(item) == "ridge")
      EXPECT_TRUE(d3d9_golden::matches_golden(FH_GAME_DATA_GOLDENS, "bed_purchase_dialog", on_the_farm(dialog), false));
  }
  auto sell = boost::make_shared<fh::SellShopVegetation>(picture("data/vegetations/meadow_sprout"),
                                                         text("root/item_names/@meadow_sprout"),
                                                         text("root/shop_screen_farm/sell_item_price/@text", "6"));
  EXPECT_EQ(drawn_outside(*sell, 100, 100), 0);
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_GAME_DATA_GOLDENS, "sell_dialog", on_the_farm(sell), false));
}

// The roll of the main menu's choice and of the message box: New Game, Continue, Back and OK lie
// whole inside it, and a damaged save is told on it like every other message.
TEST_F(DialogsData, TheMenusRollKeepsItsButtonsWholeAndTellsOfADamagedSave) {
  fh::NewOrContinueGameScreen choice(skin_->app.get(), [](fh::NewOrContinueGameScreen::Result) {});
  EXPECT_EQ(drawn_outside(*choice.control(), 100, 100), 0);
  EXPECT_TRUE(
      d3d9_golden::matches_golden(FH_GAME_DATA_GOLDENS, "new_or_continue_game", over_the_main_menu(*choice.control()), false));

  fh::MessageScreen box(skin_->app.get(), fh::MessageScreen::ok_only, ql::skin().text("root/profiles/@save_damaged"),
                        fh::MessageScreen::OnAnswer());
  EXPECT_EQ(drawn_outside(*box.control(), 100, 100), 0);
  EXPECT_TRUE(
      d3d9_golden::matches_golden(FH_GAME_DATA_GOLDENS, "damaged_save_message", over_the_main_menu(*box.control()), false));
}

}  // namespace
