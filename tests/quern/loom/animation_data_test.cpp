// Sprite frame tables: "_anim.dat" files typed by hand (on disk and in an archive), the writer
// giving the same bytes, damaged counts, and the grid cut.
#include "src/quern/loom/animation_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/media/image.h"
#include "framework/shell/pak_store.h"
#include "quern/quern_test_support.h"
#include "support/scratch_folder.h"
#include "tools/pak/pak_writer.h"

namespace {

using quern::loom::AnimationFrame;
using quern::loom::AnimationOptimizedData;
using quern::loom::AnimationRegularData;
using Size = quern::math::Dimensions2<int>;

// offset, then rectangle, as the record is in memory.
AnimationFrame frame(int offset_x, int offset_y, int left, int top, int right, int bottom) {
  AnimationFrame f;
  f.offset_x = offset_x;
  f.offset_y = offset_y;
  f.left = left;
  f.top = top;
  f.right = right;
  f.bottom = bottom;
  return f;
}

// One frame: reserved byte, count 1, then the record (reserved byte, rectangle 5, 6, 25, 26,
// offset 2, 3) and the frame size 30 x 40.
const std::string kOneFrame(
    "\x00"
    "\x01\x00\x00\x00"
    "\x00"
    "\x05\x00\x00\x00\x06\x00\x00\x00\x19\x00\x00\x00\x1A\x00\x00\x00"
    "\x02\x00\x00\x00\x03\x00\x00\x00"
    "\x1E\x00\x00\x00\x28\x00\x00\x00",
    38);
// The length is given because the bytes contain zeros, and a plain C string would end at the
// first: 1 reserved byte + 4 for the count 0 + 8 for the size 30 x 40 = 13.
const std::string kNoFrames("\x00\x00\x00\x00\x00\x1E\x00\x00\x00\x28\x00\x00\x00", 13);
// The count marker, then the real count.
const std::string kMarked = std::string("\x00\xFE\xFF\xFF\xFF\x01\x00\x00\x00", 9) + kOneFrame.substr(5);

// A new fixture object, and with it a new scratch folder, is made for each test, so file names may
// repeat between tests.
class AnimationDataTest : public ::testing::Test {
 protected:
  std::string put(const std::string& name, const std::string& bytes) {
    const std::string path = folder_ / name;
    quern_test::write_bytes(path, bytes);
    return path;
  }
  test_support::ScratchFolder folder_{"anim-data"};
};

// All numbers in the record differ, so a reader that took the offset before the rectangle, or
// swapped two sides, would give another frame and fail.
TEST_F(AnimationDataTest, HandTypedFilesReadWithTheRectangleBeforeTheOffset) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<AnimationFrame> frames;
  };
  const Case cases[] = {
      {"one_anim.dat", kOneFrame, {frame(2, 3, 5, 6, 25, 26)}},
      {"none_anim.dat", kNoFrames, {}},
      {"marked_anim.dat", kMarked, {frame(2, 3, 5, 6, 25, 26)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnimationOptimizedData data;
    ASSERT_TRUE(data.load(put(c.name, c.bytes)));
    EXPECT_EQ(data.frames, c.frames);
    EXPECT_EQ(data.frame_count(), static_cast<int>(c.frames.size()));
    // The size follows the records, so it must be found at a different position in each file, also
    // when there are no records to step over.
    EXPECT_EQ(data.frame_dimensions(), Size(30, 40));
    // Past the end: the shared record of zeros.
    EXPECT_EQ(data.frame(data.frame_count()), AnimationFrame());
    EXPECT_EQ(data.frame(1000), AnimationFrame());
  }
}

// The marked input is 42 bytes (9 for the reserved byte, marker and real count, then 33 from
// kOneFrame); it has to come out as the 38 bytes of kOneFrame.
TEST_F(AnimationDataTest, SavingWritesTheSameBytesWithoutHeaderOrMarker) {
  AnimationOptimizedData data;
  ASSERT_TRUE(data.load(put("marked_anim.dat", kMarked)));
  const std::string saved = folder_ / "saved_anim.dat";
  ASSERT_TRUE(data.save(saved));
  EXPECT_EQ(quern_test::read_bytes(saved), kOneFrame);

  AnimationOptimizedData empty;
  empty.frame_size = Size(30, 40);
  ASSERT_TRUE(empty.save(saved));
  EXPECT_EQ(quern_test::read_bytes(saved), kNoFrames);

  // The parent folder doesn't exist: save reports that as false and doesn't create it.
  EXPECT_FALSE(empty.save(folder_ / "no/such/folder_anim.dat"));
}

TEST_F(AnimationDataTest, MissingFilesLeaveTheTableEmptyAndDamagedOnesFail) {
  AnimationOptimizedData data;
  EXPECT_FALSE(data.load(folder_ / "absent_anim.dat"));
  EXPECT_EQ(data.frame_count(), 0);
  EXPECT_EQ(data.frame_dimensions(), Size());

  // A count far beyond the data: the one record there stays, nothing is reserved for the rest.
  std::string huge = kOneFrame.substr(0, 30);
  // The 30 bytes kept end right after the record (1 + 4 + 1 + 16 + 8). Bytes 1 to 4 now claim
  // 0x7FFFFFFF = 2147483647 frames.
  huge.replace(1, 4, "\xFF\xFF\xFF\x7F", 4);
  AnimationOptimizedData damaged;
  EXPECT_FALSE(damaged.load(put("huge_anim.dat", huge)));
  EXPECT_EQ(damaged.frames, std::vector<AnimationFrame>{frame(2, 3, 5, 6, 25, 26)});
  EXPECT_LT(damaged.frames.capacity(), 100000u);
  EXPECT_EQ(damaged.frame_dimensions(), Size());

  // Cut inside the frame size.
  AnimationOptimizedData cut;
  // 34 bytes hold the whole record and the width but not the height. The load fails, yet the frame
  // already read stays in the table.
  EXPECT_FALSE(cut.load(put("cut_anim.dat", kOneFrame.substr(0, 34))));
  EXPECT_EQ(cut.frame_count(), 1);
}

TEST_F(AnimationDataTest, AFileOnlyInAnArchiveIsFoundAndRead) {
  // The archive entry is named with a backslash and the load below asks with a forward slash, so
  // the lookup must treat both as the same path. No such file is put on disk.
  const std::vector<uint8_t> image = BuildPakImage({{"animdata\\packed_anim.dat", {0, 0}, kOneFrame}});
  const std::string pak = put("anim.pak", std::string(image.begin(), image.end()));
  ASSERT_TRUE(GetPakStore());
  ASSERT_TRUE(GetPakStore()->RegisterPakFile(pak));
  AnimationOptimizedData data;
  ASSERT_TRUE(data.load("animdata/packed_anim.dat"));
  EXPECT_EQ(data.frames, std::vector<AnimationFrame>{frame(2, 3, 5, 6, 25, 26)});
  EXPECT_EQ(data.frame_dimensions(), Size(30, 40));
}

TEST(AnimationRegularDataTest, TheGridRunsDownEachColumnFirst) {
  Loom::Image image;
  image.mWidth = 100;
  image.mHeight = 40;
  image.mCelColumns = 4;
  image.mCelRows = 2;
  // Both ways of building the grid must agree: from an image's size and cel counts, and from plain
  // dimensions.
  for (AnimationRegularData grid : {AnimationRegularData(image), AnimationRegularData(Size(100, 40), Size(4, 2))}) {
    EXPECT_EQ(grid.frame_dimensions(), Size(25, 20));
    ASSERT_EQ(grid.frame_count(), 8);
    EXPECT_EQ(grid.frame(0), frame(0, 0, 0, 0, 25, 20));
    EXPECT_EQ(grid.frame(1), frame(0, 0, 0, 20, 25, 40));
    EXPECT_EQ(grid.frame(2), frame(0, 0, 25, 0, 50, 20));
    // Index = column * rows + row, so 7 = 3 * 2 + 1 is column 3, row 1. With cels of 25 x 20 its
    // corner is (75, 20).
    EXPECT_EQ(grid.frame(7), frame(0, 0, 75, 20, 100, 40));
    EXPECT_EQ(grid.frame(8), AnimationFrame());
  }
}

// Without this rule the cel size would need a division by zero. Size(0, 2) is cut as 1 x 2, giving
// two frames of 100 x 20.
TEST(AnimationRegularDataTest, AGridSideOfZeroCountsAsOne) {
  AnimationRegularData no_columns(Size(100, 40), Size(0, 2));
  EXPECT_EQ(no_columns.frame_dimensions(), Size(100, 20));
  EXPECT_EQ(no_columns.frame_count(), 2);
  EXPECT_EQ(no_columns.frame(1), frame(0, 0, 0, 20, 100, 40));
  AnimationRegularData nothing(Size(100, 40), Size(0, 0));
  EXPECT_EQ(nothing.frame_count(), 1);
  EXPECT_EQ(nothing.frame(0), frame(0, 0, 0, 0, 100, 40));
}

}  // namespace
