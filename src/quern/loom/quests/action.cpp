/*
 * Looks up an action's attributes by name and converts their text to the type the caller wants. A
 * false answer means the attribute is missing, not that its text is malformed.
 */
#include "src/quern/loom/quests/action.h"

#include <cstdint>

namespace quern::loom::quests {

namespace action_parsing {
// atoi without the locale: blanks, an optional sign, decimal digits, wrapping at 32 bits.
int c_atoi(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Unsigned arithmetic makes overflow wrap instead of being undefined: "4294967297" gives 1.
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  // Negating in unsigned keeps "-2147483648" within range.
  if (negative) value = 0u - value;
  return static_cast<int>(value);
}
}  // namespace action_parsing

bool Action::string_attribute(const std::string& key, std::string& value) const {
  const auto it = attributes.find(key);
  if (it == attributes.end()) return false;
  value = it->second;
  return true;
}

bool Action::int_attribute(const std::string& key, int& value) const {
  const auto it = attributes.find(key);
  if (it == attributes.end()) return false;
  value = action_parsing::c_atoi(it->second);
  return true;
}

bool Action::bool_attribute(const std::string& key, bool& value) const {
  const auto it = attributes.find(key);
  if (it == attributes.end()) return false;
  // "True" and "1" give false here, yet the method still answers true because the attribute
  // exists.
  value = it->second == "true";
  return true;
}

}  // namespace quern::loom::quests
