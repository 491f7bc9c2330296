/*
 * Binds a file buffer member to the object stream classes, so that one object opens a file,
 * handles its header and closes it. The constructors attach the buffer first; open() then resets
 * the state, opens the file in binary mode and reads or writes the header unless the raw flag is
 * set. Calling open() on an open stream closes the old file first.
 */
#include "q/io/file_stream.h"

namespace quern {
namespace io {

namespace {

const int kReadBinary = kFileRead | kFileBinary;
const int kWriteBinary = kFileWrite | kFileBinary;

}  // namespace

IFStream::IFStream() { IStream::open(&file_buffer_); }

IFStream::IFStream(const char* path, int mode, int exceptions) {
  IStream::open(&file_buffer_);
  open(path, mode, exceptions);
}

IFStream::~IFStream() { close(); }

void IFStream::open(const char* path, int mode, int exceptions) {
  if (file_buffer_.is_open()) close();
  // The state is reset before the new mask goes in, so bits left by the previous file are gone by
  // the time the mask applies.
  set_state_quietly_(buffer() ? 0 : bad);
  set_exceptions(exceptions);
  if (!file_buffer_.open(path, mode | kReadBinary)) {
    ErrorInfo info(path, file_buffer_.last_error());
    add_state(fail, &info);
    return;
  }
  if (!(flags() & raw)) read_header();
}

void IFStream::close() {
  file_buffer_.close();
  IStream::close();
}

OFStream::OFStream() { OStream::open(&file_buffer_); }

OFStream::OFStream(const char* path, int mode, int exceptions) {
  OStream::open(&file_buffer_);
  open(path, mode, exceptions);
}

// The result of the buffer's close is dropped here; a caller who must know that the last bytes
// were written calls close() first.
OFStream::~OFStream() {
  file_buffer_.close();
  OStream::close();
}

void OFStream::open(const char* path, int mode, int exceptions) {
  if (file_buffer_.is_open()) close();
  set_state_quietly_(buffer() ? 0 : bad);
  set_exceptions(exceptions);
  if (!file_buffer_.open(path, mode | kWriteBinary)) {
    ErrorInfo info(path, file_buffer_.last_error());
    add_state(fail, &info);
    return;
  }
  if (!(flags() & raw)) write_header();
}

void OFStream::close() {
  // Keeps a second close(), or one on a stream that never opened, from being reported as lost
  // bytes.
  const bool was_open = file_buffer_.is_open();
  const bool flushed = file_buffer_.close();
  OStream::close();
  // A saved file that silently misses its last bytes would pass for a good one; a stream
  // that failed earlier has said so already.
  if (was_open && !flushed && good()) add_state(eof | fail, file_buffer_.last_error());
}

}  // namespace io
}  // namespace quern
