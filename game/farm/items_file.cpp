/*
 * Turns text attributes of the items data file into ints, floats and strings, and guards values
 * that must fit the saved game. The plain readers report only whether the attribute exists and
 * fall back to 0 for text that is not a number. The stricter readers call them on a local copy and
 * check it before storing, so a refused value never reaches the caller's variable. A failed check
 * ends in refuse(), which throws with the element's path, the attribute and its raw text.
 */
#include "game/farm/items_file.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "game/farm/saved_values.h"
#include "game/screens/xml_data.h"
#include "platform/text.h"
#include "src/quern/loom/pugi_xml_node_reader.h"

namespace quern::fern_hollow::items_file {

namespace items_file_detail {

// Needs no length: the terminating zero is not a blank, so the loop stops there at the latest.
const char* skip_blanks(const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' || *text == '\f') ++text;
  return text;
}

}  // namespace items_file_detail

bool read_int(const pugi::xml_node& element, const char* name, int& value) {
  const pugi::xml_attribute attribute = element.attribute(name);
  if (!attribute) return false;
  const char* text = items_file_detail::skip_blanks(attribute.value());
  bool negative = false;
  // Takes one sign at most: "-5" goes on at the 5, while "--5" stops at the second minus and reads
  // as 0.
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  // Wraps like the 32-bit run-time conversion rather than overflowing.
  unsigned result = 0;
  // Ends at the first character that is not a digit, so "12px" reads as 12.
  for (; *text >= '0' && *text <= '9'; ++text) result = result * 10u + unsigned(*text - '0');
  // Negating while still unsigned lets "-2147483648" come out right, although its positive half
  // does not fit an int.
  value = static_cast<int>(negative ? 0u - result : result);
  return true;
}

bool read_float(const pugi::xml_node& element, const char* name, float& value) {
  const pugi::xml_attribute attribute = element.attribute(name);
  if (!attribute) return false;
  const char* text = items_file_detail::skip_blanks(attribute.value());
  // from_chars accepts a minus but not a leading plus, so the plus is stepped over here.
  if (*text == '+') ++text;
  const char* end = text + std::char_traits<char>::length(text);
  double parsed = 0.0;
  // Text after the number is ignored. "inf" and "nan" are accepted by from_chars and pass through,
  // which is why read_finite() checks the result again.
  if (std::from_chars(text, end, parsed, std::chars_format::general).ec != std::errc()) parsed = 0.0;
  // Past the float range the conversion would be undefined: such a number reads as infinite.
  if (std::fabs(parsed) > std::numeric_limits<float>::max() && std::isfinite(parsed))
    value = parsed > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  else
    value = static_cast<float>(parsed);
  return true;
}

bool read_text(const pugi::xml_node& element, const char* name, std::string& value) {
  const pugi::xml_attribute attribute = element.attribute(name);
  if (!attribute) return false;
  value = platform::utf8_to_cp1251(attribute.value());
  return true;
}

namespace items_file_detail {

[[noreturn]] void refuse(const pugi::xml_node& element, const char* name, const char* what) {
  throw std::runtime_error("data file: " + element.path() + "/@" + name + " \"" + element.attribute(name).value() +
                           "\" is " + what);
}

}  // namespace items_file_detail

bool read_amount(const pugi::xml_node& element, const char* name, int& value) {
  int read = value;
  if (!read_int(element, name, read)) return false;
  if (read < -saved::kAmountLimit || read > saved::kAmountLimit)
    items_file_detail::refuse(element, name, "past the amounts the game can keep");
  value = read;
  return true;
}

float checked_finite(const pugi::xml_node& element, const char* name, float value) {
  if (!std::isfinite(value)) items_file_detail::refuse(element, name, "not a finite number");
  return value;
}

float checked_within(const pugi::xml_node& element, const char* name, float value, float bound) {
  // checked_finite() runs first, so NaN and infinity are reported as not finite rather than as out
  // of range. Both ends are allowed: with a bound of 10, 10 and -10 pass and 10.5 is refused.
  if (!(checked_finite(element, name, value) >= -bound && value <= bound))
    items_file_detail::refuse(element, name, "past the values the game can use");
  return value;
}

bool read_finite(const pugi::xml_node& element, const char* name, float& value) {
  float read = value;
  if (!read_float(element, name, read)) return false;
  value = checked_finite(element, name, read);
  return true;
}

bool read_time(const pugi::xml_node& element, const char* name, float& value) {
  float read = value;
  // Goes through read_finite(), so the limit comparison below never sees a NaN, which would
  // compare false on both sides and slip past.
  if (!read_finite(element, name, read)) return false;
  if (read < -saved::kTimeLimit || read > saved::kTimeLimit)
    items_file_detail::refuse(element, name, "past the times the game can keep");
  value = read;
  return true;
}

pugi::xml_node element(const std::string& path) { return loom::xml::element_by_path(items_xml().root(), path); }

}  // namespace quern::fern_hollow::items_file
