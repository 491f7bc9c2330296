// The saved form of a town's quest tree, against hand-typed bytes.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <sstream>
#include <stdexcept>
#include <string>

#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "quern/quern_test_support.h"
#include "src/quern/loom/quests/quest.h"
#include "src/quern/loom/quests/quest_dialog.h"

namespace {

using namespace quern::loom::quests;

// Goes through an unsigned value so that shifting is well defined for negative numbers, and does
// not depend on the byte order of the machine: -2 becomes FE FF FF FF.
std::string le32(int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}
// A byte count followed by the bytes, with no terminator.
std::string str(const std::string& text) { return le32(static_cast<int32_t>(text.size())) + text; }
// ASCII only: each letter as one UTF-16 unit.
std::string wstr(const std::string& text) {
  // The count is in UTF-16 units, not bytes: "H" gives the word 1 and then two bytes, 48 00.
  std::string out = le32(static_cast<int32_t>(text.size()));
  for (char c : text) out += std::string(1, c) + std::string(1, '\0');
  return out;
}
std::string byte(int value) { return std::string(1, static_cast<char>(value)); }

std::string record_of(const QuestMap& map) {
  std::stringbuf sink(std::ios::out | std::ios::binary);
  quern::io::OStream out(&sink);
  map.write(out);
  return sink.str();
}

// The map is changed in place and not returned, because the quests in it point back to their
// owner.
void read_into(QuestMap& map, const std::string& bytes) {
  std::stringbuf source(bytes, std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  map.read(in);
}

// A quest record around the given sub-quest records; no conditions, no name lists.
std::string quest_record(const std::string& name, int status, int sub_quests, const std::string& sub_quest_bytes) {
  // Field order: version, name, two wide texts, the enabled flag, status, the counts of conditions
  // and of two name lists, then the sub-quests. A change to the saved form must be followed here.
  return le32(0) + str(name) + wstr("") + wstr("") + byte(0) + le32(status) + le32(0) + le32(0) + le32(0) +
         le32(sub_quests) + sub_quest_bytes;
}

TEST(QuestRecordsTest, AnEmptyMapIsTwoZeroWords) {
  // The two words are the version and the number of quests.
  EXPECT_EQ(record_of(QuestMap()), std::string(8, '\0'));
}

TEST(QuestRecordsTest, TheTreeIsWrittenWithoutDialogTextsAndReadBackWithItsOwners) {
  QuestMap map;
  auto quest = boost::make_shared<Quest>(&map, "q");
  quest->set_header(L"H");
  quest->set_enabled(true);
  quest->set_status(1);
  quest->add_enable_condition(Action{"has", {{"a", "1"}}});
  quest->set_enabled_sub_quests({"s"});
  // Parents own children through shared pointers, while children hold plain pointers back. The
  // quest must therefore outlive its use by the sub-quest.
  auto with_dialog = boost::make_shared<SubQuest>(quest.get(), "s");
  with_dialog->set_holder("m");
  auto dialog = boost::make_shared<QuestDialog>();
  dialog->add_phrase(QuestDialogPhrase{"t", L"Hello"});
  with_dialog->set_dialog(dialog);
  quest->add_sub_quest(with_dialog);
  auto without = boost::make_shared<SubQuest>(quest.get(), "r");
  without->add_action(Action{"go", {}});
  quest->add_sub_quest(without);
  map["q"] = quest;

  // Version, name, number of attributes, then key and value of each.
  const std::string action = le32(0) + str("has") + le32(1) + str("a") + str("1");
  // The last byte tells whether a dialog follows; here none does.
  const std::string sub_r = le32(0) + str("r") + wstr("") + str("") + le32(1) + le32(0) + str("go") + le32(0) + byte(0);
  const std::string sub_s = le32(0) + str("s") + wstr("") + str("m") + le32(0) + byte(1) +
                            // the dialog, its one entry: a phrase of version 1 and no question
                            le32(0) + le32(1) + le32(0) + byte(1) + le32(1) + le32(1) + "t" + byte(0);
  // Sub-quests are written in name order: r comes before s although s was added first.
  const std::string expected = le32(0) + le32(1) + le32(0) + str("q") + wstr("H") + wstr("") + byte(1) + le32(1) +
                               le32(1) + action + le32(1) + str("s") + le32(0) + le32(2) + sub_r + sub_s;
  ASSERT_EQ(record_of(map), expected);

  QuestMap read;
  // Reading must replace the content of the map, not add to it, so this quest has to be gone
  // afterwards.
  read["stale"] = boost::make_shared<Quest>(&read, "stale");
  const std::string log = quern_test::main_log_text_of([&] { read_into(read, expected); });
  // Reading logs a line for each quest with its state; status 1 appears as "done".
  EXPECT_NE(log.find("q done\n"), std::string::npos) << log;
  ASSERT_EQ(read.size(), 1u);
  Quest* q = read.find("q");
  ASSERT_NE(q, nullptr);
  // Owners are not in the bytes. They are set again while reading and must point to the new map,
  // not to the one that was written.
  EXPECT_EQ(q->owner(), &read);
  EXPECT_EQ(q->header(), L"H");
  EXPECT_TRUE(q->enabled());
  EXPECT_EQ(q->status(), 1);
  ASSERT_EQ(q->enable_conditions().size(), 1u);
  EXPECT_EQ(q->enable_conditions().front().attributes, (std::map<std::string, std::string>{{"a", "1"}}));
  EXPECT_EQ(q->enabled_sub_quests(), std::list<std::string>{"s"});
  SubQuest* s = q->find_sub_quest("s");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->quest(), q);
  EXPECT_EQ(s->holder(), "m");
  EXPECT_FALSE(s->started());
  ASSERT_TRUE(s->dialog());
  ASSERT_NE(s->dialog()->phrase(0), nullptr);
  EXPECT_EQ(s->dialog()->phrase(0)->talker, "t");
  // "Hello" was not saved, so the phrase comes back with its talker and an empty text until a text
  // file is loaded.
  EXPECT_EQ(s->dialog()->phrase(0)->text, L"");
  ASSERT_NE(q->find_sub_quest("r"), nullptr);
  EXPECT_EQ(q->find_sub_quest("r")->actions().front().name, "go");
  // Writing the copy again gives the same bytes, which covers fields not checked one by one above.
  EXPECT_EQ(record_of(read), expected);
}

TEST(QuestRecordsTest, OlderDialogsKeepTheirTextsUntilWrittenAgain) {
  // A phrase, then a question whose one answer opens a nested dialog of one question.
  const std::string nested = le32(0) + le32(1) + le32(0) + byte(0) + byte(1) + le32(0) + le32(1) + str("u") + le32(0);
  // Builds the same dialog in both forms. Talker records and answers of version 0 carry a text,
  // those of version 1 leave it out; everything around them is equal.
  const auto dialog = [&](bool old) {
    const std::string phrase = old ? le32(0) + str("t") + wstr("Hi") : le32(1) + str("t");
    const std::string question = old ? le32(0) + str("t") + wstr("Q?") : le32(1) + str("t");
    const std::string answer = (old ? le32(0) + wstr("Yes") : le32(1)) + byte(1) + nested + le32(0) + le32(0);
    return le32(0) + le32(2) + le32(0) + byte(1) + phrase + byte(0) + le32(0) + byte(0) + byte(1) + le32(0) + question +
           le32(1) + answer;
  };
  const auto map_bytes = [&](bool old) {
    const std::string sub = le32(0) + str("s") + wstr("") + str("") + le32(0) + byte(1) + dialog(old);
    return le32(0) + le32(1) + quest_record("q", 0, 1, sub);
  };

  QuestMap map;
  const std::string log = quern_test::main_log_text_of([&] { read_into(map, map_bytes(true)); });
  // Status 0 is logged as "in progress".
  EXPECT_NE(log.find("q in progress\n"), std::string::npos) << log;
  SubQuest* s = map.find("q")->find_sub_quest("s");
  ASSERT_NE(s, nullptr);
  const QuestDialog& d = *s->dialog();
  EXPECT_EQ(d.phrase(0)->text, L"Hi");
  QuestDialogQuestion* question = d.question(1);
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->text(), L"Q?");
  EXPECT_EQ(question->sub_quest(), s);
  ASSERT_EQ(question->answer_count(), 1);
  const QuestDialogAnswer& yes = *question->answer(0);
  EXPECT_EQ(yes.text(), L"Yes");
  EXPECT_EQ(yes.question(), question);
  ASSERT_TRUE(yes.dialog());
  // The sub-quest pointer has to reach questions at every depth, here one inside an answer's
  // dialog, since it is not stored in the record.
  EXPECT_EQ(yes.dialog()->question(0)->sub_quest(), s);
  EXPECT_EQ(yes.dialog()->question(0)->talker(), "u");

