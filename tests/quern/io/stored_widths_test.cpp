/*
 * Pins the width at which integers go into the object stream: long and unsigned long take four
 * bytes, long long takes eight. The helper templates send a value through both the operator and
 * the named call of its width, compare the bytes, then read them back by both routes. Other tests
 * cover values too wide for four bytes and longs inside containers. The wide values need a
 * platform whose long has 64 bits.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "io_test_support.h"
#include "q/io/containers.h"
#include "q/io/failure.h"
#include "q/io/io_block.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"

using io_test::Bytes;
using quern::io::IStream;
using quern::io::OStream;
using quern::io::Stream;

namespace {

// Writes the value with the operator and with the named operation of its stored width;
// returns both byte strings joined.
template <class T>
std::string written_twice(T value) {
  std::stringbuf sink(std::ios::out | std::ios::binary);
  OStream out(&sink);
  out << value;
  // The stored width, not sizeof(T), picks the call, and if constexpr keeps the other branch from
  // being instantiated for this type.
  if constexpr (quern::io::stored_size<T>() == 4)
    out.write_int32(&value);
  else
    out.write_int64(&value);
  EXPECT_EQ(out.state(), 0);
  return sink.str();
}

template <class T>
void reads_back_twice(const std::string& bytes, T expected) {
  std::stringbuf source = io_test::input(bytes);
  IStream in(&source);
  T first = 0, second = 0;
  in >> first;
  if constexpr (quern::io::stored_size<T>() == 4)
    in.read_int32(&second);
  else
    in.read_int64(&second);
  EXPECT_EQ(first, expected);
  EXPECT_EQ(second, expected);
  EXPECT_EQ(in.state(), 0);
}

// For -2L, stored is FE FF FF FF, so the sink must hold those four bytes twice, once from each way
// of writing.
template <class T>
void check_value(T value, const Bytes& stored) {
  SCOPED_TRACE(std::to_string(value));
  EXPECT_EQ(written_twice(value), stored.str() + stored.str());
  reads_back_twice(stored.str() + stored.str(), value);
}

}  // namespace

TEST(StoredWidthsTest, LongIsFourBytesAndLongLongEight) {
  check_value(-2L, Bytes().u32(0xFFFFFFFEu));
  check_value(long{INT32_MIN}, Bytes().u32(0x80000000u));
  // This has to read back as 4294967295, so the word must not be sign-extended.
  check_value(0xFFFFFFFFUL, Bytes().u32(0xFFFFFFFFu));
  check_value(-2LL, Bytes().u32(0xFFFFFFFEu).u32(0xFFFFFFFFu));
  // Low word first: bit 40 is bit 8 of the high word, hence 0x100.
  check_value(1ULL << 40, Bytes().u32(0).u32(0x100));
  // The stream's own 64-bit names are long long, whatever int64_t is here.
  check_value(quern::io::int64{-2}, Bytes().u32(0xFFFFFFFEu).u32(0xFFFFFFFFu));
  check_value(quern::io::uint64{1} << 40, Bytes().u32(0).u32(0x100));
}

TEST(StoredWidthsTest, AFourByteLongLeavesTheNextValueInStep) {
  std::stringbuf source = io_test::input(Bytes().u32(0xFFFFFFFEu).u32(42).str());
  IStream in(&source);
  long first = 0;
  int second = 0;
  in >> first >> second;
  EXPECT_EQ(first, -2);
  EXPECT_EQ(second, 42);
  EXPECT_EQ(in.state(), 0);
}

TEST(StoredWidthsTest, ALongBeyondThirtyTwoBitsFailsItsWriteInsteadOfLosingBits) {
  // The last two values lie one step outside the signed 32-bit range, so they catch an off-by-one
  // limit.
  for (long wide : {1L << 40, long{INT32_MAX} + 1, long{INT32_MIN} - 1}) {
    SCOPED_TRACE(wide);
    std::stringbuf sink(std::ios::out | std::ios::binary);
    OStream out(&sink);
    // The 8 would fit, but after the failure it must not reach the sink, or a reader would take it
    // for the missing value.
    out << int32_t{7} << wide << int32_t{8};
    EXPECT_EQ(out.state(), Stream::fail);
    EXPECT_EQ(sink.str(), Bytes().u32(7).str()) << "the bytes before the failed value stay valid";
  }
  std::stringbuf sink(std::ios::out | std::ios::binary);
  OStream out(&sink);
  const unsigned long too_big = 1UL << 32;
  out.write_int32(&too_big);
  EXPECT_EQ(out.state(), Stream::fail);
  EXPECT_EQ(sink.str(), "");

  std::stringbuf masked_sink(std::ios::out | std::ios::binary);
  OStream masked(&masked_sink);
  masked.set_exceptions(Stream::bad | Stream::fail | Stream::skipped);
  masked << -1L;
  EXPECT_THROW(masked << (1L << 40), quern::io::Failure);
  EXPECT_EQ(masked_sink.str(), Bytes().u32(0xFFFFFFFFu).str());
}

TEST(StoredWidthsTest, ContainersAndIoBlocksStoreLongsInFourBytes) {
  const std::vector<long> counts = {-2, 70000};
  const std::map<long long, long> totals = {{-2, -1}, {1LL << 40, 5}};
  const quern::io::IoBlock block("barn_block", 3);
  std::stringbuf sink(std::ios::out | std::ios::binary);
  OStream out(&sink);
  quern::io::write_element(out, counts);
  quern::io::write_element(out, totals);
  block.write_version(out);
  out << 9L;
  // Each container starts with its element count. A map key takes two words and its value one, and
  // the block adds only its version 3, not its name.
  const Bytes expected = Bytes()
                             .u32(2).u32(0xFFFFFFFEu).u32(70000)
                             .u32(2).u32(0xFFFFFFFEu).u32(0xFFFFFFFFu).u32(0xFFFFFFFFu).u32(0).u32(0x100).u32(5)
                             .u32(3).u32(9);
  ASSERT_EQ(sink.str(), expected.str());

  std::stringbuf source = io_test::input(sink.str());
  IStream in(&source);
  std::vector<long> counts_read;
  std::map<long long, long> totals_read;
  long after = 0;
  quern::io::read_element(in, counts_read);
  quern::io::read_element(in, totals_read);
  EXPECT_EQ(block.read_version(in), 3);
  in >> after;
  EXPECT_EQ(counts_read, counts);
  EXPECT_EQ(totals_read, totals);
  EXPECT_EQ(after, 9);
  EXPECT_EQ(in.state(), 0);
}
