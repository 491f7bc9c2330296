/*
 * Runs the reader over real files: how it loads, what it does on absent, empty and malformed
 * input, which encoding it remembers and saves with, and how registered overlays are merged into a
 * document as it loads. Most tests write bytes into a scratch folder, load them, and look values
 * up by path with one helper. Overlays and pak files are registered for the whole process, so
 * those tests use names of their own and must register before they construct the reader.
 */
#include "src/quern/loom/pugi_xml_node_reader.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/shell/pak_store.h"
#include "quern/loom/xml_files.h"
#include "tools/pak/pak_writer.h"

using namespace quern::loom::xml;

namespace {

// The start value survives when the element or attribute does not exist, so "<missing>" in a
// failed check means not found, while an empty string means found but empty.
std::wstring attribute(const PugiXmlNodeReader& reader, const std::string& path, const std::string& name) {
  std::wstring value = L"<missing>";
  read_attribute(reader, path, name, value);
  return value;
}

class PugiReaderTest : public ::testing::Test {
 protected:
  std::string put(const std::string& name, const std::string& bytes) {
    return xml_test::write_bytes(scratch_ / name, bytes);
  }
  test_support::ScratchFolder scratch_;
};

TEST_F(PugiReaderTest, MissingFileIsAnEmptyDocumentSavedAsUtf8WithAMark) {
  // An absent file is no error: the reader starts with an empty document and encoding 0.
  PugiXmlNodeReader reader(scratch_ / "absent.xml");
  EXPECT_FALSE(reader.first_child());
  EXPECT_EQ(reader.encoding(), 0);
  // The literal is split because a hex escape takes every hex digit that follows, and the "e" of
  // "erm" is one. The path "cfg/app" is created on the way.
  set_attribute(reader, "cfg/app", "name", L"\x0424" L"erm");  // a Cyrillic letter, outside ASCII
  const std::string saved = scratch_ / "saved.xml";
  ASSERT_TRUE(save_document(reader, saved));
  // Encoding 0 is saved as UTF-8 with its mark, where U+0424 becomes the bytes D0 A4.
  EXPECT_EQ(xml_test::read_bytes(saved),
            "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<cfg>\n  <app name=\"\xD0\xA4" "erm\" />\n</cfg>\n");
}

TEST_F(PugiReaderTest, FilesWithoutElementsLoadEmpty) {
  // Nothing at all, a declaration, a bare byte order mark and a comment: none of them leaves a
  // node in the document, and none of them throws.
  for (const char* bytes : {"", "<?xml version=\"1.0\"?>\n", "\xEF\xBB\xBF", "<!-- nothing -->"}) {
    SCOPED_TRACE(bytes);
    PugiXmlNodeReader reader(put("empty.xml", bytes));
    EXPECT_FALSE(reader.first_child());
  }
}

TEST_F(PugiReaderTest, MismatchedTagsThrowTheFullMessageAndKeepTheDocument) {
  const std::string good = put("good.xml", "<keep v=\"1\"/>");
  const std::string bad = put("f.xml", "<a><b></a>");
  PugiXmlNodeReader reader(good);
  try {
    reader.load(bad);
    // Reached only if load returned normally, as otherwise the catch block would be skipped
    // without a failure.
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    // Offset 8 is the "a" of the closing tag in <a><b></a>, the place where the open "b" was
    // expected.
    EXPECT_EQ(std::string(e.what()),
              "Error loading " + bad + " error offset: 8 error description: Start-end tags mismatch");
  }
  // A failed load must not replace the document that was there, so the content of the first file
  // is still readable.
  EXPECT_EQ(attribute(reader, "keep", "v"), L"1");
  EXPECT_THROW(PugiXmlNodeReader{bad}, std::runtime_error);
}

TEST(PugiStatusText, KnownStatusesAndUnknownOnes) {
  EXPECT_STREQ(parse_status_description(0), "No error");
  EXPECT_STREQ(parse_status_description(1), "File was not found");
  EXPECT_STREQ(parse_status_description(6), "Error parsing document declaration/processing instruction");
  EXPECT_STREQ(parse_status_description(14), "Start-end tags mismatch");
  // Numbers above 14 and below 0 get a fallback text, so a caller can print the answer without
  // checking for null.
  EXPECT_STREQ(parse_status_description(15), "Unknown error");
  EXPECT_STREQ(parse_status_description(16), "Unknown error");
  EXPECT_STREQ(parse_status_description(-1), "Unknown error");
}

TEST_F(PugiReaderTest, Utf16FileKeepsItsEncodingAndWideValues) {
  // UTF-16 LE with a mark: <лес имя="дуб"/> (names and value in Cyrillic).
  const std::u16string text = u"\xFEFF<\x043B\x0435\x0441 \x0438\x043C\x044F=\"\x0434\x0443\x0431\"/>";
  // The bytes are taken in the machine's own order, so this makes a UTF-16 LE file on a
  // little-endian machine. The size is doubled because each unit is two bytes.
  const std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  PugiXmlNodeReader reader(put("utf16.xml", bytes));
  EXPECT_EQ(reader.encoding(), pugi::encoding_utf16_le);
  // Names are looked up in windows-1251.
  EXPECT_EQ(attribute(reader, "\xEB\xE5\xF1", "\xE8\xEC\xFF"), L"\x0434\x0443\x0431");
  const std::string saved = scratch_ / "saved16.xml";
  ASSERT_TRUE(save_document(reader, saved));
  const std::string out = xml_test::read_bytes(saved);
  ASSERT_GE(out.size(), 4u);
  // The length is given because the text contains a zero byte, which would otherwise end it after
  // three. The four bytes are the mark and "<" in UTF-16 LE, so the file is saved in the encoding
  // it was loaded with.
  EXPECT_EQ(out.substr(0, 4), std::string("\xFF\xFE<\0", 4));
  PugiXmlNodeReader again(saved);
  EXPECT_EQ(attribute(again, "\xEB\xE5\xF1", "\xE8\xEC\xFF"), L"\x0434\x0443\x0431");
  // A missing file later keeps the content but forgets the encoding.
  EXPECT_TRUE(again.load(scratch_ / "absent.xml"));
  // Loading an absent file succeeds here too, but unlike a real load it leaves the nodes in place
  // and resets only the encoding.
  EXPECT_EQ(again.encoding(), 0);
  EXPECT_EQ(attribute(again, "\xEB\xE5\xF1", "\xE8\xEC\xFF"), L"\x0434\x0443\x0431");
}

TEST_F(PugiReaderTest, FilesComeFromThePakInterfaceBeforeTheDisk) {
  const std::string pak = scratch_ / "xmlreader.pak";
  xml_test::write_bytes(pak, [] {
    // The file is packed under a name with a backslash and requested below with a forward slash,
    // so the lookup has to treat the two alike.
    const std::vector<uint8_t> image = BuildPakImage({{"xmlreader\\in_pak.xml", {0, 0}, "<p where=\"pak\"/>"}});
    return std::string(image.begin(), image.end());
  }());
  // The pak has to be registered before the reader is constructed, since the constructor does the
  // loading.
  ASSERT_TRUE(GetPakStore());
  ASSERT_TRUE(GetPakStore()->RegisterPakFile(pak));
  PugiXmlNodeReader reader("xmlreader/in_pak.xml");
  EXPECT_EQ(attribute(reader, "p", "where"), L"pak");
}

TEST_F(PugiReaderTest, SaveFailsWhenTheFileCannotBeOpened) {
  PugiXmlNodeReader reader;
  // Saving does not create folders, and it reports the failure through its result instead of
  // throwing.
  EXPECT_FALSE(save_document(reader, scratch_ / "no/such/folder/x.xml"));
}

TEST(PugiOverlays, MergeByPathAddListEntriesAndExtendValues) {
  // Overlays stay registered for the process: a copy of its own keeps this run's apart.
  test_support::ScratchFolder scratch;
  const std::string base = xml_test::write_bytes(scratch / "base.xml", xml_test::read_bytes(xml_test::fixture("base.xml")));
  // Four overlays go on one base, and only the first can contribute. The broken one, the absent
  // one and the empty name must neither make the load throw nor undo what the first one merged.
  register_overlay(base, xml_test::fixture("overlay.xml"));
  register_overlay(base, xml_test::fixture("broken_overlay.xml"));
  register_overlay(base, xml_test::fixture("absent_overlay.xml"));
  register_overlay(base, "");
  PugiXmlNodeReader reader(base);

  struct Case {
    const char* path;
    const char* name;
    const wchar_t* value;
  } cases[] = {
      {"root/a", "v", L"a;b"},                 // extends the existing value
      {"root/a", "keep", L"k"},                // untouched attributes stay
      {"root/b", "v", L";b"},                  // no previous value: the marker vanishes
      {"root/c", "v", L"new"},                 // a new element is copied whole
      {"root/c/deep", "w", L"1"},
      {"root/d", "v", L"x#prev_value#!"},      // a marker inside the old value is not expanded
      {"root/list/item.", "name", L"first"},   // the loaded entry comes first and keeps its child
      {"root/list/item./sub", "v", L"0"},
  };
  for (const Case& c : cases) {
    // Names the path and attribute of the failing row, which the shared expectation below could
    // not show.
    SCOPED_TRACE(std::string(c.path) + "/@" + c.name);
    EXPECT_EQ(attribute(reader, c.path, c.name), c.value);
  }
  // The overlay's list entry is added after it, never merged into it; the broken overlay left
  // nothing, and no unnamed element was made for the overlay's document or its text.
  const pugi::xml_node list = element_by_path(reader, "root/list");
  // List entries share the name "item.", so merging them by name would fold the overlay's entry
  // into the loaded one and leave 1 instead of 2.
  int entries = 0;
  for (pugi::xml_node item = list.child("item."); item; item = item.next_sibling("item.")) ++entries;
  EXPECT_EQ(entries, 2);
  EXPECT_STREQ(list.last_child().attribute("name").value(), "second");
  EXPECT_STREQ(list.last_child().child("sub").attribute("v").value(), "1");
  // Counts every node at the top, not just those called "root", so a stray unnamed node would
  // raise the number above 1.
  int top = 0;
  for (pugi::xml_node n = reader.first_child(); n; n = n.next_sibling()) ++top;
  EXPECT_EQ(top, 1);
  EXPECT_NE(attribute(reader, "root/a", "v"), L"broken");
}

TEST(PugiOverlays, NamesOutsideWindows1251StillMerge) {
  test_support::ScratchFolder scratch;
  // The element name is a single character, three bytes in UTF-8, that windows-1251 cannot
  // express. Merging therefore cannot depend on names converted to that code page.
  const std::string base = xml_test::write_bytes(scratch / "cjk.xml", "<\xE6\xA0\xB9 v=\"1\"/>");
  register_overlay(base, xml_test::write_bytes(scratch / "cjk_patch.xml", "<\xE6\xA0\xB9 v=\"#prev_value#2\"/>"));
  PugiXmlNodeReader reader(base);
  // The marker is replaced by the old value "1" and the "2" follows it, giving "12".
  EXPECT_STREQ(reader.first_child().attribute("v").value(), "12");
  // A name that failed to match would have been added as a second element beside the first.
  EXPECT_FALSE(reader.first_child().next_sibling());
}

TEST(PugiOverlays, KeysTakeSlashesAndLoadsLookUpTheNameAsGiven) {
  test_support::ScratchFolder scratch;
  const std::string copy = xml_test::write_bytes(scratch / "copy.xml", xml_test::read_bytes(xml_test::fixture("base.xml")));
  std::string windows_name = copy;
  // Builds the same path with backslashes, to register the overlay under one spelling and load the
  // file under the other.
  for (char& c : windows_name)
    if (c == '/') c = '\\';
  register_overlay(windows_name, xml_test::fixture("overlay.xml"));
  EXPECT_EQ(attribute(PugiXmlNodeReader(copy), "root/c", "v"), L"new");
  // Another spelling of the same file is another key.
  EXPECT_EQ(attribute(PugiXmlNodeReader(scratch / "./copy.xml"), "root/c", "v"), L"<missing>");
}

}  // namespace
