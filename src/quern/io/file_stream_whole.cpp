#include "q/file.h"
#include "q/io/file_stream.h"
#include "win32/files.h"

namespace quern {
namespace io {

bool write_file_whole(const std::string& path, int mode, int exceptions, int flags,
                      const std::function<void(OStream&)>& write) {
  if (path.empty()) return false;
  const std::string temporary = path + ".tmp";
  bool written = false;
  try {
    create_file_directories(path);
    OFStream out;
    out.set_flags(flags);
    out.open(temporary.c_str(), mode, exceptions);
    if (out.good()) {
      write(out);
      // Closing detaches the stream, so the flush result is taken from the file itself.
      written = out.good() && out.file_buffer().close();
      out.close();
    }
  } catch (...) {
    written = false;
  }
  if (written && MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  delete_file(temporary.c_str());
  return false;
}

}  // namespace io
}  // namespace quern
