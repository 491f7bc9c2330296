/*
 * Checks how object and raw block records are written, read back, skipped and refused. Writer
 * tests compare the sink with bytes built by hand; reader tests feed such bytes, or a writer's
 * output, to an IStream and look at the result, the state bits, the main log and what is thrown. A
 * record starts with a key: 0 is null, 1 a unique item, and from 2 up an identity that a later
 * record can repeat alone to refer back. The class follows, by name the first time and by id
 * afterwards, then usually a body length and the body. What a read returns belongs to the test,
 * which must free it once however many records refer to it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "io_test_support.h"
#include "q/allocator.h"
#include "q/io/factory.h"
#include "q/io/failure.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/io/registry.h"

using io_test::Bytes;
using io_test::Seed;
using quern::io::IStream;
using quern::io::OStream;
using quern::io::Stream;

namespace {

// Being a plain function pointer, `fill` accepts only lambdas that capture nothing, so they hold
// their objects themselves. The check for a good stream makes sure that a failure seen later comes
// from reading and not from writing.
std::string written(void (*fill)(OStream&)) {
  std::stringbuf sink(std::ios::out | std::ios::binary);
  OStream out(&sink);
  out.write_header();
  fill(out);
  EXPECT_TRUE(out.good());
  return sink.str();
}

// A raw 4-byte counter made by a factory, as shared counts are.
class CountFactory : public quern::AbstractFactory {
 public:
  CountFactory() : quern::AbstractFactory(nullptr) {}
  void* allocate() override { return new int32_t(0); }
  void destroy(void* object) override {
    ++destroyed;
    delete static_cast<int32_t*>(object);
  }
  // A new counter holds -1, so any other value found in it must have come from the stream. Only
  // this call is counted, not allocate().
  void* create() override {
    ++created;
    return new int32_t(-1);
  }
  void uninitialized_copy(void*, const void*) override {}
  size_t block_size() const override { return 4; }

  int created = 0;
  int destroyed = 0;
};

}  // namespace

// The ghost takes key 2 when it is skipped, and the null must be remembered under that key: the
// third record is only a reference to it, and has to give null again without failing the stream.
TEST(ObjectRecordsTest, UnknownClassIsSkippedAndLaterReferencesReadNull) {
  const std::string bytes = written([](OStream& out) {
    static io_test::Ghost ghost;
    static Seed seed;
    seed.kind = 4;
    out.write_object(&ghost, false);
    out.write_object(&seed, false);
    out.write_object(&ghost, false);
  });
  std::stringbuf buffer = io_test::input(bytes);
  IStream in(&buffer);
  in.read_header();
  std::unique_ptr<Seed> seed;
  const std::string log = io_test::main_log_of([&] {
    EXPECT_EQ(in.read_object(), nullptr);
    // Skipped is not a failure. The ghost's body is 5 bytes long (an int32 and a uint8), and the
    // stored length takes the reader over them to the seed's record.
    EXPECT_EQ(in.state(), Stream::skipped);
    seed.reset(dynamic_cast<Seed*>(in.read_object()));
    EXPECT_EQ(in.read_object(), nullptr);
  });
  ASSERT_TRUE(seed);
  EXPECT_EQ(seed->kind, 4);
  EXPECT_EQ(in.state(), Stream::skipped);
  EXPECT_NE(log.find(std::string("`") + io_test::kGhostName + "' factory not found."), std::string::npos) << log;
  EXPECT_NE(log.find("Object skipped."), std::string::npos) << log;

  // The game's mask aborts the load at the skip.
  std::stringbuf again = io_test::input(bytes);
  IStream strict(&again);
  strict.read_header();
  strict.set_exceptions(Stream::bad | Stream::fail | Stream::skipped);
  EXPECT_THROW(strict.read_object(), quern::io::Failure);
}

// Without a usable length the reader cannot find the next record, so the state is fail and not
// skipped. In the last case the length is 6 but only 5 bytes remain. 0xFFFFFFFF is what a writer
// leaves when it could not go back to fill the length in.
TEST(ObjectRecordsTest, SkippingNeedsALength) {
  const Bytes ghost = Bytes().record(2).new_name(io_test::kGhostName);
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"no lengths in the stream", Bytes().header(0).append(ghost).u32(5).raw("12345").str(),
       "Failed to skip object."},
      {"length never patched", Bytes().header(2).append(ghost).u32(0xFFFFFFFF).raw("12345").str(),
       "Data length is not available for skipping."},
      {"length past the end", Bytes().header(2).append(ghost).u32(6).raw("12345").str(),
       "Seek failed while skipping data."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::stringbuf buffer = io_test::input(c.bytes);
    IStream in(&buffer);
    in.read_header();
    const std::string log = io_test::main_log_of([&] { EXPECT_EQ(in.read_object(), nullptr); });
    EXPECT_EQ(in.state(), Stream::fail);
    EXPECT_NE(log.find(c.error), std::string::npos) << log;
  }
}

TEST(ObjectRecordsTest, BodyLengthMismatchIsLoggedAndBreaksTheStream) {
  struct Case {
    const char* name;
    void (*fill)(OStream&);
    const char* text;
  } cases[] = {
      {io_test::kShyName,
       [](OStream& out) {
         static io_test::Shy shy;
         out.write_object(&shy, false);
       },
       " - loaded less than must"},
      {io_test::kGreedyName,
       [](OStream& out) {
         static io_test::Greedy greedy;
         out.write_object(&greedy, false);
         // These four bytes follow the greedy object's own four, so its 8-byte read succeeds and
         // the fault shows up as a length mismatch, not as the end of the data.
         out << int32_t{0};
       },
       " - loaded more than must"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::stringbuf buffer = io_test::input(written(c.fill));
    IStream in(&buffer);
    in.read_header();
    std::unique_ptr<quern::io::Object> object;
    const std::string log = io_test::main_log_of([&] { object.reset(in.read_object()); });
    // The caller owns the object even though the stream is now broken, hence the unique_ptr.
    EXPECT_TRUE(object);  // still handed over when nothing threw
    EXPECT_EQ(in.state(), Stream::bad | Stream::fail);
    EXPECT_NE(log.find(std::string("Object: ") + c.name + c.text), std::string::npos) << log;
  }
}

TEST(ObjectRecordsTest, FactoryNameLengthsAtTheLimits) {
  struct Case {
    uint32_t length;
    int state;
  } cases[] = {{0, Stream::fail}, {4096, Stream::skipped}, {4097, Stream::fail}};
  // Lengths 1 to 4096 are the accepted range. A name of 4096 letters passes the length check, has
  // no factory, and its 1-byte body is skipped; 0 and 4097 are refused as damage.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Bytes b;
    b.header().record(2).u32(0).u32(c.length).raw(std::string(c.length, 'n')).u32(1).u8(0);
    std::stringbuf buffer = io_test::input(b.str());
    IStream in(&buffer);
    in.read_header();
    EXPECT_EQ(in.read_object(), nullptr);
    EXPECT_EQ(in.state(), c.state);
  }
  Bytes b;
  // The bytes stop right after the length, so the expected message can only appear if the number
  // is refused before the name is read.
  b.header().record(2).u32(0).u32(4097);
  io_test::NamedBuf file_like("", b.str());
  IStream in;
  in.open(&file_like);
  in.read_header();
  in.set_exceptions(Stream::fail);
  std::string message;
  const std::string log = io_test::main_log_of([&] {
    try {
      in.read_object();
    } catch (const quern::io::Failure& e) {
      message = e.what();
    }
  });
  EXPECT_EQ(message, "Invalid factory name length (4097).");
  EXPECT_NE(log.find("Invalid factory name length (4097)."), std::string::npos) << log;
}

TEST(ObjectRecordsTest, InvalidFactoryIdNamesTheCount) {
  Bytes b;
  // The seed's class is the first one named and gets id 1. The second record asks for id 5 when
  // only one class is known.
  b.header().record(2).new_name(io_test::kSeedName).u32(1).u8(3).record(3).u32(5);
  io_test::NamedBuf file_like("", b.str());
  IStream in;
  in.open(&file_like);
  in.read_header();
  std::unique_ptr<quern::io::Object> first(in.read_object());
  ASSERT_TRUE(first);
  in.set_exceptions(Stream::fail);
  std::string message;
  const std::string log = io_test::main_log_of([&] {
    try {
      in.read_object();
    } catch (const quern::io::Failure& e) {
      message = e.what();
    }
  });
  // The exception says "at this time" and the log "at the time"; the two texts are checked apart
  // and must not be merged.
  EXPECT_EQ(message, "Invalid factory id (5) while loading object. There are 1 factories loaded at this time.");
  EXPECT_NE(log.find("Invalid factory id (5) while loading object. There are 1 factories loaded at the time."),
            std::string::npos)
      << log;
}

// With key 1 no identity is kept, so the second record repeats the body, though the class is
// already known and shrinks to id 1. Reading therefore makes two separate objects, each with its
// own owner.
TEST(ObjectRecordsTest, UniqueObjectsAreWrittenInFullEveryTime) {
  Seed seed;
  std::stringbuf sink(std::ios::out | std::ios::binary);
  OStream out(&sink);
  out.write_object(&seed, true);
  out.write_object(&seed, true);
  EXPECT_EQ(sink.str(), Bytes()
                            .record(1)
                            .new_name(io_test::kSeedName)
                            .u32(1)
                            .u8(0)
                            .record(1)
                            .u32(1)
                            .u32(1)
                            .u8(0)
                            .str());
  std::stringbuf source = io_test::input(sink.str());
  IStream in(&source);
  std::unique_ptr<quern::io::Object> a(in.read_object()), b(in.read_object());
  EXPECT_TRUE(a && b && a != b);
}

// After close() the same object gets key 2 and its full class name again, so the second half of
// the sink equals the first. Without the reset it would be a bare reference. The stream still
// writes to the same buffer.
TEST(ObjectRecordsTest, CloseForgetsIdentitiesAndClassNames) {
  Seed seed;
  std::stringbuf sink(std::ios::out | std::ios::binary);
  OStream out(&sink);
  out.write_object(&seed, false);
  const std::string first = sink.str();
  out.close();
  out.write_object(&seed, false);
  EXPECT_EQ(sink.str(), first + first);
}

// The length is written as 0xFFFFFFFF ahead of the body and filled in afterwards. When the buffer
// refuses to go back, the body is still complete, but a reader that lacks the class could not skip
// it, which the skipped bit reports.
TEST(ObjectRecordsTest, UnpatchableLengthStaysUnknownAndMarksSkipped) {
  Seed seed;
  io_test::NoReturnBuf sink;
  OStream out(&sink);
  out.write_object(&seed, false);
  EXPECT_EQ(out.state(), Stream::skipped);
  EXPECT_EQ(sink.str(), Bytes().record(2).new_name(io_test::kSeedName).u32(0xFFFFFFFF).u8(0).str());
}

TEST(ObjectRecordsTest, EmptyClassNamesCannotBeWritten) {
  Seed seed;
  std::stringbuf sink(std::ios::out | std::ios::binary);
  OStream modern(&sink);
  // Handlers are tried in order, so the one for Failure stands first; placed after Exception it
  // would be bypassed by a Failure derived from that type.
  try {
    modern.write_object(&seed, "", false);
    ADD_FAILURE() << "no exception";
  } catch (const quern::io::Failure&) {
    ADD_FAILURE() << "modern records throw the plain exception";
  } catch (const quern::Exception& e) {
    EXPECT_STREQ(e.what(), "Invalid attempt to store empty factory name.");
  }
  // The throw site is overwritten by the next throw, so it has to be checked before the legacy
  // stream is tried. It shows that a stream given no registry writes through Registry2.
  EXPECT_STREQ(quern::last_throw_site.function, "quern::io::Registry2::write_factory");

  quern::io::Registry1 legacy;
  OStream old(&sink, &legacy);
  EXPECT_THROW(old.write_object(&seed, "", false), quern::io::Failure);
  EXPECT_STREQ(quern::last_throw_site.function, "quern::io::Registry1::write_factory");
  // One letter more than the 4096 that a reader accepts.
  EXPECT_THROW(old.write_object(&seed, std::string(4097, 'n').c_str(), false), quern::io::Failure);
}

// Here a new class is just its name, and a zero in the name's place announces a known class by id.
// Modern records use zero the other way round, to introduce a name. With flags 0 no body length is
// written, so the single byte of each seed follows directly.
TEST(ObjectRecordsTest, LegacyRegistryWritesItsOwnForm) {
  Seed a, b;
  std::stringbuf sink(std::ios::out | std::ios::binary);
  quern::io::Registry1 legacy;
  OStream out(&sink, &legacy);
  out.set_flags(0);
  out.write_object(&a, false);
  out.write_object(&b, false);
  EXPECT_EQ(sink.str(), Bytes().record(2).str(io_test::kSeedName).u8(0).record(3).u32(0).u32(1).u8(0).str());
}

TEST(ObjectRecordsTest, RawBlocksKeepTheirIdentity) {
  const int32_t count = 0x01020304;
  std::stringbuf sink(std::ios::out | std::ios::binary);
  OStream out(&sink);
  out.write_block(&count, 4, "long", false);
  out.write_block(&count, 4, "long", false);
  out.write_block(nullptr, 0, "long", false);
  EXPECT_EQ(sink.str(), Bytes()
                            .record(2)
                            .new_name("long")
                            .u32(4)
                            .u32(0x01020304)
                            .record(2)
                            .record(0)
                            .str());

  std::stringbuf source = io_test::input(sink.str());
  IStream in(&source);
  // With no factory given and none for "long", the block comes from the engine's allocator and
  // must go back there. The second read returns the same address, so it is freed once.
  void* block = in.read_block(nullptr);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(*static_cast<int32_t*>(block), 0x01020304);
  EXPECT_EQ(in.read_block(nullptr), block);
  EXPECT_EQ(in.read_block(nullptr), nullptr);
  EXPECT_EQ(in.state(), 0);
  quern::Allocator::deallocate(block);

  std::stringbuf again = io_test::input(sink.str());
  IStream counted(&again);
  CountFactory factory;
  void* made = counted.read_block(&factory);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(*static_cast<int32_t*>(made), 0x01020304);
  // The reference must return the block already made; a second create() would split one shared
  // counter in two. Memory from the factory goes back through its destroy().
  EXPECT_EQ(counted.read_block(&factory), made);
  EXPECT_EQ(factory.created, 1);
  factory.destroy(made);
}

// In the first case the stored size is 8 and the factory's block 4, and the refusal must come
// before create(), or the block would be overrun or leaked. In the second, the name leads to a
// factory that makes Seed objects, which cannot stand in for raw bytes.
TEST(ObjectRecordsTest, BlocksThatDoNotFitTheirFactoryAreRefused) {
  struct Case {
    const char* what;
    std::string bytes;
    bool caller_factory;
  } cases[] = {
      {"size other than the factory's block", Bytes().record(2).new_name("long").u32(8).u32(1).u32(2).str(), true},
      {"a class factory named for raw bytes", Bytes().record(2).new_name(io_test::kSeedName).u32(1).u8(1).str(),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::stringbuf source = io_test::input(c.bytes);
    IStream in(&source);
    CountFactory factory;
    EXPECT_EQ(in.read_block(c.caller_factory ? &factory : nullptr), nullptr);
    EXPECT_EQ(in.state(), Stream::fail);
    EXPECT_EQ(factory.created, 0);
  }
}

TEST(ObjectRecordsTest, BackReferencesKeepObjectsAndBlocksApart) {
  // Key 2 is a block; a record that refers to it where an object is expected must not hand the
  // block's bytes out as an object, nor an object out as a block.
  Bytes b;
  b.record(2).new_name("long").u32(4).u32(7);
  b.record(3).new_name(io_test::kSeedName).u32(1).u8(1);
  // Bytes(b) copies the common start, so the same two records can be followed by a reference to
  // key 2 here and to key 3 below.
  std::stringbuf source = io_test::input(Bytes(b).record(2).str());
  IStream in(&source);
  void* block = in.read_block(nullptr);
  std::unique_ptr<quern::io::Object> seed(in.read_object());
  ASSERT_TRUE(block && seed);
  EXPECT_EQ(in.read_object(), nullptr);
  EXPECT_EQ(in.state(), Stream::fail);
  quern::Allocator::deallocate(block);

  std::stringbuf other = io_test::input(Bytes(b).record(3).str());
  IStream in2(&other);
  block = in2.read_block(nullptr);
  seed.reset(in2.read_object());
  EXPECT_EQ(in2.read_block(nullptr), nullptr);
  EXPECT_EQ(in2.state(), Stream::fail);
  quern::Allocator::deallocate(block);
}

// Peeking does consume the header: the null record gives false, the next one true, and nothing is
// left in the buffer. The data ends with the class name, so neither a length nor a body is asked
// for.
TEST(ObjectRecordsTest, PeekReadsAHeaderWithoutMakingAnything) {
  Bytes b;
  b.record(0).record(2).new_name(io_test::kSeedName);
  std::stringbuf source = io_test::input(b.str());
  IStream in(&source);
  quern::io::Registry2 registry;
  in.set_registry(&registry);
  EXPECT_FALSE(registry.peek_object_header(in));
  EXPECT_TRUE(registry.peek_object_header(in));
  EXPECT_EQ(in.state(), 0);
  EXPECT_EQ(source.in_avail(), 0);
}

TEST(ObjectRecordsTest, AnObjectWhoseReadThrowsIsDestroyedAndForgotten) {
  Bytes b;
  b.record(2).new_name(io_test::kExplodingName).u32(0).record(2);
  std::stringbuf source = io_test::input(b.str());
  IStream in(&source);
  // No exception mask is set; the object's own runtime_error passes through the stream with its
  // type unchanged.
  EXPECT_THROW(in.read_object(), std::runtime_error);  // ASan sees the object go
  // Its key is gone, so a later record with that key is not a back reference to freed memory.
  EXPECT_EQ(in.read_object(), nullptr);
  // Taken as a new record, key 2 needs a class, and the data ends there. Only the fail bit is
  // tested, as others may be set with it.
  EXPECT_NE(in.state() & Stream::fail, 0);
}
