// The farm's pictures and sounds, checked against the names the shipped game data uses: every
// skin id, loose picture and sound the farm, its items, bugs, helper, quests and shop ask for is
// in the staged archives and decodes. A missing plant, product, storage or quest-item picture
// would raise the skin's error in the middle of a game; a missing forced sound would be replaced
// by a silent file. Read from the archives only, as the game reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "framework/media/memory_image.h"
#include "platform/audio/decode.h"
#include "platform/d3d9/golden.h"
#include "src/quern/loom/gui/particle_settings.h"
#include "support/memory_image_pixels.h"
#include "support/staged_archives.h"

namespace {

namespace fs = std::filesystem;

const char* const kDirections[] = {"right", "up", "down", "right_up", "right_down"};
const char* const kCursorKinds[] = {"normal", "gather_product", "select", "select_helper", "pour",
                                    "attack", "buy", "sell", "talk"};

// Every value of an attribute in an XML text, in document order.
std::vector<std::string> attribute_values(const std::string& text, const std::string& attribute) {
  std::vector<std::string> out;
  const std::regex pattern("\\b" + attribute + "=\"([^\"]*)\"");
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) out.push_back((*it)[1]);
  return out;
}

// The names of the child elements of the first element `parent` in the text.
std::vector<std::string> child_names(const std::string& text, const std::string& parent) {
  std::vector<std::string> out;
  std::smatch section;
  if (!std::regex_search(text, section, std::regex("<" + parent + ">([\\s\\S]*?)</" + parent + ">"))) return out;
  const std::string inner = section[1];
  // Only the first level: skip everything inside a child's own element.
  const std::regex tag("<(/?)([A-Za-z_][A-Za-z0-9_]*)([^>]*?)(/?)>");
  int depth = 0;
  for (std::sregex_iterator it(inner.begin(), inner.end(), tag), end; it != end; ++it) {
    const bool closing = (*it)[1].length() > 0, empty = (*it)[4].length() > 0;
    if (closing) {
      --depth;
    } else {
      if (depth == 0) out.push_back((*it)[2]);
      if (!empty) ++depth;
    }
  }
  return out;
}

// A list written "a; b; c", trimmed, without empty pieces.
std::vector<std::string> split_names(const std::string& list) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    std::string piece = list.substr(start, end - start);
    piece.erase(0, piece.find_first_not_of(" \t"));
    piece.erase(piece.find_last_not_of(" \t") + 1);
    if (!piece.empty()) out.push_back(piece);
    start = end + 1;
  }
  return out;
}

// What the shipped game data names, gathered from its files.
struct FarmNames {
  std::set<std::string> kinds, products, bouquet_flowers, obstacles, boxes, barrels, wells, pails, weapons,
      quest_items, talkers, holders, cursors, hearts, effects;
  struct Creature {
    std::string folder;
    std::map<std::string, std::pair<int, int>> grids;  // kind -> (cols, rows)
  };
  std::map<std::string, Creature> creatures;  // bug type (and "helper") -> its pictures
};

class FarmAssets : public test_support::StagedArchives {
 protected:
  void SetUp() override {
    StagedArchives::SetUp();
    names_ = gather_names_();
  }

