#pragma once
// Readers of the quest file's elements into the quest tree.
#include <boost/shared_ptr.hpp>

#include "src/quern/loom/quests/quest.h"
#include "src/quern/loom/xml_node.h"

namespace quern::loom::quests {

boost::shared_ptr<Quest> read_quest(const xml::Node& element, QuestMap* map);
boost::shared_ptr<SubQuest> read_sub_quest(const xml::Node& element, Quest* quest);
boost::shared_ptr<QuestDialog> read_dialog(const xml::Node& element, SubQuest* sub_quest);
QuestDialogPhrase read_phrase(const xml::Node& element);
boost::shared_ptr<QuestDialogQuestion> read_question(const xml::Node& element, SubQuest* sub_quest);
boost::shared_ptr<QuestDialogAnswer> read_answer(const xml::Node& element, QuestDialogQuestion* question);
void read_action(const xml::Node& element, Action& action);

// Names separated by ";": blanks and control characters after each ";" are skipped, every
// piece is trimmed, empty pieces between two separators stay, nothing follows a final ";".
std::list<std::string> split_sub_quest_names(const std::string& text);

}  // namespace quern::loom::quests
