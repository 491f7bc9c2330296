#include <cstdint>
#include <cstring>

#include "q/file.h"
#include "q/guest_run.h"
#include "src/quern/loom/file_exists.h"
#include "src/quern/loom/named_sounds.h"
#include "win32/files.h"
#include "win32/handles.h"

namespace quern::loom {
namespace {

void put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
void put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

void write_silent_wav(const std::string& name) {
  // A guest run (a screen saver) leaves the game's folder as it is: the sound stays missing.
  if (guest_run()) return;
  const std::string path = sound_base_name(name) + ".wav";
  if (file_exists(path)) return;
  quern::create_file_directories(path);
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return;

  // The RIFF length is the whole file's (50), not RIFF's own 42; readers take it either way.
  uint8_t header[20];
  std::memcpy(header, "RIFF", 4);
  put32(header + 4, 50);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  put32(header + 16, 18);
  uint8_t format[18];
  put16(format, 1);        // PCM
  put16(format + 2, 1);    // mono
  put32(format + 4, 22050);
  put32(format + 8, 44100);
  put16(format + 12, 2);
  put16(format + 14, 16);
  put16(format + 16, 18);  // extra format bytes, though none follow
  uint8_t data[12];
  std::memcpy(data, "data", 4);
  put32(data + 4, 4);
  put32(data + 8, 0);

  DWORD written = 0;
  WriteFile(file, header, sizeof header, &written, nullptr);
  WriteFile(file, format, sizeof format, &written, nullptr);
  WriteFile(file, data, sizeof data, &written, nullptr);
  CloseHandle(file);
}

}  // namespace quern::loom
