/*
 * Feeds the readers lengths and counts far larger than the data behind them and checks that they
 * stop at the end of the data without first reserving the claimed size. To see this, the global
 * operator new is replaced and reports request sizes while a LargestAllocation lives. The tests
 * build the buffer and stream before the watch, so that setup is not measured. Two further tests
 * check that long valid texts still arrive whole and that reservable() keeps its limits.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "io_test_support.h"
#include "q/io/containers.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"

using io_test::Bytes;
using quern::io::IStream;
using quern::io::OStream;
using quern::io::Stream;

// The largest single allocation of the whole program while a test watches, so a test can
// tell that a corrupt length never turned into a huge reservation.
namespace {

std::atomic<bool> g_watching{false};
// The largest single request, not the sum, so many small steps of growth stay under the bound.
std::atomic<size_t> g_largest{0};

void* allocate(size_t n) {
  if (g_watching) {
    size_t seen = g_largest;
    // A failed exchange reloads seen, so the loop ends as soon as n is stored or another thread
    // has stored something at least as large.
    while (n > seen && !g_largest.compare_exchange_weak(seen, n)) {
    }
  }
  // malloc(0) may return null, which operator new would take for lack of memory, so zero bytes are
  // asked for as one.
  return std::malloc(n ? n : 1);
}

// Watches from construction to destruction. The state is global, so two of these must not overlap;
// the tests give each its own block.
class LargestAllocation {
 public:
  LargestAllocation() {
    g_largest = 0;
    g_watching = true;
  }
  ~LargestAllocation() { g_watching = false; }
  size_t bytes() const { return g_largest; }
};

}  // namespace

// The replacements pair malloc with free on purpose; g++ cannot see that both sides are ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
  if (void* p = allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

TEST(CorruptInputTest, HugeLengthsFailAtTheEndOfTheDataWithoutReservingThem) {
  const size_t kBound = 1024 * 1024;
  {
    std::stringbuf buffer = io_test::input(Bytes().u32(0x7FFFFFF0).raw("abc").str());
    IStream in(&buffer);
    std::string text;
    LargestAllocation watch;
    in >> text;
    EXPECT_LT(watch.bytes(), kBound);
    EXPECT_EQ(in.state(), Stream::eof | Stream::fail);
    EXPECT_EQ(text, "abc");  // what arrived
  }
  {
    // For a text 0xFFFFFFFE is a plain length and no marker: both units after it arrive as
    // letters.
    std::stringbuf buffer = io_test::input(Bytes().u32(0xFFFFFFFE).u16('a').u16('b').str());
    IStream in(&buffer);
    std::wstring text;
    LargestAllocation watch;
    in >> text;
    EXPECT_LT(watch.bytes(), kBound);
    EXPECT_EQ(in.state(), Stream::eof | Stream::fail);
    EXPECT_EQ(text, L"ab");
  }
  {
    std::stringbuf buffer = io_test::input(Bytes().record(2).new_name("long").u32(0xFFFFFF00).u32(1).str());
    IStream in(&buffer);
    LargestAllocation watch;
    EXPECT_EQ(in.read_block(nullptr), nullptr);
    EXPECT_LT(watch.bytes(), kBound);
    EXPECT_EQ(in.state(), Stream::eof | Stream::fail);
  }
}

TEST(CorruptInputTest, HugeContainerCountsFailAtTheEndOfTheDataWithoutReservingThem) {
  const size_t kBound = 1024 * 1024 + 64;
  {
    // The marker, then a count that would need about 16 GiB for 4-byte elements.
    std::stringbuf buffer = io_test::input(Bytes().u32(0xFFFFFFFE).u32(0xFFFFFFF0).u32(1).u32(2).str());
    IStream in(&buffer);
    std::vector<int32_t> numbers;
    LargestAllocation watch;
    quern::io::read_vector(in, numbers);
    EXPECT_LE(watch.bytes(), kBound);
    EXPECT_EQ(in.state(), Stream::eof | Stream::fail);
    // The third element had been added when the data ended, and it stays as zero.
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 0}));
  }
  {
    std::stringbuf buffer = io_test::input(Bytes().u32(0x7FFFFFFF).str());
    IStream in(&buffer);
    std::vector<std::string> texts;
    LargestAllocation watch;
    quern::io::read_vector(in, texts);
    EXPECT_LE(watch.bytes(), kBound);
    EXPECT_EQ(texts.size(), 1u);
  }
}

TEST(CorruptInputTest, LongValidTextsStillArriveWhole) {
  std::string big(300 * 1024 + 7, 'x');
  // Puts a changing letter at every 4099th place, 'a' at 0, 'r' at 4099, 'i' at 8198, so a piece
  // lost, repeated or swapped while reading shows up in the comparison.
  for (size_t i = 0; i < big.size(); i += 4099) big[i] = static_cast<char>('a' + i % 26);
  std::stringbuf sink(std::ios::out | std::ios::binary);
  OStream out(&sink);
  out << big << std::wstring(100000, L'\u0416');
  std::stringbuf source = io_test::input(sink.str());
  IStream in(&source);
  std::string text;
  std::wstring wide;
  in >> text >> wide;
  EXPECT_EQ(in.state(), 0);
  EXPECT_EQ(text, big);
  EXPECT_EQ(wide, std::wstring(100000, L'\u0416'));
}

TEST(CorruptInputTest, ReservationsOfStoredCountsAreBounded) {
  EXPECT_EQ(IStream::reservable(3, 4), 3u);
  EXPECT_EQ(IStream::reservable(0, 8), 0u);
  // With 4-byte elements at most 262144 may be reserved, however large the stored count.
  EXPECT_LE(IStream::reservable(0xFFFFFFFF, 4) * 4, 1024u * 1024u);
  // An element of 1 GiB is over the limit by itself, yet room for one is still granted.
  EXPECT_GE(IStream::reservable(0xFFFFFFFF, 1 << 30), 1u);
}
