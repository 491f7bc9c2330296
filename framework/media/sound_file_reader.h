#pragma once
// A sound file opened through the pak helpers for the sound loaders: whole-count reads, the
// fixed-width fields of the file formats, and a close on every way out.
#include <cstdint>
#include <string>

#include "framework/shell/pak_fopen.h"

namespace Loom {

class SoundFileReader {
public:
  explicit SoundFileReader(const std::string& path);
  ~SoundFileReader() { Close(); }
  SoundFileReader(const SoundFileReader&) = delete;
  SoundFileReader& operator=(const SoundFileReader&) = delete;

  bool IsOpen() const { return mFile != nullptr; }
  PFILE* Handle() const { return mFile; }
  // Hands the file to a new owner (which closes it).
  PFILE* Release();
  void Close();

  // Bytes read, at most `count`.
  uint32_t Read(void* buffer, uint32_t count);
  bool ReadAll(void* buffer, uint32_t count) { return Read(buffer, count) == count; }
  bool ReadTag(char tag[4]) { return ReadAll(tag, 4); }
  bool ReadLE16(uint16_t* value);
  bool ReadLE32(uint32_t* value);
  bool ReadBE32(uint32_t* value);

  // Positions past 2 GB count as unreachable.
  bool Seek(uint64_t position);
  int64_t Tell();
  // The file's size in bytes, measured once at opening.
  uint64_t Size() const { return mSize; }

private:
  PFILE* mFile = nullptr;
  uint64_t mSize = 0;
};

}  // namespace Loom
