#pragma once
// Growable byte store read and written as one stream of bits: bit k is bit (k mod 8) of byte
// k / 8, filled least significant bit first. Carries demo streams, so its bytes are a format.
#include <cstdint>
#include <string>
#include <vector>

namespace Loom {

class Buffer {
public:
  Buffer();
  virtual ~Buffer();

  uint8_t ReadByte();
  int32_t ReadBits(int count, bool signExtend);
  bool ReadBoolean();
  int32_t ReadLong();
  void ReadBytes(uint8_t* destination, int length);
  std::string ReadString();

  void WriteByte(uint8_t value);
  void WriteBits(uint32_t value, int count);
  void WriteBoolean(bool value);
  void WriteLong(int32_t value);
  void WriteBytes(const uint8_t* data, int length);
  void WriteString(const std::string& text);

  void Clear();
  void RewindRead();
  void AssignBytes(const uint8_t* data, int length);
  int ByteLength() const;
  bool IsReadAtEnd() const;
  uint8_t* DataPointer();
  const uint8_t* DataPointer() const;

  int32_t BitSize() const { return mBitSize; }
  int32_t ReadCursor() const { return mReadBit; }
  int32_t WriteCursor() const { return mWriteBit; }
  // Moves the read cursor back to a bit taken from ReadCursor, undoing a look-ahead.
  void SetReadCursor(int32_t bit) { mReadBit = bit; }

private:
  void RaiseBitSize_();

  std::vector<uint8_t> mData;
  int32_t mBitSize = 0;
  int32_t mReadBit = 0;
  int32_t mWriteBit = 0;
};

}  // namespace Loom
