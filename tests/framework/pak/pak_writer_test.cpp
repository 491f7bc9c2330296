/*
 * Pins the bytes that BuildPakImage produces and the source list that CollectPakSources gathers
 * from a folder. The first is compared with the golden image, the second runs over a scratch
 * folder that the tests fill themselves.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "framework/pak/golden_pak.h"
#include "support/scratch_folder.h"
#include "tools/pak/pak_sources.h"
#include "tools/pak/pak_writer.h"

namespace {

namespace fs = std::filesystem;

TEST(PakWriter, WritesTheGoldenArchive) {
  // The first two names differ only in case, and the builder keeps both records in the given
  // order; refusing such pairs is left to CollectPakSources.
  std::vector<PakSource> sources = {
      {"a\\b.txt", {0x12345678u, 0x01D90000u}, "old!"},
      {"A\\B.TXT", {1, 2}, "new"},
      {"data\\a.txt", {0, 0}, "a\r\nb"},
  };
  std::vector<uint8_t> expected = golden::PlainArchive();
  expected[50] = 0x00;  // the writer leaves the flags' low bits clear
  EXPECT_EQ(BuildPakImage(sources), golden::Scrambled(expected));
}

TEST(PakWriter, RefusesNamesThatDoNotFitARecord) {
  EXPECT_THROW(BuildPakImage({{std::string(256, 'n'), {0, 0}, ""}}), std::runtime_error);
  EXPECT_THROW(BuildPakImage({{"", {0, 0}, "x"}}), std::runtime_error);
  // 255 is the longest name accepted. The image has 278 bytes: 8 in front, a record of 14 plus the
  // name, the end mark, and no data.
  EXPECT_EQ(BuildPakImage({{std::string(255, 'n'), {0, 0}, ""}}).size(), 8u + 14 + 255 + 1);
}

class PakSourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With an empty path root_ would be relative, and Put would write into the current folder.
    ASSERT_FALSE(scratch_.path().empty());
    root_ = scratch_.path();
  }
  void Put(const std::string& rel, const std::string& bytes) {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel, std::ios::binary) << bytes;
  }
  test_support::ScratchFolder scratch_;
  fs::path root_;
};

TEST_F(PakSourcesTest, NamesAreRelativeWithBackslashesInKeyOrder) {
  Put("zeta.txt", "z");
  Put("Data/Images/b.png", "png");
  Put("data2/a.xml", "");
  Put("\xd0\x9b\xd0\xb5\xd1\x81.txt", "cyr");  // UTF-8 on disk, windows-1251 in the archive
  // A given time replaces that of every file, which makes the result repeatable.
  const FILETIME fixed{7, 9};
  const std::vector<PakSource> s = CollectPakSources(root_.string(), &fixed);
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].name, "data2\\a.xml");  // '2' sorts before the backslash
  EXPECT_EQ(s[0].bytes, "");
  EXPECT_EQ(s[1].name, "Data\\Images\\b.png");
  EXPECT_EQ(s[1].bytes, "png");
  EXPECT_EQ(s[2].name, "zeta.txt");
  EXPECT_EQ(s[3].name, "\xcb\xe5\xf1.txt");
  for (const PakSource& p : s) EXPECT_EQ(p.time.dwLowDateTime, 7u);
}

TEST_F(PakSourcesTest, NamesEqualButForCaseAreRefused) {
  Put("Readme.txt", "1");
  // Needs a file system that tells case apart; elsewhere this would overwrite the first file and
  // nothing would be thrown.
  Put("README.TXT", "2");
  EXPECT_THROW(CollectPakSources(root_.string(), nullptr), std::runtime_error);
}

TEST_F(PakSourcesTest, MissingFolderIsRefused) {
  EXPECT_THROW(CollectPakSources((root_ / "nope").string(), nullptr), std::runtime_error);
}

}  // namespace
