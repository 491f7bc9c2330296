// The shipped game data through the game's readers (game_data_check.h), and the check itself
// catching the faults it is there for, each planted in a scratch copy of the staged data.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/media/resource_manager.h"
#include "framework/media/resource_types.h"
#include "framework/media/shared_image_cache.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/pak_store.h"
#include "framework/shell/recording_services.h"
#include "game/farm/farm.h"
#include "game/farm/product.h"
#include "game/farm/product_storage.h"
#include "game/farm/water.h"
#include "game/farm/weapon.h"
#include "game/game_data/game_data_check.h"
#include "game/game_data/staged_game_data.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/quest_manager.h"
#include "game/progress/town.h"
#include "game/screens/paths.h"
#include "game/screens/xml_data.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/properties/property_view.h"
#include "platform/text.h"
#include "q/text.h"
#include "src/quern/loom/quests/quest.h"
#include "src/quern/loom/quests/quest_dialog.h"
#include "src/quern/loom/property_manager_selecter.h"
#include "src/quern/loom/property_managers.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
namespace qq = quern::loom::quests;

// The shipped data checked once a test has planted its fault in the copy.
class GameData : public staged_data::StagedDataTest {
 protected:
  std::vector<std::string> check() {
    register_managers();
    return game_data::check_game_data();
  }
  // Replaces the first occurrence of `from` in a file of the copy.
  void plant(const std::string& file, const std::string& from, const std::string& to) {
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    std::string bytes = text.str();
    const size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << file << " has no \"" << from << "\"";
    bytes.replace(at, from.size(), to);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  }
};

