// The simple item kinds over the fixture items file (tests/fixtures/game/xml/locations/items.xml):
// their data by name with the exact failure texts, the records, the clone rules and the quest
// item's picture.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>

#include "framework/media/graphics.h"
#include "framework/media/resource_manager.h"
#include "game/farm/product_storage_item.h"
#include "game/farm/quest_item.h"
#include "game/farm/upgrade_farm_item.h"
#include "game/farm/water.h"
#include "game/farm/water_storage_item.h"
#include "game/farm/weapon.h"
#include "game/farm/well_item.h"
#include "game/progress/game_holder.h"
#include "game/screens/xml_data.h"
#include "game/support/game_harness.h"
#include "platform/d3d9/golden.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "quern/io/stream_bytes.h"
#include "src/quern/loom/gui/skin.h"
#include "support/memory_image_pixels.h"

namespace {

namespace fh = quern::fern_hollow;
using quern::io::IStream;
using quern::io::OStream;
using stream_bytes::Bytes;

// The items file's data is kept in process-wide caches that outlive a single test, so they are
// emptied both before and after each one. The harness is a member, built before SetUp and
// destroyed after TearDown, so its root directory exists for as long as a test reads or rewrites
// the items file.
class InventoryItemsTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_caches(); }
  void TearDown() override { reset_caches(); }
  // Three separate resets are needed: Weapon and Water each keep values of their own, and dropping
  // the parsed XML alone does not make them look at the file again.
  static void reset_caches() {
    fh::Water::reset_price_cache();
    fh::Weapon::reset_cache();
    fh::reset_xml_data();
  }
  // Overwrites the harness's items file and forgets the parsed XML only. A test that wants new
  // weapon or water values from the text must also reset that class's own cache. The temporary
  // stream closes at the end of its statement, so the whole text is written before anything can
  // parse it.
  void write_items_file(const std::string& text) {
    std::ofstream(harness_.root() + "/xml/locations/items.xml", std::ios::binary) << text;
    fh::reset_xml_data();
  }
  game_test::GameHarness harness_;
};

// Declares fixture pictures under skin ids in the harness's resources and loads them.
void declare_quest_item_pictures(game_test::GameHarness& harness, const std::vector<std::pair<std::string, std::string>>& pictures) {
  // Ids and paths go into the XML by plain concatenation, without escaping, so they must not hold
  // quotes, ampersands or angle brackets.
  std::string manifest = "<ResourceManifest>\n<Resources id=\"quest_item\">\n";
  for (const auto& picture : pictures)
    manifest += "<Image id=\"" + picture.first + "\" path=\"" + picture.second + "\"/>\n";
  manifest += "</Resources>\n</ResourceManifest>\n";
  const std::string file = harness.root() + "/quest_item_pictures.xml";
  std::ofstream(file, std::ios::binary) << manifest;
  // The parse answers the manager's earlier failure to find a resource list; loading the group
  // starts afresh and tells whether the pictures are there.
  harness.resources().ParseManifestFile(file);
  // A failed ASSERT returns from this helper only; the calling test carries on and then fails at
  // its own checks.
  ASSERT_TRUE(harness.resources().LoadGroup("quest_item"));
}

// Takes a const reference, so a temporary such as fh::Water() can be recorded as well. The
// concrete type is deduced, and no common base is needed here.
template <class Item>
std::string record_of(const Item& item) {
  std::stringbuf sink(std::ios::out | std::ios::binary);
  OStream out(&sink);
  item.write(out);
  return sink.str();
}

// Reads over whatever the item already holds and compares the stream's state afterwards, 0 unless
// the caller expects otherwise. The check is non-fatal, so the field comparisons after it still
// run and show how far the reading got.
template <class Item>
void read_record(Item& item, const std::string& bytes, int expected_state = 0) {
  std::stringbuf source(bytes, std::ios::in | std::ios::binary);
  IStream in(&source);
  item.read(in);
  EXPECT_EQ(in.state(), expected_state);
}

