// The inventory manager: filing by type and name, variant replacement, removal oldest first,
// the purge, the day start, listeners, regrouping and the record with its shared items.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <vector>

#include <boost/make_shared.hpp>

#include "game/farm/quest_item.h"
#include "game/farm/weapon.h"
#include "game/progress/inventory_manager.h"
#include "game/progress/registrations.h"
#include "game/support/game_harness.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/io/ptr_io.h"
#include "quern/io/stream_bytes.h"

namespace {

namespace fh = quern::fern_hollow;
using stream_bytes::Bytes;

// An item whose type, name and variant key the test chooses; it notes its day starts.
class TallyItem : public fh::InventoryItem {
 public:
  // Without a variant key, items of one type and name pile up. With equal keys, a new item takes
  // the place of the old one.
  TallyItem(std::string type, std::string name, std::optional<std::string> variant = std::nullopt)
      : type_(std::move(type)), name_(std::move(name)), variant_(std::move(variant)) {}
  int price() const override { return 0; }
  int sell_price() const override { return 0; }
  std::string name() const override { return name_; }
  std::string type_name() const override { return type_; }
  std::shared_ptr<quern::loom::AnimationSpot> create_spot() const override { return nullptr; }
  // Copies type, name and variant key only. The copy starts with zero days and no callback.
  fh::InventoryItemPtr clone() const override { return fh::InventoryItemPtr(new TallyItem(type_, name_, variant_)); }
  std::optional<std::string> variant_key() const override { return variant_; }
  void on_new_day(fh::Game&) override {
    ++days;
    // The callback is optional, and calling an empty std::function would throw.
    if (on_day) on_day();
  }

  // Changes the item alone. The manager goes on filing it under the old name until its group is
  // regrouped.
  void rename(const std::string& name) { name_ = name; }

  int days = 0;
  std::function<void()> on_day;

