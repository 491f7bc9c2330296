// The data the start-up and menu screens read, checked the way the game reads it: from the two
// staged archives only, through the framework's resource manager, the skin and the animation
// loader. A screen built on this data finds every id, text, picture, font and sound it names.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "animation/animation_load.h"
#include "framework/media/font.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/raster/triangle_rasterizer.h"
#include "framework/media/image.h"
#include "framework/media/resource_manager.h"
#include "framework/media/resource_types.h"
#include "framework/media/shared_image_cache.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/pak_store.h"
#include "framework/shell/recording_services.h"
#include "src/quern/loom/flat_xml.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "platform/d3d9/golden.h"
#include "support/memory_image_pixels.h"
#include "support/scratch_folder.h"
#include "support/staged_archives.h"

namespace {

namespace fs = std::filesystem;
namespace ql = quern::loom;

const char* const kStates[] = {"normal", "active", "selected", "disabled"};

class FrontEndData : public test_support::StagedArchives {
 protected:
  // Every group named in the manifest, and what it declares.
  std::map<std::string, std::vector<const Loom::ResourceManager::BaseRes*>> groups() {
    std::map<std::string, std::vector<const Loom::ResourceManager::BaseRes*>> out;
    for (const auto* map : {&manager_->GetImages(), &manager_->GetFonts(), &manager_->GetSounds()})
      for (const auto& entry : *map) out[entry.second->mGroup].push_back(entry.second);
    return out;
  }
  std::string group_of(const Loom::ResourceManager::ResMap& map, const std::string& id) {
    auto found = map.find(id);
    return found == map.end() ? "<undeclared>" : found->second->mGroup;
  }
};

// Every group of the resource list loads, and each image and font in it is usable afterwards.
TEST_F(FrontEndData, EveryResourceGroupLoadsFromTheArchives) {
  ASSERT_TRUE(manager_->ParseManifestFile("xml/resource.xml")) << manager_->GetErrorText();
  const auto declared = groups();
  for (const char* needed : {"Common", "Loading", "credits", "cursor"}) EXPECT_TRUE(declared.count(needed)) << needed;
  for (const auto& group : declared) {
    SCOPED_TRACE(group.first);
    ASSERT_TRUE(manager_->LoadGroup(group.first)) << manager_->GetErrorText();
    for (const Loom::ResourceManager::BaseRes* res : group.second) {
      SCOPED_TRACE(res->mId);
      if (res->mType == Loom::ResourceManager::kImage) {
        std::shared_ptr<Loom::Image> image = manager_->GetImageOrThrow(res->mId);
        ASSERT_TRUE(image);
        EXPECT_GT(image->GetWidth(), 0);
      } else if (res->mType == Loom::ResourceManager::kFont) {
        std::shared_ptr<Loom::Font> font = manager_->GetFontOrThrow(res->mId);
        ASSERT_TRUE(font);
        EXPECT_GT(font->GetAscent(), 0);
        EXPECT_GT(font->StringWidth(L"Fern Hollow 100%"), font->StringWidth(L"Fern"));
      }
    }
  }
}

// Every generated font descriptor loads from the archive with its glyph strips, declared or not.
TEST_F(FrontEndData, EveryFontDescriptorLoads) {
  ASSERT_FALSE(Loom::GetResourceFont("data/fonts/no_such_font.txt"));
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(FH_DATA_SOURCE_DIR) / "fonts")) {
    if (entry.path().extension() != ".font") continue;
    const std::string path = "data/fonts/" + entry.path().stem().string() + ".txt";
    SCOPED_TRACE(path);
    std::shared_ptr<Loom::Font> font = Loom::GetResourceFont(path);
    ASSERT_TRUE(font);
    EXPECT_GT(font->GetHeight(), 0);
    EXPECT_GT(font->StringWidth(L"Ag"), 0);
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

// The cel grid of the loading bar cuts its sheet into whole frames.
TEST_F(FrontEndData, TheLoadingBarIsACelGrid) {
  ASSERT_TRUE(manager_->ParseManifestFile("xml/resource.xml")) << manager_->GetErrorText();
  ASSERT_TRUE(manager_->LoadGroup("Loading")) << manager_->GetErrorText();
  std::shared_ptr<Loom::Image> bar = manager_->GetImageOrThrow("root/loading/progress");
  ASSERT_GT(bar->mCelRows * bar->mCelColumns, 1);
  EXPECT_EQ(bar->GetHeight() % bar->mCelRows, 0);
  EXPECT_EQ(bar->GetWidth() % bar->mCelColumns, 0);
}

// Every picture drawn from an SVG decodes from the archive at the size its source declares (an
// animation sheet: the frame size times its grid).
TEST_F(FrontEndData, EveryPictureDecodesAtItsDeclaredSize) {
  const fs::path art = fs::path(FH_DATA_SOURCE_DIR) / "art";
  const std::regex width(R"re(<svg[^>]*\swidth="(\d+)")re"), height(R"re(<svg[^>]*\sheight="(\d+)")re"),
      cols(R"re(data-cols="(\d+)")re"), rows(R"re(data-rows="(\d+)")re");
  int checked = 0;
  for (const auto& entry : fs::recursive_directory_iterator(art)) {
    const std::string rel = entry.path().lexically_relative(art).generic_string();
    if (!entry.is_regular_file() || entry.path().extension() != ".svg" || rel.find(".frames/") != std::string::npos)
      continue;
    SCOPED_TRACE(rel);
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string svg = text.str();
    std::smatch w, h, c, r;
    ASSERT_TRUE(std::regex_search(svg, w, width) && std::regex_search(svg, h, height));
    int expect_w = std::stoi(w[1]), expect_h = std::stoi(h[1]);
    const bool sheet = rel.size() > 10 && rel.compare(rel.size() - 10, 10, ".sheet.svg") == 0;
    if (sheet) {
      ASSERT_TRUE(std::regex_search(svg, c, cols) && std::regex_search(svg, r, rows));
      expect_w *= std::stoi(c[1]);
      expect_h *= std::stoi(r[1]);
    }
    const std::string stem = rel.substr(0, rel.size() - (sheet ? 10 : 4));
    std::shared_ptr<Loom::Image> image = app_->LookupImage("data/" + stem);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), expect_w);
    EXPECT_EQ(image->GetHeight(), expect_h);
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

// The three logos: a 3D scene with its texture, then two full-window pictures.
TEST_F(FrontEndData, TheLogosLoad) {
  ql::Skin& s = skin();
  std::string scene;
  ASSERT_TRUE(s.get_value("root/logo/publisher_large", "path", scene));
  std::shared_ptr<ql::a3d::Animation> animation = ql::a3d::load_animation(scene, 0);
  ASSERT_TRUE(animation) << scene;
  EXPECT_GT(animation->play_time(), 2.0f);
  const auto textures = ql::a3d::textures(*animation);
  ASSERT_FALSE(textures.empty());
  EXPECT_EQ(textures.front()->GetWidth(), 256);
  // Drawn into a black window: nothing at the start, the badge in the middle once it settled.
  TriangleRasterizer::InitDrawTable();
  for (float time : {0.0f, 2.0f}) {
    Loom::MemoryImage frame;
    const std::vector<uint32_t> black(800 * 600, 0xFF000000u);
    frame.SetBits(black.data(), 800, 600, true);
    {
      Loom::Graphics g(&frame);
      animation->render(g, quern::math::Matrix4(), time, 255, 255, 255, 255, -1, -1);
    }
    const uint32_t* bits = frame.GetBits();
    const uint32_t middle = bits[300 * 800 + 400], corner = bits[20 * 800 + 20];
    EXPECT_EQ(corner, 0xFF000000u) << time;
    if (time == 0.0f) {
      EXPECT_EQ(middle, 0xFF000000u);
    } else {
      EXPECT_NE(middle, 0xFF000000u);
      // Reviewed by eye: the badge upright in the middle, the name readable beneath it.
      EXPECT_TRUE(d3d9_golden::matches_golden(FH_FRONT_END_GOLDENS, "publisher_logo_settled",
                                              test_support::pixels_of(frame), false));
    }
  }
  for (const char* node : {"root/logo/publisher2_large", "root/logo/developer_large"}) {
    SCOPED_TRACE(node);
    std::string path;
    ASSERT_TRUE(s.get_value(node, "path", path));
    std::shared_ptr<Loom::Image> picture = app_->LookupImage(path);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetWidth(), 800);
    EXPECT_EQ(picture->GetHeight(), 600);
  }
}

