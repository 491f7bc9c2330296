/*
 * Checks how a stream's state bits, exception mask and attached buffer act on one another, using
 * in-memory buffers that run short, refuse output or throw. A failing transfer sets bits in
 * state(), and a bit that is also in the mask turns into a Failure whose text may name the stream.
 * The later tests cover what open, read_header and close reset and what they keep.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "io_test_support.h"
#include "q/exception.h"
#include "q/io/failure.h"
#include "q/io/istream.h"
#include "q/io/object.h"
#include "q/io/ostream.h"
#include "q/io/registry.h"

using io_test::Bytes;
using quern::io::Failure;
using quern::io::IStream;
using quern::io::OStream;
using quern::io::Stream;

namespace {

// The message of the failure the action throws; empty when nothing is thrown.
template <class F>
std::string failure_text(F action) {
  try {
    action();
  } catch (const Failure& e) {
    return e.what();
  }
  return std::string();
}

}  // namespace

TEST(StreamStateTest, FailedExtractionKeepsTheDestinationAndAddsOnlyFail) {
  std::stringbuf buffer = io_test::input(std::string("\x01\x02", 2));
  IStream in(&buffer);
  int32_t value = 77;
  in >> value;  // short: two bytes for four
  EXPECT_EQ(in.state(), Stream::eof | Stream::fail);
  // The test makes no claim about what the short read left in value, so it starts from 77 again to
  // show that a stream already failed leaves it alone.
  value = 77;
  uint8_t byte = 5;
  in >> value >> byte;
  EXPECT_EQ(value, 77);
  EXPECT_EQ(byte, 5);
  EXPECT_EQ(in.state(), Stream::eof | Stream::fail);
  std::string text = "kept?";
  in >> text;
  EXPECT_EQ(text, "");  // read_string empties first
}

TEST(StreamStateTest, AShortEightByteReadFailsAsTheOtherReadsDo) {
  std::stringbuf buffer = io_test::input(Bytes().u32(7).u8(1).str());
  IStream in(&buffer);
  quern::io::int64 value = 77;
  in.read_int64(&value);  // five bytes for eight
  EXPECT_EQ(in.state(), Stream::eof | Stream::fail);
  value = 77;
  in.read_int64(&value);  // nothing more once failed
  EXPECT_EQ(value, 77);

  std::stringbuf again = io_test::input(std::string("\x01\x02\x03", 3));
  IStream masked(&again);
  // The mask is set while the state is still 0, so the throw comes from the short read and not
  // from set_exceptions.
  masked.set_exceptions(Stream::fail);
  EXPECT_FALSE(failure_text([&] { masked.read_int64(&value); }).empty());
}

TEST(StreamStateTest, OutputOnAFailedStreamIsSilentlySkipped) {
  io_test::FullSink sink(6);
  OStream out(&sink);
  out << int32_t{1} << int32_t{2};  // the second write is cut short
  EXPECT_EQ(out.state(), Stream::eof | Stream::fail);
  const std::string after_failure = sink.str();
  out << int32_t{3} << std::string("more");
  io_test::Seed seed;
  out.write_object(&seed, false);
  EXPECT_EQ(sink.str(), after_failure);
  EXPECT_EQ(out.state(), Stream::eof | Stream::fail);
}

TEST(StreamStateTest, StreamsWithoutBufferAreBad) {
  OStream out;
  EXPECT_EQ(out.state(), Stream::bad);
  EXPECT_TRUE(out.write_bytes(nullptr, 0));  // zero bytes succeed anywhere
  EXPECT_EQ(out.state(), Stream::bad);
  // Output to a stream without a buffer adds no fail, whereas the extraction below does.
  out << int32_t{1};
  EXPECT_EQ(out.state(), Stream::bad);
  out.clear();
  EXPECT_EQ(out.state(), Stream::bad);  // re-added on reset

  IStream in;
  int32_t value = 3;
  in >> value;
  EXPECT_EQ(in.state(), Stream::bad | Stream::fail);
  EXPECT_EQ(value, 3);
  // read_header throws although the caller's mask is 0: it raises a mask of its own for the while
  // and has to put the caller's back.
  EXPECT_EQ(failure_text([&] { in.read_header(); }), "i/o error");
  EXPECT_EQ(in.exceptions(), 0);  // the probe's mask does not stay behind
}

TEST(StreamStateTest, MaskThrowsFailureNamingTheStream) {
  const std::string short_input("\x01", 1);
  {
    io_test::NamedBuf file_like("", short_input);  // file buffers name nothing
    IStream in;
    in.open(&file_like);
    in.set_exceptions(Stream::bad | Stream::fail | Stream::skipped);
    int32_t value = 0;
    EXPECT_EQ(failure_text([&] { in >> value; }), "i/o error");
    EXPECT_EQ(in.state(), Stream::eof | Stream::fail);
    EXPECT_STREQ(quern::last_throw_site.function, "quern::io::Stream::throw_failure_");
  }
  {
    io_test::NamedBuf named("saves/farm.dat", short_input);
    IStream in;
    in.open(&named);
    in.set_exceptions(Stream::fail);
    int32_t value = 0;
    EXPECT_EQ(failure_text([&] { in >> value; }), "i/o error ('saves/farm.dat')");
  }
  {
    std::stringbuf plain = io_test::input(short_input);
    IStream in(&plain);
    in.set_exceptions(Stream::fail);
    int32_t value = 0;
    // A buffer that supplies no name is told by its type, in exactly this spelling.
    EXPECT_EQ(failure_text([&] { in >> value; }),
              "i/o error ('class std::basic_stringbuf<char,struct std::char_traits<char>,class "
              "std::allocator<char> >')");
  }
  {
    IStream detached;
    detached.set_name("orphan");
    // Without a buffer the stream is bad from the start, so setting a mask that holds bad throws
    // at once, with no transfer needed.
    EXPECT_EQ(failure_text([&] { detached.set_exceptions(Stream::bad); }), "i/o error ('orphan')");
  }
}

TEST(StreamStateTest, EofAloneDoesNotThrowUnderTheGameMask) {
  // Bits outside the mask never throw; the mask 13 leaves eof alone but not fail.
  std::stringbuf buffer = io_test::input(std::string("quer\x01\x02\x03\x04\x05", 9));
  // Of the nine bytes, four fill the first read and five are left for the thirteen that follow.
  // That shortfall sets eof without fail, and falling back to legacy clears it again.
  IStream in(&buffer);
  in.set_exceptions(Stream::bad | Stream::fail | Stream::skipped);
  EXPECT_NO_THROW(in.read_header());  // 5 of 13 magic bytes: eof only, then legacy
  EXPECT_EQ(in.state(), 0);
  EXPECT_EQ(in.exceptions(), 13);
}

TEST(StreamStateTest, AFailingBufferMarksTheStreamAndItsExceptionGoesOn) {
  io_test::ThrowingBuf broken;
  IStream in(&broken);
  int32_t value = 0;
  // No mask is set, so this is the buffer's own exception, passed on after the bits were recorded.
  EXPECT_THROW(in >> value, std::runtime_error);
  EXPECT_EQ(in.state(), Stream::bad | Stream::fail);
}

TEST(StreamStateTest, AnObjectWhoseWriteThrowsBreaksTheStream) {
  std::stringbuf sink(std::ios::out | std::ios::binary);
  OStream out(&sink);
  io_test::Exploding bomb;
  EXPECT_THROW(out.write_object(&bomb, false), std::runtime_error);
  EXPECT_EQ(out.state(), Stream::bad | Stream::fail);
}

TEST(StreamStateTest, AttachingStartsOverAndKeepsTheCallersRegistry) {
  std::stringbuf first = io_test::input(std::string());
  IStream in(&first);
  int32_t value = 0;
  in >> value;
  // State and flags are both changed first, so the checks after open show a reset and not
  // untouched defaults.
  in.set_flags(Stream::raw);
  ASSERT_NE(in.state(), 0);
  io_test::NamedBuf second("next", std::string("\x05\0\0\0", 4));
  quern::io::Registry2 mine;
  in.open(&second, &mine);
  EXPECT_EQ(in.state(), 0);
  EXPECT_EQ(in.exceptions(), 0);
  EXPECT_EQ(in.flags(), Stream::object_lengths);
  EXPECT_EQ(in.registry(), &mine);
  in >> value;
  EXPECT_EQ(value, 5);
}

TEST(StreamStateTest, ALegacyStreamThatCannotGoBackFails) {
  // These four bytes are no header, so read_header has to go back and leave them for the caller,
  // which a source that cannot seek does not allow.
  io_test::UnseekableSource pipe(std::string("\x2A\0\0\0", 4));
  IStream in;
  in.open(&pipe);
  in.set_exceptions(Stream::fail);
  EXPECT_EQ(failure_text([&] { in.read_header(); }), "Failed to open legacy stream. ('pipe')");
  EXPECT_EQ(in.state(), Stream::bad | Stream::fail);
}

TEST(StreamStateTest, CloseKeepsTheRegistryButEmptiesIt) {
  // One full record, then its key alone. While the key is known, the second means the same object;
  // once close has emptied the registry, the same four bytes start a new record whose name is
  // missing.
  Bytes b;
  b.u32(0x00AB1230).str(io_test::kSeedName).u8(1);  // legacy: a marker-less record
  b.u32(0x00AB1230);                               // back reference
  std::stringbuf buffer = io_test::input(b.str());
  IStream in(&buffer);
  in.read_header();
  quern::io::Registry* legacy = in.registry();
  ASSERT_NE(legacy, nullptr);
  std::unique_ptr<quern::io::Object> seed(in.read_object());
  ASSERT_TRUE(seed);
  in.close();
  EXPECT_EQ(in.registry(), legacy);
  EXPECT_EQ(in.read_object(), nullptr);  // the key is forgotten: read as a new record, which fails
  EXPECT_NE(in.state() & Stream::fail, 0);
}

TEST(StreamStateTest, TheEmptyStringMarkerReadsAsAnEmptyTextWithoutFailing) {
  // 0xFFFFFFFF in the place of a length stands for an empty text with no bytes after it, so the
  // next read starts at the length 2 and finds ab.
  std::stringbuf buffer = io_test::input(Bytes().u32(0xFFFFFFFF).u32(2).raw("ab").str());
  IStream in(&buffer);
  std::string text = "kept?";
  in.read_string(text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(in.state(), 0);
  in.read_string(text);
  EXPECT_EQ(text, "ab");
}
