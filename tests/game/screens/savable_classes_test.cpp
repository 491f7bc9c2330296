// Every savable class of the game can be written and read back by the name saved games carry.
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
#include "game/farm/water.h"
#include "game/farm/water_storage_item.h"
#include "game/farm/weapon.h"
#include "game/farm/well_item.h"
#include "game/progress/game_holder.h"
#include "game/progress/registrations.h"
#include "q/exception.h"
#include "q/io/factory.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"

namespace {

namespace fh = quern::fern_hollow;

// Saves and loads one object of each listed class through the game's own streams. A table pairs
// the name expected in a save with the class's type and a function that makes a default object.
// The first test registers the classes, then for each row writes a fresh object into a memory
// buffer and reads it back from the same buffer, checking the stream states, the stored name and
// the type that returns. The second shows that a registered factory refuses to copy.
struct SavableClass {
  const char* name;
  const std::type_info& type;
  // The caller owns the new object; the round trip puts it straight into a unique_ptr.
  quern::io::Object* (*make)();
};

// One instantiation per class gives each row a plain function pointer of the same type, so T needs
// a default constructor and must convert to io::Object.
template <class T>
quern::io::Object* make_savable() {
  return new T();
}

const SavableClass kSavableClasses[] = {
    {"class quern::fern_hollow::Product", typeid(fh::Product), make_savable<fh::Product>},
    {"class quern::fern_hollow::Weapon", typeid(fh::Weapon), make_savable<fh::Weapon>},
    {"class quern::fern_hollow::Water", typeid(fh::Water), make_savable<fh::Water>},
    {"class quern::fern_hollow::WellItem", typeid(fh::WellItem), make_savable<fh::WellItem>},
    {"class quern::fern_hollow::UpgradeFarmItem", typeid(fh::UpgradeFarmItem), make_savable<fh::UpgradeFarmItem>},
    {"class quern::fern_hollow::WaterStorageItem", typeid(fh::WaterStorageItem), make_savable<fh::WaterStorageItem>},
    {"class quern::fern_hollow::ProductStorageItem", typeid(fh::ProductStorageItem),
     make_savable<fh::ProductStorageItem>},
    {"class quern::fern_hollow::QuestItem", typeid(fh::QuestItem), make_savable<fh::QuestItem>},
    {"class quern::fern_hollow::GameHolder", typeid(fh::GameHolder), make_savable<fh::GameHolder>},
    {"class quern::fern_hollow::DropProductController", typeid(fh::DropProductController),
     make_savable<fh::DropProductController>},
    {"class quern::fern_hollow::DropBugItemController", typeid(fh::DropBugItemController),
     make_savable<fh::DropBugItemController>},
    {"class quern::fern_hollow::GatherProductEffectController", typeid(fh::GatherProductEffectController),
     make_savable<fh::GatherProductEffectController>},
};

TEST(SavableClassesTest, EachClassIsWrittenUnderItsNameAndReadBackAsItsClass) {
  fh::register_savable_game_classes();
  for (const SavableClass& c : kSavableClasses) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(quern::find_factory(c.name), nullptr);
    std::unique_ptr<quern::io::Object> original(c.make());
    std::stringbuf buffer(std::ios::in | std::ios::out | std::ios::binary);
    quern::io::OStream out(&buffer);
    out.write_object(original.get(), true);
    ASSERT_EQ(out.state(), 0);
    // Searching the raw bytes proves that the name itself is stored, which a successful read alone
    // would not show.
    EXPECT_NE(buffer.str().find(c.name), std::string::npos);
    quern::io::IStream in(&buffer);
    std::unique_ptr<quern::io::Object> read(in.read_object());
    EXPECT_EQ(in.state(), 0);
    ASSERT_NE(read, nullptr);
    // typeid of the dereferenced pointer gives the dynamic type, so a sibling class read back
    // under this name fails here.
    EXPECT_EQ(typeid(*read), c.type);
  }
}

TEST(SavableClassesTest, TheFactoriesMakeNoCopies) {
  fh::register_savable_game_classes();
  quern::AbstractFactory* factory = quern::find_factory("class quern::fern_hollow::Product");
  ASSERT_NE(factory, nullptr);
  fh::Product source;
  void* storage = factory->allocate();
  try {
    factory->uninitialized_copy(storage, &source);
    // ADD_FAILURE does not leave the test, so the storage is still given back below.
    ADD_FAILURE() << "copied";
  } catch (const quern::Exception& e) {
    EXPECT_STREQ(e.what(), "q::Factory::uninitialized_copy(): The factory does not support this method.");
  }
  factory->deallocate(storage);
}

}  // namespace
