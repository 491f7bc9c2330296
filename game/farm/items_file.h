#pragma once
// Attribute reads of the items file: names are matched exactly; a missing attribute leaves the
// value as it was (false). Integers take a sign and digits (0 when there are none), floats a
// decimal number, both in the "C" notation whatever the process locale; texts come out as the
// game's narrow text.
#include <string>

#include <pugixml.hpp>

namespace quern::fern_hollow::items_file {

bool read_int(const pugi::xml_node& element, const char* name, int& value);
bool read_float(const pugi::xml_node& element, const char* name, float& value);
bool read_text(const pugi::xml_node& element, const char* name, std::string& value);

// The same reads for values the game keeps in its saved games: a value the saved game could not
// hold (a whole amount past plus or minus saved::kAmountLimit, a float that is not finite, a time
// past plus or minus saved::kTimeLimit) throws std::runtime_error naming the element and the
// attribute, so a damaged data file stops the game with that error instead of a save it cannot
// load again.
bool read_amount(const pugi::xml_node& element, const char* name, int& value);
bool read_finite(const pugi::xml_node& element, const char* name, float& value);
bool read_time(const pugi::xml_node& element, const char* name, float& value);
// The checks alone, for values read by other means; the second also refuses a value past plus or
// minus the bound.
float checked_finite(const pugi::xml_node& element, const char* name, float value);
float checked_within(const pugi::xml_node& element, const char* name, float value, float bound);

// The element at a slash path from the root of the items file; null when absent.
pugi::xml_node element(const std::string& path);

}  // namespace quern::fern_hollow::items_file
