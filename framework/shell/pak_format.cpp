/*
 * Turns the mapped image of a scrambled archive into a list of entries with absolute data
 * positions. A bounds-checked cursor descrambles bytes as it advances; the parser checks magic and
 * version through it, then takes records until an end flag or the end of the image. Data positions
 * are first summed relative to the data and shifted once the table's end is known.
 */
#include "framework/shell/pak_format.h"

namespace {

// Descrambling cursor over the mapped image; every read either succeeds whole or fails.
class PakCursor {
 public:
  PakCursor(const uint8_t* image, uint64_t size) : image_(image), size_(size) {}

  uint64_t pos() const { return pos_; }
  void SkipToEnd() { pos_ = size_; }

  bool Byte(uint8_t* out) {
    if (pos_ >= size_) return false;
    *out = PakDescrambleByte(image_[pos_++]);
    return true;
  }

  bool Bytes(void* out, size_t n) {
    // Compares with what is left instead of adding n to pos_, which could wrap. pos_ never passes
    // size_, so the subtraction cannot go below zero.
    if (size_ - pos_ < n) return false;
    PakScramble(static_cast<uint8_t*>(out), image_ + pos_, n);
    pos_ += n;
    return true;
  }

  bool U32(uint32_t* out) {
    uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    *out = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    return true;
  }

 private:
  const uint8_t* image_;
  uint64_t size_;
  uint64_t pos_ = 0;
};

}  // namespace

PakTable ParsePakTable(const uint8_t* image, uint64_t size) {
  PakTable table;
  PakCursor in(image, size);
  uint32_t magic = 0, version = 0;
  if (!in.U32(&magic) || magic != kPakMagic) {
    table.status = PakTableStatus::bad_magic;
    return table;
  }
  if (!in.U32(&version) || version != kPakVersion) {
    table.status = PakTableStatus::bad_version;
    return table;
  }

  int64_t offset = 0;  // relative to the data start, summed over every record
  uint8_t flags = 0;
  while (in.Byte(&flags) && !(flags & kPakTableEnd)) {
    uint8_t name_len = 0;
    char name[255];
    uint32_t size = 0, time_low = 0, time_high = 0;
    if (!in.Byte(&name_len) || !in.Bytes(name, name_len) || !in.U32(&size) ||
        !in.U32(&time_low) || !in.U32(&time_high)) {
      in.SkipToEnd();  // the file ended inside the record, so the data would start at its end
      break;
    }
    PakTableEntry e;
    e.name.assign(name, name_len);
    e.size = static_cast<int32_t>(size);
    e.time.dwLowDateTime = time_low;
    e.time.dwHighDateTime = time_high;
    // Data follows table order, so sizes 10, 20 and 5 give starts 0, 10 and 30 here.
    e.start = offset;
    offset += e.size;
    table.entries.push_back(std::move(e));
  }
  table.data_start = in.pos();
  // With a table ending at 100, a relative start of 10 becomes 110.
  for (PakTableEntry& e : table.entries) e.start += static_cast<int64_t>(table.data_start);
  return table;
}
