// The game's quest conditions and actions on a game standing on the storage yard, the holders'
// sub-quests, the record of what the player saw, and the shipped quest files run through it all.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <fstream>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "game/farm/farm.h"
#include "game/farm/obstacle.h"
#include "game/farm/quest_item.h"
#include "game/farm/ridge.h"
#include "game/farm/vegetation.h"
#include "game/farm/water.h"
#include "game/farm/weapon.h"
#include "game/progress/common_param.h"
#include "game/progress/config_values.h"
#include "game/progress/game.h"
#include "game/progress/inventory_manager.h"
#include "game/progress/quest_manager.h"
#include "game/progress/registrations.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "game/support/game_harness.h"
#include "game/support/resources_file_scope.h"
#include "platform/include/platform/message_box.h"
#include "platform/window/events.h"
#include "platform/window/headless.h"
#include "platform/window/window_state.h"
#include "src/quern/loom/config_registry.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/quests/quest_dialog.h"
#include "win32/input.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
namespace qq = quern::loom::quests;
using Attributes = std::map<std::string, std::string>;

// The attributes default to none, so a test can leave out a required one and see how the manager
// answers.
qq::Action make_action(const std::string& name, const Attributes& attributes = {}) {
  qq::Action action;
  action.name = name;
  action.attributes = attributes;
  return action;
}

// Holds the D key down through the headless keyboard while it lives.
class DKeyHeld {
 public:
  // The release sits in the destructor, so the key comes up again even when a failed ASSERT leaves
  // the block early; a key left down would let later checks pass through the debug switch.
  DKeyHeld() { send_(true); }
  ~DKeyHeld() { send_(false); }

 private:
  // Pushing only queues the key event. The pump then delivers it, so the key table is up to date
  // as soon as the constructor or the destructor returns.
  static void send_(bool down) {
    platform::window::headless::push(
        platform::window::us_key(nullptr, down, platform::window::scancode::letter('d')));
    // No window takes the key: the back-end is pumped straight into the key table.
    platform::window::pump_backend();
  }
};

// Sets "debug/@debug_quests" as the application configuration would, and puts it back.
class DebugQuests {
 public:
  explicit DebugQuests(bool on) { set_(on); }
  ~DebugQuests() { set_(false); }

 private:
  // Leaving the scope writes false whatever the value was before, so two of these objects must not
  // be nested: the inner one would switch the outer one off.
  static void set_(bool on) {
    fh::game_config_values();
    ql::app_config().set_bool("debug/@debug_quests", on);
    ql::app_config().apply_defaults();
  }
};

// Each test gets a new game standing on the storage yard, a quest map that starts empty and a
// manager over both. The common parameters, the weapon cache, the skin and the message box log are
// reached through static or free functions rather than held by the fixture, so the constructor
// prepares them and a test must not count on what another one left there.
class QuestManagerTest : public ::testing::Test {
 protected:
  // The order matters. The shared instances are reset before the game is made, the location is set
  // before the current farm is asked for, and the storages load their records before a test uses
  // them. The box log is cleared last, so that boxes() starts empty whatever the set-up reported.
  QuestManagerTest() {
    fh::register_savable_game_classes();
    fh::CommonParam::reset_instance();
    fh::Weapon::reset_cache();
    ql::skin().load_resources("farm_storages");
    game_ = std::make_unique<fh::Game>("adventure");
    game_->set_location("storage_yard");
    // A bare pointer to the farm of the yard. Tests that leave the location with set_location("")
    // must not use farm_ afterwards.
    farm_ = game_->current_farm().get();
    farm_->product_storage().load_records();
    farm_->water_storage().load_records();
    manager_ = std::make_unique<fh::QuestManager>(nullptr, *game_, quests_);
    platform::clear_message_box_log();
  }
  // The manager was built on the game, so it goes first. The weapon cache and the common
  // parameters are reset only once no game is left that could use them.
  ~QuestManagerTest() override {
    manager_.reset();
    game_.reset();
    fh::Weapon::reset_cache();
    fh::CommonParam::reset_instance();
  }

  bool check(const std::string& name, const Attributes& attributes = {}) {
    return manager_->check_condition(make_action(name, attributes));
  }
  void act(const std::string& name, const Attributes& attributes = {}) {
    manager_->do_action(make_action(name, attributes));
  }
  // "<caption>|<text>" of every box shown so far.
  static std::vector<std::string> boxes() {
    // The log is read and not emptied, so a second call returns the earlier boxes as well. Each
    // call also checks that every box had no owner window and just an OK button.
    std::vector<std::string> shown;
    for (const platform::MessageBoxRecord& box : platform::message_box_log()) {
      EXPECT_EQ(box.request.owner, nullptr);
      EXPECT_EQ(box.request.type, static_cast<UINT>(MB_OK));
      shown.push_back(box.request.caption + "|" + box.request.text);
    }
    return shown;
  }

