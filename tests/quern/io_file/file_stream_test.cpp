/*
 * Runs the file streams against real files: what they write is compared with bytes built by hand,
 * then read back as objects through a factory. Further tests cover a missing path, a file cut
 * short, a record without a factory and a device that refuses the output. The streams are given
 * kMask where a failure should throw and 0 where the state bits are to be looked at.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "file_test_support.h"
#include "q/io/factory.h"
#include "q/io/failure.h"
#include "q/io/file_stream.h"
#include "quern/quern_test_support.h"
#include "win32/files.h"
#include "win32/handles.h"

namespace file_test {

struct Parcel : quern::io::Object {
  int32_t weight = 0;
  std::string label;

  // write and read must list the fields in the same order, as nothing in the bytes marks them. A
  // Parcel labelled carrots takes 4 + 4 + 7 = 15 bytes.
  void write(quern::io::OStream& s) const override { s << weight << label; }
  void read(quern::io::IStream& s) override { s >> weight >> label; }
};

// Written under a name no reader has a factory for.
struct Stranger : quern::io::Object {
  std::string filler = std::string(10000, 's');
  void write(quern::io::OStream& s) const override { s << filler; }
  void read(quern::io::IStream&) override {}
};

}  // namespace file_test

namespace {

using file_test::Bytes;
using file_test::Parcel;
using quern::io::IFStream;
using quern::io::OFStream;
using quern::io::Stream;

// The name a Parcel has in the file. write_object is not told it, yet the golden bytes expect it,
// and the factory is registered under the same name so that read_object can build one.
const char kParcelName[] = "struct file_test::Parcel";
quern::Factory<Parcel, 2> parcel_factory(kParcelName);

// eof is left out, so reaching the end does not throw by itself; a short read still does, through
// fail.
const int kMask = Stream::bad | Stream::fail | Stream::skipped;

class FileStreamTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return folder_ / name; }
  test_support::ScratchFolder folder_;
};

// Header, a number, a text, a parcel, then the parcel again as a back reference.
Bytes golden_parcel_file() {
  // Built first because the record states the body's length, 15, ahead of it.
  Bytes body;
  body.u32(12).str("carrots");
  Bytes b;
  b.header(2).u32(0x2A).str("farm");
  b.u32(0xFFFFFF01u).u32(2).u32(0).u32(0).str(kParcelName);
  b.u32(static_cast<uint32_t>(body.str().size())).raw(body.str());
  // The same three numbers that open the record above, with no name, length or body: it refers to
  // the object already written.
  b.u32(0xFFFFFF01u).u32(2).u32(0);
  return b;
}

TEST_F(FileStreamTest, AWrittenFileIsByteExactAndReadsBack) {
  Parcel parcel;
  parcel.weight = 12;
  parcel.label = "carrots";
  {
    OFStream out(path("farm.sav").c_str(), 18, kMask);
    EXPECT_TRUE(out.is_open());
    out << int32_t{0x2A} << std::string("farm");
    out.write_object(&parcel, false);
    out.write_object(&parcel, false);
    out.close();
    EXPECT_TRUE(out.good());
  }
  EXPECT_EQ(quern_test::read_bytes(path("farm.sav")), golden_parcel_file().str());

  IFStream in(path("farm.sav").c_str(), 1, kMask);
  int32_t number = 0;
  std::string name;
  in >> number >> name;
  std::unique_ptr<quern::io::Object> first(in.read_object());
  // A back reference yields the object already built, so again stays a plain pointer; a second
  // unique_ptr would delete the parcel twice.
  quern::io::Object* again = in.read_object();
  EXPECT_EQ(number, 0x2A);
  EXPECT_EQ(name, "farm");
  auto* read = dynamic_cast<Parcel*>(first.get());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->weight, 12);
  EXPECT_EQ(read->label, "carrots");
  EXPECT_EQ(again, first.get());
  EXPECT_TRUE(in.good());
}

TEST_F(FileStreamTest, TheRawFlagWritesAndExpectsNoHeader) {
  OFStream out;
  // Set before open, since open deals with the header. The file's eight bytes do not say that they
  // are raw, so the reader below has to set the flag too.
  out.set_flags(out.flags() | Stream::raw);
  out.open(path("raw.bin").c_str(), 18, kMask);
  out << int32_t{5} << int32_t{6};
  out.close();
  EXPECT_EQ(quern_test::read_bytes(path("raw.bin")), Bytes().u32(5).u32(6).str());

  IFStream in;
  in.set_flags(in.flags() | Stream::raw);
  in.open(path("raw.bin").c_str(), 1, kMask);
  int32_t a = 0, b = 0;
  in >> a >> b;
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 6);
}

TEST_F(FileStreamTest, AFailedOpenNamesThePathAfterTheSystemText) {
  const std::string missing = path("none.sav");
  try {
    IFStream in(missing.c_str(), 1, kMask);
    FAIL() << "no exception";
  } catch (const quern::io::Failure& e) {
    EXPECT_EQ(std::string(e.what()), "The system cannot find the file specified. ('" + missing + "')");
  }

  IFStream quiet(missing.c_str(), 1, 0);
  EXPECT_FALSE(quiet.is_open());
  EXPECT_EQ(quiet.state(), Stream::fail);
  int32_t untouched = 7;
  quiet >> untouched;
  EXPECT_EQ(untouched, 7);

  const std::string nowhere = path("no folder/farm.sav");
  try {
    OFStream out(nowhere.c_str(), 18, kMask);
    FAIL() << "no exception";
  } catch (const quern::io::Failure& e) {
    EXPECT_EQ(std::string(e.what()), "The system cannot find the path specified. ('" + nowhere + "')");
  }
}

TEST_F(FileStreamTest, ATruncatedFileFailsAtTheCutAndKeepsWhatWasRead) {
  {
    OFStream out(path("full.sav").c_str(), 18, kMask);
    out << int32_t{1} << std::string("barn") << int32_t{3} << quern::io::int64{4};
  }
  const std::string full = quern_test::read_bytes(path("full.sav"));
  // The header ends at 21, the first number at 25, the text's length at 29 and its chars at 33,
  // the third number at 37, the fourth at 45. So the cuts at 27, 31 and 40 leave two bytes of the
  // length, two of the text and three of the last number.
  ASSERT_EQ(full.size(), 21u + 4 + 8 + 4 + 8);
  // Cut inside the text's length, inside the text, inside the last number.
  for (size_t cut : {27u, 31u, 40u}) {
    SCOPED_TRACE(cut);
    quern_test::write_bytes(path("cut.sav"), full.substr(0, cut));
    IFStream in(path("cut.sav").c_str(), 1, 0);
    int32_t first = 0, third = -1;
    std::string text = "old";
    quern::io::int64 fourth = -1;
    in >> first >> text >> third >> fourth;
    EXPECT_EQ(first, 1);
    EXPECT_TRUE(in.state() & Stream::fail);
    EXPECT_TRUE(in.state() & Stream::eof);
    if (cut >= 33) {
      EXPECT_EQ(text, "barn");
      EXPECT_EQ(third, 3);
    } else {
      EXPECT_EQ(third, -1) << "values after the failure stay as they were";
    }
  }
  // 37 is exactly the end of the third number: three values read without an exception, and the
  // fourth finds nothing.
  quern_test::write_bytes(path("cut.sav"), full.substr(0, 37));
  IFStream in(path("cut.sav").c_str(), 1, kMask);
  int32_t a = 0, c = 0;
  std::string b;
  quern::io::int64 d = -1;
  in >> a >> b >> c;
  try {
    in >> d;
    FAIL() << "no exception";
  } catch (const quern::io::Failure& e) {
    EXPECT_STREQ(e.what(), "i/o error");
  }
  EXPECT_EQ(c, 3);
  EXPECT_EQ(d, -1);
}

TEST_F(FileStreamTest, OneStreamOpensOneFileAfterAnother) {
  for (const char* name : {"a.sav", "b.sav"}) {
    Parcel p;
    p.label = name;
    OFStream out(path(name).c_str(), 18, kMask);
    out.write_object(&p, false);
  }
  IFStream in(path("a.sav").c_str(), 1, kMask);
  std::unique_ptr<quern::io::Object> a(in.read_object());
  // With no close in between, open itself has to leave the first file and forget its keys;
  // otherwise the record in b.sav would be taken for the object from a.sav.
  in.open(path("b.sav").c_str(), 1, kMask);
  std::unique_ptr<quern::io::Object> b(in.read_object());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a.get(), b.get()) << "the same key in the next file is another object";
  EXPECT_EQ(dynamic_cast<Parcel&>(*b).label, "b.sav");
}

TEST_F(FileStreamTest, ALongUnknownRecordIsSkippedBySeekingTheFile) {
  {
    file_test::Stranger stranger;
    OFStream out(path("skip.sav").c_str(), 18, kMask);
    out << int32_t{1};
    out.write_object(&stranger, "class file_test::Stranger", false);
    out << int32_t{2};
  }
  // Mask 0, because skipped is in kMask and would throw. The reader lands on the 2 behind the
  // record, with skipped set and fail not.
  IFStream in(path("skip.sav").c_str(), 1, 0);
  int32_t before = 0, after = 0;
  in >> before;
  EXPECT_EQ(in.read_object(), nullptr);
  in >> after;
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 2);
  EXPECT_EQ(in.state(), Stream::skipped);
}

TEST_F(FileStreamTest, OutputTheDiskRefusesAtCloseFailsTheStream) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  OFStream out;
  // Raw, so that the four bytes below are the whole output. They wait in the buffer, and the
  // device refuses them when close writes them out.
  out.set_flags(out.flags() | Stream::raw);
  out.open("/dev/full", 2, 0);
  ASSERT_TRUE(out.is_open());
  out << int32_t{1};
  EXPECT_TRUE(out.good()) << "still buffered";
  out.close();
  EXPECT_EQ(out.state(), Stream::eof | Stream::fail);

  OFStream masked;
  masked.set_flags(masked.flags() | Stream::raw);
  masked.open("/dev/full", 2, kMask);
  masked << int32_t{1};
  EXPECT_THROW(masked.close(), quern::io::Failure);
}

TEST_F(FileStreamTest, AFileBufOverAnOpenHandleLeavesItOpen) {
  quern_test::write_bytes(path("handle.bin"), "abcdefghij");
  HANDLE h = CreateFileA(path("handle.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  {
    quern::io::FileBuf buffer(h, quern::kFileRead | quern::kFileBinary);
    EXPECT_TRUE(buffer.is_open());
    EXPECT_EQ(buffer.sgetc(), 'a');
    for (char c = '1'; c <= '8'; ++c) EXPECT_EQ(buffer.sputbackc(c), c);
    EXPECT_EQ(buffer.sputbackc('9'), std::char_traits<char>::eof());
    char got[4];
    EXPECT_EQ(buffer.sgetn(got, 4), 4);
    EXPECT_EQ(std::string(got, 4), "8765");
  }
  char rest[16];
  DWORD n = 0;
  // The buffer is gone by now and must not have closed the handle. The call's success is the
  // point; the count is not checked, as the buffer may have read the file to its end.
  EXPECT_TRUE(ReadFile(h, rest, sizeof rest, &n, nullptr)) << "the handle is still the caller's";
  CloseHandle(h);
}

}  // namespace