// Every id the screens and the layout files ask the skin for is declared, in a group that is
// loaded before the screen needs it.
TEST_F(FrontEndData, EveryImageAndFontIdTheScreensNameIsDeclared) {
  skin();
  const auto& images = manager_->GetImages();
  const auto& fonts = manager_->GetFonts();
  EXPECT_EQ(group_of(images, "root/loading/progress"), "Loading");
  EXPECT_EQ(group_of(fonts, "root/loading/font"), "Loading");
  EXPECT_EQ(group_of(fonts, "root/credits/font"), "credits");
  for (const char* id : {"root/font/default", "root/font/default_text", "root/select_user/list_box/font",
                         "root/new_user/edit/font", "root/highscores/font"})
    EXPECT_EQ(group_of(fonts, id), "Common") << id;
  std::vector<std::string> common_images = {"root/new_user/edit", "root/select_user/list_box/background"};
  for (const char* slider : {"music_volume", "sound_volume"})
    for (const char* part : {"track", "thumb"})
      common_images.push_back(std::string("root/options/") + slider + "/" + part);
  for (const char* check : {"fullscreen", "custom_cursor", "game_warnings"})
    for (const char* state : kStates)
      for (const char* prefix : {"", "checked-"})
        common_images.push_back(std::string("root/options/") + check + "/" + prefix + state);
  for (const char* part : {"thumb_normal", "thumb_active", "thumb_selected", "buttons/up/normal", "buttons/up/active",
                           "buttons/up/selected", "buttons/down/normal", "buttons/down/active", "buttons/down/selected"})
    common_images.push_back(std::string("root/select_user/list_box/scrollbar/") + part);
  for (const std::string& id : common_images) EXPECT_EQ(group_of(images, id), "Common") << id;

  // Fonts the layout files name by id: text looks and the button styles' three states.
  const std::set<std::string> font_keys = {"font", "normal_font", "active_font", "disabled_font", "list_box_font"};
  for (const char* file : {"xml/properties.xml", "xml/properties_en.xml", "xml/en/skin_en.xml", "xml/common_skin.xml"}) {
    const ql::xml::FlatXml layout = flat(file);
    for (const auto& value : layout.values()) {
      const std::string& key = value.first;
      const size_t at = key.rfind("/@");
      if (at == std::string::npos || !font_keys.count(key.substr(at + 2)) || value.second.empty()) continue;
      EXPECT_TRUE(fonts.count(value.second)) << file << ": " << key << " = " << value.second;
    }
  }
}