TEST_F(InventoryItemsTest, MissingElementsThrowTheirTextsAndLeaveTheItem) {
  fh::Weapon weapon;
  // A good kind is set first so that the failed look-up has something to destroy: the name must
  // still be "stick" afterwards.
  weapon.set_type("stick");
  try {
    weapon.set_type("axe");
    FAIL() << "no throw";
  } catch (const std::string& text) {
    // A missing element is thrown as a plain std::string, not as an exception class, so a handler
    // for std::exception would not catch it.
    EXPECT_EQ(text, "Can't find product: axe");
  }
  EXPECT_EQ(weapon.name(), "stick");

  fh::WellItem well;
  well.set_type("stone");
  try {
    well.set_type("deep");
    FAIL() << "no throw";
  } catch (const std::string& text) {
    EXPECT_EQ(text, "Can't find WellItem: deep");
  }
  EXPECT_EQ(well.name(), "stone");
  // A well goes back to its defaults when it is set again, so the surviving price of 120 shows
  // that a failed look-up does not leave it half reset.
  EXPECT_EQ(well.price(), 120);

  fh::UpgradeFarmItem upgrade;
  upgrade.set_type("fence");
  try {
    upgrade.set_type("tower");
    FAIL() << "no throw";
  } catch (const std::string& text) {
    EXPECT_EQ(text, "Can't find product: tower");
  }
  // The upgrade is emptied before the look-up.
  EXPECT_EQ(upgrade.name(), "");
  EXPECT_EQ(upgrade.price(), 0);
}

// Values a saved game could not hold back are refused as the items file is read, with the
// element and attribute named, so the game never writes a save it refuses to load.
TEST_F(InventoryItemsTest, ValuesTheSavedGameCannotHoldAreRefusedWhenRead) {
  // Each row is the complete text of an items file with one bad value, and the element and
  // attribute path that the error message must contain.
  struct Case {
    const char* items;
    const char* named;
  };
  // 1e39 is beyond the largest float, about 3.4e38. The whole numbers all fit a 32-bit int, even
  // 2147483647 and -2147483648, so their refusal has to come from a narrower limit than the type's
  // own. The prices stand one above 100000000.
  const Case cases[] = {
      {"<weapons><w attack=\"nan\"/></weapons>", "/weapons/w/@attack"},
      {"<weapons><w attack=\"-inf\"/></weapons>", "/weapons/w/@attack"},
      {"<weapons><w attack=\"1e39\"/></weapons>", "/weapons/w/@attack"},
      {"<weapons><w price=\"100000001\"/></weapons>", "/weapons/w/@price"},
      {"<items><wells><w delay=\"2147483647\"/></wells></items>", "/items/wells/w/@delay"},
      {"<items><wells><w water_capacity=\"-2147483648\"/></wells></items>", "/items/wells/w/@water_capacity"},
      {"<items><upgrade_farm_items><w price=\"100000001\"/></upgrade_farm_items></items>",
       "/items/upgrade_farm_items/w/@price"},
  };
  for (const Case& c : cases) {
    write_items_file(c.items);
    // Weapon data is cached apart from the parsed XML, so without this a row could be answered
    // from data read earlier.
    fh::Weapon::reset_cache();
    try {
      const std::string text = c.items;
      // With a start position of 0, rfind matches only at the beginning, which makes this a
      // "starts with" test. The row's text thus picks the class that reads it: "<weapons>" first
      // means Weapon, a "<wells>" anywhere means WellItem, and the remaining row goes to
      // UpgradeFarmItem.
      if (text.rfind("<weapons>", 0) == 0) {
        fh::Weapon().set_type("w");
      } else if (text.find("<wells>") != std::string::npos) {
        fh::WellItem().set_type("w");
      } else {
        fh::UpgradeFarmItem().set_type("w");
      }
      // ADD_FAILURE records the failure without leaving the test, so the remaining rows are still
      // tried.
      ADD_FAILURE() << c.items << ": read";
    } catch (const std::runtime_error& error) {
      // Only std::runtime_error is caught. The std::string thrown for an element that is not found
      // would escape and fail the test, so a refused value cannot be mistaken for a missing kind.
      // Just the path is searched for; the rest of the wording is free to change.
      EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
    }
  }
  // The limits themselves still read.
  write_items_file("<weapons><w attack=\"3.4e38\" price=\"-100000000\"/></weapons>");
  fh::Weapon::reset_cache();
  fh::Weapon edge;
  edge.set_type("w");
  // Reading without a throw is the check on attack, as 3.4e38 lies just inside the float range.
  // The price shows that -100000000 is stored as it is.
  EXPECT_EQ(edge.price(), -100000000);
}

