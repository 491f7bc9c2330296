#pragma once
// Placeholder words ("%price%") and the texts that replace them in a message.
#include <map>
#include <string>

namespace quern {

class PlaceholderMap : public std::map<std::wstring, std::wstring> {
 public:
  void set(const wchar_t* key, const wchar_t* value);
  void set(const wchar_t* key, const std::wstring& value);
  // The decimal text of the value ("-5").
  void set_int(const wchar_t* key, int value);
  // Replaces every occurrence of each key, in key order.
  void apply(std::wstring& text) const;
};

// The narrow form, used on skin paths.
class PathPlaceholderMap : public std::map<std::string, std::string> {
 public:
  void set(const char* key, const char* value);
  void set(const char* key, const std::string& value);
  void apply(std::string& text) const;
};

}  // namespace quern
