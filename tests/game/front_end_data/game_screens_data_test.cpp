// The data the in-game screens read (the farm day and its popups, the level-up window, the
// global map, the towns, the shop, the dialogs and the balloons), checked from the staged
// archives: every id they ask the resource manager for is declared, every picture and sound they
// load by path is packed, every text and layout holder they read is there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "framework/media/font.h"
#include "framework/media/image.h"
#include "framework/media/memory_image.h"
#include "framework/media/resource_manager.h"
#include "src/quern/loom/flat_xml.h"
#include "src/quern/loom/gui/cell_layout.h"
#include "src/quern/loom/gui/particle_settings.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/text_spot.h"
#include "support/staged_archives.h"

namespace {

namespace ql = quern::loom;

// The skill groups of the shipped skills file, each with a selector and an icon.
const char* const kSkillGroups[] = {"growing", "trading", "fighting", "helper_product", "helper_pour", "helper_attack"};
const char* const kButtonStates[] = {"normal_image", "active_image", "selected_image", "disabled_image"};
const std::vector<std::string> kLocations = {"location_1", "location_2", "location_3", "location_4"};

// A quest text as wide as its counts of held items can make it: two digits of flowers or beads,
// five of coins.
std::wstring with_widest_counts(std::string text) {
  for (size_t key = text.find("%have_"); key != std::string::npos; key = text.find("%have_")) {
    const size_t end = text.find('%', key + 1);
    if (end == std::string::npos) break;
    text.replace(key, end + 1 - key, text.compare(key, 12, "%have_money%") == 0 ? "99999" : "99");
  }
  return std::wstring(text.begin(), text.end());
}

// A named rectangle of the screen, right and bottom outside it.
struct Box {
  std::string name;
  int left, top, right, bottom;
};

bool meet(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Two numbers read from a layout value by `format` ("%d, %d", "%d; %d").
std::pair<int, int> pair_of(const std::string& text, const char* format) {
  int a = 0, b = 0;
  EXPECT_EQ(std::sscanf(text.c_str(), format, &a, &b), 2) << text;
  return std::make_pair(a, b);
}

class GameScreensData : public test_support::StagedArchives {
 protected:
  void SetUp() override {
    test_support::StagedArchives::SetUp();
    ASSERT_TRUE(manager_->ParseManifestFile("xml/resource.xml")) << manager_->GetErrorText();
  }
  std::string group_of_image(const std::string& id) { return group_of(manager_->GetImages(), id); }
  std::string group_of_font(const std::string& id) { return group_of(manager_->GetFonts(), id); }
  // The values of one attribute (a key tail such as "/@holder") over a location's quest file.
  std::set<std::string> quest_names(const std::string& location, const std::string& tail) {
    std::set<std::string> names;
    const ql::xml::FlatXml quests = flat("xml/locations/" + location + "_quests.xml");
    for (const auto& value : quests.values()) {
      const std::string& key = value.first;
      if (key.size() > tail.size() && key.compare(key.size() - tail.size(), tail.size(), tail) == 0)
        names.insert(value.second);
    }
    return names;
  }
  // The beds' signs as the farm shop hangs them: the largest sign picture, how far below the bed's
  // middle a sign's top hangs, and the picture every bed shares.
  struct BedSigns {
    int widest = 0, tallest = 0, offset = 0;
    std::shared_ptr<Loom::Image> bed;
  };
  void bed_signs(const ql::xml::FlatXml& layout, BedSigns* out) {
    const std::string signs = "locations/location_1/shop_control/click_obj_buttons/ridges/@";
    for (const char* key : {"buy_veg_img", "cant_buy_veg_img", "sell_veg_img", "buy_rig_img", "cant_buy_rig_img"}) {
      std::shared_ptr<Loom::Image> picture = app_->LookupImage(layout.get(signs + key));
      ASSERT_TRUE(picture) << key;
      out->widest = std::max(out->widest, picture->GetWidth());
      out->tallest = std::max(out->tallest, picture->GetHeight());
    }
    out->offset = std::atoi(flat("xml/en/skin_en.xml").get("common/shop_control/button_offset/@offset_y").c_str());
    out->bed = app_->LookupImage("data/obstacles/ridge_00");
    ASSERT_TRUE(out->bed);
  }
  // A picture the game loads by path (without its extension).
  bool picture_packed(const std::string& path) { return in_archives(path + ".png"); }

  // Every set has a rectangle: both values present.
  void expect_rectangles(const ql::xml::FlatXml& layout, const std::vector<std::string>& sets) {
    for (const std::string& set : sets)
      for (const char* value : {"position", "dimensions"})
        EXPECT_FALSE(layout.get(set + "/@" + value).empty()) << set << " " << value;
  }
  void expect_texts(const std::vector<std::string>& paths) {
    ql::Skin& s = skin();
    for (const std::string& path : paths) {
      EXPECT_TRUE(s.exist(path)) << path;
      EXPECT_FALSE(s.text(path).empty()) << path;
    }
  }

 private:
  static std::string group_of(const Loom::ResourceManager::ResMap& map, const std::string& id) {
    auto found = map.find(id);
    return found == map.end() ? "<undeclared>" : found->second->mGroup;
  }
};

// The farm day: the panel, the clock, the popups, the level-up window and the notices.
TEST_F(GameScreensData, TheFarmDayFindsItsPicturesFontsAndSounds) {
  for (const char* part : {"back", "fore", "pointer", "small_back", "small_fore", "normal", "sun", "rain"})
    EXPECT_EQ(group_of_image(std::string("root/whether_time_ctrl/") + part), "Common") << part;
  for (const char* id : {"root/tutorial/baloon", "root/continue_day_screen/background", "root/tooltip"})
    EXPECT_EQ(group_of_image(id), "Common") << id;
  // The hint layer's fonts are asked for in the middle of a farm update: a missing one would
  // stop the day, so each must be declared in the group loaded before any farm.
  for (const char* id : {"root/float_points/font", "root/bonus_events_white/font", "root/level/font", "root/time/font",
                         "root/button/shop/font", "root/tooltip/font", "root/button/normal/font", "root/font/default"})
    EXPECT_EQ(group_of_font(id), "Common") << id;

  std::vector<std::string> pictures = {"data/game/stat_control", "data/game/menu_button", "data/game/game_menu",
                                       "data/game/pause_back", "data/game/continue_day", "data/buttons/back"};
  for (const char* name : {"level_up_back", "selected", "overed", "progress", "exp_progress", "glass", "girl",
                           "girl_highlight", "helper", "helper_highlight", "special_skills/paper_sheet",
                           "special_skills/progress_back"})
    pictures.push_back(std::string("data/game/level_up/") + name);
  for (const char* key : kSkillGroups) {
    pictures.push_back(std::string("data/game/level_up/") + key);
    if (std::string(key).find("helper") != std::string::npos)
      pictures.push_back(std::string("data/game/level_up/") + key + "_disabled");
  }
  for (int n = 1; n <= 4; ++n) pictures.push_back("data/game/farms/location_" + std::to_string(n));
  for (const std::string& picture : pictures) EXPECT_TRUE(picture_packed(picture)) << picture;

  for (const char* sound : {"data/sounds/level_up.ogg", "data/sounds/well_use.wav", "data/sounds/tick.wav",
                            "data/sounds/day_end.ogg"})
    EXPECT_TRUE(in_archives(sound)) << sound;
  const std::vector<std::string> tunes = play_list("data/music/game_list.txt");
  for (const std::string& line : tunes) EXPECT_TRUE(in_archives(line)) << line;
  EXPECT_GE(tunes.size(), 2u);
}

TEST_F(GameScreensData, TheFarmDaysControlsHaveTheirLayout) {
  const ql::xml::FlatXml layout = flat("xml/properties_en.xml");
  std::vector<std::string> sets = {"game_screen/item_stat", "game_screen/whether_time_ctrl",
                                   "game_screen/special_skill_up", "game_screen/special_skill_up/text",
                                   "continue_day_screen", "continue_day_screen/cancel", "continue_day_screen/losses",
                                   "pause_screen",
                                   "level_up/girl", "level_up/helper", "level_up/description",
                                   "level_up/level_up_button", "level_up/ok"};
  for (const char* label : {"money_title", "money_count", "day_title", "day_count", "water_title", "water_count",
                            "storage_title", "product_count", "hero_title", "hero_level", "experience", "menu",
                            "view_button"})
    sets.push_back(std::string("game_screen/item_stat/") + label);
  for (const char* button : {"back", "options", "exit"}) sets.push_back(std::string("game_menu/") + button);
  for (const char* key : kSkillGroups) sets.push_back(std::string("level_up/progresses/") + key);
  expect_rectangles(layout, sets);
  for (const char* key : kSkillGroups) {
    EXPECT_FALSE(layout.get(std::string("level_up/icons/") + key + "/@position").empty()) << key;
    EXPECT_FALSE(layout.get(std::string("level_up/progresses/") + key + "/progress/@position").empty()) << key;
  }
  for (const char* value : {"rotate_pos", "rotate_center", "min_angle", "max_angle"})
    EXPECT_FALSE(layout.get(std::string("controls/time/@") + value).empty()) << value;
  // The balloons' text look, and the pictures the two portraits name.
  for (const char* value : {"text_dim", "text_font", "text_color"})
    EXPECT_FALSE(layout.get(std::string("tutorial/@") + value).empty()) << value;
  for (const char* portrait : {"girl", "helper"})
    EXPECT_TRUE(picture_packed(layout.get(std::string("level_up/") + portrait + "/@image"))) << portrait;
  // Every font a label or the balloons name is declared.
  for (const auto& value : layout.values()) {
    const std::string& key = value.first;
    if (key.size() < 6 || key.compare(key.size() - 5, 5, "@font") != 0 || value.second.empty()) continue;
    EXPECT_NE(group_of_font(value.second), "<undeclared>") << key << " = " << value.second;
  }
  EXPECT_NE(group_of_font(layout.get("tutorial/@text_font")), "<undeclared>");

  const ql::xml::FlatXml common = flat("xml/properties.xml");
  for (const char* frame : {"tutorial/baloon", "tooltip"})
    for (const char* side : {"left", "top", "right", "bottom"})
      EXPECT_FALSE(common.get(std::string(frame) + "/border/@" + side).empty()) << frame << " " << side;

  ql::Skin& s = skin();
  EXPECT_TRUE(s.value_exist_at("root/pause_screen/text", "position"));
  EXPECT_TRUE(s.value_exist_at("root/pause_screen/text", "dimensions"));
  for (const char* key : kSkillGroups)
    EXPECT_TRUE(picture_packed("data/" + s.value(std::string("root/level_up/icons/") + key, "path", ""))) << key;
}

TEST_F(GameScreensData, TheFarmDaysTextsExist) {
  std::vector<std::string> paths = {"root/delimiter/@text", "root/pause/@text", "root/skill_up/@text",
                                    "root/skill_up/@new_product_specific_text", "root/skill_up/@attack_specific_text",
                                    "root/bonus_events/@econom_pour", "root/events/@no_room", "root/events/@no_water",
                                    "root/events/@gather_quest_item", "root/tutorial/@first_flower",
                                    "root/tutorial/@well_tt", "root/tutorial/@level_up",
                                    "root/continue_day/@lost_to_thirst_one", "root/continue_day/@lost_to_thirst"};
  for (const char* button : {"game_menu", "game_menu_back", "game_menu_options", "game_menu_exit", "cancel_day",
                             "cancel_day_shop", "cancel_day_map", "level_up", "ok", "start_new_day"})
    paths.push_back(std::string("root/button/") + button + "/@label");
  for (const char* title : {"money_title", "hero_title", "storage_title", "water_title", "day_title"})
    paths.push_back(std::string("root/stats/@") + title);
  for (const char* bonus : {"fast_gather_best", "fast_gather_good", "fast_gather", "fast_pour_best", "fast_pour_good",
                            "fast_pour"})
    paths.push_back(std::string("root/bonus_events/@") + bonus);
  for (const char* key : kSkillGroups) paths.push_back(std::string("root/level_desc/@") + key);
  expect_texts(paths);
  ql::Skin& s = skin();
  EXPECT_NE(s.text("root/events/@gather_quest_item").find(L"%current%"), std::wstring::npos);
  EXPECT_NE(s.text("root/continue_day/@lost_to_thirst").find(L"%count%"), std::wstring::npos);
  EXPECT_NE(s.text("root/skill_up/@text").find(L"%skill_characteristic_name%"), std::wstring::npos);
}

// The day's end button says where it leads, which depends on the day: each of its labels names its
// place and, in the button's font, keeps 5 pixels of the button on either side.
TEST_F(GameScreensData, TheDaysEndLabelsNameTheirPlaceAndFitTheButton) {
  constexpr int kLabelInset = 5;
  const ql::xml::FlatXml layout = flat("xml/properties_en.xml");
  const std::string font_id = layout.get("button/normal/@normal_font");
  ASSERT_TRUE(manager_->LoadGroup(group_of_font(font_id))) << manager_->GetErrorText();
  std::shared_ptr<Loom::Font> font = manager_->GetFontOrThrow(font_id);
  const int width = pair_of(layout.get("continue_day_screen/cancel/@dimensions"), "%d, %d").first;
  const std::pair<const char*, const wchar_t*> labels[] = {
      {"cancel_day_shop", L"shop"}, {"cancel_day", L"town"}, {"cancel_day_map", L"map"}};
  for (const auto& label : labels) {
    const std::wstring text = skin().text(std::string("root/button/") + label.first + "/@label");
    EXPECT_NE(text.find(label.second), std::wstring::npos) << label.first;
    EXPECT_LE(font->StringWidth(text) + 2 * kLabelInset, width) << label.first;
  }
}

// The map: its picture, every button's four pictures, the particle marks and the balloons.
TEST_F(GameScreensData, TheGlobalMapFindsEverything) {
  EXPECT_TRUE(picture_packed("data/game/global_map/global_map_back"));
  const ql::xml::FlatXml layout = flat("xml/properties_en.xml");
  for (const char* kind : {"town_", "farm_"})
    for (int n = 1; n <= 4; ++n) {
      const std::string set = std::string("global_map/") + kind + std::to_string(n);
      expect_rectangles(layout, {set});
      for (const char* state : kButtonStates) {
        const std::string name = layout.get(set + "/@" + state);
        EXPECT_FALSE(name.empty()) << set << " " << state;
        EXPECT_TRUE(picture_packed("data/game/global_map/" + name)) << set << " " << state;
      }
    }
  EXPECT_NE(group_of_font(layout.get("global_map/show_town_tt/@font")), "<undeclared>");

  // The marks are endless emitters of a packed spark, written from their readable recipes.
  const ql::xml::FlatXml common_skin = flat("xml/common_skin.xml");
  for (const char* mark : {"level-available", "level-available-quests"}) {
    SCOPED_TRACE(mark);
    const std::string node = std::string("particles/") + mark;
    EXPECT_TRUE(picture_packed("data/" + common_skin.get(node + "/@path")));
    const std::string psi = read_archived("data/" + common_skin.get(node + "/@psi"));
    ASSERT_EQ(psi.size(), 128u);
    ql::ParticleSettings settings;
    ASSERT_TRUE(ql::parse_particle_settings(reinterpret_cast<const unsigned char*>(psi.data()), psi.size(), settings));
    EXPECT_LT(settings.lifetime, 0.0f);
    EXPECT_GT(settings.emission, 0);
  }
  std::vector<std::string> texts = {"root/tutorial/@first_town", "root/tutorial/@global_map_show_town_baloon",
                                    "root/tutorial/@game_fin"};
  for (int n = 1; n <= 4; ++n) texts.push_back("root/global_map/@town_" + std::to_string(n));
  expect_texts(texts);
}

// Every town: its square, the buttons, the places and pictures of the folk its quests name, the
// balloons and the closing texts.
TEST_F(GameScreensData, EveryTownFindsEverything) {
  const ql::xml::FlatXml layout = flat("xml/properties_en.xml");
  expect_rectangles(layout, {"town_screen", "town_screen/to_global_map", "town_screen/shop_screen_farm",
                             "town_screen/large_quest_holder"});
  EXPECT_NE(group_of_font(layout.get("town_screen/show_farm_tt/@font")), "<undeclared>");
  EXPECT_FALSE(flat("xml/properties.xml").get("town_screen/show_farm_tt/@offset").empty());
  std::vector<std::string> texts = {"root/button/town_to_global_map/@label", "root/button/shop_screen_farm/@label",
                                    "root/tutorial/@town_talker_large", "root/tutorial/@town_show_farm_baloon",
                                    "root/tutorial/@game_quests_done"};
  for (const std::string& location : kLocations) {
    SCOPED_TRACE(location);
    EXPECT_TRUE(picture_packed("data/game/towns/" + location));
    const std::set<std::string> holders = quest_names(location, "/@holder");
    EXPECT_FALSE(holders.empty());
    for (const std::string& holder : holders) {
      const std::string set = "locations/" + location + "/quest_holders/" + holder;
      expect_rectangles(layout, {set});
      const std::string image = layout.get(set + "/@image");
      EXPECT_TRUE(picture_packed("data/game/towns/quests/" + image)) << holder;
    }
    // Whoever speaks in a dialog has a large picture and a name.
    std::set<std::string> talkers = quest_names(location, "/@talker");
    talkers.insert(holders.begin(), holders.end());
    for (const std::string& talker : talkers) {
      EXPECT_TRUE(picture_packed("data/game/towns/quests/talkers/" + talker)) << talker;
      texts.push_back("root/characters/@" + talker);
    }
  }
  expect_texts(texts);
}

// The farm shop of the first farm: every sign's pictures, button and price, the dialogs' frames
// and areas, the fonts, sounds and texts its items and dialogs use.
TEST_F(GameScreensData, TheShopFindsEverything) {
  for (const char* id : {"root/buy_shop_item_screen/rubber_back", "root/buy_shop_item_screen/buy_veg_baloon"})
    EXPECT_EQ(group_of_image(id), "Common") << id;
  for (const char* id : {"root/shop_large/font", "root/shop_medium/font", "root/font/buy_vegetation",
                         "root/font/default_text", "root/buy_shop_item_screen/item_price_text/font"})
    EXPECT_EQ(group_of_font(id), "Common") << id;
  // The purchase dialog's price reads apart from the item's name: another font.
  {
    const auto& fonts = manager_->GetFonts();
    auto price = fonts.find("root/buy_shop_item_screen/item_price_text/font");
    auto name = fonts.find("root/font/default");
    ASSERT_TRUE(price != fonts.end() && name != fonts.end());
    EXPECT_NE(price->second->mPath, name->second->mPath);
  }

  const ql::xml::FlatXml layout = flat("xml/properties_en.xml");
  const std::string signs = "locations/location_1/shop_control/click_obj_buttons/";
  // Each sign's picture names, by the keys its item reads.
  const std::map<std::string, std::vector<const char*>> pictures = {
      {"product_storage/buy_box", {"buy_img", "cant_buy_img"}},
      {"product_storage/sell_prod", {"buy_img"}},
      {"water_storage/buy_water", {"buy_img", "cant_buy_img"}},
      {"well", {"buy_img", "cant_buy_img"}},
      {"ridges", {"buy_veg_img", "cant_buy_veg_img", "sell_veg_img", "buy_rig_img", "cant_buy_rig_img"}}};
  for (const auto& sign : pictures)
    for (const char* key : sign.second) {
      const std::string name = layout.get(signs + sign.first + "/@" + key);
      EXPECT_TRUE(picture_packed(name)) << sign.first << " " << key << " = " << name;
    }
  expect_rectangles(layout, {signs + "product_storage/buy_box/button", signs + "product_storage/buy_box/price",
                             signs + "product_storage/sell_prod", signs + "product_storage/sell_prod/button",
                             signs + "water_storage/buy_water", signs + "water_storage/buy_water/button", signs + "well",
                             signs + "well/button", signs + "well/price", signs + "ridges/buy_veg",
                             signs + "ridges/sell_veg", signs + "ridges/sell_veg_price", signs + "ridges/buy_ridge",
                             signs + "ridges/buy_ridge_price", "shop_screen_farm", "shop_screen_farm/to_town",
                             "shop_screen_farm/start_day", "shop_screen_farm/start_new_day",
                             "shop_screen_farm/start_new_day/start", "button/buy", "button/cancel", "button/sell"});
  for (const char* part : {"title", "desc", "water", "money", "water_price", "buy", "buy_all", "exit"})
    expect_rectangles(layout, {std::string("controls/buy_water/") + part});
  EXPECT_FALSE(layout.get("controls/buy_water/@dimensions").empty());
  EXPECT_FALSE(layout.get(signs + "product_storage/buy_box/@offset").empty());
  EXPECT_FALSE(layout.get("common/ridges_shop_nodes/props/@click_radius").empty());
  for (const char* anchor : {"sell_prod", "buy_water"})
    EXPECT_FALSE(layout.get(std::string("tutorial/") + anchor + "/@baloon_pos").empty()) << anchor;
  for (const char* font : {"normal_font", "active_font", "disabled_font"})
    EXPECT_NE(group_of_font(layout.get(std::string("button_styles/shop/@") + font)), "<undeclared>") << font;

  const ql::xml::FlatXml common = flat("xml/properties.xml");
  for (const char* frame : {"rubber_back", "buy_veg_baloon"})
    for (const char* side : {"left", "top", "right", "bottom"})
      EXPECT_FALSE(common.get(std::string("buy_shop_item_screen/") + frame + "/border/@" + side).empty()) << frame;

  ql::Skin& s = skin();
  for (const char* area : {"image_rect", "item_desc_text"})
    EXPECT_TRUE(s.value_exist_at(std::string("root/buy_shop_item_screen/") + area, "dimensions")) << area;
  for (const char* area : {"item_name_text", "item_price_text"})
    EXPECT_TRUE(s.value_exist_at(std::string("root/buy_shop_item_screen/") + area, "position")) << area;
  EXPECT_TRUE(s.value_exist_at("root/common/shop_control/button_offset", "offset_y"));

  for (const char* sound : {"buy_water.wav", "buy_water_all.wav", "well_buy.ogg", "vegetation_buy.ogg",
                            "vegetation_sell.ogg", "sell_one.wav", "sell_all.ogg", "box_buy.ogg", "bochka_buy.ogg",
                            "ridge_install.ogg"})
    EXPECT_TRUE(in_archives(std::string("data/sounds/") + sound)) << sound;

  std::vector<std::string> texts = {"root/shop_screen_farm/price/@text", "root/shop_screen_farm/buy_item_price/@text",
                                    "root/shop_screen_farm/sell_item_price/@text",
                                    "root/shop_screen_farm/buy_veg_buy/@text", "root/shop_screen_farm/sell_prod/@price",
                                    "root/buy_water/@title", "root/buy_water/@desc", "root/buy_water/@water",
                                    "root/buy_water/@money", "root/button/shop/sell/@label",
                                    "root/button/shop/sell_all/@label", "root/shop_item/@count",
                                    "root/shop_item/@money", "root/shop_item/@price"};
  for (const char* button : {"buy", "cancel", "sell", "buy_box", "buy_barrel", "buy_well", "buy_ridge", "buy_veg",
                             "sell_veg", "shop_button_buy_water", "shop_button_sell_prod", "to_town_from_shop",
                             "start_new_day", "buy_water", "buy_water_all", "buy_water_exit", "water_price"})
    texts.push_back(std::string("root/button/") + button + "/@label");
  for (const char* item : {"box", "barrel", "ridge", "well", "deep_well"}) {
    texts.push_back(std::string("root/shop_screen_farm/desc/@") + item);
    texts.push_back(std::string("root/item_names/@") + item);
  }
  for (const char* warning : {"low_water", "low_storage_capacity", "full_storage"})
    texts.push_back(std::string("root/farm_warning/@") + warning);
  for (const char* balloon : {"first_vegetation", "sell_prod", "buy_water", "start_day_baloon"})
    texts.push_back(std::string("root/tutorial/@") + balloon);
  expect_texts(texts);
  EXPECT_NE(s.text("root/shop_screen_farm/buy_veg_buy/@text").find(L"%vegetation_name%"), std::wstring::npos);
  // The market stall's tables name every cell its screen and its rows fill.
  EXPECT_EQ(group_of_image("root/shop_screens/sell_shop_screen/background"), "Common");
  expect_rectangles(layout, {"shop_screens/sell_shop_screen", "button/shop/sell", "button/shop/sell_all"});
  {
    ql::CellLayout table("xml/en/skin_en.xml", "root/shop_screens/table");
    table.apply();
    for (const char* cell : {"item_1", "item_2", "item_3", "item_4", "money"})
      EXPECT_GT(table.cell_rect(cell).right, 0) << cell;
    ql::CellLayout row("xml/en/skin_en.xml", "root/shop_screens/sell_shop_screen/item_table");
    row.apply();
    for (const char* cell : {"item_image", "action_1", "action_2", "item_name", "item_count", "item_price"})
      EXPECT_GT(row.cell_rect(cell).right, 0) << cell;
  }
  EXPECT_NE(s.text("root/buy_water/@water").find(L"%total%"), std::wstring::npos);
}

// The signs a farm shop places under its own location's name, for each item that location sells:
// a missing set leaves the sign at the corner without a picture.
TEST_F(GameScreensData, EveryFarmShopPlacesItsSigns) {
  const ql::xml::FlatXml layout = flat("xml/properties_en.xml");
  // Each item's sets by their paths under the signs, and the picture keys of the first of them.
  const std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>> signs = {
      {"product_storage", {{"product_storage/sell_prod", "product_storage/sell_prod/button"}, {"buy_img"}}},
      {"water_storage", {{"water_storage/buy_water", "water_storage/buy_water/button"}, {"buy_img", "cant_buy_img"}}},
      {"well", {{"well", "well/button", "well/price"}, {"buy_img", "cant_buy_img"}}}};
  for (const std::string& location : kLocations) {
    SCOPED_TRACE(location);
    const std::string items = flat("xml/locations/" + location + ".xml").get("shop/buy/@items");
    EXPECT_FALSE(items.empty());
    const std::string base = "locations/" + location + "/shop_control/click_obj_buttons/";
    for (const auto& sign : signs) {
      if (items.find(sign.first) == std::string::npos) continue;
      std::vector<std::string> sets;
      for (const std::string& set : sign.second.first) sets.push_back(base + set);
      expect_rectangles(layout, sets);
      for (const std::string& key : sign.second.second) {
        const std::string name = layout.get(base + sign.second.first.front() + "/@" + key);
        EXPECT_TRUE(picture_packed(name)) << sign.first << " " << key << " = " << name;
      }
    }
    EXPECT_TRUE(picture_packed("data/game/farms/" + location));
  }
}

// Where a farm shop's signs stand: the buy box of every barrel and box that can be offered (each
// farm lays them out by the first farm's box offset), the fixed signs and the two buttons all
// stay on the screen, and no two of them that can show together meet.
TEST_F(GameScreensData, EveryFarmShopsSignsStayApartAndOnTheScreen) {
  auto picture_size = [&](const std::string& name) {
    std::shared_ptr<Loom::Image> picture = app_->LookupImage(name);
    EXPECT_TRUE(picture) << name;
    return picture ? std::make_pair(picture->GetWidth(), picture->GetHeight()) : std::make_pair(0, 0);
  };
  const ql::xml::FlatXml layout = flat("xml/properties_en.xml");
  const std::string buy_box = "locations/location_1/shop_control/click_obj_buttons/product_storage/buy_box";
  const auto offset = pair_of(layout.get(buy_box + "/@offset"), "%d, %d");
  const auto offer_size = picture_size(layout.get(buy_box + "/@buy_img"));
  for (const std::string& location : kLocations) {
    SCOPED_TRACE(location);
    const ql::xml::FlatXml farm = flat("xml/locations/" + location + ".xml");
    // The first unit of each storage comes with the farm: the others are offered one by one.
    std::vector<Box> barrels, boxes, fixed;
    for (int n = 2; n <= 4; ++n) {
      for (auto [storage, unit, list] : {std::make_tuple("water_storage", "barrel_", &barrels),
                                         std::make_tuple("product_storage", "box_", &boxes)}) {
        const std::string name = unit + std::to_string(n);
        const auto at = pair_of(farm.get(std::string(storage) + "/" + name + "/@position"), "%d; %d");
        list->push_back({name, at.first + offset.first, at.second + offset.second,
                         at.first + offset.first + offer_size.first, at.second + offset.second + offer_size.second});
      }
    }
    const std::string signs = "locations/" + location + "/shop_control/click_obj_buttons/";
    for (const char* sign : {"product_storage/sell_prod", "water_storage/buy_water", "well"}) {
      const auto at = pair_of(layout.get(signs + sign + "/@position"), "%d, %d");
      const auto size = picture_size(layout.get(signs + sign + "/@buy_img"));
      fixed.push_back({sign, at.first, at.second, at.first + size.first, at.second + size.second});
    }
    for (const char* button : {"to_town", "start_day"}) {
      const auto at = pair_of(layout.get(std::string("shop_screen_farm/") + button + "/@position"), "%d, %d");
      const auto size = pair_of(layout.get(std::string("shop_screen_farm/") + button + "/@dimensions"), "%d, %d");
      fixed.push_back({button, at.first, at.second, at.first + size.first, at.second + size.second});
    }
    std::vector<Box> all = barrels;
    all.insert(all.end(), boxes.begin(), boxes.end());
    all.insert(all.end(), fixed.begin(), fixed.end());
    for (const Box& box : all) {
      EXPECT_GE(box.left, 0) << box.name;
      EXPECT_GE(box.top, 0) << box.name;
      EXPECT_LE(box.right, 800) << box.name;
      EXPECT_LE(box.bottom, 600) << box.name;
    }
    // One barrel and one box are offered at a time, beside the fixed signs and buttons.
    for (const Box& barrel : barrels)
      for (const Box& box : boxes) EXPECT_FALSE(meet(barrel, box)) << barrel.name << " " << box.name;
    for (size_t a = 0; a < all.size(); ++a)
      for (size_t b = barrels.size() + boxes.size(); b < all.size(); ++b)
        if (a != b) { EXPECT_FALSE(meet(all[a], all[b])) << all[a].name << " " << all[b].name; }
  }
}

// A sign's label stands on its button's green: in the shop buttons' font, centred, it keeps 5
// pixels of the button on either side (the flower shop's name is the longest). Every farm's signs,
// the buy box's both labels (a box's and a barrel's) and a bed's three buttons.
TEST_F(GameScreensData, EverySignsLabelFitsItsButton) {
  constexpr int kLabelInset = 5;
  const ql::xml::FlatXml layout = flat("xml/properties_en.xml");
  const std::string font_id = layout.get("button_styles/shop/@normal_font");
  ASSERT_TRUE(manager_->LoadGroup(group_of_font(font_id))) << manager_->GetErrorText();
  std::shared_ptr<Loom::Font> font = manager_->GetFontOrThrow(font_id);
  const std::vector<std::pair<std::string, std::vector<const char*>>> buttons = {
      {"product_storage/buy_box/button", {"buy_box", "buy_barrel"}},
      {"product_storage/sell_prod/button", {"shop_button_sell_prod"}},
      {"water_storage/buy_water/button", {"shop_button_buy_water"}},
      {"well/button", {"buy_well"}},
      {"ridges/buy_veg", {"buy_veg"}},
      {"ridges/sell_veg", {"sell_veg"}},
      {"ridges/buy_ridge", {"buy_ridge"}}};
  int checked = 0;
  for (const std::string& location : kLocations)
    for (const auto& button : buttons) {
      const std::string set = "locations/" + location + "/shop_control/click_obj_buttons/" + button.first;
      if (layout.get(set + "/@dimensions").empty()) continue;
      const int width = pair_of(layout.get(set + "/@dimensions"), "%d, %d").first;
      for (const char* label : button.second) {
        ++checked;
        const std::wstring text = skin().text(std::string("root/button/") + label + "/@label");
        EXPECT_LE(font->StringWidth(text) + 2 * kLabelInset, width) << set << ": " << label;
      }
    }
  EXPECT_GE(checked, 8 + 3 * 3) << "the first farm's eight labels and each later farm's three";
}

// The flower shop's captions stand on bare wall: no row of the picture behind a caption's words
// (laid out in its font, centred in its place) shows anything but the wall's own even colour, so
// nothing painted there (the potted flowers, the shelf) runs into them.
TEST_F(GameScreensData, TheFlowerShopsCaptionsStandOnBareWall) {
  constexpr int kWallTolerance = 8;
  const ql::xml::FlatXml layout = flat("xml/properties_en.xml");
  std::shared_ptr<Loom::Image> wall = app_->LookupImage("data/game/bouquets/bouquets_back");
  ASSERT_TRUE(wall);
  for (const char* caption : {"bouquet_shop_caption", "bouquet_orders_caption", "own_basket_caption"}) {
    SCOPED_TRACE(caption);
    const std::string set = std::string("bouquets_screen/") + caption;
    const std::string font_id = layout.get(set + "/@font");
    ASSERT_TRUE(manager_->LoadGroup(group_of_font(font_id))) << manager_->GetErrorText();
    std::shared_ptr<Loom::Font> font = manager_->GetFontOrThrow(font_id);
    const auto at = pair_of(layout.get(set + "/@position"), "%d, %d");
    const auto size = pair_of(layout.get(set + "/@dimensions"), "%d, %d");
    const int words = font->StringWidth(skin().text(std::string("root/bouquets_screen/@") + caption));
    ASSERT_GT(words, 0);
    ASSERT_LE(words, size.first) << "the words fit their place";
    const int left = at.first + (size.first - words) / 2;
    const int bottom = std::min(at.second + std::max(size.second, font->GetHeight()), wall->GetHeight());
    for (int row = at.second; row < bottom; ++row) {
      const Loom::Color first = wall->GetPixel(left, row);
      for (int col = left; col < left + words; ++col) {
        const Loom::Color c = wall->GetPixel(col, row);
        const int apart = std::max({std::abs(c.mRed - first.mRed), std::abs(c.mGreen - first.mGreen),
                                    std::abs(c.mBlue - first.mBlue)});
        if (apart > kWallTolerance) {
          ADD_FAILURE() << "something painted behind the words at " << col << ", " << row;
          col = left + words, row = bottom;
        }
      }
    }
  }
}

// The farm shop's start-day balloon, its text laid out in its font and padded by the balloon's
// frame, stays on the screen with its tail on the start-day button, clear of every other sign and
// button of every farm shop and of every bed with the signs under it; and the flower shop's back button, which a popup shows over the farm
// shop, lies over none of the farm shop's buttons, or a double click on it reaches one.
TEST_F(GameScreensData, TheStartDayBalloonAndTheFlowerShopsBackButtonCoverNothing) {
  auto box_of = [&](const ql::xml::FlatXml& layout, const std::string& set, const std::string& size_key) {
    const auto at = pair_of(layout.get(set + "/@position"), "%d, %d");
    std::pair<int, int> size;
    if (size_key == "dimensions") {
      size = pair_of(layout.get(set + "/@dimensions"), "%d, %d");
    } else {
      std::shared_ptr<Loom::Image> picture = app_->LookupImage(layout.get(set + "/@" + size_key));
      EXPECT_TRUE(picture) << set;
      if (picture) size = {picture->GetWidth(), picture->GetHeight()};
    }
    return Box{set, at.first, at.second, at.first + size.first, at.second + size.second};
  };
  const ql::xml::FlatXml layout = flat("xml/properties_en.xml");
  const ql::xml::FlatXml common = flat("xml/properties.xml");

  const std::string tt = "shop_screen_farm/show_start_tt";
  const std::string font_id = layout.get(tt + "/@font");
  ASSERT_TRUE(manager_->LoadGroup(group_of_font(font_id))) << manager_->GetErrorText();
  ql::TextSpot text;
  text.set_font(manager_->GetFontOrThrow(font_id));
  text.set_dimensions({800, 0});
  text.set_text(skin().text("root/tutorial/@start_day_baloon"));
  text.fit_to_text();
  int padding_x = 0, padding_y = 0;
  for (const char* side : {"left", "right"})
    padding_x += std::atoi(common.get(std::string("tutorial/baloon/padding/@") + side).c_str());
  for (const char* side : {"top", "bottom"})
    padding_y += std::atoi(common.get(std::string("tutorial/baloon/padding/@") + side).c_str());
  const auto at = pair_of(layout.get(tt + "/@position"), "%d, %d");
  const Box balloon{"start-day balloon", at.first, at.second, at.first + text.dimensions().width + padding_x,
                    at.second + text.dimensions().height + padding_y};
  EXPECT_GE(balloon.left, 0);
  EXPECT_GE(balloon.top, 0);
  EXPECT_LE(balloon.right, 800);
  EXPECT_LE(balloon.bottom, 600);

  std::vector<Box> farm_buttons;
  for (const char* button : {"to_town", "start_day"})
    farm_buttons.push_back(box_of(layout, std::string("shop_screen_farm/") + button, "dimensions"));
  // It hangs below its tail, which ends 3 pixels in from its top right corner on the button's
  // plank; the frame's body ends 16 pixels left of that corner, beside the button.
  const Box& start_day = farm_buttons.back();
  const int tail_x = balloon.right - 3 - start_day.left, tail_y = balloon.top + 3 - start_day.top;
  std::shared_ptr<Loom::Image> plank = app_->LookupImage(layout.get("shop_screen_farm/start_day/@back_image"));
  ASSERT_TRUE(plank);
  auto* plank_pixels = dynamic_cast<Loom::MemoryImage*>(plank.get());
  ASSERT_TRUE(plank_pixels);
  ASSERT_TRUE(0 <= tail_x && tail_x < plank->GetWidth() && 0 <= tail_y && tail_y < plank->GetHeight())
      << "the tail at " << tail_x << ", " << tail_y << " of the button";
  EXPECT_GT(plank_pixels->GetBits()[tail_y * plank->GetWidth() + tail_x] >> 24, 128u) << "the tail on the plank";
  EXPECT_FALSE(meet(Box{"body", balloon.left, balloon.top, balloon.right - 16, balloon.bottom}, start_day));
  // The beds and the signs hanging under them.
  BedSigns bed_sign;
  ASSERT_NO_FATAL_FAILURE(bed_signs(layout, &bed_sign));
  const int widest = bed_sign.widest, tallest = bed_sign.tallest, sign_offset = bed_sign.offset;
  const std::shared_ptr<Loom::Image>& bed_picture = bed_sign.bed;
  for (const std::string& location : kLocations) {
    SCOPED_TRACE(location);
    std::vector<Box> beneath = {farm_buttons.front()};
    const std::string signs = "locations/" + location + "/shop_control/click_obj_buttons/";
    for (const char* sign : {"product_storage/sell_prod", "water_storage/buy_water", "well"})
      beneath.push_back(box_of(layout, signs + sign, "buy_img"));
    const auto picture_at =
        pair_of(common.get("locations/" + location + "/farm/ridges/at_start/ridge_1/@image_offset"), "%d; %d");
    for (const char* group : {"at_start", "not_installed"}) {
      const std::string base = "locations/" + location + "/farm/ridges/" + group;
      const int count = std::atoi(common.get(base + "/@ridges_count").c_str());
      for (int n = 1; n <= count; ++n) {
        const auto bed = pair_of(common.get(base + "/ridge_" + std::to_string(n) + "/@position"), "%d; %d");
        const int left = bed.first + picture_at.first, top = bed.second + picture_at.second;
        const int centre_x = left + bed_picture->GetWidth() / 2;
        const int sign_top = top + bed_picture->GetHeight() / 2 + sign_offset;
        beneath.push_back({"bed " + std::to_string(n), std::min(left, centre_x - widest / 2), top,
                           std::max(left + bed_picture->GetWidth(), centre_x + widest / 2),
                           std::max(top + bed_picture->GetHeight(), sign_top + tallest)});
      }
    }
    for (const Box& box : beneath) EXPECT_FALSE(meet(balloon, box)) << box.name;
  }

  const Box back = box_of(layout, "bouquets_screen/exit", "dimensions");
  for (const Box& button : farm_buttons) EXPECT_FALSE(meet(back, button)) << button.name;
}

// A bed's signs stand centred under it, one bed's plant or new-bed sign beside another's sell
// sign: two beds side by side must leave room for both, and a sign hangs no lower than the top
// of the bed below.
TEST_F(GameScreensData, TheSignsOfNeighbouringBedsNeverMeet) {
  const ql::xml::FlatXml layout = flat("xml/properties_en.xml");
  const ql::xml::FlatXml farms = flat("xml/properties.xml");
  BedSigns bed_sign;
  ASSERT_NO_FATAL_FAILURE(bed_signs(layout, &bed_sign));
  const int widest = bed_sign.widest, tallest = bed_sign.tallest, sign_offset = bed_sign.offset;
  const std::shared_ptr<Loom::Image>& bed_picture = bed_sign.bed;
  for (const std::string& location : kLocations) {
    SCOPED_TRACE(location);
    // Every bed, bought or not, by its corner: all beds share one picture and its offset.
    std::vector<std::pair<int, int>> beds;
    for (const char* group : {"at_start", "not_installed"}) {
      const std::string base = "locations/" + location + "/farm/ridges/" + group;
      const int count = std::atoi(farms.get(base + "/@ridges_count").c_str());
      for (int n = 1; n <= count; ++n) {
        int x = 0, y = 0;
        ASSERT_EQ(std::sscanf(farms.get(base + "/ridge_" + std::to_string(n) + "/@position").c_str(), "%d; %d", &x, &y), 2);
        beds.emplace_back(x, y);
      }
    }
    EXPECT_GE(beds.size(), 3u);
    int bed_picture_x = 0, bed_picture_y = 0;
    ASSERT_EQ(std::sscanf(farms.get("locations/" + location + "/farm/ridges/at_start/ridge_1/@image_offset").c_str(),
                          "%d; %d", &bed_picture_x, &bed_picture_y),
              2);
    for (size_t a = 0; a < beds.size(); ++a)
      for (size_t b = a + 1; b < beds.size(); ++b)
        EXPECT_FALSE(std::abs(beds[a].first - beds[b].first) < widest &&
                     std::abs(beds[a].second - beds[b].second) < tallest)
            << beds[a].first << ";" << beds[a].second << " " << beds[b].first << ";" << beds[b].second;
    // The sign's top: the bed picture's centre plus the skin's offset.
    for (const auto& upper : beds)
      for (const auto& lower : beds) {
        if (lower.first != upper.first || lower.second <= upper.second) continue;
        const int sign_bottom = upper.second + bed_picture_y + bed_picture->GetHeight() / 2 + sign_offset + tallest;
        EXPECT_LE(sign_bottom, lower.second + bed_picture_y) << "the sign of " << upper.first << ";" << upper.second;
      }
  }
}

// The well is first offered in a later valley: its topic's cut-out opens the veil over the well's
// sign in every farm shop that sells it, or the player is told to look at a darkened sign.
TEST_F(GameScreensData, TheWellTopicShowsTheWellSignOfEveryFarm) {
  const ql::xml::FlatXml common = flat("xml/properties.xml");
  const ql::xml::FlatXml layout = flat("xml/properties_en.xml");
  const std::string cut_out = common.get("tutorial/well/@unfade_img_path");
  std::shared_ptr<Loom::Image> picture = app_->LookupImage(cut_out);
  ASSERT_TRUE(picture) << cut_out;
  int left = 0, top = 0;
  ASSERT_EQ(std::sscanf(common.get("tutorial/well/@unfade_img_pos").c_str(), "%d, %d", &left, &top), 2);
  int sellers = 0;
  for (const std::string& location : kLocations) {
    if (flat("xml/locations/" + location + ".xml").get("shop/buy/@items").find("well") == std::string::npos) continue;
    ++sellers;
    const std::string sign = "locations/" + location + "/shop_control/click_obj_buttons/well";
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_EQ(std::sscanf(layout.get(sign + "/@position").c_str(), "%d, %d", &x, &y), 2) << location;
    ASSERT_EQ(std::sscanf(layout.get(sign + "/@dimensions").c_str(), "%d, %d", &width, &height), 2) << location;
    EXPECT_GE(x, left) << location;
    EXPECT_GE(y, top) << location;
    EXPECT_LE(x + width, left + picture->GetWidth()) << location;
    EXPECT_LE(y + height, top + picture->GetHeight()) << location;
  }
  EXPECT_EQ(sellers, 4);
}

// Texts are read against what lies behind them: a text's fill stands apart from the background by
// the large-text minimum of 3:1 (relative luminance, as the accessibility guidelines measure it),
// or else stands on an edge at least 2 pixels wide that stands apart from the background; a font's
// edge always stands apart from its fill. Covered: the captions of the flower shop over its wall,
// the balloons' texts over the balloon and a quest's answers over the parchment roll.
TEST_F(GameScreensData, TextsStandApartFromWhatLiesBehindThem) {
  struct Rgb {
    double r, g, b;
  };
  auto luminance = [](const Rgb& c) {
    auto channel = [](double v) {
      v /= 255.0;
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
  };
  auto contrast = [&](const Rgb& a, const Rgb& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
  };
  auto colour_of = [](const std::string& text) {
    int r = 0, g = 0, b = 0;
    EXPECT_EQ(std::sscanf(text.c_str(), "%d, %d, %d", &r, &g, &b), 3) << text;
    return Rgb{double(r), double(g), double(b)};
  };
  // The edge layer of a generated font: its colour and width; width 0 without one.
  struct Edge {
    Rgb colour{0, 0, 0};
    int width = 0;
  };
  auto edge_of = [&](const std::string& font_id) {
    Edge edge;
    auto found = manager_->GetFonts().find(font_id);
    EXPECT_NE(found, manager_->GetFonts().end()) << font_id;
    if (found == manager_->GetFonts().end()) return edge;
    std::string path = found->second->mPath;  // data/fonts/<name>.txt, made from data/fonts/<name>.font
    path = std::string(FH_DATA_SOURCE_DIR) + "/fonts/" + path.substr(path.rfind('/') + 1);
    path.replace(path.rfind(".txt"), 4, ".font");
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    for (std::string line; std::getline(in, line);) {
      unsigned colour = 0;
      int width = 0;
      const size_t at = line.find("layer Edge ");
      if (at != 0) continue;
      if (std::sscanf(line.c_str(), "layer Edge color=#%6x outline=%d", &colour, &width) == 2)
        edge = Edge{Rgb{double(colour >> 16), double((colour >> 8) & 255), double(colour & 255)}, width};
    }
    return edge;
  };
  // The mean colour of a picture over a rectangle (the whole picture's middle third when empty).
  auto behind = [&](const std::string& picture_path, int x, int y, int w, int h) {
    std::shared_ptr<Loom::Image> picture = app_->LookupImage(picture_path);
    EXPECT_TRUE(picture) << picture_path;
    if (!picture) return Rgb{0, 0, 0};
    if (w == 0) {
      x = picture->GetWidth() / 3, y = picture->GetHeight() / 3;
      w = picture->GetWidth() / 3, h = picture->GetHeight() / 3;
    }
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int row = y; row < y + h; ++row)
      for (int col = x; col < x + w; ++col) {
        const Loom::Color c = picture->GetPixel(col, row);
        r += c.mRed, g += c.mGreen, b += c.mBlue, ++n;
      }
    return n ? Rgb{r / n, g / n, b / n} : Rgb{0, 0, 0};
  };
  const ql::xml::FlatXml layout = flat("xml/properties_en.xml");
  for (const auto& group : {group_of_font("root/shop_large/font"), group_of_font("root/font/default_text")})
    ASSERT_TRUE(manager_->LoadGroup(group)) << manager_->GetErrorText();

  struct Text {
    std::string name, font, colour;
    Rgb background;
  };
  std::vector<Text> texts;
  for (const char* caption : {"bouquet_orders_caption", "bouquet_shop_caption", "own_basket_caption"}) {
    const std::string set = std::string("bouquets_screen/") + caption;
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(layout.get(set + "/@position").c_str(), "%d, %d", &x, &y), 2) << set;
    ASSERT_EQ(std::sscanf(layout.get(set + "/@dimensions").c_str(), "%d, %d", &w, &h), 2) << set;
    texts.push_back({set, layout.get(set + "/@font"), layout.get(set + "/@color"),
                     behind("data/game/bouquets/bouquets_back", x, y, w, h)});
  }
  const Rgb balloon = behind("data/tutorial/balloon", 0, 0, 0, 0);
  texts.push_back({"tutorial balloons", layout.get("tutorial/@text_font"), layout.get("tutorial/@text_color"), balloon});
  for (const char* set : {"shop_screen_farm/show_start_tt", "town_screen/show_farm_tt"})
    texts.push_back({set, layout.get(std::string(set) + "/@font"), layout.get(std::string(set) + "/@color"), balloon});
  // A quest's answers, idle and under the pointer, over the roll where their column stands: the
  // roll is drawn in the middle of the window, the column's lowest line at the answer line.
  {
    std::string style = layout.get("quest_dialog/@answer_style");
    ASSERT_EQ(style.rfind("root/", 0), 0u) << "the answers' own style: " << style;
    style = style.substr(5);
    std::shared_ptr<Loom::Image> roll = app_->LookupImage("data/main_menu/dialog_roll");
    ASSERT_TRUE(roll);
    int line_x = 0, line_y = 0;
    ASSERT_EQ(std::sscanf(layout.get("quest_dialog/@buttons_down_line").c_str(), "%d, %d", &line_x, &line_y), 2);
    const int left = (800 - roll->GetWidth()) / 2, top = (600 - roll->GetHeight()) / 2;
    const Rgb under = behind("data/main_menu/dialog_roll", line_x - 120 - left, line_y - 90 - top, 240, 110);
    ASSERT_TRUE(manager_->LoadGroup(group_of_font(layout.get(style + "/@normal_font")))) << manager_->GetErrorText();
    for (const char* state : {"normal", "active"})
      texts.push_back({std::string("quest answers, ") + state, layout.get(style + "/@" + state + "_font"),
                       layout.get(style + "/@" + state + "_color"), under});
  }

  for (const Text& text : texts) {
    SCOPED_TRACE(text.name);
    const Rgb fill = colour_of(text.colour);
    const Edge edge = edge_of(text.font);
    // An edge in the fill's own tone clogs the letters.
    if (edge.width > 0) { EXPECT_GE(contrast(fill, edge.colour), 3.0) << "the fill against its edge"; }
    const double plain = contrast(fill, text.background);
    if (plain >= 3.0) continue;
    EXPECT_GE(edge.width, 2) << "the fill stands " << plain << ":1 from the background, with no broad edge";
    EXPECT_GE(contrast(edge.colour, text.background), 3.0) << "the edge against the background";
  }
}

// The first town visit shows one talker, the first holder of the first town: the topic that
// asks the player to click someone opens the veil over that talker.
// A balloon's tail ends 3 pixels in from its frame's corner, on the side of the gap from the
// point it is placed at (a balloon mirrored vertically hangs below that point, its tail on top).
// Every balloon placed at a fixed point ends its tail on what it names, inside the window and,
// for a topic with a cut-out, where the veil is open: the untargeted topics on their cut-out, the
// start-day topic on its button, the town's first topic on the large talker (who has faded in
// before it shows), the shop's water and selling balloons on their signs.
TEST_F(GameScreensData, EveryFixedBalloonEndsItsTailOnWhatItNames) {
  const ql::xml::FlatXml common = flat("xml/properties.xml");
  const ql::xml::FlatXml layout = flat("xml/properties_en.xml");
  const auto box_at = [&](const std::string& set) {
    const auto at = pair_of(layout.get(set + "/@position"), "%d, %d");
    const auto size = pair_of(layout.get(set + "/@dimensions"), "%d, %d");
    return Box{set, at.first, at.second, at.first + size.first, at.second + size.second};
  };
  const auto inside = [](const Box& box, const std::pair<int, int>& p) {
    return box.left <= p.first && p.first < box.right && box.top <= p.second && p.second < box.bottom;
  };
  const Box window{"window", 0, 0, 800, 600};
  const auto tail_of = [](const std::pair<int, int>& at, int gap, bool hangs_below) {
    return std::make_pair(at.first + gap - 3, at.second + (hangs_below ? 3 : -3));
  };

  struct Topic {
    const char* topic;
    const char* target;  // a box of the language layout, or empty for the cut-out alone
    bool hangs_below = false;
  };
  // The full boxes' balloon points at the first box below the top bar, too high for the
  // balloon to stand above its point: it hangs below it.
  const Topic topics[] = {{"first_no_room", "", true}, {"first_no_water", ""},
                          {"town_talker", "town_screen/large_quest_holder"},
                          {"box", ""}, {"barrel", ""}, {"new_ridge", ""},
                          {"start_day", "shop_screen_farm/start_day"}, {"well", ""},
                          {"bouquets_1", ""}, {"bouquets_2", ""}, {"bouquets_3", ""}, {"bouquets_4", ""},
                          {"full_bouquet", ""}};
  // The bouquet shop's topics about orders point at the first order, as does the first full
  // bouquet's (the tutorial fills the first order): its vase stands in its column of the shelf,
  // between its price line and the shelf's board.
  const ql::xml::FlatXml points = flat("xml/en/skin_en.xml");
  const auto first_order = pair_of(points.get("bouquets_screen/bouquet_points/bp1/@position"), "%d, %d");
  const auto second_order = pair_of(points.get("bouquets_screen/bouquet_points/bp2/@position"), "%d, %d");
  const Box first_vase{"the first order's vase", first_order.first, first_order.second + 40, second_order.first,
                       first_order.second + 90};
  for (const Topic& t : topics) {
    SCOPED_TRACE(t.topic);
    const std::string set = std::string("tutorial/") + t.topic;
    const auto tail = tail_of(pair_of(common.get(set + "/@baloon_pos"), "%d, %d"),
                              std::atoi(common.get(set + "/@baloon_x_offset").c_str()), t.hangs_below);
    EXPECT_TRUE(inside(window, tail)) << tail.first << ", " << tail.second;
    if (*t.target) { EXPECT_TRUE(inside(box_at(t.target), tail)) << tail.first << ", " << tail.second; }
    if ((std::string(t.topic).rfind("bouquets_", 0) == 0 && std::string(t.topic) != "bouquets_1") ||
        std::string(t.topic) == "full_bouquet") {
      EXPECT_TRUE(inside(first_vase, tail)) << tail.first << ", " << tail.second;
    }
    if (std::string(t.topic) == "first_no_room") {
      std::shared_ptr<Loom::Image> box = app_->LookupImage("data/storages/box");
      ASSERT_TRUE(box);
      for (const std::string& location : kLocations) {
        const auto at = pair_of(flat("xml/locations/" + location + ".xml").get("product_storage/box_1/@position"), "%d; %d");
        EXPECT_TRUE(inside(Box{location, at.first, at.second, at.first + box->GetWidth(), at.second + box->GetHeight()}, tail))
            << location << ": " << tail.first << ", " << tail.second;
      }
    }
    const std::string cut_out = common.get(set + "/@unfade_img_path");
    if (cut_out.empty()) continue;
    std::shared_ptr<Loom::Image> picture = app_->LookupImage(cut_out);
    ASSERT_TRUE(picture) << cut_out;
    auto* pixels = dynamic_cast<Loom::MemoryImage*>(picture.get());
    ASSERT_TRUE(pixels) << cut_out;
    const auto corner = pair_of(common.get(set + "/@unfade_img_pos"), "%d, %d");
    const int x = tail.first - corner.first, y = tail.second - corner.second;
    ASSERT_TRUE(0 <= x && x < picture->GetWidth() && 0 <= y && y < picture->GetHeight())
        << "the tail lies outside the cut-out";
    EXPECT_GT(pixels->GetBits()[y * picture->GetWidth() + x] >> 24, 0u) << "the veil opens at the tail";
  }

  // The shop's own balloons, placed with the gap 20; the selling one hangs below its point.
  const auto water_tail = tail_of(pair_of(layout.get("tutorial/buy_water/@baloon_pos"), "%d, %d"), 20, false);
  const auto sell_tail = tail_of(pair_of(layout.get("tutorial/sell_prod/@baloon_pos"), "%d, %d"), 20, true);
  for (const std::string& location : kLocations) {
    SCOPED_TRACE(location);
    const std::string base = "locations/" + location + "/shop_control/click_obj_buttons/";
    if (layout.get(base + "water_storage/buy_water/@position").empty()) continue;
    EXPECT_TRUE(inside(box_at(base + "water_storage/buy_water"), water_tail));
    EXPECT_TRUE(inside(box_at(base + "product_storage/sell_prod"), sell_tail));
  }
}

// The balloons that follow what they name. The picking lesson points at the bloom that queued
// it, the centre of the bloom's picture: whichever way the balloon turns to stay in the window
// (its tail in any corner of its frame), the tail ends on an opaque pixel of every bloom on every
// node of every plant, turned about its node as it is drawn, and the veil opens there. The
// level-up balloon, turned to the right of its point, ends its tail on a skill a player can learn
// at once and keeps its body, the frame above the tail's strip, inside the window and clear of
// the skill dialog's controls.
TEST_F(GameScreensData, TheBalloonsThatFollowABloomOrTheSkillDialogEndTheirTailsOnThem) {
  const ql::xml::FlatXml common = flat("xml/properties.xml");
  const ql::xml::FlatXml layout = flat("xml/properties_en.xml");
  constexpr double kPi = 3.14159265358979323846;
  // A tail ends 3 pixels in from its corner: gap - 3 right of the point (left when turned), 3
  // above it (below when hanging).
  const auto tails = [](const std::pair<int, int>& at, int gap) {
    std::vector<std::pair<int, int>> out;
    for (int side : {1, -1})
      for (int up : {-1, 1}) out.emplace_back(at.first + side * (gap - 3), at.second + up * 3);
    return out;
  };

  {
    SCOPED_TRACE("flower");
    const ql::xml::FlatXml vegetation = flat("xml/vegetation.xml");
    const ql::xml::FlatXml products = flat("xml/product.xml");
    const auto offset = pair_of(common.get("tutorial/flower/@baloon_pos"), "%d, %d");
    const std::vector<std::pair<int, int>> ends =
        tails(offset, std::atoi(common.get("tutorial/flower/@baloon_x_offset").c_str()));
    // The veil's cut-out lies at its offset from the balloon's point.
    std::shared_ptr<Loom::Image> cut_out = app_->LookupImage(common.get("tutorial/flower/@unfade_img_path"));
    ASSERT_TRUE(cut_out);
    auto* cut_pixels = dynamic_cast<Loom::MemoryImage*>(cut_out.get());
    ASSERT_TRUE(cut_pixels);
    const auto corner = pair_of(common.get("tutorial/flower/@unfade_img_pos"), "%d, %d");
    for (const auto& tail : ends) {
      const int x = tail.first - offset.first - corner.first, y = tail.second - offset.second - corner.second;
      if (x < 0 || x >= cut_out->GetWidth() || y < 0 || y >= cut_out->GetHeight()) {
        ADD_FAILURE() << "the tail outside the cut-out";
        continue;
      }
      EXPECT_GT(cut_pixels->GetBits()[y * cut_out->GetWidth() + x] >> 24, 0u) << "the veil opens at the tail";
    }

    std::istringstream kinds(vegetation.get("vegetations/@vegetations"));
    int blooms = 0;
    for (std::string kind; std::getline(kinds, kind, ';');) {
      kind.erase(0, kind.find_first_not_of(' '));
      const std::string base = "vegetations/" + kind;
      const int nodes = std::atoi(vegetation.get(base + "/nodes/@nodes_count").c_str());
      ASSERT_GT(nodes, 0) << kind;
      for (int n = 1; n <= nodes; ++n) {
        const std::string node = base + "/nodes/node_" + std::to_string(n);
        const double angle = std::atof(vegetation.get(node + "/@base_angle").c_str()) * kPi / 180.0;
        const std::string list = vegetation.get(node + "/@available_products").empty() ? base + "/products" : node;
        const int count = std::atoi(vegetation.get(list + "/@available_products").c_str());
        for (int p = 1; p <= count; ++p) {
          const std::string name = vegetation.get(list + "/product_" + std::to_string(p) + "/@product");
          const std::string product = "products/" + name;
          if (!products.get(product + "/@bonuses").empty() || products.get(product + "/@shooting") == "true") continue;
          SCOPED_TRACE(kind + " node " + std::to_string(n) + " " + name);
          ++blooms;
          const auto found = manager_->GetImages().find("root/products/" + name);
          ASSERT_NE(found, manager_->GetImages().end());
          std::shared_ptr<Loom::Image> picture = app_->LookupImage(found->second->mPath);
          ASSERT_TRUE(picture);
          auto* pixels = dynamic_cast<Loom::MemoryImage*>(picture.get());
          ASSERT_TRUE(pixels);
          // The picture hangs from its node at its offset and turns about the node; the lesson's
          // point is the middle of the unturned picture.
          const auto hang = pair_of(products.get(product + "/" + name + "/@offset"), "%d; %d");
          const int w = picture->GetWidth(), h = picture->GetHeight();
          std::string misses;
          for (const auto& tail : ends) {
            const double vx = hang.first + w / 2 + tail.first, vy = hang.second + h / 2 + tail.second;
            for (double turn : {angle, -angle}) {
              const int px = static_cast<int>(std::floor(std::cos(turn) * vx + std::sin(turn) * vy - hang.first));
              const int py = static_cast<int>(std::floor(-std::sin(turn) * vx + std::cos(turn) * vy - hang.second));
              if (px < 0 || px >= w || py < 0 || py >= h || (pixels->GetBits()[py * w + px] >> 24) <= 128u)
                misses += " (" + std::to_string(px) + ", " + std::to_string(py) + ")";
            }
          }
          EXPECT_EQ(misses, "") << "tails off the bloom's opaque pixels, in its picture";
        }
      }
    }
    EXPECT_GT(blooms, 0);
  }

  {
    SCOPED_TRACE("level_up");
    // The dialog is its picture's size, centred in the window.
    std::shared_ptr<Loom::Image> back = app_->LookupImage("data/game/level_up/level_up_back");
    ASSERT_TRUE(back);
    const int left = (800 - back->GetWidth()) / 2, top = (600 - back->GetHeight()) / 2;
    const auto box_in_dialog = [&](const std::string& set, const std::pair<int, int>& size) {
      const auto at = pair_of(layout.get(set + "/@position"), "%d, %d");
      return Box{set, left + at.first, top + at.second, left + at.first + size.first, top + at.second + size.second};
    };
    const auto box_of = [&](const std::string& set) {
      return box_in_dialog(set, pair_of(layout.get(set + "/@dimensions"), "%d, %d"));
    };
    std::vector<Box> controls, learnable;
    for (const char* skill : kSkillGroups) {
      controls.push_back(box_of(std::string("level_up/progresses/") + skill));
      // A helper's skill waits for the helper.
      if (std::string(skill).rfind("helper", 0) != 0) learnable.push_back(controls.back());
    }
    for (const char* control : {"girl", "helper", "description", "level_up_button", "ok"})
      controls.push_back(box_of(std::string("level_up/") + control));

    const std::string font_id = layout.get("tutorial/@text_font");
    ASSERT_TRUE(manager_->LoadGroup(group_of_font(font_id))) << manager_->GetErrorText();
    const auto text_dim = pair_of(layout.get("tutorial/@text_dim"), "%d, %d");
    ql::TextSpot text;
    text.set_font(manager_->GetFontOrThrow(font_id));
    text.set_dimensions({text_dim.first, text_dim.second});
    text.set_text(skin().text("root/tutorial/@level_up"));
    text.fit_to_text();
    const auto padding = [&](const char* side) {
      return std::atoi(common.get(std::string("tutorial/baloon/padding/@") + side).c_str());
    };
    const int w = text.dimensions().width + padding("left") + padding("right");
    const int h = text.dimensions().height + padding("top") + padding("bottom");
    // Turned to the right of its point: its frame's left edge 20 pixels left of the point, its
    // bottom on the point's line, its tail in the bottom left corner; the tail's strip is the
    // bottom 22 rows of the frame.
    const auto at = pair_of(layout.get("tutorial/level_up/@level_up_tt_pos"), "%d, %d");
    const Box body{"body", at.first - 20, at.second - h, at.first - 20 + w, at.second - 22};
    const std::pair<int, int> tail(at.first - 17, at.second - 3);
    const auto inside = [](const Box& box, const std::pair<int, int>& p) {
      return box.left <= p.first && p.first < box.right && box.top <= p.second && p.second < box.bottom;
    };
    EXPECT_TRUE(std::any_of(learnable.begin(), learnable.end(), [&](const Box& box) { return inside(box, tail); }))
        << "the tail at " << tail.first << ", " << tail.second;
    EXPECT_GE(body.left, 0);
    EXPECT_GE(body.top, 0);
    EXPECT_LE(body.right, 800);
    for (const Box& control : controls) EXPECT_FALSE(meet(body, control)) << control.name;
  }
}

// The dialogs drawn on the parchment roll (440 x 290, its dashed border 34 pixels in on every side
// but the 34 below it) keep their buttons inside that border, and three answers of a quest's
// question, stacked up from the answer line 25 pixels apart as the dialog stacks them, end inside
// it too.
TEST_F(GameScreensData, TheRollsButtonsAndAnswersStayInsideItsDashedBorder) {
  constexpr int kRollWidth = 440, kRollHeight = 290, kInset = 34;
  const ql::xml::FlatXml layout = flat("xml/properties_en.xml");
  std::shared_ptr<Loom::Image> roll = app_->LookupImage("data/main_menu/dialog_roll");
  ASSERT_TRUE(roll);
  ASSERT_EQ(roll->GetWidth(), kRollWidth);
  ASSERT_EQ(roll->GetHeight(), kRollHeight);
  for (const char* set : {"new_or_continue_game/new_game", "new_or_continue_game/continue_game",
                          "new_or_continue_game/return", "message_screen/ok", "message_screen/yes", "message_screen/no"}) {
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(layout.get(std::string(set) + "/@position").c_str(), "%d, %d", &x, &y), 2) << set;
    ASSERT_EQ(std::sscanf(layout.get(std::string(set) + "/@dimensions").c_str(), "%d, %d", &w, &h), 2) << set;
    EXPECT_GE(x, kInset) << set;
    EXPECT_GE(y, kInset) << set;
    EXPECT_LE(x + w, kRollWidth - kInset) << set;
    EXPECT_LE(y + h, kRollHeight - kInset) << set;
  }
  // The answers' own style ("root/..." in the layout, flat keys without the root).
  const std::string style = layout.get("quest_dialog/@answer_style").substr(5);
  const std::string font_id = layout.get(style + "/@normal_font");
  ASSERT_TRUE(manager_->LoadGroup(group_of_font(font_id))) << manager_->GetErrorText();
  std::shared_ptr<Loom::Font> answer_font = manager_->GetFontOrThrow(font_id);
  const int answer_height = answer_font->GetHeight();
  int top = 0, line_x = 0, line_y = 0;
  ASSERT_EQ(std::sscanf(layout.get("quest_dialog/@position").c_str(), "%*d, %d", &top), 1);
  ASSERT_EQ(std::sscanf(layout.get("quest_dialog/@buttons_down_line").c_str(), "%d, %d", &line_x, &line_y), 2);
  const int answers = 3;
  const int last_bottom = line_y - answers * answer_height + (answers - 1) * (answer_height + 25) + answer_height;
  EXPECT_LE(last_bottom, top + kRollHeight - kInset);
  // The first answer starts below the question's text area.
  int text_y = 0, text_h = 0;
  ASSERT_EQ(std::sscanf(layout.get("quest_dialog/text/@position").c_str(), "%*d, %d", &text_y), 1);
  ASSERT_EQ(std::sscanf(layout.get("quest_dialog/text/@dimensions").c_str(), "%*d, %d", &text_h), 1);
  EXPECT_GE(line_y - answers * answer_height, text_y + text_h / 2);
  // Each answer of the quests, its counts at their widest, fits between the border's sides.
  const ql::xml::FlatXml words = flat("xml/en/en.xml");
  int checked = 0;
  for (const auto& entry : words.values()) {
    // ".../answer_N/@text", not the phrases of an answer's own dialog below it.
    const size_t at = entry.first.rfind("/answer_");
    if (entry.first.rfind("quests/", 0) != 0 || at == std::string::npos) continue;
    const size_t digits = entry.first.find_first_not_of("0123456789", at + 8);
    if (digits == at + 8 || entry.first.compare(digits, std::string::npos, "/@text") != 0) continue;
    ++checked;
    EXPECT_LE(answer_font->StringWidth(with_widest_counts(entry.second)), kRollWidth - 2 * kInset) << entry.second;
  }
  EXPECT_GT(checked, 20);
  // Every phrase and question, laid out in the dialog's text place, fits it.
  const std::string text_font_id = layout.get("quest_dialog/text/@font");
  ASSERT_TRUE(manager_->LoadGroup(group_of_font(text_font_id))) << manager_->GetErrorText();
  int text_w = 0;
  ASSERT_EQ(std::sscanf(layout.get("quest_dialog/text/@dimensions").c_str(), "%d", &text_w), 1);
  ql::TextSpot place;
  place.set_font(manager_->GetFontOrThrow(text_font_id));
  place.set_dimensions({text_w, text_h});
  int phrases = 0;
  for (const auto& entry : words.values()) {
    const std::string& key = entry.first;
    if (key.rfind("quests/", 0) != 0 || key.size() < 6 || key.compare(key.size() - 6, 6, "/@text") != 0) continue;
    const size_t leaf = key.rfind('/', key.size() - 7) + 1;
    if (key.compare(leaf, 7, "phrase_") != 0 && key.compare(leaf, 9, "question/") != 0) continue;
    ++phrases;
    place.set_text(with_widest_counts(entry.second));
    const quern::math::Dimensions2<int> size = place.text_size();
    EXPECT_LE(size.width, text_w) << entry.second;
    EXPECT_LE(size.height, text_h) << entry.second;
  }
  EXPECT_GT(phrases, 40);
}

