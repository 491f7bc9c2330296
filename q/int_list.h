#pragma once
// Integer lists written as numbers each followed by one separator character ("120; 340").
#include <string>
#include <vector>

namespace quern {

// Clears `out`, then reads an integer and one separator character (blanks before either are
// skipped) until one of them cannot be read. "120 340" gives 120 and 40: the 3 separates.
void parse_int_list(std::vector<int>& out, const std::string& text);

}  // namespace quern
