/*
 * Turns number pairs, colours and indexes into text, and reads pairs and colours back through
 * parse_int_list. The readers assign their outputs only after the count check.
 */
#include "src/quern/loom/properties/value_text.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "framework/media/color.h"
#include "q/int_list.h"

namespace quern::properties {

std::string int_pair_to_text(int first, int second) {
  return std::to_string(first) + "; " + std::to_string(second);
}

std::string color_to_text(const Loom::Color& color) {
  return std::to_string(color.GetRed()) + "; " + std::to_string(color.GetGreen()) + "; " +
         std::to_string(color.GetBlue()) + "; " + std::to_string(color.GetAlpha());
}

bool text_to_int_pair(const std::string& text, int& first, int& second) {
  std::vector<int> numbers;
  parse_int_list(numbers, text);
  if (numbers.size() < 2) return false;
  first = numbers[0];
  second = numbers[1];
  return true;
}

bool text_to_color(const std::string& text, Loom::Color& color) {
  std::vector<int> numbers;
  parse_int_list(numbers, text);
  if (numbers.size() < 3) return false;
  // "10; 20; 30" gets alpha 255; numbers after the fourth are ignored.
  color = Loom::Color(numbers[0], numbers[1], numbers[2], numbers.size() > 3 ? numbers[3] : 255);
  return true;
}

std::string index_to_string(int index) {
  // Room for the longest int, eleven characters with its sign, and the terminator. The width
  // counts the sign, so -42 gives "-0042".
  char text[16];
  std::snprintf(text, sizeof text, "%05d", index);
  return text;
}

}  // namespace quern::properties
