// File reads for the ThreadSanitizer build of the shared image cache: plain C run-time files,
// and any existing image file decodes as 64 by 64 opaque grey.
#include <unistd.h>

#include <cstdio>

#include "framework/imagecodecs/image_codecs.h"
#include "framework/shell/pak_fopen.h"

namespace ImageCodecs {
bool FileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }
Image* LoadImageFile(const std::string& path, bool) {
  if (!FileExists(path)) return nullptr;
  Image* image = new Image;
  uint32_t* bits = image->Allocate(64, 64);
  for (int i = 0; i < 64 * 64; ++i) bits[i] = 0xFF7F7F7F;
  return image;
}
}  // namespace ImageCodecs

PFILE* PakFOpen(const char* path, const char* mode) {
  FILE* file = std::fopen(path, mode);
  if (!file) return nullptr;
  PFILE* handle = new PFILE;
  handle->file = file;
  return handle;
}
int PakFClose(PFILE* f) {
  int result = std::fclose(f->file);
  delete f;
  return result;
}
int PakFRead(void* buffer, int element_size, int count, PFILE* f) {
  return static_cast<int>(std::fread(buffer, static_cast<size_t>(element_size), static_cast<size_t>(count), f->file));
}
