/*
 * Checks how PakStore reads through a PFILE handle, both for entries of an archive and for a loose
 * file on disk. The fixture registers one small archive before each test, and the tests open, read
 * and close their handles themselves. The byte, line, wide and block calls of one handle move the
 * same position, so many expectations hold only after exactly the calls above them. Entries follow
 * the store's own rules for carriage returns and seeking, while disk files follow the C run-time.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/pak/pak_fixture.h"
#include "framework/shell/pak_store.h"

namespace {

class PakReadTest : public PakFolderTest {
 protected:
  void SetUp() override {
    PakFolderTest::SetUp();
    // "wide" needs its explicit length of 7, since its text would otherwise end at the first null
    // byte. It holds the two-byte units 'A', CR and 'B', low byte first, and one odd byte, 7.
    ASSERT_TRUE(store_.RegisterPakFile(PutPak("r.pak", {{"six", {0, 0}, "abcdef"},
                                                       {"crlf", {0, 0}, "a\r\nb"},
                                                       {"wide", {0, 0}, std::string("A\0\r\0B\0\x07", 7)},
                                                       {"empty", {0, 0}, ""}})));
  }
  // A fatal assertion cannot be used in a function that returns a value, so a failed open is
  // reported here and the null still reaches the caller.
  PFILE* Open(const char* name, const char* mode = "rb") {
    PFILE* f = store_.FOpen(name, mode);
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  PakStore store_;
};

TEST_F(PakReadTest, GetCSkipsCarriageReturnsInEveryReadMode) {
  for (const char* mode : {"rb", "r", "RT", "Rb"}) {
    PFILE* f = Open("crlf", mode);
    EXPECT_EQ(store_.FGetC(f), 'a');
    EXPECT_EQ(store_.FGetC(f), '\n');
    EXPECT_EQ(store_.FGetC(f), 'b');
    EXPECT_EQ(store_.FGetC(f), -1);
    EXPECT_EQ(store_.FEof(f), 1);
    store_.FClose(f);
  }
  // FRead keeps every byte.
  PFILE* f = Open("crlf");
  char buf[8] = {};
  EXPECT_EQ(store_.FRead(buf, 1, 8, f), 4);
  EXPECT_EQ(std::string(buf, 4), "a\r\nb");
  store_.FClose(f);
}

TEST_F(PakReadTest, GetSStopsAtLengthLineFeedOrEnd) {
  PFILE* f = Open("six");
  char buf[16];
  // A length of 4 leaves room for three characters and the terminator, so six bytes take two calls
  // and the third finds nothing.
  ASSERT_EQ(store_.FGetS(buf, 4, f), buf);
  EXPECT_STREQ(buf, "abc");
  ASSERT_EQ(store_.FGetS(buf, 4, f), buf);
  EXPECT_STREQ(buf, "def");
  EXPECT_EQ(store_.FGetS(buf, 4, f), nullptr);
  store_.FClose(f);

  f = Open("crlf");
  ASSERT_EQ(store_.FGetS(buf, sizeof buf, f), buf);
  EXPECT_STREQ(buf, "a\n");
  // The call succeeds without consuming anything, which is why the next one still finds "b".
  ASSERT_EQ(store_.FGetS(buf, 1, f), buf);  // room for the terminator only
  EXPECT_STREQ(buf, "");
  ASSERT_EQ(store_.FGetS(buf, sizeof buf, f), buf);
  EXPECT_STREQ(buf, "b");
  EXPECT_EQ(store_.FGetS(buf, sizeof buf, f), nullptr);
  EXPECT_EQ(store_.FGetS(buf, 0, f), nullptr);
  store_.FClose(f);
}

TEST_F(PakReadTest, SeekCountsBackFromTheEndAndClamps) {
  // Origin 2 subtracts the offset from the size of 6: offset 3 gives 3, -2 gives 8 and is clamped
  // to 6, 7 gives -1 and is clamped to 0. In the last case 4 + 0x7FFFFFFF does not fit in 32 bits,
  // yet the result must be the end and not a wrapped negative position.
  struct Case {
    int32_t start;
    LONG offset;
    int origin;
    LONG expected;
  } cases[] = {
      {0, 0, 2, 6},  {0, 3, 2, 3},  {0, -2, 2, 6}, {0, 7, 2, 0},
      {0, 4, 0, 4},  {0, 10, 0, 6}, {0, -1, 0, 0}, {4, 1, 1, 5},
      {4, -10, 1, 0}, {4, 0x7FFFFFFF, 1, 6},
  };
  PFILE* f = Open("six");
  for (const Case& c : cases) {
    // Each case starts from its own absolute position, so the order of the table does not matter,
    // except that the last one leaves the handle at 6 for the check after the loop.
    ASSERT_EQ(store_.FSeek(f, c.start, 0), 0);
    EXPECT_EQ(store_.FSeek(f, c.offset, c.origin), 0);
    EXPECT_EQ(store_.FTell(f), c.expected) << c.start << " " << c.offset << " " << c.origin;
  }
  EXPECT_EQ(store_.FSeek(f, 1, 3), -1);  // no such origin: the position stays
  EXPECT_EQ(store_.FTell(f), 6);
  store_.FClose(f);
}

TEST_F(PakReadTest, ReadCountsWholeElements) {
  PFILE* f = Open("six");
  char buf[16];
  EXPECT_EQ(store_.FRead(buf, 4, 2, f), 1);  // 6 bytes: one element and a consumed half
  EXPECT_EQ(store_.FTell(f), 6);
  EXPECT_EQ(std::string(buf, 6), "abcdef");
  store_.FSeek(f, 0, 0);
  // After the rewind, a zero or negative size or count must read nothing and leave the position at
  // 0.
  EXPECT_EQ(store_.FRead(buf, 0, 5, f), 0);
  EXPECT_EQ(store_.FRead(buf, 2, 0, f), 0);
  EXPECT_EQ(store_.FRead(buf, -1, 4, f), 0);
  EXPECT_EQ(store_.FRead(buf, 4, -1, f), 0);
  EXPECT_EQ(store_.FTell(f), 0);
  EXPECT_EQ(store_.FRead(buf, 3, 2, f), 2);
  EXPECT_EQ(store_.FRead(buf, 1, 1, f), 0);
  store_.FClose(f);

  f = Open("empty");
  // An empty entry is at its end before any read, whereas the C run-time reports the end only
  // after a read has met it.
  EXPECT_EQ(store_.FEof(f), 1);
  EXPECT_EQ(store_.FGetC(f), -1);
  EXPECT_EQ(store_.FGetWC(f), 0xFFFF);
  store_.FClose(f);
}

TEST_F(PakReadTest, WideReadsSkipCarriageReturnUnits) {
  PFILE* f = Open("wide");
  EXPECT_EQ(store_.FGetWC(f), u'A');
  EXPECT_EQ(store_.FGetWC(f), u'B');
  EXPECT_EQ(store_.FGetWC(f), 0xFFFF);  // one byte left
  EXPECT_EQ(store_.FTell(f), 6);
  EXPECT_EQ(store_.FGetC(f), 7);
  // At the end FGetWS returns the buffer and not null, unlike FGetS; the 'x' shows that it wrote
  // nothing.
  wchar_t wbuf[4] = {L'x', 0, 0, 0};
  EXPECT_EQ(store_.FGetWS(wbuf, 4, f), wbuf);
  EXPECT_EQ(wbuf[0], L'x');
  store_.FClose(f);
}

TEST_F(PakReadTest, UnGetCStepsBackWithoutWriting) {
  PFILE* f = Open("six");
  EXPECT_EQ(store_.UnGetC('z', f), 'z');
  EXPECT_EQ(store_.FTell(f), 0);
  EXPECT_EQ(store_.FGetC(f), 'a');
  EXPECT_EQ(store_.FGetC(f), 'b');
  // Only the position moves: the pushed 'z' is dropped and the next read returns the stored 'b'.
  EXPECT_EQ(store_.UnGetC('z', f), 'z');
  EXPECT_EQ(store_.FGetC(f), 'b');
  store_.FClose(f);
}

TEST_F(PakReadTest, HandlesAreIndependent) {
  PFILE* a = Open("six");
  PFILE* b = Open("SIX");
  EXPECT_EQ(store_.FGetC(a), 'a');
  EXPECT_EQ(store_.FGetC(a), 'b');
  EXPECT_EQ(store_.FGetC(b), 'a');
  store_.FClose(a);
  store_.FClose(b);
  EXPECT_EQ(store_.FClose(nullptr), -1);
}

TEST_F(PakReadTest, DiskFilesGoToTheRunTime) {
  PutText("Loose/Notes.TXT", "one\r\ntwo\r\n");
  PFILE* f = store_.FOpen("loose\\notes.txt", "rb");
  ASSERT_NE(f, nullptr);
  // A null record marks a handle that is served from disk.
  EXPECT_EQ(f->record, nullptr);
  char buf[16];
  ASSERT_EQ(store_.FGetS(buf, sizeof buf, f), buf);
  EXPECT_STREQ(buf, "one\r\n");
  EXPECT_EQ(store_.FTell(f), 5);
  EXPECT_EQ(store_.FGetC(f), 't');
  EXPECT_EQ(store_.UnGetC('t', f), 't');
  EXPECT_EQ(store_.FRead(buf, 2, 3, f), 2);  // "tw" "o\r"; the lone "\n" is not an element
  EXPECT_EQ(store_.FSeek(f, -2, 2), 0);      // the run-time counts from the end forwards
  EXPECT_EQ(store_.FTell(f), 8);
  // Position 8 of the 10 bytes holds CR and LF, which make 0x0A0D with the low byte first.
  EXPECT_EQ(store_.FGetWC(f), 0x0A0D);
  EXPECT_EQ(store_.FGetWC(f), 0xFFFF);
  EXPECT_NE(store_.FEof(f), 0);
  EXPECT_EQ(store_.FClose(f), 0);

  f = store_.FOpen("LOOSE/NOTES.TXT", "r");  // text mode drops CR before LF
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(store_.FGetS(buf, sizeof buf, f), buf);
  EXPECT_STREQ(buf, "one\n");
  store_.FClose(f);
}

}  // namespace
