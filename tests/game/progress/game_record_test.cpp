// The saved game's record: the bytes of a minimal game, older versions, a played game written and
// read back, the holder the storage items share, a bought plant on its bed, the helper with and
// without its farm, and damaged records that fail as a whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "game/farm/saved_values.h"
#include "game/farm/farm.h"
#include "game/farm/helper.h"
#include "game/farm/product_storage_item.h"
#include "game/farm/quest_item.h"
#include "game/farm/ridge.h"
#include "game/farm/vegetation.h"
#include "game/farm/water_storage_item.h"
#include "game/farm/weapon.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/game_holder.h"
#include "game/progress/registrations.h"
#include "game/progress/town.h"
#include "game/support/game_harness.h"
#include "game/support/resources_file_scope.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "src/quern/loom/gui/skin.h"
#include "quern/io/stream_bytes.h"
#include "tests/game/farm/field_planting.h"

namespace {

namespace fh = quern::fern_hollow;
using stream_bytes::Bytes;
using NameSet = std::set<std::string>;

constexpr char kHolderClass[] = "class quern::fern_hollow::GameHolder";

std::string saved(const fh::Game& game) {
  std::stringbuf sink(std::ios::out | std::ios::binary);
  quern::io::OStream out(&sink);
  game.save(out);
  EXPECT_EQ(out.state(), 0);
  return sink.str();
}

void load(fh::Game& game, const std::string& bytes) {
  std::stringbuf source(bytes, std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  game.load(in);
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// What a hand-typed record holds beside its fixed empty parts.
struct RecordValues {
  int32_t version = 3;
  int32_t money = 40;
  int32_t total_earned = 55;
  std::vector<std::string> marks{"win"};
};

// A game on no location with no farm, town, helper, weapon or items: the holder, the mode, day
// 3 with 120 experience at level 1 and one point, "location_1" open, two "ring"s bugs may drop,
// the comics seen. Version 0 lacks fields 12, 26 and 29; 1 lacks 26 and 29; 2 lacks 29.
Bytes game_record(const RecordValues& values) {
  Bytes bytes;
  bytes.u32(values.version)
      .record(2)
      .new_name(kHolderClass)
      .u32(4)
      .u32(0)  // the holder's body: its version
      .count_block(3, 0)
      .str("adventure")
      .u32(0)                                // farms
      .u32(0)                                // towns
      .u32(0).str("").u8(0).u8(0)            // location record
      .u32(0).u32(0)                         // inventory: version, no group
      .record(0).record(0)                   // no weapon, and its count block
      .u32(values.money);
  if (values.version >= 1) bytes.u32(values.total_earned);
  bytes.u32(3).u32(120).u32(1).u32(1)
      .u32(1).str("location_1")              // enabled towns
      .u32(0)                                // enabled farms
      .u32(1).str("ring").u32(2)             // bug items left
      .u32(0)                                // reserved names
      .u32(0).u32(0).u32(0).u32(0)           // skills: version, three maps
      .u32(0).u32(0).u32(0)                  // skill events: version, pending, counters
      .u32(static_cast<uint32_t>(values.marks.size()));
  for (const std::string& mark : values.marks) bytes.str(mark);
  bytes.u32(0).u32(0).u32(0)                 // tutorial: version, queue, targets
      .u8(1);                                // comics shown
  if (values.version >= 2) bytes.u32(1).str("ring").u32(2);
  bytes.u8(0);                               // no helper
  if (values.version >= 3) bytes.u32(0).u32(0);  // item creator: version, no template
  return bytes;
}

class GameRecordTest : public ::testing::Test {
 protected:
  GameRecordTest() {
    fh::CommonParam::reset_instance();
    fh::register_savable_game_classes();
  }
  ~GameRecordTest() override { fh::CommonParam::reset_instance(); }

  // The storages' pictures, for the farm of the played game.
  game_test::ResourcesFileScope resources_file_{"xml/storage_resources.xml"};
  game_test::GameHarness harness_;
};

TEST_F(GameRecordTest, AMinimalGameHasItsFixedBytes) {
  const std::string golden = game_record(RecordValues()).str();
  fh::Game game;
  load(game, golden);
  EXPECT_EQ(game.mode(), "adventure");
  EXPECT_EQ(game.money(), 40);
  EXPECT_EQ(game.total_earned(), 55);
  EXPECT_EQ(game.day(), 3);
  EXPECT_EQ(game.experience(), 120);
  EXPECT_EQ(game.level(), 1);
  EXPECT_EQ(game.skill_points(), 1);
  EXPECT_EQ(game.enabled_towns(), (NameSet{"location_1"}));
  EXPECT_EQ(game.bug_items_left("ring"), 2);
  EXPECT_EQ(game.bug_items_total("ring"), 2);
  EXPECT_EQ(game.marks(), (NameSet{"win"}));
  EXPECT_TRUE(game.comics_shown());
  EXPECT_FALSE(game.map_changed());
  EXPECT_TRUE(game.farms().empty());
  EXPECT_TRUE(game.towns().empty());
  EXPECT_EQ(game.helper(), nullptr);
  EXPECT_EQ(game.weapon(), nullptr);
  ASSERT_NE(game.game_holder(), nullptr);
  EXPECT_EQ(game.game_holder()->game(), &game);
  // The record's creator replaced the templates of the items file and the quest item.
  EXPECT_TRUE(game.item_creator().templates().empty());
  EXPECT_EQ(saved(game), golden);
}

TEST_F(GameRecordTest, OlderVersionsLoadWithTheirGapsFilled) {
  struct Case {
    const char* what;
    RecordValues values;
    int32_t total_earned;
    int32_t bug_items_total;
    bool creator_from_data;
  };
  const Case cases[] = {
      // Version 0 has no total earned: it stays 0 and is raised to the money.
      {"v0", {0, 70, 0, {"win"}}, 70, 0, true},
      {"v1 earned below money", {1, 90, 30, {"win"}}, 90, 0, true},
      {"v2", {2, 40, 55, {"debug", "win"}}, 55, 2, true},
      {"higher version read as 3", {7, 40, 55, {"debug", "win"}}, 55, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fh::Game game;
    load(game, game_record(c.values).str());
    EXPECT_EQ(game.money(), c.values.money);
    EXPECT_EQ(game.total_earned(), c.total_earned);
    EXPECT_EQ(game.bug_items_left("ring"), 2);
    EXPECT_EQ(game.bug_items_total("ring"), c.bug_items_total);
    EXPECT_EQ(game.marks(), (NameSet{"win"})) << "the mark \"debug\" never survives a load";
    // Without the creator's record the templates are the items file's and the quest items bugs
    // may still drop.
    EXPECT_EQ(game.item_creator().knows("ring"), c.creator_from_data);
    EXPECT_EQ(game.item_creator().knows("simple_sword"), c.creator_from_data);
    if (c.creator_from_data) {
      EXPECT_TRUE(boost::dynamic_pointer_cast<fh::QuestItem>(game.item_creator().create("ring")));
    }
  }
}

TEST_F(GameRecordTest, DamagedRecordsFailTheLoadAsAWhole) {
  const std::string whole = game_record(RecordValues()).str();
  // The farm and town counts follow the mode.
  const size_t farm_count_at = whole.find(std::string("\x09\0\0\0adventure", 13)) + 13;
  ASSERT_EQ(whole.substr(farm_count_at, 8), std::string(8, '\0'));
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string huge_farms = whole;
  huge_farms.replace(farm_count_at, 4, "\xFF\xFF\xFF\x7F", 4);
  std::string negative_towns = whole;
  negative_towns.replace(farm_count_at + 4, 4, "\xFE\xFF\xFF\xFF", 4);
  std::string huge_marks = whole;
  const size_t marks_at = whole.find(std::string("\x01\0\0\0\x03\0\0\0win", 11));
  ASSERT_NE(marks_at, std::string::npos);
  huge_marks.replace(marks_at, 4, "\x00\x00\x00\x40", 4);
  const Case cases[] = {
      {"cut after the mode", whole.substr(0, farm_count_at)},
      {"cut before the helper byte", whole.substr(0, whole.size() - 9)},
      {"a farm count beyond the bytes left", huge_farms},
      {"a negative town count", negative_towns},
      {"a mark count beyond the bytes left", huge_marks},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fh::Game game;
    EXPECT_ANY_THROW(load(game, c.bytes));
  }
}

// A game in play: a farm part-way through its day with two storage items, a town with quest
// progress, a helper on the farm, the starting sword (held and chosen), quest items and improved
// skills.
class PlayedGameTest : public GameRecordTest {
 protected:
  PlayedGameTest() {
    quern::loom::skin().load_resources("farm_storages");
    std::filesystem::create_directories("xml/locations");
    std::ofstream("xml/locations/town_location_1_quests.xml", std::ios::binary | std::ios::trunc)
        << "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<quests>"
           "<q1 enabled_sub_quests=\"a\"><sub_quests><a holder=\"m\"/></sub_quests></q1></quests>\n";
  }

  void play(fh::Game& game) {
    game.enable_farm("storage_yard");
    game.set_location("storage_yard");
    game.give_new_helper();
    boost::shared_ptr<fh::Farm> farm = game.enter_farm();
    game.add_item(game.item_creator().create("water_storage"));
    game.add_item(game.item_creator().create("product_storage"));
    game.enable_bug_item("acorn", 3);
    auto acorn = boost::make_shared<fh::QuestItem>();
    acorn->set_name("acorn");
    game.add_item(acorn);
    game.add_money(250);
    game.add_exp(260);
    game.skills().improve("sell_goods", 0.25f);
    game.set_mark("talked");
    fh::SimpleTown& town = *game.town("town_location_1");
    town.quest_manager().quest_map().find("q1")->set_enabled(true);
    town.quest_manager().quest_map().find("q1")->set_status(1);
    for (int i = 0; i < 10; ++i) farm->update(0.05f);
  }
};

TEST_F(PlayedGameTest, ASecondLoadSavesTheSameBytesAsTheFirst) {
  fh::Game played("adventure");
  play(played);
  const std::string first = saved(played);

  fh::Game once;
  load(once, first);
  EXPECT_EQ(once.location(), "storage_yard");
  EXPECT_TRUE(once.on_farm());
  EXPECT_EQ(once.money(), played.money());
  EXPECT_EQ(once.total_earned(), played.total_earned());
  EXPECT_EQ(once.level(), played.level());
  EXPECT_EQ(once.skills().factor("sell_goods"), played.skills().factor("sell_goods"));
  EXPECT_EQ(once.bug_items_left("acorn"), 2);
  EXPECT_EQ(once.marks(), played.marks());
  ASSERT_EQ(once.farms().size(), played.farms().size());
  for (const auto& farm : played.farms()) EXPECT_EQ(once.farms().count(farm.first), 1u) << farm.first;
  ASSERT_EQ(once.towns().count("town_location_1"), 1u);
  EXPECT_EQ(once.towns().at("town_location_1")->quest_manager().quest_map().find("q1")->status(), 1);
  ASSERT_NE(once.helper(), nullptr);
  EXPECT_EQ(once.helper()->farm(), once.current_farm().get());
  ASSERT_NE(once.weapon(), nullptr);
  EXPECT_EQ(once.weapon()->name(), "simple_sword");
  const fh::InventoryItemPtr held = once.inventory().find(*once.weapon());
  EXPECT_EQ(held.get(), once.weapon()) << "the chosen weapon is the one held";
  // The quest item came back with its name known to the creator.
  EXPECT_TRUE(once.item_creator().knows("acorn"));

  // The first load gives the walk-grid marks new numbers; from then on the bytes stay.
  const std::string second = saved(once);
  fh::Game twice;
  load(twice, second);
  EXPECT_EQ(saved(twice), second);
}

std::string float_bytes(float value) {
  std::string bytes(4, '\0');
  std::memcpy(&bytes[0], &value, 4);
  return bytes;
}

// The helper's record is its position, a grid mark and the direction it faces: a position off
// the field or not finite, or a direction past the eight and "none", fails the load.
TEST_F(PlayedGameTest, AHelperValueOutOfItsRangeFailsTheLoad) {
  fh::Game played("adventure");
  play(played);
  played.helper()->set_position({123.25f, 321.75f});
  const std::string good = saved(played);
  const std::string at = float_bytes(123.25f) + float_bytes(321.75f);
  const size_t helper = good.find(at);
  ASSERT_NE(helper, std::string::npos);
  struct Case {
    const char* what;
    size_t offset;
    std::string value;
  };
  const Case cases[] = {
      {"position huge", 0, float_bytes(1.9e31f)},
      {"position not finite", 4, float_bytes(std::numeric_limits<float>::quiet_NaN())},
      {"position infinite", 0, float_bytes(-std::numeric_limits<float>::infinity())},
      {"direction past its end", 12, std::string("\x09\0\0\0", 4)},
      {"negative direction", 12, std::string("\xff\xff\xff\xff", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    bytes.replace(helper + c.offset, 4, c.value);
    fh::Game game;
    EXPECT_THROW(load(game, bytes), fh::saved::OutOfRange);
  }
  fh::Game game;
  ASSERT_NO_THROW(load(game, good));
  EXPECT_EQ(game.helper()->position().x, 123.25f);
}

TEST_F(PlayedGameTest, StorageItemsShareTheOneHolderOfTheLoadedGame) {
  fh::Game played("adventure");
  play(played);
  const std::string bytes = saved(played);
  EXPECT_EQ(occurrences(bytes, kHolderClass), 1u) << "one holder object, referred to by the items";

  fh::Game loaded;
  load(loaded, bytes);
  std::vector<boost::shared_ptr<fh::GameHolder>> holders;
  for (const auto& group : loaded.current_farm()->inventory_manager().groups())
    for (const auto& named : group.second.items)
      for (const fh::InventoryItemPtr& item : named.second) {
        if (auto water = boost::dynamic_pointer_cast<fh::WaterStorageItem>(item)) holders.push_back(water->game_holder());
        if (auto product = boost::dynamic_pointer_cast<fh::ProductStorageItem>(item))
          holders.push_back(product->game_holder());
      }
  ASSERT_EQ(holders.size(), 2u);
  EXPECT_EQ(holders[0], loaded.game_holder());
  EXPECT_EQ(holders[1], loaded.game_holder());
  EXPECT_EQ(loaded.game_holder()->game(), &loaded);
}

TEST_F(PlayedGameTest, AHelperSavedOffTheFarmIsKeptWithoutAFarm) {
  fh::Game played("adventure");
  play(played);
  played.detach_helper();
  fh::Game loaded;
  load(loaded, saved(played));
  EXPECT_FALSE(loaded.on_farm());
  ASSERT_NE(loaded.helper(), nullptr);
  EXPECT_EQ(loaded.helper()->farm(), nullptr);
}

// A plant bought in the shop is held by the game's items as an item and by its bed as a plant:
// the record refers to the one object through both classes.
TEST_F(PlayedGameTest, ABoughtPlantOnItsBedIsOneObjectAfterTheLoad) {
  fh::Game played("adventure");
  play(played);
  fh::Ridge& bed = field_test::install_ridge(*played.current_farm(), "storage_yard", 400, 300);
  const boost::shared_ptr<fh::Vegetation> plant = field_test::plant("sprout", bed);
  played.add_item(plant);
  ASSERT_EQ(played.inventory_manager(*plant).find(*plant), plant);

  fh::Game loaded;
  ASSERT_NO_THROW(load(loaded, saved(played)));
  const boost::shared_ptr<fh::Vegetation>& on_bed = loaded.current_farm()->ridges().back()->vegetation();
  ASSERT_TRUE(on_bed);
  EXPECT_EQ(on_bed->name(), plant->name());
  EXPECT_EQ(loaded.inventory_manager(*on_bed).find(*on_bed).get(), on_bed.get()) << "the item held is the plant on the bed";
}

}  // namespace
