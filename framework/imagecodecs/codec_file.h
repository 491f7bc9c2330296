#pragma once
// The readers' open file: closed on every path out, exceptions included. Never keep one inside
// a function that calls setjmp (a longjmp would skip its destructor).
#include <string>

#include "framework/shell/pak_fopen.h"

namespace ImageCodecs {

class CodecFile {
 public:
  explicit CodecFile(const std::string& path) : mFile(PakFOpen(path.c_str(), "rb")) {}
  CodecFile(const CodecFile&) = delete;
  CodecFile& operator=(const CodecFile&) = delete;
  ~CodecFile() {
    if (mFile) PakFClose(mFile);
  }

  PFILE* Get() const { return mFile; }
  explicit operator bool() const { return mFile != nullptr; }
  // Whole elements read.
  int Read(void* buffer, int elementSize, int count) { return PakFRead(buffer, elementSize, count, mFile); }

 private:
  PFILE* mFile;
};

}  // namespace ImageCodecs
