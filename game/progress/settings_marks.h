#pragma once
// Marks the game keeps for its next runs in the settings: one value of 1 per name under a key of
// the product's own, each read once a run. A mark that cannot be written is lost (the caller logs
// what it meant); a guest run (a screen saver) writes none.
#include <map>
#include <string>

namespace quern::fern_hollow {

// The key under the product's own settings: "SOFTWARE\<company>\<product>\<name>".
std::string settings_marks_key(const std::string& name);

class SettingsMarks {
 public:
  // The marks under the key of that name.
  explicit SettingsMarks(const std::string& key_name);

  bool marked(const std::string& name);
  // True once written.
  bool mark(const std::string& name);
  // Takes the mark away where there was one; true once it is gone.
  bool forget(const std::string& name);

 private:
  std::string key_;
  // The marks as read or written this run.
  std::map<std::string, bool> known_;
};

}  // namespace quern::fern_hollow
