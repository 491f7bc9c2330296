#pragma once
// The framework's own pull reader for XML-like text: one element per ReadElement call, files
// read through the pak layer, the encoding chosen by the byte-order mark.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Loom {

struct XMLElement {
  // Types 1 to 4 reach callers; comments are read and skipped.
  enum Type { TYPE_NONE = 0, TYPE_START = 1, TYPE_END = 2, TYPE_TEXT = 3, TYPE_INSTRUCTION = 4, TYPE_COMMENT = 5 };

  int type = TYPE_NONE;
  // The open start tags joined by "/" when the element began: a start tag's parent path, or
  // for an end tag the path that still includes the element it closes.
  std::wstring section;
  // Tag name, text, or an instruction's target.
  std::wstring value;
  // The rest of a processing instruction after its target.
  std::wstring instructionText;
  // A repeated name keeps the last value.
  std::map<std::wstring, std::wstring> attributes;
  // Attribute names in the order they were met, repeats included.
  std::vector<std::wstring> attributeOrder;
};

class XMLParser {
public:
  XMLParser();
  virtual ~XMLParser();
  XMLParser(const XMLParser&) = delete;
  XMLParser& operator=(const XMLParser&) = delete;

  bool Open(const std::string& name);
  // False at the end of the input or on an error (then Failed() and ErrorText() say why).
  bool ReadElement(XMLElement& element);

  std::wstring ErrorText() const;
  std::string FileName() const;
  int LineNumber() const;
  bool Failed() const;
  // Open chose the UTF-8 reader (the file starts with its byte-order mark).
  bool IsUtf8() const;
  // Open chose the 8-bit reader (no byte-order mark): each character is one byte of the file.
  bool IsEightBit() const;

private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};

// Replaces the entities lt, gt, amp, quot, apos, nbsp and cr; any other name becomes "&".
std::wstring DecodeXmlEntities(const std::wstring& text);

}  // namespace Loom
