/*
 * Checks how an XML file becomes a flat map from slash-separated element paths to attribute
 * values. The cases write their bytes to a scratch file, load it and compare either the complete
 * map or single lookups. They also fix the numbering of elements whose names end in a dot, the
 * conversion of values to windows-1251 and the state left by a failed load.
 */
#include "src/quern/loom/flat_xml.h"

#include <gtest/gtest.h>

#include "quern/loom/xml_files.h"

using quern::loom::xml::FlatXml;

namespace {

class FlatXmlTest : public ::testing::Test {
 protected:
  // These are EXPECTs, so a failed load is reported and the object is still returned. A second
  // call in one test overwrites the same file.
  FlatXml load(const std::string& bytes) {
    FlatXml flat;
    EXPECT_TRUE(flat.load(xml_test::write_bytes(scratch_ / "flat.xml", bytes)));
    EXPECT_TRUE(flat.loaded());
    return flat;
  }
  test_support::ScratchFolder scratch_;
};

TEST_F(FlatXmlTest, KeysDropTheDocumentElementExceptForItsOwnAttributes) {
  const FlatXml flat = load(
      "<?xml version=\"1.0\"?>\n<root version=\"3\">\n  <path folder=\"data\" kind=\"x\">text</path>\n"
      "  <bare><deep v=\"1\"/></bare>\n  <same v=\"1\"/>\n  <same v=\"2\"/>\n</root>\n");
  const std::map<std::string, std::string> expected = {
      {"root/@version", "3"}, {"path/@folder", "data"}, {"path/@kind", "x"},
      {"bare/deep/@v", "1"},  {"same/@v", "2"},  // the later namesake wins
  };
  EXPECT_EQ(flat.values(), expected);
  EXPECT_EQ(flat.get("path/@folder"), "data");
  EXPECT_EQ(flat.get("path/@none"), "");

  FlatXml attributes;
  flat.attributes("path", attributes);
  EXPECT_EQ(attributes.values(), (std::map<std::string, std::string>{{"folder", "data"}, {"kind", "x"}}));
  // The target still holds the two entries from before, so a path that matches nothing must empty
  // it.
  flat.attributes("nothing", attributes);
  EXPECT_TRUE(attributes.values().empty());
}

TEST_F(FlatXmlTest, ListEntriesAreNumberedPerParent) {
  const FlatXml flat = load(
      "<root>"
      "<list. id=\"1\"><item. name=\"a\"/><item. name=\"b\"/><item./><item. name=\"d\"/></list.>"
      "<list. id=\"2\"><item. name=\"c\"/></list.>"
      "<group><items. n=\"1\"/><item x=\"1\"></item><items. n=\"2\"/></group>"
      "</root>");
  // A name ending in a dot is a list entry. Its five-digit number starts again at 00001 in the
  // next parent, as item c shows.
  const std::map<std::string, std::string> expected = {
      {"list.00001/@id", "1"},
      {"list.00001/item.00001/@name", "a"},
      {"list.00001/item.00002/@name", "b"},
      // an entry without attributes is neither stored nor counted
      {"list.00001/item.00003/@name", "d"},
      {"list.00002/@id", "2"},
      {"list.00002/item.00001/@name", "c"},
      // closing "item" leaves the sibling list "items." counting on
      {"group/item/@x", "1"},
      {"group/items.00001/@n", "1"},
      {"group/items.00002/@n", "2"},
  };
  EXPECT_EQ(flat.values(), expected);
}

TEST_F(FlatXmlTest, ValuesAreWindows1251) {
  // UTF-8 with a mark, and a file of windows-1251 bytes without one.
  EXPECT_EQ(load("\xEF\xBB\xBF<language lang=\"\xD1\x80\xD1\x83\"/>").get("language/@lang"), "\xF0\xF3");
  EXPECT_EQ(load("<language lang=\"\xF0\xF3\"/>").get("language/@lang"), "\xF0\xF3");
}

TEST_F(FlatXmlTest, MissingFilesAndSyntaxErrors) {
  FlatXml flat = load("<root a=\"1\"/>");
  // The object already holds root/@a here, and a failed load must drop it rather than leave stale
  // values behind.
  EXPECT_FALSE(flat.load(scratch_ / "absent.xml"));
  EXPECT_FALSE(flat.loaded());
  EXPECT_EQ(flat.get("root/@a"), "");
  // What was read before the error stays.
  EXPECT_EQ(load("<root a=\"1\"><b c=\"2\"/><<<").get("b/@c"), "2");
}

}  // namespace
