/*
 * Keeps a ranked score table for each mode in a process-wide map, each backed by its own file. The
 * first request for a mode loads that file or falls back to the default entries from an XML
 * document. Inserting ranks the entry, cuts the table and saves it, and destroying a table saves
 * it too. The write and read methods must keep the same field order, since one reads back what the
 * other wrote.
 */
#include "game/progress/high_scores.h"

#include <map>
#include <utility>
#include <memory>

#include "game/progress/profile_files.h"
#include "game/screens/paths.h"
#include "q/file.h"
#include "q/io/file_stream.h"
#include "src/quern/loom/pugi_xml_node_reader.h"

namespace quern::fern_hollow {

namespace high_scores_tables {

std::map<std::string, std::unique_ptr<HighScores>>& tables() {
  static std::map<std::string, std::unique_ptr<HighScores>> map;
  return map;
}

}  // namespace high_scores_tables

void HighScores::Entry::write(io::OStream& out) const {
  const int32_t version = 0;
  const int8_t current_byte = current ? 1 : 0;
  out.write_int32(&version);
  out.write_string(name);
  out.write_int32(&days);
  out.write_int32(&money);
  out.write_int8(&current_byte);
}

void HighScores::Entry::read(io::IStream& in) {
  int32_t version = 0;
  int8_t current_byte = 0;
  in.read_int32(&version);
  in.read_string(name);
  in.read_int32(&days);
  in.read_int32(&money);
  in.read_int8(&current_byte);
  current = current_byte != 0;
}

HighScores& HighScores::table(const std::string& mode) {
  auto& map = high_scores_tables::tables();
  auto found = map.find(mode);
  if (found != map.end()) return *found->second;
  // The map holds pointers, so a returned reference stays valid while other modes are added, until
  // reset_tables destroys the table.
  HighScores& made = *map.emplace(mode, std::make_unique<HighScores>()).first->second;
  made.load(mode);
  return made;
}

void HighScores::reset_tables() { high_scores_tables::tables().clear(); }

HighScores::~HighScores() { save(); }

int32_t HighScores::insert(const Entry& entry) {
  const int32_t result = add_(entry);
  save();
  return result;
}

int32_t HighScores::add_(const Entry& entry) {
  // Runs before the search below, so that the index counts places in the table without the
  // replaced entry.
  for (auto it = entries_.begin(); it != entries_.end();)
    it = (it->current && it->name == entry.name) ? entries_.erase(it) : it + 1;
  size_t index = entries_.size();
  for (size_t i = 0; i < entries_.size(); ++i) {
    // Fewer days rank first, then more money; a full tie goes after the entries already there.
    // Against (10 days, 500) at the top, (10, 700) takes index 0 and (10, 500) takes index 1.
    if (entry.days < entries_[i].days || (entry.days == entries_[i].days && entries_[i].money < entry.money)) {
      index = i;
      break;
    }
  }
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(index), entry);
  int32_t result = static_cast<int32_t>(index);
  if (entries_.size() > static_cast<size_t>(max_entries_)) entries_.resize(static_cast<size_t>(max_entries_));
  // In a full table of 10, an entry that beats none gets index 10, is cut off by the resize and is
  // reported as -1.
  if (result >= max_entries_) result = -1;
  return result;
}

void HighScores::save() {
  if (path_.empty() || unkept_.holds_back(path_)) return;
  // Each write costs a trip to the disk, and the table is saved at a new game and at the end
  // too: a file that holds the table's bytes already is left as it is. One taken away, damaged or
  // emptied meanwhile is written again.
  const auto table = [this](io::OStream& out) { write(out); };
  if (quern::file_holds(path_, profile_file_bytes(table))) return;
  write_profile_file(path_, table);
}

void HighScores::write(io::OStream& out) const {
  const int32_t count = static_cast<int32_t>(entries_.size());
  out.write_int32(&count);
  for (const Entry& entry : entries_) entry.write(out);
}

void HighScores::read(io::IStream& in) {
  std::vector<Entry> read;
  const int32_t count = read_profile_count(in, true);
  for (int32_t i = 0; i < count; ++i) {
    Entry entry;
    entry.read(in);
    read.push_back(entry);
  }
  // Reached only once each record has been read, so an exception partway leaves the old entries in
  // place.
  entries_ = std::move(read);
}

void HighScores::load(const std::string& mode) {
  // Set before anything is read, because the save at the end of read_defaults_ needs the path.
  path_ = high_scores_path(mode);
  try {
    io::IFStream in(path_.c_str(), kProfileReadMode, kProfileExceptions);
    if (!in.good()) return;
    read(in);
    return;
  } catch (...) {
  }
  // A missing file is no damage: the defaults take its place.
  if (quern::file_exists(path_)) {
    damaged_ = {path_, keep_damaged_profile_file(path_)};
    // Has to come before read_defaults_, whose save would otherwise write over the damaged file
    // that could not be copied.
    if (damaged_.copy.empty()) unkept_.add(path_);
  }
  // A failed read keeps what the table held before, and those entries must not mix with the
  // defaults.
  entries_.clear();
  read_defaults_(mode);
}

DamagedProfileFile HighScores::take_damaged() {
  DamagedProfileFile damaged;
  std::swap(damaged, damaged_);
  return damaged;
}

void HighScores::read_defaults_(const std::string& mode) {
  quern::loom::xml::PugiXmlNodeReader document;
  if (!document.load(default_scores_path())) return;
  const pugi::xml_node scores = document.first_element_by_path(("root/scores/" + mode).c_str());
  if (!scores) return;
  bool added = false;
  for (pugi::xml_node child = scores.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const pugi::xml_attribute name = child.attribute("name");
    const pugi::xml_attribute days = child.attribute("days");
    const pugi::xml_attribute money = child.attribute("money");
    if (!name || !days || !money) continue;
    // Going through add_ ranks the defaults whatever their order in the document and drops those
    // past the limit. They are not marked current, so two with the same name both stay.
    add_(Entry(name.value(), days.as_int(0), money.as_int(0)));
    added = true;
  }
  // Written once, with every default in.
  if (added) save();
}

}  // namespace quern::fern_hollow
