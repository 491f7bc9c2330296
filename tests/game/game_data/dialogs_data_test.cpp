// The game's dialogs over the shipped data, drawn as the game draws them: the farm shop's purchase
// and sell dialogs on their backdrop, the main menu's choice between a new and a continued game,
// and the game's message box telling of a damaged save. A control clips what it draws to its own
// rectangle, so a button picture reaching past its button, or a plank past its dialog, is cut:
// drawn here without clipping, every button's pixels lie where the game shows them. Each dialog
// keeps a reviewed frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "framework/media/memory_image.h"
#include "framework/raster/triangle_rasterizer.h"
#include "game/game_data/staged_game_data.h"
#include "game/progress/profile_texts.h"
#include "game/screens/buy_shop_item_control.h"
#include "game/screens/message_screen.h"
#include "game/screens/new_or_continue_game_screen.h"
#include "game/screens/sell_shop_vegetation.h"
#include "platform/d3d9/golden.h"
#include "q/placeholder_map.h"
#include "src/quern/loom/flat_xml.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/string_push_button.h"
#include "src/quern/loom/gui/text_spot.h"
#include "src/quern/loom/gui/tooltip.h"
#include "src/quern/loom/property_managers.h"
#include "support/memory_image_pixels.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;

using Pixels = platform::testing::d3d::Pixels;
constexpr uint32_t kClear = 0x00000000u;

// Right and bottom outside.
struct Area {
  int left, top, right, bottom;
};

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
  // A value of the language's layout file.
  static std::string flat_value(const std::string& set, const std::string& name) {
    ql::xml::FlatXml layout;
    EXPECT_TRUE(layout.load("xml/properties_en.xml"));
    return layout.get(set + "/@" + name);
  }

  // A dialog drawn at (10, 10) into a clear canvas with every clipping off, once with the button
  // and once without: the pixels the button brings (its picture and label, and the plank its
  // dialog draws under it) that fall outside `shown`, the rectangle in the dialog where the game
  // lets them show. The first of them is traced.
  int button_drawn_outside(ql::Control& dialog, ql::Control& button, const Area& shown) {
    auto drawn = [&](bool with_button) {
      dialog.widget()->mClip = false;
      button.widget()->mClip = false;
      const bool visible = button.is_visible();
      button.set_visible(with_button);
      auto image = canvas(800, 600, kClear);
      {
        Loom::Graphics g(image.get());
        dialog.draw_at(&g, 10, 10);
      }
      button.set_visible(visible);
      dialog.widget()->mClip = true;
      button.widget()->mClip = true;
      return image;
    };
    const auto with = drawn(true), without = drawn(false);
    int outside = 0;
    for (int row = 0; row < 600; ++row)
      for (int col = 0; col < 800; ++col) {
        const int x = col - 10, y = row - 10;
        if (x >= shown.left && x < shown.right && y >= shown.top && y < shown.bottom) continue;
        if (with->GetBits()[row * 800 + col] == without->GetBits()[row * 800 + col]) continue;
        if (outside++ == 0)
          ADD_FAILURE() << "drawn at " << x << ", " << y << ", outside " << shown.left << ", " << shown.top << " to "
                        << shown.right << ", " << shown.bottom;
      }
    return outside;
  }
  // The pixels a message box's text brings (drawn with and without it, every clipping off) that
  // fall outside the rows from `top` to `bottom` of the box. The first of them is traced.
  int text_drawn_outside(fh::MessageScreen& box, int top, int bottom) {
    ql::Control& root = *box.control();
    auto drawn = [&](bool with_text) {
      root.widget()->mClip = false;
      box.text_spot().set_visible(with_text);
      auto image = canvas(800, 600, kClear);
      {
        Loom::Graphics g(image.get());
        root.draw_at(&g, 10, 10);
      }
      box.text_spot().set_visible(true);
      root.widget()->mClip = true;
      return image;
    };
    const auto with = drawn(true), without = drawn(false);
    int outside = 0, inside = 0;
    for (int row = 0; row < 600; ++row)
      for (int col = 0; col < 800; ++col) {
        if (with->GetBits()[row * 800 + col] == without->GetBits()[row * 800 + col]) continue;
        const int x = col - 10, y = row - 10;
        if (x >= 0 && x < root.dimensions().width && y >= top && y < bottom) {
          ++inside;
          continue;
        }
        if (outside++ == 0)
          ADD_FAILURE() << "text drawn at " << x << ", " << y << ", outside rows " << top << " to " << bottom;
      }
    EXPECT_GT(inside, 0) << "no text drawn";
    return outside;
  }
  static Area whole(const ql::Control& control) {
    return {0, 0, control.dimensions().width, control.dimensions().height};
  }
  // A button the dialog holds shows only inside itself and the dialog.
  static Area inside_both(const ql::Control& dialog, const ql::Control& button) {
    const Area b{button.position().x, button.position().y, button.position().x + button.dimensions().width,
                 button.position().y + button.dimensions().height};
    return {std::max(b.left, 0), std::max(b.top, 0), std::min(b.right, dialog.dimensions().width),
            std::min(b.bottom, dialog.dimensions().height)};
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
    // The plank under a shop dialog's text button is the dialog's to draw: inside the dialog.
    for (ql::Control* button :
         {static_cast<ql::Control*>(&dialog->buy_button()), static_cast<ql::Control*>(&dialog->cancel_button())})
      EXPECT_EQ(button_drawn_outside(*dialog, *button, whole(*dialog)), 0);
    if (std::string(item) == "ridge") {
      EXPECT_TRUE(
          d3d9_golden::matches_golden(FH_GAME_DATA_GOLDENS, "bed_purchase_dialog", on_the_farm(dialog), false));
    }
  }
  auto sell = boost::make_shared<fh::SellShopVegetation>(picture("data/vegetations/meadow_sprout"),
                                                         text("root/item_names/@meadow_sprout"),
                                                         text("root/shop_screen_farm/sell_item_price/@text", "6"));
  for (ql::Control* button :
       {static_cast<ql::Control*>(&sell->sell_button()), static_cast<ql::Control*>(&sell->cancel_button())})
    EXPECT_EQ(button_drawn_outside(*sell, *button, whole(*sell)), 0);
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_GAME_DATA_GOLDENS, "sell_dialog", on_the_farm(sell), false));
}

