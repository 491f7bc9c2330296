/*
 * Pins down the bit-level format and cursor rules of Loom::Buffer. Values are packed from the
 * lowest bit of each byte upwards, with no alignment between fields, and longs and string lengths
 * go low byte first. Writing and reading use separate cursors, so a test can write, read back and
 * write on. Reading beyond the data is no error: it yields zeros, and the tests fix how far the
 * cursor moves then.
 */
#include "framework/shell/buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An empty buffer has a null data pointer, so it is turned into an empty vector before any pointer
// arithmetic. A partly filled last byte counts as a byte.
std::vector<uint8_t> Bytes(const Loom::Buffer& b) {
  const uint8_t* p = b.DataPointer();
  return p ? std::vector<uint8_t>(p, p + b.ByteLength()) : std::vector<uint8_t>{};
}

TEST(Buffer, BitsThenUnalignedByte) {
  Loom::Buffer b;
  b.WriteBits(5, 3);
  b.WriteByte(0xFF);
  // 5 fills bits 0 to 2 and 0xFF starts at bit 3: 5 + (0xFF << 3) = 0x7FD, stored as FD 07.
  EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0xFD, 0x07}));
  EXPECT_EQ(b.WriteCursor(), 11);
  EXPECT_EQ(b.BitSize(), 11);
  EXPECT_EQ(b.ReadBits(3, false), 5);
  EXPECT_EQ(b.ReadByte(), 0xFF);
}

TEST(Buffer, UnalignedByteEqualsEightBits) {
  Loom::Buffer a, b;
  a.WriteBits(1, 5);
  b.WriteBits(1, 5);
  a.WriteByte(0xA5);
  b.WriteBits(0xA5, 8);
  EXPECT_EQ(Bytes(a), Bytes(b));
  // 1 + (0xA5 << 5) = 0x14A1, low byte first.
  EXPECT_EQ(Bytes(a), (std::vector<uint8_t>{0xA1, 0x14}));
}

TEST(Buffer, SignExtension) {
  Loom::Buffer b;
  b.WriteBits(0x3F, 6);
  // The top bit of the six is set, so the signed read extends it to -1; the same bits read
  // unsigned give 63. RewindRead moves just the read cursor, and the data stays.
  EXPECT_EQ(b.ReadBits(6, true), -1);
  b.RewindRead();
  EXPECT_EQ(b.ReadBits(6, false), 63);
  // Count 32 never sign-extends, so the value is just the 32 bits.
  Loom::Buffer c;
  c.WriteBits(0x80000001u, 32);
  EXPECT_EQ(static_cast<uint32_t>(c.ReadBits(32, true)), 0x80000001u);
}

TEST(Buffer, SignExtensionUsesLastBitActuallyRead) {
  Loom::Buffer b;
  b.WriteBits(1, 1);  // one stored byte: 0x01, bits 1..7 are zero
  // The read is limited by whole stored bytes, not by the one bit written. Of the 12 bits asked
  // for 8 exist, the last of them is 0, and so nothing is sign-extended.
  EXPECT_EQ(b.ReadBits(12, true), 0x1);  // bits 1..7 read as 0, data ends at bit 8
  EXPECT_EQ(b.ReadCursor(), 8);
  Loom::Buffer empty;
  EXPECT_EQ(empty.ReadBits(4, true), 0);
}

TEST(Buffer, LongIsLittleEndian) {
  Loom::Buffer b;
  b.WriteLong(0x12345678);
  EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12}));
  EXPECT_EQ(b.ReadLong(), 0x12345678);
  b.WriteLong(-2);
  EXPECT_EQ(b.ReadLong(), -2);
}

TEST(Buffer, Strings) {
  Loom::Buffer b;
  b.WriteString("abc");
  b.WriteString("");
  // A string is a 16-bit length and then its characters, with no terminator; an empty one is the
  // two length bytes alone.
  EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0x03, 0x00, 0x61, 0x62, 0x63, 0x00, 0x00}));
  EXPECT_EQ(b.ReadString(), "abc");
  EXPECT_EQ(b.ReadString(), "");
  EXPECT_TRUE(b.IsReadAtEnd());
}

