#pragma once
// A hand-assembled archive, written byte by byte from the format (plain bytes; the file holds
// them XORed with the key 0xA7). Three records: "a\b.txt" (4 bytes) and its duplicate "A\B.TXT"
// (3 bytes), then "data\a.txt" (4 bytes, flags 0x7F whose low bits mean nothing), and 0x80.
// Data starts at 8 + 21 + 21 + 24 + 1 = 75: "old!" at 75, "new" at 79, "a\r\nb" at 82.
#include <cstdint>
#include <string>
#include <vector>

namespace golden {

constexpr uint8_t kKey = 0xA7;

inline const std::vector<uint8_t>& PlainArchive() {
  static const std::vector<uint8_t> bytes = {
      0xC0, 0x4A, 0xC0, 0xBA,                          // magic
      0x00, 0x00, 0x00, 0x00,                          // version
      0x00, 0x07, 'a', '\\', 'b', '.', 't', 'x', 't',  // flags, name
      0x04, 0x00, 0x00, 0x00,                          // size 4
      0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0xD9, 0x01,  // time 0x01D9000012345678
      0x00, 0x07, 'A', '\\', 'B', '.', 'T', 'X', 'T',  //
      0x03, 0x00, 0x00, 0x00,                          // size 3
      0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  // time 0x0000000200000001
      0x7F, 0x0A, 'd', 'a', 't', 'a', '\\', 'a', '.', 't', 'x', 't',
      0x04, 0x00, 0x00, 0x00,                          // size 4
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // time 0
      0x80,                                            // end of table
      'o', 'l', 'd', '!', 'n', 'e', 'w', 'a', 0x0D, 0x0A, 'b'};
  return bytes;
}

inline std::vector<uint8_t> Scrambled(std::vector<uint8_t> plain) {
  for (uint8_t& b : plain) b ^= kKey;
  return plain;
}

inline std::vector<uint8_t> Archive() { return Scrambled(PlainArchive()); }

}  // namespace golden
