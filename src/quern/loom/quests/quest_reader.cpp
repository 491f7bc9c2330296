/*
 * Builds the quests of a map from an XML file. QuestMap::load_xml takes the children of the
 * "quests" element and reads each downwards through sub-quests, dialogs, questions and answers;
 * answers may hold dialogs again, so the reading is recursive. Quests, sub-quests and actions are
 * named by their element names, while inside them only the expected child elements are read and
 * others are passed over. Each parent is made before its children, which keep plain pointers back
 * to it and so must not be used after it is gone.
 */
#include "src/quern/loom/quests/quest_reader.h"

#include "q/text.h"
#include "src/quern/loom/xml_node_reader.h"

namespace quern::loom::quests {

namespace quest_reader_helpers {

std::string narrow(const std::wstring& text) {
  std::string out;
  if (!text.empty()) to_narrow(text.c_str(), static_cast<int>(text.size()), out);
  return out;
}

// False means the attribute is missing and `value` is untouched; a present but empty attribute
// gives true and empty text.
bool narrow_attribute(const xml::Node& element, const std::string& name, std::string& value) {
  const xml::Attribute* attribute = element.find_attribute(name);
  if (!attribute) return false;
  value = narrow(attribute->value());
  return true;
}

bool wide_attribute(const xml::Node& element, const std::string& name, std::wstring& value) {
  const xml::Attribute* attribute = element.find_attribute(name);
  if (!attribute) return false;
  value = attribute->value();
  return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace quest_reader_helpers

// Splits at semicolons and trims each name: " a ; b;;c" gives "a", "b", an empty name and "c". A
// semicolon at the very end adds no name.
std::list<std::string> split_sub_quest_names(const std::string& text) {
  using quest_reader_helpers::is_blank;
  std::list<std::string> names;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find(';', start);
    const size_t stop = end == std::string::npos ? text.size() : end;
    size_t first = start;
    while (first < stop && is_blank(text[first])) ++first;
    size_t last = stop;
    while (last > first && is_blank(text[last - 1])) --last;
    names.push_back(text.substr(first, last - first));
    if (end == std::string::npos) break;
    // Skips line breaks and other control characters as well as blanks. The cast matters where
    // char is signed: letters above 127 would be negative and be skipped too.
    start = end + 1;
    while (start < text.size() && static_cast<unsigned char>(text[start]) <= 32) ++start;
  }
  return names;
}

void read_action(const xml::Node& element, Action& action) {
  // Clearing first keeps attributes of an earlier read out of a reused action.
  action.attributes.clear();
  action.name = element.name;
  for (const auto& named : element.attributes) {
    action.attributes[named.first] = quest_reader_helpers::narrow(named.second.value());
  }
}

namespace quest_reader_helpers {
// Each direct child becomes one action, passed to `add` in file order. The same shape serves
// conditions, which are stored as actions too.
template <typename Add>
void read_actions(const xml::Node& block, Add add) {
  for (const xml::NodePtr& child : block.children) {
    Action action;
    read_action(*child, action);
    add(action);
  }
}
}  // namespace quest_reader_helpers

QuestDialogPhrase read_phrase(const xml::Node& element) {
  QuestDialogPhrase phrase;
  quest_reader_helpers::narrow_attribute(element, "talker", phrase.talker);
  quest_reader_helpers::wide_attribute(element, "text", phrase.text);
  return phrase;
}

boost::shared_ptr<QuestDialogAnswer> read_answer(const xml::Node& element, QuestDialogQuestion* question) {
  std::wstring text;
  quest_reader_helpers::wide_attribute(element, "text", text);
  boost::shared_ptr<QuestDialogAnswer> answer(new QuestDialogAnswer(question, text));
  for (const xml::NodePtr& child : element.children) {
    if (child->name == "active_if") {
      // Several "active_if" or "actions" blocks add up, whereas a later "dialog" replaces an
      // earlier one.
      quest_reader_helpers::read_actions(*child, [&](const Action& a) { answer->add_active_if(a); });
    } else if (child->name == "dialog") {
      // The nested dialog gets the same sub-quest, so built-in actions of its answers act on that
      // one.
      answer->set_dialog(read_dialog(*child, question ? question->sub_quest() : nullptr));
    } else if (child->name == "actions") {
      quest_reader_helpers::read_actions(*child, [&](const Action& a) { answer->add_action(a); });
    }
  }
  return answer;
}

boost::shared_ptr<QuestDialogQuestion> read_question(const xml::Node& element, SubQuest* sub_quest) {
  // A question carries the same "talker" and "text" attributes as a phrase, so the phrase reader
  // serves both.
  const QuestDialogPhrase said = read_phrase(element);
  boost::shared_ptr<QuestDialogQuestion> question(new QuestDialogQuestion(sub_quest, said.talker, said.text));
  for (const xml::NodePtr& child : element.children) {
    // The answer keeps this plain pointer while the question owns the answer; a shared pointer
    // back would form a cycle and neither would be freed.
    if (child->name == "answer") question->add_answer(read_answer(*child, question.get()));
  }
  return question;
}

boost::shared_ptr<QuestDialog> read_dialog(const xml::Node& element, SubQuest* sub_quest) {
  boost::shared_ptr<QuestDialog> dialog(new QuestDialog);
  for (const xml::NodePtr& child : element.children) {
    if (child->name == "phrase") {
      dialog->add_phrase(read_phrase(*child));
    } else if (child->name == "question") {
      dialog->add_question(read_question(*child, sub_quest));
    }
  }
  return dialog;
}

boost::shared_ptr<SubQuest> read_sub_quest(const xml::Node& element, Quest* quest) {
  boost::shared_ptr<SubQuest> sub_quest(new SubQuest(quest, element.name));
  std::string holder;
  if (quest_reader_helpers::narrow_attribute(element, "holder", holder)) sub_quest->set_holder(holder);
  std::wstring header;
  if (quest_reader_helpers::wide_attribute(element, "header", header)) sub_quest->set_header(header);
  for (const xml::NodePtr& child : element.children) {
    if (child->name == "dialog") {
      // Passed down to every question of the dialog, including nested ones, as the way back to
      // this sub-quest and its quest.
      sub_quest->set_dialog(read_dialog(*child, sub_quest.get()));
    } else if (child->name == "actions") {
      quest_reader_helpers::read_actions(*child, [&](const Action& a) { sub_quest->add_action(a); });
    }
  }
  return sub_quest;
}

boost::shared_ptr<Quest> read_quest(const xml::Node& element, QuestMap* map) {
  boost::shared_ptr<Quest> quest(new Quest(map, element.name));
  std::wstring header;
  if (quest_reader_helpers::wide_attribute(element, "header", header)) quest->set_header(header);
  for (const xml::NodePtr& child : element.children) {
    if (child->name == "enable_condition") {
      quest_reader_helpers::read_actions(*child, [&](const Action& a) { quest->add_enable_condition(a); });
    } else if (child->name == "sub_quests") {
      // Sub-quests are keyed by element name, so a later one of the same name replaces the
      // earlier.
      for (const xml::NodePtr& sub : child->children) quest->add_sub_quest(read_sub_quest(*sub, quest.get()));
    }
  }
  std::string names;
  if (quest_reader_helpers::narrow_attribute(element, "enabled_sub_quests", names)) {
    // Puts each name on both the enabled and the pending list. Names are not checked against the
    // sub-quests here; Quest::update skips those it cannot find.
    for (const std::string& name : split_sub_quest_names(names)) quest->add_enabled_sub_quest(name);
  }
  return quest;
}

void QuestMap::load_xml(const std::string& file_name) {
  xml::XmlNodeReader reader;
  if (!reader.load(file_name)) return;
  xml::NodePtr quests;
  // Only the first root element named "quests" is read.
  for (const xml::NodePtr& root : reader.roots()) {
    if (root->name == "quests") {
      quests = root;
      break;
    }
  }
  if (!quests) return;
  for (const xml::NodePtr& element : quests->children) {
    boost::shared_ptr<Quest> quest = read_quest(*element, this);
    // A reference into the map, made empty for a new name. Quests already in the map that the file
    // does not mention stay as they are.
    boost::shared_ptr<Quest>& slot = (*this)[quest->name()];
    // Progress has to be copied before the slot is overwritten, as that may destroy the old quest.
    // Plain pointers to the old quest or its sub-quests should be looked up again after a load.
    if (slot) quest->take_state(*slot);
    slot = quest;
  }
}

}  // namespace quern::loom::quests
