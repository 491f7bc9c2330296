/*
 * Turns a descriptor file into executed commands and gives subclasses the means to read their
 * values. ParseFile gathers characters into one command text, ParseCommandText splits it into a
 * tree through SplitValues, and ExecuteCommand receives that tree with quotes still on and names
 * not yet looked up. The Resolve methods are for that later step: they strip quotes and replace
 * names by the defines the parser owns. Failures travel up as false, mostly with a text left by
 * ReportError, and the first failed command ends the file.
 */
#include "framework/media/desc_parser.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "framework/shell/number_parse.h"
#include "framework/shell/pak_fopen.h"
#include "framework/shell/string_utils.h"

namespace Loom {

namespace {

constexpr int kEndOfFile = -1;

// One character at a time from a descriptor file. A UTF-16 unit is two bytes put together
// here, never the C run-time's locale-dependent wide read.
class DescReader {
public:
  // Without a byte-order mark the bytes just read are text, so the file is rewound. A file shorter
  // than two bytes takes that path too.
  explicit DescReader(PFILE* file) : mFile(file) {
    uint8_t mark[2] = {};
    const int got = PakFRead(mark, 1, 2, mFile);
    if (got == 2 && mark[0] == 0xFF && mark[1] == 0xFE) {
      mWide = true;
    } else if (got == 2 && mark[0] == 0xFE && mark[1] == 0xFF) {
      mWide = true;
      mBigEndian = true;
    } else {
      PakFSeek(mFile, 0, SEEK_SET);
    }
  }

