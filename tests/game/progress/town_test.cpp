// Towns: the quests of the location's file with their saved state, the saved quest manager, the
// old traders' records, the menu request through the statistics panel, and the game's towns.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/farm/control_makers.h"
#include "game/farm/quest_item.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/old_shop.h"
#include "game/progress/town.h"
#include "game/support/game_harness.h"
#include "profile_bytes.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "src/quern/loom/gui/skin_settings.h"

namespace {

namespace fh = quern::fern_hollow;
using profile_bytes::le32;
using profile_bytes::str;

// Spells out the records of towns, quest managers and traders as byte strings, compares them with
// what is written and reads them back to see what a load keeps. Quest files go into xml/locations
// before a town is made or loaded, because its quests come from there. A fake panel, installed
// through the control maker, lets a test press the menu button. The fixture holds one game and
// resets the shared parameters around it. The later tests ask that game for its towns, which it
// makes by name and saves with itself.
std::string byte(int value) { return std::string(1, static_cast<char>(value)); }
std::string bytes(int count) { return std::string(static_cast<size_t>(count), '\0'); }

// Works for anything with a const write(OStream&), so a town, a manager and a trader can be
// compared by the same means. The stream's state is not looked at here.
template <class Record>
std::string record_of(const Record& record) {
  std::stringbuf sink(std::ios::out | std::ios::binary);
  quern::io::OStream out(&sink);
  record.write(out);
  return sink.str();
}

// Lets exceptions through, which the damaged records below depend on. Bytes left over at the end
// go unnoticed, so callers write the record again where completeness matters.
template <class Record>
void read_into(Record& record, const std::string& data) {
  std::stringbuf source(data, std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  record.read(in);
}

// The stored state of a new manager, as version 1 writes it.
std::string blank_state() {
  // In order: version, the valid flag, four counts of barrels and boxes, four flags, money and two
  // ridge counts, the pests key, the reserved list, the helper flag, and four flags each for farms
  // and towns. A field added to the state has to be added here at its place.
  return le32(1) + byte(0) + bytes(16) + bytes(4) + bytes(12) + str("") + le32(0) + byte(0) + bytes(8);
}
// Five of the zero words come before the changed flag and the last one, the count of seen quests,
// after it. The stored state closes the record.
std::string empty_manager() { return le32(1) + le32(0) + le32(0) + le32(0) + le32(0) + le32(0) + byte(0) + le32(0) + blank_state(); }

// Counts the panels alive, so a test sees one replaced rather than added.
class FakeStatPanel : public fh::ItemStatControl {
 public:
  FakeStatPanel() { ++alive; }
  ~FakeStatPanel() override { --alive; }
  void advance_time(float seconds) override { advanced += seconds; }
  bool menu_requested() const override { return pressed; }
  void clear_menu_request() override { pressed = false; }

  // Static, so it outlives a test: a panel left alive by one would upset the count in the next.
  static int alive;
  bool pressed = false;
  float advanced = 0;
};
int FakeStatPanel::alive = 0;

// Holds the harness, a game and the panel made last. Its constructor body runs after these members
// are built, so the parameters are reset once the game exists, and again when it is gone.
class TownTest : public ::testing::Test {
 protected:
  TownTest() { fh::CommonParam::reset_instance(); }
  ~TownTest() override {
    // The installed maker holds a pointer to this fixture, so it has to go before the fixture
    // does.
    fh::item_stat_control_maker().remove();
    // Ends the game ahead of the parameter reset and while the harness still stands, so nothing in
    // its teardown meets parameters already reset.
    game_.reset();
    fh::CommonParam::reset_instance();
  }

  // The location's quest file, in the harness's data copy.
  static void put_quests(const std::string& location, const std::string& quests) {
    // Does nothing if the folder is there, and the stream below truncates, so a test may call this
    // again to replace a location's file midway.
    std::filesystem::create_directories("xml/locations");
    std::ofstream("xml/locations/" + location + "_quests.xml", std::ios::binary | std::ios::trunc)
        << "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<quests>" << quests << "</quests>\n";
  }
  void install_panels() {
    // The caller gets ownership of the panel. panel_ only observes the latest one and dangles once
    // the town drops it.
    fh::item_stat_control_maker().install([this](quern::loom::Control*, fh::Game&) {
      auto panel = std::make_unique<FakeStatPanel>();
      panel_ = panel.get();
      return panel;
    });
  }

  // Declared first, so it is built before the game and destroyed after it.
  game_test::GameHarness harness_;
  std::unique_ptr<fh::Game> game_ = std::make_unique<fh::Game>("adventure");
  FakeStatPanel* panel_ = nullptr;
};

TEST_F(TownTest, ATownWithoutAQuestFileWritesEmptyQuestsAndAnEmptyManager) {
  // A location without a quest file is no error: the town is made with an empty quest map.
  fh::SimpleTown town(game_.get(), "no_such_place");
  EXPECT_EQ(town.name(), "no_such_place");
  EXPECT_EQ(town.game(), game_.get());
  EXPECT_TRUE(town.quest_manager().quest_map().empty());
  EXPECT_EQ(town.quest_manager().town(), &town);
  // The number after the name is the count of traders, and the manager's record ends the town's.
  const std::string expected = le32(0) + le32(0) + str("no_such_place") + le32(0) + le32(0) + le32(0) + empty_manager();
  ASSERT_EQ(record_of(town), expected);

  // Made without a name, which has to come from the record. Writing it again then gives the same
  // bytes.
  fh::SimpleTown read(game_.get());
  read_into(read, expected);
  EXPECT_EQ(read.name(), "no_such_place");
  EXPECT_EQ(record_of(read), expected);
}

TEST_F(TownTest, ALoadTakesTheQuestFileAsItIsNowWithTheSavedState) {
  put_quests("test_town",
             "<q1 enabled_sub_quests=\"a\"><sub_quests><a holder=\"m\"/></sub_quests></q1>"
             "<q2 enabled_sub_quests=\"b\"><sub_quests><b holder=\"m\"/><c holder=\"m\"/></sub_quests></q2>");
  fh::SimpleTown town(game_.get(), "test_town");
  fh::QuestManager& manager = town.quest_manager();
  ASSERT_EQ(manager.quest_map().size(), 2u);
  // Gives the quests a state that differs from a fresh read of the file, so the checks after the
  // load can tell the saved state from the file's.
  manager.quest_map().find("q1")->set_status(1);
  manager.quest_map().find("q1")->set_enabled(true);
  manager.quest_map().find("q2")->set_enabled(true);
  // Both sub-quests are offered by holder "m" at the time of the save; c will be missing from the
  // file when it is read.
  manager.holder_sub_quests()["m"] = {manager.quest_map().find("q2")->find_sub_quest("b"),
                                      manager.quest_map().find("q2")->find_sub_quest("c")};
  const std::string saved = record_of(town);

  // Since the save the file lost q1 and q2's sub-quest c, and gained q3.
  put_quests("test_town",
             "<q2 enabled_sub_quests=\"b\"><sub_quests><b holder=\"m\"/></sub_quests></q2>"
             "<q3 enabled_sub_quests=\"d\"><sub_quests><d holder=\"n\"/></sub_quests></q3>");
  fh::SimpleTown loaded(game_.get());
  // The file to use is known only once the name has been read, so the quests are taken from the
  // new file in the middle of the load.
  read_into(loaded, saved);
  const fh::QuestManager::QuestMap& quests = loaded.quest_manager().quest_map();
  // The union of record and file: q1 survives through its saved state although the file lost it,
  // q2 is in both, and q3 is new and starts disabled with status 0.
  ASSERT_EQ(quests.size(), 3u);
  ASSERT_NE(quests.find("q1"), nullptr);
  EXPECT_EQ(quests.find("q1")->status(), 1);
  EXPECT_TRUE(quests.find("q2")->enabled());
  ASSERT_NE(quests.find("q3"), nullptr);
  EXPECT_FALSE(quests.find("q3")->enabled());
  EXPECT_EQ(quests.find("q3")->status(), 0);
  const fh::QuestManager::SubQuestSet& offered = loaded.quest_manager().holder_sub_quests().at("m");
  // The new file has no c in q2, so the holder's set shrinks to b. The pointer must be to the
  // loaded town's own sub-quest, as the one saved belongs to another town.
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(*offered.begin(), quests.find("q2")->find_sub_quest("b"));
}

TEST_F(TownTest, AnOldManagerRecordKeepsTheStoredStateAndSkipsQuestsNoLongerThere) {
  fh::SimpleTown town(game_.get(), "no_such_place");
  fh::QuestManager& manager = town.quest_manager();
  // The version 0 form, which ends after the seen quests and carries no stored state. Holders,
  // their sub-quests, day delays, enabled quests and the changed flag follow in that order.
  const std::string v0 = le32(0) + le32(0) + le32(1) + str("m") +
                         // holder m: a quest the town no longer has
                         le32(1) + str("m") + le32(1) + str("gone") + le32(1) + str("x") +
                         le32(1) + str("d") + le32(3) + le32(1) + str("q") + byte(1) +
                         // seen: q / s, two answers
                         le32(1) + str("q") + le32(1) + str("s") + le32(0) + str("s") + le32(2) + byte(1) + byte(0);
  read_into(manager, v0);
  // With no state in the record, the manager has to mark its own as not valid.
  EXPECT_FALSE(manager.stored_state().valid);
  EXPECT_EQ(manager.holders(), std::set<std::string>{"m"});
  ASSERT_EQ(manager.holder_sub_quests().count("m"), 1u);
  // The quest "gone" cannot be found, so its sub-quest is skipped, but the holder keeps an entry
  // with an empty set.
  EXPECT_TRUE(manager.holder_sub_quests().at("m").empty());
  EXPECT_EQ(manager.day_delay_starts(), (std::map<std::string, int32_t>{{"d", 3}}));
  EXPECT_EQ(manager.enabled_quests(), std::list<std::string>{"q"});
  EXPECT_TRUE(manager.changed());
  EXPECT_EQ(manager.seen().at("q").at("s").active_answers, (std::vector<bool>{true, false}));

  // A version 0 stored state has no buy-water and manual-work bytes.
  const std::string old_state = le32(0) + byte(1) + le32(1) + le32(2) + le32(3) + le32(4) + byte(1) + byte(0) +
                                le32(50) + le32(6) + le32(7) + str("pests") + le32(1) + str("r") + byte(1) +
                                byte(1) + byte(0) + byte(0) + byte(1) + byte(0) + byte(1) + byte(0) + byte(0);
  const std::string v1 = le32(1) + le32(0) + le32(0) + le32(0) + le32(0) + le32(0) + byte(0) + le32(0);
  // Read into the manager that still has the data of the first record, so the empty holders and
  // cleared flag checked below show that a read replaces what was there.
  read_into(manager, v1 + old_state);
  const fh::QuestManager::StoredState& state = manager.stored_state();
  EXPECT_TRUE(state.valid);
  EXPECT_EQ(std::vector<int32_t>({state.barrels, state.max_barrels, state.boxes, state.max_boxes}),
            std::vector<int32_t>({1, 2, 3, 4}));
  EXPECT_TRUE(state.well);
  EXPECT_FALSE(state.buy_well);
  // Flags the old form does not carry come out false.
  EXPECT_FALSE(state.buy_water);
  EXPECT_FALSE(state.manual_work);
  EXPECT_EQ(std::vector<int32_t>({state.money, state.installed_ridges, state.all_ridges}), std::vector<int32_t>({50, 6, 7}));
  EXPECT_EQ(state.pests_key, "pests");
  EXPECT_EQ(state.reserved, std::vector<std::string>{"r"});
  EXPECT_TRUE(state.helper);
  EXPECT_EQ(state.farms, (std::array<bool, 4>{true, false, false, true}));
  EXPECT_EQ(state.towns, (std::array<bool, 4>{false, true, false, false}));
  EXPECT_TRUE(manager.holders().empty());
  EXPECT_FALSE(manager.changed());

  // Written again, the state gains the two bytes after buy-well.
  const std::string new_state = le32(1) + old_state.substr(4, 19) + byte(0) + byte(0) + old_state.substr(23);
  EXPECT_EQ(record_of(manager), v1 + new_state);

  // The first has a holder count of -1. The second stops at byte 40: the manager's part takes 29
  // bytes, so the cut falls in the middle of the second barrel number. Both must throw and not
  // return a half-read record as good.
  for (const std::string& damaged : {le32(1) + le32(0) + le32(-1), (v1 + old_state).substr(0, 40)})
    EXPECT_THROW(read_into(manager, damaged), std::runtime_error);
}

TEST_F(TownTest, SavedTradersAreReadFieldByField) {
  // The name, a list of goods, then pairs to buy and pairs to sell. The sell pairs stand out of
  // order on purpose, c before b.
  const std::string trader = le32(0) + str("bob") + le32(1) + str("flowers") + le32(1) + str("seed") + str("rose") +
                             le32(2) + str("a") + str("c") + str("a") + str("b");
  // The trader's name occurs twice, first as the key in the town's map and then inside the
  // trader's own record.
  const std::string saved =
      le32(0) + le32(0) + str("no_such_place") + le32(1) + str("bob") + trader + le32(0) + le32(0) + empty_manager();
  fh::SimpleTown town(game_.get());
  read_into(town, saved);
  ASSERT_EQ(town.traders().size(), 1u);
  const fh::OldShop& shop = town.traders().at("bob");
  EXPECT_EQ(shop.trader, "bob");
  EXPECT_EQ(shop.goods, std::set<std::string>{"flowers"});
  EXPECT_EQ(shop.buy, (fh::OldShop::Goods{{"seed", "rose"}}));
  EXPECT_EQ(shop.sell, (fh::OldShop::Goods{{"a", "b"}, {"a", "c"}}));
  // The pairs come back in their order, not the order read.
  const std::string sorted = le32(0) + str("bob") + le32(1) + str("flowers") + le32(1) + str("seed") + str("rose") +
                             le32(2) + str("a") + str("b") + str("a") + str("c");
  EXPECT_EQ(record_of(shop), sorted);
  EXPECT_EQ(record_of(town), le32(0) + le32(0) + str("no_such_place") + le32(1) + str("bob") + sorted + le32(0) +
                                 le32(0) + empty_manager());
}

TEST_F(TownTest, TheTextsComeFromTheLanguageFileWhenMadeAndAgainAfterALoad) {
  put_quests("test_town",
             "<q1 enabled_sub_quests=\"a\"><sub_quests><a><dialog><phrase talker=\"t\"/></dialog></a></sub_quests></q1>");
  std::ofstream("town_texts.xml", std::ios::binary)
      << "<root><quests><test_town><quests><q1 header=\"Mill\"><sub_quests><a><dialog><phrase_1 text=\"Hi\"/>"
         "</dialog></a></sub_quests></q1></quests></test_town></quests></root>";
  // Restores the file name when the test ends, also when a check returns early. The member is
  // initialized before the constructor body, so it keeps the name from before the change.
  struct LanguageFileScope {
    std::string kept = quern::loom::language_file();
    LanguageFileScope() { quern::loom::set_language_file("town_texts.xml"); }
    ~LanguageFileScope() { quern::loom::set_language_file(kept.c_str()); }
  } language;
  // Joins the quest's header and the first phrase, so one comparison covers both levels of text.
  // The phrase counted 0 here is phrase_1 in the language file.
  const auto texts = [](fh::Town& town) {
    const auto* quest = town.quest_manager().quest_map().find("q1");
    return quest->header() + L"|" + quest->find_sub_quest("a")->dialog()->phrase(0)->text;
  };
  fh::SimpleTown town(game_.get(), "test_town");
  EXPECT_EQ(texts(town), L"Mill|Hi");
  fh::SimpleTown loaded(game_.get());
  read_into(loaded, record_of(town));
  EXPECT_EQ(texts(loaded), L"Mill|Hi");
}

TEST_F(TownTest, ThePanelsMenuButtonBecomesOneRequestUntilCleared) {
  // Has to come before on_enter, which is when the town asks the maker for its panel.
  install_panels();
  fh::SimpleTown town(game_.get(), "no_such_place");
  quern::loom::Control root;
  // No panel exists before the town is entered, and an update must cope with that.
  town.update(0.5f);
  EXPECT_FALSE(town.menu_requested());

  town.on_enter(&root);
  town.on_enter(&root);
  // Entering twice without leaving makes a second panel, and the first must be gone by then.
  EXPECT_EQ(FakeStatPanel::alive, 1);
  ASSERT_EQ(town.stat_panel(), panel_);

  panel_->pressed = true;
  panel_->pressed = true;
  // The update passes its time on to the panel and turns the pressed button into the town's own
  // request.
  town.on_update(0.25f);
  EXPECT_TRUE(town.menu_requested());
  EXPECT_FLOAT_EQ(panel_->advanced, 0.25f);
  town.clear_menu_request();
  // Clearing has to reach the panel too; with the button still pressed the next update would raise
  // the request again.
  EXPECT_FALSE(panel_->pressed);
  town.on_update(0.25f);
  EXPECT_FALSE(town.menu_requested());

  // A request can also be made directly, without the panel's button.
  town.request_menu();
  EXPECT_TRUE(town.menu_requested());
  // Leaving destroys the panel, so panel_ must not be used from here on.
  town.on_leave();
  EXPECT_EQ(FakeStatPanel::alive, 0);
  EXPECT_EQ(town.stat_panel(), nullptr);
}

TEST_F(TownTest, TheGameMakesEachTownOnceAndAsksThemAllWhetherQuestsAreDone) {
  // No town has been made, and no valley's file holds an open quest at this point, so there is
  // nothing left to do.
  EXPECT_TRUE(game_->all_town_quests_done());
  put_quests("test_town", "<q1 enabled_sub_quests=\"a\"><sub_quests><a/></sub_quests></q1>");
  const boost::shared_ptr<fh::SimpleTown> town = game_->town("test_town");
  // The same object and not an equal one: quest state set through one pointer is seen through the
  // other.
  EXPECT_EQ(game_->town("test_town"), town);
  EXPECT_EQ(town->name(), "test_town");
  // q1 lists an enabled sub-quest and has status 0, which counts as open; status 1 below counts as
  // done.
  EXPECT_FALSE(game_->all_town_quests_done());
  town->quest_manager().quest_map().find("q1")->set_status(1);
  EXPECT_TRUE(game_->all_town_quests_done());

  game_->set_location("test_town");
  // Entering uses the location just set and finds the town already made, so the count of towns
  // stays at one.
  EXPECT_EQ(game_->enter_town(), town);
  EXPECT_TRUE(game_->in_town());
  EXPECT_EQ(game_->towns().size(), 1u);
}

// The valleys not reached yet have no town made: their quest files speak for them, and asking
// makes none (a save would carry it). A valley whose file leaves nothing open holds nothing back.
TEST_F(TownTest, TheValleysNotReachedYetKeepTheGamesQuestsOpen) {
  const char* open = "<q1 enabled_sub_quests=\"a\"><sub_quests><a/></sub_quests></q1>";
  put_quests("location_1", open);
  put_quests("location_2", open);
  put_quests("location_3", "<q1><sub_quests><a/></sub_quests></q1>");
  // Asking the game for the town makes it if needed, so closing a quest here also adds the
  // location to towns().
  auto close = [&](const char* location) {
    game_->town(location)->quest_manager().quest_map().find("q1")->set_status(1);
  };
  close("location_1");
  EXPECT_FALSE(game_->all_town_quests_done()) << "location_2 is still ahead";
  // Still one: the question above was answered from location_2's file without making its town.
  EXPECT_EQ(game_->towns().size(), 1u);
  close("location_2");
  // The file of location_2 still shows q1 as open, but the status in the town counts once the town
  // exists. location_3 enables no sub-quest, so it needs no town.
  EXPECT_TRUE(game_->all_town_quests_done()) << "the town made takes over its file";
  EXPECT_EQ(game_->towns().size(), 2u);
}

TEST_F(TownTest, ASavedGameCarriesItsTownsWithTheirQuestState) {
  put_quests("test_town", "<q1 enabled_sub_quests=\"a\"><sub_quests><a/></sub_quests></q1>");
  game_->town("test_town")->quest_manager().quest_map().find("q1")->set_status(1);
  // Made second, yet first by name, so the bytes expected below would not match if the towns were
  // saved in the order they were made.
  game_->town("no_such_place");
  const std::string saved = [&] {
    std::stringbuf sink(std::ios::out | std::ios::binary);
    quern::io::OStream out(&sink);
    game_->save(out);
    return sink.str();
  }();
  // The towns follow the farms: their count, then each record in name order.
  const std::string towns =
      le32(2) + record_of(*game_->town("no_such_place")) + record_of(*game_->town("test_town")) + le32(0);
  // Looks for the towns' part within the save instead of comparing the whole, so the rest of the
  // game's record may change without touching this test.
  EXPECT_NE(saved.find(towns + str("")), std::string::npos);

  fh::Game loaded;
  std::stringbuf source(saved, std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  loaded.load(in);
  ASSERT_EQ(loaded.towns().size(), 2u);
  const boost::shared_ptr<fh::SimpleTown> town = loaded.towns().at("test_town");
  EXPECT_EQ(town->name(), "test_town");
  // The town must point to the game that loaded it, not to the one that was saved and is still
  // alive here.
  EXPECT_EQ(town->game(), &loaded);
  EXPECT_EQ(town->quest_manager().quest_map().find("q1")->status(), 1);
  // After a load, asking by name has to find the loaded town; a new one would start without the
  // saved status.
  EXPECT_EQ(loaded.town("test_town"), town);
}

TEST_F(TownTest, SellGoodsAreCollectedFromTheInventoryByItemName) {
  fh::InventoryManager inventory(game_.get());
  for (const char* name : {"old_key", "old_key", "map"}) {
    auto item = boost::make_shared<fh::QuestItem>();
    item->set_name(name);
    inventory.add(item);
  }
  // The kind is taken from an item itself, so the test does not depend on how the type's name is
  // spelled.
  const std::string kind = boost::make_shared<fh::QuestItem>()->type_name();
  fh::OldShop shop;
  // Kind and name must both match: the two old keys do, no ring is in the inventory, and the map
  // is there but under another kind.
  shop.sell = {{kind, "old_key"}, {kind, "ring"}, {"no_such_kind", "map"}};
  std::map<std::string, fh::InventoryManager::ItemList> goods{{"stale", {}}};
  // The result is rebuilt from nothing: "stale" disappears, and a name with no item gets no entry,
  // which leaves just old_key with its two items.
  shop.collect_goods(inventory, goods);
  ASSERT_EQ(goods.size(), 1u);
  EXPECT_EQ(goods.at("old_key").size(), 2u);
  EXPECT_EQ(goods.at("old_key").front()->name(), "old_key");
}

}  // namespace
