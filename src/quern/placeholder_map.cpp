#include "q/placeholder_map.h"

#include <sstream>

namespace quern {
namespace {

// Replaces one occurrence at a time, searching again from the start, as texts expect when a
// replacement completes another occurrence. A value that holds its own key would never end
// that way, so then the search goes on after the inserted value.
template <class String>
void replace_all(String& text, const String& key, const String& value) {
  if (key.empty()) return;
  const bool self_containing = value.find(key) != String::npos;
  size_t from = 0;
  for (;;) {
    size_t at = text.find(key, from);
    if (at == String::npos) return;
    text.replace(at, key.size(), value);
    from = self_containing ? at + value.size() : 0;
  }
}

}  // namespace

void PlaceholderMap::set(const wchar_t* key, const wchar_t* value) {
  (*this)[key ? key : L""] = value ? value : L"";
}

void PlaceholderMap::set(const wchar_t* key, const std::wstring& value) {
  (*this)[key ? key : L""] = value;
}

void PlaceholderMap::set_int(const wchar_t* key, int value) {
  std::wostringstream s;
  s << value;
  set(key, s.str());
}

void PlaceholderMap::apply(std::wstring& text) const {
  for (const auto& kv : *this) replace_all(text, kv.first, kv.second);
}

void PathPlaceholderMap::set(const char* key, const char* value) {
  (*this)[key ? key : ""] = value ? value : "";
}

void PathPlaceholderMap::set(const char* key, const std::string& value) {
  (*this)[key ? key : ""] = value;
}

void PathPlaceholderMap::apply(std::string& text) const {
  for (const auto& kv : *this) replace_all(text, kv.first, kv.second);
}

}  // namespace quern
