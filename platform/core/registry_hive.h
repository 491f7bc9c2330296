#pragma once
// The current-user hive as the registry calls see it: keys by path, values by name, both matched
// through the Windows case fold and spelled as first written. String data is held as Windows
// holds it, in UTF-16; the narrow calls convert at their edge.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/text.h"
#include "win32/base.h"

namespace platform {
namespace registry {

// Folded path components: the hive's lookup key.
typedef std::vector<std::u16string> Path;

struct Value {
  std::u16string name;
  DWORD type = 0;
  std::vector<uint8_t> data;
};

struct Key {
  std::vector<std::u16string> spelling;
  std::map<std::u16string, Value> values;  // by folded name
};

class Hive {
 public:
  Hive();

  const Key* find(const Path& path) const;
  Key* find(const Path& path);
  // Makes the key and its missing parents, new components spelled as given. Answers whether the
  // key itself is new.
  bool create(const std::vector<std::u16string>& spelling, Key** key);
  bool has_subkeys(const Path& path) const;
  // The key alone; the caller has checked it has no sub-keys. The root stays.
  void erase(const Path& path);

  // The file text (UTF-8) and back. Lines that do not read are left out and counted.
  std::string to_text() const;
  static Hive from_text(const std::string& text, int* bad_lines);

 private:
  std::map<Path, Key> keys_;
};

Path fold_path(const std::vector<std::u16string>& spelling);
inline std::u16string fold_name(const std::u16string& name) { return utf16_fold(name); }

}  // namespace registry
}  // namespace platform
