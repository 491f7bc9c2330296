/*
 * Writes small XML files into a scratch folder, loads them into a QuestMap and checks the tree,
 * the state kept across loads and the events raised. Loading fills quests, sub-quests and dialogs;
 * update then enables a quest once its texts are present and its conditions hold, and announces
 * its pending sub-quests. Actions run from a sub-quest and change its quest or announce others.
 * RecordingQuestEvents stands at the receiving end, so most behaviour is checked as an ordered
 * list of log lines.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "quern/loom/quests/recording_quest_events.h"
#include "src/quern/loom/quests/quest_reader.h"
#include "support/scratch_folder.h"

using namespace quests_test;

namespace {

class QuestFileTest : public ::testing::Test {
 protected:
  // The stream is a temporary that closes at the end of its statement, so the bytes are on disk
  // before the path is handed to load_xml. Binary mode keeps line ends and byte order marks as
  // given.
  std::string put(const std::string& name, const std::string& bytes) {
    const std::string path = scratch_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  test_support::ScratchFolder scratch_;
};

// One input packed with special cases: a repeated name in a list, two dialogs in one sub-quest,
// elements the reader does not know, a sub-quest without a dialog, and a quest whose sub-quests
// and conditions are spread over several elements.
const char kTown[] =
    "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
    "<quests>\n"
    " <q1 header=\"First\" enabled_sub_quests=\"b;a;b\">\n"
    "  <sub_quests>\n"
    "   <a holder=\"miller\" header=\"A\">\n"
    "    <dialog><phrase talker=\"old\" text=\"x\"/></dialog>\n"
    "    <dialog><phrase talker=\"miller\" text=\"\"/><question talker=\"miller\" text=\"?\">\n"
    "      <answer text=\"yes\"><active_if><quest_status name=\"q1\" status=\"done\"/></active_if>\n"
    "        <actions><give item=\"7\"/></actions></answer>\n"
    "     </question><stray/></dialog>\n"
    "    <actions><next_sub_quest name=\"b\"/></actions>\n"
    "   </a>\n"
    "   <b holder=\"smith\"/>\n"
    "  </sub_quests>\n"
    "  <unknown/>\n"
    " </q1>\n"
    " <q2 header=\"Second\" enabled_sub_quests=\" c ;; d; \">\n"
    "  <enable_condition><quest_status name=\"q1\" status=\"done\"/></enable_condition>\n"
    "  <enable_condition><has_coins amount=\" -12abc\" flag=\"True\"/></enable_condition>\n"
    "  <sub_quests><c/></sub_quests><sub_quests><d/></sub_quests>\n"
    " </q2>\n"
    "</quests>\n";

TEST_F(QuestFileTest, ReadsTheTreeWithNamesNarrowAndTextsWide) {
  QuestMap map;
  map.load_xml(put("town_quests.xml", kTown));
  ASSERT_EQ(map.size(), 2u);
  Quest* q1 = map.find("q1");
  ASSERT_NE(q1, nullptr);
  EXPECT_EQ(q1->owner(), &map);
  EXPECT_EQ(q1->header(), L"First");
  // A repeated name keeps its last place: "b;a;b" becomes a, b. It is not a sort, as the list of
  // q2 below shows with its empty name in the middle.
  EXPECT_EQ(q1->enabled_sub_quests(), (std::list<std::string>{"a", "b"}));
  EXPECT_EQ(q1->pending_sub_quests(), (std::list<std::string>{"a", "b"}));
  SubQuest* a = q1->find_sub_quest("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->quest(), q1);
  EXPECT_EQ(a->holder(), "miller");
  EXPECT_EQ(a->header(), L"A");
  // The last "dialog" is kept; unknown elements are skipped.
  ASSERT_EQ(a->dialog()->size(), 2);
  // Phrases and questions share one index. Entry 0 is the phrase and entry 1 the question, and
  // asking for the other kind at a valid index gives null instead of throwing.
  EXPECT_EQ(a->dialog()->phrase(0)->talker, "miller");
  EXPECT_EQ(a->dialog()->question(0), nullptr);
  QuestDialogQuestion* question = a->dialog()->question(1);
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(a->dialog()->phrase(1), nullptr);
  EXPECT_EQ(question->sub_quest(), a);
  ASSERT_EQ(question->answer_count(), 1);
  EXPECT_EQ(question->answer(0)->question(), question);
  EXPECT_EQ(question->answer(0)->text(), L"yes");
  EXPECT_EQ(question->answer(0)->active_if().front().name, "quest_status");
  EXPECT_EQ(question->answer(0)->actions().front().attributes.at("item"), "7");
  EXPECT_EQ(a->actions().front().name, "next_sub_quest");
  EXPECT_EQ(q1->find_sub_quest("b")->dialog(), nullptr);

  Quest* q2 = map.find("q2");
  // The text splits into " c ", "", " d" and " ". Blanks are trimmed, the empty name in the middle
  // stays, and the blank piece after the last semicolon is dropped.
  EXPECT_EQ(q2->enabled_sub_quests(), (std::list<std::string>{"c", "", "d"}));
  // Both sub_quests elements add to the same quest, as both enable_condition elements do; here a
  // second element does not replace the first, unlike a second dialog.
  EXPECT_EQ(q2->sub_quests().size(), 2u);
  ASSERT_EQ(q2->enable_conditions().size(), 2u);
  const Action& coins = q2->enable_conditions().back();
  // The starting values differ from the expected ones, so a getter that returned true without
  // writing its output would be noticed.
  int amount = 5;
  bool flag = true;
  std::string missing = "kept";
  EXPECT_TRUE(coins.int_attribute("amount", amount));
  // Number reading skips the leading blank and stops at the first character that is no digit, so "
  // -12abc" gives -12.
  EXPECT_EQ(amount, -12);
  EXPECT_TRUE(coins.bool_attribute("flag", flag));
  // The attribute is found, hence the true result, but "True" with a capital letter reads as
  // false.
  EXPECT_FALSE(flag);
  // A missing attribute returns false and leaves the output alone, so callers can put a default in
  // it beforehand.
  EXPECT_FALSE(coins.string_attribute("none", missing));
  EXPECT_EQ(missing, "kept");

  EXPECT_THROW(question->answer(1), std::out_of_range);
  // EXPECT_THROW compares only the type; the message is part of the expected behaviour too, so it
  // is caught and compared by hand. Index 2 is one past the last entry.
  try {
    a->dialog()->phrase(2);
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
  }
}

// Pins which empty pieces survive: one at the start or between two semicolons is kept as an empty
// name, while one after the last semicolon is dropped, even when it consists of blanks.
TEST(QuestNamesTest, SplitsAtSemicolons) {
  const struct {
    const char* text;
    std::list<std::string> names;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a;", {"a"}},
      {"a;\t\n b ;c", {"a", "b", "c"}},
      {"a;;b", {"a", "", "b"}},
      {";a", {"", "a"}},
      {"a; ", {"a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_sub_quest_names(c.text), c.names) << c.text;
}

// Neither an absent file nor one with another root element throws or clears the map: the quest
// from the first load must still be the only one.
TEST_F(QuestFileTest, MissingFileOrNoQuestsElementLeavesTheMap) {
  QuestMap map;
  map.load_xml(put("one.xml", "<quests><q/></quests>"));
  map.load_xml(scratch_ / "absent.xml");
  map.load_xml(put("other.xml", "<other><z/></other>"));
  ASSERT_EQ(map.size(), 1u);
  EXPECT_NE(map.find("q"), nullptr);
}

TEST_F(QuestFileTest, ALaterQuestOfOneNameTakesTheState) {
  QuestMap map;
  map.load_xml(put("first.xml", "<quests><q header=\"old\" enabled_sub_quests=\"a;b\"><sub_quests><a/><b/></sub_quests></q>"
                                "<p enabled_sub_quests=\"a\"/></quests>"));
  // State as play would leave it: q is done and enabled with only b still pending, and p is
  // enabled with nothing pending. The second file then brings both quests again, q with the same
  // name list and p with a different one.
  map.find("q")->set_status(1);
  map.find("q")->set_enabled(true);
  map.find("q")->set_pending_sub_quests({"b"});
  map.find("p")->set_pending_sub_quests({});
  map.find("p")->set_enabled(true);
  map.load_xml(put("second.xml", "<quests><q header=\"new\" enabled_sub_quests=\"a;b\"><sub_quests><c/></sub_quests></q>"
                                 "<p enabled_sub_quests=\"b\"/></quests>"));
  Quest* q = map.find("q");
  EXPECT_TRUE(q->enabled());
  EXPECT_EQ(q->status(), 1);
  EXPECT_EQ(q->header(), L"new");
  // Sub-quests come from the new element alone and are not merged: a and b are gone and only c is
  // left.
  EXPECT_EQ(q->sub_quests().size(), 1u);
  EXPECT_NE(q->find_sub_quest("c"), nullptr);
  // Both files list "a;b" for q, so the pending list from before the load is carried over instead
  // of starting again with a and b.
  EXPECT_EQ(q->pending_sub_quests(), (std::list<std::string>{"b"}));
  // Within one file the later element wins as well.
  map.load_xml(put("third.xml", "<quests><r header=\"one\"/><r header=\"two\"/></quests>"));
  EXPECT_EQ(map.find("r")->header(), L"two");
  // Different name lists: the file's pending list stays.
  EXPECT_EQ(map.find("p")->pending_sub_quests(), (std::list<std::string>{"b"}));
  // Only the pending list depends on equal name lists; the enabled flag is carried over for p as
  // well.
  EXPECT_TRUE(map.find("p")->enabled());
}

TEST_F(QuestFileTest, UpdateWaitsForTextsAndConditions) {
  QuestMap map;
  map.load_xml(put("t.xml", kTown));
  RecordingQuestEvents events;
  map.update(events);
  // q1's first dialog phrase is empty; q2 waits for q1 to be done.
  EXPECT_FALSE(map.find("q1")->enabled());
  // The log is empty, without even a "check has_coins": the first condition of q2 fails, and the
  // second is then not asked.
  EXPECT_EQ(events.log, (std::vector<std::string>{}));
  // Fills the one text that kept q1 back. Its conditions are empty, so the next update may enable
  // it.
  map.find("q1")->find_sub_quest("a")->dialog()->phrase(0)->text = L"hello";
  map.update(events);
  // The quest is announced before its sub-quests, which follow in list order. Announcing them
  // empties the pending list, so later updates do not repeat them.
  EXPECT_EQ(events.log, (std::vector<std::string>{"quest q1", "enable a", "enable b"}));
  EXPECT_TRUE(map.find("q1")->pending_sub_quests().empty());
  events.log.clear();
  map.find("q1")->set_status(1);
  map.update(events);
  // With q1 done the first condition of q2 holds and the second reaches the events object, which
  // answers false until the name is put into true_conditions.
  EXPECT_EQ(events.log, (std::vector<std::string>{"check has_coins"}));
  events.true_conditions.insert("has_coins");
  events.log.clear();
  map.update(events);
  // The pending "" names no sub-quest and is skipped.
  EXPECT_EQ(events.log, (std::vector<std::string>{"check has_coins", "quest q2", "enable c", "enable d"}));
}

// The question has its text, but no answers. Such a dialog could not be finished by choosing one,
// and the quest stays disabled without any event.
TEST_F(QuestFileTest, AQuestionWithoutAnswersCountsAsMissingTexts) {
  QuestMap map;
  map.load_xml(put("t.xml", "<quests><q enabled_sub_quests=\"s\"><sub_quests><s><dialog>"
                            "<question text=\"?\"/></dialog></s></sub_quests></q></quests>"));
  RecordingQuestEvents events;
  map.update(events);
  EXPECT_FALSE(map.find("q")->enabled());
  EXPECT_TRUE(events.log.empty());
}

TEST_F(QuestFileTest, QuestStatusSeesOnlyTheSameMap) {
  QuestMap town1;
  QuestMap town2;
  town1.load_xml(put("1.xml", "<quests><q/></quests>"));
  town2.load_xml(put("2.xml", "<quests><done/></quests>"));
  // The quest is done in the second town only, so a lookup reaching beyond the own map would turn
  // the first case true.
  town2.find("done")->set_status(1);
  const struct {
    const char* name;
    const char* status;
    bool result;
  } cases[] = {{"done", "done", false}, {"q", "none", true}, {"q", "done", false}, {"q", "open", false}};
  for (const auto& c : cases) {
    // The return value tells whether the condition is a quest_status at all, and the truth of it
    // goes to result. An unknown quest is therefore a recognised condition that is false, while
    // the name "other" is refused.
    Action condition{"quest_status", {{"name", c.name}, {"status", c.status}}};
    bool result = false;
    EXPECT_TRUE(town1.find("q")->check_quest_status(condition, result));
    EXPECT_EQ(result, c.result) << c.name << " " << c.status;
  }
  bool result = false;
  EXPECT_FALSE(town1.find("q")->check_quest_status(Action{"other", {}}, result));
}

// Runs single actions from sub-quest a of a quest that also holds b, so an action can name itself,
// its neighbour or nobody.
class BuiltinActionTest : public QuestFileTest {
 protected:
  void SetUp() override {
    map_.load_xml(put("t.xml", "<quests><q><sub_quests><a/><b/></sub_quests></q></quests>"));
    // A plain pointer into the map. Loading another quest named q replaces its sub-quests, so a
    // test that does so must look a up again instead of using a_.
    a_ = map_.find("q")->find_sub_quest("a");
  }
  // Clears the log first, so the result holds the lines of this one action, and requires that the
  // action is recognised as built in.
  std::vector<std::string> run(const Action& action) {
    events_.log.clear();
    EXPECT_TRUE(a_->apply_builtin_action(events_, action));
    return events_.log;
  }
  QuestMap map_;
  SubQuest* a_ = nullptr;
  RecordingQuestEvents events_;
};

TEST_F(BuiltinActionTest, ActionsAnnounceTheirSubQuests) {
  using Log = std::vector<std::string>;
  EXPECT_EQ(run({"enable_sub_quest", {{"name", "b"}}}), Log{"enable b"});
  // An unknown name is still a handled action: it returns true but announces nothing.
  EXPECT_EQ(run({"enable_sub_quest", {{"name", "zz"}}}), Log{});
  // An empty name means the acting sub-quest itself. A missing name attribute is a different case
  // and does nothing.
  EXPECT_EQ(run({"disable_sub_quest", {{"name", ""}}}), Log{"disable a"});
  EXPECT_EQ(run({"disable_sub_quest", {}}), Log{});
  // The named sub-quest is enabled before the acting one is disabled. Only open_next_sub_quest
  // marks the target as started, which the check before and after it shows.
  EXPECT_EQ(run({"next_sub_quest", {{"name", "b"}}}), (Log{"enable b", "disable a"}));
  EXPECT_FALSE(a_->quest()->find_sub_quest("b")->started());
  // The acting sub-quest is closed even when the target does not exist.
  EXPECT_EQ(run({"open_next_sub_quest", {{"name", "zz"}}}), Log{"disable a"});
  EXPECT_EQ(run({"open_next_sub_quest", {{"name", "b"}}}), (Log{"enable b", "disable a"}));
  EXPECT_TRUE(a_->quest()->find_sub_quest("b")->started());
  // Finishing the quest also disables the acting sub-quest; going back to "none" sets the status
  // to 0 without an event, and an unknown word leaves it there.
  EXPECT_EQ(run({"set_quest_status", {{"status", "done"}}}), Log{"disable a"});
  EXPECT_EQ(a_->quest()->status(), 1);
  EXPECT_EQ(run({"set_quest_status", {{"status", "none"}}}), Log{});
  EXPECT_EQ(a_->quest()->status(), 0);
  EXPECT_EQ(run({"set_quest_status", {{"status", "odd"}}}), Log{});
  EXPECT_EQ(a_->quest()->status(), 0);
  events_.log.clear();
  // An action that is not built in returns false and leaves no trace, so the caller knows to pass
  // it on.
  EXPECT_FALSE(a_->apply_builtin_action(events_, Action{"give", {}}));
  EXPECT_TRUE(events_.log.empty());
}

TEST_F(BuiltinActionTest, SetDetailKeepsWhatTheCodePageHolds) {
  // UTF-8: a Cyrillic letter, a Latin one and a letter outside windows-1251.
  map_.load_xml(put("d.xml", "\xEF\xBB\xBF<quests><q><sub_quests><a><actions>"
                             "<set_detail text=\"\xD0\x9F" "a\xE4\xB8\x80\"/></actions></a></sub_quests></q></quests>"));
  SubQuest* a = map_.find("q")->find_sub_quest("a");
  a->do_actions(events_);
  // The Cyrillic letter and the Latin one survive, and the third becomes a question mark. The
  // literal is split because the letter a would otherwise be read as part of the hex escape.
  EXPECT_EQ(map_.find("q")->detail(), L"\x041F" L"a?");
  EXPECT_TRUE(events_.log.empty());
}

TEST_F(BuiltinActionTest, AnActingSubQuestOutsideItsQuestIsNotAnnounced) {
  // Belongs to q by its pointer but was not added to it, so q cannot find it by name.
  SubQuest stray(map_.find("q"), "stray");
  EXPECT_TRUE(stray.apply_builtin_action(events_, Action{"next_sub_quest", {{"name", "b"}}}));
  EXPECT_TRUE(stray.apply_builtin_action(events_, Action{"disable_sub_quest", {{"name", ""}}}));
  // The target b is announced as usual; neither action produces a "disable stray" line.
  EXPECT_EQ(events_.log, std::vector<std::string>{"enable b"});
}

TEST_F(QuestFileTest, ActionsRunOnceInOrderBuiltinsFirst) {
  QuestMap map;
  map.load_xml(put("t.xml", "<quests><q><sub_quests><a><actions><give/><enable_sub_quest name=\"b\"/><give/>"
                            "<disable_sub_quest/></actions></a><b/></sub_quests></q></quests>"));
  RecordingQuestEvents events;
  map.find("q")->find_sub_quest("a")->do_actions(events);
  // Each action is tried as a built-in in its turn, not all built-ins ahead of the rest: "enable
  // b" stands between the two gives. The nameless disable at the end leaves no line.
  EXPECT_EQ(events.log, (std::vector<std::string>{"action give", "enable b", "action give"}));
}

TEST_F(QuestFileTest, AllDoneIgnoresOpenAllLocationsAndQuestsWithoutSubQuests) {
  QuestMap map;
  EXPECT_TRUE(map.all_done());
  map.load_xml(put("t.xml", "<quests><open_all_locations enabled_sub_quests=\"a\"/><plain/></quests>"));
  // The first quest is passed over for its name although it lists a sub-quest, and the second
  // because it lists none. Neither has been set to done.
  EXPECT_TRUE(map.all_done());
  map.load_xml(put("u.xml", "<quests><q enabled_sub_quests=\"a\"/></quests>"));
  // A name in enabled_sub_quests is enough to make a quest count, even though no sub-quest of that
  // name was loaded.
  EXPECT_FALSE(map.all_done());
  map.find("q")->set_status(1);
  EXPECT_TRUE(map.all_done());
}

TEST(QuestListsTest, AddAndRemoveEnabledSubQuests) {
  Quest quest(nullptr, "q");
  quest.add_enabled_sub_quest("a");
  quest.add_enabled_sub_quest("b");
  quest.add_enabled_sub_quest("a");
  // Adding a name again moves it to the end instead of storing it twice.
  EXPECT_EQ(quest.enabled_sub_quests(), (std::list<std::string>{"b", "a"}));
  quest.remove_enabled_sub_quest("b");
  EXPECT_EQ(quest.enabled_sub_quests(), std::list<std::string>{"a"});
  // Adding and removing keep the pending list in step with the enabled one.
  EXPECT_EQ(quest.pending_sub_quests(), std::list<std::string>{"a"});
}

}  // namespace
