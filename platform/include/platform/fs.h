#pragma once
// The one path rule: every disk access of the layer turns a Windows-shaped path into a Linux path
// here. "\" and "/" both separate and runs collapse; "." is dropped and ".." applied to the text;
// a leading separator starts a Linux absolute path; "X:" starts at $PLATFORM_DRIVES/x (no drive
// exists while that is unset); anything else is relative to the current folder. The exact
// spelling is tried first; a missing component is found again ignoring case (ASCII and the
// windows-1251 letters), the exact name winning, else the lowest in byte order, or by the stand-in
// a search lists for a name too long for its buffer.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/handle.h"
#include "win32/base.h"

namespace platform::fs {

enum class Intent {
  existing,  // the whole path must exist
  create,    // the parents must exist; the last component may not, and then keeps the caller's
             // spelling unless a case variant of it exists, which is reused
};

struct Resolved {
  std::string native;            // the Linux path, the kernel's bytes (meaningful when ok())
  bool exists = false;           // the last component is on disk
  DWORD error = 0;               // ERROR_SUCCESS, or why the path cannot be used
  bool ok() const { return error == 0; }
};

// Narrow paths are the layer's lossless narrow form (platform/text.h): windows-1251, where a
// UTF-16 unit without a windows-1251 form, or a character a Windows name cannot hold, is an escape
// (0x98 and four hex digits); wide ones UTF-16.
Resolved resolve(std::string_view path, Intent intent);
Resolved resolve(std::u16string_view path, Intent intent);

// The absolute form of the path by text alone (no disk access): a Linux path with "/", or for a
// drive path "X:\..." with "\". Empty, with *error set, for an unusable path.
std::string full_path(std::string_view path, DWORD* error);

// The path past the current folder when the path names a place below it (Linux absolute, or a
// drive path mapped into it), compared ignoring case; the path itself otherwise.
const char* strip_cwd_prefix(const char* path);
std::string strip_cwd_prefix(const std::string& path);

// fopen through the resolver. Without "b" in the mode, CR LF reads as LF and LF writes as CR LF;
// positions stay byte offsets in the file. Folders do not open (EACCES). errno and GetLastError
// are set on failure.
FILE* fopen(const char* path, const char* mode);
// A folder of this user's alone in the temporary folder ($TMPDIR, else /tmp): "<name>-<uid>",
// made with mode 0700 and kept from run to run, or a fresh "<name>-XXXXXX" when that name is
// taken by anything else than a folder of ours that nobody else may write to. Narrow path and
// name (the lossless form), without a trailing separator; empty when none can be made.
std::string own_temp_folder(const std::string& name);
// The "<name>-<uid>" path of own_temp_folder, made or not.
std::string own_temp_folder_path(const std::string& name);
// A special folder as SHGetFolderPathA names it (CSIDL_APPDATA and the rest), of any length the
// system takes, in the narrow form, made with those above it when `create`. S_OK; E_INVALIDARG for
// a folder id it does not know; E_FAIL, GetLastError saying why, when the folder cannot be had
// (ERROR_FILENAME_EXCED_RANGE: longer than the system takes a path; nothing of it is then made).
// `path` names the folder whether or not it could be had, for the caller to tell the player which;
// without a home folder to name one by, "<no home folder>", which no write can reach.
HRESULT special_folder_path(int csidl, bool create, std::string& path);
// The run-time's mkdir and rmdir: 0, or -1 with errno.
int mkdir(const char* path);
int rmdir(const char* path);

// Where a write to the path lands: the path itself, or, when it names a symbolic link (a chain of
// them, a link to a file still missing too), the file the links lead to, as an absolute narrow
// path, in the lossless narrow form whatever its letters. The path itself when no link is in the
// way, or when the target cannot be named (a folder on the way that is missing, a loop, a link
// that ends in "." or "..").
std::string link_target(const std::string& path);
// Makes the path a new empty file (one there already is removed first) that nobody may read who may
// not read `like`: with `like`'s mode and, where the user may give it, its group; with the mode a
// new file gets when `like` is no file. False, with GetLastError set, when it cannot be made.
bool make_file_like(const std::string& path, const std::string& like);

// When the path is a symbolic link, the folder a write to it lands in, made or not, as the player
// looks for it (absolute, its links resolved where it exists): the folder to name when the write
// fails. Empty when the path is no link.
std::string link_folder(const std::string& path);

// A name of the program's own making that a player's file must never be taken for: its last
// component is spelt exactly as given (never found again ignoring case), and a symbolic link
// standing there is the link itself, never what it leads to. The folders above it are found as
// every path is.
enum class Entry { none, folder, link, other };
Entry exact_entry(const std::string& path);
// Renames `from` to `to`, both so spelt, a link as the link, never over anything that stands at
// `to` (ERROR_ALREADY_EXISTS); the folder's entries are flushed. False with GetLastError set.
bool rename_exact(const std::string& from, const std::string& to);
// Makes the folder so spelt (ERROR_ALREADY_EXISTS when anything stands there); flushed.
bool make_exact_folder(const std::string& path);
// Removes what stands there so spelt: a link or a file is unlinked, a folder goes with everything
// in it, and a link inside is unlinked, never followed. With `keep_folder` a folder stays, emptied.
// Whether all of it went; nothing there is nothing left.
bool remove_exact(const std::string& path, bool keep_folder = false);

// Counts the completed writes, flushes and moves of files of the layer and the settings store: a
// program still saving moves the count, a stuck one does not. Once a thread is named, only its own
// count (the thread that ends the program's session: a stuck end stays stuck whatever other threads
// write). Lock-free, so a signal handler may read it.
void count_writes_of_this_thread();
void note_write_progress();
unsigned write_progress();

// Directory listings used for case-insensitive lookups are cached and checked against the
// folder's change time; writes through the layer drop the listing of the folder they change.
void note_changed(const std::string& native_path);
void forget_listings();

// FILETIME values: 100 ns units since 1601-01-01 UTC.
uint64_t filetime_from_unix(int64_t seconds, int64_t nanoseconds);
void unix_from_filetime(uint64_t filetime, int64_t* seconds, int64_t* nanoseconds);
inline FILETIME to_filetime(uint64_t v) {
  return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}
inline uint64_t from_filetime(const FILETIME& f) {
  return (static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
}

// Share modes between the handles of every process. A handle's access (reads, writes) and its
// share flags are held as shared locks on marker bytes far past the file's data, on a descriptor
// of their own. False, with ERROR_SHARING_VIOLATION set, when they conflict with a handle that is
// open; otherwise `marks` is the descriptor to keep open for as long as the handle (or -1 when
// the file system keeps no locks, which lets everything through).
bool claim_share(const std::string& native_path, bool reads, bool writes, DWORD share, int& marks);

// An open file behind a HANDLE from CreateFileA/W.
class FileObject : public KernelObject {
 public:
  FileObject(int fd, bool readable, bool writable, std::string native_path);
  ~FileObject() override;
  int fd() const { return fd_; }
  bool readable() const { return readable_; }
  bool writable() const { return writable_; }
  const std::string& native_path() const { return native_path_; }
  void delete_on_close() { delete_on_close_ = true; }
  // Keeps the descriptor that holds the handle's share marks until the handle closes.
  void hold_share_marks(int fd) { share_fd_ = fd; }

 protected:
  int let_go() override;

 private:
  int fd_;
  int share_fd_ = -1;
  bool readable_;
  bool writable_;
  bool delete_on_close_ = false;
  std::string native_path_;
};

}  // namespace platform::fs
