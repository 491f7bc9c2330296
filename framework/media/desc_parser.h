#pragma once
// The descriptor language: a file of commands, each a name followed by values (texts, numbers,
// nested lists), with comments, quotes, escapes and named values (defines). The parser cuts the
// file into commands, splits each into a tree of values and hands it to its subclass, which
// gives the commands their meaning.
#include <map>
#include <string>
#include <vector>

namespace Loom {

class DataElement {
public:
  explicit DataElement(bool isList) : mIsList(isList) {}
  virtual ~DataElement() = default;
  // A new deep copy, owned by the caller.
  virtual DataElement* Copy() const = 0;

  bool mIsList;
};

class SingleDataElementW : public DataElement {
public:
  SingleDataElementW() : DataElement(false) {}
  explicit SingleDataElementW(std::wstring text) : DataElement(false), mText(std::move(text)) {}
  DataElement* Copy() const override { return new SingleDataElementW(mText); }

  // As split: quote characters kept, escape backslashes removed.
  std::wstring mText;
};

class ListDataElement : public DataElement {
public:
  ListDataElement() : DataElement(true) {}
  ListDataElement(const ListDataElement& other);
  ListDataElement& operator=(const ListDataElement&) = delete;
  ~ListDataElement() override;
  DataElement* Copy() const override { return new ListDataElement(*this); }

  // Drops its own elements and takes copies of the other's.
  void Assign(const ListDataElement& other);

  // Owned.
  std::vector<DataElement*> mElements;
};

class DescParserW {
public:
  DescParserW() = default;
  DescParserW(const DescParserW&) = delete;
  DescParserW& operator=(const DescParserW&) = delete;
  virtual ~DescParserW();

  // Keeps the text as the error text; false.
  virtual bool ReportError(const std::wstring& text);
  // The define of that name (compared upper-cased), or null; the parser keeps it.
  virtual DataElement* LookupDefine(const std::wstring& name);
  // Element 0 is the command's name; false stops the file.
  virtual bool ExecuteCommand(const ListDataElement& command) = 0;

  // Reads the file (UTF-16 either way round after a byte-order mark, else one byte per
  // character) and executes its commands in order; false when it cannot be opened or a
  // command failed.
  bool ParseFile(const std::string& path);
  bool ParseCommandText(const std::wstring& text);
  // Appends the values of the text to into; a null position means from the start.
  bool SplitValues(const std::wstring& text, ListDataElement* into, bool insideList, int* position);
  static std::wstring Unquote(const std::wstring& text);
  static std::wstring ValueToText(const DataElement* value);

  bool ResolveValues(const ListDataElement& list, ListDataElement* into);
  bool ResolveText(const DataElement* value, std::wstring* text);
  bool ResolveList(const DataElement* value, ListDataElement* into);
  bool ResolveTextList(const DataElement* value, std::vector<std::wstring>* texts);
  bool ResolveIntList(const DataElement* value, std::vector<int>* numbers);
  bool ResolveDoubleList(const DataElement* value, std::vector<double>* numbers);

  // Bit 0: a ';' outside quotes ends a command. Bit 1: a line starting without white space
  // starts a new command.
  int mFlags = 1;
  std::wstring mErrorText;
  // 1-based line on which the command being read began; 0 outside a file.
  int mCurrentLineNum = 0;
  std::wstring mCurrentCmd;
  // Upper-case name to owned value.
  std::map<std::wstring, DataElement*> mDefines;

  // Lists nest up to this depth, and one resolution makes up to this many values; beyond,
  // a file is refused before it can exhaust the stack or the memory.
  static constexpr int kMaxListDepth = 256;
  static constexpr size_t kMaxResolvedValues = 65536;

protected:
  // Replaces the define of that (upper-case) name; takes the value.
  void SetDefine_(const std::wstring& upperName, DataElement* value);

private:
  // depth: how deep into lies in the value being resolved.
  bool ResolveValues_(const ListDataElement& list, ListDataElement* into, int depth, size_t* budget);
  // The texts of ResolveTextList, each read by parse; the first that does not read ends it.
  template <typename Number, typename Parse>
  bool ResolveNumbers_(const DataElement* value, std::vector<Number>* numbers, Parse parse);

  int mListDepth_ = 0;
};

}  // namespace Loom