  // The next character, or kEndOfFile. Characters are never negative, so the two cannot be
  // confused. The bytes 41 00 give 0x41 in a little-endian file; a lone last byte in a UTF-16 file
  // counts as the end.
  int Next() {
    if (mWide) {
      uint8_t unit[2];
      if (PakFRead(unit, 1, 2, mFile) != 2) return kEndOfFile;
      const int value = mBigEndian ? (unit[0] << 8 | unit[1]) : (unit[1] << 8 | unit[0]);
      // The wide read's end-of-file value.
      return value == 0xFFFF ? kEndOfFile : value;
    }
    uint8_t byte;
    if (PakFRead(&byte, 1, 1, mFile) != 1) return kEndOfFile;
    return byte;
  }

private:
  PFILE* mFile;
  bool mWide = false;
  bool mBigEndian = false;
};

bool IsQuote_(wchar_t c) { return c == L'\'' || c == L'"'; }

bool IsSeparator_(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L','; }

std::wstring DereferenceError_(const std::wstring& name) { return L"Unable to Dereference \"" + name + L"\""; }

// The number of values in the value, lists included, and how deep its lists go.
void Measure_(const DataElement* value, size_t* count, int* depth) {
  // For (a, (b, c)) the count grows by 5, two lists and three texts, and the depth becomes 2.
  ++*count;
  if (!value->mIsList) return;
  int deepest = 0;
  for (const DataElement* e : static_cast<const ListDataElement*>(value)->mElements) {
    // Must start at 0, because the call leaves the depth of a plain text untouched.
    int d = 0;
    Measure_(e, count, &d);
    deepest = std::max(deepest, d);
  }
  *depth = std::max(*depth, deepest + 1);
}

}  // namespace

ListDataElement::ListDataElement(const ListDataElement& other) : DataElement(true) {
  mElements.reserve(other.mElements.size());
  for (const DataElement* e : other.mElements) mElements.push_back(e->Copy());
}

ListDataElement::~ListDataElement() {
  for (DataElement* e : mElements) delete e;
}

// Without the self check the list would delete the very elements it is about to copy. For the same
// reason the other list must not lie inside this one.
void ListDataElement::Assign(const ListDataElement& other) {
  if (&other == this) return;
  for (DataElement* e : mElements) delete e;
  mElements.clear();
  for (const DataElement* e : other.mElements) mElements.push_back(e->Copy());
}

DescParserW::~DescParserW() {
  for (auto& define : mDefines) delete define.second;
}

bool DescParserW::ReportError(const std::wstring& text) {
  mErrorText = text;
  return false;
}

DataElement* DescParserW::LookupDefine(const std::wstring& name) {
  auto it = mDefines.find(ToUpperWide(name));
  return it == mDefines.end() ? nullptr : it->second;
}

// The name must already be upper-case, as LookupDefine searches by the upper-cased name. A new
// name starts with a null slot, so the delete does nothing then. The value must not be the one
// already stored, which is deleted first.
void DescParserW::SetDefine_(const std::wstring& upperName, DataElement* value) {
  DataElement*& slot = mDefines[upperName];
  delete slot;
  slot = value;
}

// Each turn of the outer loop gathers one command and executes it before more is read, so a
// command can use the defines made by earlier ones. When the file cannot be opened the result is
// false with an empty error text.
bool DescParserW::ParseFile(const std::string& path) {
  mCurrentLineNum = 0;
  int lineCounter = 0;
  mErrorText.clear();

  PFILE* file = PakFOpen(path.c_str(), "rb");
  if (!file) return false;
  DescReader reader(file);

  bool failed = false;
  bool endOfFile = false;
  // One character of look-ahead, with kEndOfFile standing for none. It is never a newline, so no
  // line is counted twice.
  int pushedBack = kEndOfFile;
  const auto append = [&](wchar_t c) {
    // The line is taken at a command's first stored character, so blank lines and comments ahead
    // of it do not count.
    if (mCurrentCmd.empty()) mCurrentLineNum = lineCounter + 1;
    mCurrentCmd += c;
  };

  while (!endOfFile && !failed) {
    bool skipping = true;
    bool inSingle = false;
    bool inDouble = false;
    bool escape = false;
    bool whiteSeen = false;
    bool inComment = false;

    for (;;) {
      int c;
      if (pushedBack != kEndOfFile) {
        c = pushedBack;
        pushedBack = kEndOfFile;
      } else {
        c = reader.Next();
      }
      // What was gathered so far is still executed below, so the last command needs no terminator.
      if (c == kEndOfFile) {
        endOfFile = true;
        break;
      }
      const wchar_t ch = static_cast<wchar_t>(c);
      // Dropped everywhere, so a CR LF pair counts as one line end.
      if (ch == L'\r') continue;
      if (ch == L'\n') ++lineCounter;
      const bool blank = ch == L' ' || ch == L'\t';
      if (blank && skipping) whiteSeen = true;

      if (skipping) {
        if (blank || ch == L'\n') continue;
        // This character already belongs to the next command. It is handed back, and the command
        // is empty when it is read again, so the test does not stop on it twice.
        if ((mFlags & 2) && !whiteSeen && !mCurrentCmd.empty()) {
          pushedBack = c;
          break;
        }
        // Only the first non-blank character of a line, or of a new command, can open a comment; a
        // later # is ordinary text.
        if (ch == L'#') inComment = true;
        skipping = false;
      }

      if (ch == L'\n') {
        whiteSeen = false;
        skipping = true;
        if (inComment) {
          inComment = false;
          continue;
        }
        // The newline stays in the command, where SplitValues takes it for a separator, or for
        // text when inside quotes. A command can thus run over several lines.
        append(ch);
        continue;
      }
      if (inComment) continue;

      const bool quoted = inSingle || inDouble;
      // Escapes are only recognised here and stored with their backslash; SplitValues removes it.
      // For "a\"b" the backslash and the inner quote are both kept, so that quote ends the text in
      // neither pass.
      if (ch == L'\\' && quoted) {
        if (escape) {
          append(L'\\');
          append(L'\\');
          escape = false;
        } else {
          escape = true;
        }
        continue;
      }
      const bool otherKindOfQuote = (ch == L'\'' && inDouble) || (ch == L'"' && inSingle);
      if (IsQuote_(ch) && !otherKindOfQuote) {
        if (escape) {
          // Only inside quotes of its own kind: the quote stays open.
          append(L'\\');
          append(ch);
          escape = false;
        } else {
          if (ch == L'\'') inSingle = !inSingle;
          else inDouble = !inDouble;
          append(ch);
        }
        continue;
      }
      if (ch == L';' && !quoted && (mFlags & 1)) break;
      if (escape) {
        append(L'\\');
        escape = false;
      }
      append(ch);
    }

    if (!mCurrentCmd.empty()) {
      if (!ParseCommandText(mCurrentCmd)) failed = true;
      else mCurrentCmd.clear();
    }
  }

  // Cleared only after the loop, so that ReportError and ExecuteCommand can still see the command
  // and its line.
  mCurrentCmd.clear();
  mCurrentLineNum = 0;
  PakFClose(file);
  return !failed;
}

// A text of nothing but separators is no command and succeeds. The values are passed on as split;
// resolving them is left to ExecuteCommand.
bool DescParserW::ParseCommandText(const std::wstring& text) {
  ListDataElement command;
  if (!SplitValues(text, &command, false, nullptr)) return false;
  if (command.mElements.empty()) return true;
  if (command.mElements[0]->mIsList) return ReportError(L"Missing Command");
  return ExecuteCommand(command);
}

// Nested calls share one position: the inner call reads past its closing parenthesis and the outer
// one goes on from there. Add 'a b', (1, 2) gives the text Add, the text 'a b' with its quotes,
// and a list of two texts. On failure, into keeps what was split so far.
bool DescParserW::SplitValues(const std::wstring& text, ListDataElement* into, bool insideList, int* position) {
  int start = 0;
  int& pos = position ? *position : start;
  SingleDataElementW* current = nullptr;
  bool inSingle = false;
  bool inDouble = false;
  bool escape = false;

  while (pos >= 0 && static_cast<size_t>(pos) < text.size()) {
    const wchar_t ch = text[pos++];
    bool ordinary = false;
    // The character after a backslash is plain text: an escaped quote does not open or close, and
    // an escaped comma or parenthesis does not divide.
    if (escape) {
      escape = false;
      ordinary = true;
    } else if (ch == L'\'' && !inDouble) {
      inSingle = !inSingle;
    } else if (ch == L'"') {
      if (!inSingle) inDouble = !inDouble;
    } else if (ch == L'\\') {
      escape = true;
      continue;
    }

    if (!ordinary && !inSingle && !inDouble) {
      if (ch == L')') {
        if (insideList) return true;
        return ReportError(L"Unexpected List End");
      }
      if (ch == L'(') {
        // A list may not touch the text before it: a(1) is refused, while a (1) is a text and a
        // list.
        if (current) return ReportError(L"Unexpected List Start");
        if (mListDepth_ >= kMaxListDepth) return ReportError(L"Lists Nested Too Deeply");
        ListDataElement* list = new ListDataElement;
        // Handed to its owner before it is filled, so a failure inside it leaks nothing.
        into->mElements.push_back(list);
        ++mListDepth_;
        const bool split = SplitValues(text, list, true, &pos);
        // Lowered before the result is looked at, so a failed list does not leave the parser
        // counting too deep for the next command.
        --mListDepth_;
        if (!split) return false;
        continue;
      }
      if (IsSeparator_(ch)) {
        current = nullptr;
        continue;
      }
    }

    if (!current) {
      current = new SingleDataElementW;
      into->mElements.push_back(current);
    }
    current->mText += ch;
  }

  if (inSingle) return ReportError(L"Unterminated Single Quotes");
  if (inDouble) return ReportError(L"Unterminated Double Quotes");
  if (insideList) return ReportError(L"Unterminated List");
  return true;
}

// Only the kind of quote that opens the text is special: "it's" gives it's, and so does 'it''s',
// where the doubled quote stands for one. A text that does not start with a quote comes back
// unchanged.
std::wstring DescParserW::Unquote(const std::wstring& text) {
  if (text.empty() || !IsQuote_(text[0])) return text;
  const wchar_t q = text[0];
  std::wstring out;
  bool afterQuote = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c != q) {
      out += c;
      afterQuote = false;
      continue;
    }
    // A run of n quotes gives n - 1 of them; the quote that ends the text closes it, so ''
    // is the empty text.
    if (afterQuote && i + 1 < text.size()) out += c;
    afterQuote = true;
  }
  return out;
}