  // Names follow the number of ridges already on the farm, so on a farm without ridges the first
  // is "ridge_1" and the next "ridge_2". The farm's list shares ownership, which keeps the
  // returned reference valid after the local pointer is gone.
  fh::Ridge& add_ridge() {
    auto ridge = boost::make_shared<fh::Ridge>(quern::math::Point2<int>(0, 0), quern::math::Dimensions2<int>(50, 50),
                                               nullptr, "ridge_" + std::to_string(farm_->ridges().size() + 1));
    ridge->set_installed(true);
    farm_->ridges().push_back(ridge);
    return *ridge;
  }
  // The link has to be made from both sides: the ridge holds the plant and the plant is told its
  // ridge. The plant is set on the ridge directly, without add_item, so no template for its kind
  // is needed.
  static boost::shared_ptr<fh::Vegetation> plant(const std::string& kind, fh::Ridge& ridge) {
    auto vegetation = boost::make_shared<fh::Vegetation>();
    vegetation->set_type(kind);
    ridge.set_vegetation(vegetation);
    vegetation->set_ridge(&ridge);
    return vegetation;
  }
  // The item is only a sample to look up by: it selects the inventory manager and the kind to
  // count, and need not have been added to the game itself.
  int held(const fh::InventoryItem& item) { return game_->inventory_manager(item).count(item); }

  // The map shares ownership, so the reference lasts until the quest is erased or another is added
  // under the same name, which would replace it.
  qq::Quest& add_quest(const std::string& name) {
    auto quest = boost::make_shared<qq::Quest>(&quests_, name);
    quests_[name] = quest;
    return *quest;
  }
  // A sub-quest whose dialog is one phrase of the given text.
  qq::SubQuest* add_sub_quest(qq::Quest& quest, const std::string& name, const std::string& holder,
                              const std::wstring& text = L"Hello") {
    // An empty text gives a sub-quest that has a dialog but nothing to say, which the manager
    // treats as missing texts. The quest owns the result, so the returned bare pointer is good
    // only while the quest lives.
    auto sub_quest = boost::make_shared<qq::SubQuest>(&quest, name);
    sub_quest->set_holder(holder);
    auto dialog = boost::make_shared<qq::QuestDialog>();
    dialog->add_phrase(qq::QuestDialogPhrase{"farmer", text});
    sub_quest->set_dialog(dialog);
    quest.add_sub_quest(sub_quest);
    return sub_quest.get();
  }

  // Declared ahead of the game so that the resources file and the harness are in place before the
  // constructor body runs, and are taken down only after the destructor body has released the
  // manager and the game.
  game_test::ResourcesFileScope resources_{"xml/storage_resources.xml"};
  game_test::GameHarness harness_;
  std::unique_ptr<fh::Game> game_;
  fh::Farm* farm_ = nullptr;
  // The manager works on this very map and not on a copy, so quests added after its construction
  // are seen by it, and erasing one here takes it away from the manager too.
  qq::QuestMap quests_;
  std::unique_ptr<fh::QuestManager> manager_;
};

TEST_F(QuestManagerTest, ConditionsOnMoneyItemsMarksAndUnknownNames) {
  game_->set_money(40);
  // The comparison includes the limit: 40 coins satisfy a count of 40 and fail one of 41.
  EXPECT_TRUE(check("have_items", {{"name", "money"}, {"count", "40"}}));
  EXPECT_FALSE(check("have_items", {{"name", "money"}, {"count", "41"}}));
  EXPECT_FALSE(check("have_items", {{"name", "money"}})) << "the count is required";

  // How much water the farm can hold depends on its barrels, so one is placed before the two units
  // are added.
  farm_->water_storage().add_barrel();
  game_->add_item(boost::make_shared<fh::Water>());
  game_->add_item(boost::make_shared<fh::Water>());
  EXPECT_TRUE(check("have_items", {{"name", "water"}, {"count", "2"}}));
  EXPECT_FALSE(check("have_items", {{"name", "water"}, {"count", "3"}}));
  // Comparing numbers alone would accept this, since none held is enough for a count of 0. The
  // false answer shows that an unknown name is turned down before any counting.
  EXPECT_FALSE(check("have_items", {{"name", "unicorn"}, {"count", "0"}})) << "an unknown item is never held";
  // The "Not yet" side of a task: true exactly while have_items is false for a count above 0.
  EXPECT_FALSE(check("lack_items", {{"name", "water"}, {"count", "2"}}));
  EXPECT_TRUE(check("lack_items", {{"name", "water"}, {"count", "3"}}));
  EXPECT_TRUE(check("lack_items", {{"name", "money"}, {"count", "41"}}));
  EXPECT_TRUE(check("lack_items", {{"name", "unicorn"}, {"count", "1"}})) << "none held of what the game cannot make";
  EXPECT_FALSE(check("lack_items", {{"name", "water"}})) << "the count is required";

  EXPECT_FALSE(check("have_mark", {{"mark", "met_smith"}}));
  game_->set_mark("met_smith");
  EXPECT_TRUE(check("have_mark", {{"mark", "met_smith"}}));
  EXPECT_FALSE(check("have_mark"));
  // A missing attribute, an unknown item and an unset mark all just answer false. Only a condition
  // name the manager does not know brings up a box, as the next check shows.
  EXPECT_TRUE(boxes().empty());

  EXPECT_FALSE(check("have_rainbow", {{"count", "1"}}));
  EXPECT_EQ(boxes(), std::vector<std::string>{"Can't find quest condition|have_rainbow"});
}

// A quest text shows the numbers held as the conditions count them: coins, known items, none of
// an unknown one; a key without its closing mark stays as written.
TEST_F(QuestManagerTest, QuestTextsShowTheNumberOfItemsHeld) {
  game_->set_money(40);
  farm_->water_storage().add_barrel();
  for (int i = 0; i < 3; ++i) game_->add_item(boost::make_shared<fh::Water>());
  // The water key stands here twice and both places must become 3, so replacing just the first one
  // found would fail.
  EXPECT_EQ(manager_->with_held_counts(L"%have_water% of 5 units, %have_money% coins, %have_water% again"),
            L"3 of 5 units, 40 coins, 3 again");
  EXPECT_EQ(manager_->with_held_counts(L"%have_unicorn% unicorns"), L"0 unicorns");
  EXPECT_EQ(manager_->with_held_counts(L"no count %have_water"), L"no count %have_water");
  EXPECT_EQ(manager_->with_held_counts(L"Not yet."), L"Not yet.");
  EXPECT_TRUE(boxes().empty());
}

