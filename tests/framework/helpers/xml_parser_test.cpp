/*
 * Feeds small documents to the XML parser and compares the elements, the error text and the line
 * number it reports. The fixture writes bytes to a scratch file or into a new archive; the parser
 * opens that path and ReadElement is called until it answers false, after which Failed tells an
 * error from the plain end. Describe turns an element into one line of text, so a whole document
 * can be compared as a list. Entity decoding is also checked on its own.
 */
#include "framework/shell/xml_parser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/shell/pak_store.h"
#include "framework/shell/string_utils.h"
#include "support/scratch_folder.h"
#include "tools/pak/pak_writer.h"

namespace {

std::string Narrow(const std::wstring& w) {
  std::string out;
  for (wchar_t c : w) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Room for the backslash, the u, up to eight hex digits and the terminating null.
      char hex[12];
      std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(c));
      out += hex;
    }
  }
  return out;
}

// "type|section|value|name=value,..." per element.
std::string Describe(const Loom::XMLElement& e) {
  std::string s = std::to_string(e.type) + "|" + Narrow(e.section) + "|" + Narrow(e.value) + "|";
  bool first = true;
  // A repeated name shows once here, with its last value; attributeOrder has the full sequence.
  for (const auto& a : e.attributes) {
    s += (first ? "" : ",") + Narrow(a.first) + "=" + Narrow(a.second);
    first = false;
  }
  if (e.type == Loom::XMLElement::TYPE_INSTRUCTION) s += "|" + Narrow(e.instructionText);
  return s;
}

class XmlFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty());
    root_ = scratch_.path();
  }

  std::string Put(const std::string& bytes) {
    const std::string path = root_ + "/f" + std::to_string(count_++) + ".xml";
    // Binary mode keeps CR LF and null bytes as given, and the temporary stream closes at the end
    // of the statement, before the parser opens the file.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // The bytes as the one entry of a new archive registered with the process's store; answers
  // the entry's path.
  std::string PutInPak(const std::string& bytes) {
    PakStore* store = GetPakStore();
    EXPECT_NE(store, nullptr);
    if (store == nullptr) return "";
    const std::string folder = "xmlpak" + std::to_string(++pakCount_);
    const std::string pak = root_ + "/" + folder + ".pak";
    // Stored as doc.xml behind a backslash, asked for below as DOC.xml behind a slash: the store
    // has to find it despite both differences.
    const std::vector<uint8_t> image = BuildPakImage({{folder + "\\doc.xml", {0, 0}, bytes}});
    std::ofstream(pak, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    EXPECT_TRUE(store->RegisterPakFile(pak));
    return folder + "/DOC.xml";
  }

  // Every element until ReadElement answers false.
  std::vector<std::string> ReadAll(const std::string& bytes, Loom::XMLParser& parser) {
    std::vector<std::string> out;
    // EXPECT rather than ASSERT, since a fatal assertion may only stand in a function that returns
    // void.
    EXPECT_TRUE(parser.Open(Put(bytes)));
    // One object takes every element, so anything left over from the element before would show in
    // the next line.
    Loom::XMLElement e;
    while (parser.ReadElement(e)) out.push_back(Describe(e));
    return out;
  }
  std::vector<std::string> ReadAll(const std::string& bytes) {
    Loom::XMLParser parser;
    std::vector<std::string> out = ReadAll(bytes, parser);
    // ReadElement answers false for an error too, so the list alone does not prove the end was
    // reached.
    EXPECT_FALSE(parser.Failed()) << Narrow(parser.ErrorText());
    return out;
  }

  test_support::ScratchFolder scratch_;
  std::string root_;
  int count_ = 0;
  static inline int pakCount_ = 0;  // archive names stay unique for the whole run
};

using Seq = std::vector<std::string>;

// Section is the path of open elements: a start tag carries its parents, text and end tags also
// the element itself. With t inside s inside r, t starts in r/s and ends in r/s/t. An empty tag
// gives a start and an end. Runs of white space in text shrink to one space and vanish at the
// edges, while quoted values keep their spaces.
TEST_F(XmlFiles, MarkupToElements) {
  struct Case {
    const char* markup;
    Seq elements;
  };
  const Case cases[] = {
      {"<a b=1 c=2>x  y</a><n/>",
       {"1||a|b=1,c=2", "3|a|x y|", "2|a|a|", "1||n|", "2|n|n|"}},
      {"<img src=p/>", {"1||img|src=p", "2|img|img|"}},
      {"<img src=p />", {"1||img|src=p", "2|img|img|"}},
      {"<img/>", {"1||img|", "2|img|img|"}},
      {"<img />", {"1||img|", "2|img|img|"}},
      // A quoted value ending in a slash also makes the element empty.
      {"<a href=\"x/\">", {"1||a|href=x", "2|a|a|"}},
      {"<a b = 1></a>", {"1||a|b=1", "2|a|a|"}},
      {"<a b c=1 d=\"\" e=\" q \"></a>", {"1||a|b=,c=1,d=,e= q ", "2|a|a|"}},
      {"<a b=1 b=2></a>", {"1||a|b=2", "2|a|a|"}},
      {"<?xml version=1.0?>", {"4||xml|| version=1.0"}},
      {"<?xml?><r/>", {"4||xml||", "1||r|", "2|r|r|"}},
      {"<!-- a comment -->\n<a/>", {"1||a|", "2|a|a|"}},
      {"<!--x--></!--x-->", {"1||!--x--|", "2|!--x--|!--x--|"}},
      {"<r>\n  <s k=v>\n    <t/>\n  </s>\n</r>\n",
       {"1||r|", "1|r|s|k=v", "1|r/s|t|", "2|r/s/t|t|", "2|r/s|s|", "2|r|r|"}},
      {"<a>  x \n\t y  </a>", {"1||a|", "3|a|x y|", "2|a|a|"}},
      {"<a>\"x < y\"</a>", {"1||a|", "3|a|\"x < y\"|", "2|a|a|"}},
      {"<a t=\"&lt;&amp;&gt;\">&quot;&apos;&nbsp;&x;</a>",
       {"1||a|t=<&>", "3|a|\"' &|", "2|a|a|"}},
      // Names compare as read, before entities are decoded.
      {"<a&amp;b></a&amp;b>", {"1||a&b|", "2|a&amp;b|a&b|"}},
      {"<a v=\"1\r\n2\"/>", {"1||a|v=1\n2", "2|a|a|"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.markup), c.elements) << c.markup;
}

TEST_F(XmlFiles, AttributeOrderKeepsRepeats) {
  Loom::XMLParser parser;
  ASSERT_TRUE(parser.Open(Put("<a z=1 b=2 z=3 />")));
  Loom::XMLElement e;
  ASSERT_TRUE(parser.ReadElement(e));
  EXPECT_EQ(e.attributeOrder, (std::vector<std::wstring>{L"z", L"b", L"z"}));
  EXPECT_EQ(e.attributes[L"z"], L"3");
}

TEST_F(XmlFiles, Errors) {
  struct Case {
    std::string markup;
    size_t elements;  // read before the failure
    const wchar_t* message;
    int line;
  };
  const Case cases[] = {
      {"<a>\n</b>", 1, L"End 'b' Doesn't Match Start 'a'", 2},
      {"</a>", 0, L"Unexpected End", 1},
      {"<a>x></a>", 1, L"Unexpected '>'", 1},
      {">", 0, L"Unexpected '>'", 1},
      {"<a <b>", 0, L"Unexpected '<'", 1},
      // Text ends at an unquoted "<"; the tag that follows is then broken.
      {"<a>1 <b</a>", 2, L"Unexpected '<'", 1},
      {std::string("<a>\x01</a>"), 1, L"Illegal Character", 1},
      {"<a>\ntext", 1, L"Unexpected End of File", 2},
      {"<a", 0, L"Unexpected End of File", 1},
      {"<!-- open", 0, L"Unexpected End of File", 1},
      // Line feeds inside quotes and comments count too.
      {"<!-- a\nb -->\n<a v=\"1\n2\">\n</b>", 1, L"End 'b' Doesn't Match Start 'a'", 5},
      // Bad UTF-8: before an element has begun, and inside one.
      {"\xEF\xBB\xBF<a>\xC0\x80</a>", 1, L"Illegal Character", 1},
      {"\xEF\xBB\xBF<a>x\xFF</a>", 1, L"Unexpected End of File", 1},
      {"\xEF\xBB\xBF<a>\xED\xA0\x80</a>", 1, L"Illegal Character", 1},
      {"\xEF\xBB\xBF<a>\xEF\xBF\xBE</a>", 1, L"Illegal Character", 1},
      {"\xEF\xBB\xBF<a>\xE0\x80\xAF</a>", 1, L"Illegal Character", 1},
      {"\xEF\xBB\xBF<a>\xC3</a>", 1, L"Illegal Character", 1},
  };
  for (const Case& c : cases) {
    Loom::XMLParser parser;
    const std::vector<std::string> got = ReadAll(c.markup, parser);
    EXPECT_EQ(got.size(), c.elements) << c.markup;
    EXPECT_TRUE(parser.Failed()) << c.markup;
    EXPECT_EQ(parser.ErrorText(), c.message) << c.markup;
    EXPECT_EQ(parser.LineNumber(), c.line) << c.markup;
  }
}

TEST_F(XmlFiles, ByteOrderMarks) {
  struct Case {
    std::string bytes;
    bool utf8;
    std::wstring text;
  };
  // Rows with null bytes pass their length, since a plain literal would end at the first one: 18
  // is two bytes of mark plus eight two-byte characters.
  const Case cases[] = {
      // UTF-8 with its mark: the mark is no character.
      {"\xEF\xBB\xBF<a>\xD0\x96\xE2\x82\xAC</a>", true, L"\u0416\u20AC"},
      // Little-endian UTF-16.
      {std::string("\xFF\xFE<\0a\0>\0\x16\x04<\0/\0a\0>\0", 18), false, L"\u0416"},
      // Big-endian UTF-16.
      {std::string("\xFE\xFF\0<\0a\0>\x04\x16\0<\0/\0a\0>", 18), false, L"\u0416"},
      // No mark: one character per byte, even for UTF-8 text.
      {"<a>\xD0\x96</a>", false, L"\u00D0\u0096"},
      // Characters beyond 16 bits stay as their surrogate pair.
      {"\xEF\xBB\xBF<a>\xF0\x9F\x8C\xBE</a>", true, L"\xD83C\xDF3E"},
      {std::string("\xFF\xFE<\0a\0>\0\x3C\xD8\x3E\xDF<\0/\0a\0>\0", 20), false, L"\xD83C\xDF3E"},
      // The bytes 0D 0A across two units are no line end to fold.
      {std::string("\xFF\xFE<\0a\0>\0\x15\x0D\x0A\0\x15\x0D<\0/\0a\0>\0", 22), false,
       L"\u0D15 \u0D15"},
  };
  // The same bytes from a loose file and from an archive entry.
  for (const bool inPak : {false, true}) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(testing::Message() << (inPak ? "pak " : "file ") << i);
      Loom::XMLParser parser;
      // In the archive run the last row shows that dropping carriage returns must not eat a 0D
      // that is half of a character.
      ASSERT_TRUE(parser.Open(inPak ? PutInPak(cases[i].bytes) : Put(cases[i].bytes)));
      EXPECT_EQ(parser.IsUtf8(), cases[i].utf8);
      Loom::XMLElement e;
      ASSERT_TRUE(parser.ReadElement(e));
      EXPECT_EQ(e.value, L"a");
      ASSERT_TRUE(parser.ReadElement(e));
      EXPECT_EQ(e.type, Loom::XMLElement::TYPE_TEXT);
      EXPECT_EQ(e.value, cases[i].text);
      ASSERT_TRUE(parser.ReadElement(e));
      EXPECT_EQ(e.type, Loom::XMLElement::TYPE_END);
      EXPECT_FALSE(parser.ReadElement(e));
      EXPECT_FALSE(parser.Failed()) << Narrow(parser.ErrorText());
    }
  }
}

