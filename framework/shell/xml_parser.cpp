/*
 * Pulls characters one at a time and groups them into elements: start tags with attributes, end
 * tags, text and instructions, with comments skipped. Each ReadElement call resets the caller's
 * element and runs a state machine until one item is complete. The path of open elements in
 * section carries over between calls and is what end tags are checked against. Characters pushed
 * back are read before the file, which is how a text ends at the next tag and how an empty element
 * produces its own end tag.
 */
#include "framework/shell/xml_parser.h"

#include "framework/shell/string_utils.h"
#include "framework/shell/xml_input.h"

namespace Loom {

struct XMLParser::Impl {
  std::string fileName;
  std::wstring errorText;
  int lineNumber = 0;
  XmlInput input;
  bool failed = false;
  std::vector<wchar_t> pushedBack;  // the last element is read first
  std::wstring section;

  bool GetChar(wchar_t& c);
  // Returns false so that a caller can record the error and leave in one statement.
  bool Fail(const std::wstring& text) {
    failed = true;
    errorText = text;
    return false;
  }
  void PushBack(const std::wstring& text) {
    // Pushed in reverse because the vector is read from its end: of "</a>" the '<' goes in last
    // and comes out first.
    for (size_t i = text.size(); i-- > 0;) pushedBack.push_back(text[i]);
  }
};

namespace {

bool IsSpace_(wchar_t c) { return c == L' ' || (c >= 0x09 && c <= 0x0D); }

bool EndsWith_(const std::wstring& text, const wchar_t* tail) {
  const std::wstring t(tail);
  return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}

// A repeated name overwrites the stored value but is listed again in attributeOrder.
void StoreAttribute_(XMLElement& element, const std::wstring& name, const std::wstring& value) {
  element.attributes[name] = value;
  element.attributeOrder.push_back(name);
}

}  // namespace

// Both the end of input and a bad character return false, but only the bad character sets failed
// here.
bool XMLParser::Impl::GetChar(wchar_t& c) {
  if (!pushedBack.empty()) {
    c = pushedBack.back();
    pushedBack.pop_back();
    return true;
  }
  switch (input.Next(c)) {
    case XmlInput::Status::Ok:
      return true;
    case XmlInput::Status::Illegal:
      Fail(L"Illegal Character");
      return false;
    case XmlInput::Status::End:
      break;
  }
  return false;
}

XMLParser::XMLParser() : mImpl(new Impl) {}

XMLParser::~XMLParser() = default;

bool XMLParser::Open(const std::string& name) {
  Impl& p = *mImpl;
  // Text left over from a previous file must not be read ahead of the new one.
  p.pushedBack.clear();
  if (!p.input.Open(name)) {
    p.errorText = L"Unable to open file " + WidenBytes(name);
    p.failed = true;
    p.lineNumber = 0;
    return false;
  }
  p.fileName = name;
  p.section.clear();
  p.errorText.clear();
  p.lineNumber = 1;
  p.failed = false;
  return true;
}

std::wstring XMLParser::ErrorText() const { return mImpl->errorText; }
std::string XMLParser::FileName() const { return mImpl->fileName; }
int XMLParser::LineNumber() const { return mImpl->lineNumber; }
bool XMLParser::Failed() const { return mImpl->failed; }
bool XMLParser::IsUtf8() const { return mImpl->input.GetDecoder() == XmlInput::Decoder::Utf8; }
bool XMLParser::IsEightBit() const { return mImpl->input.GetDecoder() == XmlInput::Decoder::Bytes; }

bool XMLParser::ReadElement(XMLElement& e) {
  Impl& p = *mImpl;
  for (;;) {  // once more after every skipped comment
    e.type = XMLElement::TYPE_NONE;
    // Taken before this element changes the path: the start of child inside root reports "root",
    // while its end reports "root/child".
    e.section = p.section;
    e.value.clear();
    e.instructionText.clear();
    e.attributes.clear();
    e.attributeOrder.clear();
    bool inQuotes = false, quoteClosed = false, spacePending = false;
    bool inAttributes = false, inAttributeValue = false;
    std::wstring attributeName, attributeValue, lastAttributeName;
    bool finished = false;

    while (!finished) {
      wchar_t c;
      if (!p.GetChar(c)) {
        // Input that stops between elements is the ordinary end and sets no error here; stopping
        // inside one is a failure.
        if (e.type != XMLElement::TYPE_NONE) p.Fail(L"Unexpected End of File");
        return false;
      }
      if (c == 0x0A) ++p.lineNumber;

      // Comments are handled before quotes and brackets, so those characters have no effect inside
      // them. The text is gathered only to find the closing "-->".
      if (e.type == XMLElement::TYPE_COMMENT) {
        e.instructionText += c;
        if (c == L'>' && EndsWith_(e.instructionText, L"-->")) {
          e.instructionText.resize(e.instructionText.size() - 3);
          finished = true;
        }
        continue;
      }
      if (e.type == XMLElement::TYPE_INSTRUCTION) {
        // Characters go to the value up to the first white space, and everything from there on to
        // the instruction text. "<?xml version?>" gives the value "xml" and the text " version".
        std::wstring& target =
            (e.instructionText.empty() && !IsSpace_(c)) ? e.value : e.instructionText;
        target += c;
        if (c == L'>' && EndsWith_(target, L"?>")) {
          target.resize(target.size() - 2);
          finished = true;
        }
        continue;
      }

      const bool inTag = e.type == XMLElement::TYPE_START || e.type == XMLElement::TYPE_END;
      bool ordinary = false;
      if (c == L'"') {
        inQuotes = !inQuotes;
        if (!inQuotes) quoteClosed = true;
        // Inside a tag the quote marks are dropped and only switch the state; in text they are
        // kept as characters.
        if (inTag) continue;
        ordinary = true;
      } else if (inQuotes) {
        ordinary = true;
      } else if (c == L'<') {
        if (e.type == XMLElement::TYPE_TEXT) {
          // The '<' belongs to the next element, so it is returned for the next call to read.
          p.pushedBack.push_back(L'<');
          finished = true;
          continue;
        }
        if (e.type != XMLElement::TYPE_NONE) return p.Fail(L"Unexpected '<'");
        e.type = XMLElement::TYPE_START;
        continue;
      } else if (c == L'>') {
        if (e.type == XMLElement::TYPE_START) {
          quoteClosed = false;
          bool empty = false;
          // The slash of an empty element can land in three places: alone as an attribute name in
          // "<a />", at the end of the last attribute value, or at the end of the tag name in
          // "<a/>". It is removed from a value or tag name.
          if (attributeName == L"/") {
            empty = true;
          } else {
            if (!attributeName.empty()) {
              lastAttributeName = DecodeXmlEntities(attributeName);
              StoreAttribute_(e, lastAttributeName, DecodeXmlEntities(attributeValue));
              attributeName.clear();
              attributeValue.clear();
            }
            if (!lastAttributeName.empty()) {
              std::wstring& stored = e.attributes[lastAttributeName];
              if (!stored.empty() && stored.back() == L'/') {
                stored = DecodeXmlEntities(stored.substr(0, stored.size() - 1));
                empty = true;
              }
            } else if (!e.value.empty() && e.value.back() == L'/') {
              e.value.pop_back();
              empty = true;
            }
          }
          if (empty) {
            // The next call reads this made-up end tag, so a caller sees "<a/>" as a start
            // followed by an end, just like "<a></a>".
            p.PushBack(L"</" + e.value + L">");
            attributeName.clear();
          }
          p.section = p.section.empty() ? e.value : p.section + L"/" + e.value;
          finished = true;
          continue;
        }
        if (e.type == XMLElement::TYPE_END) {
          // The name must match the last part of the path. With "root/child" open, "</child>"
          // matches and leaves "root"; with a single name open, the whole path is erased.
          const size_t slash = p.section.rfind(L'/');
          if (slash == std::wstring::npos && p.section.empty()) return p.Fail(L"Unexpected End");
          const std::wstring innermost =
              slash == std::wstring::npos ? p.section : p.section.substr(slash + 1);
          if (innermost != e.value)
            return p.Fail(L"End '" + e.value + L"' Doesn't Match Start '" + innermost + L"'");
          p.section.erase(slash == std::wstring::npos ? 0 : slash);
          finished = true;
          continue;
        }
        return p.Fail(L"Unexpected '>'");
      } else if (c == L'/' && e.type == XMLElement::TYPE_START && e.value.empty()) {
        e.type = XMLElement::TYPE_END;
        continue;
      } else if (c == L'?' && e.type == XMLElement::TYPE_START && e.value.empty()) {
        e.type = XMLElement::TYPE_INSTRUCTION;
        continue;
      } else if (IsSpace_(c)) {
        // White space is only noted, and only once the value has begun. Unquoted text therefore
        // loses it at both ends, and each run inside becomes one space: "  a   b  " gives "a b".
        if (!e.value.empty()) spacePending = true;
        if (e.type == XMLElement::TYPE_START && e.value == L"!--") e.type = XMLElement::TYPE_COMMENT;
        continue;
      } else if (static_cast<uint32_t>(c) <= 0x20) {
        return p.Fail(L"Illegal Character");
      } else {
        ordinary = true;
      }
      if (!ordinary) continue;

      if (e.type == XMLElement::TYPE_NONE) e.type = XMLElement::TYPE_TEXT;
      if (e.type == XMLElement::TYPE_END || e.type == XMLElement::TYPE_TEXT) {
        if (spacePending) {
          e.value += L' ';
          spacePending = false;
        }
        e.value += c;
        continue;
      }
      // A start tag: its name, then attributes separated by white space.
      if (spacePending) {
        if (!inAttributes) {
          inAttributes = true;
          inAttributeValue = false;
        } else {
          // Decides whether the space ended an attribute. In "b = x" it did not, since '=' follows
          // the name and the value is still empty. In "b c" it did, and b is stored with an empty
          // value. quoteClosed lets an empty quoted value count as complete.
          const bool complete = inAttributeValue ? (!attributeValue.empty() || quoteClosed) : c != L'=';
          if (complete) {
            StoreAttribute_(e, DecodeXmlEntities(attributeName), DecodeXmlEntities(attributeValue));
            attributeName.clear();
            attributeValue.clear();
            lastAttributeName.clear();
            inAttributeValue = false;
          }
        }
        spacePending = false;
      }
      if (!inAttributes) {
        // The first white space after the tag name ends it, so until then each character belongs
        // to the name.
        e.value += c;
      } else if (c == L'=' && !inQuotes) {
        inAttributeValue = true;
        // Forgets the closing quote of an earlier attribute, which would otherwise make this value
        // look complete before it starts.
        quoteClosed = false;
      } else if (inAttributeValue) {
        attributeValue += c;
      } else {
        attributeName += c;
      }
    }

    // Decoding waits until now, so the path, the end-tag check and the pushed-back end tag all
    // work with the name as written.
    e.value = DecodeXmlEntities(e.value);
    if (e.type != XMLElement::TYPE_COMMENT) return true;
  }
}

// Replaces entities in a single pass and does not scan its own output again, so "&amp;lt;" becomes
// "&lt;" and not "<". An '&' with no semicolon anywhere after it is copied as it stands.
std::wstring DecodeXmlEntities(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'&') {
      out += text[i];
      continue;
    }
    const size_t semicolon = text.find(L';', i + 1);
    if (semicolon == std::wstring::npos) {
      out += L'&';
      continue;
    }
    const std::wstring name = text.substr(i + 1, semicolon - i - 1);
    wchar_t replacement = L'&';
    if (name == L"lt") replacement = L'<';
    else if (name == L"amp") replacement = L'&';
    else if (name == L"gt") replacement = L'>';
    else if (name == L"quot") replacement = L'"';
    else if (name == L"apos") replacement = L'\'';
    else if (name == L"nbsp") replacement = L' ';
    else if (name == L"cr") replacement = L'\n';
    out += replacement;
    // Moves to the semicolon; the loop's increment then steps past it.
    i = semicolon;
  }
  return out;
}

}  // namespace Loom