  FarmNames gather_names_() {
    FarmNames n;
    const std::string vegetation = read_archived("xml/vegetation.xml");
    const std::string product = read_archived("xml/product.xml");
    const std::string bugs = read_archived("xml/bugs.xml");
    const std::string common = read_archived("xml/properties.xml");
    const std::string language = read_archived("xml/properties_en.xml");
    const std::string items = read_archived("xml/locations/items.xml");
    EXPECT_FALSE(vegetation.empty() || product.empty() || bugs.empty() || items.empty()) << "game data missing";
    for (const std::string& list : attribute_values(vegetation, "vegetations"))
      for (const std::string& kind : split_names(list)) n.kinds.insert(kind);
    for (const std::string& name : attribute_values(vegetation, "product")) n.products.insert(name);
    for (const std::string& name : child_names(product, "products")) n.products.insert(name);
    for (const std::string& list : attribute_values(common, "bouquet"))
      for (const std::string& name : split_names(list)) n.bouquet_flowers.insert(name);
    for (const std::string& name : attribute_values(common, "image")) n.obstacles.insert(name);
    for (const std::string& name : child_names(common, "effects")) n.effects.insert(name);
    for (const std::string& name : child_names(language, "cursors")) n.cursors.insert(name);
    for (const char* kind : kCursorKinds) n.cursors.insert(kind);
    std::smatch section;
    if (std::regex_search(language, section, std::regex("<progresses>([\\s\\S]*?)</progresses>")))
      for (const std::string& path : attribute_values(section[1], "image")) n.hearts.insert(path);
    // The towns' quest holders, drawn small in the town.
    const std::regex holders("<quest_holders>([\\s\\S]*?)</quest_holders>");
    for (std::sregex_iterator it(language.begin(), language.end(), holders), end; it != end; ++it)
      for (const std::string& name : attribute_values((*it)[1], "image")) n.holders.insert(name);
    for (const std::string& name : child_names(items, "wells")) n.wells.insert(name);
    for (const std::string& name : attribute_values(items, "pail")) n.pails.insert(name);
    for (const std::string& name : child_names(items, "weapons")) n.weapons.insert(name);
    for (const std::string& name : attribute_values(items, "cursor")) n.cursors.insert(name);
    for (const std::string& list : attribute_values(bugs, "items"))
      for (const std::string& name : split_names(list)) n.quest_items.insert(name);
    for (int location = 1; location <= 4; ++location) {
      const std::string base = "xml/locations/location_" + std::to_string(location);
      const std::string farm = read_archived(base + ".xml");
      const std::string quests = read_archived(base + "_quests.xml");
      EXPECT_FALSE(farm.empty() || quests.empty()) << base;
      for (const std::string& name : attribute_values(farm, "image"))
        if (!name.empty()) n.obstacles.insert(name);
      if (std::regex_search(farm, section, std::regex("<water_storage>([\\s\\S]*?)</water_storage>")))
        for (const std::string& name : attribute_values(section[1], "object")) n.barrels.insert(name);
      if (std::regex_search(farm, section, std::regex("<product_storage>([\\s\\S]*?)</product_storage>")))
        for (const std::string& name : attribute_values(section[1], "object")) n.boxes.insert(name);
      for (const std::string& name : attribute_values(farm, "well")) n.wells.insert(name);
      for (const std::string& name : attribute_values(farm, "pail")) n.pails.insert(name);
      for (const std::string& name : attribute_values(quests, "talker")) n.talkers.insert(name);
      for (const std::string& name : attribute_values(quests, "item")) n.quest_items.insert(name);
    }
    // Bug types and the helper: the picture folder and the frame grid of every animation kind.
    const quern::loom::xml::FlatXml flat_bugs = flat("xml/bugs.xml");
    const std::regex grid_key("bugs/([^/]+)/anims/([^/]+)/@anim_(cols|rows)");
    for (const auto& value : flat_bugs.values()) {
      std::smatch m;
      if (!std::regex_match(value.first, m, grid_key)) continue;
      FarmNames::Creature& creature = n.creatures[m[1]];
      std::pair<int, int>& grid = creature.grids.emplace(m[2], std::make_pair(1, 1)).first->second;
      (m[3] == "cols" ? grid.first : grid.second) = std::stoi(value.second);
    }
    for (auto& creature : n.creatures) {
      const std::string folder = flat_bugs.get("bugs/" + creature.first + "/@folder");
      creature.second.folder = folder.empty() ? creature.first : folder;
    }
    return n;
  }

  // The picture of a skin id from its loaded group; null (with a failure) when it is missing.
  std::shared_ptr<Loom::Image> skin_image(const std::string& id) {
    std::shared_ptr<Loom::Image> image;
    try {
      image = skin().image(id);
    } catch (const std::exception& error) {
      ADD_FAILURE() << id << ": " << error.what();
      return nullptr;
    }
    EXPECT_TRUE(image && image->GetWidth() > 0 && image->GetHeight() > 0) << id;
    return image;
  }
  // A loose picture by its path without extension, decoded from the archive.
  std::shared_ptr<Loom::Image> loose_image(const std::string& path) {
    std::shared_ptr<Loom::Image> image = app_->LookupImage(path);
    EXPECT_TRUE(image && image->GetWidth() > 0 && image->GetHeight() > 0) << path;
    return image;
  }
  void load_groups(std::initializer_list<const char*> groups) {
    skin();
    for (const char* group : groups) ASSERT_TRUE(manager_->LoadGroup(group)) << group << ": " << manager_->GetErrorText();
  }

  FarmNames names_;
};

