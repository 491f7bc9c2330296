/*
 * Checks a descriptor parser in three stages: reading bytes into commands, splitting a command's
 * text into nested values, and resolving those values against defines. Many expectations compare
 * the printed form that ValueToText gives, where (a, (b)) shows the nesting. A failure shows as a
 * false result, often with a reason in mErrorText, which stays set until a test clears it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "framework/media/desc_parser.h"
#include "support/scratch_folder.h"

using Loom::DataElement;
using Loom::DescParserW;
using Loom::ListDataElement;
using Loom::SingleDataElementW;

namespace {

// Logs every command with the line it began on and its text as read; "FAIL" fails.
class LoggingParser : public DescParserW {
public:
  bool ExecuteCommand(const ListDataElement& command) override {
    // The line number and command text hold good only while the command runs: ParseFile leaves
    // them at 0 and empty, so they are logged here.
    log.push_back(std::to_wstring(mCurrentLineNum) + L" " + ValueToText(&command) + L" [" + mCurrentCmd + L"]");
    return ValueToText(command.mElements[0]) != L"FAIL";
  }
  std::vector<std::wstring> log;
};

// Gives either the printed values or the error with a prefix, so one table column can hold both.
std::wstring Split(const std::wstring& text) {
  LoggingParser parser;
  ListDataElement values;
  if (!parser.SplitValues(text, &values, false, nullptr)) return L"error: " + parser.mErrorText;
  return DescParserW::ValueToText(&values);
}

// The key is stored as given, so it has to be in upper case already: foo and Bar in a value are
// looked up as FOO and BAR.
void Define(DescParserW& parser, const std::wstring& name, DataElement* value) { parser.mDefines[name] = value; }

// Each text becomes one element as it stands, unsplit and with its quotes kept. The caller gets a
// raw pointer and has to give it an owner.
ListDataElement* List(std::initializer_list<const wchar_t*> texts) {
  auto* list = new ListDataElement;
  for (const wchar_t* t : texts) list->mElements.push_back(new SingleDataElementW(t));
  return list;
}

}  // namespace

TEST(DescParserRead, FilesInEveryEncoding) {
  struct Case {
    std::string bytes;
    std::vector<std::wstring> log;
  };
  // The UTF-16 cases state their length because their bytes contain zeros, at which a plain
  // literal would end. The second has no semicolon: the end of the file ends the last command too.
  const Case cases[] = {
      // Big-endian after FE FF: one command A.
      {std::string("\xFE\xFF\x00" "A\x00;", 6), {L"1 (A) [A]"}},
      {std::string("\xFF\xFE" "B\x00 \x00" "1\x00", 8), {L"1 (B, 1) [B 1]"}},
      // A comment line adds nothing; '#' later in a line is an ordinary character.
      {"CreateLayer Main;\n# LayerSetImage Main 'x';\n  #tail\nX #y", {L"1 (CreateLayer, Main) [CreateLayer Main]", L"4 (X, #y) [X #y]"}},
      // Three lines: the line feeds separate, leading blanks go, the first line counts.
      {"\n\n  A 1\r\n\t 2\n   3;", {L"3 (A, 1, 2, 3) [A 1\n2\n3]"}},
      {"X 'a;b' c;Y;", {L"1 (X, 'a;b', c) [X 'a;b' c]", L"1 (Y) [Y]"}},
      // Bytes widen one for one.
      {"\xC0 \xFF;", {L"1 (\u00C0, \u00FF) [\u00C0 \u00FF]"}},
      // Escapes stay in the text; the splitter drops the backslash.
      {"x 'it\\'s' 'a\\\\b' c\\d;", {L"1 (x, 'it's', 'a\\b', cd) [x 'it\\'s' 'a\\\\b' c\\d]"}},
      {" ; ;\n;", {}},
      // A failing command ends the file.
      {"A;FAIL;B;", {L"1 (A) [A]", L"1 (FAIL) [FAIL]"}},
  };
  test_support::ScratchFolder folder;
  for (const Case& c : cases) {
    const std::string path = folder / "d.txt";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before it is parsed.
    std::ofstream(path, std::ios::binary) << c.bytes;
    LoggingParser parser;
    const bool read = parser.ParseFile(path);
    EXPECT_EQ(parser.log, c.log) << c.bytes;
    EXPECT_EQ(read, c.bytes.find("FAIL") == std::string::npos) << c.bytes;
    EXPECT_EQ(parser.mCurrentLineNum, 0);
    EXPECT_TRUE(parser.mCurrentCmd.empty());
  }
  LoggingParser parser;
  EXPECT_FALSE(parser.ParseFile(folder / "missing.txt"));
  EXPECT_TRUE(parser.log.empty());
}

TEST(DescParserRead, LinesStartCommandsWithFlagBitOne) {
  test_support::ScratchFolder folder;
  std::ofstream(folder / "d.txt", std::ios::binary) << "A 1\n  2\nB 3\n\nC";
  LoggingParser parser;
  parser.mFlags = 3;
  EXPECT_TRUE(parser.ParseFile(folder / "d.txt"));
  EXPECT_EQ(parser.log, (std::vector<std::wstring>{L"1 (A, 1, 2) [A 1\n2\n]", L"3 (B, 3) [B 3\n]", L"5 (C) [C]"}));
}

TEST(DescParserSplit, ValuesAndErrors) {
  // A closing bracket ends a value by itself, so the 3 after (1 2) needs no blank, but an opening
  // one right after a value, as in 1(2), is an error. Only the same kind of quote closes a quoted
  // text, and with a list and a quote both left open the quote is reported.
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"(1 2)3", L"((1, 2), 3)"},
      {L"a,b\tc\nd", L"(a, b, c, d)"},
      {L"a ((b) c) ()", L"(a, ((b), c), ())"},
      {L"x 'it\\'s'", L"(x, 'it's')"},
      {L"'(a b)' \\(c \"it's\"", L"('(a b)', (c, \"it's\")"},
      {L"1(2)", L"error: Unexpected List Start"},
      {L"a)", L"error: Unexpected List End"},
      {L"a (b", L"error: Unterminated List"},
      {L"a 'b", L"error: Unterminated Single Quotes"},
      {L"a \"b'", L"error: Unterminated Double Quotes"},
      {L"(a 'b)", L"error: Unterminated Single Quotes"},
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.first), c.second) << c.first;

  // Nesting stops at a fixed depth instead of running out of stack.
  const int limit = DescParserW::kMaxListDepth;
  // Each level prints as one pair of brackets and the outer list adds its own, hence 2 * limit + 2
  // characters.
  EXPECT_EQ(Split(std::wstring(limit, L'(') + std::wstring(limit, L')')).size(), size_t(2 * limit + 2));
  EXPECT_EQ(Split(std::wstring(limit + 1, L'(')), L"error: Lists Nested Too Deeply");
  EXPECT_EQ(Split(L"a " + std::wstring(100000, L'(')), L"error: Lists Nested Too Deeply");

  LoggingParser parser;
  EXPECT_FALSE(parser.ParseCommandText(L"(a) b"));
  EXPECT_EQ(parser.mErrorText, L"Missing Command");
  EXPECT_TRUE(parser.ParseCommandText(L" , "));
  EXPECT_TRUE(parser.log.empty());
}

TEST(DescParserSplit, Unquote) {
  // Only text that begins with a quote changes: the outer quotes go, a doubled quote inside
  // becomes one, and a single one of the same kind is dropped.
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"'abc'", L"abc"}, {L"'it''s'", L"it's"}, {L"'it's'", L"its"},   {L"''", L""},
      {L"\"a\"\"b\"", L"a\"b"}, {L"\"it's\"", L"it's"}, {L"ab'c", L"ab'c"}, {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(DescParserW::Unquote(c.first), c.second) << c.first;
}

TEST(DescParserResolve, Values) {
  LoggingParser parser;
  Define(parser, L"FOO", new SingleDataElementW(L"'v'"));
  Define(parser, L"BAR", List({L"1", L"2"}));
  Define(parser, L"\u0416\u0418\u0420", new SingleDataElementW(L"fat"));

  ListDataElement source;
  // 'q' loses its quotes, 5 and +x pass as they are, and the names are looked up. The brackets in
  // (Bar) add a level round the stored list, which gives ((1, 2)).
  ASSERT_TRUE(parser.SplitValues(L"'q' 5 +x foo (Bar) \u0436\u0438\u0440", &source, false, nullptr));
  ListDataElement resolved;
  ASSERT_TRUE(parser.ResolveValues(source, &resolved));
  // Define values come as they were stored, quotes and all.
  EXPECT_EQ(DescParserW::ValueToText(&resolved), L"(q, 5, +x, 'v', ((1, 2)), fat)");

  ListDataElement unknown;
  ASSERT_TRUE(parser.SplitValues(L"(Foo Baz)", &unknown, false, nullptr));
  ListDataElement out;
  EXPECT_FALSE(parser.ResolveValues(unknown, &out));
  EXPECT_EQ(parser.mErrorText, L"Unable to Dereference \"Baz\"");
}

TEST(DescParserResolve, TextsListsAndNumbers) {
  LoggingParser parser;
  Define(parser, L"NAME", new SingleDataElementW(L"'n.png'"));
  Define(parser, L"PAIR", List({L"3", L"4"}));
  Define(parser, L"NESTED", new ListDataElement);
  static_cast<ListDataElement*>(parser.mDefines[L"NESTED"])->mElements.push_back(List({L"1"}));

  std::wstring text;
  SingleDataElementW quoted(L"'abc'"), named(L"name"), plain(L"word"), pair(L"pair"), missing(L"Nope");
  EXPECT_TRUE(parser.ResolveText(&quoted, &text));
  EXPECT_EQ(text, L"abc");
  EXPECT_TRUE(parser.ResolveText(&named, &text));
  EXPECT_EQ(text, L"n.png");
  // A name without a define is its own text here, not an error.
  EXPECT_TRUE(parser.ResolveText(&plain, &text));
  EXPECT_EQ(text, L"word");
  EXPECT_FALSE(parser.ResolveText(&pair, &text));
  std::unique_ptr<ListDataElement> aList(List({L"a"}));
  EXPECT_FALSE(parser.ResolveText(aList.get(), &text));

  ListDataElement into;
  EXPECT_TRUE(parser.ResolveList(&pair, &into));
  EXPECT_EQ(DescParserW::ValueToText(&into), L"(3, 4)");
  EXPECT_FALSE(parser.ResolveList(&named, &into));
  EXPECT_FALSE(parser.ResolveList(&missing, &into));
  // ResolveList fails without a message even for an unknown name, while ResolveTextList below
  // reports one.
  EXPECT_EQ(parser.mErrorText, L"");

  std::vector<std::wstring> texts{L"old"};
  EXPECT_FALSE(parser.ResolveTextList(&missing, &texts));
  EXPECT_EQ(parser.mErrorText, L"Unable to Dereference \"Nope\"");
  parser.mErrorText.clear();
  EXPECT_FALSE(parser.ResolveTextList(&named, &texts));
  EXPECT_EQ(parser.mErrorText, L"");
  SingleDataElementW nested(L"nested");
  EXPECT_FALSE(parser.ResolveTextList(&nested, &texts));
  EXPECT_TRUE(texts.empty());
  std::unique_ptr<ListDataElement> words(List({L"'a b'", L"PAIR"}));
  EXPECT_FALSE(parser.ResolveTextList(words.get(), &texts));
  std::unique_ptr<ListDataElement> flat(List({L"'a b'", L"7"}));
  EXPECT_TRUE(parser.ResolveTextList(flat.get(), &texts));
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"a b", L"7"}));

  // Literal check and number rules disagree on '+'.
  std::vector<int> ints;
  std::unique_ptr<ListDataElement> good(List({L"1", L"0x1F", L"-", L"-12"}));
  EXPECT_TRUE(parser.ResolveIntList(good.get(), &ints));
  EXPECT_EQ(ints, (std::vector<int>{1, 31, 0, -12}));
  std::unique_ptr<ListDataElement> plus(List({L"1", L"+5", L"3"}));
  EXPECT_FALSE(parser.ResolveIntList(plus.get(), &ints));
  // Reading stops at +5 and keeps the values before it, so after a failure the output is partial.
  EXPECT_EQ(ints, (std::vector<int>{1}));
  EXPECT_TRUE(parser.ResolveIntList(&pair, &ints));
  EXPECT_EQ(ints, (std::vector<int>{3, 4}));

  std::vector<double> reals;
  std::unique_ptr<ListDataElement> fractions(List({L"1.5", L"-0.25", L"'2'"}));
  EXPECT_TRUE(parser.ResolveDoubleList(fractions.get(), &reals));
  // These fractions are exact in binary, so plain equality is enough.
  EXPECT_EQ(reals, (std::vector<double>{1.5, -0.25, 2}));
  std::unique_ptr<ListDataElement> exponent(List({L"1e3"}));
  EXPECT_FALSE(parser.ResolveDoubleList(exponent.get(), &reals));
}

TEST(DescParserResolve, CopiesAreDeep) {
  std::unique_ptr<ListDataElement> inner(List({L"x"}));
  ListDataElement outer;
  outer.mElements.push_back(inner->Copy());
  std::unique_ptr<DataElement> copy(outer.Copy());
  // Changes the innermost text after the copy was taken: a shared element would turn the copy's x
  // into y.
  static_cast<SingleDataElementW*>(static_cast<ListDataElement*>(outer.mElements[0])->mElements[0])->mText = L"y";
  EXPECT_EQ(DescParserW::ValueToText(copy.get()), L"((x))");
  ListDataElement assigned;
  assigned.mElements.push_back(new SingleDataElementW(L"gone"));
  assigned.Assign(outer);
  EXPECT_EQ(DescParserW::ValueToText(&assigned), L"((y))");
}
