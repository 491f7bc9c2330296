/*
 * Walks a folder tree and turns each regular file into an entry with a converted name, its full
 * contents and a time. Entries gather in a map keyed by PakEntryKey, which both exposes clashing
 * names and gives a stable order, since directory iteration promises none. The first problem
 * throws, so a caller never gets a partial list.
 */
#include "tools/pak/pak_sources.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <iterator>
#include <stdexcept>

#include "framework/shell/pak_path.h"
#include "platform/fs.h"
#include "platform/text.h"

namespace fs = std::filesystem;

std::vector<PakSource> CollectPakSources(const std::string& folder, const FILETIME* time_override) {
  const fs::path root(folder);
  if (!fs::is_directory(root)) throw std::runtime_error("not a folder: " + folder);
  std::map<std::string, PakSource> by_key;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string rel = entry.path().lexically_relative(root).generic_string();
    bool replaced = false;
    std::string name = platform::utf8_to_cp1251(rel, &replaced);
    if (!platform::is_valid_utf8(rel) || replaced)
      throw std::runtime_error("name has no windows-1251 form: " + rel);
    // Separators change only after conversion, so "a/b.txt" is stored as "a\b.txt".
    std::replace(name.begin(), name.end(), '/', '\\');

    PakSource source;
    source.name = name;
    std::ifstream in(entry.path(), std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + entry.path().string());
    source.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("cannot read " + entry.path().string());
    if (time_override) {
      source.time = *time_override;
    } else {
      struct stat st;
      if (stat(entry.path().c_str(), &st) != 0) throw std::runtime_error("cannot stat " + entry.path().string());
      source.time = platform::fs::to_filetime(platform::fs::filetime_from_unix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec));
    }
    const std::string key = PakEntryKey(name);
    // This test must come before emplace, which would otherwise keep the first entry and silently
    // drop the second.
    if (by_key.count(key))
      throw std::runtime_error("names differ only in letter case: " + by_key[key].name + " and " + name);
    by_key.emplace(key, std::move(source));
  }
  std::vector<PakSource> sources;
  // The map iterates in ascending key order, so the result does not depend on the order in which
  // files were found. Only the values are moved out; the keys served for sorting and clash
  // detection.
  for (auto& kv : by_key) sources.push_back(std::move(kv.second));
  return sources;
}
