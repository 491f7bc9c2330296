/*
 * Keeps a configuration value as text and converts it on demand. Assignments store the text form
 * of what they are given, and the conversion operators parse that text anew at each use. Text that
 * does not fit a number type ends in fail, which throws a reported exception; the bool conversion
 * does not throw.
 */
#include "src/quern/loom/config_attribute.h"

#include <boost/lexical_cast.hpp>

#include "q/exception.h"

namespace quern::loom {

namespace {

// Sites as the report hook prints them for this file.
constexpr char kConfigAttributeSource[] = "..\\src\\quern\\loom\\ConfigAttribute";
constexpr char kAssign[] = "quern::loom::ConfigAttribute::operator =";

// Being noreturn, it lets the conversions end in a catch block without returning a value.
[[noreturn]] void fail(int line, const char* function, const char* text) {
  quern::throw_reported(quern::ThrowSite{kConfigAttributeSource, line, function}, quern::Exception(text));
}

template <class T>
std::string to_text(T value, int line) {
  try {
    return boost::lexical_cast<std::string>(value);
  } catch (const boost::bad_lexical_cast&) {
    fail(line, kAssign, "Cannot convert value to string");
  }
}

}  // namespace

// The match is exact, so "TRUE", "yes", " 1" and an empty text all give false.
ConfigAttribute::operator bool() const { return text_ == "true" || text_ == "1"; }

ConfigAttribute::operator int() const {
  try {
    // The whole text has to be one number in range: "12 ", "1.5" and an empty text throw.
    return boost::lexical_cast<int>(text_);
  } catch (const boost::bad_lexical_cast&) {
    fail(49, "quern::loom::ConfigAttribute::operator int", "Cannot convert value to Int");
  }
}

ConfigAttribute::operator unsigned int() const {
  const bool negative = !text_.empty() && text_[0] == '-';
  const size_t skip = !text_.empty() && (text_[0] == '-' || text_[0] == '+') ? 1 : 0;
  const std::string digits = text_.substr(skip);
  // The converter itself would take a second sign and wrap it silently.
  if (digits.empty() || digits[0] == '-' || digits[0] == '+')
    fail(61, "quern::loom::ConfigAttribute::operator unsigned int", "Cannot convert value to UInt");
  try {
    const unsigned int value = boost::lexical_cast<unsigned int>(digits);
    // A minus sign wraps around as in unsigned arithmetic: with 32 bits "-1" gives 4294967295.
    return negative ? 0u - value : value;
  } catch (const boost::bad_lexical_cast&) {
    fail(61, "quern::loom::ConfigAttribute::operator unsigned int", "Cannot convert value to UInt");
  }
}

ConfigAttribute::operator float() const {
  try {
    return boost::lexical_cast<float>(text_);
  } catch (const boost::bad_lexical_cast&) {
    fail(73, "quern::loom::ConfigAttribute::operator float", "Cannot convert value to float");
  }
}

ConfigAttribute& ConfigAttribute::operator=(bool value) {
  text_ = value ? "true" : "false";
  return *this;
}

ConfigAttribute& ConfigAttribute::operator=(int value) {
  text_ = to_text(value, 112);
  return *this;
}

ConfigAttribute& ConfigAttribute::operator=(unsigned int value) {
  text_ = to_text(value, 125);
  return *this;
}

ConfigAttribute& ConfigAttribute::operator=(float value) {
  // The conversion writes enough digits to read the same float back, so 0.1f is stored as
  // "0.100000001".
  text_ = to_text(value, 138);
  return *this;
}

ConfigAttribute& ConfigAttribute::operator=(const std::string& text) {
  text_ = text;
  return *this;
}

ConfigAttribute& ConfigAttribute::operator=(const char* text) {
  // Assigning a null pointer to a std::string is undefined, so null is stored as empty text.
  text_ = text ? text : "";
  return *this;
}

}  // namespace quern::loom