// The roll of the main menu's choice and of the message box: New Game, Continue, Back and OK lie
// whole inside it, and a damaged save is told on it like every other message.
TEST_F(DialogsData, TheMenusRollKeepsItsButtonsWholeAndTellsOfADamagedSave) {
  fh::NewOrContinueGameScreen choice(skin_->app.get(), fh::NewOrContinueGameScreen::saved,
                                    [](fh::NewOrContinueGameScreen::Result) {});
  for (ql::Control* button : {static_cast<ql::Control*>(&choice.new_game_button()),
                              static_cast<ql::Control*>(&choice.continue_button()),
                              static_cast<ql::Control*>(&choice.return_button())})
    EXPECT_EQ(button_drawn_outside(*choice.control(), *button, inside_both(*choice.control(), *button)), 0);
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_GAME_DATA_GOLDENS, "new_or_continue_game",
                                          over_the_main_menu(*choice.control()), false));

  quern::PlaceholderMap values;
  values.set(L"%file%",
             L"/home/farmer/.local/share/Stonebrook/FernHollow/stonebrook/profiles/0/adventure.game.damaged");
  fh::MessageScreen box(skin_->app.get(), fh::MessageScreen::ok_only,
                        ql::skin().text_with_placeholders("root/profiles/@save_damaged", values),
                        fh::MessageScreen::OnAnswer());
  EXPECT_EQ(button_drawn_outside(*box.control(), box.ok_button(), inside_both(*box.control(), box.ok_button())), 0);
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_GAME_DATA_GOLDENS, "damaged_save_message",
                                          over_the_main_menu(*box.control()), false));
}