 private:
  std::string type_;
  std::string name_;
  std::optional<std::string> variant_;
};

// Returns the concrete type rather than the item base, so that tests can still call rename.
boost::shared_ptr<TallyItem> tally(const std::string& type, const std::string& name,
                                   std::optional<std::string> variant = std::nullopt) {
  return boost::make_shared<TallyItem>(type, name, std::move(variant));
}

class InventoryManagerTest : public ::testing::Test {
 protected:
  // The record names the classes of its items, so they are registered before any test writes or
  // reads one. The listener counts change notices in notes_, and tests set that to 0 after their
  // own preparation to count only what follows.
  void SetUp() override {
    fh::register_savable_game_classes();
    manager_.add_change_listener([this](const fh::InventoryManager&) { ++notes_; });
  }
  game_test::GameHarness harness_;
  fh::InventoryManager manager_{nullptr};
  int notes_ = 0;
};

TEST_F(InventoryManagerTest, ItemsOfOneNameAddUpUnlessTheirVariantKeysMatch) {
  auto sword = tally("weapon", "sword", std::string("weapon"));
  auto second_sword = tally("weapon", "sword", std::string("weapon"));
  auto water = tally("water", "water");
  manager_.add(sword);
  manager_.add(water);
  manager_.add(tally("water", "water"));
  // Has the type, name and variant key of the first sword, so it takes that one's place and the
  // count stays at 1.
  manager_.add(second_sword);
  EXPECT_EQ(manager_.count(*sword), 1);
  EXPECT_EQ(manager_.find(*second_sword), second_sword);
  EXPECT_FALSE(manager_.find(*sword));
  // Being replaced is not being removed: the old sword leaves the manager without the mark.
  EXPECT_FALSE(sword->is_removed());
  EXPECT_EQ(manager_.count(*water), 2);
  // Another object of a held type and name is counted but not found.
  EXPECT_EQ(manager_.count(TallyItem("water", "water")), 2);
  EXPECT_FALSE(manager_.find(TallyItem("water", "water")));
  EXPECT_EQ(manager_.count(TallyItem("seed", "water")), 0);
  EXPECT_EQ(manager_.group("water")->total_count(), 2);
  // Asking for the count of an unknown type, as above, does not create a group for it.
  EXPECT_EQ(manager_.group("seed"), nullptr);
  // One notice for each of the four adds. The replacement does not send a second one for the sword
  // that left.
  EXPECT_EQ(notes_, 4);

  // Adding clears the removed mark.
  auto used = tally("water", "water");
  used->mark_removed();
  manager_.add(used);
  EXPECT_FALSE(used->is_removed());
}

TEST_F(InventoryManagerTest, RemoveTakesTheOldestFirstAndNotifiesOnlyWhenItTookAny) {
  auto first = tally("water", "water"), second = tally("water", "water"), third = tally("water", "water");
  for (const auto& item : {first, second, third}) manager_.add(item);
  notes_ = 0;
  // An amount of zero or less, or an unknown type, takes nothing and stays silent.
  EXPECT_EQ(manager_.remove(*third, 0), 0);
  EXPECT_EQ(manager_.remove(*third, -1), 0);
  EXPECT_EQ(manager_.remove(TallyItem("seed", "x"), 5), 0);
  EXPECT_EQ(notes_, 0);
  // The item passed in only gives the type and name. It is the third one, yet the first one added
  // is taken and marked.
  EXPECT_EQ(manager_.remove(*third, 1), 1);
  EXPECT_TRUE(first->is_removed());
  EXPECT_FALSE(second->is_removed());
  // Asks for ten where two are left. The result is the number really taken.
  EXPECT_EQ(manager_.remove(*third, 10), 2);
  EXPECT_TRUE(third->is_removed());
  EXPECT_EQ(manager_.count(*third), 0);
  // Two calls took something, so there are two notices, although three items went.
  EXPECT_EQ(notes_, 2);
}

TEST_F(InventoryManagerTest, ThePurgeDropsMarkedItemsAndEmptyNames) {
  auto kept = tally("water", "water"), used = tally("water", "water"), seed = tally("seed", "bean");
  for (const auto& item : {kept, used, seed}) manager_.add(item);
  manager_.remove(*seed, 1);  // leaves an empty "bean" list
  notes_ = 0;
  // Nothing is marked, so no notice is sent, even though the empty "bean" list is dropped.
  manager_.remove_marked();
  EXPECT_EQ(notes_, 0);
  // The group itself stays after its last name has gone, so at() still finds it.
  EXPECT_TRUE(manager_.groups().at("seed").items.empty());

  // Marking an item tells the manager nothing. The notice comes from the purge that drops it.
  used->mark_removed();
  manager_.remove_marked();
  EXPECT_EQ(notes_, 1);
  EXPECT_EQ(manager_.count(*kept), 1);
  EXPECT_EQ(manager_.find(*kept), kept);
}

TEST_F(InventoryManagerTest, ListenersRunInIdOrderAndIdsAreNeverReused) {
  std::vector<int> calls;
  const int a = manager_.add_change_listener([&](const fh::InventoryManager&) { calls.push_back(1); });
  const int b = manager_.add_change_listener([&](const fh::InventoryManager&) { calls.push_back(2); });
  manager_.remove_change_listener(b);
  // Removing an id that was never given out does nothing.
  manager_.remove_change_listener(99);
  // Gets id 3 although 2 has just become free. The fixture's own listener came first, which is why
  // the ids here start at 1.
  const int c = manager_.add_change_listener([&](const fh::InventoryManager&) { calls.push_back(3); });
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  manager_.notify_changed();
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));
}

TEST_F(InventoryManagerTest, RegroupFilesRenamedItemsUnderTheirNewNames) {
  auto a = tally("vegetation", "sprout"), b = tally("vegetation", "sprout"), c = tally("vegetation", "bush");
  for (const auto& item : {a, b, c}) manager_.add(item);
  a->rename("tree");
  c->rename("tree");
  notes_ = 0;
  // Renaming left a in the "sprout" list and c in the "bush" list. Regrouping moves both to
  // "tree".
  manager_.group("vegetation")->regroup();
  const auto& items = manager_.groups().at("vegetation").items;
  // The old lists are visited in name order, so c from "bush" comes before a from "sprout",
  // although a was added first.
  EXPECT_EQ(items.at("tree"), (fh::InventoryManager::ItemList{c, a}));
  EXPECT_EQ(items.at("sprout"), (fh::InventoryManager::ItemList{b}));
  // The emptied list stays in place, as regrouping does not purge.
  EXPECT_TRUE(items.at("bush").empty());
  EXPECT_EQ(notes_, 0);
}

TEST_F(InventoryManagerTest, ResetGroupEmptiesItWithoutMarking) {
  auto bean = tally("product", "bean");
  manager_.add(bean);
  notes_ = 0;
  manager_.reset_group("product");
  // This group did not exist, and resetting it creates it empty.
  manager_.reset_group("storage");
  EXPECT_EQ(manager_.group("product")->total_count(), 0);
  EXPECT_NE(manager_.group("storage"), nullptr);
  EXPECT_FALSE(bean->is_removed());
  EXPECT_EQ(notes_, 0);
}