// Every control of these screens has its rectangle in the language's layout file, every button
// style its fonts, and the skin holds the points the screens ask it for.
TEST_F(FrontEndData, EveryControlHasItsLayout) {
  const ql::xml::FlatXml layout = flat("xml/properties_en.xml");
  const std::map<std::string, std::vector<const char*>> controls = {
      {"main_menu", {"adventure", "options", "highscores", "exit", "version", "logoff"}},
      {"message_screen", {"text", "ok", "yes", "no"}},
      {"new_or_continue_game", {"text", "new_game", "continue_game", "return"}},
      {"new_user", {"edit", "ok", "cancel"}},
      {"select_user", {"list_box", "ok", "new", "delete"}},
      {"options", {"title", "music_volume", "sound_volume", "fullscreen", "custom_cursor", "game_warnings",
                   "music_volume_text", "sound_volume_text", "fullscreen_text", "custom_cursor_text",
                   "game_warnings_text", "check_fullscreen", "check_custom_cursor", "check_game_warnings", "ok",
                   "credits"}},
      {"highscores", {"header", "day_header", "player_header", "money_header", "ok"}}};
  for (const auto& screen : controls)
    for (const char* control : screen.second) {
      const std::string set = screen.first + "/" + control;
      for (const char* value : {"position", "dimensions"})
        EXPECT_FALSE(layout.get(set + "/@" + value).empty()) << set << " " << value;
    }
  for (const char* style : {"button_styles/normal", "button_styles/menu", "button_styles/menu_small",
                            "button_styles/normal_small", "button_styles/version", "button/normal"})
    for (const char* font : {"normal_font", "active_font", "disabled_font"})
      EXPECT_FALSE(layout.get(std::string(style) + "/@" + font).empty()) << style << " " << font;
  for (const char* value : {"font", "font_color", "first_line_pos", "offset"})
    EXPECT_FALSE(layout.get(std::string("highscores/@") + value).empty()) << value;

  const ql::xml::FlatXml common = flat("xml/properties.xml");
  EXPECT_FALSE(common.get("loading/@bugs").empty());
  EXPECT_FALSE(common.get("loading/@pos_y").empty());

  ql::Skin& s = skin();
  EXPECT_TRUE(s.value_exist_at("root/loading/progress", "position"));
  EXPECT_TRUE(s.value_exist_at("root/new_user/header", "position"));
}

