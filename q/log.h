#pragma once
// Log channels, their rules and the log files they write. A record holds its log's lock for
// its whole life and takes text like a std::ostream; the log prefixes each record with the
// channel's tag and indents continuation lines under it.
#include <atomic>
#include <climits>
#include <functional>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "q/critical_section.h"
#include "q/exception.h"
#include "q/file.h"

namespace quern {

// Record kinds, also the index into a rule's limits.
enum LogKind { kLogError = 0, kLogWarning = 1, kLogInfo = 2 };

// The verbosity limits of one rule.
struct LogLevels {
  constexpr LogLevels() : suppress(0), inherited(true), limit{INT_MAX, INT_MAX, INT_MAX} {}
  // A copy takes every field and counts as inherited.
  LogLevels(const LogLevels& other);
  LogLevels& operator=(const LogLevels& other);

  // For each kind in the mask (bit 0 error, 1 warning, 2 info): limit = max(limit, value).
  void raise(int kinds, int value);
  // For each kind in the mask: limit = min(limit, value - 1).
  void lower(int kinds, int value);
  // Not suppressed, and the verbosity within the kind's limit.
  bool passes(int kind, int verbosity) const;

  // Records under this rule are dropped while this is above 0. Atomic: a log raises it on the
  // master rule while it holds its own lock, which must not wait for the rule lock.
  std::atomic<int> suppress;
  bool inherited;
  int limit[3];
};

// The master rule "!" every record passes in addition to its own, and the default rule "*".
extern LogLevels master_log_levels;
extern LogLevels default_log_levels;

// Guards the rules, the rule registry, stream resolution and the main log's creation.
CriticalSection& log_lock();

// The master rule for "!", the default for "*", a registered rule, or null.
LogLevels* find_log_levels(const std::string& name);
// The same, registering a copy of the default rule for an unknown name.
LogLevels* log_levels_for(const std::string& name);
// Copies the default rule into every registered rule (with force), or into the inherited ones.
void propagate_default_levels(bool force);
// Visits every registered rule (not "!" and "*").
void for_each_log_levels(const std::function<void(const std::string&, LogLevels&)>& visit);

// The master and default rules lowered: every limit becomes at most value - 1.
void set_log_limits(int kinds, int value);
// Whether a record of the tag passes the master rule and the tag's rule (the default without).
bool log_allows(const char* tag, int kind, int verbosity);

// The stream buffer of one log: collects a record's text and writes it out with the prefix,
// opening the file at the first write-out.
class LogFileBuf : public std::streambuf {
 public:
  LogFileBuf();
  ~LogFileBuf() override;

  // A path and an open mode of quern::File; an empty path gives a log without a file.
  void set_file(const std::string& path, int mode);
  const std::string& path() const { return path_; }
  int mode() const { return mode_; }
  // Where the file was actually opened (the opener may choose another folder); empty before.
  const std::string& opened_path() const { return opened_path_; }
  // The open file itself, which another process's log of the same name can move aside.
  const File& file() const { return file_; }

  CriticalSection& lock() { return lock_; }

  // Gives the open file another name (a file of that name goes first); the log goes on writing
  // into it. False when no file is open or the move fails.
  bool rename_open_file(const std::string& to);

  // Starts a record: earlier text of another tag or kind is written out first.
  void begin_record_(const char* tag, int kind, int verbosity);
  // Writes what is pending and closes the file; later text is discarded.
  void close();

  // Tests only: pretend a debugger is (or is not) attached.
  void set_debugger_(bool attached) { debugger_ = attached; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool write_out_();
  std::string record_prefix_() const;

  CriticalSection lock_;
  bool debugger_;
  File file_;
  int mode_ = 0;
  std::string path_;
  std::string opened_path_;
  std::vector<char> buffer_;
  bool has_tag_ = false;
  std::string tag_;
  int kind_ = kLogInfo;
  int verbosity_ = 0;
  std::string prefix_;
  bool prefix_pending_ = true;
  bool indent_pending_ = false;
  bool closed_ = false;
};

class LogStream : public std::ostream {
 public:
  // A log with a file: the buffer gets the path and the mode with the write bit added.
  LogStream(LogFileBuf* buffer, const std::string& path, int mode);
  // A log without a file.
  explicit LogStream(LogFileBuf* buffer);

  LogFileBuf* buffer() const { return buffer_; }

  // Holds the log's lock for the life of a record.
  class Sentry {
   public:
    explicit Sentry(LogStream& stream);
    ~Sentry();
    Sentry(const Sentry&) = delete;
    Sentry& operator=(const Sentry&) = delete;

    LogStream& stream;
    bool good;

   private:
    int exceptions_at_start_;
  };

