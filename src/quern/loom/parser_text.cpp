/*
 * Turns parsed XML text into windows-1251 bytes or UTF-16; characters from an eight-bit file are
 * first cut back to the bytes they were read from.
 */
#include "src/quern/loom/parser_text.h"

#include "platform/text.h"

namespace quern::loom::xml {

std::string ParserText::narrow(const std::wstring& text) const {
  if (!eight_bit_) return platform::wide_to_cp1251(text);
  std::string bytes(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<char>(text[i] & 0xFF);
  return bytes;
}

std::wstring ParserText::wide(const std::wstring& text) const {
  return eight_bit_ ? platform::cp1251_to_wide(narrow(text)) : text;
}

}  // namespace quern::loom::xml
