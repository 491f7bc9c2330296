/*
 * Feeds an object stream from a file opened through the pak helpers, so its bytes may come from an
 * archive or from disk. Opening the stream makes its buffer take a file handle, then reads the
 * header through it; block reads and seeks go to that same handle.
 */
#include "framework/shell/pak_ifstream.h"

#include "framework/shell/pak_fopen.h"
#include "q/type_name.h"

namespace quern {
namespace loom {

// Failures of a pak stream name its buffer.
QUERN_REGISTER_TYPE_NAME(PakIFStreamBuf, "class quern::loom::PakIFStreamBuf");

PakIFStreamBuf::~PakIFStreamBuf() { close(); }

void PakIFStreamBuf::open(const std::string& path) {
  close();
  file_ = PakFOpen(path.c_str(), "rb");
}

void PakIFStreamBuf::close() {
  if (!file_) return;
  PakFClose(file_);
  file_ = nullptr;
}

std::streamsize PakIFStreamBuf::xsgetn(char* destination, std::streamsize count) {
  const int size = static_cast<int>(static_cast<uint32_t>(count));
  // The whole count is requested as one element, so the result is count or 0. Wanting 8 bytes with
  // 5 left answers 0.
  return static_cast<std::streamsize>(PakFRead(destination, size, 1, file_)) * count;
}

PakIFStreamBuf::pos_type PakIFStreamBuf::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                 std::ios_base::openmode) {
  const int origin = direction == std::ios_base::beg ? 0 : direction == std::ios_base::cur ? 1 : 2;
  PakFSeek(file_, static_cast<LONG>(offset), origin);
  return pos_type(static_cast<off_type>(PakFTell(file_)));
}

PakIFStream::PakIFStream(const char* path) : io::IStream(&buffer_) { open(path); }

PakIFStream::~PakIFStream() { close(); }

void PakIFStream::open(const char* path) {
  if (!path) return;
  buffer_.open(std::string(path));
  if (buffer_.is_open()) read_header();
}

}  // namespace loom
}  // namespace quern
