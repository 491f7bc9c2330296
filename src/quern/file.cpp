/*
 * Implements files on Win32 handles, with a text mode that converts line ends while reading. The
 * base class keeps the mode, where 0 means closed, and leaves the actual opening and closing to
 * open_() and close_(). File adds the handle, whether it owns it, and the last system error, which
 * is captured before anything is logged because logging could overwrite it. Reads and writes
 * report failure through a short count, seeks through -1.
 */
#include <algorithm>
#include <cstring>

#include "q/file.h"
#include "q/log.h"
#include "platform/handle.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/sysinfo.h"

namespace quern {

namespace {

int g_page_size = 0;

int system_page_size() {
  SYSTEM_INFO info;
  std::memset(&info, 0, sizeof info);
  GetSystemInfo(&info);
  return info.dwPageSize ? static_cast<int>(info.dwPageSize) : 4096;
}

// The accepted modes once the end-positioning and binary bits are set aside.
struct OpenForm {
  DWORD access;
  DWORD share;
  DWORD disposition;
  bool truncate;
};

// Combinations not listed are refused. Reading alone needs an existing file and tolerates other
// writers; forms that write admit other readers only.
bool open_form(int mode, OpenForm& form) {
  switch (mode & ~(kFileAtEnd | kFileBinary)) {
    case 1: form = {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, false}; return true;
    case 2:
    case 10: form = {GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS, false}; return true;
    case 18: form = {GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, true}; return true;
    case 3: form = {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS, false}; return true;
    // Opens or creates without emptying; the truncate flag makes create_() cut an existing file to
    // length 0 afterwards.
    case 19: form = {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS, true}; return true;
    default: return false;
  }
}

bool move_pointer(HANDLE h, int64_t offset, DWORD method, int64_t* result = nullptr) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER position;
  if (!SetFilePointerEx(h, distance, &position, method)) return false;
  if (result) *result = position.QuadPart;
  return true;
}

}  // namespace

AbstractFile::AbstractFile() {
  if (g_page_size == 0) g_page_size = system_page_size();
}

AbstractFile::~AbstractFile() = default;

int AbstractFile::page_size() {
  if (g_page_size == 0) g_page_size = system_page_size();
  return g_page_size;
}

bool AbstractFile::open(const char* path, int mode) {
  if (!open_(path, mode)) return false;
  mode_ = mode;
  return true;
}

bool AbstractFile::close() {
  if (mode_ == 0) return false;
  if (!close_()) return false;
  mode_ = 0;
  return true;
}

// Outside binary mode each line feed counts twice, as CR LF would: "a\nb\n" gives 6 instead of 4.
int64_t AbstractFile::text_size(const char* begin, const char* end) const {
  int64_t n = end - begin;
  if (mode_ & kFileBinary) return n;
  return n + std::count(begin, end, '\n');
}

File::File() : handle_(INVALID_HANDLE_VALUE), error_(new SystemErrorInfo(ERROR_SUCCESS)) {
  // SystemErrorInfo takes code 0 as a request for the last error, so success has to be set again
  // here.
  error_->code = ERROR_SUCCESS;
}

// Closing must happen here: in the base destructor the virtual close_() would no longer reach this
// class.
File::~File() { close(); }

void File::refresh_error_() { error_->set_code(0); }

bool File::open_(const char* path, int mode) {
  if (handle_ != INVALID_HANDLE_VALUE) return false;
  OpenForm form;
  // A bad path or mode fails here without a system call, so error_ is left unchanged and nothing
  // is logged.
  if (!path || !open_form(mode, form)) return false;
  if (create_(path, mode)) {
    LogRecord r = io_log_info().record(5);
    r << "'" << path << "' file opened." << std::endl;
    return true;
  }
  refresh_error_();
  LogRecord r = (mode & kFileRead) ? io_log_warning().record(1) : io_log_error().record();
  r << "'" << path << "' open failed: " << *error_ << std::endl;
  return false;
}