// The high-score board: a full table of ten lines, then the line of a result that missed the
// table, then the OK button, each clear of the one above, all on the board's picture.
TEST_F(FrontEndData, TheHighScoresBoardKeepsItsLinesClearOfTheButton) {
  const ql::xml::FlatXml layout = flat("xml/properties_en.xml");
  const auto pair = [&](const std::string& key) {
    int a = 0, b = 0;
    EXPECT_EQ(std::sscanf(layout.get(key).c_str(), "%d, %d", &a, &b), 2) << key;
    return std::make_pair(a, b);
  };
  ASSERT_TRUE(manager_->ParseManifestFile("xml/resource.xml")) << manager_->GetErrorText();
  ASSERT_TRUE(manager_->LoadGroup("Common")) << manager_->GetErrorText();
  const int line_height = manager_->GetFontOrThrow(layout.get("highscores/@font"))->GetHeight();
  std::shared_ptr<Loom::Image> board = app_->LookupImage("data/highscores/highscores_background");
  ASSERT_TRUE(board);
  const auto size = pair("highscores/@dimensions");
  EXPECT_EQ(board->GetWidth(), size.first);
  EXPECT_EQ(board->GetHeight(), size.second);

  constexpr int kLines = 10;
  constexpr int kGap = 8;
  const int table_end = pair("highscores/@first_line_pos").second +
                        (kLines - 1) * pair("highscores/@offset").second + line_height;
  const int out_line = pair("highscores/@out_line_pos").second;
  EXPECT_GE(out_line, table_end) << "the missed result's line on the table's last";
  const int ok_top = pair("highscores/ok/@position").second;
  EXPECT_GE(ok_top, out_line + line_height + kGap) << "the button close up under the lines";
  EXPECT_LE(ok_top + pair("highscores/ok/@dimensions").second, size.second);
}

// The texts of the start-up and menu screens, and the credits' end marker.
TEST_F(FrontEndData, EveryTextTheScreensReadExists) {
  ql::Skin& s = skin();
  std::vector<std::string> paths = {
      "root/app/@title", "root/loading/@text", "root/main_change_user/@text", "root/main_change_user/@text2",
      "root/new_or_continue_game/@text", "root/new_or_continue_game/@confirmation", "root/delete_confirmation/@text",
      "root/headers/@select_user", "root/headers/@enter_new_user_name", "root/headers/@highscore_header",
      "root/headers/@highscore_day_header", "root/headers/@highscore_player_header",
      "root/headers/@highscore_money_header", "root/highscores/@out_line", "root/publisher/@text",
      "root/credits/@back", "root/@patches_download_successful"};
  for (const char* option : {"title", "music", "sound", "fullscreen", "custom_cursor", "game_warnings"})
    paths.push_back(std::string("root/options/@") + option);
  for (const char* button : {"game_adventure", "options", "menu_highscores", "menu_exit", "ok", "yes", "no", "cancel",
                             "return", "new_game", "continue_game", "new_user", "delete", "credits"})
    paths.push_back(std::string("root/button/") + button + "/@label");
  for (const std::string& path : paths) {
    EXPECT_TRUE(s.exist(path)) << path;
    EXPECT_FALSE(s.text(path).empty()) << path;
  }
  EXPECT_EQ(s.text("root/app/@title"), L"Fern Hollow");
  EXPECT_NE(s.text("root/loading/@text").find(L"%percent%"), std::wstring::npos);
  EXPECT_NE(s.text("root/main_change_user/@text").find(L"%name%"), std::wstring::npos);

  // The credit lines run from t0 to a line of "%end%".
  int end = -1;
  for (int n = 0; n <= 10000 && end < 0; ++n) {
    const std::string key = "root/credits/@t" + std::to_string(n);
    if (s.exist(key) && s.text(key) == L"%end%") end = n;
  }
  EXPECT_GT(end, 1);
  EXPECT_FALSE(s.text("root/credits/@t0").empty());
}