// A text button draws its picture from its corner at the picture's own size and clips what it
// draws to its rectangle, as its parent does: every button's picture must fit the button, and the
// button lie inside what its parent shows. The parent is the nearest enclosing set with a
// rectangle or a sign's picture, the picture a screen takes its size from, or the window; a button
// the code places (the shop dialogs', the balloons') is checked against its own rectangle only.
TEST_F(GameScreensData, EveryButtonsPictureLiesInsideWhatItsParentShows) {
  const ql::xml::FlatXml layout = flat("xml/properties_en.xml");
  auto size_of = [&](const std::string& path) {
    std::shared_ptr<Loom::Image> picture = app_->LookupImage(path);
    EXPECT_TRUE(picture) << path;
    return picture ? std::make_pair(picture->GetWidth(), picture->GetHeight()) : std::make_pair(0, 0);
  };
  auto has = [&](const std::string& key) { return !layout.get(key).empty(); };
  // Screens sized by their picture, and the signs a bed's buttons stand on (its set names them).
  const std::map<std::string, std::string> screen_pictures = {{"message_screen", "data/main_menu/dialog_roll"},
                                                              {"new_or_continue_game", "data/main_menu/dialog_roll"},
                                                              {"game_menu", "data/game/game_menu"}};
  const std::map<std::string, std::string> sign_keys = {
      {"buy_veg", "buy_veg_img"}, {"sell_veg", "sell_veg_img"}, {"buy_ridge", "buy_rig_img"}};
  const std::string tail = "/@back_image";
  int checked = 0;
  for (const auto& value : layout.values()) {
    const std::string& key = value.first;
    if (key.size() <= tail.size() || key.compare(key.size() - tail.size(), tail.size(), tail) != 0) continue;
    const std::string set = key.substr(0, key.size() - tail.size());
    SCOPED_TRACE(set);
    ++checked;
    const auto picture = size_of(value.second);
    const auto size = pair_of(layout.get(set + "/@dimensions"), "%d, %d");
    EXPECT_LE(picture.first, size.first) << "the picture's right end is cut";
    EXPECT_LE(picture.second, size.second) << "the picture's lower part is cut";
    if (set.rfind("button/", 0) == 0 || set.rfind("tutorial/", 0) == 0 || !has(set + "/@position")) continue;
    const auto at = pair_of(layout.get(set + "/@position"), "%d, %d");

    // What the parent shows, its corner and its right and lower edges; the quest dialog's buttons
    // stand on the screen, on the roll the dialog's rectangle places.
    std::pair<int, int> origin{0, 0}, parent{800, 600};
    const std::string name = set.substr(set.rfind('/') + 1);
    std::string up = set.substr(0, set.rfind('/'));
    if (up == "quest_dialog") {
      origin = pair_of(layout.get(up + "/@position"), "%d, %d");
      parent = pair_of(layout.get(up + "/@dimensions"), "%d, %d");
      parent = {origin.first + parent.first, origin.second + parent.second};
    } else if (up.size() > 13 && up.compare(up.size() - 13, 13, "/sell_products") == 0) {
      // Each slot of the flower sales holds its two buttons.
      parent = pair_of(layout.get(up + "/slots/slot_1/@dimensions"), "%d, %d");
    } else if (sign_keys.count(name) && has(up + "/@" + sign_keys.at(name))) {
      parent = size_of(layout.get(up + "/@" + sign_keys.at(name)));
    } else {
      for (; !up.empty(); up = up.find('/') == std::string::npos ? "" : up.substr(0, up.rfind('/'))) {
        if (has(up + "/@dimensions")) {
          parent = pair_of(layout.get(up + "/@dimensions"), "%d, %d");
          break;
        }
        if (has(up + "/@buy_img")) {
          parent = size_of(layout.get(up + "/@buy_img"));
          break;
        }
        if (screen_pictures.count(up)) {
          parent = size_of(screen_pictures.at(up));
          break;
        }
      }
    }
    EXPECT_GE(at.first, origin.first);
    EXPECT_GE(at.second, origin.second);
    EXPECT_LE(at.first + picture.first, parent.first) << "past its parent's right edge at " << parent.first;
    EXPECT_LE(at.second + picture.second, parent.second) << "below its parent's lower edge at " << parent.second;
  }
  EXPECT_GT(checked, 40);
}

