#pragma once
// Pak archive layout. The whole file, header included, is stored XOR-scrambled with one key:
//   u32 magic, u32 version, entry records back to back, then the entries' data in table order.
// A record is: u8 flags (0x80 ends the table, nothing follows it), u8 name length, the name
// (backslash separators, no terminator), i32 size, FILETIME (low word first).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "win32/base.h"

constexpr uint32_t kPakMagic = 0xBAC04AC0u;
constexpr uint32_t kPakVersion = 0;
constexpr uint8_t kPakKey = 0xA7;
constexpr uint8_t kPakTableEnd = 0x80;
constexpr size_t kPakHeaderSize = 8;
// Record bytes besides the name: flags, name length, size, file time.
constexpr size_t kPakRecordFixedSize = 1 + 1 + 4 + 8;
// Entry offsets and sizes are signed 32-bit, so no archive may reach 2 GiB.
constexpr uint64_t kPakMaxArchiveSize = 0x7FFFFFFFu;

inline uint8_t PakDescrambleByte(uint8_t b) { return static_cast<uint8_t>(b ^ kPakKey); }
// Scrambling and descrambling are the same XOR; src and dst may be the same buffer.
inline void PakScramble(uint8_t* dst, const uint8_t* src, size_t n) {
  for (size_t i = 0; i < n; ++i) dst[i] = static_cast<uint8_t>(src[i] ^ kPakKey);
}

// One record of an archive's table, with its data position resolved.
struct PakTableEntry {
  std::string name;  // as stored
  FILETIME time{0, 0};
  int64_t start = 0;  // absolute offset of the data in the file
  int32_t size = 0;
};

enum class PakTableStatus { ok, bad_magic, bad_version };

struct PakTable {
  PakTableStatus status = PakTableStatus::ok;
  std::vector<PakTableEntry> entries;  // table order, duplicates included
  uint64_t data_start = 0;              // just past the flags byte that ended the table
};

// Reads the header and table of a scrambled archive image. A table cut short by the end of the
// file ends there; a record cut short is dropped.
PakTable ParsePakTable(const uint8_t* image, uint64_t size);

// Whether an entry's data lies wholly inside an archive of the given size.
inline bool PakEntryFits(const PakTableEntry& e, uint64_t archive_size) {
  return e.size >= 0 && e.start >= 0 &&
         static_cast<uint64_t>(e.start) + static_cast<uint64_t>(e.size) <= archive_size;
}
