/*
 * Opens a video through the pak layer, measures it once, then serves the Theora reader's reads and
 * seeks on that one handle until destruction closes it.
 */
#include "framework/media/pak_theora_file_data_source.h"

#include <cstdio>

#include "framework/shell/pak_fopen.h"
#include "q/exception.h"

namespace Loom {

PakTheoraFileDataSource::PakTheoraFileDataSource(const std::string& path) : mPath(path) {
  mFile = PakFOpen(path.c_str(), "rb");
  if (!mFile) {
    // Callers catch the text itself.
    const std::string text = "Can't open video file: " + path;
    if (quern::report_unknown_exception_(QUERN_THROW_SITE, &text)) quern::debug_break_();
    throw text;
  }
  // Takes the size from the end offset, then rewinds so that the first read starts at byte 0.
  PakFSeek(mFile, 0, SEEK_END);
  mSize = int32_t(PakFTell(mFile));
  PakFSeek(mFile, 0, SEEK_SET);
}

PakTheoraFileDataSource::~PakTheoraFileDataSource() {
  if (mFile) PakFClose(mFile);
}

int PakTheoraFileDataSource::read(void* buffer, int n) { return PakFRead(buffer, 1, n, mFile); }

void PakTheoraFileDataSource::seek(int64_t position) { PakFSeek(mFile, LONG(position), SEEK_SET); }

int64_t PakTheoraFileDataSource::position() { return PakFTell(mFile); }

}  // namespace Loom