// Sounds and music the screens play by path, and the configuration files beside the executable.
TEST_F(FrontEndData, SoundsMusicAndConfiguration) {
  ql::Skin& s = skin();
  for (const char* state : {"selected", "deselected", "activated", "deactivated"})
    EXPECT_TRUE(in_archives(std::string("data/sounds/buttons/simple_button_") + state + ".wav")) << state;
  EXPECT_TRUE(in_archives(s.path("root/sounds/slider") + ".ogg")) << s.path("root/sounds/slider");

  const std::vector<std::string> tunes = play_list("data/music/menu_list.txt");
  // The player hands each line to the music interface as it stands.
  for (const std::string& line : tunes) EXPECT_TRUE(in_archives(line)) << line;
  EXPECT_GE(tunes.size(), 2u);

  const std::string game = FH_GAME_DIR;
  ql::xml::FlatXml app = flat(game + "/config/config.cfg.xml");
  EXPECT_EQ(app.get("debug/@cheats_enabled"), "false");
  EXPECT_EQ(app.get("debug/@show_load_progress"), "true");
  EXPECT_EQ(app.get("game/@use_patches"), "true");
  EXPECT_EQ(app.get("game/@use_auto_patches_updates"), "true");
  ql::xml::FlatXml user = flat(game + "/config/config_user.cfg.xml");
  EXPECT_EQ(user.get("options/@full_screen"), "false");
  for (const char* key : {"music_volume", "sound_volume", "acceleration", "custom_cursor", "game_warnings", "show_capacity"})
    EXPECT_FALSE(user.get(std::string("options/@") + key).empty()) << key;
  ql::xml::FlatXml publisher = flat(game + "/publisher/app.xml");
  EXPECT_EQ(publisher.get("app/@language"), "en");
  EXPECT_FALSE(publisher.get("app/@publisher").empty());
  EXPECT_FALSE(flat("xml/publisher.xml").get("path/@folder").empty());
  EXPECT_EQ(flat("xml/language_id.xml").get("language/@lang"), "en");
}

// No request leaves a first start: the patch server address is shipped empty, and no shipped
// file names a server of any kind.
TEST_F(FrontEndData, NoServerAddressIsShipped) {
  ql::xml::FlatXml common = flat("xml/properties.xml");
  EXPECT_TRUE(common.values().count("common/url_for_patches/@url"));
  EXPECT_EQ(common.get("common/url_for_patches/@url"), "");
  const std::regex address(R"re(://|localhost|\b\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}\b)re", std::regex::icase);
  std::vector<std::string> files;
  for (const std::string& root : {std::string(FH_ASSET_STAGE_DIR) + "/xml", std::string(FH_GAME_DIR)}) {
    const fs::path base = root;
    for (const auto& entry : fs::recursive_directory_iterator(base)) {
      const std::string name = entry.path().generic_string();
      if (entry.is_regular_file() && entry.path().extension() == ".xml") files.push_back(name);
    }
  }
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files)
    EXPECT_FALSE(std::regex_search(test_support::ReadWholeFile(file), address)) << file;
}

}  // namespace
