#pragma once
// Text from the framework's XML parser. A file without a byte-order mark is read one byte per
// character; those files are windows-1251 (the writer declares it), so their bytes are taken as
// such instead of as Latin-1, which would turn every Cyrillic letter into "?" on the way back.
#include <string>

#include "framework/shell/xml_parser.h"

namespace quern::loom::xml {

class ParserText {
 public:
  explicit ParserText(const Loom::XMLParser& parser) : eight_bit_(parser.IsEightBit()) {}

  // windows-1251 bytes.
  std::string narrow(const std::wstring& text) const;
  // UTF-16.
  std::wstring wide(const std::wstring& text) const;

 private:
  bool eight_bit_;
};

}  // namespace quern::loom::xml
