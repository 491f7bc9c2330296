// The item creator over the fixture items file: the templates of the data, copies by name, and
// the record that replaces them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <vector>

#include <boost/make_shared.hpp>

#include "game/farm/product_storage_item.h"
#include "game/farm/quest_item.h"
#include "game/farm/vegetation.h"
#include "game/farm/water.h"
#include "game/farm/water_storage_item.h"
#include "game/farm/weapon.h"
#include "game/farm/well_item.h"
#include "game/progress/game_holder.h"
#include "game/progress/item_creator.h"
#include "game/progress/registrations.h"
#include "game/screens/xml_data.h"
#include "game/support/game_harness.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property.h"

namespace {

namespace fh = quern::fern_hollow;
using Names = std::vector<std::string>;

class ItemCreatorTest : public ::testing::Test {
 protected:
  // The weapon cache outlives a single test, so it is cleared both before and after each one. The
  // classes are registered because the record test writes items and reads them back.
  void SetUp() override {
    fh::register_savable_game_classes();
    fh::Weapon::reset_cache();
  }
  void TearDown() override { fh::Weapon::reset_cache(); }

  // The names come in the order in which the creator keeps its templates, which is byte order, so
  // the expected lists below are sorted too.
  static Names names_of(const fh::ItemCreator& creator) {
    Names names;
    for (const auto& entry : creator.templates()) names.push_back(entry.first);
    return names;
  }
  // Writes the creator's record to memory and returns its bytes. A stream error fails the test,
  // but the bytes written so far are still returned.
  static std::string record_of(const fh::ItemCreator& creator) {
    std::stringbuf sink(std::ios::out | std::ios::binary);
    quern::io::OStream out(&sink);
    creator.write(out);
    EXPECT_EQ(out.state(), 0);
    return sink.str();
  }

