#include "platform/fs.h"
#include "q/file.h"
#include "q/io/file_stream.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace quern {
namespace io {

bool write_file_whole(const std::string& path, int mode, int exceptions, int flags,
                      const std::function<void(OStream&)>& write, bool* unflushed) {
  if (unflushed) *unflushed = false;
  if (path.empty()) return false;
  std::string target = path;
  std::string temporary;
  bool written = false;
  try {
    create_file_directories(path);
    // A file the player keeps as a link (to a dotfiles folder, say) stays one: its target is
    // replaced, from beside the target, so the rename stays on one file system.
    target = platform::fs::link_target(path);
    // A link whose target cannot be reached (its folder missing, say) is never written over: the
    // link and its target stay as they are and the write fails.
    if (target == path && !platform::fs::link_folder(path).empty()) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
    temporary = target + ".tmp";
    OFStream out;
    out.set_flags(flags);
    // Made anew, whatever the caller's mode: nothing of a stale one (its bytes, its mode) stays.
    if (platform::fs::make_file_like(temporary, target)) out.open(temporary.c_str(), mode, exceptions);
    if (out.is_open() && out.good()) {
      write(out);
      FileBuf& buffer = out.file_buffer();
      // The bytes are on the disk before the name moves to them: a power cut after the rename
      // finds the new file whole, not an empty one.
      written = out.good() && buffer.pubsync() == 0 && buffer.file().flush();
      // Closing detaches the stream, so the close's result is taken from the file itself.
      written = buffer.close() && written;
      out.close();
    }
  } catch (...) {
    written = false;
  }
  if (temporary.empty()) return false;
  if (written) {
    // The new file keeps the mode of the one it replaces; the rename is on the disk on return.
    if (ReplaceFileA(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_WRITE_THROUGH, nullptr, nullptr))
      return true;
    if (GetLastError() == ERROR_FILE_NOT_FOUND &&
        MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    // A failure with the temporary name gone is the folder's flush after the rename: the new
    // file is in place, only maybe not yet on the disk.
    if (!file_exists(temporary)) {
      if (unflushed) *unflushed = true;
      return true;
    }
  }
  delete_file(temporary.c_str());
  return false;
}

}  // namespace io
}  // namespace quern
