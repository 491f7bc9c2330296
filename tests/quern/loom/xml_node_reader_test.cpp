/*
 * Builds node trees through the path helpers, saves them and compares the bytes with fixtures,
 * then loads files to check what the reader keeps. Byte comparison pins down the layout, line ends
 * and encoding as well as the content. Files written by a test go to the scratch folder of its
 * fixture object, while the expected ones are found through FH_SOURCE_DIR or, without it, the
 * current folder. Later tests cover broken and very deep input, path lookup, attribute values and
 * overlays, which are registered for the class rather than for one reader.
 */
#include "src/quern/loom/xml_node_reader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "quern/loom/xml_files.h"

using namespace quern::loom::xml;

namespace {

class NodeReaderTest : public ::testing::Test {
 protected:
  std::string put(const std::string& name, const std::string& bytes) {
    return xml_test::write_bytes(scratch_ / name, bytes);
  }
  // Each call writes the same out/saved.xml, so a test that opens that file afterwards sees the
  // last tree saved. A failed save is recorded but does not stop the test.
  std::string saved(const XmlNodeReader& reader) {
    const std::string path = scratch_ / "out/saved.xml";  // the folder is made by the save
    EXPECT_TRUE(reader.save(path));
    return xml_test::read_bytes(path);
  }
  // Two roots: an element with attributes (a Cyrillic value), an empty child and a child with one
  // attribute; then a bare element.
  static void fill(XmlNodeReader& reader) {
    set_attribute(reader, "app", "title", L"\x041F\x0440\x0438\x0432\x0435\x0442");
    set_attribute(reader, "app", "lang", L"ru");
    add_node_by_path(reader, "app/empty");
    // The missing child is made on the way, under the app node that the first call created.
    set_attribute(reader, "app/path", "folder", L"data");
    reader.roots().push_back(std::make_shared<Node>("second"));
  }
  test_support::ScratchFolder scratch_;
};

TEST_F(NodeReaderTest, WritesWindows1251AndUtf8ByteForByte) {
  XmlNodeReader reader;
  fill(reader);
  EXPECT_EQ(saved(reader), xml_test::read_bytes(xml_test::fixture("writer_1251.xml")));
  // Encoding 1 is UTF-8. The tree stays as it is, so the two fixtures differ only by what the
  // encoding changes.
  reader.set_encoding(1);
  EXPECT_EQ(saved(reader), xml_test::read_bytes(xml_test::fixture("writer_utf8.xml")));
}

TEST_F(NodeReaderTest, OneAttributeAndOneChildTakeFiveLines) {
  XmlNodeReader reader;
  set_attribute(reader, "root", "id", L"1");
  add_node_by_path(reader, "root/child");
  EXPECT_EQ(saved(reader), xml_test::read_bytes(xml_test::fixture("five_lines.xml")));
}

// A save replaces the file whole: a hard link to the old file keeps the old bytes, and a write
// that cannot happen leaves the file as it was, with no temporary left behind.
TEST_F(NodeReaderTest, SavingReplacesTheFileWholeOrLeavesItAsItWas) {
  namespace fs = std::filesystem;
  const std::string path = put("app.xml", "old");
  const std::string kept = scratch_ / "kept.xml";
  fs::create_hard_link(path, kept);
  XmlNodeReader reader;
  set_attribute(reader, "root", "id", L"1");
  add_node_by_path(reader, "root/child");
  ASSERT_TRUE(reader.save(path));
  EXPECT_EQ(xml_test::read_bytes(path), xml_test::read_bytes(xml_test::fixture("five_lines.xml")));
  EXPECT_EQ(xml_test::read_bytes(kept), "old") << "renamed over, not rewritten in place";
  EXPECT_FALSE(fs::exists(path + ".tmp"));

  // The temporary's name is taken by a folder: nothing can be written.
  put("locked.xml", "old");
  const std::string locked = scratch_ / "locked.xml";
  fs::create_directories(locked + ".tmp");
  EXPECT_FALSE(reader.save(locked));
  EXPECT_EQ(xml_test::read_bytes(locked), "old");
}

TEST_F(NodeReaderTest, EscapesKeepTheAmpersandAndWriteLineFeedsAsCr) {
  XmlNodeReader reader;
  set_attribute(reader, "note", "text", L"one\ntwo & \"three\" <four> 'five'");
  add_node_by_path(reader, "note/line");
  // The text is set on the node itself, so the fixture covers special characters both in an
  // attribute and between tags.
  node_by_path(reader, "note")->text = L"tea & cake\nend";
  EXPECT_EQ(saved(reader), xml_test::read_bytes(xml_test::fixture("escapes.xml")));
}

TEST_F(NodeReaderTest, TheByteOrderMarkChoosesTheEncodingAndFilesReadBackTheSame) {
  for (const char* name : {"writer_1251.xml", "writer_utf8.xml", "five_lines.xml"}) {
    SCOPED_TRACE(name);
    XmlNodeReader reader;
    ASSERT_TRUE(reader.load(xml_test::fixture(name)));
    // Encoding 0 stands for windows-1251, and a file without a byte order mark gets it too. The
    // save that follows must use the encoding found here to give the same bytes.
    EXPECT_EQ(reader.encoding(), std::string(name) == "writer_utf8.xml" ? 1 : 0);
    EXPECT_EQ(saved(reader), xml_test::read_bytes(xml_test::fixture(name)));
  }
  XmlNodeReader reader(xml_test::fixture("writer_utf8.xml"));
  std::wstring title;
  ASSERT_TRUE(read_attribute(reader, "app", "title", title));
  EXPECT_EQ(title, L"\x041F\x0440\x0438\x0432\x0435\x0442");
}

TEST_F(NodeReaderTest, ElementNamesInAUtf8FileStayUtf8) {
  XmlNodeReader reader;
  reader.set_encoding(1);
  set_attribute(reader, "\xEB\xE5\xF1", "a", L"b");  // windows-1251 for a Cyrillic name
  // Names are held as windows-1251 bytes and converted on the way out: EB E5 F1 becomes D0 BB D0
  // B5 D1 81, after the UTF-8 byte order mark.
  EXPECT_EQ(saved(reader), "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n\r\n"
                           "<\xD0\xBB\xD0\xB5\xD1\x81\r\n  a=\"b\"\r\n/>");
  XmlNodeReader again(scratch_ / "out/saved.xml");
  // Loading converts the name back, so the lookup still uses the windows-1251 spelling.
  EXPECT_TRUE(node_by_path(again, "\xEB\xE5\xF1"));
}

TEST_F(NodeReaderTest, ReadingKeepsTextCommentsAsideAndStopsAtSyntaxErrors) {
  // The input breaks off inside d, which is never closed. What was read before the error stays in
  // the tree, including d and its child e.
  XmlNodeReader reader(put("in.xml",
                           "<?xml version=\"1.0\"?><!-- c --><a x=\"1\">first<b/>last</a>"
                           "<c y=\"2\"/><d><e z=\"3\"/><<<"));
  ASSERT_EQ(reader.roots().size(), 3u);
  const NodePtr a = node_by_path(reader, "a");
  ASSERT_TRUE(a);
  // Each run of text replaces the one before, so "first" is lost once "last" is read after the
  // child b.
  EXPECT_EQ(a->text, L"last");
  EXPECT_EQ(a->children.size(), 1u);
  std::wstring value;
  EXPECT_TRUE(read_attribute(reader, "c", "y", value));
  EXPECT_EQ(value, L"2");
  EXPECT_TRUE(read_attribute(reader, "d/e", "z", value));

  EXPECT_FALSE(reader.load(""));
  // A failed load does not leave the previous tree behind: the three roots read above are gone.
  EXPECT_TRUE(reader.roots().empty());
  EXPECT_FALSE(reader.load(scratch_ / "absent.xml"));
}

TEST_F(NodeReaderTest, NestingPastTheLimitEndsTheReadingLikeASyntaxError) {
  // 256 levels read whole; a file nested far deeper keeps its first 256 levels and never
  // reaches the stack's end, in reading or in freeing the tree.
  auto nested = [](int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += "<n>";
    for (int i = 0; i < levels; ++i) text += "</n>";
    return text + "<after/>";
  };
  auto depth = [](const XmlNodeReader& reader) {
    int levels = 0;
    // Follows the first child of each level in a loop, so measuring a deep tree needs no
    // recursion.
    for (const NodeList* nodes = &reader.roots(); !nodes->empty(); nodes = &nodes->front()->children) ++levels;
    return levels;
  };
  XmlNodeReader fits(put("fits.xml", nested(256)));
  EXPECT_EQ(depth(fits), 256);
  EXPECT_TRUE(node_by_path(fits, "after"));
  // Reading ends at the limit, so the root that follows the nested elements is never reached,
  // though it was found in the file of 256 levels.
  XmlNodeReader deep(put("deep.xml", nested(100000)));
  EXPECT_EQ(depth(deep), 256);
  EXPECT_FALSE(node_by_path(deep, "after"));
}

TEST_F(NodeReaderTest, PathsMatchTheFirstNamesakeAndIgnoreEmptyComponentsWhenAdding) {
  XmlNodeReader reader;
  const NodePtr first = add_node_by_path(reader, "a/b");
  // The existing a is reused but the last component is always added anew, so a now has two
  // children named b. The empty components made by the extra slashes are skipped.
  const NodePtr second = add_node_by_path(reader, "/a//b/");
  EXPECT_NE(first, second);
  EXPECT_EQ(reader.roots().size(), 1u);
  EXPECT_EQ(node_by_path(reader, "a/b"), first);
  EXPECT_EQ(node_by_path(reader, "a\\b"), first);
  // Lookup is stricter than adding: a leading slash makes an empty component, which matches no
  // node.
  EXPECT_FALSE(node_by_path(reader, "/a/b"));
  EXPECT_FALSE(node_by_path(reader, "a/c"));
  // Given a list of nodes, the path starts at that list instead of at the roots.
  EXPECT_EQ(node_by_path(reader.roots().front()->children, "b"), first);
  // With no component left there is nothing to add, and the result is null.
  EXPECT_FALSE(add_node_by_path(reader, "//"));
}

TEST_F(NodeReaderTest, SetAttributeKeepsAnOldValue) {
  XmlNodeReader reader;
  ASSERT_TRUE(set_attribute(reader, "cfg", "v", L"old"));
  // The node comes back although the value is not replaced, so a non-null result does not mean
  // that the new value was stored.
  EXPECT_EQ(set_attribute(reader, "cfg", "v", L"new"), node_by_path(reader, "cfg"));
  std::wstring value;
  ASSERT_TRUE(read_attribute(reader, "cfg", "v", value));
  EXPECT_EQ(value, L"old");
  remove_attribute(reader, "cfg", "v");
  EXPECT_FALSE(read_attribute(reader, "cfg", "v", value));
  // Removing from a node that does not exist does nothing.
  remove_attribute(reader, "none", "v");
  EXPECT_FALSE(set_attribute(reader, "", "v", L"x"));
}

// Numbers skip leading spaces and stop at the first character that does not fit, so " -7x" is -7
// and "2.5" is 2 as an integer. Too large an integer ends at 2147483647, and only the exact
// lower-case "true" counts as a flag.
TEST(XmlAttribute, ValuesReadAsNumbersAndFlags) {
  struct Case {
    const wchar_t* text;
    int as_int;
    float as_float;
    bool is_true;
  } cases[] = {
      {L"42", 42, 42.0f, false},
      {L" -7x", -7, -7.0f, false},
      {L"2.5", 2, 2.5f, false},
      {L"99999999999", 2147483647, 1e11f, false},
      {L"true", 0, 0.0f, true},
      {L"True", 0, 0.0f, false},
  };
  for (const Case& c : cases) {
    const Attribute attribute("a", c.text);
    EXPECT_EQ(attribute.as_int(), c.as_int) << attribute.c_str();
    EXPECT_FLOAT_EQ(attribute.as_float(), c.as_float);
    EXPECT_EQ(attribute.is_true(), c.is_true);
  }
}

TEST_F(NodeReaderTest, RegisteredOverlaysMergeIntoLoads) {
  // The overlay's "step." is added as a further child, while its "reward", with no dot, is merged
  // into the one already there.
  const std::string base = put("quest.xml", "<quest id=\"q\" tags=\"a\"><step. n=\"1\"/><reward gold=\"5\"/></quest>");
  const std::string overlay =
      put("quest_patch.xml", "<quest tags=\"#prev_value#;b\"><step. n=\"2\"/><reward gold=\"7\" gem=\"1\"/></quest>");
  // Slashes count as backslashes in both the key and the loaded name.
  XmlNodeReader::register_overlay(base, overlay);
  // An overlay file that is absent is passed over, and the load still succeeds with the other one.
  XmlNodeReader::register_overlay(base, scratch_ / "absent.xml");
  XmlNodeReader reader(base);
  ASSERT_EQ(reader.roots().size(), 1u);
  const NodePtr quest = reader.roots().front();
  // The marker #prev_value# is replaced by the base value "a", giving "a;b"; an attribute that the
  // overlay does not name, such as id, keeps its value.
  EXPECT_EQ(quest->find_attribute("tags")->value(), L"a;b");
  EXPECT_EQ(quest->find_attribute("id")->value(), L"q");
  // Two steps and one merged reward, with the overlay's step placed last.
  ASSERT_EQ(quest->children.size(), 3u);
  EXPECT_EQ(quest->children.front()->find_attribute("n")->value(), L"1");
  EXPECT_EQ(quest->children.back()->find_attribute("n")->value(), L"2");
  const NodePtr reward = node_by_path(reader, "quest/reward");
  EXPECT_EQ(reward->find_attribute("gold")->value(), L"7");
  EXPECT_EQ(reward->find_attribute("gem")->value(), L"1");
}

}  // namespace
