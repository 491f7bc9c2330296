/*
 * Fixes the byte layout of the object stream, both with a header and in the legacy form without
 * one. One hand-built stream is the reader's input and the writer's expected output, so the two
 * sides cannot drift together unnoticed. Objects are tracked by key: 0 is null, 1 a unique object,
 * and the writer numbers shared objects from 2, while a class name gives way to an id after its
 * first use. Without the length flag a record has no body length, so the class's own reads decide
 * where the body ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "io_test_support.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"

using io_test::Bytes;
using io_test::Crate;
using io_test::Seed;
using quern::io::IStream;
using quern::io::OStream;
using quern::io::Stream;

namespace {

// Values, strings, two classes, a nested object, a back reference, a null record and a
// unique object, laid down by hand.
Bytes golden_modern_stream() {
  // Bodies are built from the inside out, because the record around a body needs its size for the
  // length word.
  Bytes seed_body;
  seed_body.u8(5);
  Bytes crate_a_body;
  // The seed gets key 3 because the crate around it took key 2 before its body was written; the
  // next crate is therefore 4.
  crate_a_body.u32(7).str("barn").record(3).new_name(io_test::kSeedName).u32(seed_body.size()).append(seed_body);
  Bytes crate_b_body;
  // Count, empty label and reference make 4 + 4 + 12 = 20 bytes, which becomes the length word of
  // this record.
  crate_b_body.u32(9).u32(0).record(3);  // the seed again: a back reference

  Bytes b;
  b.header(2);
  b.u32(0xFFFFFFFB);                              // int32 -5
  b.u8(1);                                        // bool
  b.u32(0).u32(0x3FF80000);                       // double 1.5
  b.str("hay");                                   // std::string
  b.u32(2).u16(0x0401).u16(0x0436);               // std::wstring, UTF-16 units
  b.u32(0);                                       // empty string
  b.record(2).new_name(io_test::kCrateName).u32(crate_a_body.size()).append(crate_a_body);
  b.record(4).u32(1).u32(crate_b_body.size()).append(crate_b_body);  // known class: id 1 only
  b.record(2);                                    // crate A again
  b.record(0);                                    // null
  // Key 1 is shared by unique objects, so it cannot serve as a back reference. The seed's class
  // was the second name introduced, hence id 2, and the body is 1 byte long.
  b.record(1).u32(2).u32(1).u8(6);                // unique seed: class id 2
  b.u32(0x12345678);
  return b;
}

}  // namespace

TEST(StreamFormatTest, GoldenModernStreamReadsBack) {
  const Bytes golden = golden_modern_stream();
  // 17 characters of magic and 4 bytes of flags; the explicit length keeps the zero bytes that a
  // plain literal would lose.
  ASSERT_EQ(golden.str().substr(0, 21), std::string("quern::io::Stream\x02\0\0\0", 21));

  std::stringbuf buffer = io_test::input(golden.str());
  IStream in(&buffer);
  in.read_header();
  EXPECT_EQ(in.flags(), Stream::object_lengths);
  int32_t number = 0;
  bool flag = false;
  double real = 0;
  std::string text = "x", empty = "x";
  std::wstring wide;
  in >> number >> flag >> real >> text >> wide >> empty;
  EXPECT_EQ(number, -5);
  EXPECT_TRUE(flag);
  EXPECT_EQ(real, 1.5);
  EXPECT_EQ(text, "hay");
  EXPECT_EQ(wide, std::wstring(L"\u0401\u0436"));
  EXPECT_EQ(empty, "");

  std::unique_ptr<Crate> a(dynamic_cast<Crate*>(in.read_object()));
  std::unique_ptr<Crate> b(dynamic_cast<Crate*>(in.read_object()));
  ASSERT_TRUE(a && b);
  // Both crates point at this one seed, so it gets a single owner here, before the field checks,
  // and a failed assertion below still frees it.
  std::unique_ptr<Seed> seed(a->seed);
  EXPECT_EQ(a->count, 7);
  EXPECT_EQ(a->label, "barn");
  ASSERT_NE(a->seed, nullptr);
  EXPECT_EQ(a->seed->kind, 5);
  EXPECT_EQ(b->count, 9);
  EXPECT_EQ(b->seed, a->seed);
  // Compared by address only, since a already owns this crate and a second owner would free it
  // twice.
  EXPECT_EQ(in.read_object(), a.get());
  EXPECT_EQ(in.read_object(), nullptr);
  std::unique_ptr<Seed> unique(dynamic_cast<Seed*>(in.read_object()));
  ASSERT_TRUE(unique);
  EXPECT_EQ(unique->kind, 6);
  uint32_t tail = 0;
  in >> tail;
  EXPECT_EQ(tail, 0x12345678u);
  EXPECT_EQ(in.state(), 0);
}

TEST(StreamFormatTest, WriterProducesTheGoldenStream) {
  Seed seed;
  seed.kind = 5;
  Crate a;
  a.count = 7;
  a.label = "barn";
  a.seed = &seed;
  Crate b;
  b.count = 9;
  b.seed = &seed;
  Seed unique;
  unique.kind = 6;

  std::stringbuf buffer(std::ios::out | std::ios::binary);
  OStream out(&buffer);
  out.write_header();
  out << int32_t{-5} << true << 1.5 << std::string("hay") << std::wstring(L"\u0401\u0436") << std::string();
  out.write_object(&a, false);
  out.write_object(&b, false);
  out.write_object(&a, false);
  out.write_object(static_cast<const Crate*>(nullptr), false);
  out.write_object(&unique, true);
  out << uint32_t{0x12345678};
  EXPECT_EQ(out.state(), 0);
  EXPECT_EQ(buffer.str(), golden_modern_stream().str());
}

TEST(StreamFormatTest, BackReferencesAndNullRecordsAreTwelveBytes) {
  Seed seed;
  std::stringbuf buffer(std::ios::out | std::ios::binary);
  OStream out(&buffer);
  out.write_object(&seed, false);
  const size_t first = buffer.str().size();
  out.write_object(&seed, false);
  EXPECT_EQ(buffer.str().substr(first), std::string("\x01\xFF\xFF\xFF\x02\0\0\0\0\0\0\0", 12));
  out.write_object(static_cast<const Seed*>(nullptr), true);  // null wins over unique
  EXPECT_EQ(buffer.str().substr(first + 12), std::string("\x01\xFF\xFF\xFF\0\0\0\0\0\0\0\0", 12));
}

TEST(StreamFormatTest, HandMadeLegacyStreamReads) {
  // Legacy keys are arbitrary words instead of running numbers, and a word that is not a marker is
  // itself the key. A known class is written as a zero name length followed by its id.
  Bytes b;
  b.u32(42);
  b.u32(0xFFFFFF00).u32(0x00AB1230).str(io_test::kCrateName);  // marker without reserved word
  b.u32(3).str("ab");                                             // crate body, no length word
  b.u32(0x00AB1240).str(io_test::kSeedName).u8(7);               // marker-less seed inside
  b.u32(0x00AB1240);                                              // marker-less back reference
  b.u32(0xFFFFFF02).u32(0);                                       // null record, short marker
  b.u32(0x00AB1250).u32(0).u32(2).u8(8);                          // known class: 0, id
  b.u32(0xFFFFFF01).u32(0x00AB1230).u32(0);                      // back reference, full marker

  std::stringbuf buffer = io_test::input(b.str());
  IStream in(&buffer);
  // Finds no magic here and must give back what it looked at, because the 42 read next is the very
  // first word.
  in.read_header();
  EXPECT_EQ(in.flags() & Stream::object_lengths, 0);
  int32_t first = 0;
  in >> first;
  EXPECT_EQ(first, 42);
  std::unique_ptr<Crate> crate(dynamic_cast<Crate*>(in.read_object()));
  ASSERT_TRUE(crate);
  std::unique_ptr<Seed> seed(crate->seed);
  EXPECT_EQ(crate->count, 3);
  EXPECT_EQ(crate->label, "ab");
  ASSERT_TRUE(seed);
  EXPECT_EQ(seed->kind, 7);
  EXPECT_EQ(in.read_object(), seed.get());
  EXPECT_EQ(in.read_object(), nullptr);
  std::unique_ptr<Seed> other(dynamic_cast<Seed*>(in.read_object()));
  ASSERT_TRUE(other);
  EXPECT_EQ(other->kind, 8);
  EXPECT_EQ(in.read_object(), crate.get());
  EXPECT_EQ(in.state(), 0);
}

TEST(StreamFormatTest, HeaderlessStartsAreLegacyFromTheFirstByte) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"magic prefix, then different", std::string("quernXio::Stream\x02\0\0\0", 20)},
      {"first four bytes only", std::string("quer\x01\x02", 6)},
      {"shorter than four bytes", std::string("ab\x01", 3)},
      {"magic without flags word", std::string("quern::io::Stream\x02", 18)},
  };
  // The four inputs break the header at different points, and each time the probe has to be undone
  // completely: the first byte comes back and neither eof nor fail stays set.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::stringbuf buffer = io_test::input(c.bytes);
    IStream in(&buffer);
    in.read_header();
    EXPECT_EQ(in.state(), 0);
    EXPECT_EQ(in.flags() & Stream::object_lengths, 0);
    uint8_t byte = 0;
    in >> byte;
    EXPECT_EQ(byte, static_cast<uint8_t>(c.bytes[0]));
  }
}

TEST(StreamFormatTest, HeaderFlagsWordDecidesLengthsAndDropsBitOne) {
  // Bit 0 is masked off and the rest is kept: 3 becomes 2, while 6 stays 6.
  for (uint32_t word : {0u, 2u, 3u, 6u}) {
    SCOPED_TRACE(word);
    std::stringbuf buffer = io_test::input(Bytes().header(word).str());
    IStream in(&buffer);
    in.read_header();
    EXPECT_EQ(in.state(), 0);
    EXPECT_EQ(in.flags(), static_cast<int>(word & ~1u));
  }
}

TEST(StreamFormatTest, UnseekableSinkWritesFlagsZeroAndNoLengths) {
  Seed seed;
  seed.kind = 9;
  io_test::UnseekableSink sink;
  OStream out(&sink);
  out.write_header();
  out.write_object(&seed, false);
  EXPECT_EQ(out.state(), 0);
  // No length word stands between class name and body: the 9 follows the name directly, and the 0
  // in the header tells the reader so.
  const Bytes expected = Bytes().header(0).record(2).new_name(io_test::kSeedName).u8(9);
  EXPECT_EQ(sink.bytes, expected.str());

  std::stringbuf buffer = io_test::input(sink.bytes);
  IStream in(&buffer);
  in.read_header();
  EXPECT_EQ(in.flags() & Stream::object_lengths, 0);
  std::unique_ptr<Seed> back(dynamic_cast<Seed*>(in.read_object()));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->kind, 9);
  EXPECT_EQ(in.state(), 0);
}

TEST(StreamFormatTest, StringsAndTheEmptyMarker) {
  Bytes b;
  b.u32(0xFFFFFFFF).u32(0x0A0B0C0D);  // empty marker: only the length is consumed
  b.u32(0xFFFFFFFF);                  // the same for a wide string
  b.u32(3).u16(0xD83C).u16(0xDF3E).u16(0x41);
  std::stringbuf buffer = io_test::input(b.str());
  IStream in(&buffer);
  // The old contents show that an empty marker clears its target rather than leaving it alone.
  std::string text = "old";
  std::wstring wide = L"old";
  uint32_t next = 0;
  in >> text >> next;
  EXPECT_EQ(text, "");
  EXPECT_EQ(next, 0x0A0B0C0Du);
  in >> wide;
  EXPECT_EQ(wide, L"");
  in >> wide;  // units stay units: a surrogate pair is two wchar_t
  EXPECT_EQ(wide, std::wstring({wchar_t(0xD83C), wchar_t(0xDF3E), L'A'}));
  EXPECT_EQ(in.state(), 0);

  // A code point beyond 16 bits goes out as its surrogate pair, counted as two units.
  std::stringbuf sink(std::ios::out | std::ios::binary);
  OStream out(&sink);
  // 0x1F33E minus 0x10000 is 0xF33E; its upper ten bits, 0x3C, give 0xD83C and its lower ten,
  // 0x33E, give 0xDF3E. This needs a wchar_t wider than 16 bits.
  out << std::wstring({wchar_t(0x1F33E), L'A'});
  EXPECT_EQ(sink.str(), Bytes().u32(3).u16(0xD83C).u16(0xDF3E).u16(0x41).str());
}

TEST(StreamFormatTest, FixedSizeValuesAreLittleEndianImages) {
  enum class Season { spring, summer, autumn };
  std::stringbuf sink(std::ios::out | std::ios::binary);
  OStream out(&sink);
  const quern::io::int64 big = 0x0102030405060708;
  // The enum goes out as its underlying int, so autumn is the word 2.
  out << Season::autumn << int16_t{-2} << big << 0.5f << 'z';
  out.write_int64(&big);
  EXPECT_EQ(sink.str(), Bytes()
                            .u32(2)
                            .u16(0xFFFE)
                            .u32(0x05060708)
                            .u32(0x01020304)
                            .u32(0x3F000000)
                            .u8('z')
                            .u32(0x05060708)
                            .u32(0x01020304)
                            .str());

  // The extra byte is for the bool read last: the 8-bit read must turn a 2 into true although it
  // is not 1.
  std::stringbuf source = io_test::input(sink.str() + std::string("\x02", 1));
  IStream in(&source);
  Season season = Season::spring;
  int16_t small = 0;
  quern::io::int64 wide = 0, again = 0;
  float f = 0;
  char c = 0;
  bool any_nonzero = false;
  in >> season >> small >> wide >> f >> c;
  in.read_int64(&again);
  in.read_int8(&any_nonzero);
  EXPECT_EQ(season, Season::autumn);
  EXPECT_EQ(small, -2);
  EXPECT_EQ(wide, big);
  EXPECT_EQ(again, big);
  EXPECT_EQ(f, 0.5f);
  EXPECT_EQ(c, 'z');
  EXPECT_TRUE(any_nonzero);
  EXPECT_EQ(in.state(), 0);
}
