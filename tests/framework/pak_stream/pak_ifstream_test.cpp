/*
 * Exercises the object stream that reads through the pak store, from the stream itself down to its
 * buffer and the PakF functions. stream_bytes produces a known number, text and object, the tests
 * put those bytes into an archive or on disk, and read_stream takes them back in the same order.
 * The last test does the same in a process whose store has been deleted.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "framework/pak/pak_fixture.h"
#include "framework/shell/pak_fopen.h"
#include "framework/shell/pak_ifstream.h"
#include "framework/shell/pak_store.h"
#include "q/io/factory.h"
#include "q/io/failure.h"
#include "q/io/ostream.h"

namespace pak_stream_test {

// read takes the fields in the order in which write puts them; changing one without the other
// breaks the round trip.
struct Sack : quern::io::Object {
  int32_t seeds = 0;
  std::string crop;

  void write(quern::io::OStream& s) const override { s << seeds << crop; }
  void read(quern::io::IStream& s) override { s >> seeds >> crop; }
};

}  // namespace pak_stream_test

namespace {

using pak_stream_test::Sack;
using quern::io::Stream;
using quern::loom::PakIFStream;
using quern::loom::PakIFStreamBuf;

// Ties the type name to Sack, so that read_object can create one. Sack sits in a named namespace,
// which gives it a name that can be spelled here.
quern::Factory<Sack, 2> sack_factory("struct pak_stream_test::Sack");

// An object stream: a number, a text and a sack.
std::string stream_bytes(int32_t number, const std::string& crop) {
  std::stringbuf sink(std::ios::out | std::ios::binary);
  quern::io::OStream out(&sink);
  // The header has to come first: bytes without one are read as a legacy stream, as a test below
  // shows.
  out.write_header();
  Sack sack;
  // Ten times the number, so that the object's value cannot be mistaken for the number before it:
  // 2 goes with 20.
  sack.seeds = number * 10;
  sack.crop = crop;
  out << number << crop;
  out.write_object(&sack, false);
  return sink.str();
}

struct Read {
  // No test writes -1, so a read that leaves the number untouched shows up.
  int32_t number = -1;
  std::string crop;
  std::unique_ptr<Sack> sack;
};

Read read_stream(quern::io::IStream& in) {
  Read r;
  in >> r.number >> r.crop;
  // The result owns the object. The cast gives null for no object or one of another type, so tests
  // check sack before they look into it.
  r.sack.reset(dynamic_cast<Sack*>(in.read_object()));
  return r;
}

// Archives go to the process's store, which keeps them for the whole run: every test uses
// names of its own.
class PakStreamTest : public PakFolderTest {
 protected:
  // A failed ASSERT leaves only this helper; the calling test runs on.
  void Register(const std::string& pak, const std::vector<PakSource>& sources) {
    ASSERT_NE(GetPakStore(), nullptr);
    ASSERT_TRUE(GetPakStore()->RegisterPakFile(PutPak(pak, sources)));
  }
};

TEST_F(PakStreamTest, TheArchiveCopyWinsOverTheDisk) {
  // The disk copy carries 1 and the archive copy 2, so the number read tells which one was opened.
  // loose.dat is on disk alone and must still be found.
  const std::string disk = stream_bytes(1, "disk");
  PutText("crops/field.dat", disk);
  PutText("crops/loose.dat", disk);
  Register("win.pak", {{"crops\\field.dat", {0, 0}, stream_bytes(2, "pak")}});

  PakIFStream held("Crops/Field.DAT");
  ASSERT_TRUE(held.is_open());
  Read r = read_stream(held);
  EXPECT_EQ(r.number, 2);
  EXPECT_EQ(r.crop, "pak");
  ASSERT_NE(r.sack, nullptr);
  EXPECT_EQ(r.sack->seeds, 20);
  EXPECT_EQ(r.sack->crop, "pak");
  EXPECT_TRUE(held.good());

  PakIFStream loose("crops/loose.dat");
  ASSERT_TRUE(loose.is_open());
  EXPECT_EQ(read_stream(loose).number, 1);
  EXPECT_TRUE(loose.good());
}

TEST_F(PakStreamTest, AMissingFileLeavesTheStreamWithoutFileAndFailsReadsQuietly) {
  PakIFStream in("crops/none.dat");
  EXPECT_FALSE(in.is_open());
  EXPECT_EQ(in.state(), 0) << "opening failures are silent";
  int32_t untouched = 5;
  in >> untouched;
  EXPECT_EQ(untouched, 5);
  // The first read reports the missing file, through the state only, and leaves its target as it
  // was.
  EXPECT_EQ(in.state(), Stream::eof | Stream::fail);
}

TEST_F(PakStreamTest, AnEntryWithoutHeaderReadsAsLegacyFromItsStart) {
  // The length is given because the text contains nulls. Reading 7 shows that the search for a
  // header took none of the four bytes away.
  Register("legacy.pak", {{"old.dat", {0, 0}, std::string("\x07\0\0\0", 4)}});
  PakIFStream in("old.dat");
  int32_t v = 0;
  in >> v;
  EXPECT_EQ(v, 7);
  EXPECT_TRUE(in.good());
  EXPECT_EQ(in.flags() & Stream::object_lengths, 0);
}

TEST_F(PakStreamTest, FailuresNameTheBuffer) {
  Register("short.pak", {{"short.dat", {0, 0}, stream_bytes(3, "x")}});
  PakIFStream in("short.dat");
  // The mask is set after opening, so it applies to the reads alone. read_stream uses up
  // everything, and the next read is the first to fail.
  in.set_exceptions(Stream::bad | Stream::fail | Stream::skipped);
  Read r = read_stream(in);
  try {
    int32_t more = 0;
    in >> more;
    FAIL() << "no exception";
  } catch (const quern::io::Failure& e) {
    EXPECT_STREQ(e.what(), "i/o error ('class quern::loom::PakIFStreamBuf')");
  }
}

// The buffer over an archive entry and over the same bytes on disk.
class PakBufferTest : public PakStreamTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    PakStreamTest::SetUp();
    const std::string bytes = "0123456789ABCD";
    // True selects the archive. The two variants need different paths, because the registered
    // archive outlives its test and its entry would win over a disk file of the same name.
    if (GetParam()) {
      Register("buffer.pak", {{"bytes.bin", {0, 0}, bytes}});
      path_ = "bytes.bin";
    } else {
      PutText("disk/bytes.bin", bytes);
      path_ = "disk/bytes.bin";
    }
  }
  std::string path_;
};

TEST_P(PakBufferTest, ReadsAreAllOrNothing) {
  PakIFStreamBuf b;
  b.open(path_);
  ASSERT_TRUE(b.is_open());
  char got[10];
  EXPECT_EQ(b.sgetn(got, 10), 10);
  EXPECT_EQ(std::string(got, 10), "0123456789");
  // Of 14 bytes 10 are gone; a request for 10 more returns 0 instead of a partial count, but still
  // moves the position to 14.
  EXPECT_EQ(b.sgetn(got, 10), 0) << "4 left";
  EXPECT_EQ(b.pubseekoff(0, std::ios_base::cur), std::streampos(14)) << "yet they were consumed";
  EXPECT_EQ(b.sgetc(), std::char_traits<char>::eof()) << "no get area";
}

TEST_P(PakBufferTest, Seeks) {
  PakIFStreamBuf b;
  b.open(path_);
  EXPECT_EQ(b.pubseekoff(4, std::ios_base::beg), std::streampos(4));
  char c[2];
  ASSERT_EQ(b.sgetn(c, 2), 2);
  EXPECT_EQ(std::string(c, 2), "45");
  // Two bytes read from 4 lead to 6, and three back from there is 3.
  EXPECT_EQ(b.pubseekoff(-3, std::ios_base::cur), std::streampos(3));
  EXPECT_EQ(b.pubseekpos(2), std::streampos(-1)) << "only seekoff is answered";
  if (GetParam()) {
    EXPECT_EQ(b.pubseekoff(100, std::ios_base::beg), std::streampos(14)) << "clamped at the entry's end";
    // The same call gives 14 - 3 = 11 for an entry and 14 + 3 = 17 on disk, so code that seeks
    // from the end has to know which kind it holds.
    EXPECT_EQ(b.pubseekoff(3, std::ios_base::end), std::streampos(11)) << "counts back from the end";
  } else {
    EXPECT_EQ(b.pubseekoff(3, std::ios_base::end), std::streampos(17)) << "past the end of a disk file";
  }
  b.close();
  EXPECT_FALSE(b.is_open());
  EXPECT_EQ(b.sgetn(c, 2), 0);
  EXPECT_EQ(b.pubseekoff(0, std::ios_base::cur), std::streampos(-1));
}

INSTANTIATE_TEST_SUITE_P(ArchiveAndDisk, PakBufferTest, ::testing::Bool());

TEST_F(PakStreamTest, PakFOpenGoesThroughTheStore) {
  Register("open.pak", {{"entry.bin", {0, 0}, "abc"}});
  PFILE* f = PakFOpen("entry.bin", "rb");
  ASSERT_NE(f, nullptr);
  // An entry's handle has a record and no run-time file; a handle from disk has it the other way
  // round.
  EXPECT_NE(f->record, nullptr);
  EXPECT_EQ(f->file, nullptr);
  char got[3];
  EXPECT_EQ(PakFRead(got, 1, 3, f), 3);
  EXPECT_EQ(std::string(got, 3), "abc");
  EXPECT_EQ(PakFTell(f), 3);
  EXPECT_EQ(PakFSeek(f, 1, SEEK_SET), 0);
  EXPECT_EQ(PakFTell(f), 1);
  EXPECT_EQ(PakFClose(f), 0);
  EXPECT_EQ(PakFOpen("not-there.bin", "rb"), nullptr);
}

TEST_F(PakStreamTest, WithoutAStoreTheRuntimeServes) {
  PutText("disk/plain.dat", stream_bytes(4, "runtime"));
  // A fresh process, so that deleting the store leaves this one alone.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child runs this test again from its start, so it has its own plain.dat. Expectations
  // failing there would not reach the parent, so each check is gathered in ok and passed on as the
  // exit code. The final read starts 4 bytes before the end and asks for 10, which must give 0 on
  // this path too.
  EXPECT_EXIT(
      {
        delete gPakStore;
        bool ok = GetPakStore() == nullptr;
        PFILE* f = PakFOpen("disk/plain.dat", "rb");
        ok = ok && f && !f->record && f->file && f->pos == 0;
        char head[17];
        ok = ok && PakFRead(head, 17, 1, f) == 1 && PakFTell(f) == 17;
        ok = ok && PakFSeek(f, 0, SEEK_SET) == 0 && PakFTell(f) == 0;
        ok = ok && PakFClose(f) == 0;
        ok = ok && PakFOpen("disk/none.dat", "rb") == nullptr;
        {
          PakIFStream in("disk/plain.dat");
          Read r = read_stream(in);
          ok = ok && in.is_open() && in.good() && r.number == 4 && r.crop == "runtime" && r.sack &&
               r.sack->seeds == 40;
          char rest[10];
          PakIFStreamBuf b;
          b.open("disk/plain.dat");
          ok = ok && b.pubseekoff(-4, std::ios_base::end) != std::streampos(-1) && b.sgetn(rest, 10) == 0;
        }
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