  // Texts read from the old form are in memory, yet writing uses version 1 and drops them, so the
  // result equals the new form byte for byte.
  EXPECT_EQ(record_of(map), map_bytes(false));
}

TEST(QuestRecordsTest, ListsTakeTheExtraCountMarkAndNegativeCountsAreRefused) {
  // The first name list starts with the mark -2, after which the real count 1 follows; the
  // condition count before it and the list after it are plain.
  const std::string escaped = le32(0) + str("q") + wstr("") + wstr("") + byte(0) + le32(0) + le32(0) +
                              le32(-2) + le32(1) + str("a") + le32(0) + le32(0);
  QuestMap map;
  read_into(map, le32(0) + le32(1) + escaped);
  EXPECT_EQ(map.find("q")->enabled_sub_quests(), std::list<std::string>{"a"});

  // Every input must end in an exception. The cut one stops after 20 bytes: version 4, name 5, two
  // empty texts 8 and the flag 1 make 18, so only half of the status word is left.
  for (const std::string& bytes : {le32(0) + le32(-1), le32(0) + le32(1) + quest_record("q", 0, -2, ""),
                                   le32(0) + le32(1) + quest_record("q", 0, 0, "").substr(0, 20),
                                   // A quest is in progress (0) or done (1).
                                   le32(0) + le32(1) + quest_record("q", 2, 0, ""),
                                   le32(0) + le32(1) + quest_record("q", -1, 0, "")}) {
    QuestMap damaged;
    EXPECT_THROW(read_into(damaged, bytes), std::runtime_error);
  }
}

}  // namespace
