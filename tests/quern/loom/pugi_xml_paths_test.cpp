/*
 * Checks the functions that walk slash-separated paths through a document: splitting, finding,
 * adding, attributes, and elements chosen by position. Each test starts from an empty reader and
 * builds its tree with the functions under test, then looks at the result through pugixml nodes.
 * The functions differ in what they create, which is the main thing to keep apart: finding adds
 * nothing, adding always makes a new last element, and the indexed form adds only what is needed
 * to reach the position.
 */
#include <gtest/gtest.h>

#include "src/quern/loom/pugi_xml_node_reader.h"
#include "src/quern/loom/xml_path.h"

using namespace quern::loom::xml;

namespace {

// Counts direct children of exactly this name. Deeper ones are not included, and a null node gives
// 0.
int count_children(const pugi::xml_node& node, const char* name) {
  int n = 0;
  for (pugi::xml_node child : node.children(name)) {
    (void)child;
    ++n;
  }
  return n;
}

TEST(SplitPath, EveryPieceCountsAndBackslashesSeparate) {
  EXPECT_EQ(split_path("a/b\\c"), (std::vector<std::string>{"a", "b", "c"}));
  // Empty pieces are kept, also after a trailing slash. The walking functions rely on this to
  // notice an empty component.
  EXPECT_EQ(split_path("a//c/"), (std::vector<std::string>{"a", "", "c", ""}));
  EXPECT_EQ(split_path("/a"), (std::vector<std::string>{"", "a"}));
  EXPECT_EQ(split_path(""), (std::vector<std::string>{""}));
}

TEST(PugiPaths, AddElementByPathReusesParentsAndAlwaysAddsTheLast) {
  PugiXmlNodeReader reader;
  const pugi::xml_node first = add_element_by_path(reader, "a/b/c");
  const pugi::xml_node second = add_element_by_path(reader, "a\\b/c");
  ASSERT_TRUE(first && second);
  // The same path given twice yields two "c" elements under one shared "a/b", whichever slash is
  // used.
  EXPECT_NE(first, second);
  EXPECT_EQ(first.parent(), second.parent());
  EXPECT_EQ(count_children(reader, "a"), 1);
  EXPECT_EQ(count_children(element_by_path(reader, "a/b"), "c"), 2);

  // An empty component stops the walk; what was made before it stays.
  PugiXmlNodeReader other;
  // The call answers null although it has already made "x", so a null result does not mean an
  // unchanged document.
  EXPECT_FALSE(add_element_by_path(other, "x//c"));
  EXPECT_TRUE(element_by_path(other, "x"));
  EXPECT_FALSE(element_by_path(other, "x").first_child());

  // Below a given node rather than the document node.
  const pugi::xml_node d = add_element_by_path(element_by_path(reader, "a/b"), "d");
  EXPECT_EQ(d.parent(), element_by_path(reader, "a/b"));
}

TEST(PugiPaths, ElementByPathSearchesFromTheDocumentNode) {
  PugiXmlNodeReader reader;
  add_element_by_path(reader, "root/items/wells");
  const pugi::xml_node items = element_by_path(reader, "root/items");
  // From a nested node the path still starts at the top.
  EXPECT_EQ(element_by_path(items, "root/items/wells"), element_by_path(reader, "/root/items/wells"));
  // "wells" is a direct child of this node, yet it is not found, because the search starts at the
  // top of the document.
  EXPECT_FALSE(element_by_path(items, "wells"));
  EXPECT_FALSE(element_by_path(reader, "root/nothing"));
}

TEST(PugiPaths, AttributesAreAppendedReadAndRemoved) {
  PugiXmlNodeReader reader;
  ASSERT_TRUE(set_attribute(reader, "cfg/sound", "volume", L"1"));
  // Setting does not overwrite: a second attribute of the same name is added behind the first, and
  // reading returns the first.
  ASSERT_TRUE(set_attribute(reader, "cfg/sound", "volume", L"2"));
  const pugi::xml_node sound = element_by_path(reader, "cfg/sound");
  int volumes = 0;
  for (pugi::xml_attribute a : sound.attributes()) volumes += std::string(a.name()) == "volume";
  EXPECT_EQ(volumes, 2);
  std::wstring value;
  ASSERT_TRUE(read_attribute(reader, "cfg/sound", "volume", value));
  EXPECT_EQ(value, L"1");
  EXPECT_FALSE(read_attribute(reader, "cfg/sound", "mute", value));
  EXPECT_FALSE(read_attribute(reader, "cfg/none", "volume", value));
  // Both failed reads above left the output untouched.
  EXPECT_EQ(value, L"1");

  EXPECT_TRUE(remove_attribute(reader, "cfg/sound", "volume"));
  ASSERT_TRUE(read_attribute(reader, "cfg/sound", "volume", value));
  // Removing takes away the first "volume" only, which brings the second value, "2", into view.
  // Replacing a value therefore means removing it before setting it.
  EXPECT_EQ(value, L"2");
  EXPECT_FALSE(remove_attribute(reader, "cfg/sound", "mute"));
  EXPECT_FALSE(remove_attribute(reader, "cfg/none", "volume"));
  // Paths that name no element cannot take attributes.
  EXPECT_FALSE(set_attribute(reader, "cfg//x", "a", L"b"));
  // An empty path splits into one empty piece, so it fails for the same reason as the double
  // slash.
  EXPECT_FALSE(set_attribute(reader, "", "a", L"b"));
}

TEST(PugiPaths, IndexedElementsAreAppendedUpToTheirPosition) {
  PugiXmlNodeReader reader;
  // Positions count from 1 and the dot belongs to the name. In an empty document "item.[2]" needs
  // two elements, so two are made and the second is answered.
  const pugi::xml_node second = find_or_add_indexed_element(reader, "root/list./item.[2]");
  ASSERT_TRUE(second);
  const pugi::xml_node list = element_by_path(reader, "root/list.");
  // Adding the second item must reuse the parents made for the first, or "root" and "list." would
  // be doubled as well.
  EXPECT_EQ(count_children(reader, "root"), 1);
  EXPECT_EQ(count_children(element_by_path(reader, "root"), "list."), 1);
  EXPECT_EQ(count_children(list, "item."), 2);
  EXPECT_EQ(second, list.last_child());
  // Existing positions are found, not added again.
  EXPECT_EQ(find_or_add_indexed_element(reader, "root/list./item.[2]"), second);
  EXPECT_EQ(find_or_add_indexed_element(reader, "root/list./item.[1]"), list.first_child());
  EXPECT_EQ(count_children(list, "item."), 2);
}

TEST(PugiPaths, UnreachablePositionsAnswerNullWithoutLooping) {
  // No number of added elements makes these positions match, so the function has to give up. At
  // most one "item." may be left behind.
  for (const char* path : {"root/item.[0]", "root/item.[x]", "root/item.[-1]"}) {
    SCOPED_TRACE(path);
    PugiXmlNodeReader reader;
    EXPECT_FALSE(find_or_add_indexed_element(reader, path));
    EXPECT_LE(count_children(element_by_path(reader, "root"), "item."), 1);
  }
  PugiXmlNodeReader reader;
  EXPECT_FALSE(find_or_add_indexed_element(reader, "root//item."));
  EXPECT_TRUE(element_by_path(reader, "root"));
  // A query pugixml refuses changes nothing.
  EXPECT_FALSE(find_or_add_indexed_element(reader, "root/item.[("));
  // "root" itself comes from the call before the refused query, so only its children show whether
  // that query added something.
  EXPECT_FALSE(element_by_path(reader, "root").first_child());
}

TEST(PugiPaths, AppendElementAnswersItsArgument) {
  PugiXmlNodeReader reader;
  const pugi::xml_node root = add_element_by_path(reader, "root");
  // The answer is the parent that was passed in, not the new child, so nested calls add siblings:
  // "one" and "two" both end up directly under root.
  EXPECT_EQ(append_element(append_element(root, "one"), "two"), root);
  EXPECT_STREQ(root.first_child().name(), "one");
  EXPECT_STREQ(root.last_child().name(), "two");
}

}  // namespace