TEST_F(InventoryItemsTest, KindsTakeTheirAttributesAndKeepTheirValuesForAbsentOnes) {
  fh::Weapon sword, stick;
  sword.set_type("simple_sword");
  stick.set_type("stick");
  EXPECT_EQ(sword.name(), "simple_sword");
  EXPECT_FLOAT_EQ(sword.attack(), 1.5f);
  EXPECT_EQ(sword.cursor_name(), "attack_sword");
  EXPECT_EQ(sword.price(), 10);
  EXPECT_EQ(sword.sell_price(), 10);
  EXPECT_FLOAT_EQ(stick.attack(), 1.0f);
  EXPECT_EQ(stick.cursor_name(), "attack");
  EXPECT_EQ(stick.price(), 0);

  fh::WellItem stone, bare;
  stone.set_type("stone");
  EXPECT_EQ(stone.type_name(), "add_water_per_day");
  // Every well answers the same type name, so the variant key is what tells one kind from another.
  EXPECT_EQ(stone.variant_key(), std::optional<std::string>("stone"));
  EXPECT_EQ(stone.pail(), "stone_pail");
  EXPECT_EQ(stone.pail_height(), 22);
  EXPECT_EQ(stone.delay(), 4);
  EXPECT_EQ(stone.fill_time(), 6);
  EXPECT_EQ(stone.water_capacity(), 3);
  // A well set again starts from the defaults, not from its previous kind.
  stone.set_type("bare");
  bare.set_type("bare");
  // The first well was "stone" before and the second is fresh. A value left over from the stone
  // kind, such as a delay of 4 where 10 is expected, would therefore show up in the first pass
  // only.
  for (const fh::WellItem* well : {&stone, &bare}) {
    EXPECT_EQ(well->pail(), "");
    EXPECT_EQ(well->delay(), 10);
    EXPECT_EQ(well->fill_time(), 10);
    EXPECT_EQ(well->price(), 0);
    EXPECT_EQ(well->pail_height(), 0);
    EXPECT_EQ(well->water_capacity(), 0);
  }

  fh::UpgradeFarmItem fence;
  fence.set_type("fence");
  EXPECT_EQ(fence.price(), 75);
  EXPECT_EQ(fh::Water().price(), 3);
}

TEST_F(InventoryItemsTest, DataIsReadOncePerProcessUntilTheCachesAreReset) {
  fh::Weapon first;
  first.set_type("simple_sword");
  write_items_file("<items><water price=\"9\"/></items><weapons><simple_sword attack=\"4\"/></weapons>");
  fh::Weapon second;
  second.set_type("simple_sword");
  // The file now says 4 and the parsed XML is gone, yet the second weapon gets 1.5: the first one
  // filled Weapon's cache, which answers for later objects too.
  EXPECT_FLOAT_EQ(second.attack(), 1.5f);
  fh::Weapon::reset_cache();
  second.set_type("simple_sword");
  EXPECT_FLOAT_EQ(second.attack(), 4.0f);

  // Without "items/water" the price is 0, and it stays 0 when the file gains one.
  write_items_file("<items/><weapons/>");
  EXPECT_EQ(fh::Water().price(), 0);
  write_items_file("<items><water price=\"9\"/></items>");
  // A price of 0 from a missing element is remembered like any other, so a file that gains the
  // element later is not consulted until the price cache is reset.
  EXPECT_EQ(fh::Water().price(), 0);
  fh::Water::reset_price_cache();
  EXPECT_EQ(fh::Water().price(), 9);
}

