/*
 * Exercises a stream buffer layered over an engine file. MemoryFile keeps the bytes in a string
 * and records the count of each read, so the tests can tell what came from the buffer and what
 * from the file. The buffer is in either input or output mode and changes over through a seek. Its
 * size and locale have to be set before input begins, or they are ignored.
 */
#include <gtest/gtest.h>

#include <locale>
#include <string>

#include "file_test_support.h"
#include "q/io/file_buf.h"

namespace {

using file_test::MemoryFile;
using quern::io::BasicFileBuf;

const int kReadBinary = quern::kFileRead | quern::kFileBinary;
const int kWriteBinary = quern::kFileWrite | quern::kFileBinary;
const int kEof = std::char_traits<char>::eof();

// A buffer over a memory file opened in the given mode.
struct Over {
  Over(const std::string& content, int mode) : file(content) {
    file.open("memory", mode);
    buffer.attach(&file);
  }
  // The buffer holds this file's address, so an Over must not be moved once built. Declared first,
  // the file is destroyed after the buffer that uses it.
  MemoryFile file;
  BasicFileBuf buffer;
};

// Returns the chars that came, so a result shorter than n means input ended. n must not be
// negative, as it is cast to size_t.
std::string take(std::streambuf& b, int n) {
  std::string s(static_cast<size_t>(n), '\0');
  s.resize(static_cast<size_t>(b.sgetn(&s[0], n)));
  return s;
}

TEST(FileBufTest, EightPutbacksAtTheStartOfARefilledAreaThenEof) {
  Over o("abcdef", kReadBinary);
  ASSERT_EQ(o.buffer.sgetc(), 'a');
  // These go in front of the area just filled, where there is room for eight; the buffered abcdef
  // stays whole behind them.
  for (char c = '1'; c <= '8'; ++c) EXPECT_EQ(o.buffer.sputbackc(c), c) << c;
  EXPECT_EQ(o.buffer.sputbackc('9'), kEof);
  EXPECT_EQ(o.buffer.sungetc(), kEof);
  // The last one put back comes first, then the file goes on where it was.
  EXPECT_EQ(take(o.buffer, 10), "87654321ab");
  EXPECT_EQ(o.file.reads.size(), 1u);
}

TEST(FileBufTest, PutbackInsideTheBufferStepsBackOrReplaces) {
  Over o("abc", kReadBinary);
  EXPECT_EQ(o.buffer.sputbackc('x'), kEof) << "nothing read yet";
  ASSERT_EQ(o.buffer.sbumpc(), 'a');
  ASSERT_EQ(o.buffer.sbumpc(), 'b');
  EXPECT_EQ(o.buffer.sungetc(), 'b');
  EXPECT_EQ(o.buffer.sputbackc('z'), 'z');
  EXPECT_EQ(take(o.buffer, 5), "zbc");
}

TEST(FileBufTest, UnbufferedReadsOneCharPerRefill) {
  Over o("abcd", kReadBinary);
  EXPECT_EQ(o.buffer.pubsetbuf(nullptr, 0), &o.buffer);
  EXPECT_EQ(take(o.buffer, 3), "abc");
  EXPECT_EQ(o.file.reads, (std::vector<int>{1, 1, 1}));
  // Even a single char can still go back.
  EXPECT_EQ(o.buffer.sputbackc('q'), 'q');
  EXPECT_EQ(take(o.buffer, 9), "qd");
}

TEST(FileBufTest, BufferSizesAndWhenSetbufIsIgnored) {
  const int page = quern::AbstractFile::page_size();
  // 4096 rounded up to whole pages: pages of 4096 give 4096, pages of 16384 give 16384 * ((4096 +
  // 16383) / 16384) = 16384.
  const int expected = page * ((4096 + page - 1) / page);
  {
    Over o(std::string(10000, 'x'), kReadBinary);
    take(o.buffer, 10000);
    ASSERT_FALSE(o.file.reads.empty());
    EXPECT_EQ(o.file.reads[0], expected);
  }
  {
    char mine[5];
    Over o("abcdefghijk", kReadBinary);
    o.buffer.pubsetbuf(mine, sizeof mine);
    EXPECT_EQ(take(o.buffer, 11), "abcdefghijk");
    EXPECT_EQ(o.file.reads, (std::vector<int>{5, 5, 5}));
  }
  {
    Over o("abcdefgh", kReadBinary);
    take(o.buffer, 1);
    o.buffer.pubsetbuf(nullptr, 0);  // too late: input began
    take(o.buffer, 7);
    EXPECT_EQ(o.file.reads.size(), 1u);
  }
}

TEST(FileBufTest, NonZeroSeeksNeedTheBinaryBit) {
  Over text("abcdefgh", quern::kFileRead);
  // In text mode a non-zero offset is refused, while a zero offset and an absolute position still
  // work: pubseekpos(2) lands on c.
  EXPECT_EQ(text.buffer.pubseekoff(3, std::ios_base::beg), std::streampos(-1));
  EXPECT_EQ(text.buffer.pubseekoff(0, std::ios_base::end), std::streampos(8));
  EXPECT_EQ(text.buffer.pubseekpos(2), std::streampos(2));
  EXPECT_EQ(text.buffer.sgetc(), 'c');

  Over binary("abcdefgh", kReadBinary);
  EXPECT_EQ(binary.buffer.pubseekoff(3, std::ios_base::beg), std::streampos(3));
  EXPECT_EQ(binary.buffer.sgetc(), 'd');
  EXPECT_EQ(binary.buffer.pubseekoff(-2, std::ios_base::end), std::streampos(6));
  EXPECT_EQ(binary.buffer.sgetc(), 'g');
}

TEST(FileBufTest, SeeksFromTheCurrentPositionInsideAndOutsideTheBuffer) {
  char mine[4];
  Over o("abcdefghijkl", kReadBinary);
  o.buffer.pubsetbuf(mine, sizeof mine);
  // Fills mine with abcd, which leaves the file at 4. The position told is the reader's: 4 less
  // the three chars still buffered, so 1.
  ASSERT_EQ(o.buffer.sbumpc(), 'a');
  EXPECT_EQ(o.buffer.pubseekoff(0, std::ios_base::cur), std::streampos(1)) << "file is at 4";
  EXPECT_EQ(o.buffer.pubseekoff(2, std::ios_base::cur), std::streampos(3));
  EXPECT_EQ(o.buffer.sgetc(), 'd');
  EXPECT_EQ(o.buffer.pubseekoff(-3, std::ios_base::cur), std::streampos(0));
  EXPECT_EQ(o.buffer.sgetc(), 'a');
  EXPECT_EQ(o.file.reads.size(), 1u) << "moves inside the buffer read nothing";
  EXPECT_EQ(o.buffer.pubseekoff(6, std::ios_base::cur), std::streampos(6));
  EXPECT_EQ(o.buffer.sgetc(), 'g');
  EXPECT_EQ(o.file.reads.size(), 2u);
  // A char put back over the buffer stays; one in the putback area is given up by a seek.
  o.buffer.sbumpc();
  // g, the first char in the buffer, was just taken: x overwrites it, and y finds no place before
  // it and goes to the putback area. The seek then counts x as the char at 6 and drops y.
  o.buffer.sputbackc('x');
  o.buffer.sputbackc('y');
  EXPECT_EQ(o.buffer.pubseekoff(0, std::ios_base::cur), std::streampos(6));
  EXPECT_EQ(o.buffer.sgetc(), 'x');
}

TEST(FileBufTest, OutputIsBufferedUntilSyncAndSeeksFlush) {
  Over o("", kWriteBinary);
  EXPECT_EQ(o.buffer.sputn("hello", 5), 5);
  EXPECT_EQ(o.file.bytes, "");
  EXPECT_EQ(o.buffer.pubsync(), 0);
  EXPECT_EQ(o.file.bytes, "hello");
  o.buffer.sputn("world", 5);
  EXPECT_EQ(o.buffer.pubseekoff(0, std::ios_base::cur), std::streampos(10));
  EXPECT_EQ(o.buffer.pubseekoff(1, std::ios_base::beg), std::streampos(1));
  // The file holds helloworld by now, so E replaces the e at offset 1 and the rest stays.
  o.buffer.sputc('E');
  EXPECT_TRUE(o.buffer.close());
  EXPECT_EQ(o.file.bytes, "hEllo" "world");
}

TEST(FileBufTest, UnbufferedOutputWritesEveryChar) {
  Over o("", kWriteBinary);
  o.buffer.pubsetbuf(nullptr, 0);
  o.buffer.sputc('a');
  EXPECT_EQ(o.file.bytes, "a");
  o.buffer.sputn("bc", 2);
  EXPECT_EQ(o.file.bytes, "abc");
}

TEST(FileBufTest, AShortWriteIsAnErrorUntilClose) {
  Over o("", kWriteBinary);
  o.file.write_room = 3;
  // The buffer accepts this; the loss shows at pubsync, when the file takes three of the five
  // bytes. The error then stays until close, which reports it and leaves the buffer ready for
  // another file.
  o.buffer.sputn("hello", 5);
  EXPECT_EQ(o.buffer.pubsync(), -1);
  EXPECT_EQ(o.buffer.sputc('x'), kEof);
  EXPECT_FALSE(o.buffer.close()) << "output was lost";
  // Closed, the buffer is idle again and takes the next file.
  MemoryFile next;
  next.open("next", kWriteBinary);
  o.buffer.attach(&next);
  o.buffer.sputn("ok", 2);
  EXPECT_TRUE(o.buffer.close());
  EXPECT_EQ(next.bytes, "ok");
}

TEST(FileBufTest, ReadingAndWritingTakeTurnsOnlyThroughASeek) {
  Over o("abcdef", kReadBinary | quern::kFileWrite);
  ASSERT_EQ(o.buffer.sbumpc(), 'a');
  EXPECT_EQ(o.buffer.sputc('X'), kEof) << "input mode";
  ASSERT_EQ(o.buffer.pubseekoff(1, std::ios_base::beg), std::streampos(1));
  EXPECT_EQ(o.buffer.sputc('X'), 'X');
  EXPECT_EQ(o.buffer.sgetc(), kEof) << "output mode";
  // A seek by nothing is enough to turn from writing to reading; it leaves X written at 1 and the
  // position at 2.
  ASSERT_EQ(o.buffer.pubseekoff(0, std::ios_base::cur), std::streampos(2));
  EXPECT_EQ(o.buffer.sgetc(), 'c');
  EXPECT_EQ(o.file.bytes, "aXcdef");
}

TEST(FileBufTest, WritesNeedTheWriteBitAndReadsTheReadBit) {
  // MemoryFile reads and writes whatever its mode, so the refusal here comes from the buffer.
  Over reader("abc", kReadBinary);
  EXPECT_EQ(reader.buffer.sputc('x'), kEof);
  Over writer("abc", kWriteBinary);
  EXPECT_EQ(writer.buffer.sgetc(), kEof);
  BasicFileBuf none;
  EXPECT_EQ(none.sgetc(), kEof);
  EXPECT_EQ(none.pubseekoff(0, std::ios_base::beg), std::streampos(-1));
  EXPECT_FALSE(none.close());
  EXPECT_EQ(none.last_error(), nullptr);
  EXPECT_STREQ(none.name(), "");
}

TEST(FileBufTest, AvailableChars) {
  Over o("abcdef", kReadBinary);
  EXPECT_EQ(o.buffer.in_avail(), 6) << "the file's size less its position";
  o.buffer.sbumpc();
  EXPECT_EQ(o.buffer.in_avail(), 5) << "the buffered chars";
  o.buffer.pubseekoff(0, std::ios_base::end);
  EXPECT_EQ(o.buffer.in_avail(), 0);
  Over w("", kWriteBinary);
  w.buffer.sputc('a');
  EXPECT_EQ(w.buffer.in_avail(), -1);
}

TEST(FileBufTest, NameAndLastErrorComeFromTheAttachment) {
  Over o("", kWriteBinary);
  o.buffer.attach(&o.file, "saves\\farm.sav");
  EXPECT_STREQ(o.buffer.name(), "saves\\farm.sav");
  ASSERT_NE(o.buffer.last_error(), nullptr);
  EXPECT_EQ(o.buffer.last_error(), o.file.last_error());
}

// Two bytes per char in the file: the char, then its complement. A '!' cannot be stored.
class TwoByteCodecvt : public std::codecvt<char, char, std::mbstate_t> {
 protected:
  // Converts while whole pairs fit: a becomes 0x61 0x9e. Stopping at a '!' is an error; stopping
  // for lack of room is partial, which asks the caller to come back with more.
  result do_out(std::mbstate_t&, const char* from, const char* from_end, const char*& from_next, char* to,
                char* to_end, char*& to_next) const override {
    for (; from < from_end && to_end - to >= 2; ++from) {
      if (*from == '!') break;
      *to++ = *from;
      *to++ = static_cast<char>(~*from);
    }
    from_next = from;
    to_next = to;
    if (from < from_end && *from == '!') return error;
    return from == from_end ? ok : partial;
  }
  // Takes whole pairs, so an odd byte at the end is left unread and reported as partial. A
  // mismatched pair is an error if there was room for its char; with the output full, the loop
  // stopped before looking at it.
  result do_in(std::mbstate_t&, const char* from, const char* from_end, const char*& from_next, char* to,
               char* to_end, char*& to_next) const override {
    for (; from_end - from >= 2 && to < to_end; from += 2) {
      if (from[1] != static_cast<char>(~from[0])) break;
      *to++ = *from;
    }
    from_next = from;
    to_next = to;
    if (from_end - from >= 2 && to < to_end) return error;
    return from == from_end ? ok : partial;
  }
  // A fixed width of two lets char offsets be turned into file offsets by multiplying.
  int do_encoding() const noexcept override { return 2; }
  bool do_always_noconv() const noexcept override { return false; }
  int do_max_length() const noexcept override { return 2; }
  // Gives the bytes that make at most max chars, in whole pairs: 5 bytes with max 3 give min(3, 2)
  // * 2 = 4.
  int do_length(std::mbstate_t&, const char* from, const char* end, size_t max) const override {
    return static_cast<int>(std::min<size_t>(max, static_cast<size_t>(end - from) / 2) * 2);
  }
};

// The locale owns the facet and deletes it with its last copy.
std::locale two_byte_locale() { return std::locale(std::locale::classic(), new TwoByteCodecvt); }

TEST(FileBufTest, TheImbuedFacetConvertsBothWays) {
  Over w("", kWriteBinary);
  w.buffer.pubimbue(two_byte_locale());
  w.buffer.sputn("abc", 3);
  ASSERT_TRUE(w.buffer.close());
  EXPECT_EQ(w.file.bytes, std::string("a\x9e" "b\x9d" "c\x9c"));

  // Reads of 3 bytes leave half a char for the next refill.
  Over r(w.file.bytes + std::string("d\x9b"), kReadBinary);
  // The first read brings a, 0x9e and b: one char and a half. Position 2 below is in bytes, the
  // file's 3 less the one not converted yet.
  r.file.read_limit = 3;
  r.buffer.pubimbue(two_byte_locale());
  EXPECT_EQ(r.buffer.sbumpc(), 'a');
  EXPECT_EQ(r.buffer.pubseekoff(0, std::ios_base::cur), std::streampos(2));
  EXPECT_EQ(r.buffer.pubseekoff(2, std::ios_base::beg), std::streampos(4)) << "offsets count chars";
  EXPECT_EQ(take(r.buffer, 9), "cd");
  EXPECT_EQ(r.buffer.in_avail(), 0);
}

TEST(FileBufTest, ConversionErrorsStopTheBuffer) {
  Over w("", kWriteBinary);
  w.buffer.pubimbue(two_byte_locale());
  w.buffer.sputn("a!b", 3);
  EXPECT_EQ(w.buffer.pubsync(), -1);
  EXPECT_EQ(w.buffer.sputc('c'), kEof);
  EXPECT_FALSE(w.buffer.close());

  char one;
  Over r(std::string("a\x9e" "bb"), kReadBinary);
  // With room for one char, the first refill stops after a, before the pair bb is looked at. The
  // next refill meets it, and since the complement of b is 0x9d, reading ends there.
  r.buffer.pubsetbuf(&one, 1);
  r.buffer.pubimbue(two_byte_locale());
  EXPECT_EQ(r.buffer.sgetc(), 'a');
  r.buffer.sbumpc();
  EXPECT_EQ(r.buffer.sgetc(), kEof);
}

TEST(FileBufTest, ALocaleAfterInputBeganIsIgnored) {
  Over o(std::string("a\x9e"), kReadBinary);
  EXPECT_EQ(o.buffer.sgetc(), 'a');
  o.buffer.pubimbue(two_byte_locale());
  o.buffer.sbumpc();
  EXPECT_EQ(o.buffer.sgetc(), 0x9e);
}

}  // namespace
