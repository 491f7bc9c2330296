/*
 * Tests moving an input stream back over bytes already read, and discarding an object record that
 * nobody takes. The bytes are laid down by hand, part of them is read, and what the next read
 * returns shows where the stream stands. A step back depends on the buffer and on the bad state,
 * while dropping depends on whether the record itself created the object.
 */
#include <gtest/gtest.h>

#include <string>

#include "io_test_support.h"
#include "q/io/istream.h"
#include "q/io/registry.h"

using io_test::Bytes;
using quern::io::IStream;
using quern::io::Stream;

TEST(StepBackTest, AReaderWithoutMarkerReadsTheSameBytesAgain) {
  std::stringbuf buffer = io_test::input(Bytes().u32(0x3F800000).u32(7).str());
  IStream in(&buffer);
  uint32_t word = 0;
  in.read_int32(&word);
  EXPECT_TRUE(in.step_back(4));
  float value = 0;
  in.read_int32(&value);  // floats go through the 4-byte reader
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(in.state(), 0);
}

TEST(StepBackTest, OnlyWithABufferAndWithoutBad) {
  // A failed read leaves the buffer usable: the step is still made.
  std::stringbuf short_buffer = io_test::input(Bytes().u32(5).str());
  IStream failed(&short_buffer);
  uint32_t word = 0;
  failed.read_int32(&word);
  // Only four bytes exist, so this read hits the end and takes nothing; stepping back four then
  // lands on the 5 again.
  failed.read_int32(&word);
  EXPECT_EQ(failed.state(), Stream::eof | Stream::fail);
  EXPECT_TRUE(failed.step_back(4));
  failed.clear();
  failed.read_int32(&word);
  EXPECT_EQ(word, 5u);

  IStream detached;
  EXPECT_FALSE(detached.step_back(2));

  std::stringbuf bad_buffer = io_test::input(Bytes().u32(1).u32(2).str());
  IStream bad(&bad_buffer);
  bad.read_int32(&word);
  bad.clear(Stream::bad);
  EXPECT_FALSE(bad.step_back(4));
  bad.clear();
  bad.read_int32(&word);
  EXPECT_EQ(word, 2u);  // the position did not move
}

TEST(StepBackTest, ABufferThatCannotGoBackFailsTheStream) {
  io_test::UnseekableSource pipe(Bytes().u32(1).u32(2).str());
  IStream in;
  in.open(&pipe);
  uint32_t word = 0;
  in.read_int32(&word);
  EXPECT_FALSE(in.step_back(4));
  EXPECT_EQ(in.state() & Stream::fail, Stream::fail);
  // Reset because the first read left 1 here; the check for 0 below would otherwise fail on an old
  // value.
  word = 0;
  in.read_int32(&word);
  EXPECT_EQ(word, 0u);  // nothing is read out of place
}

TEST(StepBackTest, ADroppedObjectIsDestroyedAndLaterReferencesReadNull) {
  // A seed record (key 2) where a reader expects nothing, then a reference to it; a null
  // record drops nothing.
  const Bytes b = Bytes()
                      .record(2)
                      .new_name(io_test::kSeedName)
                      .u32(1)
                      .u8(9)
                      .record(0)
                      .record(2);
  std::stringbuf buffer = io_test::input(b.str());
  IStream in(&buffer);
  in.read_and_drop_object();
  in.read_and_drop_object();
  EXPECT_EQ(in.read_object(), nullptr);
  EXPECT_EQ(in.state(), 0);
  EXPECT_EQ(buffer.in_avail(), 0);
}

TEST(StepBackTest, ABackReferenceDropsNothingItDidNotMake) {
  const Bytes b = Bytes().record(2).new_name(io_test::kSeedName).u32(1).u8(4).record(2).record(2);
  std::stringbuf buffer = io_test::input(b.str());
  IStream in(&buffer);
  std::unique_ptr<quern::io::Object> kept(in.read_object());
  ASSERT_TRUE(kept);
  // This record only refers to key 2, so dropping it must leave the object to kept, which would
  // otherwise free it a second time.
  in.read_and_drop_object();
  EXPECT_EQ(in.read_object(), kept.get());
}
