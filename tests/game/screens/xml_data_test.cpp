// The data documents kept per process: loaded once until the reset, and a file that does not
// parse raising at every call instead of leaving an empty document behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "game/screens/xml_data.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
namespace fh = quern::fern_hollow;
using quern::loom::xml::PugiXmlNodeReader;

// Checks how the location, item and skill documents are kept between calls, using small files
// whose "mark" attribute tells which text was loaded. Each test works in a scratch folder made the
// current one, so the relative xml paths lead there. The documents outlive a test, so they are
// reset both before and after it.
class XmlDataTest : public ::testing::Test {
 protected:
  void SetUp() override { fh::reset_xml_data(); }
  void TearDown() override { fh::reset_xml_data(); }

  // The stream is a temporary that closes at the end of its statement, so the new text is in the
  // file before the next load.
  void write(const std::string& name, const std::string& text) {
    fs::create_directories(fs::path(folder_ / name).parent_path());
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }
  static std::string mark(PugiXmlNodeReader& reader) {
    return reader.document_element().attribute("mark").value();
  }

  // The order of these two matters: cwd_ needs the folder's path when it is built, and it is
  // destroyed before the folder.
  test_support::ScratchFolder folder_;
  test_support::CurrentFolder cwd_{folder_.path()};
};

TEST_F(XmlDataTest, EachDocumentLoadsOnceUntilTheReset) {
  struct Case {
    const char* file;
    // The lambdas return std::ref because a plain return would deduce a value and hand back a
    // copy, and the address check below needs the kept document itself.
    std::function<PugiXmlNodeReader&()> document;
  };
  const Case cases[] = {
      {"xml/locations/location_1.xml", [] { return std::ref(*fh::location_xml("location_1")); }},
      {"xml/locations/items.xml", [] { return std::ref(fh::items_xml()); }},
      {"xml/locations/skills.xml", [] { return std::ref(fh::skills_xml()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    write(c.file, "<data mark=\"first\"/>");
    PugiXmlNodeReader& first = c.document();
    EXPECT_EQ(mark(first), "first");
    write(c.file, "<data mark=\"second\"/>");
    EXPECT_EQ(&c.document(), &first);
    EXPECT_EQ(mark(c.document()), "first");
    fh::reset_xml_data();
    EXPECT_EQ(mark(c.document()), "second");
  }
}

TEST_F(XmlDataTest, LocationsAreKeptPerNameAndAMissingFileStaysEmpty) {
  write("xml/locations/a.xml", "<data mark=\"a\"/>");
  write("xml/locations/b.xml", "<data mark=\"b\"/>");
  EXPECT_EQ(mark(*fh::location_xml("a")), "a");
  EXPECT_EQ(mark(*fh::location_xml("b")), "b");
  PugiXmlNodeReader* none = fh::location_xml("none");
  // A missing file gives an empty document, not a null pointer, and does not raise as a broken
  // file does.
  ASSERT_NE(none, nullptr);
  EXPECT_FALSE(none->document_element());
  // The empty document is kept: a file made later is not seen.
  write("xml/locations/none.xml", "<data mark=\"late\"/>");
  EXPECT_EQ(fh::location_xml("none"), none);
}

TEST_F(XmlDataTest, AFileThatDoesNotParseRaisesAtEveryCallUntilItIsMended) {
  struct Case {
    const char* file;
    std::function<PugiXmlNodeReader&()> document;
  };
  const Case cases[] = {
      {"xml/locations/broken.xml", [] { return std::ref(*fh::location_xml("broken")); }},
      {"xml/locations/items.xml", [] { return std::ref(fh::items_xml()); }},
      {"xml/locations/skills.xml", [] { return std::ref(fh::skills_xml()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    write(c.file, "<data mark=\"x\"");
    EXPECT_THROW(c.document(), std::runtime_error);
    // The second call would return an empty document if the failed load had been kept.
    EXPECT_THROW(c.document(), std::runtime_error);
    // No reset comes before the next call, so the mended text is read only because the failure
    // left nothing behind.
    write(c.file, "<data mark=\"mended\"/>");
    EXPECT_EQ(mark(c.document()), "mended");
  }
}

}  // namespace
