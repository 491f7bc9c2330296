/*
 * Keeps the key tree as one flat sorted map from folded path to key, where a path's descendants
 * follow it directly, so that tree questions are answered from neighbouring entries.
 */
#include "core/registry_hive.h"

namespace platform {
namespace registry {

Path fold_path(const std::vector<std::u16string>& spelling) {
  Path path;
  path.reserve(spelling.size());
  for (const std::u16string& s : spelling) path.push_back(fold_name(s));
  return path;
}

Hive::Hive() { keys_[Path()]; }

const Key* Hive::find(const Path& path) const {
  auto it = keys_.find(path);
  return it == keys_.end() ? nullptr : &it->second;
}

Key* Hive::find(const Path& path) {
  auto it = keys_.find(path);
  return it == keys_.end() ? nullptr : &it->second;
}

bool Hive::create(const std::vector<std::u16string>& spelling, Key** key) {
  Path path;
  std::vector<std::u16string> spelled;
  bool made = false;
  Key* k = &keys_[Path()];
  for (const std::u16string& name : spelling) {
    path.push_back(fold_name(name));
    auto it = keys_.find(path);
    made = it == keys_.end();
    if (made) {
      spelled.push_back(name);
      it = keys_.emplace(path, Key()).first;
      it->second.spelling = spelled;
    } else {
      // The stored spelling replaces the caller's for this prefix: creating SOFTWARE\New where
      // Software exists spells the new key Software\New.
      spelled = it->second.spelling;
    }
    k = &it->second;
  }
  if (key) *key = k;
  return made;
}

bool Hive::has_subkeys(const Path& path) const {
  // A path sorts before its extensions, so the next entry alone decides: after {a} comes {a,b} if
  // it exists, and {b} only when {a} has nothing below it.
  auto it = keys_.upper_bound(path);
  if (it == keys_.end() || it->first.size() <= path.size()) return false;
  for (size_t i = 0; i < path.size(); ++i)
    if (it->first[i] != path[i]) return false;
  return true;
}

void Hive::erase(const Path& path) {
  if (!path.empty()) keys_.erase(path);
}

}  // namespace registry
}  // namespace platform
