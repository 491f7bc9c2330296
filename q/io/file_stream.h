#pragma once
// Object streams over files: opening one opens the file in binary mode and reads or writes the
// stream header (unless the stream's `raw` flag is set).
#include <functional>
#include <string>

#include "q/io/file_buf.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"

namespace quern {
namespace io {

// The file buffer of a file stream, destroyed with it.
class FStreamMixin {
 public:
  FileBuf& file_buffer() { return file_buffer_; }
  bool is_open() const { return file_buffer_.is_open(); }

 protected:
  FStreamMixin() = default;
  ~FStreamMixin() = default;

  FileBuf file_buffer_;
};

class IFStream : public IStream, public FStreamMixin {
 public:
  // No file is opened.
  IFStream();
  IFStream(const char* path, int mode, int exceptions);
  ~IFStream() override;

  // Opens with mode | 0x21 (read, binary). A failure adds `fail` and, when masked, throws with
  // the system's text and the path.
  void open(const char* path, int mode, int exceptions);
  void close();
};

class OFStream : public OStream, public FStreamMixin {
 public:
  // No file is opened.
  OFStream();
  OFStream(const char* path, int mode, int exceptions);
  // Closes without touching the state.
  ~OFStream() override;

  // Opens with mode | 0x22 (write, binary); failures as for the input stream.
  void open(const char* path, int mode, int exceptions);
  // Output the file could not take by now adds eof|fail (and throws when masked).
  void close();
};

// Writes a file whole or not at all: a stream opened on "<path>.tmp" with the mode, exception mask
// and format flags is handed to `write`, and the file is renamed over the path only once all of
// it is out and on the disk, so a write that fails (a full disk, a thrown error, a failed flush)
// leaves the earlier file as it was and no ".tmp" behind, and a power cut leaves the one or the
// other whole. The rename is on the disk on return, unless the folder's flush after it failed:
// then the path holds the new bytes, but a power cut may bring the earlier ones back, and
// `*unflushed` (when given) is set. A symbolic link at the path stays a link: the file it leads
// to is replaced (from "<target>.tmp"); a link that leads nowhere the write can name (its
// target's folder missing) fails the write and stays, as does what it leads to. The new file has
// the earlier one's mode and group from its making on, and is written from its start whatever the
// mode. Creates the folders of the path. Never throws; returns whether the path now holds the new
// bytes.
bool write_file_whole(const std::string& path, int mode, int exceptions, int flags,
                      const std::function<void(OStream&)>& write, bool* unflushed = nullptr);

}  // namespace io
}  // namespace quern