TEST_F(XmlFiles, Utf16UnpairedSurrogateEndsTheInput) {
  Loom::XMLParser parser;
  // After the empty element a comes 0xD83C, the first half of a pair, followed by x instead of a
  // second half. The parser gives the start and the end, then stops as if the file ended there,
  // with no error.
  ASSERT_TRUE(parser.Open(Put(std::string("\xFF\xFE<\0a\0/\0>\0\x3C\xD8x\0", 14))));
  Loom::XMLElement e;
  EXPECT_TRUE(parser.ReadElement(e));
  EXPECT_TRUE(parser.ReadElement(e));
  EXPECT_FALSE(parser.ReadElement(e));
  EXPECT_FALSE(parser.Failed());
}

TEST_F(XmlFiles, OpenFailureAndReopen) {
  Loom::XMLParser parser;
  EXPECT_FALSE(parser.Open(root_ + "/missing.xml"));
  EXPECT_TRUE(parser.Failed());
  EXPECT_EQ(parser.LineNumber(), 0);
  EXPECT_EQ(parser.ErrorText(), Loom::WidenBytes("Unable to open file " + root_ + "/missing.xml"));
  EXPECT_EQ(parser.FileName(), "");
  Loom::XMLElement e;
  EXPECT_FALSE(parser.ReadElement(e));

  // A new file starts clean, even after one left mid-way with an empty element pending.
  const std::string first = Put("<a><b/>");
  ASSERT_TRUE(parser.Open(first));
  EXPECT_FALSE(parser.Failed());
  EXPECT_EQ(parser.LineNumber(), 1);
  EXPECT_EQ(parser.FileName(), first);
  EXPECT_TRUE(parser.ReadElement(e));
  EXPECT_TRUE(parser.ReadElement(e));  // <b>, its end tag now pending
  ASSERT_TRUE(parser.Open(Put("<c/>")));
  ASSERT_TRUE(parser.ReadElement(e));
  // Neither the pending end of b nor the open a may carry over: the section is empty and the first
  // element is c.
  EXPECT_EQ(Describe(e), "1||c|");
}