// Writes lists as (a, (b, c)), with any quotes the texts still carry; null gives an empty text.
std::wstring DescParserW::ValueToText(const DataElement* value) {
  if (!value) return std::wstring();
  if (!value->mIsList) return static_cast<const SingleDataElementW*>(value)->mText;
  std::wstring out = L"(";
  const auto& elements = static_cast<const ListDataElement*>(value)->mElements;
  for (size_t i = 0; i < elements.size(); ++i) {
    if (i) out += L", ";
    out += ValueToText(elements[i]);
  }
  return out + L")";
}

// Each call starts a full budget, which all its nested lists then share. The values are appended,
// and those made before a failure stay in into.
bool DescParserW::ResolveValues(const ListDataElement& list, ListDataElement* into) {
  size_t budget = kMaxResolvedValues;
  return ResolveValues_(list, into, 0, &budget);
}

bool DescParserW::ResolveValues_(const ListDataElement& list, ListDataElement* into, int depth, size_t* budget) {
  for (const DataElement* element : list.mElements) {
    if (element->mIsList) {
      if (depth >= kMaxListDepth) return ReportError(L"Lists Nested Too Deeply");
      if (*budget == 0) return ReportError(L"Value Too Large");
      --*budget;
      ListDataElement* sub = new ListDataElement;
      into->mElements.push_back(sub);
      if (!ResolveValues_(*static_cast<const ListDataElement*>(element), sub, depth + 1, budget)) return false;
      continue;
    }
    const std::wstring& text = static_cast<const SingleDataElementW*>(element)->mText;
    if (text.empty()) continue;
    // Quoted texts and literals stand for themselves; any other text must be the name of a define.
    if (IsQuote_(text[0]) || StartsLikeLiteral(text)) {
      if (*budget == 0) return ReportError(L"Value Too Large");
      --*budget;
      into->mElements.push_back(new SingleDataElementW(IsQuote_(text[0]) ? Unquote(text) : text));
      continue;
    }
    const DataElement* define = LookupDefine(text);
    if (!define) {
      ReportError(DereferenceError_(text));
      return false;
    }
    size_t count = 0;
    int defineDepth = 0;
    // Measured before it is copied, so an oversized define costs no memory. With 10 values left, a
    // define of (1, 2, 3) takes 4 and leaves 6. The copy goes in as stored, without looking up
    // names inside it.
    Measure_(define, &count, &defineDepth);
    if (depth + defineDepth > kMaxListDepth) return ReportError(L"Lists Nested Too Deeply");
    if (count > *budget) return ReportError(L"Value Too Large");
    *budget -= count;
    into->mElements.push_back(define->Copy());
  }
  return true;
}

