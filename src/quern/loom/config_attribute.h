#pragma once
// One configuration value as the text the file holds, with its typed reads and writes. A text
// that does not convert raises quern::Exception through the report hook.
#include <string>

namespace quern::loom {

class ConfigAttribute {
 public:
  ConfigAttribute() = default;
  explicit ConfigAttribute(const std::string& text) : text_(text) {}
  explicit ConfigAttribute(const char* text) : text_(text ? text : "") {}
  explicit ConfigAttribute(bool value) { *this = value; }
  explicit ConfigAttribute(int value) { *this = value; }
  explicit ConfigAttribute(unsigned int value) { *this = value; }
  explicit ConfigAttribute(float value) { *this = value; }

  // True exactly for "true" and "1".
  explicit operator bool() const;
  // The whole text as a decimal number.
  explicit operator int() const;
  // One leading sign is allowed; "-" negates modulo 2^32.
  explicit operator unsigned int() const;
  explicit operator float() const;

  ConfigAttribute& operator=(bool value);
  ConfigAttribute& operator=(int value);
  ConfigAttribute& operator=(unsigned int value);
  // Nine significant digits, so a float survives the round trip.
  ConfigAttribute& operator=(float value);
  ConfigAttribute& operator=(const std::string& text);
  // Without it a literal would take the bool overload.
  ConfigAttribute& operator=(const char* text);

  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace quern::loom
