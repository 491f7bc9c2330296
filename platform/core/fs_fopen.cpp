#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/fs_internal.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace platform::fs {

namespace detail {

bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void flush_made_folder(const std::string& native) {
  const int folder = ::open(parent_of(native).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  ::fsync(folder);
  ::close(folder);
}

}  // namespace detail

namespace {

// A text-mode stream over a file descriptor. Reads keep raw bytes ahead of what was delivered so
// that a CR at the end of one read can be paired with an LF at the start of the next; positions
// reported to the C library are raw file offsets of the next byte to deliver. A Ctrl-Z ends
// what a read sees, as in the MS run-time's text mode.
struct TextStream {
  int fd;
  std::vector<char> raw;
  size_t pos = 0;

  size_t unread() const { return raw.size() - pos; }
  void drop_read_ahead() {
    raw.clear();
    pos = 0;
  }
};

// Appends raw bytes after the unread ones: the count added, 0 at the end, -1 on error.
ssize_t refill(TextStream& t) {
  t.raw.erase(t.raw.begin(), t.raw.begin() + static_cast<std::ptrdiff_t>(t.pos));
  t.pos = 0;
  const size_t old = t.raw.size();
  t.raw.resize(old + 4096);
  ssize_t n;
  do {
    n = ::read(t.fd, t.raw.data() + old, 4096);
  } while (n < 0 && errno == EINTR);
  t.raw.resize(old + (n > 0 ? static_cast<size_t>(n) : 0));
  return n;
}

ssize_t text_read(void* cookie, char* buf, size_t size) {
  TextStream& t = *static_cast<TextStream*>(cookie);
  size_t out = 0;
  const auto done = [&](ssize_t n) -> ssize_t { return out > 0 ? static_cast<ssize_t>(out) : n; };
  while (out < size) {
    if (t.unread() == 0) {
      ssize_t n = refill(t);
      if (n <= 0) return done(n);
    }
    const char c = t.raw[t.pos];
    // Ctrl-Z ends a text file for the reader; it stays unread, so every later read ends there too.
    if (c == '\x1A') return static_cast<ssize_t>(out);
    if (c != '\r') {
      buf[out++] = c;
      ++t.pos;
      continue;
    }
    if (t.unread() < 2) {
      ssize_t n = refill(t);
      if (n < 0) return done(n);
    }
    if (t.unread() >= 2 && t.raw[t.pos + 1] == '\n') {
      buf[out++] = '\n';
      t.pos += 2;
    } else {
      buf[out++] = '\r';
      ++t.pos;
    }
  }
  return static_cast<ssize_t>(out);
}

ssize_t text_write(void* cookie, const char* buf, size_t size) {
  TextStream& t = *static_cast<TextStream*>(cookie);
  if (t.unread() > 0) ::lseek(t.fd, -static_cast<off_t>(t.unread()), SEEK_CUR);
  t.drop_read_ahead();
  std::string converted;
  converted.reserve(size + size / 8);
  for (size_t i = 0; i < size; ++i) {
    if (buf[i] == '\n') converted += '\r';
    converted += buf[i];
  }
  if (!detail::write_all(t.fd, converted.data(), converted.size())) return -1;
  return static_cast<ssize_t>(size);
}

int text_seek(void* cookie, off64_t* offset, int whence) {
  TextStream& t = *static_cast<TextStream*>(cookie);
  off_t result;
  if (whence == SEEK_CUR) {
    const off_t here = ::lseek(t.fd, 0, SEEK_CUR);
    if (here < 0) return -1;
    result = ::lseek(t.fd, here - static_cast<off_t>(t.unread()) + *offset, SEEK_SET);
  } else {
    result = ::lseek(t.fd, *offset, whence);
  }
  if (result < 0) return -1;
  t.drop_read_ahead();
  *offset = result;
  return 0;
}

int text_close(void* cookie) {
  TextStream* t = static_cast<TextStream*>(cookie);
  int r = ::close(t->fd);
  delete t;
  return r;
}

FILE* fail_open(DWORD error) {
  SetLastError(error);
  errno = detail::errno_from_win32(error);
  return nullptr;
}

}  // namespace

FILE* fopen(const char* path, const char* mode) {
  if (!path || !mode) return fail_open(ERROR_INVALID_PARAMETER);
  const char kind = mode[0];
  if (kind != 'r' && kind != 'w' && kind != 'a') return fail_open(ERROR_INVALID_PARAMETER);
  bool update = false;
  bool binary = false;
  // The run-time's other mode letters (t, c, n, S, R, T, D, N) change nothing here; ",ccs=" ends
  // the letters.
  for (const char* m = mode + 1; *m && *m != ','; ++m) {
    if (*m == '+') update = true;
    if (*m == 'b') binary = true;
  }
  Resolved r;
  if (!detail::resolve_or_fail(path, kind == 'r' ? Intent::existing : Intent::create, r)) {
    errno = detail::errno_from_win32(r.error);
    return nullptr;
  }
  if (r.exists) {
    struct stat st;
    if (::stat(r.native.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) return fail_open(ERROR_ACCESS_DENIED);
      // Read-only files stay read-only even for root.
      if ((kind != 'r' || update) && !(st.st_mode & S_IWUSR)) return fail_open(ERROR_ACCESS_DENIED);
    }
    // The run time shares everything, so only handles that deny this access keep it out.
    int marks = -1;
    if (!claim_share(r.native, kind == 'r' || update, kind != 'r' || update, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     marks))
      return fail_open(ERROR_SHARING_VIOLATION);
    if (marks >= 0) ::close(marks);
  }
  int flags = O_CLOEXEC;
  switch (kind) {
    case 'r': flags |= update ? O_RDWR : O_RDONLY; break;
    case 'w': flags |= (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    default: flags |= (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
  }
  const int fd = ::open(r.native.c_str(), flags, 0666);
  if (fd < 0) {
    const int err = errno;
    detail::fail_errno(err);
    errno = err;
    return nullptr;
  }
  if (!r.exists) note_changed(r.native);
  std::string c_mode(1, kind);
  if (update) c_mode += '+';
  FILE* f;
  if (binary) {
    f = ::fdopen(fd, c_mode.c_str());
  } else {
    cookie_io_functions_t io = {text_read, text_write, text_seek, text_close};
    auto* stream = new TextStream{fd, {}, 0};
    f = ::fopencookie(stream, c_mode.c_str(), io);
    // Unbuffered, so ftell sees the raw offsets the text stream reports.
    if (f) {
      ::setvbuf(f, nullptr, _IONBF, 0);
    } else {
      delete stream;
    }
  }
  if (!f) {
    const int err = errno;
    ::close(fd);
    detail::fail_errno(err);
    errno = err;
  }
  return f;
}

}  // namespace platform::fs
