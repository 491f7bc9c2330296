/*
 * Registers one archive and runs wildcard searches on the store, checking which names come back
 * and in what order. Search drives the find calls from first to close and reduces the results to a
 * list of Found, which the tests compare whole. Archive hits come first, in upper case and sorted
 * by name, followed by disk hits in their own spelling. The disk side looks in the scratch folder,
 * which the base fixture makes the current one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/pak/pak_fixture.h"
#include "framework/shell/pak_store.h"
#include "win32/files.h"

namespace {

struct Found {
  std::string name;
  bool directory;
  bool operator==(const Found& o) const { return name == o.name && directory == o.directory; }
};

// Lets a failed comparison print readable names, with a slash after folders. It sits in the
// namespace of Found so that GoogleTest finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const Found& f) {
  return os << f.name << (f.directory ? "/" : "");
}

class PakFindTest : public PakFolderTest {
 protected:
  void SetUp() override {
    // Has to come first: it sets root_, below which PutPak writes, and changes the current folder.
    PakFolderTest::SetUp();
    // Only a.png has a time and a five-byte body, which the size and time test reads back. The two
    // files under images show that a folder is listed once, and c.png.bak has its extension in the
    // middle.
    ASSERT_TRUE(store_.RegisterPakFile(PutPak("f.pak", {{"data\\a.png", {5, 6}, "12345"},
                                                       {"data\\b.xml", {0, 0}, ""},
                                                       {"data\\images\\x.png", {0, 0}, "x"},
                                                       {"data\\images\\y.png", {0, 0}, "y"},
                                                       {"data\\sub\\z.txt", {0, 0}, "z"},
                                                       {"data\\c.png.bak", {0, 0}, "c"},
                                                       {"other.txt", {0, 0}, ""}})));
  }

  std::vector<Found> Search(const char* pattern) {
    std::vector<Found> out;
    WIN32_FIND_DATAA data;
    HANDLE h = store_.FindFirstFile(pattern, &data);
    // No search was opened, so there is nothing to close and the result is empty.
    if (h == INVALID_HANDLE_VALUE) return out;
    // FindFirstFile has already filled data with the first hit, so it is stored before the next
    // one is asked for.
    do out.push_back({data.cFileName, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    while (store_.FindNextFile(h, &data));
    EXPECT_TRUE(store_.FindClose(h));
    return out;
  }

  PakStore store_;
};

TEST_F(PakFindTest, FolderPatternGivesEntriesAndEachSubFolderOnceThenTheDisk) {
  PutText("Data/disk.txt", "d");
  const std::vector<Found> expected = {
      {"A.PNG", false}, {"B.XML", false}, {"C.PNG.BAK", false}, {"IMAGES", true}, {"SUB", true},
      {".", true},      {"..", true},     {"disk.txt", false}};
  EXPECT_EQ(Search("data\\*.*"), expected);
  EXPECT_EQ(Search("DATA/*"), expected);
}

TEST_F(PakFindTest, ExtensionPatternHidesSubFoldersAndMatchesAnywhere) {
  // The .png inside C.PNG.BAK counts as a match. The files in images stay out, as a search does
  // not go down into sub folders.
  const std::vector<Found> expected = {{"A.PNG", false}, {"C.PNG.BAK", false}};
  EXPECT_EQ(Search("data/*.png"), expected);
  // A file present in both places is reported twice.
  PutText("data/a.png", "disk");
  EXPECT_EQ(Search("data/*.png"), (std::vector<Found>{{"A.PNG", false}, {"C.PNG.BAK", false}, {"a.png", false}}));
}

TEST_F(PakFindTest, NameKeepsThePatternTextBeforeTheStar) {
  // Nothing was written to a data folder on disk in this test, so this answer comes from the
  // archive alone.
  EXPECT_EQ(Search("data\\im*"), (std::vector<Found>{{"IMAGES", true}}));
  EXPECT_EQ(Search("oth*"), (std::vector<Found>{{"OTHER.TXT", false}}));
  // From the top, every folder shows once and files in the top folder by name.
  EXPECT_EQ(Search("*.*"), (std::vector<Found>{{"DATA", true}, {"F.PAK", false}, {"OTHER.TXT", false},
                                               {".", true}, {"..", true}, {"f.pak", false}}));
}

TEST_F(PakFindTest, FillsSizeAndTimesOfTheEntry) {
  WIN32_FIND_DATAA data;
  // A fill that no expected value shares, so a field the search leaves alone can be told from one
  // it sets to zero.
  memset(&data, 0xEE, sizeof data);
  HANDLE h = store_.FindFirstFile("data/a*", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, "A.PNG");
  EXPECT_EQ(data.dwFileAttributes, 0u);
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.nFileSizeHigh, 0xEEEEEEEEu);  // left as the caller had it
  // The entry has a single time, low part 5 and high part 6, and it serves as write, creation and
  // access time alike.
  EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, 5u);
  EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, 6u);
  EXPECT_EQ(data.ftCreationTime.dwLowDateTime, 5u);
  EXPECT_EQ(data.ftLastAccessTime.dwHighDateTime, 6u);
  EXPECT_FALSE(store_.FindNextFile(h, &data));
  EXPECT_TRUE(store_.FindClose(h));
}

TEST_F(PakFindTest, PatternsWithoutAStarGoToTheDiskOnly) {
  // The archive does hold this file, but with no star in the pattern it is not consulted, and the
  // disk has no copy yet.
  EXPECT_TRUE(Search("data\\a.png").empty());
  PutText("data/A.png", "disk");
  EXPECT_EQ(Search("data\\a.png"), (std::vector<Found>{{"A.png", false}}));
  EXPECT_TRUE(Search("nothing\\*.*").empty());
  WIN32_FIND_DATAA data;
  EXPECT_EQ(store_.FindFirstFile(std::string(300, 'q').append("*").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(store_.FindClose(INVALID_HANDLE_VALUE));
  EXPECT_FALSE(store_.FindNextFile(INVALID_HANDLE_VALUE, &data));
}

TEST_F(PakFindTest, AnEmptyNameEndsTheSearchOnce) {
  PakStore store;
  ASSERT_TRUE(store.RegisterPakFile(PutPak("e.pak", {{"x", {0, 0}, ""}})));
  // Build an archive whose only record has an empty name, past the writer's checks.
  std::vector<uint8_t> plain = {0xC0, 0x4A, 0xC0, 0xBA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80};
  // Header of 8, a record of flags 1, name length 1, size 4 and time 8 with no name bytes, and the
  // end mark.
  ASSERT_EQ(plain.size(), 8u + 14 + 1);
  for (uint8_t& b : plain) b ^= 0xA7;
  ASSERT_TRUE(store.RegisterPakFile(Put("noname.pak", plain)));
  WIN32_FIND_DATAA data;
  std::vector<std::string> names;
  HANDLE h = store.FindFirstFile("*", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The cap of 20 stops a search that keeps starting over. Such a run would leave exactly 20 names
  // and fail the last check.
  do names.push_back(data.cFileName);
  while (store.FindNextFile(h, &data) && names.size() < 20);
  store.FindClose(h);
  // Guards the four indexed reads below; it is a lower bound because disk entries may follow the
  // archive's.
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(names[0], "");
  EXPECT_EQ(names[1], "E.PAK");
  EXPECT_EQ(names[2], "NONAME.PAK");
  EXPECT_EQ(names[3], "X");
  EXPECT_LT(names.size(), 20u);
}

}  // namespace
