/*
 * Keeps a growing byte array that is written and read as one stream of bits, with separate write
 * and read cursors counted in bits. Writers append at the write cursor and raise the stored bit
 * size; readers advance their own cursor and get zeros, not an error, when the data runs out.
 * Longs, strings and byte runs are built from single bytes, so they work at any bit offset.
 * Nothing in the stream marks types, so a reader must repeat the writer's calls in the same order
 * and with the same bit counts.
 */
#include "framework/shell/buffer.h"

namespace Loom {

Buffer::Buffer() = default;
Buffer::~Buffer() = default;

void Buffer::RaiseBitSize_() {
  if (mWriteBit > mBitSize) mBitSize = mWriteBit;
}

// Returns 0 and leaves the cursor alone when fewer than 8 bits remain. At bit 3 the result takes
// its low five bits from the top of the current byte and its high three from the bottom of the
// next.
uint8_t Buffer::ReadByte() {
  const int64_t stored = static_cast<int64_t>(mData.size());
  // At an unaligned cursor the byte after the current one must exist as well.
  if ((static_cast<int64_t>(mReadBit) + 7) / 8 >= stored) return 0;
  const int shift = mReadBit % 8;
  const size_t index = static_cast<size_t>(mReadBit / 8);
  uint8_t result = mData[index];
  if (shift != 0)
    result = static_cast<uint8_t>((mData[index] >> shift) | (mData[index + 1] << (8 - shift)));
  mReadBit += 8;
  return result;
}

// Stops early at the end of the data. Past 32 bits the mask has become 0, so further bits are
// consumed without changing the result.
int32_t Buffer::ReadBits(int count, bool signExtend) {
  uint32_t result = 0;
  uint32_t mask = 1;
  bool last = false;
  for (int i = 0; i < count; ++i) {
    const size_t index = static_cast<size_t>(mReadBit / 8);
    if (index >= mData.size()) break;
    last = ((mData[index] >> (mReadBit % 8)) & 1) != 0;
    if (last) result |= mask;
    ++mReadBit;
    mask <<= 1;
  }
  // Copies the top bit upwards: the four bits of 14 (1110) come back as -2. A count of 32 is left
  // out because shifting by the full width is undefined.
  if (signExtend && last && count < 32 && count >= 0) result |= ~0u << count;
  return static_cast<int32_t>(result);
}

bool Buffer::ReadBoolean() { return ReadByte() != 0; }

int32_t Buffer::ReadLong() {
  // Lowest byte first. Separate statements fix the order of the reads, which a single expression
  // would not.
  uint32_t value = ReadByte();
  value |= static_cast<uint32_t>(ReadByte()) << 8;
  value |= static_cast<uint32_t>(ReadByte()) << 16;
  value |= static_cast<uint32_t>(ReadByte()) << 24;
  return static_cast<int32_t>(value);
}

void Buffer::ReadBytes(uint8_t* destination, int length) {
  for (int i = 0; i < length; ++i) destination[i] = ReadByte();
}

// The count is a signed 16-bit number, so 0 and anything from 32768 up give an empty string, with
// the cursor just behind the count.
std::string Buffer::ReadString() {
  uint16_t raw = ReadByte();
  raw = static_cast<uint16_t>(raw | (ReadByte() << 8));
  const int16_t count = static_cast<int16_t>(raw);
  std::string text;
  if (count <= 0) return text;
  text.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) text.push_back(static_cast<char>(ReadByte()));
  return text;
}

// After WriteBits(5, 3), writing 0xFF turns the last byte from 0x05 into 0xFD and appends 0x07. OR
// is enough because the unused high bits of the last byte are still zero.
void Buffer::WriteByte(uint8_t value) {
  const int shift = mWriteBit % 8;
  if (shift == 0) {
    mData.push_back(value);
  } else {
    // The writer only appends: an unaligned cursor points into the last byte.
    const size_t index = static_cast<size_t>(mWriteBit / 8);
    if (index < mData.size()) mData[index] = static_cast<uint8_t>(mData[index] | (value << shift));
    mData.push_back(static_cast<uint8_t>(value >> (8 - shift)));
  }
  mWriteBit += 8;
  RaiseBitSize_();
}

void Buffer::WriteBits(uint32_t value, int count) {
  for (int i = 0; i < count; ++i) {
    const int shift = mWriteBit % 8;
    // Each new byte starts as zero, so just the 1 bits need storing. Positions from 32 up are
    // written as 0.
    if (shift == 0) mData.push_back(0);
    const bool bit = i < 32 && ((value >> i) & 1) != 0;
    const size_t index = static_cast<size_t>(mWriteBit / 8);
    if (bit && index < mData.size()) mData[index] = static_cast<uint8_t>(mData[index] | (1u << shift));
    ++mWriteBit;
  }
  RaiseBitSize_();
}

void Buffer::WriteBoolean(bool value) { WriteByte(value ? 1 : 0); }

void Buffer::WriteLong(int32_t value) {
  const uint32_t bits = static_cast<uint32_t>(value);
  WriteByte(static_cast<uint8_t>(bits));
  WriteByte(static_cast<uint8_t>(bits >> 8));
  WriteByte(static_cast<uint8_t>(bits >> 16));
  WriteByte(static_cast<uint8_t>(bits >> 24));
}

void Buffer::WriteBytes(const uint8_t* data, int length) {
  for (int i = 0; i < length; ++i) WriteByte(data[i]);
}

void Buffer::WriteString(const std::string& text) {
  const size_t length = text.size();
  WriteByte(static_cast<uint8_t>(length));
  WriteByte(static_cast<uint8_t>(length >> 8));
  for (char c : text) WriteByte(static_cast<uint8_t>(c));
}

void Buffer::Clear() {
  mData.clear();
  mBitSize = 0;
  mReadBit = 0;
  mWriteBit = 0;
}

void Buffer::RewindRead() { mReadBit = 0; }

// Replaces the contents but moves neither cursor; call RewindRead to read the new data from its
// start.
void Buffer::AssignBytes(const uint8_t* data, int length) {
  if (data == nullptr || length < 1)
    mData.clear();
  else
    mData.assign(data, data + length);
  mBitSize = static_cast<int32_t>(mData.size() * 8);
}

// Rounds up, so 3 bits count as one byte. The sum is done in 64 bits so that a size near the
// int32_t limit cannot overflow.
int Buffer::ByteLength() const { return static_cast<int>((static_cast<int64_t>(mBitSize) + 7) / 8); }

bool Buffer::IsReadAtEnd() const { return mReadBit >= mBitSize; }

// The pointer is good until the next write, which may reallocate the storage.
uint8_t* Buffer::DataPointer() { return mData.empty() ? nullptr : mData.data(); }

const uint8_t* Buffer::DataPointer() const { return mData.empty() ? nullptr : mData.data(); }

}  // namespace Loom
