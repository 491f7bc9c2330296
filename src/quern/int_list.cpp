/*
 * Reads integers split by one non-space character each, up to the first misfit: "4,5,x" gives 4
 * and 5.
 */
#include "q/int_list.h"

#include <locale>
#include <sstream>

namespace quern {

void parse_int_list(std::vector<int>& out, const std::string& text) {
  out.clear();
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  int value = 0;
  char separator = 0;
  while (in >> value) {
    out.push_back(value);
    if (!(in >> separator)) break;
  }
}

}  // namespace quern
