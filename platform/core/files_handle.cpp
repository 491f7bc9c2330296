/*
 * Implements Win32 file handles over POSIX descriptors: opening with dispositions and share modes,
 * reading, writing, seeking, sizes and times. An open resolves the path, opens a descriptor,
 * claims share marks and wraps both in a FileObject behind a handle. Later calls turn the handle
 * back into that object, check the access it was opened with and work on its descriptor. The
 * descriptor's own offset serves as the file pointer, so positioned transfers move it too.
 * Failures are reported through the last error.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/fs_internal.h"
#include "platform/text.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace platform::fs {

// Takes ownership of the descriptor. The two access flags record what the caller asked for, which
// can be less than the descriptor allows, so operations must test them and not the descriptor's
// mode.
FileObject::FileObject(int fd, bool readable, bool writable, std::string native_path)
    : fd_(fd), readable_(readable), writable_(writable), native_path_(std::move(native_path)) {}

// The descriptors are closed before the name is removed, and the change is announced only if the
// unlink succeeded.
FileObject::~FileObject() {
  let_go();
  if (delete_on_close_ && ::unlink(native_path_.c_str()) == 0) note_changed(native_path_);
}

// A failed close has released the descriptor all the same: it is never closed again.
int FileObject::let_go() {
  // Both fields end at -1, which makes a second call harmless. Only the main descriptor's close
  // error is returned; zero means it closed cleanly or was already gone.
  int error = 0;
  if (fd_ >= 0 && ::close(fd_) != 0) error = errno;
  fd_ = -1;
  if (share_fd_ >= 0) ::close(share_fd_);
  share_fd_ = -1;
  return error;
}

}  // namespace platform::fs

namespace {

using platform::fs::FileObject;
using platform::fs::Intent;
using platform::fs::Resolved;
namespace detail = platform::fs::detail;

HANDLE fail_handle(DWORD code) {
  SetLastError(code);
  return INVALID_HANDLE_VALUE;
}

// Sets the last error itself on a bad handle, so callers just return their failure value.
FileObject* file_of(HANDLE h) {
  FileObject* f = platform::handle_as<FileObject>(h);
  if (!f) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

// A signal can interrupt a slow open, so EINTR means try again. O_CLOEXEC keeps the descriptor out
// of programs started later.
int open_retrying(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The handle on `fd`, once its share marks are claimed; truncation waits for the claim, so a
// refused open leaves the file as it was.
HANDLE finish_open(int fd, const Resolved& r, DWORD share, bool readable, bool writable, bool truncates,
                   DWORD flags) {
  int marks = -1;
  // Truncating counts as writing for the share check, even when the handle itself may only read.
  if (!platform::fs::claim_share(r.native, readable, writable || truncates, share, marks)) {
    ::close(fd);
    return INVALID_HANDLE_VALUE;
  }
  if (truncates && ::ftruncate(fd, 0) != 0) {
    const DWORD code = detail::fail_errno(errno);
    ::close(fd);
    if (marks >= 0) ::close(marks);
    return fail_handle(code);
  }
  // From here the object owns both descriptors; on the failure paths above they had to be closed
  // by hand.
  auto* f = new FileObject(fd, readable, writable, r.native);
  f->hold_share_marks(marks);
  if (flags & FILE_FLAG_DELETE_ON_CLOSE) f->delete_on_close();
  return platform::make_handle(f);
}

// Validates the request, then branches on whether the file exists. The last error is also
// meaningful on success: it tells the caller whether CREATE_ALWAYS or OPEN_ALWAYS found an
// existing file.
HANDLE create_file(const Resolved& r, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  // The dispositions are consecutive values, so a range test covers them all.
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return fail_handle(ERROR_INVALID_PARAMETER);
  const bool readable = access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA);
  const bool writable = access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
  if (disposition == TRUNCATE_EXISTING && !writable) return fail_handle(ERROR_INVALID_PARAMETER);
  const bool truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  int mode_flags = writable ? (readable ? O_RDWR : O_WRONLY) : O_RDONLY;
  // Truncation needs a writable descriptor even when the handle may only read.
  if (truncates && !writable) mode_flags = O_RDWR;

  // The file can appear between the stat and the exclusive create. A second pass then handles it
  // as existing; losing the race twice ends in ERROR_FILE_EXISTS.
  for (int attempt = 0; attempt < 2; ++attempt) {
    struct stat st;
    const bool exists = ::stat(r.native.c_str(), &st) == 0;
    if (exists) {
      if (disposition == CREATE_NEW) return fail_handle(ERROR_FILE_EXISTS);
      if (S_ISDIR(st.st_mode)) {
        // A directory opens only when the caller passes the backup flag, and never with a
        // disposition that truncates.
        if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || truncates) return fail_handle(ERROR_ACCESS_DENIED);
        const int fd = open_retrying(r.native.c_str(), O_RDONLY | O_DIRECTORY, 0);
        if (fd < 0) return fail_handle(detail::fail_errno(errno));
        SetLastError(disposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
        // Writable here only means its times may be set.
        return platform::make_handle(new FileObject(fd, false, writable, r.native));
      }
      // Read-only files stay read-only even for root.
      if ((writable || truncates) && !(st.st_mode & S_IWUSR)) return fail_handle(ERROR_ACCESS_DENIED);
      const int fd = open_retrying(r.native.c_str(), mode_flags, 0);
      if (fd < 0) return fail_handle(detail::fail_errno(errno));
      HANDLE h = finish_open(fd, r, share, readable, writable, truncates, flags);
      if (h == INVALID_HANDLE_VALUE) return h;
      const bool reports_existing = disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
      // Set last, so that nothing done while opening can overwrite the value the caller reads.
      SetLastError(reports_existing ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
      return h;
    }
    // errno still belongs to the stat above. Only a missing file may go on to creation; a denied
    // or broken path fails here.
    if (errno != ENOENT) return fail_handle(detail::fail_errno(errno));
    if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) return fail_handle(ERROR_FILE_NOT_FOUND);
    // Attributes arrive in the same word as the flags. Mode 0444 limits later opens only: the
    // descriptor that creates the file can still write. The process umask applies to either mode.
    const mode_t perms = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    const int fd = open_retrying(r.native.c_str(), mode_flags | O_CREAT | O_EXCL, perms);
    if (fd < 0) {
      if (errno == EEXIST) continue;  // created meanwhile: treat it as existing
      return fail_handle(detail::fail_errno(errno));
    }
    platform::fs::note_changed(r.native);
    // A file just created is empty, so no truncation is requested whatever the disposition.
    HANDLE h = finish_open(fd, r, share, readable, writable, false, flags);
    if (h != INVALID_HANDLE_VALUE) SetLastError(ERROR_SUCCESS);
    return h;
  }
  return fail_handle(ERROR_FILE_EXISTS);
}

// Shared by the narrow and UTF-16 entry points, whose string views differ only in type.
template <class Path>
HANDLE create_file_at(Path path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  Resolved r;
  if (!detail::resolve_or_fail(path, Intent::create, r)) return INVALID_HANDLE_VALUE;
  return create_file(r, access, share, disposition, flags);
}

// Without an OVERLAPPED the transfer starts at the current file pointer. With one, OffsetHigh 1
// and Offset 0x10 seek to 0x100000010, and the pointer stays after the transferred bytes.
bool seek_to_overlapped(FileObject* f, const OVERLAPPED* ov) {
  if (!ov) return true;
  const off_t offset = static_cast<off_t>((static_cast<uint64_t>(ov->OffsetHigh) << 32) | ov->Offset);
  if (::lseek(f->fd(), offset, SEEK_SET) < 0) {
    detail::fail_errno(errno);
    return false;
  }
  return true;
}

bool file_size(FileObject* f, int64_t& size) {
  struct stat st;
  if (::fstat(f->fd(), &st) != 0) {
    detail::fail_errno(errno);
    return false;
  }
  size = st.st_size;
  return true;
}

// Moves the file pointer; returns false (last error set) on failure.
bool move_pointer(FileObject* f, int64_t distance, DWORD method, int64_t& result) {
  int64_t base = 0;
  switch (method) {
    case FILE_BEGIN: break;
    case FILE_CURRENT:
      // Seeking by zero from the current position moves nothing and just reports where the pointer
      // is.
      base = ::lseek(f->fd(), 0, SEEK_CUR);
      if (base < 0) {
        detail::fail_errno(errno);
        return false;
      }
      break;
    case FILE_END:
      if (!file_size(f, base)) return false;
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return false;
  }
  // The sum is checked for overflow before its sign is tested, since a wrapped sum would mislead
  // that test. Base 100 with distance -150 gives -50 and ERROR_NEGATIVE_SEEK. Positions past the
  // end of the file are allowed.
  if (__builtin_add_overflow(base, distance, &result)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (result < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return false;
  }
  if (::lseek(f->fd(), result, SEEK_SET) < 0) {
    detail::fail_errno(errno);
    return false;
  }
  return true;
}

// A null pointer and a time of all ones both mean that this time is to be left as it is.
bool is_omitted(const FILETIME* t) {
  return !t || (t->dwLowDateTime == 0xFFFFFFFFu && t->dwHighDateTime == 0xFFFFFFFFu);
}

struct timespec to_timespec(const FILETIME* t) {
  struct timespec ts;
  if (is_omitted(t)) {
    ts.tv_sec = 0;
    // With UTIME_OMIT, futimens leaves that timestamp alone and ignores the seconds.
    ts.tv_nsec = UTIME_OMIT;
    return ts;
  }
  int64_t sec, nsec;
  platform::fs::unix_from_filetime(platform::fs::from_filetime(*t), &sec, &nsec);
  ts.tv_sec = static_cast<time_t>(sec);
  ts.tv_nsec = static_cast<long>(nsec);
  return ts;
}

}  // namespace

// The security attributes and the template handle are accepted but have no effect.
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD flags, HANDLE) {
  if (!path) return fail_handle(ERROR_INVALID_PARAMETER);
  return create_file_at(std::string_view(path), access, share, disposition, flags);
}

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD flags, HANDLE) {
  if (!path) return fail_handle(ERROR_INVALID_PARAMETER);
  return create_file_at(std::u16string_view(path), access, share, disposition, flags);
}

// On Linux wchar_t is 32 bits wide, so the path is converted to UTF-16 first. The converted string
// is a local that outlives the inner call.
HANDLE CreateFileW(const wchar_t* path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags, HANDLE template_file) {
  if (!path) return fail_handle(ERROR_INVALID_PARAMETER);
  const std::u16string units = platform::wide_to_utf16(path);
  return CreateFileW(units.c_str(), access, share, security, disposition, flags, template_file);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped) {
  // Cleared before any check, so every early failure reports zero bytes.
  if (read) *read = 0;
  FileObject* f = file_of(file);
  if (!f) return FALSE;
  if (!f->readable()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!buffer && count > 0) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  if (!seek_to_overlapped(f, overlapped)) return FALSE;
  DWORD done = 0;
  // One read may return less than asked, so the loop goes on until the count is met or the file
  // ends. Reaching the end is success with a smaller count: asking for 100 bytes with 40 left
  // returns TRUE and 40.
  while (done < count) {
    ssize_t n = ::read(f->fd(), static_cast<char*>(buffer) + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      detail::fail_errno(errno);
      if (read) *read = done;
      return FALSE;
    }
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  if (read) *read = done;
  return TRUE;
}

// Repeats partial writes until the whole count is stored. If a later write fails, the caller still
// learns how many bytes went out before it.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped) {
  if (written) *written = 0;
  FileObject* f = file_of(file);
  if (!f) return FALSE;
  if (!f->writable()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!buffer && count > 0) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  if (!seek_to_overlapped(f, overlapped)) return FALSE;
  DWORD done = 0;
  while (done < count) {
    ssize_t n = ::write(f->fd(), static_cast<const char*>(buffer) + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      detail::fail_errno(errno);
      if (written) *written = done;
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (written) *written = done;
  // Progress is noted only for a completed call that stored something; a zero-byte write does not
  // count.
  if (done > 0) platform::fs::note_write_progress();
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distance_high, DWORD method) {
  FileObject* f = file_of(file);
  if (!f) return INVALID_SET_FILE_POINTER;
  // With a high part, the low part is unsigned: distance -1 and high 0 mean 4294967295. Without
  // one, the same -1 is a step back by one byte.
  const int64_t move = distance_high
                           ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distance_high)) << 32) |
                                                  static_cast<uint32_t>(distance))
                           : static_cast<int64_t>(distance);
  // Without the high part the new position must fit 32 bits: check before moving.
  if (!distance_high) {
    int64_t base = 0;
    if (method == FILE_CURRENT) base = ::lseek(f->fd(), 0, SEEK_CUR);
    if (method == FILE_END && !file_size(f, base)) return INVALID_SET_FILE_POINTER;
    // The limit is one below 0xFFFFFFFF because that value is the failure result, and a caller
    // without a high part could not tell the two apart.
    if (base + move > static_cast<int64_t>(0xFFFFFFFEu)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_SET_FILE_POINTER;
    }
  }
  int64_t result;
  if (!move_pointer(f, move, method, result)) return INVALID_SET_FILE_POINTER;
  // Written only after the move succeeded, so a failed seek leaves the caller's high part
  // unchanged.
  if (distance_high) *distance_high = static_cast<LONG>(result >> 32);
  const DWORD low = static_cast<DWORD>(result);
  // A low part of all ones is a valid position: callers tell it apart by the last error.
  if (low == INVALID_SET_FILE_POINTER) SetLastError(ERROR_SUCCESS);
  return low;
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* new_position, DWORD method) {
  FileObject* f = file_of(file);
  if (!f) return FALSE;
  int64_t result;
  if (!move_pointer(f, distance.QuadPart, method, result)) return FALSE;
  if (new_position) new_position->QuadPart = result;
  return TRUE;
}

// Cuts or extends the file at the current file pointer, so callers seek first. Extending fills the
// gap with zeros.
BOOL SetEndOfFile(HANDLE file) {
  FileObject* f = file_of(file);
  if (!f) return FALSE;
  if (!f->writable()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  const off_t here = ::lseek(f->fd(), 0, SEEK_CUR);
  if (here < 0 || ::ftruncate(f->fd(), here) != 0) {
    detail::fail_errno(errno);
    return FALSE;
  }
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  FileObject* f = file_of(file);
  if (!f) return FALSE;
  if (!f->writable()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Waits for the data and the metadata needed to read it back, such as the size, but not for
  // timestamps.
  if (::fdatasync(f->fd()) != 0) {
    detail::fail_errno(errno);
    return FALSE;
  }
  platform::fs::note_write_progress();
  return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD size_high) {
  FileObject* f = file_of(file);
  int64_t size;
  if (!f || !file_size(f, size)) return INVALID_FILE_SIZE;
  if (size_high) *size_high = static_cast<DWORD>(static_cast<uint64_t>(size) >> 32);
  const DWORD low = static_cast<DWORD>(size);
  // A file of 4294967295 bytes has the same low part as the failure value. Clearing the last error
  // lets the caller tell them apart.
  if (low == INVALID_FILE_SIZE) SetLastError(ERROR_SUCCESS);
  return low;
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
  FileObject* f = file_of(file);
  int64_t value;
  // The handle is checked before the output pointer, so a bad handle is the error reported when
  // both are wrong.
  if (!f || !file_size(f, value)) return FALSE;
  if (!size) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  size->QuadPart = value;
  return TRUE;
}

// Each output is optional, and all three come from a single fstat, apart from the birth time,
// which needs its own query.
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* last_access, FILETIME* last_write) {
  FileObject* f = file_of(file);
  if (!f) return FALSE;
  struct stat st;
  if (::fstat(f->fd(), &st) != 0) {
    detail::fail_errno(errno);
    return FALSE;
  }
  if (creation) *creation = platform::fs::to_filetime(detail::creation_time_of(f->fd(), st));
  if (last_access) *last_access = platform::fs::to_filetime(detail::access_time_of(st));
  if (last_write) *last_write = platform::fs::to_filetime(detail::write_time_of(st));
  return TRUE;
}

// The creation time is accepted but not applied. Directory handles opened with write access pass
// the check too, because futimens does not need a writable descriptor.
BOOL SetFileTime(HANDLE file, const FILETIME*, const FILETIME* last_access, const FILETIME* last_write) {
  FileObject* f = file_of(file);
  if (!f) return FALSE;
  if (!f->writable()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // futimens expects the access time first and the modification time second.
  const struct timespec times[2] = {to_timespec(last_access), to_timespec(last_write)};
  if (::futimens(f->fd(), times) != 0) {
    detail::fail_errno(errno);
    return FALSE;
  }
  return TRUE;
}
