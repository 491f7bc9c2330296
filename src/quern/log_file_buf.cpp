#include <cctype>
#include <cstring>

#include "q/guest_run.h"
#include "platform/text.h"
#include "q/log.h"
#include "src/quern/log_internal.h"
#include "win32/debug.h"

namespace quern {

namespace {
thread_local int t_writing_out = 0;
}  // namespace

WritingOut::WritingOut() { ++t_writing_out; }
WritingOut::~WritingOut() { --t_writing_out; }
bool writing_out_() { return t_writing_out > 0; }

LogFileBuf::LogFileBuf() : debugger_(IsDebuggerPresent() != FALSE) {}

LogFileBuf::~LogFileBuf() { close(); }

void LogFileBuf::set_file(const std::string& path, int mode) {
  ScopedLock guard(lock_);
  path_ = path;
  mode_ = path.empty() ? 0 : mode;
}

void LogFileBuf::close() {
  ScopedLock guard(lock_);
  if (closed_) return;
  if (pptr() != pbase()) write_out_();
  file_.close();
  closed_ = true;
}

bool LogFileBuf::rename_open_file(const std::string& to) {
  ScopedLock guard(lock_);
  if (!file_.is_open() || opened_path_.empty()) return false;
  delete_file(to.c_str());
  if (!move_file(opened_path_.c_str(), to.c_str())) return false;
  opened_path_ = to;
  return true;
}

std::string LogFileBuf::record_prefix_() const {
  std::string p;
  if (has_tag_) p = "[" + tag_ + "] ";
  if (kind_ == kLogError) p += "error: ";
  else if (kind_ == kLogWarning) p += "warning: ";
  return p;
}

void LogFileBuf::begin_record_(const char* tag, int kind, int verbosity) {
  if (pptr() != pbase()) {
    // Two empty tags count as the same.
    const bool same_tag = (has_tag_ && tag) ? tag_ == tag : (tag_.empty() && (!tag || !*tag));
    if (!same_tag || kind != kind_) write_out_();
  }
  has_tag_ = tag != nullptr;
  tag_ = tag ? tag : "";
  kind_ = kind;
  verbosity_ = verbosity;
  prefix_ = record_prefix_();
  prefix_pending_ = true;
  indent_pending_ = false;
}

LogFileBuf::int_type LogFileBuf::overflow(int_type c) {
  if (!(mode_ & kFileWrite) || closed_) return traits_type::eof();
  if (buffer_.empty()) {
    // One byte stays free for the character that overflows, one for a terminator.
    buffer_.resize(static_cast<size_t>(AbstractFile::page_size()));
    setp(buffer_.data(), buffer_.data() + buffer_.size() - 2);
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return write_out_() ? traits_type::not_eof(c) : traits_type::eof();
}

int LogFileBuf::sync() { return write_out_() ? 0 : -1; }

namespace {

// How many bytes at the end of the text may begin an escape its next bytes complete.
size_t unfinished_escape(const char* text, size_t n) {
  for (size_t k = 1; k <= 4 && k <= n; ++k) {
    if (text[n - k] != platform::kCp1251Escape) continue;
    bool digits = true;
    for (size_t i = n - k + 1; i < n; ++i) digits = digits && std::isxdigit(static_cast<unsigned char>(text[i]));
    if (digits) return k;
  }
  return 0;
}

}  // namespace

bool LogFileBuf::write_out_() {
  size_t n = static_cast<size_t>(pptr() - pbase());
  // A buffer overflowing (filled past its end) keeps an escape it cuts for the next write-out,
  // which converts it whole.
  const size_t held = pptr() > epptr() ? unfinished_escape(pbase(), n) : 0;
  n -= held;
  // Nothing pending is nothing to fail at.
  if (n == 0) return true;
  const char* text = pbase();
  std::string out;
  out.reserve(n + prefix_.size() * 2);
  if (prefix_pending_) {
    out += prefix_;
    prefix_pending_ = false;
  } else if (indent_pending_) {
    out.append(prefix_.size(), ' ');
    indent_pending_ = false;
  }
  for (size_t i = 0; i < n; ++i) {
    out.push_back(text[i]);
    if (text[i] == '\n' && i + 1 < n) out.append(prefix_.size(), ' ');
  }
  if (text[n - 1] == '\n') indent_pending_ = true;
  // The file is UTF-8 throughout: the narrow text with its escapes read, so a file's name reads as
  // the player wrote it. A debugger gets the narrow text, as every debug output.
  const std::string utf8 = platform::shown_utf8(std::string_view(out));
  std::memmove(pbase(), pbase() + n, held);
  setp(pbase(), epptr());
  pbump(static_cast<int>(held));
  if (closed_) return false;

  // Records this thread makes meanwhile (the file's own failure lines) would land in this
  // very buffer: they are dropped.
  WritingOut writing;
  if (!file_.is_open() && !path_.empty()) {
    // Whatever opening the file logs is dropped by the writing-out mark above. The mark is
    // this thread's own: a process-wide count would drop other threads' records meanwhile. A
    // guest run keeps no log: opening one would move the running game's aside.
    if (guest_run() || !open_file(file_, path_.c_str(), mode_, &opened_path_)) path_.clear();
  }
  if (debugger_ && (kind_ == kLogError || kind_ == kLogWarning)) OutputDebugStringA(out.c_str());
  bool wrote = false;
  if (file_.is_open()) wrote = file_.write(utf8.data(), static_cast<int>(utf8.size())) > 0;
  return debugger_ || wrote;
}

LogStream::LogStream(LogFileBuf* buffer, const std::string& path, int mode)
    : std::ostream(buffer), buffer_(buffer) {
  buffer->set_file(path, mode | kFileWrite);
}

LogStream::LogStream(LogFileBuf* buffer) : std::ostream(buffer), buffer_(buffer) {}

LogStream::Sentry::Sentry(LogStream& s)
    : stream(s), good(false), exceptions_at_start_(std::uncaught_exceptions()) {
  stream.buffer()->lock().enter();
  good = stream.good();
}

LogStream::Sentry::~Sentry() {
  if (std::uncaught_exceptions() == exceptions_at_start_ && (stream.flags() & std::ios_base::unitbuf)) {
    try {
      stream.flush();
    } catch (...) {
    }
  }
  stream.buffer()->lock().leave();
}

}  // namespace quern
