// Patch mounting over a temporary game folder (current folder and executable folder) and a user
// data folder: archives built with the pak writer, descriptors and XML pieces written by hand.
#include "online/patch_mounting.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/shell/pak_store.h"
#include "online/patch_info.h"
#include "online/web_statistics.h"
#include "q/log.h"
#include "src/quern/loom/paths.h"
#include "src/quern/loom/pugi_xml_node_reader.h"
#include "support/scratch_folder.h"
#include "tools/pak/pak_writer.h"

namespace {

namespace fs = std::filesystem;
namespace patches = quern::loom::patches;

// The last argument is pasted in as it stands, so it brings its own leading space: kApplies adds a
// game_version, while "" leaves the attribute out. The bytes are plain ASCII, which windows-1251
// leaves unchanged.
std::string descriptor(const std::string& id, const std::string& version_attribute) {
  return "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<root><patch id=\"" + id +
         "\" patch_size=\"1234\" url=\"http://127.0.0.1/" + id + ".pak\"\n  name_en=\"Patch one\" desc_en=\"Fixes\"" +
         version_attribute + "/></root>\n";
}
const std::string kApplies = " game_version=\"1.029\"";

// The values the statistics client queued since the mark, without their counters.
class QueueMark {
 public:
  // Remembers the queue length at construction, so a mark has to be made before the mount whose
  // values it reports.
  QueueMark() : seen_(WebStatistics::instance().queued().size()) {}
  std::vector<std::string> values() const {
    const auto queued = WebStatistics::instance().queued();
    std::vector<std::string> out;
    // Keeps what follows the first "value=", whose length is the 6: an entry ending in
    // "value=patch_da" comes out as "patch_da".
    for (size_t i = seen_; i < queued.size(); ++i) out.push_back(queued[i].substr(queued[i].find("value=") + 6));
    return out;
  }

 private:
  size_t seen_;
};

class PatchMountingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here ends SetUp and gtest then skips the test body, so nothing is written to
    // "/game" at the root of the disk when there is no scratch folder.
    ASSERT_FALSE(scratch_.path().empty());
    game_ = scratch_.path() + "/game";
    fs::create_directories(game_ + "/xml");
    fs::create_directories(scratch_.path() + "/userdata");
    ::setenv("XDG_DATA_HOME", (scratch_.path() + "/userdata").c_str(), 1);
    quern::loom::reset_paths(game_ + "/");
    quern::loom::set_path_postfix("Quern/FernHollow/Test");
    // Asked for after the data folder and the postfix are set, because the answer is built from
    // both. It ends in a slash, so the tests append bare file names.
    user_ = quern::loom::user_path("patches/");
    fs::create_directories(user_);
    current_ = std::make_unique<test_support::CurrentFolder>(game_);
    // A fresh process store, made before any private one, so archives of earlier tests are gone.
    delete gPakStore;
    gPakStore = new PakStore;
    ASSERT_EQ(GetPakStore(), gPakStore);
    // Both containers outlive a test; a leftover record or digest would turn up in the next test's
    // expected lists.
    patches::installed_patches().clear();
    patches::patch_digests().clear();
  }
  void TearDown() override {
    current_.reset();
    quern::loom::reset_paths("");
    ::unsetenv("XDG_DATA_HOME");
  }

  static void put(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static void put_pak(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<PakSource> sources;
    for (const auto& e : entries) sources.push_back(PakSource{e.first, FILETIME{0, 0}, e.second});
    const std::vector<uint8_t> image = BuildPakImage(sources);
    put(path, std::string(image.begin(), image.end()));
  }
  // An attribute of the first element below the root of a file read as the game reads it.
  static std::string attribute_of(const std::string& file, const char* element, const char* name) {
    const quern::loom::xml::PugiXmlNodeReader reader(file);
    // value() points into the reader's document, so the text is copied into the returned string
    // before the reader goes. A missing element or attribute gives "" in pugixml rather than an
    // error, so a wrong path shows up as an empty value.
    return reader.root().first_element_by_path(element, '/').attribute(name).value();
  }
  static std::vector<std::string> installed_ids() {
    std::vector<std::string> ids;
    for (const patches::PatchInfo& p : patches::installed_patches()) ids.push_back(p.id);
    return ids;
  }

  test_support::ScratchFolder scratch_{"patch-mounting"};
  std::string game_;
  std::string user_;
  std::unique_ptr<test_support::CurrentFolder> current_;
};

