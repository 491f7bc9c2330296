/*
 * Decides whether a log record may be written and opens it on the right stream. A channel joins a
 * name, a kind, a verbosity and a rule set; record() loads the rule file once, asks allows(), then
 * has open_record_ lock the stream's buffer and set the prefix. Refused records come back as an
 * empty LogRecord, so callers need no check of their own. The main log, its file name, its
 * renaming after a crash and the library's own channels are made here too.
 */
#include <cstring>

#include "q/log.h"
#include "q/log_ini.h"
#include "src/quern/log_internal.h"

namespace quern {

LogChannel log_error(LogChannel::MainLogTag(), 1);
LogChannel log_warning(LogChannel::MainLogTag(), 2);
LogChannel log_info(LogChannel::MainLogTag(), 0);

namespace {

const char* own_copy(const char* name, std::unique_ptr<char[]>& storage) {
  size_t n = name ? std::strlen(name) : 0;
  // Allocated even for a null or empty name, so a channel's name can always be read as a string.
  storage.reset(new char[n + 1]);
  if (n) std::memcpy(storage.get(), name, n);
  storage[n] = 0;
  return storage.get();
}

}  // namespace

// own_copy fills owned_name_ while name_ is being initialised, and levels_ is looked up by name_.
// The class must therefore declare these three in that order.
LogChannel::LogChannel(const char* name, int flags, int verbosity)
    : stream_(nullptr), getter_(&main_log_stream), name_(own_copy(name, owned_name_)),
      levels_(log_levels_for(name_)), kind_(kind_of_(flags)), verbosity_(verbosity) {}

LogChannel::LogChannel(LogStream* stream, const char* name, int flags, int verbosity)
    : stream_(stream), getter_(nullptr), name_(own_copy(name, owned_name_)),
      levels_(log_levels_for(name_)), kind_(kind_of_(flags)), verbosity_(verbosity) {}

// Without a name there is no rule set: levels_ stays null and allows() falls back to the default
// limits.
LogChannel::LogChannel(LogStream* stream, int flags, int verbosity)
    : stream_(stream), getter_(nullptr), owned_name_(), name_(""), levels_(nullptr), kind_(kind_of_(flags)),
      verbosity_(verbosity) {}

bool LogChannel::allows(int kind, int verbosity) const {
  // Tested before taking the lock: this thread is in the middle of writing a buffer out, and a
  // record made now would land in that same buffer.
  if (writing_out_()) return false;
  ScopedLock guard(log_lock());
  // The master limits come first, so they can silence a channel whatever its own rules permit.
  if (!master_log_levels.passes(kind, verbosity)) return false;
  return (levels_ ? levels_ : &default_log_levels)->passes(kind, verbosity);
}

LogRecord LogChannel::record() { return record(verbosity_); }

LogRecord LogChannel::record(int verbosity) {
  // Must come before allows(), or the first record would be judged without the rules from the
  // file.
  read_log_ini_once_();
  if (!allows(kind_, verbosity)) return LogRecord();
  return open_record_(name_, kind_, verbosity);
}

// The rules of the given tag decide here, not those of the channel's own name; kind and, in
// open_record_, stream are still the channel's.
LogRecord LogChannel::record_named(const char* tag, int verbosity) {
  read_log_ini_once_();
  if (writing_out_() || !log_allows(tag, kind_, verbosity)) return LogRecord();
  return open_record_(tag ? tag : "", kind_, verbosity);
}

LogRecord LogChannel::log(const char* text) {
  LogRecord r = record();
  if (text) r << text;
  // Returned still open, so the caller can append to the same record.
  return r;
}

LogRecord LogChannel::log(const std::string& text) {
  LogRecord r = record();
  r << text;
  return r;
}

LogRecord operator<<(LogChannel& channel, const std::string& text) { return channel.log(text); }

const char* LogChannel::file_path() const {
  ScopedLock guard(log_lock());
  // A channel that gets its stream from a getter has none until its first permitted record.
  if (!stream_) return nullptr;
  return stream_->buffer()->path().c_str();
}

LogStream* LogChannel::stream() const {
  ScopedLock guard(log_lock());
  return stream_;
}

LogRecord LogChannel::open_record_(const char* tag, int kind, int verbosity) {
  ScopedLock guard(log_lock());
  // The getter runs once and its result is kept, so the main log is not created before something
  // is written to it.
  if (!stream_ && getter_) stream_ = getter_();
  if (!stream_) return LogRecord();
  // The sentry holds the buffer's lock, which must be taken before begin_record_ changes the
  // shared prefix. It moves into the record, so other threads wait until the record and its copies
  // are gone.
  auto sentry = std::make_shared<LogStream::Sentry>(*stream_);
  stream_->buffer()->begin_record_(tag, kind, verbosity);
  return LogRecord(stream_, std::move(sentry));
}

void write_site(std::ostream& out, const ThrowSite& site) {
  if (site.file && *site.file) out << site.file << "(" << site.line << ") : ";
  if (site.function && *site.function) out << site.function << " : ";
}

LogRecord& LogRecord::operator<<(const ThrowSite& site) {
  if (stream_) write_site(*stream_, site);
  return *this;
}

// A program at "games/app.exe" gives "app", and so "app.log" for the log and "app.log.ini" for the
// rules; the fixed name serves when the path cannot be read.
std::string exe_file_name() {
  std::string path;
  if (module_path(path) == 0) return "_quern";
  std::string_view folder, name, extension;
  split_path(path, folder, name, extension);
  return std::string(name);
}

std::string log_file_name() { return exe_file_name() + ".log"; }

LogStream* main_log_stream() {
  ScopedLock guard(log_lock());
  // Never destroyed, so records made during static destruction find it; the file is closed
  // (and what is pending written) at exit.
  static LogStream* stream = nullptr;
  if (!stream) {
    LogFileBuf* buffer = new LogFileBuf;
    stream = new LogStream(buffer, log_file_name(), kFileWrite | kFileTruncate);
    struct CloseAtExit {
      explicit CloseAtExit(LogFileBuf* b) : buffer(b) {}
      ~CloseAtExit() { buffer->close(); }
      LogFileBuf* buffer;
    };
    static CloseAtExit close_at_exit(buffer);
  }
  return stream;
}

// Appends the line to the main log, renames the file, and returns its path, or an empty string
// when no file was opened or the rename failed.
std::string keep_main_log_of_crash(const std::string& line) {
  LogStream* log = main_log_stream();
  LogFileBuf* buffer = log->buffer();
  // Held to the end, so no other thread's record gets between the line and the rename. The calls
  // below take the same lock again.
  ScopedLock guard(buffer->lock());
  // No tag and kind info: the line has no prefix.
  buffer->begin_record_(nullptr, kLogInfo, 0);
  *log << line << std::endl;
  // Asked only now because the flush in std::endl is what opens the file if nothing was written
  // out before.
  const std::string path = buffer->opened_path();
  if (path.empty()) return std::string();
  std::string_view folder, name, extension;
  split_path(path, folder, name, extension);
  // A second crash of the same run: the log already has its name.
  const std::string_view mark = ".crash";
  if (name.size() >= mark.size() && name.substr(name.size() - mark.size()) == mark) return path;
  std::string kept(folder);
  if (!kept.empty()) kept += '/';
  // "logs/app.log" becomes "logs/app.crash.log": the mark goes before the extension.
  kept += std::string(name) + ".crash" + std::string(extension);
  return buffer->rename_open_file(kept) ? kept : std::string();
}

// The library's channels; never destroyed, for the same reason as the main log.
LogChannel& exception_log() {
  static LogChannel* c = new LogChannel("exception", 1, 0);
  return *c;
}

// The three channels named "quern.io" share one rule set, since log_levels_for returns the same
// entry for the same name; they differ in kind.
LogChannel& io_log_info() {
  static LogChannel* c = new LogChannel("quern.io", 0, 0);
  return *c;
}

LogChannel& io_log_warning() {
  static LogChannel* c = new LogChannel("quern.io", 2, 0);
  return *c;
}

LogChannel& io_log_error() {
  static LogChannel* c = new LogChannel("quern.io", 1, 0);
  return *c;
}

LogChannel& assertion_log_error() {
  static LogChannel* c = new LogChannel("assertion", 1, 0);
  return *c;
}

LogChannel& assertion_log_info() {
  static LogChannel* c = new LogChannel("assertion", 0, 0);
  return *c;
}

namespace {

LogStream* file_less_log() {
  static LogFileBuf* buffer = new LogFileBuf;
  // Built without a path, so writing the buffer out finds no file to open.
  static LogStream* stream = new LogStream(buffer);
  return stream;
}

}  // namespace

LogChannel& object_dump_log() {
  static LogChannel* c = new LogChannel(file_less_log(), 0, 0);
  return *c;
}

namespace {
// The channels and their rules exist from static initialisation on, before the entry
// function lowers the master and default rules.
[[maybe_unused]] const bool g_channels_made = (exception_log(), io_log_info(), io_log_warning(), io_log_error(),
                              assertion_log_error(), assertion_log_info(), object_dump_log(), true);
}  // namespace

}  // namespace quern