// On the map no farm is current: a farm item is held nowhere, so none is counted.
TEST_F(QuestManagerTest, FarmItemConditionsAnswerFalseWithoutALocation) {
  // The item creator makes items by name from registered templates, so the sprout must be
  // registered before create("sprout") can return one.
  auto sprout = boost::make_shared<fh::Vegetation>();
  sprout->set_type("sprout");
  game_->item_creator().add_template(*sprout);
  game_->add_item(game_->item_creator().create("sprout"));
  EXPECT_TRUE(check("have_items", {{"name", "sprout"}, {"count", "1"}}));
  game_->set_location("");
  EXPECT_FALSE(check("have_items", {{"name", "sprout"}, {"count", "1"}}));
  // Even a count of 0 is refused here. With no current farm there is nothing to ask, and that is
  // answered like an unknown item and not like a holding of zero.
  EXPECT_FALSE(check("have_items", {{"name", "sprout"}, {"count", "0"}}));
  // Money belongs to the game and not to a farm, so its condition still works on the map.
  game_->set_money(3);
  EXPECT_TRUE(check("have_items", {{"name", "money"}, {"count", "3"}}));
  EXPECT_TRUE(boxes().empty());
}

TEST_F(QuestManagerTest, TheDebugPassNeedsTheSwitchAndTheDKeyHeld) {
  {
    DKeyHeld held;
    // Makes sure the key press really arrived. Without this the next check could pass merely
    // because the key was never seen as down.
    ASSERT_NE(GetAsyncKeyState('D') & 0x8000, 0);
    EXPECT_FALSE(check("have_items")) << "the switch is off";
  }
  DebugQuests debug(true);
  EXPECT_FALSE(check("have_items"));
  EXPECT_FALSE(check("have_mark"));
  {
    DKeyHeld held;
    EXPECT_TRUE(check("have_items"));
    // have_items passes here whatever is held, and lack_items has to stay its opposite. Otherwise
    // a dialog could offer both the "Here it is" and the "Not yet" side at once.
    EXPECT_FALSE(check("lack_items", {{"name", "money"}, {"count", "1000"}})) << "the pass hands in";
    EXPECT_TRUE(check("have_mark", {{"mark", "nothing"}}));
    EXPECT_FALSE(check("day_delay")) << "only the two conditions pass";
  }
  // The switch is still on but the key has been released, so the pass must not outlast the key.
  EXPECT_FALSE(check("have_items"));
}

TEST_F(QuestManagerTest, DayDelaysCountFromTheFirstAskSharedById) {
  while (game_->day() < 5) game_->next_day();
  // The first ask under "x" falls on day 5 and fixes the start. A delay of 2 is therefore over on
  // day 7 and a delay of 3 on day 8, although the longer one is first asked on day 6.
  const Attributes wait_two = {{"id", "x"}, {"delay", "2"}};
  EXPECT_FALSE(check("day_delay", wait_two));
  EXPECT_FALSE(check("day_delay", {{"delay", "2"}})) << "the id is required";
  game_->next_day();
  EXPECT_FALSE(check("day_delay", wait_two));
  EXPECT_FALSE(check("day_delay", {{"id", "x"}, {"delay", "3"}})) << "the same id, the same start";
  game_->next_day();
  EXPECT_TRUE(check("day_delay", wait_two));
  EXPECT_FALSE(check("day_delay", {{"id", "x"}, {"delay", "3"}}));
  EXPECT_TRUE(check("day_delay", {{"id", "y"}, {"delay", "0"}})) << "a new id starts today";
  game_->next_day();
  EXPECT_TRUE(check("day_delay", wait_two));
  EXPECT_TRUE(check("day_delay", {{"id", "x"}, {"delay", "3"}}));
  // Two starts and no more: asking again did not move "x" from day 5, and the ask without an id
  // recorded nothing.
  EXPECT_EQ(manager_->day_delay_starts(), (std::map<std::string, int32_t>{{"x", 5}, {"y", 7}}));
}

TEST_F(QuestManagerTest, AnEmptyRidgeIsFoundAndARemovedPlantTakenOff) {
  fh::Ridge& first = add_ridge();
  fh::Ridge& second = add_ridge();
  plant("sprout", first);
  auto withered = plant("sprout", second);
  EXPECT_FALSE(check("have_empty_ridge"));
  // The plant is only marked here and still sits on its ridge. The next check is what takes it
  // off, so this condition changes the farm as well as answering; the ridge with the living plant
  // is left alone.
  withered->mark_removed();
  EXPECT_TRUE(check("have_empty_ridge"));
  EXPECT_EQ(second.vegetation(), nullptr);
  EXPECT_NE(first.vegetation(), nullptr);
  EXPECT_TRUE(check("have_empty_ridge"));
}

