/*
 * Collects a whole file in a byte vector, up to 4096 bytes per read, and hands it to the buffer in
 * one step after the file is closed.
 */
#include "framework/shell/file_into_buffer.h"

#include <cstdint>
#include <vector>

#include "framework/shell/pak_fopen.h"

namespace Loom {

bool ReadFileIntoBuffer(const std::string& path, Buffer& buffer) {
  PFILE* file = PakFOpen(path.c_str(), "rb");
  if (!file) return false;
  std::vector<uint8_t> bytes;
  uint8_t piece[4096];
  int got;
  while ((got = PakFRead(piece, 1, sizeof piece, file)) > 0) bytes.insert(bytes.end(), piece, piece + got);
  PakFClose(file);
  buffer.Clear();
  buffer.AssignBytes(bytes.data(), static_cast<int>(bytes.size()));
  return true;
}

}  // namespace Loom
