#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/pak/golden_pak.h"
#include "framework/pak/pak_fixture.h"
#include "framework/shell/pak_store.h"

namespace {

// Reads a whole file through the store, or "<missing>".
std::string ReadAll(PakStore& store, const std::string& path) {
  PFILE* f = store.FOpen(path.c_str(), "rb");
  if (!f) return "<missing>";
  std::string out;
  char buf[7];
  int n;
  while ((n = store.FRead(buf, 1, sizeof buf, f)) > 0) out.append(buf, static_cast<size_t>(n));
  EXPECT_EQ(store.FClose(f), 0);
  return out;
}

using PakStoreTest = PakFolderTest;

TEST_F(PakStoreTest, GoldenArchiveServesItsEntries) {
  PakStore store;
  ASSERT_TRUE(store.RegisterPakFile(Put("golden.pak", golden::Archive())));
  // The second of two records with one key wins; both spellings find it.
  EXPECT_EQ(ReadAll(store, "a/b.txt"), "new");
  EXPECT_EQ(ReadAll(store, "A\\B.TXT"), "new");
  EXPECT_EQ(ReadAll(store, "data\\a.txt"), "a\r\nb");
  EXPECT_TRUE(store.IsInPak("Data/A.txt"));
  EXPECT_FALSE(store.IsInPak("data/b.txt"));
  // The archive's own name stays an entry covering the whole (descrambled) file.
  EXPECT_TRUE(store.IsInPak("GOLDEN.PAK"));
  const std::vector<uint8_t>& plain = golden::PlainArchive();
  EXPECT_EQ(ReadAll(store, "golden.pak"), std::string(plain.begin(), plain.end()));
}

TEST_F(PakStoreTest, LaterArchivesOverrideEarlierOnes) {
  PakStore store;
  ASSERT_TRUE(store.RegisterPakFile(Put("golden.pak", golden::Archive())));
  ASSERT_TRUE(store.RegisterPakFile(PutPak("sub/patch.pak", {{"DATA\\A.TXT", {0, 0}, "patched"},
                                                            {"extra.txt", {0, 0}, "more"}})));
  EXPECT_EQ(ReadAll(store, "data/a.txt"), "patched");
  EXPECT_EQ(ReadAll(store, "a\\b.txt"), "new");
  EXPECT_EQ(ReadAll(store, "extra.txt"), "more");
  EXPECT_TRUE(store.IsInPak("patch.pak"));
}

TEST_F(PakStoreTest, BadArchivesAreRejectedAndLeaveTheRestWorking) {
  PakStore store;
  ASSERT_TRUE(store.RegisterPakFile(Put("golden.pak", golden::Archive())));

  std::vector<uint8_t> bad_magic = golden::PlainArchive();
  bad_magic[0] = 0xC1;
  std::vector<uint8_t> version_one = golden::PlainArchive();
  version_one[4] = 1;
  EXPECT_FALSE(store.RegisterPakFile(Put("magic.pak", golden::Scrambled(bad_magic))));
  EXPECT_FALSE(store.RegisterPakFile(Put("version.pak", golden::Scrambled(version_one))));
  EXPECT_FALSE(store.RegisterPakFile(Put("empty.pak", {})));
  EXPECT_FALSE(store.RegisterPakFile((root_ / "missing.pak").string()));
  EXPECT_FALSE(store.RegisterPakFile(root_.string()));  // a folder

  // Nothing of theirs replaced the golden entries; the rejected files keep their own names.
  EXPECT_EQ(ReadAll(store, "a\\b.txt"), "new");
  EXPECT_EQ(ReadAll(store, "data\\a.txt"), "a\r\nb");
  EXPECT_TRUE(store.IsInPak("magic.pak"));
  EXPECT_FALSE(store.IsInPak("missing.pak"));
}

TEST_F(PakStoreTest, EntriesRunningPastTheEndAreLeftOut) {
  // "data\a.txt" claims 5 bytes where 4 remain: that entry alone is dropped, and it does not
  // replace the same name from an earlier archive.
  PakStore store;
  ASSERT_TRUE(store.RegisterPakFile(PutPak("first.pak", {{"data\\a.txt", {0, 0}, "first"}})));
  std::vector<uint8_t> plain = golden::PlainArchive();
  plain[62] = 5;
  ASSERT_TRUE(store.RegisterPakFile(Put("long.pak", golden::Scrambled(plain))));
  EXPECT_EQ(ReadAll(store, "data\\a.txt"), "first");
  EXPECT_EQ(ReadAll(store, "a\\b.txt"), "new");

  // A negative size, and a table cut off by the end of the file, keep whole earlier records.
  PakStore other;
  std::vector<uint8_t> negative = golden::PlainArchive();
  negative[38] = 0xFD;  // "A\B.TXT" at -3
  negative[39] = negative[40] = negative[41] = 0xFF;
  ASSERT_TRUE(other.RegisterPakFile(Put("negative.pak", golden::Scrambled(negative))));
  EXPECT_EQ(ReadAll(other, "a\\b.txt"), "old!");

  PakStore cut;
  const std::vector<uint8_t> head(plain.begin(), plain.begin() + 50);  // two records, no end mark
  ASSERT_TRUE(cut.RegisterPakFile(Put("cut.pak", golden::Scrambled(head))));
  EXPECT_FALSE(cut.IsInPak("a\\b.txt"));  // their data would lie past the end of the file
  std::vector<uint8_t> zero = golden::PlainArchive();
  zero.resize(50);
  zero[17] = zero[38] = 0;  // sizes 0
  ASSERT_TRUE(cut.RegisterPakFile(Put("zero2.pak", golden::Scrambled(zero))));
  EXPECT_TRUE(cut.IsInPak("A/B.txt"));
  EXPECT_EQ(ReadAll(cut, "a\\b.txt"), "");
}

TEST_F(PakStoreTest, PathsNormaliseToOneKey) {
  PakStore store;
  ASSERT_TRUE(store.RegisterPakFile(PutPak("p.pak", {{"DATA\\IMAGES\\X.PNG", {0, 0}, "x"},
                                                    {"Data\\x.png", {0, 0}, "dx"}})));
  struct Case {
    std::string path;
    bool found;
  } cases[] = {
      {"data/images//x.png", true},
      {"DATA\\IMAGES\\X.PNG", true},
      {"data\\sub\\..\\images\\x.png", true},
      {(root_ / "data/images/x.png").string(), true},  // absolute, below the current folder
      {(root_ / "Data//X.PNG").string(), true},
      {"./data/x.png", false},
      {"data/images/x.png ", false},
      {"/elsewhere/data/x.png", false},
      {std::string(300, 'x'), false},  // too long for a key: simply not there
      {"data/" + std::string(300, 'y') + "/../x.png", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(store.IsInPak(c.path.c_str()), c.found) << c.path;
    EXPECT_EQ(store.FileExists(c.path.c_str()), c.found) << c.path;
    PFILE* f = store.FOpen(c.path.c_str(), "r");
    EXPECT_EQ(f != nullptr, c.found) << c.path;
    if (f) store.FClose(f);
  }
  EXPECT_FALSE(store.IsInPak(nullptr));
  EXPECT_EQ(store.FOpen(nullptr, "rb"), nullptr);
  EXPECT_EQ(store.FOpen("data/x.png", nullptr), nullptr);
}

TEST_F(PakStoreTest, DirectoryExistsComparesOneKeyWithoutExtensions) {
  PakStore store;
  ASSERT_TRUE(store.RegisterPakFile(PutPak("p.pak", {{"images\\foo.png", {0, 0}, "1"},
                                                    {"images\\foo-bar.png", {0, 0}, "2"},
                                                    {"sounds\\boom.ogg", {0, 0}, "3"},
                                                    {"music.v2\\song", {0, 0}, "4"}})));
  struct Case {
    const char* path;
    bool answer;
  } cases[] = {
      {"sounds/boom", true},
      {"Sounds\\Boom.wav", true},  // the extension is dropped on both sides
      {"images/foo", false},       // IMAGES\FOO-BAR.PNG sorts first and is the only key compared
      {"images/foo-bar", true},
      {"sounds", false},
      {"music.v2/song", true},
      {"zzz", false},
  };
  for (const Case& c : cases) EXPECT_EQ(store.DirectoryExists(c.path), c.answer) << c.path;
}

}  // namespace
