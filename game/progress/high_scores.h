#pragma once
// The high-score table of one game mode: at most 10 entries (name, days taken, money earned),
// best first, kept in "<profiles>/<mode>.hs" and shared by all users of the installation.
#include <cstdint>
#include <string>
#include <vector>

#include "game/progress/profile_files.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"

namespace quern::fern_hollow {

class HighScores {
 public:
  struct Entry {
    Entry() = default;
    Entry(std::string entry_name, int32_t entry_days, int32_t entry_money)
        : name(std::move(entry_name)), days(entry_days), money(entry_money) {}

    // The record: version 0, name, days, money, the current byte.
    void write(io::OStream& out) const;
    void read(io::IStream& in);

    std::string name;
    int32_t days = -1;
    int32_t money = 0;
    // An entry a later entry of the same name replaces; the game's own entries never are.
    bool current = false;
  };

  // The table of a mode from the process-wide map; a mode met for the first time is loaded at
  // once. Tables save themselves when destroyed.
  static HighScores& table(const std::string& mode);
  // Destroys every table (each saves); the next table call loads afresh.
  static void reset_tables();

  HighScores() = default;
  ~HighScores();
  HighScores(const HighScores&) = delete;
  HighScores& operator=(const HighScores&) = delete;

  // The index the entry took, or -1 when it fell off the end; the table is saved afterwards.
  int32_t insert(const Entry& entry);
  // Nothing until loaded; failures leave the previous file as it was. A file this table wrote
  // and that is still there is not written again until the entries change.
  void save();
  // The mode's file; when missing or damaged, the language's default table (written then). A
  // damaged file is kept first (see keep_damaged_profile_file); one that cannot be is never
  // written over while it lies there.
  void load(const std::string& mode);
  // The file's record: the count, then each entry. A damaged record throws under the stream's
  // exception mask and leaves the entries as they were.
  void write(io::OStream& out) const;
  void read(io::IStream& in);

  const std::vector<Entry>& entries() const { return entries_; }
  int32_t max_entries() const { return max_entries_; }
  const std::string& path() const { return path_; }
  // The damaged file the last load replaced with the defaults, once: the session tells it.
  DamagedProfileFile take_damaged();

 private:
  void read_defaults_(const std::string& mode);
  // Inserts in order and cuts to the table's size, without saving; the index as insert's.
  int32_t add_(const Entry& entry);

  std::vector<Entry> entries_;
  int32_t max_entries_ = 10;
  std::string path_;
  UnkeptFiles unkept_;
  DamagedProfileFile damaged_;
};

}  // namespace quern::fern_hollow