TEST_F(InventoryItemsTest, TheAnswersOfEveryKind) {
  auto holder = boost::make_shared<fh::GameHolder>();
  fh::Weapon weapon;
  weapon.set_type("stick");
  fh::WellItem well;
  well.set_type("bare");
  fh::UpgradeFarmItem upgrade;
  upgrade.set_type("fence");
  fh::QuestItem quest;
  quest.set_name("old_key");
  fh::Water water;
  fh::ProductStorageItem products(holder);
  fh::WaterStorageItem barrels(holder);
  struct Case {
    const fh::InventoryItem* item;
    const char* type;
    const char* name;
    // Empty for kinds without a variant. A weapon always answers the fixed text "weapon" here,
    // whatever its name, while a well answers its own kind.
    std::optional<std::string> variant;
    bool farm;
    bool storage;
  };
  const Case cases[] = {
      {&water, "water", "water", std::nullopt, true, false},
      {&weapon, "weapon", "stick", std::string("weapon"), false, false},
      {&well, "add_water_per_day", "bare", std::string("bare"), true, false},
      {&quest, "quest_item", "old_key", std::nullopt, false, false},
      {&upgrade, "upgrade_farm", "fence", std::nullopt, true, false},
      {&products, "product_storage_inventory", "product_storage", std::nullopt, true, true},
      {&barrels, "water_storage_inventory", "water_storage", std::nullopt, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(c.item->type_name(), c.type);
    EXPECT_EQ(c.item->name(), c.name);
    EXPECT_EQ(c.item->variant_key(), c.variant);
    EXPECT_EQ(c.item->is_farm_item(), c.farm);
    EXPECT_EQ(c.item->is_storage_item(), c.storage);
    EXPECT_FALSE(c.item->is_removed());
  }
  EXPECT_EQ(quest.create_spot(), nullptr);
}

TEST_F(InventoryItemsTest, RecordsHoldTheFieldsInTheirOrder) {
  fh::Weapon weapon;
  weapon.set_type("simple_sword");
  weapon.mark_removed();
  // After the version (1) and a second u32 come the removed byte, the name, the attack as raw
  // float bits (0x3FC00000 is 1.5), the price and the cursor name. The cursor stands last, so an
  // older record without it is simply shorter.
  EXPECT_EQ(record_of(weapon),
            Bytes().u32(1).u32(0).u8(1).str("simple_sword").u32(0x3FC00000).u32(10).str("attack_sword").str());

  fh::WellItem well;
  well.set_type("stone");
  // The numbers after the two texts are pail height 22, price 120, delay 4, fill time 6 and water
  // capacity 3. They are all plain u32 values, so two swapped fields would still read without an
  // error; only this fixed order guards against it.
  const Bytes well_bytes =
      Bytes().u32(0).u32(0).u8(0).str("stone").str("stone_pail").u32(22).u32(120).u32(4).u32(6).u32(3);
  EXPECT_EQ(record_of(well), well_bytes.str());
  fh::WellItem well_back;
  read_record(well_back, well_bytes.str());
  // Writing the read well again and comparing bytes covers all its recorded fields at once.
  EXPECT_EQ(record_of(well_back), well_bytes.str());

  fh::QuestItem quest;
  quest.set_name("old_key");
  quest.set_position(-3, 40);
  // Coordinates are signed and written in two's complement, so -3 becomes 0xFFFFFFFD.
  EXPECT_EQ(record_of(quest), Bytes().u32(0).u32(0).u8(0).str("old_key").u32(0xFFFFFFFD).u32(40).str());

  fh::UpgradeFarmItem upgrade;
  upgrade.set_type("fence");
  EXPECT_EQ(record_of(upgrade), Bytes().u32(0).u32(0).u8(0).str("fence").u32(75).str());
  // Water's record has one u32 before the removed byte where the other kinds here have two, and
  // nothing after it.
  EXPECT_EQ(record_of(fh::Water()), Bytes().u32(0).u8(0).str());
}

TEST_F(InventoryItemsTest, AWeaponOfVersionZeroKeepsTheAttackCursor) {
  fh::Weapon weapon;
  // The record stops after the price, and the stream must still be in state 0, so the reader may
  // ask for a cursor only from version 1 on. The attack bits 0x40000000 are 2.0.
  read_record(weapon, Bytes().u32(0).u32(0).u8(1).str("old_blade").u32(0x40000000).u32(30).str());
  EXPECT_EQ(weapon.name(), "old_blade");
  EXPECT_EQ(weapon.cursor_name(), "attack");
  EXPECT_FLOAT_EQ(weapon.attack(), 2.0f);
  EXPECT_EQ(weapon.price(), 30);
  EXPECT_TRUE(weapon.is_removed());
}

TEST_F(InventoryItemsTest, ClonesFollowTheirKindsRules) {
  // A read weapon's fields give way to the items file's in its clone.
  fh::Weapon weapon;
  // Attack 2.0, price 99, cursor "x" and the removed mark all differ from the items file, so the
  // clone's 1.5, 10 and unremoved state can only come from a fresh look-up by name.
  read_record(weapon, Bytes().u32(1).u32(0).u8(1).str("simple_sword").u32(0x40000000).u32(99).str("x").str());
  auto weapon_copy = boost::dynamic_pointer_cast<fh::Weapon>(weapon.clone());
  ASSERT_TRUE(weapon_copy);
  EXPECT_FLOAT_EQ(weapon_copy->attack(), 1.5f);
  EXPECT_EQ(weapon_copy->price(), 10);
  EXPECT_FALSE(weapon_copy->is_removed());

  fh::QuestItem quest;
  quest.set_name("old_key");
  quest.set_position(100, 80);
  auto quest_copy = boost::dynamic_pointer_cast<fh::QuestItem>(quest.clone());
  ASSERT_TRUE(quest_copy);
  EXPECT_EQ(quest_copy->name(), "old_key");
  // The name is carried over but the position is not: the original stands at (100, 80) and its
  // clone starts at (0, 0).
  EXPECT_EQ(quest_copy->position(), quern::math::Point2<int>(0, 0));

  auto holder = boost::make_shared<fh::GameHolder>();
  auto storage_copy = boost::dynamic_pointer_cast<fh::ProductStorageItem>(fh::ProductStorageItem(holder).clone());
  ASSERT_TRUE(storage_copy);
  // The original was a temporary and is already gone. The clone shares the very same holder object
  // instead of making its own.
  EXPECT_EQ(storage_copy->game_holder(), holder);
  EXPECT_TRUE(boost::dynamic_pointer_cast<fh::Water>(fh::Water().clone()));
}

TEST_F(InventoryItemsTest, AQuestItemDrawsItsPictureCentredOnItsPosition) {
  declare_quest_item_pictures(harness_, {{"root/quest_items/old_key", "data/pictures/waterpot.png"}});
  fh::QuestItem quest;
  quest.set_name("old_key");
  quest.set_position(100, 80);
  {
    // The inner block ends the Graphics object's life before the frame's pixels are read.
    Loom::Graphics g(&harness_.frame());
    quest.draw(g);
  }
  const auto pixels = test_support::pixels_of(harness_.frame());
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_FARM_GOLDENS, "quest_item_at_100_80", pixels, true));

  // Every drawn pixel lies in the picture's box with its centre at (100, 80), halves rounded down.
  const std::shared_ptr<Loom::Image> picture = quern::loom::skin().image("root/quest_items/old_key");
  // Integer division drops the half: a picture 41 wide would start at 100 - 20 = 80 and cover
  // columns 80 to 120, which is why the right and bottom edges below are exclusive.
  const int left = 100 - picture->GetWidth() / 2, top = 80 - picture->GetHeight() / 2;
  int drawn = 0, outside = 0;
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x) {
      // The top byte is alpha, and a pixel with alpha 0 counts as not drawn. The index is widened
      // to size_t before the multiplication.
      if ((pixels.argb[static_cast<size_t>(y) * pixels.width + x] >> 24) == 0) continue;
      ++drawn;
      if (x < left || y < top || x >= left + picture->GetWidth() || y >= top + picture->GetHeight()) ++outside;
    }
  // Guards the next check, which an empty frame would pass as well.
  EXPECT_GT(drawn, 0);
  EXPECT_EQ(outside, 0);

  // A clone has no picture yet and fetches its own; a name without one raises the skin's error.
  fh::QuestItem missing;
  missing.set_name("no_such_item");
  Loom::Graphics g(&harness_.frame());
  // Giving the unknown name raised nothing; the picture is looked up only when the item is drawn.
  EXPECT_ANY_THROW(missing.draw(g));
}

}  // namespace