// The quest dialog, the choice of quests and the journal.
TEST_F(GameScreensData, TheQuestScreensFindEverything) {
  EXPECT_EQ(group_of_font("root/quests/font"), "Common");
  EXPECT_EQ(group_of_image("root/quest_info_screen/background"), "Common");
  for (const char* arrow : {"next", "prev"})
    for (const char* state : {"normal", "active", "selected", "disabled"})
      EXPECT_EQ(group_of_image(std::string("root/quest_dialog/") + arrow + "/" + state), "Common") << arrow << state;
  EXPECT_TRUE(picture_packed("data/main_menu/dialog_roll"));
  EXPECT_TRUE(in_archives("data/sounds/turn-page.wav"));

  const ql::xml::FlatXml layout = flat("xml/properties_en.xml");
  expect_rectangles(layout, {"quest_dialog", "quest_dialog/talker", "quest_dialog/text", "quest_dialog/next",
                             "quest_dialog/prev", "quest_dialog/ok", "select_quest_screen", "quest_info_screen"});
  EXPECT_FALSE(layout.get("quest_dialog/@buttons_down_line").empty());
  for (int n = 1; n <= 3; ++n)
    EXPECT_FALSE(layout.get("select_quest_screen/answer" + std::to_string(n) + "/@dimensions").empty()) << n;
  EXPECT_FALSE(layout.get("select_quest_screen/return/@dimensions").empty());
  // The answer buttons take their fonts from their own style, the OK button from the normal one.
  const std::string answers = layout.get("quest_dialog/@answer_style");
  ASSERT_EQ(answers.rfind("root/button_styles/", 0), 0u) << answers;
  for (const std::string& style : {std::string("button_styles/normal"), answers.substr(5)})
    for (const char* font : {"normal_font", "active_font", "disabled_font"})
      EXPECT_NE(group_of_font(layout.get(style + "/@" + font)), "<undeclared>") << style << " " << font;

  ql::Skin& s = skin();
  EXPECT_TRUE(s.value_exist_at("root/select_quest_screen/center", "position"));
  EXPECT_FALSE(s.value("root/select_quest_screen", "buttons_styles", "").empty());
  expect_texts({"root/button/ok/@label", "root/button/return/@label"});
}