TEST(Buffer, LongStringPrefixIsNegative) {
  Loom::Buffer b;
  b.WriteString(std::string(40000, 'q'));
  // 40000 is 0x9C40, which is negative as a signed 16-bit number. All the characters are written,
  // but reading takes the prefix, returns "" and leaves the cursor at bit 16, in front of the
  // characters.
  EXPECT_EQ(b.ByteLength(), 40002);
  EXPECT_EQ(b.DataPointer()[0], 0x40);
  EXPECT_EQ(b.DataPointer()[1], 0x9C);
  EXPECT_EQ(b.ReadString(), "");
  EXPECT_EQ(b.ReadCursor(), 16);
}

TEST(Buffer, ReadPastTheData) {
  Loom::Buffer b;
  EXPECT_EQ(b.ReadByte(), 0);
  EXPECT_EQ(b.ReadCursor(), 0);
  EXPECT_EQ(b.ReadLong(), 0);
  EXPECT_EQ(b.DataPointer(), nullptr);

  // One byte, cursor at bit 1: a byte is not read although 7 bits remain.
  b.WriteByte(0xFE);
  EXPECT_EQ(b.ReadBits(1, false), 0);
  EXPECT_EQ(b.ReadByte(), 0);
  EXPECT_EQ(b.ReadCursor(), 1);
  EXPECT_EQ(b.ReadBits(7, false), 0x7F);
  EXPECT_EQ(b.ReadCursor(), 8);
}

// One bit written occupies a whole byte, yet the end is reached after that bit: the unused 7 bits
// do not count as unread data.
TEST(Buffer, ReadAtEndUsesBitSize) {
  Loom::Buffer b;
  b.WriteBits(1, 1);
  EXPECT_EQ(b.ByteLength(), 1);
  EXPECT_EQ(b.BitSize(), 1);
  EXPECT_FALSE(b.IsReadAtEnd());
  EXPECT_EQ(b.ReadBits(1, false), 1);
  EXPECT_TRUE(b.IsReadAtEnd());
}

TEST(Buffer, AssignClearAndBytes) {
  const uint8_t three[] = {1, 2, 3};
  Loom::Buffer b;
  b.AssignBytes(three, 3);
  EXPECT_EQ(b.ByteLength(), 3);
  EXPECT_EQ(b.BitSize(), 24);
  uint8_t out[4] = {9, 9, 9, 9};
  // Asking for four bytes when three are stored fills the fourth with 0, replacing the 9 put there
  // to show it.
  b.ReadBytes(out, 4);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{1, 2, 3, 0}));

  b.Clear();
  EXPECT_EQ(b.DataPointer(), nullptr);
  EXPECT_EQ(b.ByteLength(), 0);
  EXPECT_EQ(b.ReadCursor(), 0);
  EXPECT_EQ(b.WriteCursor(), 0);

  // Writing zero bytes adds nothing, and each boolean takes a full byte, so the three bytes start
  // at index 2.
  b.WriteBytes(three, 0);
  b.WriteBoolean(true);
  b.WriteBoolean(false);
  b.WriteBytes(three, 3);
  EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{1, 0, 1, 2, 3}));
  EXPECT_TRUE(b.ReadBoolean());
  EXPECT_FALSE(b.ReadBoolean());
}

TEST(Buffer, MixedWidthsRoundTrip) {
  Loom::Buffer b;
  b.WriteBits(3, 2);
  b.WriteLong(-123456);
  b.WriteBits(0x155, 9);
  b.WriteString("hi");
  b.WriteBoolean(true);
  // 2 + 32 + 9 + 32 + 8 bits, every byte appended exactly once per WriteByte.
  EXPECT_EQ(b.BitSize(), 83);
  // 83 bits need 11 bytes, the last with 3 bits in use. The reads must repeat the widths and order
  // of the writes, since the buffer stores no field marks.
  EXPECT_EQ(b.ByteLength(), 11);
  EXPECT_EQ(b.ReadBits(2, false), 3);
  EXPECT_EQ(b.ReadLong(), -123456);
  EXPECT_EQ(b.ReadBits(9, false), 0x155);
  EXPECT_EQ(b.ReadString(), "hi");
  EXPECT_TRUE(b.ReadBoolean());
}

}  // namespace
