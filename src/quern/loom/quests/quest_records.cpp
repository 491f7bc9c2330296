// The saved form of a town's quest tree. Texts come back from the language file after a load,
// so phrases and answers no longer carry them; older records that do are still read.
#include "src/quern/loom/quests/quest_records.h"

#include <boost/make_shared.hpp>
#include <stdexcept>
#include <utility>

#include "q/log.h"
#include "src/quern/loom/quests/quest.h"
#include "src/quern/loom/quests/quest_dialog.h"

namespace quern::loom::quests {
namespace records {

namespace {

// Called after each stream read below. The readers start from zero or empty values, so without
// this check a cut-off record would pass those off as saved data.
void check_(const quern::io::Stream& stream) {
  if (!stream.good()) throw std::runtime_error("quest record ends early");
}

}  // namespace

void write_bool(quern::io::OStream& out, bool value) {
  const uint8_t byte = value ? 1 : 0;
  out.write_int8(&byte);
}

// Any nonzero byte counts as true, though write_bool stores just 0 or 1.
bool read_bool(quern::io::IStream& in) {
  uint8_t byte = 0;
  in.read_int8(&byte);
  check_(in);
  return byte != 0;
}

void write_int(quern::io::OStream& out, int32_t value) { out.write_int32(&value); }

int32_t read_int(quern::io::IStream& in) {
  int32_t value = 0;
  in.read_int32(&value);
  check_(in);
  return value;
}

std::string read_string(quern::io::IStream& in) {
  std::string text;
  in.read_string(text);
  check_(in);
  return text;
}

static std::wstring read_wide_(quern::io::IStream& in) {
  std::wstring text;
  in.read_wstring(text);
  check_(in);
  return text;
}

// The number after the -2 marker goes through the same sign check: -2 then 3 gives 3, while -2
// then -1 throws, as does a lone -2 when sequence is false. Zero is valid and makes the callers'
// loops run no turns.
int32_t read_count(quern::io::IStream& in, bool sequence) {
  int32_t count = read_int(in);
  if (sequence && count == -2) count = read_int(in);
  if (count < 0) throw std::runtime_error("negative count in a quest record");
  return count;
}

// Writes the plain form without the -2 marker. The size must fit in a signed 32-bit number, as
// read_count refuses a negative one.
void write_count(quern::io::OStream& out, size_t count) { write_int(out, static_cast<int32_t>(count)); }

void write_names(quern::io::OStream& out, const std::list<std::string>& names) {
  write_count(out, names.size());
  for (const std::string& name : names) out.write_string(name);
}

std::list<std::string> read_names(quern::io::IStream& in) {
  std::list<std::string> names;
  for (int32_t i = read_count(in, true); i > 0; --i) names.push_back(read_string(in));
  return names;
}

// Layout per action: a 0, the name, the number of attributes, then key and value in turn.
// read_actions must consume the same sequence, since nothing in the record marks where a field
// begins.
void write_actions(quern::io::OStream& out, const std::list<Action>& actions) {
  write_count(out, actions.size());
  for (const Action& action : actions) {
    write_int(out, 0);
    out.write_string(action.name);
    write_count(out, action.attributes.size());
    for (const auto& attribute : action.attributes) {
      out.write_string(attribute.first);
      out.write_string(attribute.second);
    }
  }
}

std::list<Action> read_actions(quern::io::IStream& in) {
  std::list<Action> actions;
  for (int32_t i = read_count(in, true); i > 0; --i) {
    // The leading number is consumed to keep the stream in step, and its value is ignored.
    read_int(in);
    Action action;
    action.name = read_string(in);
    for (int32_t j = read_count(in, false); j > 0; --j) {
      // Key and value are read in separate statements because C++ does not fix the order in which
      // function arguments are evaluated. Two reads inside the emplace call could swap them.
      std::string key = read_string(in);
      std::string value = read_string(in);
      action.attributes.emplace(std::move(key), std::move(value));
    }
    actions.push_back(std::move(action));
  }
  return actions;
}

void write_flags(quern::io::OStream& out, const std::vector<bool>& flags) {
  write_count(out, flags.size());
  for (bool flag : flags) write_bool(out, flag);
}

std::vector<bool> read_flags(quern::io::IStream& in) {
  std::vector<bool> flags;
  for (int32_t i = read_count(in, true); i > 0; --i) flags.push_back(read_bool(in));
  return flags;
}

}  // namespace records

namespace {

using namespace records;

// Leads the phrase and answer records written now. A record that starts with 0 instead carries its
// text.
constexpr int32_t kTextlessVersion = 1;

void write_phrase_(quern::io::OStream& out, const std::string& talker) {
  write_int(out, kTextlessVersion);
  out.write_string(talker);
}

// The talker, and the text of a record old enough to hold one.
std::pair<std::string, std::wstring> read_phrase_(quern::io::IStream& in) {
  // The version decides whether a text follows, but that text comes after the talker, so the
  // number is kept until then. Any version other than 0 is read as textless.
  const int32_t version = read_int(in);
  std::string talker = read_string(in);
  std::wstring text;
  if (version == 0) text = read_wide_(in);
  return {std::move(talker), std::move(text)};
}

// Declared ahead because the records nest: a dialog holds questions, a question holds answers, and
// an answer may hold another dialog.
void write_dialog_(quern::io::OStream& out, const QuestDialog& dialog);
boost::shared_ptr<QuestDialog> read_dialog_(quern::io::IStream& in, SubQuest* sub_quest);

// The flag ahead of the dialog tells read_answer_ whether one follows. Actions and conditions
// share one layout, so only their order tells them apart.
void write_answer_(quern::io::OStream& out, const QuestDialogAnswer& answer) {
  write_int(out, kTextlessVersion);
  write_bool(out, answer.dialog() != nullptr);
  if (answer.dialog()) write_dialog_(out, *answer.dialog());
  write_actions(out, answer.actions());
  write_actions(out, answer.active_if());
}

boost::shared_ptr<QuestDialogAnswer> read_answer_(quern::io::IStream& in, QuestDialogQuestion* question) {
  auto answer = boost::make_shared<QuestDialogAnswer>(question);
  // In an answer the old text comes straight after the version, unlike in a phrase, where the
  // talker stands between them.
  if (read_int(in) == 0) answer->set_text(read_wide_(in));
  // A nested dialog gets the sub-quest of the enclosing question, so questions at any depth are
  // built with the same one.
  if (read_bool(in)) answer->set_dialog(read_dialog_(in, question->sub_quest()));
  for (const Action& action : read_actions(in)) answer->add_action(action);
  for (const Action& condition : read_actions(in)) answer->add_active_if(condition);
  return answer;
}

void write_question_(quern::io::OStream& out, const QuestDialogQuestion& question) {
  write_int(out, 0);
  write_phrase_(out, question.talker());
  write_count(out, static_cast<size_t>(question.answer_count()));
  for (int i = 0; i < question.answer_count(); ++i) write_answer_(out, *question.answer(i));
}

boost::shared_ptr<QuestDialogQuestion> read_question_(quern::io::IStream& in, SubQuest* sub_quest) {
  read_int(in);
  auto phrase = read_phrase_(in);
  // The question is created before its answers are read, because each answer's constructor takes a
  // pointer to it.
  auto question = boost::make_shared<QuestDialogQuestion>(sub_quest, phrase.first, phrase.second);
  for (int32_t i = read_count(in, false); i > 0; --i) question->add_answer(read_answer_(in, question.get()));
  return question;
}

// Each entry is a 0, a flag with an optional phrase, then a flag with an optional question. An
// entry with a phrase alone is stored as 0, true, the phrase, false.
void write_dialog_(quern::io::OStream& out, const QuestDialog& dialog) {
  write_int(out, 0);
  write_count(out, static_cast<size_t>(dialog.size()));
  for (int i = 0; i < dialog.size(); ++i) {
    write_int(out, 0);
    const QuestDialogPhrase* phrase = dialog.phrase(i);
    write_bool(out, phrase != nullptr);
    if (phrase) write_phrase_(out, phrase->talker);
    const QuestDialogQuestion* question = dialog.question(i);
    write_bool(out, question != nullptr);
    if (question) write_question_(out, *question);
  }
}

boost::shared_ptr<QuestDialog> read_dialog_(quern::io::IStream& in, SubQuest* sub_quest) {
  read_int(in);
  auto dialog = boost::make_shared<QuestDialog>();
  for (int32_t i = read_count(in, false); i > 0; --i) {
    read_int(in);
    // A new entry for each turn, so a half whose flag is false does not keep the phrase or
    // question of the entry before.
    QuestDialog::Entry entry;
    if (read_bool(in)) {
      auto phrase = read_phrase_(in);
      entry.first = boost::make_shared<QuestDialogPhrase>(QuestDialogPhrase{phrase.first, phrase.second});
    }
    if (read_bool(in)) entry.second = read_question_(in, sub_quest);
    dialog->add_entry(entry);
  }
  return dialog;
}

// The header is saved here although phrase and answer texts are not. QuestMap::load_texts replaces
// it when the language file has one.
void write_sub_quest_(quern::io::OStream& out, const SubQuest& sub_quest) {
  write_int(out, 0);
  out.write_string(sub_quest.name());
  out.write_wstring(sub_quest.header());
  out.write_string(sub_quest.holder());
  write_actions(out, sub_quest.actions());
  write_bool(out, sub_quest.dialog() != nullptr);
  if (sub_quest.dialog()) write_dialog_(out, *sub_quest.dialog());
}

boost::shared_ptr<SubQuest> read_sub_quest_(quern::io::IStream& in, Quest* quest) {
  read_int(in);
  auto sub_quest = boost::make_shared<SubQuest>(quest, read_string(in));
  sub_quest->set_header(read_wide_(in));
  sub_quest->set_holder(read_string(in));
  for (const Action& action : read_actions(in)) sub_quest->add_action(action);
  // The sub-quest already exists at this point, so the questions in its dialog can be given a
  // pointer to it.
  if (read_bool(in)) sub_quest->set_dialog(read_dialog_(in, sub_quest.get()));
  return sub_quest;
}

// The field order is the format: read_quest_ takes the fields back in exactly this sequence, so a
// change on one side needs the same change on the other.
void write_quest_(quern::io::OStream& out, const Quest& quest) {
  write_int(out, 0);
  out.write_string(quest.name());
  out.write_wstring(quest.header());
  // QuestMap::load_texts sets headers but not the detail, so after a load the detail is the one
  // saved here.
  out.write_wstring(quest.detail());
  write_bool(out, quest.enabled());
  write_int(out, quest.status());
  write_actions(out, quest.enable_conditions());
  write_names(out, quest.enabled_sub_quests());
  write_names(out, quest.pending_sub_quests());
  write_count(out, quest.sub_quests().size());
  // The map key is not written. The sub-quest's own name, first among its fields, is what
  // identifies it when read back.
  for (const auto& sub_quest : quest.sub_quests()) write_sub_quest_(out, *sub_quest.second);
}

boost::shared_ptr<Quest> read_quest_(quern::io::IStream& in, QuestMap* owner) {
  read_int(in);
  // The name comes first in the record because the constructor needs it.
  auto quest = boost::make_shared<Quest>(owner, read_string(in));
  quest->set_header(read_wide_(in));
  quest->set_detail(read_wide_(in));
  quest->set_enabled(read_bool(in));
  // In progress (0) or done (1): any other number is a damaged record.
  const int32_t status = read_int(in);
  if (status != 0 && status != 1) throw std::runtime_error("quest record: status out of range");
  quest->set_status(status);
  for (const Action& condition : read_actions(in)) quest->add_enable_condition(condition);
  // Both name lists have the same layout, enabled first and pending second. Reading them in the
  // other order would swap them without an error.
  quest->set_enabled_sub_quests(read_names(in));
  quest->set_pending_sub_quests(read_names(in));
  for (int32_t i = read_count(in, false); i > 0; --i) quest->add_sub_quest(read_sub_quest_(in, quest.get()));
  return quest;
}

}  // namespace

// Keys are left out, since read files each quest under its own name.
void QuestMap::write(quern::io::OStream& out) const {
  write_int(out, 0);
  write_count(out, size());
  for (const auto& quest : *this) write_quest_(out, *quest.second);
}

// Replaces the present content. The map is cleared before the quests are read, so a damaged record
// that throws midway leaves the ones read up to then. If two records share a name, the later one
// takes the place of the earlier.
void QuestMap::read(quern::io::IStream& in) {
  read_int(in);
  clear();
  for (int32_t i = read_count(in, false); i > 0; --i) {
    boost::shared_ptr<Quest> quest = read_quest_(in, this);
    quern::log_info.record() << quest->name() << (quest->status() == 1 ? " done" : " in progress") << std::endl;
    (*this)[quest->name()] = quest;
  }
}

}  // namespace quern::loom::quests
