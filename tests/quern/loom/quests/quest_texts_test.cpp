/*
 * Loads quests whose dialogs have few texts, fills them from a language file and then plays the
 * dialogs. Texts are matched by quest and sub-quest name and by position inside a dialog, and
 * update enables the quest only once they are in. DialogPlayer keeps a stack of open dialogs and
 * drives show_entry and do_actions, so the log shows the order in which phrases, questions and
 * actions arrive.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "quern/loom/quests/recording_quest_events.h"
#include "support/scratch_folder.h"

using namespace quests_test;

namespace {

std::string put_file(const test_support::ScratchFolder& scratch, const std::string& name, const std::string& bytes) {
  const std::string path = scratch / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// The outer dialog has entries 0 to 3: phrase, question, phrase, question. The second answer of
// the first question opens a nested dialog, and only the phrase at entry 2 brings a text of its
// own.
const char kQuests[] =
    "<quests><q enabled_sub_quests=\"s\"><sub_quests><s><dialog>\n"
    " <phrase talker=\"p1\"/>\n"
    " <question talker=\"k\"><answer/><answer><dialog><phrase talker=\"n1\"/><question talker=\"nq\"><answer/></question>"
    "</dialog><actions><give/></actions></answer></question>\n"
    " <phrase talker=\"p3\" text=\"file\"/>\n"
    " <question talker=\"k2\"><answer/></question>\n"
    "</dialog><actions><close/></actions></s></sub_quests></q></quests>";

// Phrases and answers are numbered from 1, while a question element has no number. The texts of a
// nested dialog stand directly inside the answer that opens it.
const char kLanguage[] =
    "<root><quests><town><quests><q header=\"Q\"><sub_quests><s header=\"S\"><dialog>\n"
    " <phrase_1 text=\"first\"/>\n"
    " <question text=\"ask\"><answer_1 text=\"one\"/><answer_2 text=\"two\">\n"
    "   <phrase_1 text=\"nested\"/><question text=\"again\"><answer_1 text=\"n-one\"/></question></answer_2>\n"
    " </question>\n"
    "</dialog></s></sub_quests></q></quests></town></quests></root>";

TEST(QuestTextsTest, ReadsTextsByEntryPositionAndSharesQuestionTexts) {
  test_support::ScratchFolder scratch;
  QuestMap map;
  map.load_xml(put_file(scratch, "q.xml", kQuests));
  RecordingQuestEvents events;
  map.update(events);
  // Empty texts hold the quest back, and this first update leaves no log line either, as the full
  // log at the end shows.
  EXPECT_FALSE(map.find("q")->enabled());

  EXPECT_FALSE(map.load_texts(scratch / "absent.xml", "root/quests/town"));
  ASSERT_TRUE(map.load_texts(put_file(scratch, "lang.xml", kLanguage), "root/quests/town"));
  Quest* q = map.find("q");
  EXPECT_EQ(q->header(), L"Q");
  SubQuest* s = q->find_sub_quest("s");
  EXPECT_EQ(s->header(), L"S");
  const QuestDialog& dialog = *s->dialog();
  // The number is the entry position plus one, counting questions too: entry 0 reads phrase_1, and
  // entry 2 would read phrase_3, not phrase_2.
  EXPECT_EQ(dialog.phrase(0)->text, L"first");
  EXPECT_EQ(dialog.phrase(2)->text, L"file");  // no /phrase_3: the file's text stays
  // Both questions of the dialog read the same question element, so they end up with equal texts.
  for (int i : {1, 3}) {
    EXPECT_EQ(dialog.question(i)->text(), L"ask");
    EXPECT_EQ(dialog.question(i)->answer(0)->text(), L"one");
  }
  // Numbering starts again at 1 inside the nested dialog.
  const QuestDialog& nested = *dialog.question(1)->answer(1)->dialog();
  EXPECT_EQ(dialog.question(1)->answer(1)->text(), L"two");
  EXPECT_EQ(nested.phrase(0)->text, L"nested");
  EXPECT_EQ(nested.question(1)->text(), L"again");
  EXPECT_EQ(nested.question(1)->answer(0)->text(), L"n-one");

  map.update(events);
  EXPECT_EQ(events.log, (std::vector<std::string>{"quest q", "enable s"}));
}

TEST(QuestTextsTest, AnEmptyBaseStartsAtQuests) {
  test_support::ScratchFolder scratch;
  QuestMap map;
  map.load_xml(put_file(scratch, "q.xml", "<quests><q/></quests>"));
  // With no base path the search begins at the root, which must then be the quests element itself.
  ASSERT_TRUE(map.load_texts(put_file(scratch, "l.xml", "<quests><q header=\"top\"/></quests>"), ""));
  EXPECT_EQ(map.find("q")->header(), L"top");
}

// Walks a dialog the way the quest dialog screen does: pages of entries, answers chosen by index.
class DialogPlayer {
 public:
  // Shows the first entry at once, so constructing a player already writes to the log. The
  // sub-quest must have a dialog.
  DialogPlayer(SubQuest& sub_quest, RecordingQuestEvents& events) : sub_quest_(sub_quest), events_(events) {
    pages_.push_back({sub_quest.dialog().get(), 0});
    show_();
  }
  // There is no range check here: show_entry ignores an index past the end.
  void forward() {
    ++pages_.back().index;
    show_();
  }
  void ok() {
    sub_quest_.do_actions(events_);
    closed = true;
  }
  void choose(int answer_index) {
    // This reference points into pages_ and must not be used once a page is pushed or popped. The
    // answer belongs to its dialog and stays valid.
    const Page& page = pages_.back();
    QuestDialogAnswer& answer = *page.dialog->question(page.index)->answer(answer_index);
    answer.do_actions(events_);
    // An answer with a dialog that has entries opens it as a new page. Without one, the choice
    // ends the sub-quest on the first page and returns to the parent on a deeper page. An empty
    // dialog counts as none.
    if (answer.dialog() && answer.dialog()->size() > 0) {
      pages_.push_back({answer.dialog().get(), 0});
    } else if (pages_.size() == 1) {
      sub_quest_.do_actions(events_);
      closed = true;
      return;
    } else {
      // The parent page kept its index, so the question that led here is shown again.
      pages_.pop_back();
    }
    show_();
  }
  bool closed = false;

 private:
  struct Page {
    QuestDialog* dialog;
    int index;
  };
  void show_() { pages_.back().dialog->show_entry(events_, pages_.back().index); }
  SubQuest& sub_quest_;
  RecordingQuestEvents& events_;
  // The last element is the visible page. It holds at least one page from construction on, because
  // the first is not popped.
  std::vector<Page> pages_;
};

TEST(QuestDialogTest, PlayingRunsAnswerActionsThenTheSubQuestsAndNestedDialogsReturn) {
  test_support::ScratchFolder scratch;
  QuestMap map;
  map.load_xml(put_file(scratch, "q.xml", kQuests));
  SubQuest& s = *map.find("q")->find_sub_quest("s");
  RecordingQuestEvents events;
  DialogPlayer player(s, events);
  player.forward();
  // The answer's action runs before the nested dialog appears, hence "action give" ahead of
  // "phrase n1".
  player.choose(1);  // into the nested dialog
  player.forward();
  player.choose(0);  // back to the parent's question
  player.choose(0);  // final on the top page
  EXPECT_TRUE(player.closed);
  EXPECT_EQ(events.log, (std::vector<std::string>{"phrase p1", "question k", "action give", "phrase n1", "question nq",
                                                  "question k", "action close"}));
}

TEST(QuestDialogTest, ShowEntryIgnoresIndicesPastTheEndAndEmptyEntries) {
  QuestDialog dialog;
  dialog.add_phrase(QuestDialogPhrase{"a", L"x"});
  dialog.add_question(boost::shared_ptr<QuestDialogQuestion>());
  RecordingQuestEvents events;
  // Indices -1 and 2 lie outside, and 1 holds an empty pointer instead of a question; only 0 shows
  // something.
  for (int i : {-1, 0, 1, 2}) dialog.show_entry(events, i);
  EXPECT_EQ(events.log, std::vector<std::string>{"phrase a"});
}

TEST(QuestDialogTest, AnswersAreOfferedWhenTheirConditionsHold) {
  test_support::ScratchFolder scratch;
  QuestMap map;
  map.load_xml(put_file(scratch, "q.xml",
                        "<quests><q><sub_quests><s><dialog><question><answer/>"
                        "<answer><active_if><quest_status name=\"q\" status=\"none\"/><rich/></active_if></answer>"
                        "<answer><active_if><quest_status name=\"q\" status=\"open\"/></active_if></answer>"
                        "</question></dialog></s></sub_quests></q></quests>"));
  const QuestDialogQuestion& question = *map.find("q")->find_sub_quest("s")->dialog()->question(0);
  RecordingQuestEvents events;
  EXPECT_TRUE(question.answer(0)->is_active(events));
  // The quest_status condition holds and is settled without the events object; "rich" is asked
  // there, and all conditions must be true.
  EXPECT_FALSE(question.answer(1)->is_active(events));
  events.true_conditions.insert("rich");
  EXPECT_TRUE(question.answer(1)->is_active(events));
  EXPECT_FALSE(question.answer(2)->is_active(events));
  // Both lines come from the second answer, which was asked twice. The third fails on its quest
  // status and asks nothing.
  EXPECT_EQ(events.log, (std::vector<std::string>{"check rich", "check rich"}));
}

}  // namespace