TEST_F(InventoryManagerTest, TheRecordWritesEachItemOnceAcrossTheStream) {
  // Weapons share a cache, so it is cleared before this test makes its own.
  fh::Weapon::reset_cache();
  auto key = boost::make_shared<fh::QuestItem>();
  key->set_name("old_key");
  auto stick = boost::make_shared<fh::Weapon>();
  stick->set_type("stick");
  manager_.add(key);
  manager_.add(stick);

  std::stringbuf sink(std::ios::out | std::ios::binary);
  {
    quern::io::OStream out(&sink);
    manager_.write(out);
    quern::io::write_shared_ptr(out, fh::InventoryItemPtr(key));  // the same item in a later record
    EXPECT_EQ(out.state(), 0);
  }
  // The item bodies are built ahead of the whole record because each body's length is written in
  // front of it.
  const Bytes key_body = Bytes().u32(0).u32(0).u8(0).str("old_key").u32(0).u32(0);
  const Bytes stick_body = Bytes().u32(1).u32(0).u8(0).str("stick").u32(0x3F800000).u32(0).str("attack");
  // The layout is nested: a zero and the number of types, then for each type its name, a zero and
  // the number of its names, then for each name the number of items and the items. Types come in
  // byte order, so quest_item precedes weapon. The closing pair points back to records 2 and 3,
  // the key and its count block, instead of repeating the key's body.
  const Bytes golden = Bytes()
                           .u32(0)
                           .u32(2)
                           .str("quest_item")
                           .u32(0)
                           .u32(1)
                           .str("old_key")
                           .u32(1)
                           .record(2)
                           .new_name("class quern::fern_hollow::QuestItem")
                           .u32(static_cast<uint32_t>(key_body.size()))
                           .append(key_body)
                           .count_block(3, 0)
                           .str("weapon")
                           .u32(0)
                           .u32(1)
                           .str("stick")
                           .u32(1)
                           .record(4)
                           .new_name("class quern::fern_hollow::Weapon")
                           .u32(static_cast<uint32_t>(stick_body.size()))
                           .append(stick_body)
                           .count_block(5, 2)
                           .record(2)
                           .record(3);
  EXPECT_EQ(sink.str(), golden.str());

  std::stringbuf source(golden.str(), std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  fh::InventoryManager back(nullptr);
  int back_notes = 0;
  back.add_change_listener([&](const fh::InventoryManager&) { ++back_notes; });
  // Reading must replace what the manager holds, so this item has to be gone afterwards. Adding it
  // also causes the first notice.
  back.add(tally("stale", "gone"));
  back.read(in);
  fh::InventoryItemPtr again;
  quern::io::read_shared_ptr(in, again);
  EXPECT_EQ(in.state(), 0);
  EXPECT_EQ(back.groups().count("stale"), 0u);
  const auto& keys = back.groups().at("quest_item").items.at("old_key");
  ASSERT_EQ(keys.size(), 1u);
  // Both places in the stream give the same object, not two equal ones. This needs one stream for
  // both reads, since the back reference points to a record read earlier.
  EXPECT_EQ(keys.front(), again);
  EXPECT_EQ(back.groups().at("weapon").items.at("stick").front()->name(), "stick");
  // Listeners stay with the manager and hear nothing of a read.
  back.notify_changed();
  // One notice from the add and one from the direct call, which leaves none for the read.
  EXPECT_EQ(back_notes, 2);
}

TEST_F(InventoryManagerTest, ANegativeCountFailsTheRead) {
  // One bad count for each level of the record: types, then names within a type, then items under
  // a name. As signed numbers they are -1, the lowest 32-bit value and -16.
  const Bytes cases[] = {
      Bytes().u32(0).u32(0xFFFFFFFF),
      Bytes().u32(0).u32(1).str("water").u32(0).u32(0x80000000),
      Bytes().u32(0).u32(1).str("water").u32(0).u32(1).str("water").u32(0xFFFFFFF0),
  };
  for (const Bytes& bytes : cases) {
    std::stringbuf source(bytes.str(), std::ios::in | std::ios::binary);
    quern::io::IStream in(&source);
    fh::InventoryManager back(nullptr);
    back.read(in);
    // The state is a set of flags, so the fail bit is tested by itself.
    EXPECT_TRUE(in.state() & quern::io::Stream::fail);
  }
  // A large count with nothing behind it ends at the stream's end, without reserving for it.
  std::stringbuf source(Bytes().u32(0).u32(0x7FFFFFFF).str("water").str(), std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  fh::InventoryManager back(nullptr);
  back.read(in);
  EXPECT_TRUE(in.state() & quern::io::Stream::fail);
}

}  // namespace