// The names themselves came through: a check over empty lists would prove nothing.
TEST_F(FarmAssets, TheGameDataNamesWhatTheFarmDraws) {
  EXPECT_GE(names_.kinds.size(), 8u);
  EXPECT_GE(names_.products.size(), 10u);
  EXPECT_FALSE(names_.bouquet_flowers.empty());
  EXPECT_GE(names_.obstacles.size(), 5u);
  EXPECT_EQ(names_.boxes.size(), 4u);
  EXPECT_EQ(names_.barrels.size(), 4u);
  EXPECT_FALSE(names_.wells.empty());
  EXPECT_FALSE(names_.pails.empty());
  EXPECT_TRUE(names_.weapons.count("simple_sword"));
  EXPECT_FALSE(names_.quest_items.empty());
  EXPECT_FALSE(names_.talkers.empty());
  EXPECT_FALSE(names_.holders.empty());
  EXPECT_FALSE(names_.hearts.empty());
  EXPECT_FALSE(names_.effects.empty());
  EXPECT_TRUE(names_.creatures.count("helper"));
  EXPECT_GE(names_.creatures.size(), 3u);
  // The helpers of the test read the data's own forms.
  EXPECT_EQ(split_names(" a; b ;;c "), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(child_names("<x><a v=\"1\"><b/></a><c/>\n<d></d></x>", "x"), (std::vector<std::string>{"a", "c", "d"}));
}

// Plants, the thirsty-plant sign, products, props, storages, pails and quest items: the skin
// finds every id in the group the loading screen loads, and a storage's content and mask agree
// in size.
TEST_F(FarmAssets, EverySkinIdOfTheFarmIsLoaded) {
  load_groups({"Common"});
  for (const std::string& kind : names_.kinds) skin_image("root/vegetations/" + kind);
  skin_image("root/waterpot");
  for (const std::string& product : names_.products) skin_image("root/products/" + product);
  for (const std::string& name : names_.obstacles) skin_image("root/obstacles/" + name);
  for (const std::string& well : names_.wells) skin_image("root/obstacles/" + well);
  for (const std::string& item : names_.quest_items) skin_image("root/quest_items/" + item);

  struct Storage {
    const std::set<std::string>& objects;
    std::string root;
    const char* container;
    const char* content;
  };
  const Storage storages[] = {{names_.boxes, "root/product_storage/", "storage", "content"},
                              {names_.barrels, "root/water_storage/", "barrel", "water"},
                              {names_.pails, "root/", "pail", "water"}};
  for (const Storage& storage : storages) {
    for (const std::string& object : storage.objects) {
      SCOPED_TRACE(storage.root + object);
      const std::string base = storage.root + object + "/";
      auto container = skin_image(base + storage.container);
      auto content = skin_image(base + storage.content);
      auto mask = skin_image(base + "mask");
      if (!container || !content || !mask) continue;
      EXPECT_EQ(content->GetWidth(), mask->GetWidth());
      EXPECT_EQ(content->GetHeight(), mask->GetHeight());
      // The mask shapes an opening: some of it clear, some of it solid.
      auto pixels = std::dynamic_pointer_cast<Loom::MemoryImage>(mask);
      ASSERT_TRUE(pixels);
      const uint32_t* bits = pixels->GetBits();
      const size_t count = static_cast<size_t>(pixels->GetWidth()) * pixels->GetHeight();
      const size_t solid = std::count_if(bits, bits + count, [](uint32_t p) { return (p >> 24) == 0xFF; });
      EXPECT_GT(solid, count / 20);
      EXPECT_LT(solid, count);
    }
  }
}

// Every shop item is an animation spot: its id is a cel grid of whole frames, and its skin node
// gives the play time the spot cannot do without.
TEST_F(FarmAssets, EveryShopItemIsAnAnimatedIcon) {
  load_groups({"Common"});
  std::set<std::string> items(names_.kinds);
  items.insert(names_.products.begin(), names_.products.end());
  items.insert(names_.wells.begin(), names_.wells.end());
  items.insert(names_.weapons.begin(), names_.weapons.end());
  for (const char* fixed : {"water", "upgrade_farm", "product_storage", "water_storage"}) items.insert(fixed);
  for (const std::string& item : items) {
    const std::string id = "root/shop_items/" + item;
    SCOPED_TRACE(id);
    auto icon = skin_image(id);
    if (!icon) continue;
    EXPECT_GT(icon->mCelColumns * icon->mCelRows, 1);
    EXPECT_EQ(icon->GetWidth() % std::max(1, icon->mCelColumns), 0);
    EXPECT_EQ(icon->GetHeight() % std::max(1, icon->mCelRows), 0);
    EXPECT_GT(skin().float_value(id, "play_time", 0.0f), 0.0f);
    EXPECT_TRUE(skin().bool_value(id, "loop", false));
  }
}

// Pictures the farm loads by path: product shadows, bouquet stems, cursors, talkers, hearts, the
// helper's task icons; and the effects' particle pictures with their definitions.
TEST_F(FarmAssets, EveryLoosePictureAndEffectExists) {
  for (const std::string& product : names_.products) loose_image("data/products/" + product + "_shadow");
  // The bouquets screen offers every product the player holds, not only those the orders want; a
  // product with bonuses acts when gathered and is never held.
  const quern::loom::xml::FlatXml products = flat("xml/product.xml");
  for (const std::string& product : names_.products)
    if (products.get("products/" + product + "/@bonuses").empty()) loose_image("data/bouquet_products/" + product);
  for (const std::string& flower : names_.bouquet_flowers) EXPECT_TRUE(names_.products.count(flower)) << flower;
  for (const std::string& cursor : names_.cursors) {
    auto picture = loose_image("data/cursors/" + cursor);
    if (picture) {
      EXPECT_LE(std::max(picture->GetWidth(), picture->GetHeight()), 64) << cursor;
    }
  }
  for (const std::string& talker : names_.talkers) loose_image("data/game/towns/quests/talkers/" + talker);
  for (const std::string& holder : names_.holders) loose_image("data/game/towns/quests/" + holder);
  for (const std::string& heart : names_.hearts) loose_image(heart);
  for (const char* icon : {"attack_icon", "product_icon", "pour_icon"}) loose_image(std::string("data/bugs/helper/") + icon);

  for (const std::string& effect : names_.effects) {
    const std::string node = "root/effects/" + effect + "/particles";
    SCOPED_TRACE(node);
    std::string picture, definition;
    ASSERT_TRUE(skin().get_value(node, "path", picture));
    ASSERT_TRUE(skin().get_value(node, "psi", definition));
    loose_image("data/" + picture);
    quern::loom::ParticleSettings settings;
    ASSERT_TRUE(quern::loom::read_particle_settings("data/" + definition, settings));
    EXPECT_GT(settings.emission, 0);
    EXPECT_GT(settings.life_max, 0.0f);
    EXPECT_GT(settings.color_start[3], 0.0f);
  }
}

// The pictures agree with the points the data places on them: a plant has a stem under every
// node where a product grows, and a cursor's hot spot (the negated offset the language
// properties give) lies on what the cursor shows.
TEST_F(FarmAssets, PlantNodesAndCursorHotSpotsFallOnThePicture) {
  // An opaque pixel within `reach` of the point.
  auto drawn_near = [](Loom::Image* image, int x, int y, int reach) {
    auto* pixels = dynamic_cast<Loom::MemoryImage*>(image);
    if (!pixels) return false;
    for (int dy = -reach; dy <= reach; ++dy)
      for (int dx = -reach; dx <= reach; ++dx) {
        const int px = x + dx, py = y + dy;
        if (px < 0 || py < 0 || px >= pixels->GetWidth() || py >= pixels->GetHeight()) continue;
        if ((pixels->GetBits()[py * pixels->GetWidth() + px] >> 24) >= 0x80) return true;
      }
    return false;
  };
  load_groups({"Common"});
  const quern::loom::xml::FlatXml vegetation = flat("xml/vegetation.xml");
  const std::regex node_key("vegetations/([^/]+)/nodes/node_\\d+/@offset");
  int nodes = 0;
  for (const auto& value : vegetation.values()) {
    std::smatch m;
    if (!std::regex_match(value.first, m, node_key)) continue;
    auto plant = skin_image("root/vegetations/" + std::string(m[1]));
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(value.second.c_str(), "%d; %d", &x, &y), 2) << value.first;
    if (plant) {
      EXPECT_TRUE(drawn_near(plant.get(), x, y + 3, 3)) << value.first << " = " << value.second;
    }
    ++nodes;
  }
  EXPECT_GT(nodes, 20);

  const quern::loom::xml::FlatXml language = flat("xml/properties_en.xml");
  for (const std::string& cursor : names_.cursors) {
    const std::string offset = language.get("cursors/" + cursor + "/@offset");
    int x = 0, y = 0;
    if (offset.empty() || std::sscanf(offset.c_str(), "%d; %d", &x, &y) != 2) continue;
    auto picture = loose_image("data/cursors/" + cursor);
    if (picture) {
      EXPECT_TRUE(drawn_near(picture.get(), -x, -y, 4)) << cursor << " offset " << offset;
    }
  }
}