TEST_F(QuestManagerTest, RemovingItemsTakesTheCountOfEachNameAndMoneyStopsAtZero) {
  farm_->water_storage().add_barrel();
  for (int i = 0; i < 3; ++i) game_->add_item(boost::make_shared<fh::Water>());
  game_->set_money(5);
  // Names are split at semicolons and the blank after one is ignored. The count applies to each
  // name in full and is not shared out: water goes from 3 to 1 and money from 5 to 3, while the
  // unknown name is passed over without a box.
  act("remove_items", {{"name", "water; money;unicorn"}, {"count", "2"}});
  fh::Water water;
  EXPECT_EQ(held(water), 1);
  EXPECT_EQ(game_->money(), 3);
  act("remove_items", {{"name", "money"}, {"count", "10"}});
  EXPECT_EQ(game_->money(), 0);
  act("remove_items", {{"name", "water"}});
  EXPECT_EQ(held(water), 0) << "one by default";
  EXPECT_TRUE(boxes().empty());
}

// Units sold in a shop are marked and stay in the lists until the game drops them: a quest neither
// counts them nor takes them in place of units the player still holds.
TEST_F(QuestManagerTest, UnitsSoldButNotYetDroppedAreNeitherCountedNorHandedIn) {
  for (int i = 0; i < 4; ++i) farm_->water_storage().add_barrel();
  std::vector<boost::shared_ptr<fh::Water>> units;
  for (int i = 0; i < 12; ++i) {
    units.push_back(boost::make_shared<fh::Water>());
    game_->add_item(units.back());
  }
  fh::Water water;
  ASSERT_EQ(held(water), 12);
  // Marking does not take the units out of the inventory's lists, so twelve are still listed and
  // eight are held. A removal that took the first eight listed would use up these four and leave
  // four of the player's units behind.
  for (int i = 0; i < 4; ++i) units[i]->mark_removed();  // the oldest four, sold
  EXPECT_TRUE(check("have_items", {{"name", "water"}, {"count", "8"}}));
  EXPECT_FALSE(check("have_items", {{"name", "water"}, {"count", "9"}}));
  act("remove_items", {{"name", "water"}, {"count", "8"}});
  EXPECT_EQ(held(water), 0) << "the eight still held are handed in";
  for (int i = 4; i < 12; ++i) EXPECT_TRUE(units[i]->is_removed()) << i;
}