// What a holder offers now, once the quests have looked at the game.
fh::QuestManager::SubQuestSet offered_by(fh::QuestManager& quests, const std::string& holder) {
  quests.update_quests();
  fh::QuestManager::SubQuestSet sub_quests;
  quests.available_quests(holder, sub_quests);
  return sub_quests;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

TEST_F(GameData, TheShippedDataHaveNoFault) {
  const std::vector<std::string> problems = check();
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

// A new game on the shipped data: the game's own steps find the sword, the money, the water and
// the starting plants, and every farm reads its four box and four barrel places.
TEST_F(GameData, ANewGameStartsOnTheShippedData) {
  ASSERT_TRUE(check().empty());
  staged_data::StagedLanguageSkin skin;
  fh::Game game("adventure");
  ASSERT_NE(game.weapon(), nullptr);
  EXPECT_EQ(game.weapon()->name(), "simple_sword");
  EXPECT_EQ(game.money(), 120);
  EXPECT_TRUE(game.town_enabled("location_1"));
  fh::InventoryManager& stock = game.farm("location_1")->inventory_manager();
  EXPECT_EQ(stock.count(fh::Water()), 10);
  EXPECT_EQ(stock.count(*game.item_creator().create("meadow_sprout")), 2) << "one bed stays free for the first plant";
  for (const char* name :
       {"simple_sword", "garden_hoe", "pitchfork", "well", "deep_well", "scarecrow", "sundial", "water", "rose_arch"})
    EXPECT_TRUE(game.item_creator().knows(name)) << name;
  for (const char* location : {"location_1", "location_2", "location_3", "location_4"}) {
    const boost::shared_ptr<fh::Farm> farm = game.farm(location);
    farm->water_storage().load_records();
    farm->product_storage().load_records();
    EXPECT_EQ(farm->water_storage().record_count(), 4) << location;
    EXPECT_EQ(farm->product_storage().record_count(), 4) << location;
  }
}

// The gardener's advice on what to do first is on offer from the mayor's welcome, before the
// first day starts, until the fourth day.
TEST_F(GameData, TheGardenersFirstAdviceIsOfferedFromTheWelcomeToTheFourthDay) {
  ASSERT_TRUE(check().empty());
  staged_data::StagedLanguageSkin skin;
  fh::Game game("adventure");
  game.set_location("location_1");
  fh::QuestManager& quests = game.enter_town()->quest_manager();
  const auto offered = [&](const std::string& holder) { return offered_by(quests, holder); };
  // The question's answers on offer, by their texts.
  const auto answers = [&] {
    std::vector<std::wstring> texts;
    for (qq::SubQuest* sub_quest : offered("gardener"))
      for (int i = 0; sub_quest->dialog() && i < sub_quest->dialog()->size(); ++i)
        if (const qq::QuestDialogQuestion* question = sub_quest->dialog()->question(i))
          for (int a = 0; a < question->answer_count(); ++a)
            if (question->answer(a)->is_active(quests)) texts.push_back(question->answer(a)->text());
    return texts;
  };
  const std::wstring advice = L"What should I do first?";
  const auto has_advice = [&] {
    const std::vector<std::wstring> texts = answers();
    return std::find(texts.begin(), texts.end(), advice) != texts.end();
  };
  EXPECT_FALSE(has_advice()) << "nothing from the gardener before the welcome";
  for (qq::SubQuest* welcome : offered("mayor")) welcome->do_actions(quests);
  EXPECT_EQ(game.day(), 0);
  EXPECT_TRUE(has_advice()) << "a new game, before day 1";
  game.leave_town();
  game.set_location("");
  for (int day = 1; day <= 4; ++day) {
    game.next_day();
    game.set_location("location_1");
    game.enter_town();
    EXPECT_EQ(has_advice(), day < 4) << "day " << day;
    game.leave_town();
    game.set_location("");
  }
}

// The daisies for the fair as the player reads them: "Not yet" says how many are held of the
// eight and stands only while the player is short, and handing them in opens the thanks that say
// what it paid.
TEST_F(GameData, TheDaisyQuestSaysHowManyAreHeldWhileShortAndWhatItPaid) {
  ASSERT_TRUE(check().empty());
  staged_data::StagedLanguageSkin skin;
  fh::Game game("adventure");
  game.set_location("location_1");
  fh::QuestManager& quests = game.enter_town()->quest_manager();
  const auto offered = [&](const std::string& holder) { return offered_by(quests, holder); };
  for (qq::SubQuest* welcome : offered("mayor")) welcome->do_actions(quests);
  const fh::QuestManager::SubQuestSet gardener = offered("gardener");
  ASSERT_EQ(gardener.size(), 1u);
  const qq::QuestDialog& dialog = *(*gardener.begin())->dialog();
  const qq::QuestDialogQuestion* question = dialog.question(dialog.size() - 1);
  ASSERT_NE(question, nullptr);
  const auto shown = [&] {
    std::vector<std::wstring> texts;
    for (int a = 0; a < question->answer_count(); ++a)
      if (question->answer(a)->is_active(quests)) texts.push_back(quests.with_held_counts(question->answer(a)->text()));
    return texts;
  };
  // A box to hold them, as the farm has from its first day.
  fh::ProductStorage& boxes = game.current_farm()->product_storage();
  boxes.load_records();
  if (boxes.box_count() == 0) boxes.add_box();
  ASSERT_GE(game.current_farm()->product_capacity(), 9);
  // The game knows a flower once one has grown on a plant.
  fh::Product daisy;
  daisy.set_type("p_romashka_1");
  game.item_creator().add_template(daisy);
  const std::wstring advice = L"What should I do first?";
  const struct {
    int held;
    std::vector<std::wstring> answers;
  } cases[] = {
      {0, {advice, L"Not yet: 0 of 8 daisies."}},
      {7, {advice, L"Not yet: 7 of 8 daisies."}},
      {8, {L"Here are eight daisies.", advice}},
      {9, {L"Here are eight daisies.", advice}},
  };
  int held = 0;
  for (const auto& c : cases) {
    for (; held < c.held; ++held) game.add_item(game.item_creator().create("p_romashka_1"));
    EXPECT_EQ(shown(), c.answers) << c.held << " held";
  }
  // The "Not yet" answers with the gardener's word on making room in the box.
  const qq::QuestDialogAnswer& not_yet = *question->answer(question->answer_count() - 1);
  ASSERT_TRUE(not_yet.dialog());
  ASSERT_NE(not_yet.dialog()->phrase(0), nullptr);
  EXPECT_NE(not_yet.dialog()->phrase(0)->text.find(L"make room"), std::wstring::npos);
  const qq::QuestDialogAnswer& hand_in = *question->answer(0);
  ASSERT_TRUE(hand_in.dialog());
  const qq::QuestDialogPhrase* thanks = hand_in.dialog()->phrase(0);
  ASSERT_NE(thanks, nullptr);
  EXPECT_NE(thanks->text.find(L"+60 coins"), std::wstring::npos);
  const int money = game.money();
  hand_in.do_actions(quests);
  EXPECT_EQ(game.money(), money + 60);
}

// The mayor's thanks for the bouquet task tell a player with the one box of the first day what the
// reward lets them buy: boxes up to the number it sets, named as a count, not as the next box.
TEST_F(GameData, TheBouquetThanksTellAPlayerWithOneBoxWhatTheyMayBuy) {
  ASSERT_TRUE(check().empty());
  staged_data::StagedLanguageSkin skin;
  fh::Game game("adventure");
  game.set_location("location_1");
  fh::QuestManager& quests = game.enter_town()->quest_manager();
  fh::ProductStorage& boxes = game.current_farm()->product_storage();
  boxes.load_records();
  if (boxes.box_count() == 0) boxes.add_box();
  ASSERT_EQ(boxes.box_count(), 1);
  const qq::Quest* bouquets = quests.quest_map().find("q4_bouquets");
  ASSERT_NE(bouquets, nullptr);
  qq::SubQuest* task = bouquets->find_sub_quest("bouquets");
  ASSERT_NE(task, nullptr);
  const qq::QuestDialog& dialog = *task->dialog();
  const qq::QuestDialogQuestion* question = dialog.question(dialog.size() - 1);
  ASSERT_NE(question, nullptr);
  const qq::QuestDialogAnswer& hand_in = *question->answer(0);
  ASSERT_TRUE(hand_in.dialog());
  const std::wstring thanks = hand_in.dialog()->phrase(0)->text;
  game.add_money(300);
  hand_in.do_actions(quests);
  const char* const counts[] = {"", "one", "two", "three", "four", "five"};
  ASSERT_LT(boxes.max_box_count(), 6);
  EXPECT_NE(thanks.find(L"up to " + quern::to_wstring(counts[boxes.max_box_count()]) + L" in all"), std::wstring::npos)
      << platform::wide_to_utf8(thanks);
  for (const wchar_t* next : {L"second", L"third", L"fourth", L"another"})
    EXPECT_EQ(thanks.find(next), std::wstring::npos) << platform::wide_to_utf8(thanks);
}

// The bouquet shop's first lesson hands a new player flowers of the kind "p_romashka_1": the
// shipped data must price and draw that kind, or the lesson has nothing to show.
TEST_F(GameData, TheBouquetLessonFlowerIsAShippedProduct) {
  register_managers();
  staged_data::StagedLanguageSkin skin;
  fh::Game game("adventure");
  fh::Product flower;
  flower.set_type("p_romashka_1");
  EXPECT_EQ(flower.price(), 4);
  EXPECT_NE(flower.image("p_romashka_1"), nullptr);
}

struct Planted {
  const char* file;
  const char* from;
  const char* to;
  const char* reported;
};

// One planted fault per case; the check names it.
TEST_F(GameData, TheCheckNamesEachPlantedFault) {
  const Planted cases[] = {
      {"xml/en/en.xml", "Welcome to Clover Vale! The old farm past the mill is yours now.", "",
       "location_1/q1_welcome/welcome: phrase 1 lacks texts"},
      {"xml/en/en.xml", "<answer_1 text=\"Here are eight daisies.\">", "<answer_1 text=\"\">",
       "location_1/q2_daisies/daisies: answer 1 lacks texts"},
      {"xml/en/en.xml", "%have_buttercup% of 6", "%have_buttercup% of 12",
       "location_1/q3_buttercups/buttercups: answer 2 says 12 buttercup, the question asks for 6"},
      {"xml/en/en.xml", "%have_iris% of 10 irises.", "a few.",
       "location_3/q2_caterpillars/caterpillar_irises: the question asks for iris and no text shows how many are held"},
      {"xml/en/en.xml", "%have_rose%", "%have_roses%",
       "location_4/q2_roses/roses: answer 2 counts roses, which the question does not ask for"},
      {"xml/en/en.xml", "+60 coins", "sixty coins",
       "location_1/q2_daisies/daisies: answer 1 pays 60 coins, its thanks do not say +60 coins"},
      {"xml/locations/location_1_quests.xml", "<lack_items name=\"p_romashka_1\" count=\"8\"/>",
       "<have_mark mark=\"first_days\"/>",
       "location_1/q2_daisies/daisies: every answer of the question has conditions, so none may be offered"},
      {"xml/locations/location_2_quests.xml", "<lack_items name=\"copper_key\" count=\"2\"/>", "",
       "location_2/q2_moles/moles_keys: answer 2 counts copper_key but is offered also with 2 in hand"},
      {"xml/locations/location_1_quests.xml", "<have_items name=\"buttercup\" count=\"6\"/>",
       "<have_items name=\"buttercup\" count=\"10\"/>",
       "location_1/q3_buttercups/buttercups: asks for 10 buttercup when the boxes hold at most 10"},
      {"xml/locations/location_3_quests.xml", "<phrase talker=\"smith\"/>", "<phrase talker=\"blacksmith\"/>",
       "phrase 1 has the unknown talker \"blacksmith\""},
      {"xml/bugs.xml", "<hit play_time=\"0.45\" loop=\"false\"", "<hit play_time=\"0.45\"",
       "bugs: the hit animation of aphid loops"},
      {"xml/bugs.xml", "items=\"copper_key\"", "", "no bug drops copper_key"},
      {"xml/properties.xml", "bugs=\"aphid; aphid; aphid\"", "bugs=\"aphid; ant; aphid\"",
       "location_1: wave 2 brings the unknown bug ant"},
      {"xml/properties.xml", "bouquet=\"p_romashka_1; p_romashka_1; p_romashka_1\"",
       "bouquet=\"p_romashka_1; p_romashka_1; fluff\"",
       "location_1: bouquet 1 asks for fluff, which is no flower"},
      {"xml/vegetation.xml", "product=\"p_romashka_1\"", "product=\"p_romaska_1\"",
       "plants: meadow_sprout grows the unknown product \"p_romaska_1\""},
      {"xml/locations/items.xml", "<simple_sword", "<twig_sword", "items: no simple_sword"},
      {"xml/locations/skills.xml", "<level l=\"620\"/>", "<level l=\"0\"/>",
       "skills: the experience table ends without a positive step"},
      {"xml/locations/location_2.xml", " capacity=\"12\" price=\"120\"", " capacity=\"12\"",
       "the product_storage place box_2 lacks price"},
      {"xml/locations/location_3.xml", "<obstacle position=\"24; 70\" dimensions=\"150; 96\"",
       "<obstacle position=\"0; 60\" dimensions=\"200; 540\"", "location_3: the arrival point pos_1 is blocked"},
      {"xml/locations/location_4.xml", "<obstacle position=\"24; 70\" dimensions=\"150; 96\"",
       "<obstacle position=\"0; 265\" dimensions=\"800; 20\"",
       "location_4: the ridge at 320, 215 cannot be reached from pos_2"},
      {"xml/properties_en.xml", "<miller image=\"miller\"", "<miller",
       "location_2/q1_arrival/arrival: the holder miller has no place in the town"},
      {"xml/locations/location_4_quests.xml", "<enable_buy_vegetation name=\"rose_shrub\"/>", "",
       "quests: the plant rose_arch is never to be had"},
      {"xml/locations/location_2.xml", "<well_object", "<well_object>", "xml/locations/location_2.xml: does not load"},
      {"xml/locations/location_1_quests.xml", "<enable_town name=\"location_2\"/>", "",
       "quests: the town of location_2 never opens"},
      {"xml/locations/location_4_quests.xml", "<set_mark mark=\"win\"/>", "<set_mark mark=\"won\"/>",
       "quests: the game is never won"},
  };
  for (const Planted& c : cases) {
    SCOPED_TRACE(c.reported);
    TearDown();
    SetUp();
    plant(c.file, c.from, c.to);
    const std::vector<std::string> problems = check();
    EXPECT_NE(joined(problems).find(c.reported), std::string::npos) << joined(problems);
  }
}

}  // namespace