bool File::create_(const char* path, int mode) {
  OpenForm form;
  if (!open_form(mode, form)) return false;
  DWORD attributes = form.access == GENERIC_READ ? 0 : FILE_ATTRIBUTE_NORMAL;
  HANDLE h = CreateFileA(path, form.access, form.share, nullptr, form.disposition, attributes, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  if (form.truncate) ok = move_pointer(h, 0, FILE_BEGIN) && SetEndOfFile(h);
  if (ok && (mode & kFileAtEnd)) ok = move_pointer(h, 0, FILE_END);
  if (!ok) {
    // CloseHandle may change the last error, which open_() still has to report, so it is saved and
    // put back.
    DWORD code = GetLastError();
    CloseHandle(h);
    SetLastError(code);
    return false;
  }
  handle_ = h;
  owns_handle_ = true;
  return true;
}

// The handle stays the caller's: closing this object forgets it without closing it. The mode must
// not be 0, or the file would count as closed.
bool File::attach(HANDLE handle, int mode) {
  if (is_open() || handle_ != INVALID_HANDLE_VALUE) return false;
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return false;
  handle_ = handle;
  owns_handle_ = false;
  set_mode_(mode);
  return true;
}

bool File::close_() {
  if (handle_ == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  if (owns_handle_) {
    ok = CloseHandle(handle_) != FALSE;
    if (!ok) refresh_error_();
  }
  handle_ = INVALID_HANDLE_VALUE;
  owns_handle_ = false;
  return ok;
}

uint64_t File::size() {
  DWORD high = 0;
  // 0xFFFFFFFF is both the failure value and a possible low half, so the last error decides. It is
  // cleared first, or an old error would turn such a size into a failure.
  SetLastError(ERROR_SUCCESS);
  DWORD low = GetFileSize(handle_, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) {
    refresh_error_();
    return 0;
  }
  return (static_cast<uint64_t>(high) << 32) | low;
}

bool File::flush() {
  if (!is_open()) return false;
  if (FlushFileBuffers(handle_)) return true;
  refresh_error_();
  io_log_error().record() << "flush failed: " << *error_ << std::endl;
  return false;
}

// Returns the bytes left after conversion, so text mode can give fewer than were read: "a\r\nb"
// yields 3. A result of 0 may mean end of file, a failure or unusable arguments.
int File::read(void* buffer, int count) {
  if (!buffer || count <= 0) return 0;
  DWORD got = 0;
  if (!ReadFile(handle_, buffer, static_cast<DWORD>(count), &got, nullptr)) {
    refresh_error_();
    io_log_error().record() << "reading failed: " << *error_ << std::endl;
    return 0;
  }
  if (mode() & kFileBinary) return static_cast<int>(got);
  return convert_text_(static_cast<char*>(buffer), static_cast<int>(got));
}

// Text mode: CR LF becomes LF, and Ctrl-Z ends the data for good.
int File::convert_text_(char* data, int count) {
  // Converts in place, which works because out never runs ahead of i.
  int out = 0;
  for (int i = 0; i < count; ++i) {
    char c = data[i];
    if (c == 26) {
      // Back to the Ctrl-Z, so that every later read stops there again.
      move_pointer(handle_, static_cast<int64_t>(i) - count, FILE_CURRENT);
      return out;
    }
    if (c == '\r') {
      if (i + 1 < count) {
        // Drops the CR; the next turn copies the line feed. A CR followed by anything else is
        // kept.
        if (data[i + 1] == '\n') continue;
      } else {
        // The block ends in CR: the next byte decides. A line feed is taken along; anything
        // else is left for the next read.
        char next = 0;
        DWORD got = 0;
        if (ReadFile(handle_, &next, 1, &got, nullptr) && got == 1) {
          if (next == '\n') {
            data[out++] = '\n';
            return out;
          }
          move_pointer(handle_, -1, FILE_CURRENT);
        }
      }
    }
    data[out++] = c;
  }
  return out;
}

int File::write(const void* data, int count) {
  if (!data || count <= 0) return 0;
  const char* p = static_cast<const char*>(data);
  int done = 0;
  while (done < count) {
    // Repeated before each piece, so appended data goes to the current end even if the file has
    // grown meanwhile.
    if (mode() & kFileAppend) move_pointer(handle_, 0, FILE_END);
    DWORD wrote = 0;
    // The loop continues after a partial write. Zero bytes written counts as failure, since it
    // would otherwise never end.
    if (!WriteFile(handle_, p + done, static_cast<DWORD>(count - done), &wrote, nullptr) || wrote == 0) {
      refresh_error_();
      io_log_error().record() << "writing failed: " << *error_ << std::endl;
      break;
    }
    done += static_cast<int>(wrote);
  }
  return done;
}

int64_t File::seek(int64_t offset, int origin) {
  DWORD method;
  switch (origin) {
    case 0:
      if (offset < 0) return -1;
      method = FILE_BEGIN;
      break;
    case 1:
      method = FILE_CURRENT;
      break;
    case 2:
      // Refuses positions before the start: in a 100-byte file -100 reaches 0 and -101 gives -1.
      // Positions past the end are allowed.
      if (offset < -static_cast<int64_t>(size())) return -1;
      method = FILE_END;
      break;
    default:
      return -1;
  }
  int64_t position = -1;
  if (!move_pointer(handle_, offset, method, &position)) {
    refresh_error_();
    return -1;
  }
  return position;
}

}  // namespace quern