// The question before a game that cannot be saved is let go: its words, whichever a question
// before Continue uses, and Try again, Don't save and Back whole inside the roll.
TEST_F(DialogsData, TheQuestionsOfAGameThatCouldNotBeSavedKeepTheirButtonsWhole) {
  quern::PlaceholderMap values;
  values.set(L"%name%", L"Jos\u00e9phine M\u00fcller");
  values.set(L"%folder%", L"/home/farmer/.local/share/Stonebrook/FernHollow/stonebrook/profiles/0");
  fh::MessageScreen box(skin_->app.get(), fh::MessageScreen::try_again_dont_save_back,
                        ql::skin().text_with_placeholders("root/profiles/@unsaved_question", values),
                        fh::MessageScreen::OnAnswer());
  EXPECT_EQ(box.yes_button().text(), L"Try again");
  EXPECT_EQ(box.no_button().text(), L"Don't save");
  EXPECT_EQ(box.back_button().text(), L"Back");
  for (ql::StringButton* button : {&box.yes_button(), &box.no_button(), &box.back_button()}) {
    EXPECT_TRUE(button->is_visible());
    EXPECT_EQ(button_drawn_outside(*box.control(), *button, inside_both(*box.control(), *button)), 0);
  }
  EXPECT_FALSE(box.ok_button().is_visible());
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_GAME_DATA_GOLDENS, "unsaved_question",
                                          over_the_main_menu(*box.control()), false));
  for (const auto farm : {fh::NewOrContinueGameScreen::kept_unsaved, fh::NewOrContinueGameScreen::older_save}) {
    const bool kept = farm == fh::NewOrContinueGameScreen::kept_unsaved;
    fh::NewOrContinueGameScreen choice(skin_->app.get(), farm, [](fh::NewOrContinueGameScreen::Result) {});
    EXPECT_EQ(choice.text(), ql::skin().text(kept ? "root/new_or_continue_game/@text_kept"
                                                  : "root/new_or_continue_game/@text_unsaved"));
    EXPECT_TRUE(d3d9_golden::matches_golden(FH_GAME_DATA_GOLDENS, kept ? "question_kept_farm" : "question_older_farm",
                                            over_the_main_menu(*choice.control()), false));
  }
}

// A deep folder's path (222 characters) in the notice of a game not saved: the board grows to hold
// it inside the window, its text whole between the text's place below the top rod and the OK
// button, the button inside the board. The box as the player sees it is kept as a picture.
TEST_F(DialogsData, ALongPathGrowsTheGamesBoxToHoldItsText) {
  const std::wstring path =
      L"/media/farmer/games-and-backups-of-the-greenwood-family/home/farmer/sandboxes-old/"
      L"flatpak-installations-of-the-whole-household/.var/app/org.example.FernHollow/data/Stonebrook/FernHollow/"
      L"stonebrook/profiles/0/adventure.game";
  ASSERT_EQ(path.size(), 222u);
  quern::PlaceholderMap values;
  values.set(L"%file%", path);
  fh::MessageScreen box(skin_->app.get(), fh::MessageScreen::ok_only,
                        ql::skin().text_with_placeholders("root/profiles/@save_held_back", values),
                        fh::MessageScreen::OnAnswer());
  int x = 0, top = 0;
  ASSERT_EQ(std::sscanf(flat_value("message_screen/text", "position").c_str(), "%d, %d", &x, &top), 2);
  const std::shared_ptr<Loom::Image> board = picture("data/main_menu/dialog_roll");
  ASSERT_TRUE(board);
  EXPECT_GT(box.control()->dimensions().height, board->GetHeight());
  EXPECT_LE(box.control()->dimensions().height, 600);
  EXPECT_EQ(box.control()->dimensions().width, board->GetWidth());
  EXPECT_EQ(text_drawn_outside(box, top, box.ok_button().position().y), 0);
  EXPECT_EQ(button_drawn_outside(*box.control(), box.ok_button(), inside_both(*box.control(), box.ok_button())), 0);
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_GAME_DATA_GOLDENS, "long_path_message", over_the_main_menu(*box.control()),
                                          false));
}