TEST_F(QuestManagerTest, AddingItemsMakesThemByNameAndSkipsUnknownNames) {
  farm_->water_storage().add_barrel();
  game_->set_money(0);
  // The three actions add 3, 0 and 1 units, which makes the 4 expected below: a count of 0 makes
  // nothing, while a missing count means one.
  act("add_items", {{"name", "water"}, {"count", "3"}});
  act("add_items", {{"name", "water"}, {"count", "0"}});
  act("add_items", {{"name", "water"}});
  fh::Water water;
  EXPECT_EQ(held(water), 4);
  act("add_items", {{"name", "money"}, {"count", "25"}});
  EXPECT_EQ(game_->money(), 25);
  act("add_items", {{"name", "unicorn"}, {"count", "2"}});
  act("add_items", {{"count", "2"}});
  EXPECT_EQ(game_->money(), 25);
  EXPECT_EQ(held(water), 4);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(QuestManagerTest, OneActionMakesAtMostItsLimitOfItems) {
  fh::QuestItem ring;
  ring.set_name("ring");
  game_->item_creator().add_template(ring);
  // The largest int32 must not become that many loop steps and objects, so the manager cuts the
  // number down to its limit.
  act("add_items", {{"name", "ring"}, {"count", "2147483647"}});
  EXPECT_EQ(held(ring), fh::QuestManager::kMostItemsAtOnce);
  // The limit holds for a single action and not for the total held, so three more rings still go
  // in on top of a full batch.
  act("add_items", {{"name", "ring"}, {"count", "3"}});
  EXPECT_EQ(held(ring), fh::QuestManager::kMostItemsAtOnce + 3);
}

TEST_F(QuestManagerTest, SetMoneyHasNoFloorAndKeepsTheMoneyWithoutACount) {
  game_->set_money(12);
  act("set_money");
  EXPECT_EQ(game_->money(), 12);
  // Unlike remove_items, which stops at zero, this action stores the number as given, below zero
  // too.
  act("set_money", {{"count", "-5"}});
  EXPECT_EQ(game_->money(), -5);
}

TEST_F(QuestManagerTest, VegetationsArePlantedTakenAwayOrLeftInTheInventory) {
  auto sprout = boost::make_shared<fh::Vegetation>();
  sprout->set_type("sprout");
  game_->item_creator().add_template(*sprout);
  fh::Ridge& first = add_ridge();
  fh::Ridge& second = add_ridge();
  plant("bud", first);

  // The first ridge is taken by the bud, so the sprout goes to the second. No template exists for
  // the nettle, so it is skipped without a box.
  act("add_vegetation", {{"name", "sprout;nettle"}});
  ASSERT_NE(second.vegetation(), nullptr);
  EXPECT_EQ(second.vegetation()->name(), "sprout");
  const int planted = held(*sprout);

  act("add_vegetation", {{"name", "sprout"}});
  EXPECT_EQ(held(*sprout), planted) << "no free ridge: the plant goes back";

  // The bud is named twice but only one grows here. The second mention finds nothing to take and
  // does no harm.
  act("remove_vegetation", {{"name", "sprout;bud;bud"}});
  EXPECT_EQ(first.vegetation(), nullptr);
  EXPECT_EQ(second.vegetation(), nullptr);

  plant("bud", first);
  plant("sprout", second);
  act("remove_all_vegetations");
  EXPECT_EQ(first.vegetation(), nullptr);
  EXPECT_EQ(second.vegetation(), nullptr);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(QuestManagerTest, StorageActionsAndTheWaterFill) {
  act("set_max_boxes", {{"count", "1"}});
  // Two boxes are kept although the limit is 1: setting the number of boxes is not held to the
  // maximum set just before.
  act("set_boxes", {{"count", "2"}});
  EXPECT_EQ(farm_->product_storage().max_box_count(), 1);
  EXPECT_EQ(farm_->product_storage().box_count(), 2);
  act("set_max_barrels", {{"count", "2"}});
  EXPECT_EQ(farm_->water_storage().max_barrel_count(), 2);

  game_->add_item(boost::make_shared<fh::Water>());
  // Placing barrels also fills them with water. The fill tops up to the capacity of 10 and does
  // not add 10 to what was there, so the unit given beforehand does not lead to 11.
  act("set_barrels", {{"count", "2"}});
  EXPECT_EQ(farm_->water_storage().barrel_count(), 2);
  fh::Water water;
  EXPECT_EQ(held(water), farm_->water_capacity());
  EXPECT_EQ(held(water), 10) << "two barrels of 4 and 6";
  act("set_barrels");
  EXPECT_EQ(farm_->water_storage().barrel_count(), 2) << "the count is required";
}

TEST_F(QuestManagerTest, TheWaterFillStopsAtTheCapacityWhenTheLimitNeverTrips) {
  // Every unit given is poured away again at once, so the barrels never report full.
  fh::Water water;
  fh::InventoryManager& inventory = game_->inventory_manager(water);
  int given = 0;
  bool pouring = false;
  const int listener = inventory.add_change_listener([&](const fh::InventoryManager& manager) {
    // Taking the water away changes the inventory again, which can call this listener from within
    // itself. The flag makes such a nested call return at once, so each unit given is counted
    // once.
    if (pouring || manager.count(water) == 0) return;
    ++given;
    pouring = true;
    game_->remove_items(water, manager.count(water));
    pouring = false;
  });
  act("set_barrels", {{"count", "2"}});
  // The listener refers to local variables of this test, while the inventory lives on until the
  // fixture takes the game down, so it must be removed before the test returns.
  inventory.remove_change_listener(listener);
  ASSERT_EQ(farm_->water_capacity(), 10);
  // With the water gone after each unit, a fill that ended only on a full storage would never end.
  // It ends because it gives no more units than the capacity.
  EXPECT_EQ(given, 10);
}

// A quest file may hold any int32: the money saturates, and a storage limit below none is none,
// which the farm's saved record reads back.
TEST_F(QuestManagerTest, CountsAtTheEndsOfInt32NeitherOverflowNorLeaveAStorageTheSaveRefuses) {
  game_->set_money(7);
  // Removing a negative count adds money: 7 + 2147483648 is 2147483655, which is above the int32
  // range, so the result stops at 2147483647. Removing 2147483647 next gives exactly 0.
  act("remove_items", {{"name", "money"}, {"count", "-2147483648"}});
  EXPECT_EQ(game_->money(), INT32_MAX);
  act("remove_items", {{"name", "money"}, {"count", "2147483647"}});
  EXPECT_EQ(game_->money(), 0);

  act("set_boxes", {{"count", "-2147483648"}});
  act("set_max_boxes", {{"count", "-5"}});
  act("set_max_barrels", {{"count", "-2147483648"}});
  EXPECT_EQ(farm_->product_storage().max_box_count(), 0);
  EXPECT_EQ(farm_->water_storage().max_barrel_count(), 0);
  EXPECT_EQ(farm_->product_storage().box_count(), 0);
  // Both storages are written and read back through their common base. The output stream is closed
  // by its own block before reading starts, and the input stream is set to throw, so a record that
  // the reader refuses shows up as an exception.
  for (fh::UnitStorage* storage : {static_cast<fh::UnitStorage*>(&farm_->product_storage()),
                                   static_cast<fh::UnitStorage*>(&farm_->water_storage())}) {
    std::stringbuf bytes(std::ios::in | std::ios::out | std::ios::binary);
    {
      quern::io::OStream out(&bytes);
      storage->write(out);
    }
    quern::io::IStream in(&bytes);
    in.set_exceptions(13);
    EXPECT_NO_THROW(storage->read(in));
  }
  EXPECT_EQ(farm_->product_storage().max_box_count(), 0);
}

TEST_F(QuestManagerTest, FarmSwitchesShopListsLocationsMarksAndBugItems) {
  act("enable_buy_water", {{"enable", "false"}});
  act("enable_manual_work", {{"enable", "false"}});
  act("enable_buy_well", {{"enable", "false"}});
  EXPECT_FALSE(farm_->buy_water_enabled());
  EXPECT_FALSE(farm_->manual_work_enabled());
  EXPECT_FALSE(farm_->buy_well_enabled());
  act("enable_buy_water");
  EXPECT_FALSE(farm_->buy_water_enabled()) << "the value is required";

  act("enable_buy_vegetation", {{"name", "rose;tulip"}});
  // Enabling a name that is already listed moves it to the end and does not add it twice: rose,
  // tulip becomes tulip, rose.
  act("enable_buy_vegetation", {{"name", "rose"}});
  EXPECT_EQ(farm_->buy_vegetation_set(), (std::list<std::string>{"tulip", "rose"}));
  act("disable_buy_vegetation", {{"name", "tulip"}});
  EXPECT_EQ(farm_->buy_vegetation_set(), (std::list<std::string>{"rose"}));

  act("set_pests_key", {{"key", "moles"}});
  EXPECT_EQ(farm_->bug_arriver().pests_key(), "moles");

  act("enable_farm", {{"name", "location_2; location_3"}});
  act("enable_town", {{"name", "location_2"}});
  EXPECT_EQ(game_->enabled_farms(), (std::set<std::string>{"location_2", "location_3"}));
  EXPECT_TRUE(game_->town_enabled("location_2"));
  act("disable_farm", {{"name", "location_3"}});
  act("disable_town", {{"name", "location_2"}});
  EXPECT_EQ(game_->enabled_farms(), (std::set<std::string>{"location_2"}));
  EXPECT_FALSE(game_->town_enabled("location_2"));

  act("set_mark", {{"mark", "m"}});
  EXPECT_TRUE(game_->has_mark("m"));
  act("reset_mark", {{"mark", "m"}});
  EXPECT_FALSE(game_->has_mark("m"));

  act("enable_bug_item", {{"item", "beads"}, {"count", "3"}});
  // Without a count nothing is enabled, so none are left of this item; a missing count does not
  // mean one here, as it does for add_items.
  act("enable_bug_item", {{"item", "comb"}});
  EXPECT_EQ(game_->bug_items_left("beads"), 3);
  EXPECT_EQ(game_->bug_items_left("comb"), 0) << "the count is required";
  act("reset_bug_item", {{"item", "beads"}});
  EXPECT_EQ(game_->bug_items_left("beads"), 0);

  act("enable_helper");
  EXPECT_TRUE(game_->has_helper());
  act("disable_helper");
  EXPECT_FALSE(game_->has_helper());
  // Checked before the unknown action below, so that the single box expected there can only come
  // from that action.
  EXPECT_TRUE(boxes().empty());

  act("plough_field", {{"name", "x"}});
  EXPECT_EQ(boxes(), std::vector<std::string>{"Can't find quest action|plough_field"});
}

TEST_F(QuestManagerTest, WithoutALocationFarmActionsDoNothingAndGameActionsStillWork) {
  game_->set_location("");
  act("set_boxes", {{"count", "1"}});
  act("add_vegetation", {{"name", "sprout"}});
  EXPECT_FALSE(check("have_empty_ridge"));
  act("set_mark", {{"mark", "m"}});
  EXPECT_TRUE(game_->has_mark("m"));
  // No snapshot was stored, so this opens the whole game. The towns belong to the game and are
  // opened even though there is no farm whose storages could be changed.
  act("restore_state");
  EXPECT_TRUE(game_->town_enabled("location_4"));
  EXPECT_TRUE(boxes().empty());
  act("grow_wings");
  EXPECT_EQ(boxes(), std::vector<std::string>{"Can't find quest action|grow_wings"});
}

TEST_F(QuestManagerTest, RestoringWithoutASnapshotOpensTheWholeGame) {
  // Used twice, after the first restore and after the last, to show that using up a snapshot
  // brings back the same behaviour as never having had one.
  auto opened = [&] {
    EXPECT_EQ(farm_->product_storage().max_box_count(), 3);
    EXPECT_EQ(farm_->water_storage().max_barrel_count(), 2) << "3 asked, two places on the yard";
    for (const char* location : {"location_1", "location_2", "location_3", "location_4"}) {
      EXPECT_TRUE(game_->farm_enabled(location)) << location;
      EXPECT_TRUE(game_->town_enabled(location)) << location;
    }
    EXPECT_TRUE(game_->has_helper());
    EXPECT_TRUE(farm_->buy_well_enabled());
    EXPECT_EQ(farm_->bug_arriver().pests_key(), "");
  };
  // These three settings differ from the opened state, so the checks in opened() cannot pass on
  // values that were already there.
  farm_->bug_arriver().set_pests_key("moles");
  farm_->enable_buy_well(false);
  act("set_max_boxes", {{"count", "0"}});
  act("restore_state");
  opened();
  EXPECT_FALSE(manager_->stored_state().valid);

  // A snapshot is put back once; the next restore opens everything again.
  for (const char* location : {"location_2", "location_3", "location_4"}) {
    game_->disable_farm(location);
    game_->disable_town(location);
  }
  game_->set_money(70);
  farm_->bug_arriver().set_pests_key("snails");
  act("store_state");
  EXPECT_TRUE(manager_->stored_state().valid);
  EXPECT_EQ(manager_->stored_state().money, 70);
  // The restore above had opened all four farms and the loop closed the last three, so only the
  // first flag is true. The flags stand in the order of the location numbers.
  EXPECT_EQ(manager_->stored_state().farms, (std::array<bool, 4>{true, false, false, false}));
  // Everything changed from here to the restore comes after the snapshot. Money, pests key, helper
  // and barrel limit must return to the stored values, while the newly opened farm stays open,
  // since a restore only opens places and never closes them.
  game_->set_money(5);
  game_->drop_helper();
  farm_->bug_arriver().set_pests_key("moles");
  game_->enable_farm("location_4");
  act("set_max_barrels", {{"count", "1"}});
  act("restore_state");
  EXPECT_EQ(game_->money(), 70);
  EXPECT_EQ(farm_->bug_arriver().pests_key(), "snails");
  EXPECT_TRUE(game_->has_helper());
  EXPECT_EQ(farm_->water_storage().max_barrel_count(), 2);
  EXPECT_TRUE(game_->farm_enabled("location_4")) << "flags that are false disable nothing";
  EXPECT_FALSE(game_->town_enabled("location_4"));
  EXPECT_FALSE(manager_->stored_state().valid);

  act("set_max_boxes", {{"count", "0"}});
  act("restore_state");
  opened();
}

TEST_F(QuestManagerTest, SubQuestsAreGroupedByHolderAndThoseWithoutTextsCloseTheirQuest) {
  qq::Quest& quest = add_quest("harvest");
  qq::Quest& mute = add_quest("mute");
  // Made in this order: the holder's set keeps it.
  qq::SubQuest* late = add_sub_quest(quest, "a_late", "mayor");
  qq::SubQuest* early = add_sub_quest(quest, "b_early", "mayor");
  qq::SubQuest* plain = add_sub_quest(quest, "plain", "");
  qq::SubQuest* silent = add_sub_quest(mute, "silent", "smith", L"");

  manager_->on_quest_enabled(&quest);
  // Enabled quests are kept as a plain list, so a second report of the same quest is recorded a
  // second time. Sub-quests behave differently: reporting one again below leaves a single entry.
  manager_->on_quest_enabled(&quest);
  EXPECT_EQ(manager_->enabled_quests(), (std::list<std::string>{"harvest", "harvest"}));

  // The only phrase is empty, so the sub-quest is not offered. Its quest is closed with status 1,
  // and neither a holder nor a change is recorded.
  manager_->on_sub_quest_enabled(silent);
  EXPECT_EQ(mute.status(), 1) << "its texts are missing";
  EXPECT_TRUE(manager_->holders().empty());
  EXPECT_FALSE(manager_->changed());

  // Reported in the reverse of the order they were made in, so the order checked below cannot come
  // from the order of enabling.
  manager_->on_sub_quest_enabled(early);
  manager_->on_sub_quest_enabled(late);
  manager_->on_sub_quest_enabled(late);
  manager_->on_sub_quest_enabled(plain);
  EXPECT_TRUE(manager_->changed());
  EXPECT_EQ(manager_->holders(), (std::set<std::string>{"", "mayor"}));
  fh::QuestManager::SubQuestSet offered;
  ASSERT_TRUE(manager_->available_quests("mayor", offered));
  EXPECT_EQ(std::vector<qq::SubQuest*>(offered.begin(), offered.end()), (std::vector<qq::SubQuest*>{late, early}));
  EXPECT_FALSE(manager_->available_quests("smith", offered));

  late->set_started(true);
  EXPECT_TRUE(manager_->holder_has_active_quest("mayor"));
  EXPECT_FALSE(manager_->holder_has_active_quest(""));
  EXPECT_FALSE(manager_->holder_has_active_quest("nobody"));

  manager_->on_sub_quest_disabled(plain);
  EXPECT_EQ(manager_->holders(), (std::set<std::string>{"mayor"})) << "its last sub-quest went";

  // Texts that vanish later (a language without them) close the quest when it is offered.
  late->dialog()->phrase(0)->text.clear();
  early->dialog()->phrase(0)->text.clear();
  // holders() merely lists the names and does not look at the texts. holders_with_quests() does
  // look, and in doing so closes the quest and drops its sub-quests, so calling it changes the
  // manager.
  EXPECT_EQ(manager_->holders(), (std::set<std::string>{"mayor"}));
  EXPECT_TRUE(manager_->holders_with_quests().empty());
  EXPECT_EQ(quest.status(), 1);
  EXPECT_TRUE(manager_->holder_sub_quests().empty());
}

TEST_F(QuestManagerTest, ChangesAreEnablingsOrAnswersNewlyOffered) {
  qq::Quest& quest = add_quest("errand");
  // Built by hand because the fixture's helper makes only phrases, and this test needs answers to
  // choose from: one offered only with the mark "found", the other without a condition.
  auto ask = boost::make_shared<qq::SubQuest>(&quest, "ask");
  ask->set_holder("mayor");
  auto dialog = boost::make_shared<qq::QuestDialog>();
  auto question = boost::make_shared<qq::QuestDialogQuestion>(ask.get(), "mayor", L"Well?");
  auto yes = boost::make_shared<qq::QuestDialogAnswer>(question.get(), L"Here it is");
  yes->add_active_if(make_action("have_mark", {{"mark", "found"}}));
  question->add_answer(yes);
  question->add_answer(boost::make_shared<qq::QuestDialogAnswer>(question.get(), L"Not yet"));
  dialog->add_question(question);
  ask->set_dialog(dialog);
  quest.add_sub_quest(ask);

  EXPECT_FALSE(manager_->has_changes());
  manager_->on_sub_quest_enabled(ask.get());
  EXPECT_TRUE(manager_->has_changes());
  manager_->remember_seen();
  EXPECT_FALSE(manager_->has_changes());
  // One flag for each answer, in the order they were added: the first waits for the mark and the
  // second is offered from the start. Later states are compared with this record.
  EXPECT_EQ(manager_->seen()["errand"]["ask"].active_answers, (std::vector<bool>{false, true}));

  game_->set_mark("found");
  EXPECT_TRUE(manager_->has_changes()) << "an answer became offered";
  manager_->remember_seen();
  EXPECT_FALSE(manager_->has_changes());
  // The record now holds true for both answers and the first turns false. Only a step from false
  // to true counts as a change, so nothing is reported.
  game_->reset_mark("found");
  EXPECT_FALSE(manager_->has_changes()) << "an answer taken away is no news";

  // This may free the quest, so the reference to it must not be used from here on. The local
  // pointer still keeps the sub-quest itself alive.
  quests_.erase("errand");
  EXPECT_TRUE(manager_->has_changes()) << "the quest is gone";
}

TEST_F(QuestManagerTest, UpdatingRunsTheTownsQuestsWithTheManager) {
  qq::Quest& quest = add_quest("welcome");
  quest.add_enable_condition(make_action("have_items", {{"name", "money"}, {"count", "10"}}));
  qq::SubQuest* greet = add_sub_quest(quest, "greet", "mayor");
  quest.add_enabled_sub_quest("greet");
  quest.set_pending_sub_quests({"greet"});
  // One coin short of the condition, so the first update must enable nothing. With the tenth coin
  // the same call enables the quest and its sub-quest, which shows that the manager both answers
  // the condition and receives the result.
  game_->set_money(9);
  manager_->update_quests();
  EXPECT_TRUE(manager_->enabled_quests().empty());
  game_->set_money(10);
  manager_->update_quests();
  EXPECT_EQ(manager_->enabled_quests(), (std::list<std::string>{"welcome"}));
  fh::QuestManager::SubQuestSet offered;
  ASSERT_TRUE(manager_->available_quests("mayor", offered));
  EXPECT_EQ(*offered.begin(), greet);
  EXPECT_EQ(&manager_->quest_map(), &quests_);
}

TEST_F(QuestManagerTest, ASubQuestReadWithoutHolderIsOfferedUnderTheEmptyName) {
  const std::string file = harness_.root() + "/town_quests.xml";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before load_xml opens it. The quest has no enabling condition, so the first update already
  // enables it.
  std::ofstream(file, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                           "<quests>\n"
                                           "  <chores enabled_sub_quests=\"sweep\">\n"
                                           "    <sub_quests><sweep><dialog><phrase talker=\"aunt\" text=\"Sweep!\"/>"
                                           "</dialog></sweep></sub_quests>\n"
                                           "  </chores>\n"
                                           "</quests>\n";
  quests_.load_xml(file);
  ASSERT_NE(quests_.find("chores"), nullptr);
  manager_->update_quests();
  EXPECT_EQ(manager_->holders_with_quests(), (std::set<std::string>{""}));
  fh::QuestManager::SubQuestSet offered;
  ASSERT_TRUE(manager_->available_quests("", offered));
  EXPECT_EQ((*offered.begin())->name(), "sweep");
}

// Every condition and action the shipped quest files use is one the manager knows.
TEST_F(QuestManagerTest, TheShippedQuestFilesUseOnlyKnownConditionsAndActions) {
  // These count what really reached the manager. Without them the test would also pass if the walk
  // found nothing to run.
  int conditions = 0;
  int actions = 0;
  auto run_actions = [&](qq::SubQuest& sub_quest, const std::list<qq::Action>& list) {
    for (const qq::Action& action : list) {
      // A sub-quest carries out its built-in actions itself, and only the rest go to the manager.
      // They really run on the fixture's game, so its state changes from one action to the next;
      // just the absence of boxes is judged, not the outcome.
      if (sub_quest.apply_builtin_action(*manager_, action)) continue;
      manager_->do_action(action);
      ++actions;
    }
  };
  auto check_all = [&](qq::Quest& quest, const std::list<qq::Action>& list) {
    for (const qq::Action& condition : list) {
      bool result = false;
      // Conditions on the status of another quest are answered by the quest and never reach the
      // manager. The name is compared as well, so that one the quest could not answer is not
      // passed on as an unknown condition.
      if (quest.check_quest_status(condition, result) || condition.name == "quest_status") continue;
      manager_->check_condition(condition);
      ++conditions;
    }
  };
  // A std::function and not auto, because the lambda calls itself for the dialog that may follow
  // an answer. A null dialog ends the descent.
  std::function<void(qq::SubQuest&, const qq::QuestDialog*)> walk_dialog = [&](qq::SubQuest& sub_quest,
                                                                               const qq::QuestDialog* dialog) {
    if (!dialog) return;
    for (int i = 0; i < dialog->size(); ++i) {
      const qq::QuestDialogQuestion* question = dialog->question(i);
      if (!question) continue;
      for (int a = 0; a < question->answer_count(); ++a) {
        const qq::QuestDialogAnswer& answer = *question->answer(a);
        check_all(*sub_quest.quest(), answer.active_if());
        run_actions(sub_quest, answer.actions());
        walk_dialog(sub_quest, answer.dialog().get());
      }
    }
  };
  for (int n = 1; n <= 4; ++n) {
    qq::QuestMap shipped;
    const std::string file = std::string(FH_SHIPPED_XML) + "/locations/location_" + std::to_string(n) + "_quests.xml";
    shipped.load_xml(file);
    // A file that was not found or held no quests would leave nothing to walk, so it stops the
    // test here by name.
    ASSERT_FALSE(shipped.empty()) << file;
    for (auto& named : shipped) {
      qq::Quest& quest = *named.second;
      check_all(quest, quest.enable_conditions());
      for (auto& sub : quest.sub_quests()) {
        run_actions(*sub.second, sub.second->actions());
        walk_dialog(*sub.second, sub.second->dialog().get());
      }
    }
  }
  EXPECT_GT(conditions, 0);
  EXPECT_GT(actions, 0);
  // The log gathers over all four files, and the comparison with an empty list prints the name of
  // each unknown condition or action when it fails.
  EXPECT_EQ(boxes(), std::vector<std::string>{});
}

}  // namespace