  game_test::GameHarness harness_;
  boost::shared_ptr<fh::GameHolder> holder_ = boost::make_shared<fh::GameHolder>();
};

TEST_F(ItemCreatorTest, InitMakesTheTemplatesOfTheItemsFile) {
  fh::ItemCreator creator;
  creator.init(holder_);
  // Water, romashka and the two storages do not depend on the items file: the next test gets them
  // from a file with a single weapon. The other five come from the fixture data.
  EXPECT_EQ(names_of(creator),
            (Names{"bare", "fence", "product_storage", "romashka", "simple_sword", "stick", "stone", "water",
                   "water_storage"}));
  // The creator hands out the common item type. The cast gives null for any other class, so it
  // checks the kind of the template as well as its name.
  auto storage = boost::dynamic_pointer_cast<fh::WaterStorageItem>(creator.create("water_storage"));
  ASSERT_TRUE(storage);
  // The holder given to init is carried over into the copies.
  EXPECT_EQ(storage->game_holder(), holder_);
  auto well = boost::dynamic_pointer_cast<fh::WellItem>(creator.create("stone"));
  ASSERT_TRUE(well);
  EXPECT_EQ(well->price(), 120);
  EXPECT_TRUE(creator.knows("fence"));
  // The data names no plants: the one default kind.
  auto plant = boost::dynamic_pointer_cast<fh::Vegetation>(creator.create("romashka"));
  ASSERT_TRUE(plant);
  EXPECT_EQ(plant->name(), "romashka");
  EXPECT_EQ(plant->price(), 10);
}

TEST_F(ItemCreatorTest, MissingListsAddNothingAndAFailingWeaponEndsInit) {
  // Element names are the game's narrow text: a Cyrillic weapon is known by its cp1251 name.
  std::ofstream(harness_.root() + "/xml/locations/items.xml", std::ios::binary)
      << "<weapons><\xD1\x82\xD0\xBE\xD0\xBF\xD0\xBE\xD1\x80 price=\"4\"/></weapons>";
  // Drops the data already read, so that the next init sees the file just rewritten.
  fh::reset_xml_data();
  fh::ItemCreator bare;
  bare.init(holder_);
  // The name in cp1251 sorts last because std::string compares bytes as unsigned, and 0xF2 is
  // above every ASCII letter.
  EXPECT_EQ(names_of(bare), (Names{"product_storage", "romashka", "water", "water_storage", "\xF2\xEE\xEF\xEE\xF0"}));
  EXPECT_EQ(bare.create("\xF2\xEE\xEF\xEE\xF0")->price(), 4);

  // A weapon whose name has no narrow spelling cannot be found again, and its text leaves init.
  std::ofstream(harness_.root() + "/xml/locations/items.xml", std::ios::binary)
      << "<weapons><club/><\xE6\x96\xA7/></weapons>";
  fh::reset_xml_data();
  fh::ItemCreator failing;
  try {
    failing.init(holder_);
    FAIL() << "no throw";
  } catch (const std::string& text) {
    EXPECT_EQ(text.rfind("Can't find product: ", 0), 0u) << text;
  }
  // The rewritten file must not stay in the shared data for later tests.
  fh::reset_xml_data();
}

TEST_F(ItemCreatorTest, AnEditedPlantListAddsATemplateForEachTrimmedName) {
  fh::ItemCreator creator;
  creator.init(holder_);
  quern::loom::LoomPropertyHolder list("root/vegetations", "vegetation");
  list.property_text("vegetations", "romashka", {});
  // Splitting at the semicolons gives "sprout ", "  bud", "seed " and a blank. Trimming leaves
  // three names, and the blank adds no template.
  list.properties()->property("vegetations")->set_value("sprout ;  bud;seed ; ");
  // The list was edited after init, and init is not called again, so the creator has to take up
  // the new names by itself.
  for (const std::string name : {"sprout", "bud", "seed"}) {
    auto plant = boost::dynamic_pointer_cast<fh::Vegetation>(creator.create(name));
    ASSERT_TRUE(plant) << name;
    EXPECT_EQ(plant->name(), name);
  }
  EXPECT_FALSE(creator.knows(""));
  EXPECT_FALSE(creator.knows("seed "));
  EXPECT_EQ(boost::dynamic_pointer_cast<fh::Vegetation>(creator.create("bud"))->upgrade(), 3);
}

TEST_F(ItemCreatorTest, TemplatesAreCopiedInAndOut) {
  fh::ItemCreator creator;
  fh::QuestItem key;
  key.set_name("old_key");
  key.set_position(5, 5);
  // The creator keeps a copy of the key, and each create makes another. The two results and the
  // original are three separate objects.
  creator.add_template(key);
  auto first = creator.create("old_key"), second = creator.create("old_key");
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_NE(first, second);
  EXPECT_NE(first.get(), &key);
  // An unknown name gives a null pointer and does not throw.
  EXPECT_FALSE(creator.create("new_key"));

  // A template of a known name replaces the old one.
  fh::Weapon stick;
  stick.set_type("stick");
  creator.add_template(stick);
  fh::Weapon sword;
  sword.set_type("simple_sword");
  auto renamed = boost::make_shared<fh::QuestItem>();
  renamed->set_name("stick");
  // The name alone is the key, whatever the class: a quest item called "stick" pushes out the
  // weapon of that name.
  creator.add_template(*renamed);
  EXPECT_TRUE(boost::dynamic_pointer_cast<fh::QuestItem>(creator.create("stick")));
}

TEST_F(ItemCreatorTest, TheRecordRoundTripsAndReplacesEveryTemplate) {
  fh::ItemCreator creator;
  fh::Weapon sword;
  sword.set_type("simple_sword");
  fh::WellItem well;
  well.set_type("stone");
  fh::QuestItem key;
  key.set_name("old_key");
  // Added with the sword first, while the record is expected to begin with old_key, so the order
  // of adding must not show in the bytes.
  for (const fh::InventoryItem* item : std::vector<const fh::InventoryItem*>{&sword, &well, &key})
    creator.add_template(*item);
  const std::string bytes = record_of(creator);
  // Version 0, then a count of 3 ahead of the names in byte order.
  EXPECT_EQ(bytes.substr(0, 8), std::string("\0\0\0\0\3\0\0\0", 8));
  // The first name starts after the two 32-bit numbers: a length of 7 in four bytes and then the
  // seven letters, 11 bytes in all.
  EXPECT_EQ(bytes.substr(8, 11), std::string("\7\0\0\0old_key", 11));

  fh::ItemCreator back;
  // Fills the creator with the usual templates first, so that the read has something to replace.
  // Water, which is missing from the record, must be gone afterwards.
  back.init(holder_);
  std::stringbuf source(bytes, std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  back.read(in);
  EXPECT_EQ(in.state(), 0);
  EXPECT_EQ(names_of(back), (Names{"old_key", "simple_sword", "stone"}));
  EXPECT_FALSE(back.knows("water"));
  // Writing the restored creator again gives the same bytes, which also covers item fields that
  // are not compared one by one.
  EXPECT_EQ(record_of(back), bytes);
}

}  // namespace
