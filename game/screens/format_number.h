#pragma once
// Whole numbers with a digit-group separator, as every price and amount of the game shows them.
#include <string>

namespace quern::fern_hollow {

// The separator is the skin's text at the path, read again only when another path is asked for.
std::wstring format_number(int value, const std::string& separator_path);
// Forgets the separator read, so the next call reads the skin again (after a skin change).
void reset_format_number();
// Only the separator's first character is used; negative values and an empty separator give
// the plain digits.
std::wstring format_number_with(int value, const std::wstring& separator);

}  // namespace quern::fern_hollow
