#pragma once
// Number parsing from narrow and wide text. Each parser returns true on success and leaves its
// out-parameter as its rules say on failure (0, or the partial sum for ParseHex).
#include <vector>
#include <string>

namespace Loom {

// Decimal, or hexadecimal after "0x" / "0X" (the x at index 1); a leading "-" negates.
// Overflow wraps as 32-bit arithmetic.
bool ParseInt(std::string text, int& out);
bool ParseIntWide(std::wstring text, int& out);
// Digits, one ".", a leading "-"; no exponent, no "+".
bool ParseDoubleWide(std::wstring text, double& out);
// Hexadecimal digits only. Digits beyond the lowest eight positions contribute nothing.
bool ParseHex(std::string text, int& out);
// The run-time's wide-to-long of the text at its start and after every ",".
void ParseIntList(const std::wstring& text, std::vector<int>& out);

}  // namespace Loom
