#pragma once
// Object streams read out of files that may live in a pak archive: the archive's copy when the
// process's pak interface has one, else the file on disk.
#include <streambuf>
#include <string>

#include "framework/shell/pak_store_base.h"
#include "q/io/istream.h"

namespace quern {
namespace loom {

// Reads and seeks go straight to the file; there is no get area, so single chars read as the
// end of the file. A read is all or nothing.
class PakIFStreamBuf : public std::basic_streambuf<char> {
 public:
  PakIFStreamBuf() = default;
  PakIFStreamBuf(const PakIFStreamBuf&) = delete;
  PakIFStreamBuf& operator=(const PakIFStreamBuf&) = delete;
  ~PakIFStreamBuf() override;

  // Opens with "rb"; on failure no file is held.
  void open(const std::string& path);
  void close();
  bool is_open() const { return file_ != nullptr; }

 protected:
  std::streamsize xsgetn(char* destination, std::streamsize count) override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;

 private:
  PFILE* file_ = nullptr;
};

class PakIFStream : public io::IStream {
 public:
  // Opens the path and reads the stream header; a file that cannot be opened leaves the
  // stream without one (test is_open).
  explicit PakIFStream(const char* path);
  ~PakIFStream() override;

  // The constructor's opening: the buffer opens the path and, when it holds a file, the header
  // is read at once.
  void open(const char* path);
  bool is_open() const { return buffer_.is_open(); }
  void close() { buffer_.close(); }

 private:
  PakIFStreamBuf buffer_;
};

}  // namespace loom
}  // namespace quern
