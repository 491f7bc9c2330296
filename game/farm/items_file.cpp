#include "game/farm/items_file.h"

#include <charconv>
#include <cstdlib>

#include "game/screens/xml_data.h"
#include "platform/text.h"
#include "src/quern/loom/pugi_xml_node_reader.h"

namespace quern::fern_hollow::items_file {

namespace items_file_detail {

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
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  // Wraps like the 32-bit run-time conversion rather than overflowing.
  unsigned result = 0;
  for (; *text >= '0' && *text <= '9'; ++text) result = result * 10u + unsigned(*text - '0');
  value = static_cast<int>(negative ? 0u - result : result);
  return true;
}

bool read_float(const pugi::xml_node& element, const char* name, float& value) {
  const pugi::xml_attribute attribute = element.attribute(name);
  if (!attribute) return false;
  const char* text = items_file_detail::skip_blanks(attribute.value());
  if (*text == '+') ++text;
  const char* end = text + std::char_traits<char>::length(text);
  double parsed = 0.0;
  if (std::from_chars(text, end, parsed, std::chars_format::general).ec != std::errc()) parsed = 0.0;
  value = static_cast<float>(parsed);
  return true;
}

bool read_text(const pugi::xml_node& element, const char* name, std::string& value) {
  const pugi::xml_attribute attribute = element.attribute(name);
  if (!attribute) return false;
  value = platform::utf8_to_cp1251(attribute.value());
  return true;
}

pugi::xml_node element(const std::string& path) { return loom::xml::element_by_path(items_xml().root(), path); }

}  // namespace quern::fern_hollow::items_file