// A bouquet of N flowers finds exactly N slot points in the skin, for every size the bouquet
// orders of the game data ask for.
TEST_F(FarmAssets, TheSkinHoldsTheBouquetPoints) {
  std::set<size_t> sizes;
  for (const std::string& list : attribute_values(read_archived("xml/properties.xml"), "bouquet"))
    sizes.insert(split_names(list).size());
  ASSERT_FALSE(sizes.empty());
  for (size_t n = 1; n <= 4; ++n) sizes.insert(n);
  for (size_t n : sizes) {
    const std::string set = "root/bouquets_screen/bouquet_points/c" + std::to_string(n) + "/p";
    for (size_t i = 1; i <= n; ++i) EXPECT_TRUE(skin().value_exist_at(set + std::to_string(i), "position")) << set << i;
    EXPECT_FALSE(skin().value_exist_at(set + std::to_string(n + 1), "position")) << set << n + 1;
  }
}

// Every bug type and the helper have a strip for each kind they animate and each of the five
// directions drawn, cut evenly by the frame grid the bug data gives.
TEST_F(FarmAssets, EveryCreatureStripDividesIntoItsFrames) {
  for (const auto& creature : names_.creatures) {
    EXPECT_TRUE(creature.second.grids.count("move") && creature.second.grids.count("stand")) << creature.first;
    for (const auto& kind : creature.second.grids) {
      const int cols = kind.second.first, rows = kind.second.second;
      ASSERT_GT(cols * rows, 0);
      for (const char* direction : kDirections) {
        const std::string path = "data/bugs/" + creature.second.folder + "/" + kind.first + "/" + direction;
        SCOPED_TRACE(path);
        auto strip = loose_image(path);
        if (!strip) continue;
        EXPECT_EQ(strip->GetWidth() % cols, 0);
        EXPECT_EQ(strip->GetHeight() % rows, 0);
        // A grid that does not match the strip would cut through bodies: frames are about as
        // wide as they are tall.
        const double aspect = double(strip->GetWidth() / cols) / double(strip->GetHeight() / rows);
        EXPECT_GT(aspect, 0.5);
        EXPECT_LT(aspect, 2.0);
      }
    }
  }
  // The loading screen's and the credits' crawlers take the bug's name as its folder.
  const std::string crawlers = flat("xml/properties.xml").get("loading/@bugs");
  ASSERT_FALSE(split_names(crawlers).empty());
  for (const std::string& bug : split_names(crawlers)) loose_image("data/bugs/" + bug + "/move/right");
}