// Every tutorial topic has its screen's settings and its text; the topics that close only on a
// farm action ("flower" and "water") have a cut-out to click into, or they could not be left.
TEST_F(GameScreensData, EveryTutorialTopicHasItsSettingsAndText) {
  const ql::xml::FlatXml common = flat("xml/properties.xml");
  const char* const topics[] = {"bug", "helper", "flower", "water", "first_vegetation_dead", "first_no_room",
                                "first_no_water", "town_talker", "box", "new_ridge", "start_day", "barrel", "well",
                                "bouquets_1", "bouquets_2", "bouquets_3", "bouquets_4", "full_bouquet"};
  std::vector<std::string> texts = {"root/button/tutorial_baloon_close/@label"};
  for (const char* topic : topics) {
    SCOPED_TRACE(topic);
    const std::string set = std::string("tutorial/") + topic;
    EXPECT_FALSE(common.get(set + "/@baloon_pos").empty());
    EXPECT_FALSE(common.get(set + "/@fader_alpha").empty());
    const std::string cut_out = common.get(set + "/@unfade_img_path");
    if (!cut_out.empty()) { EXPECT_TRUE(picture_packed(cut_out)) << cut_out; }
    // Without a cut-out, only a click anywhere can close the screen.
    if (cut_out.empty()) { EXPECT_EQ(common.get(set + "/@any_click_to_skip"), "true"); }
    texts.push_back(std::string("root/tutorial/@") + topic);
  }
  for (const char* topic : {"flower", "water"}) {
    const std::string cut_out = common.get(std::string("tutorial/") + topic + "/@unfade_img_path");
    ASSERT_FALSE(cut_out.empty()) << topic;
    std::shared_ptr<Loom::Image> picture = app_->LookupImage(cut_out);
    ASSERT_TRUE(picture) << cut_out;
    // The middle of the cut-out is opaque: a press there opens the veil.
    auto* pixels = dynamic_cast<Loom::MemoryImage*>(picture.get());
    ASSERT_TRUE(pixels) << cut_out;
    EXPECT_EQ(pixels->GetBits()[(picture->GetHeight() / 2) * picture->GetWidth() + picture->GetWidth() / 2] >> 24, 255u)
        << topic;
  }
  EXPECT_FALSE(common.get("tutorial/blink/@blink_count").empty());
  EXPECT_FALSE(flat("xml/properties_en.xml").get("tutorial/close_button/@dimensions").empty());
  expect_texts(texts);
}

