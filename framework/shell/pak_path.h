#pragma once
// The lookup key of a pak path: separators folded to one backslash, ".." applied textually,
// letters a-z upper-cased. Keys never exceed kPakPathMax characters.
#include <cstddef>
#include <string>

constexpr size_t kPakPathMax = 255;

// Folds a path that has already lost any current-folder prefix. Answers false, leaving the key
// unspecified, when the key would be longer than kPakPathMax (such a path is never found).
bool FoldPakPath(const char* path, std::string* key);

// Upper-cases a-z only, whatever the process locale.
inline char PakUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The key of an entry name as stored in an archive: every character upper-cased, nothing else.
inline std::string PakEntryKey(const std::string& stored_name) {
  std::string key(stored_name);
  for (char& c : key) c = PakUpper(c);
  return key;
}
