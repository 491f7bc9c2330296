/*
 * Parses property texts into the types the updaters write. Each overload returns whether the text
 * gave a value, and an updater leaves its target alone on false. Number lists go through
 * numbers_of and are then checked for length, while the scalar, text and font forms report success
 * for whatever they get.
 */
#include "src/quern/loom/properties/value_updater.h"

#include <cstdlib>
#include <vector>

#include "q/int_list.h"
#include "src/quern/loom/gui/skin.h"

namespace quern::properties {

PropertyValueUpdaterBase::~PropertyValueUpdaterBase() = default;

void PropertyValueUpdaterBase::update(const std::string&) {}

namespace value_parse {

namespace {

std::vector<int> numbers_of(const std::string& text) {
  std::vector<int> numbers;
  parse_int_list(numbers, text);
  return numbers;
}

// Wraps rather than clamps: 300 becomes 44 and -1 becomes 255.
int low_byte(int n) { return n & 0xFF; }

// Red, green, blue and alpha (255 when missing), each reduced to eight bits.
Loom::Color reduced_color(const std::vector<int>& n) {
  // Reads three entries unchecked, so callers must test the size first.
  return Loom::Color(low_byte(n[0]), low_byte(n[1]), low_byte(n[2]), n.size() > 3 ? low_byte(n[3]) : 255);
}

// Points, offsets and sizes take exactly two numbers.
template <class Pair>
bool exact_pair(const std::string& text, Pair& value) {
  const std::vector<int> n = numbers_of(text);
  // "1; 2; 3" is refused here, whereas text_to_int_pair would take its first two numbers.
  if (n.size() != 2) return false;
  value = Pair(n[0], n[1]);
  return true;
}

}  // namespace

bool for_variable(const std::string& text, int& value) {
  // Text that does not start with a number gives 0, which still counts as a value and overwrites
  // the variable.
  value = std::atoi(text.c_str());
  return true;
}

bool for_variable(const std::string& text, float& value) {
  value = static_cast<float>(std::atof(text.c_str()));
  return true;
}

bool for_variable(const std::string& text, std::string& value) {
  value = text;
  return true;
}

bool for_variable(const std::string& text, bool& value) {
  // The match is exact: "True", "1" and " true" all give false.
  value = text == "true";
  return true;
}

bool for_variable(const std::string& text, math::Point2<int>& value) { return exact_pair(text, value); }

bool for_variable(const std::string& text, math::Vector2<int>& value) { return exact_pair(text, value); }

bool for_variable(const std::string& text, math::Dimensions2<int>& value) { return exact_pair(text, value); }

bool for_variable(const std::string& text, Loom::Color& value) {
  const std::vector<int> n = numbers_of(text);
  if (n.size() != 3 && n.size() != 4) return false;
  value = reduced_color(n);
  return true;
}

bool for_variable(const std::string& text, FontPtr& value) {
  value = loom::skin().find_font(text);
  return true;
}

bool for_setter(const std::string& text, Loom::Color& value) {
  const std::vector<int> n = numbers_of(text);
  if (n.size() < 3) return false;
  value = reduced_color(n);
  return true;
}

}  // namespace value_parse

}  // namespace quern::properties
