/*
 * Lays out an archive in one buffer as header, record table, end marker and file contents, then
 * scrambles it. Records carry sizes but no offsets, so contents must follow in the same order as
 * their records.
 */
#include "tools/pak/pak_writer.h"

#include <stdexcept>

#include "framework/shell/pak_format.h"

namespace {

void PutU32(std::vector<uint8_t>* out, uint32_t v) {
  // Low byte first: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> BuildPakImage(const std::vector<PakSource>& sources) {
  std::vector<uint8_t> out;
  PutU32(&out, kPakMagic);
  PutU32(&out, kPakVersion);
  // The extra 1 counts the end marker. The 64-bit sum is checked before each record is appended.
  uint64_t total = kPakHeaderSize + 1;
  for (const PakSource& s : sources) {
    if (s.name.empty() || s.name.size() > 255)
      throw std::runtime_error("pak entry name must be 1 to 255 bytes: '" + s.name + "'");
    total += kPakRecordFixedSize + s.name.size() + s.bytes.size();
    if (total > kPakMaxArchiveSize) throw std::runtime_error("pak archive would reach 2 GiB at '" + s.name + "'");
    out.push_back(0);
    // The length occupies a single byte, hence the 255 limit.
    out.push_back(static_cast<uint8_t>(s.name.size()));
    out.insert(out.end(), s.name.begin(), s.name.end());
    PutU32(&out, static_cast<uint32_t>(s.bytes.size()));
    PutU32(&out, s.time.dwLowDateTime);
    PutU32(&out, s.time.dwHighDateTime);
  }
  out.push_back(kPakTableEnd);
  for (const PakSource& s : sources) out.insert(out.end(), s.bytes.begin(), s.bytes.end());
  PakScramble(out.data(), out.data(), out.size());
  return out;
}