 private:
  LogFileBuf* buffer_;
};

// One record. Copies share one Sentry; the log's lock is left when the last copy goes. Text
// written to a record without a stream (filtered out) goes nowhere.
class LogRecord {
 public:
  LogRecord() = default;
  LogRecord(std::ostream* stream, std::shared_ptr<LogStream::Sentry> sentry)
      : stream_(stream), sentry_(std::move(sentry)) {}

  std::ostream* stream() const { return stream_; }
  explicit operator bool() const { return stream_ != nullptr; }

  template <class T>
  LogRecord& operator<<(const T& value) {
    if (stream_) *stream_ << value;
    return *this;
  }
  LogRecord& operator<<(std::ostream& (*manip)(std::ostream&)) {
    if (stream_) manip(*stream_);
    return *this;
  }
  LogRecord& operator<<(std::ios_base& (*manip)(std::ios_base&)) {
    if (stream_) manip(*stream_);
    return *this;
  }
  // The site text: "file(line) : function : ", each part only when set.
  LogRecord& operator<<(const ThrowSite& site);

 private:
  std::ostream* stream_ = nullptr;
  std::shared_ptr<LogStream::Sentry> sentry_;
};

class LogStream;
// The main log: "<executable base name>.log", opened with mode 18 at its first write-out.
LogStream* main_log_stream();

// Writes the site text of a throw site.
void write_site(std::ostream& out, const ThrowSite& site);

class LogChannel {
 public:
  struct MainLogTag {};

  // A channel on the main log under its own rule.
  LogChannel(const char* name, int flags, int verbosity);
  // A channel on a given log under its own rule.
  LogChannel(LogStream* stream, const char* name, int flags, int verbosity);
  // A channel on a given log without name or rule (the default rule applies).
  LogChannel(LogStream* stream, int flags, int verbosity);
  // The main log's unnamed channels; usable before any constructor runs.
  constexpr LogChannel(MainLogTag, int flags)
      : stream_(nullptr), getter_(&main_log_stream), owned_name_(), name_(""),
        levels_(nullptr), kind_(kind_of_(flags)), verbosity_(0) {}
  LogChannel(const LogChannel&) = delete;
  LogChannel& operator=(const LogChannel&) = delete;

  // A record at the channel's own verbosity, or at the given one. Reads the rule file first
  // when no record was attempted yet. Empty when the rules filter it out.
  LogRecord record();
  LogRecord record(int verbosity);
  // The same, tagged and filtered under another name (no rule is created for it).
  LogRecord record_named(const char* tag, int verbosity);
  // A record with the text already written.
  LogRecord log(const char* text);
  LogRecord log(const std::string& text);

  // The file name of the channel's log; null until the channel has resolved its stream.
  const char* file_path() const;
  bool allows(int kind, int verbosity) const;

  // The resolved log, or null before the first record.
  LogStream* stream() const;
  const char* name() const { return name_; }
  int kind() const { return kind_; }
  int verbosity() const { return verbosity_; }

 private:
  static constexpr int kind_of_(int flags) {
    return (flags & 1) ? kLogError : (flags & 2) ? kLogWarning : kLogInfo;
  }
  LogRecord open_record_(const char* tag, int kind, int verbosity);

  LogStream* stream_;
  LogStream* (*getter_)();
  std::unique_ptr<char[]> owned_name_;  // before name_, which may point into it
  const char* name_;
  LogLevels* levels_;
  int kind_;
  int verbosity_;
};

// Starts a record on the channel and writes the text when the record has a stream; more can be
// appended to the record returned ("<< std::endl").
LogRecord operator<<(LogChannel& channel, const std::string& text);

// The executable's base name without folder and extension; "_quern" when unavailable.
std::string exe_file_name();
std::string log_file_name();

// After a crash, in the process that crashed: writes the line into the main log as a record of
// its own that no rule filters, then renames the log's file "<name>.crash<extension>" in its
// folder (an older one goes). The next runs rewrite only "<name><extension>", so the crashed
// run's log stays until the next crash. Returns the new path; "" when the log has no file.
std::string keep_main_log_of_crash(const std::string& line);

// The main log's unnamed channels: error, warning and info at verbosity 0.
extern LogChannel log_error;
extern LogChannel log_warning;
extern LogChannel log_info;

// The library's own channels on the main log.
LogChannel& exception_log();       // "exception", error: the report hook
LogChannel& io_log_info();         // "quern.io", info: opened files
LogChannel& io_log_warning();      // "quern.io", warning: failed opens for reading, streams
LogChannel& io_log_error();        // "quern.io", error: other file failures, streams
LogChannel& assertion_log_error(); // "assertion", error: nested and failed assertion boxes
LogChannel& assertion_log_info();  // "assertion", info
// An unnamed info channel on a log without a file (object dumps of the object streams).
LogChannel& object_dump_log();

}  // namespace quern