TEST(PatchDigestText, FirstHalfOfTheMd5InLowercase) {
  test_support::ScratchFolder scratch("patch-digest");
  // An MD5 has 32 hex digits and the text holds the first 16. An empty file has a digest of its
  // own, unlike a file that can't be read, which throws.
  const std::pair<const char*, const char*> rows[] = {{"", "d41d8cd98f00b204"}, {"abc", "900150983cd24fb0"}};
  for (const auto& row : rows) {
    std::ofstream(scratch / "f.bin", std::ios::binary) << row.first;
    EXPECT_EQ(patches::file_digest_text(scratch / "f.bin"), row.second) << '"' << row.first << '"';
  }
  EXPECT_ANY_THROW(patches::file_digest_text(scratch / "missing.bin"));
}

TEST(PatchDescriptorNumbers, ReadInTheCLocaleWithTheAttributeRules) {
  // 1.029 has no exact binary form, so the expected value is narrowed to float; compared with the
  // double, the equality would fail.
  EXPECT_EQ(patches::parse_descriptor_float("1.029"), static_cast<float>(1.029));
  EXPECT_EQ(patches::parse_descriptor_float(" +1.5x"), 1.5f);
  EXPECT_EQ(patches::parse_descriptor_float(""), 0.0f);
  EXPECT_EQ(patches::parse_descriptor_float("abc"), 0.0f);
  // Out of range: a version too large for any game never applies.
  EXPECT_EQ(patches::parse_descriptor_float("1e999"), std::numeric_limits<float>::infinity());
  // 1e40 fits a double but not a float, whose largest value is about 3.4e38, so this row covers
  // overflow at the narrower type; 1e999 is beyond both.
  EXPECT_EQ(patches::parse_descriptor_float("1e40"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(patches::parse_descriptor_float("-1e999"), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(patches::parse_descriptor_float("1e-999"), 0.0f);
  EXPECT_EQ(patches::parse_descriptor_unsigned("1234"), 1234u);
  EXPECT_EQ(patches::parse_descriptor_unsigned(" 7kb"), 7u);
  // Negative text gives 0 rather than wrapping round to 4294967291.
  EXPECT_EQ(patches::parse_descriptor_unsigned("-5"), 0u);
  EXPECT_EQ(patches::parse_descriptor_unsigned(""), 0u);
}

// Nine archives cover the ways a descriptor can be found, missed or rejected; five end up
// recorded. The game's seeds.xml says "game" and three of the rejected archives carry one that
// says "patch", so a wrongly merged archive would show in the last check.
TEST_F(PatchMountingTest, DescriptorsDecideWhatIsRecorded) {
  put(game_ + "/xml/seeds.xml", "<seeds><seed v=\"game\"/></seeds>");
  const std::string seeds_patch = "<seeds><seed v=\"patch\"/></seeds>";
  // Listed in file-name order whatever the letter case; each brings a seeds.xml.
  put_pak(user_ + "A_equal.pak", {{"patches\\a\\patch.dat", descriptor("da", kApplies)},
                                  {"patches\\a\\xml\\other.xml", "<o/>"}});
  put_pak(user_ + "b_none.pak", {{"patches\\b\\patch.dat", descriptor("db", "")}});
  put_pak(user_ + "c_newer.pak", {{"patches\\c\\patch.dat", descriptor("dc", " game_version=\"1.030\"")},
                                  {"patches\\c\\xml\\seeds.xml", seeds_patch}});
  put_pak(user_ + "d_nodesc.pak", {{"patches\\d\\xml\\seeds.xml", seeds_patch}});
  // The descriptor's name is matched without regard to letter case. The next archive has blanks
  // around the name, which are ignored too, while the ".bak" ending after that is no match.
  put_pak(user_ + "E_upper.pak", {{"patches\\e\\PATCH.DAT", descriptor("de", kApplies)}});
  put_pak(user_ + "f_blank.pak", {{"patches\\f\\ patch.dat ", descriptor("df", kApplies)}});
  put_pak(user_ + "g_bak.pak", {{"patches\\g\\patch.dat.bak", descriptor("dg", kApplies)},
                                {"patches\\g\\xml\\seeds.xml", seeds_patch}});
  put_pak(user_ + "h_noroot.pak", {{"patches\\h\\patch.dat", "<root><other id=\"dh\"/></root>"}});
  put_pak(user_ + "i_noid.pak", {{"patches\\i\\patch.dat", descriptor("", kApplies)}});
  const QueueMark mark;
  patches::mount_patches("en");

  // With c, d, g and h left out, the ids follow the archive names. A byte-wise sort would put
  // "E_upper.pak" before "b_none.pak" and give da, de, db. The empty id is recorded all the same,
  // but queues no value below.
  EXPECT_EQ(installed_ids(), (std::vector<std::string>{"da", "db", "de", "df", ""}));
  EXPECT_EQ(mark.values(), (std::vector<std::string>{"patch_da", "patch_db", "patch_de", "patch_df"}));
  const patches::PatchInfo& first = patches::installed_patches().front();
  EXPECT_EQ(first.name, L"Patch one");
  EXPECT_EQ(first.desc, L"Fixes");
  EXPECT_EQ(first.patch_size, 1234u);
  EXPECT_EQ(first.url, "http://127.0.0.1/da.pak");
  EXPECT_EQ(first.md5, patches::file_digest_text(user_ + "A_equal.pak"));
  EXPECT_EQ(first.file_name, "A_equal.pak");
  // The four unrecorded archives are digested as well: nine files, nine digests.
  EXPECT_EQ(patches::patch_digests().size(), 9u);
  // Patches that do not apply stay registered: their entries are readable, but merge nothing.
  EXPECT_TRUE(GetPakStore()->IsInPak("patches\\c\\xml\\seeds.xml"));
  EXPECT_TRUE(GetPakStore()->IsInPak("patches\\d\\xml\\seeds.xml"));
  EXPECT_EQ(attribute_of("xml/seeds.xml", "seeds/seed", "v"), "game");
}

// Descriptor lookup and the XML lists rely on this walk: records by upper-cased name, the
// archive's own record among them.
TEST_F(PatchMountingTest, PakRecordsWalkInUpperCaseNameOrder) {
  put_pak(user_ + "z.pak", {{"b.xml", "1"}, {"_c.xml", "2"}, {"A.xml", "3"}});
  PakStore store;
  ASSERT_TRUE(store.RegisterPakFile(user_ + "z.pak"));
  // The names compare as A.XML, B.XML, Z.PAK and _C.XML: '_' is 0x5F, above 'Z' at 0x5A. In lower
  // case it would come before the letters, since 'a' is 0x61. The names are returned in their own
  // letter case.
  EXPECT_EQ(store.GetRecordNames(), (std::vector<std::string>{"A.xml", "b.xml", "z.pak", "_c.xml"}));
}

TEST_F(PatchMountingTest, DescriptorLookupThroughItsOwnStore) {
  put_pak(user_ + "p.pak", {{"patches\\p\\ Patch.Dat\t", descriptor("x", kApplies)}, {"patches\\p\\a.xml", "<a/>"}});
  put_pak(user_ + "q.pak", {{"patches\\q\\patch.dat.bak", "<root/>"}});
  put(user_ + "empty.pak", "");
  // The name comes back exactly as stored, with its blank, tab and capitals, although the matching
  // ignored them.
  EXPECT_EQ(patches::find_patch_dat(user_ + "p.pak"), "patches\\p\\ Patch.Dat\t");
  EXPECT_EQ(patches::find_patch_dat(user_ + "q.pak"), "");
  // An empty file, a missing one and an archive without a descriptor give the same "", so a caller
  // can't tell them apart by it.
  EXPECT_EQ(patches::find_patch_dat(user_ + "empty.pak"), "");
  EXPECT_EQ(patches::find_patch_dat(user_ + "missing.pak"), "");
  // The private store leaves the process's store as it was.
  EXPECT_EQ(GetPakStore(), gPakStore);
  EXPECT_FALSE(GetPakStore()->IsInPak("patches\\p\\a.xml"));
  // No descriptor means a version of a billion, far beyond the game's; as newer patches don't
  // apply, such an archive stays out.
  EXPECT_EQ(patches::patch_dat_game_version(""), 1e9f);
}

TEST_F(PatchMountingTest, DescriptorTextsInTheRunsLanguage) {
  // Russian for "Patch" and "Fix", in UTF-8: the XML reader decodes UTF-8 documents.
  put(game_ + "/loose/patch.dat",
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><patch id=\"loose\" patch_size=\"x\" name_en=\"Patch\" "
      "name_ru=\"\xD0\x9F\xD0\xB0\xD1\x82\xD1\x87\" desc_ru=\"\xD0\x9F\xD1\x80\xD0\xB0\xD0\xB2\xD0\xBA\xD0\xB0\"/></root>");
  // Digests are keyed by the archive's full path. This entry is planted by hand, with no loose.pak
  // on the disk, so the md5 and file name checked below can come only from this map.
  patches::patch_digests()[user_ + "loose.pak"] = "0123456789abcdef";
  patches::read_patch_dat("loose/patch.dat", user_ + "other.pak", "ru");
  // The second reading adds a second record with the same id: duplicates aren't looked for. The
  // first call's archive has no digest, so its record gets neither md5 nor file name.
  patches::read_patch_dat("loose/patch.dat", user_ + "loose.pak", "ru");
  ASSERT_EQ(installed_ids(), (std::vector<std::string>{"loose", "loose"}));
  const patches::PatchInfo& plain = patches::installed_patches()[0];
  EXPECT_EQ(plain.name, L"\u041f\u0430\u0442\u0447");
  EXPECT_EQ(plain.desc, L"\u041f\u0440\u0430\u0432\u043a\u0430");
  EXPECT_EQ(plain.patch_size, 0u);
  EXPECT_EQ(plain.url, "");
  EXPECT_EQ(plain.md5, "");
  EXPECT_EQ(plain.file_name, "");
  EXPECT_EQ(patches::installed_patches()[1].md5, "0123456789abcdef");
  EXPECT_EQ(patches::installed_patches()[1].file_name, "loose.pak");
}

TEST_F(PatchMountingTest, SameArchiveNameInBothFolders) {
  put_pak(user_ + "p1.pak", {{"patches\\dup\\patch.dat", descriptor("dup", kApplies)},
                             {"patches\\dup\\note.xml", "<note v=\"user\"/>"}});
  put_pak(game_ + "/patches/p1.pak", {{"patches\\dup\\patch.dat", descriptor("dup", kApplies)},
                                      {"patches\\dup\\note.xml", "<note v=\"game\"/>"}});
  put_pak(game_ + "/patches/g1.pak", {{"patches\\gonly\\patch.dat", descriptor("gonly", "")}});
  const QueueMark mark;
  patches::mount_patches("en");

  const std::vector<patches::PatchInfo>& installed = patches::installed_patches();
  // The user folder comes first, then the game's archives in name order, g1 before p1. The patch
  // found in both folders is recorded twice, yet queues one value.
  ASSERT_EQ(installed_ids(), (std::vector<std::string>{"dup", "gonly", "dup"}));
  const std::string user_digest = patches::file_digest_text(user_ + "p1.pak");
  EXPECT_EQ(installed[0].md5, user_digest);
  EXPECT_EQ(installed[0].file_name, "p1.pak");
  EXPECT_EQ(installed[1].md5, "");
  EXPECT_EQ(installed[1].file_name, "");
  // The game copy's record names the user archive of the same file name.
  EXPECT_EQ(installed[2].md5, user_digest);
  EXPECT_EQ(installed[2].file_name, "p1.pak");
  // Archives in the game folder aren't digested themselves. That is why g1.pak, which has no
  // namesake in the user folder, is recorded without md5 and file name.
  EXPECT_EQ(patches::patch_digests(), (std::map<std::string, std::string>{{user_ + "p1.pak", user_digest}}));
  // Registered user first: the game copy's entry wins.
  EXPECT_EQ(attribute_of("patches\\dup\\note.xml", "note", "v"), "game");
  EXPECT_EQ(mark.values(), (std::vector<std::string>{"patch_dup", "patch_gonly"}));
}

TEST_F(PatchMountingTest, GameArchiveCarriesTheDigestOfItsUserNamesake) {
  // The user copy is too new to be recorded, yet its digest is taken and then found by file name
  // for the game copy's record. The bytes of the two archives differ, so the md5 expected below
  // can't be the game copy's own.
  put_pak(user_ + "p2.pak", {{"patches\\twin\\patch.dat", descriptor("twin", " game_version=\"1.030\"")}});
  put_pak(game_ + "/patches/p2.pak", {{"patches\\twin\\patch.dat", descriptor("twin", kApplies)}});
  patches::mount_patches("en");
  ASSERT_EQ(installed_ids(), (std::vector<std::string>{"twin"}));
  EXPECT_EQ(patches::installed_patches()[0].md5, patches::file_digest_text(user_ + "p2.pak"));
  EXPECT_EQ(patches::installed_patches()[0].file_name, "p2.pak");
}

TEST_F(PatchMountingTest, WorkedOverlayExampleThroughTheXmlReader) {
  put(game_ + "/xml/items.xml", "<items><seed price=\"1\" kind=\"game\"/></items>");
  put(game_ + "/xml/Tools.xml", "<tools><hoe v=\"game\"/></tools>");
  put(game_ + "/xml/fences.XML", "<fences><gate v=\"game\"/></fences>");
  put_pak(user_ + "p1.pak", {{"patches\\p1\\patch.dat", descriptor("ov1", kApplies)},
                             {"patches\\p1\\xml\\items.xml", "<items><seed price=\"2\" p1=\"yes\"/></items>"},
                             {"patches\\p1\\xml\\tools.xml", "<tools><hoe v=\"p1\"/></tools>"}});
  put(game_ + "/patches/p2/patch.dat", descriptor("ov2", kApplies));
  put(game_ + "/patches/p2/xml/items.xml", "<items><seed price=\"3\"/></items>");
  put(game_ + "/patches/p2/xml/fences.XML", "<fences><gate v=\"p2\"/></fences>");
  // Files below a ".svn" folder are passed over, and so are those below a folder whose name ends
  // in ".svn-base", as in the next line.
  put(game_ + "/patches/p2/.svn/xml/items.xml", "<items><seed svn=\"1\"/></items>");
  put(game_ + "/patches/p2/xml/old.svn-base/items.xml", "<items><seed svn=\"2\"/></items>");
  put(game_ + "/patches/p3/patch.dat", descriptor("ov3", " game_version=\"1.030\""));
  put(game_ + "/patches/p3/xml/items.xml", "<items><seed p3=\"yes\"/></items>");
  patches::mount_patches("en");

  // p1 merged first, then p2; the skipped folders and the too-new p3 add nothing.
  const quern::loom::xml::PugiXmlNodeReader items("xml/items.xml");
  const pugi::xml_node seed = items.root().first_element_by_path("items/seed", '/');
  // The price goes from 1 to 2 with p1 and to 3 with p2. p2 doesn't name the p1 attribute and
  // neither patch names kind, so those two stay as they were.
  EXPECT_STREQ(seed.attribute("price").value(), "3");
  EXPECT_STREQ(seed.attribute("p1").value(), "yes");
  EXPECT_STREQ(seed.attribute("kind").value(), "game");
  EXPECT_FALSE(seed.attribute("svn"));
  EXPECT_FALSE(seed.attribute("p3"));
  // The patches' seeds were merged into the game's own seed instead of being added beside it.
  EXPECT_EQ(std::distance(items.root().first_child().children("seed").begin(),
                          items.root().first_child().children("seed").end()), 1);
  // Keys are bare names compared exactly: "Tools.xml" and "tools.xml" stay apart.
  EXPECT_EQ(attribute_of("xml/Tools.xml", "tools/hoe", "v"), "game");
  EXPECT_EQ(attribute_of("xml/fences.XML", "fences/gate", "v"), "p2");
  // Patch folders are not installed patches.
  EXPECT_EQ(installed_ids(), (std::vector<std::string>{"ov1"}));
}

TEST_F(PatchMountingTest, BrokenPatchesAreSkippedAndLoggedWhileOthersMount) {
  put(user_ + "x.pak", "");
  // The link is listed in the folder but leads nowhere, so taking the digest fails before a
  // descriptor is looked for.
  fs::create_symlink(scratch_.path() + "/nowhere.pak", user_ + "bad.pak");
  put_pak(user_ + "broken.pak", {{"patches\\broken\\patch.dat", "<root><patch id=\"broken\""}});
  // The search matches "*.pak" whatever the letter case.
  put_pak(user_ + "good.PAK", {{"patches\\good\\patch.dat", descriptor("good", kApplies)}});
  put(game_ + "/patches/pf/patch.dat", "<root><patch");
  put(game_ + "/patches/pf/xml/items2.xml", "<i/>");
  put(game_ + "/xml/items2.xml", "<i v=\"game\"/>");
  const QueueMark mark;
  patches::mount_patches("en");

  EXPECT_EQ(installed_ids(), (std::vector<std::string>{"good"}));
  EXPECT_EQ(mark.values(), (std::vector<std::string>{"patch_good"}));
  // The digest is taken before the descriptor is read: the empty x.pak has one though it yields no
  // record, while bad.pak never got that far.
  EXPECT_EQ(patches::patch_digests().count(user_ + "x.pak"), 1u);
  EXPECT_EQ(patches::patch_digests().count(user_ + "bad.pak"), 0u);
  EXPECT_EQ(patches::patch_digests().count(user_ + "good.PAK"), 1u);

  // A record of another channel writes the pending ones out.
  quern::LogChannel marker("test.patches.marker", 4, 0);
  if (quern::LogRecord record = marker.log("end")) record << std::endl;
  std::string log_path = quern::main_log_stream()->buffer()->opened_path();
  std::replace(log_path.begin(), log_path.end(), '\\', '/');
  const std::string log = test_support::ReadWholeFile(log_path);
  EXPECT_NE(log.find("Patch skipped (digest): " + user_ + "bad.pak"), std::string::npos) << log_path;
  EXPECT_NE(log.find("Patch skipped (descriptor): " + user_ + "broken.pak"), std::string::npos) << log_path;
  // A folder patch is logged by its path relative to the game folder, an archive by its full path.
  EXPECT_NE(log.find("Patch skipped (descriptor): patches/pf"), std::string::npos) << log_path;
}

}  // namespace