// A folder as deep as the system allows (4,200 bytes) in the notice of a game not saved: its path
// is shortened in its middle so the board, grown inside the window, holds the sentence whole above
// the OK button, with the path's start and its last folders. The box is kept as a picture.
TEST_F(DialogsData, AFolderTooDeepForTheBoxIsShortenedInItsMiddle) {
  std::wstring deep = L"/home/farmer";
  while (deep.size() < 4200) deep += L"/a-folder-of-the-family-archive-" + std::to_wstring(deep.size());
  deep += L"/Stonebrook/FernHollow/stonebrook/profiles/0";
  quern::PlaceholderMap values;
  values.set(L"%folder%", deep);
  fh::MessageScreen box(skin_->app.get(), fh::MessageScreen::ok_only,
                        ql::skin().text_with_placeholders("root/profiles/@save_failed", values),
                        fh::MessageScreen::OnAnswer());
  int x = 0, top = 0;
  ASSERT_EQ(std::sscanf(flat_value("message_screen/text", "position").c_str(), "%d, %d", &x, &top), 2);
  EXPECT_LE(box.control()->dimensions().height, 600);
  EXPECT_EQ(text_drawn_outside(box, top, box.ok_button().position().y), 0);
  EXPECT_EQ(button_drawn_outside(*box.control(), box.ok_button(), inside_both(*box.control(), box.ok_button())), 0);
  EXPECT_EQ(box.text().rfind(L"The game could not be saved in /home/", 0), 0u);
  EXPECT_NE(box.text().find(L"...") , std::wstring::npos);
  EXPECT_NE(box.text().find(L"/stonebrook/profiles/0. Your last save stays as it was."), std::wstring::npos);
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_GAME_DATA_GOLDENS, "deep_folder_message",
                                          over_the_main_menu(*box.control()), false));
}

// The words the session keeps for the notices when the game's texts are missing are the shipped
// ones, key for key.
TEST_F(DialogsData, TheNoticesWordsWithoutTheGamesTextsAreTheShippedOnes) {
  for (const fh::ProfileText& kept : fh::kProfileTexts) {
    SCOPED_TRACE(kept.key);
    EXPECT_EQ(ql::skin().text(std::string("root/profiles/@") + kept.key), kept.words);
  }
}

