#pragma once
// The text forms of property values: how holders write defaults and how updaters and typed
// reads parse stored texts.
#include <string>

namespace Loom {
class Color;
}

namespace quern::properties {

// "x; y".
std::string int_pair_to_text(int first, int second);
// "red; green; blue; alpha".
std::string color_to_text(const Loom::Color& color);
// The first two numbers of the text's integer list; false, with the outputs untouched, when it
// holds fewer.
bool text_to_int_pair(const std::string& text, int& first, int& second);
// Red, green, blue and alpha (255 when missing) as they stand, not reduced to eight bits;
// false, with the output untouched, for fewer than three numbers.
bool text_to_color(const std::string& text, Loom::Color& color);
// At least five digits, zero-filled: 42 gives "00042", 123456 stays "123456".
std::string index_to_string(int index);

}  // namespace quern::properties
