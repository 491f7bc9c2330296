// The saved records' building blocks as the game writes and reads them: pairs of two 32-bit
// values as one 8-byte block, x or width first; text lists and vectors with the extra-count
// escape; and a text set whose writer used that escape, which the set reader takes as a count.
#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "q/io/containers.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/io/stream.h"
#include "q/math/dimensions2.h"
#include "q/math/point2.h"
#include "q/math/vector2.h"
#include "quern/io/stream_bytes.h"

namespace {

using quern::io::IStream;
using quern::io::OStream;
using quern::io::Stream;
using quern::math::Dimensions2;
using quern::math::Point2;
using quern::math::Vector2;
using stream_bytes::Bytes;

std::stringbuf record_source(const std::string& bytes) {
  return std::stringbuf(bytes, std::ios::in | std::ios::binary);
}

template <class Pair>
void expect_pair_block(const char* what, const Pair& value, const Bytes& bytes) {
  SCOPED_TRACE(what);
  std::stringbuf sink(std::ios::out | std::ios::binary);
  OStream out(&sink);
  out.write_bytes(&value, 8);
  EXPECT_EQ(out.state(), 0);
  EXPECT_EQ(sink.str(), bytes.str());

  std::stringbuf source = record_source(bytes.str());
  IStream in(&source);
  Pair back;
  in.read_int64(&back);
  EXPECT_EQ(in.state(), 0);
  EXPECT_EQ(std::memcmp(&back, &value, 8), 0);
}

TEST(RecordBytesTest, PairsAreOneEightByteBlockFirstMemberFirst) {
  expect_pair_block("a field position", Point2<int>(300, -2), Bytes().u32(300).u32(0xFFFFFFFE));
  expect_pair_block("a size", Dimensions2<int>(800, 600), Bytes().u32(800).u32(600));
  expect_pair_block("a float vector", Vector2<float>(1.5f, -0.25f), Bytes().u32(0x3FC00000).u32(0xBE800000));

  // A block cut short fails the stream, so the record reader stops there.
  std::stringbuf source = record_source(Bytes().u32(7).u16(1).str());
  IStream in(&source);
  Point2<int> cut;
  in.read_int64(&cut);
  EXPECT_EQ(in.state(), Stream::eof | Stream::fail);
}

TEST(RecordBytesTest, TextSequencesTakeTheExtraCountEscape) {
  const Bytes escaped = Bytes().u32(0xFFFFFFFE).u32(3).str("seed").str("").str("well");
  const std::vector<std::string> texts{"seed", "", "well"};
  {
    std::stringbuf source = record_source(escaped.str());
    IStream in(&source);
    std::list<std::string> list{"stale"};
    quern::io::read_list(in, list);
    EXPECT_EQ(in.state(), 0);
    EXPECT_EQ(list, std::list<std::string>(texts.begin(), texts.end()));
  }
  {
    std::stringbuf source = record_source(escaped.str());
    IStream in(&source);
    std::vector<std::string> vector;
    quern::io::read_vector(in, vector);
    EXPECT_EQ(in.state(), 0);
    EXPECT_EQ(vector, texts);
  }
}

// The set reader has no escape: 0xFFFFFFFE is its count, the real count's word starts a text of
// two bytes, and the next length word (the bytes 00 00 61 01) runs past the end of the data.
TEST(RecordBytesTest, ATextSetWrittenWithTheEscapeIsReadAsGarbage) {
  std::stringbuf source = record_source(Bytes().u32(0xFFFFFFFE).u32(2).str("a").str("b").str());
  IStream in(&source);
  std::set<std::string> set;
  quern::io::read_set(in, set);
  EXPECT_EQ(in.state(), Stream::eof | Stream::fail);
  EXPECT_EQ(set, (std::set<std::string>{std::string("\x01\x00", 2)}));
}

}  // namespace
