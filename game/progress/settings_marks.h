#pragma once
// Marks the game keeps for its next runs in the settings: one value of 1 per name under a key of
// the product's own. A mark that cannot be written is lost (the caller logs what it meant).
#include <string>

namespace quern::fern_hollow {

// The key under the product's own settings: "SOFTWARE\<company>\<product>\<name>".
std::string settings_marks_key(const std::string& name);
bool read_settings_mark(const std::string& key, const std::string& name);
// True once written (or taken away).
bool write_settings_mark(const std::string& key, const std::string& name, bool marked);

}  // namespace quern::fern_hollow
