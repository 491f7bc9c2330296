#pragma once
// One condition or action of a quest file: the element's name and its attributes as narrow text.
#include <map>
#include <string>

namespace quern::loom::quests {

struct Action {
  // Each accessor leaves `value` untouched when the attribute is missing and answers whether
  // it exists.
  bool string_attribute(const std::string& key, std::string& value) const;
  // Read as atoi reads it in the "C" locale: text without digits gives 0.
  bool int_attribute(const std::string& key, int& value) const;
  // Only the exact text "true" gives true.
  bool bool_attribute(const std::string& key, bool& value) const;

  std::string name;
  std::map<std::string, std::string> attributes;
};

}  // namespace quern::loom::quests