// The opening story and the bouquet shop with its sales board.
TEST_F(GameScreensData, TheComicAndTheBouquetShopFindEverything) {
  EXPECT_TRUE(picture_packed("data/main_menu/first_comics"));
  EXPECT_TRUE(picture_packed("data/game/bouquets/bouquets_back"));
  EXPECT_EQ(group_of_font("root/bouquets_shop/font"), "Common");
  EXPECT_TRUE(in_archives("data/sounds/bouquet_submited.ogg"));
  EXPECT_TRUE(in_archives("data/sounds/flower_put.wav"));

  const ql::xml::FlatXml layout = flat("xml/properties_en.xml");
  std::vector<std::string> sets = {"first_comics", "first_comics/description", "first_comics/ok", "bouquets_screen",
                                   "bouquets_screen/exit", "shop_screen_farm/sell_products",
                                   "shop_screen_farm/sell_products/image", "shop_screen_farm/sell_products/count_text",
                                   "shop_screen_farm/sell_products/price_text", "shop_screen_farm/sell_products/sell",
                                   "shop_screen_farm/sell_products/sell_all"};
  for (const char* caption : {"screen_caption", "bouquet_orders_caption", "own_basket_caption", "bouquet_shop_caption"})
    sets.push_back(std::string("bouquets_screen/") + caption);
  const int slots = std::stoi(layout.get("shop_screen_farm/sell_products/@slots_count"));
  EXPECT_GT(slots, 0);
  for (int n = 1; n <= slots; ++n) sets.push_back("shop_screen_farm/sell_products/slots/slot_" + std::to_string(n));
  expect_rectangles(layout, sets);
  EXPECT_FALSE(layout.get("tutorial/bouquet_screen/@sell_flower_tt_pos").empty());

  // Each farm orders up to four bouquets at a time, one per definition: each order has its place
  // on the shelf, each flower of it its place in the bouquet, and a picture in the basket.
  ql::Skin& s = skin();
  const ql::xml::FlatXml common = flat("xml/properties.xml");
  for (const std::string& location : kLocations) {
    SCOPED_TRACE(location);
    const std::string set = "locations/" + location + "/bouquet_set";
    const std::string count = common.get(set + "/@bouquet_count");
    const int bouquets = count.empty() ? 0 : std::stoi(count);
    EXPECT_GT(bouquets, 0);
    for (int n = 1; n <= bouquets; ++n) {
      if (n <= 4) {
        EXPECT_TRUE(s.value_exist_at("root/bouquets_screen/bouquet_points/bp" + std::to_string(n), "position")) << n;
      }
      std::istringstream flowers(common.get(set + "/bouquet." + std::to_string(n) + "/@bouquet"));
      std::vector<std::string> names;
      for (std::string flower; std::getline(flowers, flower, ';');) {
        flower.erase(0, flower.find_first_not_of(' '));
        EXPECT_TRUE(picture_packed("data/bouquet_products/" + flower)) << n << " " << flower;
        names.push_back(flower);
      }
      EXPECT_FALSE(names.empty()) << n;
      const std::string points = "root/bouquets_screen/bouquet_points/c" + std::to_string(names.size());
      for (size_t i = 1; i <= names.size(); ++i)
        EXPECT_TRUE(s.value_exist_at(points + "/p" + std::to_string(i), "position")) << n << " " << i;
    }
  }

  std::vector<std::string> texts = {"root/first_comics/@description", "root/button/continue_game/@label",
                                    "root/button/back/@label", "root/bouquet/@price"};
  for (const char* caption : {"flower_shop_caption", "bouquet_orders_caption", "own_basket_caption",
                              "bouquet_shop_caption", "paid", "sold_all"})
    texts.push_back(std::string("root/bouquets_screen/@") + caption);
  for (const char* balloon : {"bouquet_take_flower", "bouquet_drag_to_target", "bouquet_show_sell_button",
                              "bouquet_show_back"})
    texts.push_back(std::string("root/tutorial/@") + balloon);
  for (const char* product : {"p_romashka_1", "buttercup", "cornflower", "tulip", "lily", "bluebell", "iris", "rose",
                              "peony", "sunflower_head", "fluff", "sun_seed", "dew_drop", "golden_pollen",
                              "rain_cloud"})
    texts.push_back(std::string("root/item_names/@") + product + "_desc");
  expect_texts(texts);
}

}  // namespace
