/*
 * Splits text at semicolons into trimmed pieces, replacing what out held.
 */
#include "q/split_list.h"

namespace quern::fern_hollow {

namespace split_list_detail {

// The cast keeps bytes from 128 up from counting as blank where char is signed.
bool is_blank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string trimmed(const std::string& text, size_t begin, size_t end) {
  while (begin < end && is_blank(text[begin])) ++begin;
  while (end > begin && is_blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace split_list_detail

void split_list(std::vector<std::string>& out, const std::string& text) {
  out.clear();
  size_t j = 0;
  for (size_t i = text.find(';'); i != std::string::npos; i = text.find(';', i + 1)) {
    out.push_back(split_list_detail::trimmed(text, j, i));
    j = i + 1;
    while (j < text.size() && split_list_detail::is_blank(text[j])) ++j;
  }
  // Empty pieces between semicolons stay, but nothing follows a final one: "a; ;b;" gives "a", "",
  // "b".
  if (j < text.size()) out.push_back(split_list_detail::trimmed(text, j, text.size()));
}

}  // namespace quern::fern_hollow
