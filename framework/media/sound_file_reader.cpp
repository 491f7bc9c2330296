/*
 * Wraps one pak file handle and builds the fixed-width reads on Read, through ReadAll, so a short
 * read shows up as false and leaves the caller's value untouched. A null handle stands for a
 * failed opening, a Close or a Release, and Read, Seek and Tell check for it first.
 */
#include "framework/media/sound_file_reader.h"

#include <climits>
#include <cstdint>

namespace Loom {

SoundFileReader::SoundFileReader(const std::string& path) {
  mFile = PakFOpen(path.c_str(), "rb");
  if (!mFile) return;
  if (PakFSeek(mFile, 0, SEEK_END) == 0) {
    const LONG end = PakFTell(mFile);
    mSize = end > 0 ? static_cast<uint64_t>(end) : 0;
  }
  PakFSeek(mFile, 0, SEEK_SET);
}

PFILE* SoundFileReader::Release() {
  PFILE* file = mFile;
  mFile = nullptr;
  return file;
}

void SoundFileReader::Close() {
  if (mFile) PakFClose(mFile);
  mFile = nullptr;
}

uint32_t SoundFileReader::Read(void* buffer, uint32_t count) {
  if (!mFile || count == 0) return 0;
  // PakFRead is given an int count; a larger request comes back short, so ReadAll answers false
  // for it.
  if (count > INT_MAX) count = INT_MAX;
  const int read = PakFRead(buffer, 1, static_cast<int>(count), mFile);
  return read > 0 ? static_cast<uint32_t>(read) : 0;
}

// Bytes 44 AC give 0xAC44, which is 44100.
bool SoundFileReader::ReadLE16(uint16_t* value) {
  uint8_t b[2];
  if (!ReadAll(b, 2)) return false;
  *value = static_cast<uint16_t>(b[0] | b[1] << 8);
  return true;
}

bool SoundFileReader::ReadLE32(uint32_t* value) {
  uint8_t b[4];
  if (!ReadAll(b, 4)) return false;
  *value = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
  return true;
}

bool SoundFileReader::ReadBE32(uint32_t* value) {
  uint8_t b[4];
  if (!ReadAll(b, 4)) return false;
  *value = static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
  return true;
}

bool SoundFileReader::Seek(uint64_t position) {
  if (!mFile || position > static_cast<uint64_t>(INT32_MAX)) return false;
  return PakFSeek(mFile, static_cast<LONG>(position), SEEK_SET) == 0;
}

int64_t SoundFileReader::Tell() { return mFile ? PakFTell(mFile) : -1; }

}  // namespace Loom