// The notices about the player's files share the box: each, with the folder or file a player's
// home gives it, lies inside the box's text area. So does each box of a failed save with every line
// it can gather: the farm's words, its farmer's record beside them when that is kept as a link into
// another folder (or the farm is), a save held back with the record failing beside it or elsewhere,
// each with and without a try that failed again; and a damaged list with a farmer found again and
// one left out. The longest is kept as a picture.
TEST_F(DialogsData, EveryPlayerNoticeFitsTheGamesBox) {
  const std::wstring profiles = L"/home/farmer/.local/share/Stonebrook/FernHollow/stonebrook/profiles";
  const std::wstring home = profiles + L"/0";
  const std::wstring elsewhere = L"/home/farmer/dotfiles/fern-hollow/saves";
  // A line of a box: its text, and what its placeholder stands for.
  struct Line {
    const char* key;
    const wchar_t* placeholder;
    std::wstring value;
  };
  using Box = std::vector<Line>;
  std::vector<Box> failed = {
      {{"save_and_record_failed", L"%folder%", home}},
      {{"save_and_record_failed_first", L"%folder%", home}},
      {{"save_and_record_failed_of", L"%folder%", home}},
      {{"save_and_record_failed_of_first", L"%folder%", home}},
      {{"record_failed", L"%folder%", home}},
      {{"list_failed", L"%folder%", profiles}},
      {{"list_failed_removed", L"%folder%", profiles}},
      {{"list_failed_removal_lost", L"%folder%", profiles}},
  };
  const Line farm_alone[] = {{"save_failed", L"%folder%", home},
                             {"save_failed_first", L"%folder%", home},
                             {"save_failed_of", L"%folder%", home},
                             {"save_failed_of_first", L"%folder%", home}};
  for (const Line& farm : farm_alone) {
    failed.push_back({farm});
    // The record a link into another folder, or the farm so and the record at home.
    failed.push_back({farm, {"record_failed_too", L"%folder%", elsewhere}});
    Line linked = farm;
    linked.value = elsewhere;
    failed.push_back({linked, {"record_failed_too", L"%folder%", home}});
  }
  // Not saved over an unreadable game, the record failing beside it or where a link leads.
  const Line held_back{"save_held_back", L"%file%", home + L"/adventure.game"};
  failed.push_back({held_back});
  failed.push_back({held_back, {"record_failed_there", L"%folder%", home}});
  failed.push_back({held_back, {"record_failed_too", L"%folder%", elsewhere}});
  const std::vector<Box> others = {
      {{"users_found", L"%names%", L"Player 2, Player 3"}},
      {{"new_user_failed", L"%folder%", profiles + L"/1"}},
      {{"save_unflushed", L"%folder%", home}},
      {{"settings_failed", L"%folder%", L"/home/farmer/.config/Stonebrook/FernHollow"}},
      {{"save_damaged", L"%file%", home + L"/adventure.game.damaged.2"}},
      {{"save_damaged_left", L"%file%", home + L"/adventure.game"}},
      {{"save_unreachable", L"%folder%", elsewhere}},
      {{"users_damaged", L"%file%", profiles + L"/users.id.damaged.2"},
       {"users_back", L"%names%", L"Player 2"},
       {"users_left_out", L"%names%", L"Bob"}},
      {{"users_damaged_left", L"%file%", profiles + L"/users.id"},
       {"users_back", L"%names%", L"Player 2"},
       {"users_left_out", L"%names%", L"Bob"}},
      {{"user_damaged", L"%file%", home + L"/user.dat.damaged.2"}},
      {{"user_damaged_left", L"%file%", home + L"/user.dat"}},
      {{"scores_damaged", L"%file%", profiles + L"/adventure.hs.damaged.2"}},
      {{"scores_damaged_left", L"%file%", profiles + L"/adventure.hs"}},
      {{"user_folder_left", L"%folder%", profiles + L"/1.removed"}},
      {{"user_not_removed", L"%folder%", profiles + L"/1"}},
      {{"user_not_removed_in_the_way", L"%folder%", profiles + L"/1.removed"}},
      {{"users_dropped", L"%names%", L"Annabelle, Player 3"}},
  };
  // Each failed save also after a try that failed again, once or more.
  std::vector<Box> failed_boxes;
  for (const Box& box : failed) {
    failed_boxes.push_back(box);
    for (const char* again : {"save_tried", "save_tried_more"}) {
      failed_boxes.push_back(box);
      failed_boxes.back().push_back({again, L"%count%", L"20"});
    }
  }
  const auto told = [](const Box& box) {
    std::wstring text;
    for (const Line& line : box) {
      quern::PlaceholderMap values;
      values.set(L"%name%", L"Annabelle");
      values.set(line.placeholder, line.value);
      text += (text.empty() ? L"" : L"\n") +
              ql::skin().text_with_placeholders(std::string("root/profiles/@") + line.key, values);
    }
    return text;
  };
  const auto what = [&](const Box& box) {
    std::string keys;
    for (const Line& line : box)
      keys += (keys.empty() ? "" : " + ") + std::string(line.key) + (line.value == elsewhere ? " (elsewhere)" : "");
    return keys;
  };
  int w = 0, h = 0;
  ASSERT_EQ(std::sscanf(flat_value("message_screen/text", "dimensions").c_str(), "%d, %d", &w, &h), 2);
  ql::TextSpot measured;
  measured.set_font(ql::skin().font(flat_value("message_screen/text", "font")));
  measured.set_dimensions({w, h});
  std::wstring longest;
  int longest_height = 0;
  bool longest_offers_try_again = false;
  const std::pair<const std::vector<Box>*, bool> kinds[] = {{&others, false}, {&failed_boxes, true}};
  for (const auto& [kind, offers_try_again] : kinds)
    for (const Box& box : *kind) {
      SCOPED_TRACE(what(box));
      measured.set_text(told(box));
      ASSERT_EQ(measured.text().find(L'%'), std::wstring::npos) << "every placeholder filled";
      EXPECT_LE(measured.text_size().width, w);
      EXPECT_LE(measured.text_size().height, h);
      if (measured.text_size().height >= longest_height) {
        longest = measured.text();
        longest_height = measured.text_size().height;
        longest_offers_try_again = offers_try_again;
      }
    }
  // Drawn with the buttons its box has.
  const int buttons = longest_offers_try_again ? fh::MessageScreen::try_again_ok : fh::MessageScreen::ok_only;
  fh::MessageScreen box(skin_->app.get(), buttons, longest, fh::MessageScreen::OnAnswer());
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_GAME_DATA_GOLDENS, "longest_player_notice",
                                          over_the_main_menu(*box.control()), false));
}

}  // namespace
