/*
 * Turns an integer into text and inserts group separators from the right, remembering the last
 * separator read from the skin.
 */
#include "game/screens/format_number.h"

#include <cstdint>
#include <sstream>

#include "src/quern/loom/gui/skin.h"

namespace quern::fern_hollow {

namespace {

struct SeparatorCache {
  std::string path;
  std::wstring separator;
  bool cached = false;
};

SeparatorCache& separator_cache() {
  static SeparatorCache cache;
  return cache;
}

}  // namespace

std::wstring format_number(int value, const std::string& separator_path) {
  SeparatorCache& cache = separator_cache();
  // The flag tells a cache never filled from one whose stored path happens to equal the request.
  if (!cache.cached || separator_path != cache.path) {
    cache.separator = quern::loom::skin().text(separator_path);
    cache.path = separator_path;
    cache.cached = true;
  }
  return format_number_with(value, cache.separator);
}

void reset_format_number() { separator_cache() = SeparatorCache(); }

std::wstring format_number_with(int value, const std::wstring& separator) {
  std::wostringstream stream;
  stream << value;
  std::wstring text = stream.str();
  if (separator.empty()) return text;
  // 64-bit powers: 10^10 does not fit an int, and values of 10^9 and more need it.
  int count = 1;
  for (int64_t power = 10; value / power > 0; power *= 10) ++count;
  // Inserting from the right keeps the remaining positions valid: 1234567 has count 7, so
  // separators go in at 4, then 1, giving 1,234,567.
  for (int i = 0; i < (count - 1) / 3; ++i) text.insert(text.begin() + (count - 3 * (i + 1)), separator[0]);
  return text;
}

}  // namespace quern::fern_hollow