// Unlike in ResolveValues, a text that names no define is no error and stands for itself,
// unquoted. A list, direct or through a define, gives false without an error text.
bool DescParserW::ResolveText(const DataElement* value, std::wstring* text) {
  text->clear();
  if (value->mIsList) return false;
  const std::wstring& own = static_cast<const SingleDataElementW*>(value)->mText;
  if (const DataElement* define = LookupDefine(own)) {
    if (define->mIsList) return false;
    *text = Unquote(static_cast<const SingleDataElementW*>(define)->mText);
    return true;
  }
  *text = Unquote(own);
  return true;
}

// A list written in place is appended to into, while a define's list replaces what into held;
// start with an empty one to get the same result from both. A name that is unknown or not a list
// gives false without an error text.
bool DescParserW::ResolveList(const DataElement* value, ListDataElement* into) {
  if (value->mIsList) return ResolveValues(*static_cast<const ListDataElement*>(value), into);
  const DataElement* define = LookupDefine(static_cast<const SingleDataElementW*>(value)->mText);
  if (!define || !define->mIsList) return false;
  into->Assign(*static_cast<const ListDataElement*>(define));
  return true;
}

bool DescParserW::ResolveTextList(const DataElement* value, std::vector<std::wstring>* texts) {
  texts->clear();
  ListDataElement resolved;
  // Points at the parser's own define or at the local resolved list, which saves copying the
  // define.
  const ListDataElement* taken = nullptr;
  if (!value->mIsList) {
    const std::wstring& name = static_cast<const SingleDataElementW*>(value)->mText;
    const DataElement* define = LookupDefine(name);
    if (!define) {
      ReportError(DereferenceError_(name));
      return false;
    }
    if (!define->mIsList) return false;
    taken = static_cast<const ListDataElement*>(define);
  } else {
    if (!ResolveValues(*static_cast<const ListDataElement*>(value), &resolved)) return false;
    taken = &resolved;
  }
  for (const DataElement* element : taken->mElements) {
    if (element->mIsList) {
      // A nested list spoils the whole result, so the texts taken before it are dropped.
      texts->clear();
      return false;
    }
    texts->push_back(static_cast<const SingleDataElementW*>(element)->mText);
  }
  return true;
}

// A text that parse refuses ends the reading with false, and the numbers before it stay in the
// vector; callers must go by the result.
template <typename Number, typename Parse>
bool DescParserW::ResolveNumbers_(const DataElement* value, std::vector<Number>* numbers, Parse parse) {
  numbers->clear();
  std::vector<std::wstring> texts;
  if (!ResolveTextList(value, &texts)) return false;
  for (const std::wstring& text : texts) {
    Number number = 0;
    if (!parse(text, number)) return false;
    numbers->push_back(number);
  }
  return true;
}

bool DescParserW::ResolveIntList(const DataElement* value, std::vector<int>* numbers) {
  return ResolveNumbers_(value, numbers, ParseIntWide);
}

bool DescParserW::ResolveDoubleList(const DataElement* value, std::vector<double>* numbers) {
  return ResolveNumbers_(value, numbers, ParseDoubleWide);
}

}  // namespace Loom
