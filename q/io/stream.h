#pragma once
// The part every object stream shares: the byte buffer it works on, its state bits with the
// mask of those that throw, the format flags, and the per-stream tables of records.
#include <cstdint>
#include <ios>
#include <streambuf>
#include <string>

namespace quern {

class ErrorInfo;

namespace io {

class Registry;

namespace stream {
class BoostRegistry;
}

// A stream buffer that can name itself and tell the last system error (file buffers).
class StreamBufEx : public std::streambuf {
 public:
  virtual ErrorInfo* last_error() = 0;
  virtual const char* name() = 0;
};

class Stream {
 public:
  // State bits; callers pass masks of them as numbers.
  enum StateBits { bad = 1, eof = 2, fail = 4, skipped = 8 };
  // Format flags.
  enum FlagBits { object_lengths = 2, raw = 4 };

  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  virtual ~Stream();

  int state() const { return state_; }
  // Nothing but `skipped` set.
  bool good() const { return (state_ & ~skipped) == 0; }
  // Adds the bits (and `bad` without buffer); throws when the state then meets the mask.
  // The cause, when given, is what the failure reports.
  void add_state(int bits, const ErrorInfo* cause = nullptr);
  // Replaces the state (`bad` is kept without buffer); throws when it meets the mask.
  void clear(int state = 0);

  int exceptions() const { return exceptions_; }
  // Throws at once when the state already meets the new mask.
  void set_exceptions(int mask);

  int flags() const { return flags_; }
  void set_flags(int flags) { flags_ = flags; }

  std::streambuf* buffer() const { return buffer_; }
  StreamBufEx* named_buffer() const { return named_buffer_; }

  const std::string& name() const { return name_; }
  void set_name(const std::string& name) { name_ = name; }

  Registry* registry() const { return registry_; }
  // The registry, made (a Registry2 the stream owns) when there is none.
  Registry& ensure_registry();
  // Drops the shared-object table and an owned registry, then attaches this one unowned.
  void set_registry(Registry* registry);

  // The table of shared objects, made on first use.
  stream::BoostRegistry* boost_registry();

  // Throws quern::io::Failure for the cause ("i/o error" without one), naming the stream
  // when the cause names nothing; the throw is reported first.
  [[noreturn]] void throw_failure_(const ErrorInfo* cause = nullptr);

 protected:
  // Detached: no buffer, so the state is `bad`.
  Stream();

  // Resets the stream onto a buffer: state, mask and flags start over.
  void attach_(std::streambuf* buffer, StreamBufEx* named, Registry* registry);
  // Forgets the shared objects and everything the registry learnt; the registry stays.
  void close_();
  // A buffer threw: bad and fail are set without consulting the mask, the caller rethrows.
  void mark_broken_() { state_ |= bad | fail; }
  // Sets state or mask without consulting the other.
  void set_state_quietly_(int state) { state_ = state; }
  void set_exceptions_quietly_(int mask) { exceptions_ = mask; }

  // The buffer's position on one side; -1 without buffer or when it cannot tell.
  int64_t tell_(std::ios_base::openmode side);
  // Moves the buffer to an absolute position or by an offset; false when it refuses.
  bool seek_to_(int64_t position, std::ios_base::openmode side);
  bool seek_by_(int64_t offset, std::ios_base::openmode side);

 private:
  void drop_boost_registry_();

  std::string name_;
  std::streambuf* buffer_ = nullptr;
  StreamBufEx* named_buffer_ = nullptr;
  Registry* registry_ = nullptr;
  bool owns_registry_ = false;
  int state_ = bad;
  int exceptions_ = 0;
  int flags_ = object_lengths;
  stream::BoostRegistry* boost_registry_ = nullptr;
};

}  // namespace io
}  // namespace quern
