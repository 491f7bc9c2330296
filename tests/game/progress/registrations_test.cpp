// The game layer's registration table: every savable class written and read back by the name
// saved games carry (and none without its factory), the configuration values with their
// defaults, and the main log channel.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <typeinfo>

#include "game/farm/drop_bug_item_controller.h"
#include "game/farm/drop_product_controller.h"
#include "game/farm/gather_product_effect_controller.h"
#include "game/farm/product.h"
#include "game/farm/product_storage_item.h"
#include "game/farm/quest_item.h"
#include "game/farm/upgrade_farm_item.h"
#include "game/farm/vegetation.h"
#include "game/farm/water.h"
#include "game/farm/water_storage_item.h"
#include "game/farm/weapon.h"
#include "game/farm/well_item.h"
#include "game/progress/config_values.h"
#include "game/progress/game_holder.h"
#include "game/progress/product_bouquet_item.h"
#include "game/progress/registrations.h"
#include "q/exception.h"
#include "q/io/factory.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/log.h"
#include "game/support/game_harness.h"
#include "src/quern/loom/config_registry.h"
#include "support/scratch_folder.h"

namespace {

namespace fh = quern::fern_hollow;

// Drives a table of fourteen class names, types and makers through a write and a read, then
// changes a letter of one stored name and asks one factory for a copy. The configuration test
// loads, saves and reloads files in a scratch folder and applies the defaults after each load,
// because that is the step it relies on to refresh the values. The registries outlive a test, so
// the tests call the registration they need themselves, and the configuration test ends by
// returning both registries to their defaults. The log channel is checked through its own
// accessors and through a lookup by name.
struct SavableClass {
  const char* name;
  const std::type_info& type;
  quern::io::Object* (*make)();
};

// Gives the makers of unrelated classes one function type, so that a plain table can hold them. T
// needs a default constructor and quern::io::Object as a base. The caller owns the result.
template <class T>
quern::io::Object* make_savable() {
  return new T();
}

// In the order the table registers them.
const SavableClass kSavableClasses[] = {
    {"class quern::fern_hollow::Vegetation", typeid(fh::Vegetation), make_savable<fh::Vegetation>},
    {"class quern::fern_hollow::Product", typeid(fh::Product), make_savable<fh::Product>},
    {"class quern::fern_hollow::Weapon", typeid(fh::Weapon), make_savable<fh::Weapon>},
    {"class quern::fern_hollow::Water", typeid(fh::Water), make_savable<fh::Water>},
    {"class quern::fern_hollow::WellItem", typeid(fh::WellItem), make_savable<fh::WellItem>},
    {"class quern::fern_hollow::UpgradeFarmItem", typeid(fh::UpgradeFarmItem), make_savable<fh::UpgradeFarmItem>},
    {"class quern::fern_hollow::WaterStorageItem", typeid(fh::WaterStorageItem), make_savable<fh::WaterStorageItem>},
    {"class quern::fern_hollow::ProductStorageItem", typeid(fh::ProductStorageItem),
     make_savable<fh::ProductStorageItem>},
    {"class quern::fern_hollow::QuestItem", typeid(fh::QuestItem), make_savable<fh::QuestItem>},
    {"class quern::fern_hollow::DropProductController", typeid(fh::DropProductController),
     make_savable<fh::DropProductController>},
    {"class quern::fern_hollow::DropBugItemController", typeid(fh::DropBugItemController),
     make_savable<fh::DropBugItemController>},
    {"class quern::fern_hollow::ProductBouquetItem", typeid(fh::ProductBouquetItem),
     make_savable<fh::ProductBouquetItem>},
    {"class quern::fern_hollow::GameHolder", typeid(fh::GameHolder), make_savable<fh::GameHolder>},
    {"class quern::fern_hollow::GatherProductEffectController", typeid(fh::GatherProductEffectController),
     make_savable<fh::GatherProductEffectController>},
};

TEST(SavableClassesTest, EachClassIsWrittenUnderItsNameAndReadBackAsItsClass) {
  // The plant reads its kind's data when made.
  game_test::GameHarness harness;
  // The factories must be known before find_factory and read_object ask for them. The other tests
  // here register as well, so each can run alone and the call may be repeated within one process.
  fh::register_savable_game_classes();
  // Counts the rows of the table above, so adding or removing a class there means changing this
  // number too.
  ASSERT_EQ(std::size(kSavableClasses), 14u);
  for (const SavableClass& c : kSavableClasses) {
    SCOPED_TRACE(c.name);
    // Stops at the first name without a factory, since read_object could not bring that class
    // back; the trace above tells which row it was.
    ASSERT_NE(quern::find_factory(c.name), nullptr);
    std::unique_ptr<quern::io::Object> original(c.make());
    // One buffer serves both directions: a stringbuf keeps separate read and write positions, so
    // the reader below starts at the first byte without a seek.
    std::stringbuf buffer(std::ios::in | std::ios::out | std::ios::binary);
    quern::io::OStream out(&buffer);
    out.write_object(original.get(), true);
    ASSERT_EQ(out.state(), 0);
    // The name has to stand in the bytes letter for letter, "class " included, because a reader
    // finds the factory by this text. Renaming a class must therefore leave the registered string
    // alone.
    EXPECT_NE(buffer.str().find(c.name), std::string::npos);
    quern::io::IStream in(&buffer);
    std::unique_ptr<quern::io::Object> read(in.read_object());
    EXPECT_EQ(in.state(), 0);
    ASSERT_NE(read, nullptr);
    // typeid of a reference to a polymorphic object gives the class it was made as, so this tells
    // a Water from another Object even though the pointer is to the base.
    const quern::io::Object& object = *read;
    EXPECT_EQ(typeid(object), c.type);
  }
}

TEST(SavableClassesTest, AStreamNamingAClassWithoutAFactoryIsNotRead) {
  fh::register_savable_game_classes();
  fh::Water water;
  std::stringbuf buffer(std::ios::in | std::ios::out | std::ios::binary);
  quern::io::OStream out(&buffer);
  out.write_object(&water, true);
  std::string bytes = buffer.str();
  const size_t name_at = bytes.find("fern_hollow::Water");
  ASSERT_NE(name_at, std::string::npos);
  // A letter is replaced rather than removed, so the record keeps its length and the bytes after
  // the name stay where they were.
  bytes[name_at + std::string("fern_hollow::W").size()] = 'V';  // "class quern::fern_hollow::Vater"
  std::stringbuf damaged(bytes, std::ios::in | std::ios::binary);
  quern::io::IStream in(&damaged);
  std::unique_ptr<quern::io::Object> read(in.read_object());
  // An unknown name is expected to give null and not an exception, so a caller of read_object has
  // to test the pointer.
  EXPECT_EQ(read, nullptr);
}

TEST(SavableClassesTest, TheFactoriesMakeNoCopies) {
  fh::register_savable_game_classes();
  quern::AbstractFactory* factory = quern::find_factory("class quern::fern_hollow::Product");
  ASSERT_NE(factory, nullptr);
  fh::Product source;
  // Raw storage with no object in it. As the copy is refused, there is never anything to destroy,
  // and deallocate alone is the right end for it.
  void* storage = factory->allocate();
  try {
    factory->uninitialized_copy(storage, &source);
    // Reached if the copy returns normally. ADD_FAILURE records the failure without leaving the
    // test, so the storage is still handed back below.
    ADD_FAILURE() << "copied";
  } catch (const quern::Exception& e) {
    EXPECT_STREQ(e.what(), "q::Factory::uninitialized_copy(): The factory does not support this method.");
  }
  factory->deallocate(storage);
}

// Each key of the table, with its default, in the configuration it belongs to.
TEST(GameConfigValuesTest, NewConfigurationsHoldTheDefaults) {
  fh::register_game_layer();
  test_support::ScratchFolder scratch("game-config");
  quern::loom::ConfigRegistry& users = quern::loom::user_config();
  // The scratch folder has no such file, so load answers false. That is no error here: the
  // defaults applied next supply the values.
  EXPECT_FALSE(users.load(scratch.path() + "/config_user.cfg.xml"));
  users.apply_defaults();
  EXPECT_EQ(users.get_int("options/@music_volume"), 50);
  EXPECT_EQ(users.get_int("options/@sound_volume"), 100);
  EXPECT_EQ(users.get_int("options/@show_capacity"), 1);
  for (const char* flag : {"options/@full_screen", "options/@acceleration", "options/@custom_cursor",
                           "options/@game_warnings"})
    EXPECT_TRUE(users.get_bool(flag)) << flag;

  quern::loom::ConfigRegistry& application = quern::loom::app_config();
  const std::string file = scratch.path() + "/config.cfg.xml";
  EXPECT_FALSE(application.load(file));
  application.apply_defaults();
  // A reference taken once and read again after the file is reloaded below, so applying the
  // defaults must update these values in place.
  const fh::GameConfigValues& values = fh::game_config_values();
  EXPECT_TRUE(values.show_load_progress.value()) << "without the key the default holds";
  EXPECT_TRUE(values.use_patches.value());
  EXPECT_TRUE(values.use_auto_patches_updates.value());
  EXPECT_FALSE(values.debug_quests.value());
  EXPECT_FALSE(values.debug_quests_conditions.value());
  EXPECT_FALSE(values.product_placement.value());
  EXPECT_FALSE(fh::cheats_enabled());
  // Both quest switches read the same key, so a file turns them on or off together.
  EXPECT_EQ(values.debug_quests.key(), values.debug_quests_conditions.key());

  // A file that sets the switches: read at the next application of the defaults.
  application.set_bool("debug/@show_load_progress", false);
  application.set_bool("debug/@cheats_enabled", true);
  // The switches go to disk and back before the defaults are applied, so the values checked below
  // have come through the file. Both differ from their defaults, true and false, which shows that
  // a stored value wins over the default.
  ASSERT_TRUE(application.save(file));
  ASSERT_TRUE(application.load(file));
  application.apply_defaults();
  EXPECT_FALSE(values.show_load_progress.value());
  EXPECT_TRUE(fh::cheats_enabled());

  // Back to the defaults for the tests after this one.
  EXPECT_FALSE(application.load(scratch.path() + "/none.cfg.xml"));
  application.apply_defaults();
  EXPECT_FALSE(users.load(scratch.path() + "/none_user.cfg.xml"));
  users.apply_defaults();
}

TEST(GameConfigValuesTest, TheMainLogChannelIsKnownByItsName) {
  fh::register_game_layer();
  const quern::LogChannel& channel = fh::main_log();
  EXPECT_STREQ(channel.name(), "FernHollow.Main");
  EXPECT_EQ(channel.kind(), quern::kLogInfo);
  EXPECT_EQ(channel.verbosity(), 0);
  EXPECT_NE(quern::find_log_levels("FernHollow.Main"), nullptr);
}

}  // namespace