// Every sound the farm plays: present as a real file (a missing one forced to play would become a
// silent placeholder), decodable, short, below full scale and not silent; the munching loop
// starts and ends near zero so it repeats without a click.
TEST_F(FarmAssets, EverySoundDecodesShortAndBelowFullScale) {
  struct Bound {
    const char* name;
    double seconds;
  };
  const Bound sounds[] = {
      {"bug_hit", 1}, {"bug_die", 1}, {"product_appear", 1}, {"product_harvest", 1}, {"vegetation_die", 1.5},
      {"vegetation_hunger", 1}, {"day_end", 2}, {"no_room", 1}, {"no_water", 1}, {"day_start", 2},
      {"vegetation_upgrade", 1.5}, {"vegetation_pour", 1}, {"ridge_install", 1}, {"bouquet_submited", 1.5},
      {"helper_click", 0.5}, {"whistle_to_helper", 1}, {"bug_attack", 1}, {"bug_changing", 1.5},
      {"helper_targets_product", 0.5}, {"helper_targets_pour", 0.5}, {"helper_targets_bug", 0.5},
      {"flower_get", 0.5}, {"flower_put", 0.5}, {"box_buy", 1}, {"bochka_buy", 1}, {"tick", 0.5}, {"turn-page", 0.5}};
  for (const Bound& sound : sounds) {
    SCOPED_TRACE(sound.name);
    const std::string base = std::string("data/sounds/") + sound.name;
    std::string bytes = read_archived(base + ".wav");
    if (bytes.empty()) bytes = read_archived(base + ".ogg");
    ASSERT_GT(bytes.size(), 100u) << "no sound file";
    platform::audio::PcmPtr pcm =
        platform::audio::decode_any(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(pcm);
    ASSERT_EQ(pcm->bits, 16);
    const size_t samples = pcm->bytes.size() / 2;
    ASSERT_GT(samples, 0u);
    const double seconds = double(pcm->frames()) / pcm->rate;
    EXPECT_GT(seconds, 0.03);
    EXPECT_LE(seconds, sound.seconds);
    const int16_t* data = reinterpret_cast<const int16_t*>(pcm->bytes.data());
    int peak = 0;
    for (size_t i = 0; i < samples; ++i) peak = std::max(peak, std::abs(int(data[i])));
    EXPECT_LT(peak, 32767);  // below 0 dBFS
    EXPECT_GT(peak, 3000);   // not a silent stand-in
    if (std::string(sound.name) == "bug_attack") {
      const size_t edge = std::min<size_t>(samples / 2, pcm->rate / 200u * pcm->channels);  // 5 ms
      for (size_t i = 0; i < edge; ++i) {
        EXPECT_LT(std::abs(int(data[i])), 300) << "start " << i;
        EXPECT_LT(std::abs(int(data[samples - 1 - i])), 300) << "end " << i;
      }
    }
  }
}

// Every farm picture on one sheet, drawn by the framework from the archives: the plants,
// products, props, storages, icons, cursors and portraits, and the first direction of every
// creature strip. Reviewed by eye; compared with a little room for the renderer's anti-aliasing.
TEST_F(FarmAssets, ContactSheetOfTheFarmPictures) {
  // The catalogues list the pictures drawn from shared parts, one a line, by their path.
  std::vector<std::string> paths;
  std::vector<fs::path> catalogues;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(FH_DATA_SOURCE_DIR) / "art"))
    if (entry.path().extension() == ".catalog") catalogues.push_back(entry.path());
  std::sort(catalogues.begin(), catalogues.end());
  for (const fs::path& catalogue : catalogues) {
    std::ifstream in(catalogue);
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || !std::isalnum(static_cast<unsigned char>(line[0]))) continue;
      paths.push_back("data/" + line.substr(0, line.find_first_of(" \t")));
    }
  }
  for (const auto& creature : names_.creatures)
    for (const auto& kind : creature.second.grids)
      paths.push_back("data/bugs/" + creature.second.folder + "/" + kind.first + "/right");
  ASSERT_GT(paths.size(), 100u);

  // Shelf packing, tallest first, onto a field-green sheet; the farms' grounds and the fences
  // smaller.
  struct Placed {
    std::shared_ptr<Loom::Image> image;
    int x, y, w, h;
  };
  std::vector<Placed> pictures;
  for (const std::string& path : paths) {
    auto image = loose_image(path);
    if (!image) continue;
    const int longest = std::max(image->GetWidth(), image->GetHeight());
    const int k = longest >= 800 ? 4 : longest > 400 ? 2 : 1;
    pictures.push_back({image, 0, 0, image->GetWidth() / k, image->GetHeight() / k});
  }
  std::stable_sort(pictures.begin(), pictures.end(), [](const Placed& a, const Placed& b) { return a.h > b.h; });
  const int width = 1200, gap = 4;
  int x = gap, y = gap, shelf = 0;
  for (Placed& picture : pictures) {
    if (x + picture.w + gap > width) {
      x = gap;
      y += shelf + gap;
      shelf = 0;
    }
    picture.x = x;
    picture.y = y;
    x += picture.w + gap;
    shelf = std::max(shelf, picture.h);
  }
  const int height = y + shelf + gap;
  Loom::MemoryImage sheet;
  const std::vector<uint32_t> field(static_cast<size_t>(width) * height, 0xFF9CC870u);
  sheet.SetBits(field.data(), width, height, true);
  {
    Loom::Graphics g(&sheet);
    for (const Placed& p : pictures) {
      if (p.w == p.image->GetWidth()) {
        g.DrawImage(p.image.get(), p.x, p.y);
      } else {
        g.DrawImage(p.image.get(), p.x, p.y, p.w, p.h);
      }
    }
  }
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_FARM_ASSET_GOLDENS, "farm_contact_sheet", test_support::pixels_of(sheet),
                                          false, 6));
}

}  // namespace