TEST_F(XmlFiles, ReadsFromAPakArchive) {
  // Archive reads drop carriage returns, so a CR LF line end counts once.
  Loom::XMLParser parser;
  ASSERT_TRUE(parser.Open(PutInPak("<doc n=\"1\r\n2\">\r\nhi</doc>")));
  Loom::XMLElement e;
  std::vector<std::string> got;
  while (parser.ReadElement(e)) got.push_back(Describe(e));
  EXPECT_EQ(got, (Seq{"1||doc|n=1\n2", "3|doc|hi|", "2|doc|doc|"}));
  EXPECT_FALSE(parser.Failed());
  EXPECT_EQ(parser.LineNumber(), 3);
}

TEST(DecodeXmlEntities, Table) {
  // An unknown name leaves just its ampersand, so "a & b; c" loses " b;". Decoding is a single
  // pass, so an escaped ampersand followed by "lt;" is not decoded a second time. Without a later
  // semicolon the ampersand is plain text.
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"&lt;&unknown;&gt;", L"<&>"},
      {L"a & b; c", L"a & c"},
      {L"&amp;lt;", L"&lt;"},
      {L"&quot;&apos;&nbsp;&cr;", L"\"' \n"},
      {L"tail &", L"tail &"},
      {L"&;", L"&"},
      {L"plain", L"plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(Loom::DecodeXmlEntities(c.first), c.second) << Narrow(c.first);
}

}  // namespace
