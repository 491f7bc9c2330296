/*
 * Feeds hand-made archive bytes to ParsePakTable and checks the status, the entries and the offset
 * where file data starts. Tests write the bytes unscrambled, and Parse applies the key first.
 * PakEntryFits is checked apart from parsing, since a table can parse well while an entry points
 * outside the file.
 */
#include <gtest/gtest.h>

#include "framework/pak/golden_pak.h"
#include "framework/shell/pak_format.h"

namespace {

PakTable Parse(const std::vector<uint8_t>& plain) {
  // This buffer is gone once Parse returns, so the table must own its names and not point into the
  // image.
  const std::vector<uint8_t> image = golden::Scrambled(plain);
  return ParsePakTable(image.data(), image.size());
}

// The golden key is written out separately, so a change to kPakKey alone fails here.
TEST(PakFormat, KeyIsFixedForEveryArchive) { EXPECT_EQ(kPakKey, golden::kKey); }

TEST(PakFormat, GoldenTableResolvesOffsetsCountingDuplicates) {
  const PakTable t = Parse(golden::PlainArchive());
  ASSERT_EQ(t.status, PakTableStatus::ok);
  EXPECT_EQ(t.data_start, 75u);
  ASSERT_EQ(t.entries.size(), 3u);
  EXPECT_EQ(t.entries[0].name, "a\\b.txt");
  EXPECT_EQ(t.entries[0].start, 75);
  EXPECT_EQ(t.entries[0].size, 4);
  EXPECT_EQ(t.entries[0].time.dwLowDateTime, 0x12345678u);
  // Times are little-endian with the low half first: bytes 00 00 D9 01 make 0x01D90000.
  EXPECT_EQ(t.entries[0].time.dwHighDateTime, 0x01D90000u);
  EXPECT_EQ(t.entries[1].name, "A\\B.TXT");
  // The duplicate still takes up space: 75 + 4 = 79, and the third entry follows at 79 + 3 = 82.
  EXPECT_EQ(t.entries[1].start, 79);
  EXPECT_EQ(t.entries[1].time.dwLowDateTime, 1u);
  EXPECT_EQ(t.entries[1].time.dwHighDateTime, 2u);
  EXPECT_EQ(t.entries[2].name, "data\\a.txt");
  EXPECT_EQ(t.entries[2].start, 82);
  EXPECT_EQ(t.entries[2].size, 4);
  for (const PakTableEntry& e : t.entries) EXPECT_TRUE(PakEntryFits(e, 86));
}

TEST(PakFormat, HeaderRejections) {
  std::vector<uint8_t> bad_magic = golden::PlainArchive();
  bad_magic[3] = 0xBB;
  EXPECT_EQ(Parse(bad_magic).status, PakTableStatus::bad_magic);
  std::vector<uint8_t> version_one = golden::PlainArchive();
  version_one[4] = 1;
  EXPECT_EQ(Parse(version_one).status, PakTableStatus::bad_version);
  std::vector<uint8_t> high_version = golden::PlainArchive();
  // Sets the top bit of the little-endian version, so all four bytes have to be checked.
  high_version[7] = 0x80;
  EXPECT_EQ(Parse(high_version).status, PakTableStatus::bad_version);
  EXPECT_EQ(Parse({0xC0, 0x4A}).status, PakTableStatus::bad_magic);
  // The magic is complete but the version is cut short, which counts as a bad version.
  EXPECT_EQ(Parse({0xC0, 0x4A, 0xC0, 0xBA, 0}).status, PakTableStatus::bad_version);
  // Unscrambled bytes are not an archive.
  const std::vector<uint8_t>& plain = golden::PlainArchive();
  EXPECT_EQ(ParsePakTable(plain.data(), plain.size()).status, PakTableStatus::bad_magic);
}

TEST(PakFormat, TableEndedByTheFileKeepsWholeRecords) {
  // Header, one whole record of size 0, then a record cut inside its name.
  const std::vector<uint8_t> plain = {0xC0, 0x4A, 0xC0, 0xBA, 0, 0, 0, 0,
                                      0, 1, 'x', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0, 5, 'a', 'b'};
  PakTable t = Parse(plain);
  ASSERT_EQ(t.status, PakTableStatus::ok);
  ASSERT_EQ(t.entries.size(), 1u);
  EXPECT_EQ(t.entries[0].name, "x");
  // The cut record is dropped, yet its 4 bytes count as table: data starts at 27, not at 23.
  EXPECT_EQ(t.data_start, plain.size());
  EXPECT_TRUE(PakEntryFits(t.entries[0], plain.size()));

  // Without the cut record the table ends where the file does, after the whole one.
  t = Parse(std::vector<uint8_t>(plain.begin(), plain.begin() + 23));
  ASSERT_EQ(t.entries.size(), 1u);
  EXPECT_EQ(t.data_start, 23u);

  // An empty table.
  t = Parse({0xC0, 0x4A, 0xC0, 0xBA, 0, 0, 0, 0});
  EXPECT_EQ(t.status, PakTableStatus::ok);
  EXPECT_TRUE(t.entries.empty());
  EXPECT_EQ(t.data_start, 8u);
}

TEST(PakFormat, ExtentsOutsideTheFileDoNotFit) {
  // With a file of 86 bytes, 75 + 11 just fits. An empty entry may start at 86 but not at 87, and
  // a negative size or start is refused even where the sum lies inside the file.
  struct Case {
    int64_t start;
    int32_t size;
    bool fits;
  } cases[] = {{75, 11, true}, {75, 12, false}, {86, 0, true}, {87, 0, false},
               {75, -1, false}, {-1, 1, false}, {0, 0x7FFFFFFF, false}};
  for (const Case& c : cases) {
    PakTableEntry e;
    e.start = c.start;
    e.size = c.size;
    EXPECT_EQ(PakEntryFits(e, 86), c.fits) << c.start << "+" << c.size;
  }
}

}  // namespace
