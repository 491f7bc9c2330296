// Localized texts of the quests, looked up by path in the language file.
#include <string>

#include "src/quern/loom/quests/quest.h"
#include "src/quern/loom/xml_node_reader.h"

namespace quern::loom::quests {

namespace quest_texts_loading {

// Declared ahead because questions and dialogs call each other: an answer may lead to a further
// dialog.
void load_dialog_texts(const xml::XmlNodeReader& reader, QuestDialog& dialog, const std::string& path);

// Answers are numbered from 1 in the file, so answer(0) is looked up at path/answer_1. A text that
// is not found leaves the current one in place.
void load_question_texts(const xml::XmlNodeReader& reader, QuestDialogQuestion& question, const std::string& path) {
  std::wstring text;
  if (xml::read_attribute(reader, path, "text", text)) question.set_text(text);
  for (int i = 0; i < question.answer_count(); ++i) {
    QuestDialogAnswer& answer = *question.answer(i);
    const std::string answer_path = path + "/answer_" + std::to_string(i + 1);
    if (xml::read_attribute(reader, answer_path, "text", text)) answer.set_text(text);
    // The nested dialog adds no path step of its own: its first phrase is at answer_1/phrase_1.
    if (answer.dialog()) load_dialog_texts(reader, *answer.dialog(), answer_path);
  }
}

void load_dialog_texts(const xml::XmlNodeReader& reader, QuestDialog& dialog, const std::string& path) {
  for (int i = 0; i < dialog.size(); ++i) {
    if (QuestDialogPhrase* phrase = dialog.phrase(i)) {
      std::wstring text;
      // The number is the entry's position, not a count of phrases: a phrase in the second entry
      // is phrase_2 even when the first entry has none.
      if (xml::read_attribute(reader, path + "/phrase_" + std::to_string(i + 1), "text", text)) phrase->text = text;
    }
    if (QuestDialogQuestion* question = dialog.question(i)) load_question_texts(reader, *question, path + "/question");
  }
}

}  // namespace quest_texts_loading

// With base "town", quest "a" and sub-quest "b", the dialog path is
// town/quests/a/sub_quests/b/dialog; an empty base drops the leading "town/". When the file does
// not load, the result is false and no text is touched.
bool QuestMap::load_texts(const std::string& file_name, const std::string& base) {
  xml::XmlNodeReader reader;
  if (!reader.load(file_name)) return false;
  for (auto& named : *this) {
    Quest* quest = named.second.get();
    if (!quest) continue;
    const std::string quest_path = base + (base.empty() ? "" : "/") + "quests/" + named.first;
    std::wstring text;
    if (xml::read_attribute(reader, quest_path, "header", text)) quest->set_header(text);
    for (const auto& sub : quest->sub_quests()) {
      SubQuest& sub_quest = *sub.second;
      const std::string sub_path = quest_path + "/sub_quests/" + sub.first;
      if (xml::read_attribute(reader, sub_path, "header", text)) sub_quest.set_header(text);
      if (sub_quest.dialog()) quest_texts_loading::load_dialog_texts(reader, *sub_quest.dialog(), sub_path + "/dialog");
    }
  }
  return true;
}

}  // namespace quern::loom::quests
