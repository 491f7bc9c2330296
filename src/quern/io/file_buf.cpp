/*
 * Implements a stream buffer over an AbstractFile. Reading and writing share one internal char
 * buffer, and an external byte buffer joins it when the locale's codecvt converts. Input and
 * output modes exclude each other: the first read or write enters one, and a seek or close must
 * leave it before the other can start. underflow fills through refill_, overflow empties through
 * write_out_, and a failed write or conversion enters error mode, which close clears.
 */
#include "q/io/file_buf.h"

#include <algorithm>
#include <cstring>

namespace quern {
namespace io {

namespace {

// A multiple of the page size, at least 4096.
std::streamsize default_buffer_size() {
  const std::streamsize page = AbstractFile::page_size();
  return page * ((4096 + page - 1) / page);
}

}  // namespace

BasicFileBuf::BasicFileBuf() { take_facet_(getloc()); }

BasicFileBuf::~BasicFileBuf() {
  if (output_mode_ && !error_mode_) overflow(traits_type::eof());
  if (buffer_owned_) delete[] internal_;
  delete[] external_;
}

ErrorInfo* BasicFileBuf::last_error() { return file_ ? file_->last_error() : nullptr; }

const char* BasicFileBuf::name() { return name_.c_str(); }

// The buffer keeps the pointer but does not delete the file, which must stay valid while attached.
void BasicFileBuf::attach(AbstractFile* file, const char* name) {
  file_ = file;
  name_ = name ? name : "";
}

bool BasicFileBuf::is_open() const { return file_ && file_->is_open(); }

// Later steps run even after one fails, so the buffer ends up ready for another open; its memory
// is kept.
bool BasicFileBuf::close() {
  bool ok = !error_mode_;
  // overflow(eof) flushes and gives eof only on failure.
  if (output_mode_ && !error_mode_ && traits_type::eq_int_type(overflow(traits_type::eof()), traits_type::eof()))
    ok = false;
  if (!file_ || !file_->close()) ok = false;
  setg(nullptr, nullptr, nullptr);
  setp(nullptr, nullptr);
  input_mode_ = output_mode_ = error_mode_ = putback_mode_ = false;
  external_next_ = external_end_ = external_;
  state_ = end_state_ = std::mbstate_t();
  return ok;
}

void BasicFileBuf::take_facet_(const std::locale& locale) {
  // Holding the locale keeps the facet behind codecvt_ alive.
  facet_locale_ = locale;
  codecvt_ = &std::use_facet<Codecvt>(facet_locale_);
  const int encoding = codecvt_->encoding();
  // A positive encoding is the fixed byte count per char; otherwise width_ falls back to 1 and
  // constant_width_ is false.
  width_ = std::max(1, encoding);
  constant_width_ = encoding > 0;
  max_width_ = codecvt_->max_length();
  always_noconv_ = codecvt_->always_noconv();
}

void BasicFileBuf::imbue(const std::locale& locale) {
  if (moved_since_open_()) return;
  take_facet_(locale);
  // The external buffer is sized for the facet in use when it is made.
  delete[] external_;
  external_ = external_next_ = external_end_ = nullptr;
  external_size_ = 0;
}

// Takes effect only before a buffer exists. The caller keeps ownership of p; null with zero makes
// a one-char buffer, so each written char goes straight to overflow.
std::streambuf* BasicFileBuf::setbuf(char* p, std::streamsize n) {
  if (moved_since_open_() || internal_) return this;
  if (p && n > 0) {
    internal_ = p;
    internal_size_ = n;
    buffer_owned_ = false;
  } else if (!p && n == 0) {
    internal_ = new char[1];
    internal_size_ = 1;
    buffer_owned_ = true;
  }
  return this;
}

void BasicFileBuf::allocate_buffers_() {
  if (!internal_) {
    internal_size_ = default_buffer_size();
    internal_ = new char[static_cast<size_t>(internal_size_)];
    buffer_owned_ = true;
  }
  if (!always_noconv_ && !external_) {
    // Room for a full internal buffer at width_ bytes per char, and at least for one longest
    // character.
    external_size_ = std::max<std::streamsize>(max_width_, width_ * internal_size_);
    external_ = new char[static_cast<size_t>(external_size_)];
    external_next_ = external_end_ = external_;
  }
}

// With both areas gone, the next read or write reaches underflow or overflow, which refuse until
// close clears the mode.
void BasicFileBuf::enter_error_() {
  error_mode_ = true;
  input_mode_ = output_mode_ = putback_mode_ = false;
  setg(nullptr, nullptr, nullptr);
  setp(nullptr, nullptr);
}

bool BasicFileBuf::enter_output_() {
  if (output_mode_) return true;
  if (!is_open() || !(file_->mode() & kFileWrite) || input_mode_ || error_mode_) return false;
  allocate_buffers_();
  if (file_->mode() & kFileAppend) state_ = std::mbstate_t();
  output_mode_ = true;
  // The last char stays free for the one that overflows.
  setp(internal_, internal_ + internal_size_ - 1);
  return true;
}

bool BasicFileBuf::write_out_(const char* begin, const char* end) {
  if (begin == end) return true;
  if (always_noconv_) {
    const int n = static_cast<int>(end - begin);
    return file_->write(begin, n) == n;
  }
  const char* from = begin;
  // One pass may fill external_ before the input is used up; from_next tells where the next
  // begins.
  while (from < end) {
    const char* from_next = from;
    char* to_next = external_;
    const auto r = codecvt_->out(state_, from, end, from_next, external_, external_ + external_size_, to_next);
    if (r == std::codecvt_base::error) return false;
    if (r == std::codecvt_base::noconv) {
      const int n = static_cast<int>(end - from);
      return file_->write(from, n) == n;
    }
    const int n = static_cast<int>(to_next - external_);
    if (n > 0 && file_->write(external_, n) != n) return false;
    // No progress at all would repeat forever.
    if (from_next == from && n == 0) return false;
    from = from_next;
  }
  return true;
}

BasicFileBuf::int_type BasicFileBuf::overflow(int_type c) {
  const bool entering = !output_mode_;
  if (!enter_output_()) return traits_type::eof();
  const bool is_eof = traits_type::eq_int_type(c, traits_type::eof());
  // The first char of a buffered run waits in the fresh put area like the rest.
  if (entering && !is_eof && pptr() < epptr()) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  char* end = pptr() ? pptr() : internal_;
  // setp held back one slot for this char: of 4096, the put area has 4095 and c takes the last.
  if (!is_eof) *end++ = traits_type::to_char_type(c);
  setp(internal_, internal_ + internal_size_ - 1);
  if (!write_out_(internal_, end)) {
    enter_error_();
    return traits_type::eof();
  }
  // A flush answers 0 because eof would mean failure to close, sync and leave_mode_.
  return is_eof ? 0 : c;
}

bool BasicFileBuf::enter_input_() {
  if (input_mode_) return true;
  if (!is_open() || !(file_->mode() & kFileRead) || output_mode_ || error_mode_) return false;
  allocate_buffers_();
  input_mode_ = true;
  external_next_ = external_end_ = external_;
  setg(internal_, internal_, internal_);
  return true;
}

BasicFileBuf::int_type BasicFileBuf::underflow() {
  // The put-back chars are used up; reading resumes where it was interrupted.
  if (putback_mode_) {
    putback_mode_ = false;
    setg(saved_begin_, saved_next_, saved_end_);
  }
  if (gptr() && gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (!enter_input_()) return traits_type::eof();
  return refill_();
}

BasicFileBuf::int_type BasicFileBuf::refill_() {
  setg(internal_, internal_, internal_);
  if (always_noconv_) {
    const int got = file_->read(internal_, static_cast<int>(internal_size_));
    if (got <= 0) return traits_type::eof();
    setg(internal_, internal_, internal_ + got);
    return traits_type::to_int_type(*internal_);
  }
  // The unconverted tail of the last chunk leads the next one.
  const size_t tail = static_cast<size_t>(external_end_ - external_next_);
  std::memmove(external_, external_next_, tail);
  external_next_ = external_;
  external_end_ = external_ + tail;
  for (;;) {
    const std::streamsize room = external_size_ - (external_end_ - external_);
    // A full buffer that still yields no character cannot be converted.
    if (room <= 0) {
      enter_error_();
      return traits_type::eof();
    }
    const int got = file_->read(external_end_, static_cast<int>(room));
    if (got <= 0) return traits_type::eof();
    external_end_ += got;

    // Each try converts from the start on a copy of the state, so a try that ends mid-character
    // changes nothing.
    std::mbstate_t after = end_state_;
    const char* from_next = external_;
    char* to_next = internal_;
    const auto r = codecvt_->in(after, external_, external_end_, from_next, internal_, internal_ + internal_size_, to_next);
    if (r == std::codecvt_base::error) {
      enter_error_();
      return traits_type::eof();
    }
    if (r == std::codecvt_base::noconv) {
      const std::streamsize n = std::min<std::streamsize>(external_end_ - external_, internal_size_);
      std::memcpy(internal_, external_, static_cast<size_t>(n));
      from_next = external_ + n;
      to_next = internal_ + n;
    }
    if (to_next > internal_) {
      // state_ belongs to the first byte of this chunk and end_state_ to its end; unread_bytes_
      // converts again from state_.
      state_ = end_state_;
      end_state_ = after;
      external_next_ = const_cast<char*>(from_next);
      setg(internal_, internal_, to_next);
      return traits_type::to_int_type(*internal_);
    }
    // Not a whole character yet: read on.
  }
}

// Steps back within the get area if it can, overwriting only the buffered char. Otherwise chars go
// to putback_, filled from its end backwards, while the real get area waits in the saved pointers.
// An eof argument names no char to store, so it fails there.
BasicFileBuf::int_type BasicFileBuf::pbackfail(int_type c) {
  if (!input_mode_) return traits_type::eof();
  const bool is_eof = traits_type::eq_int_type(c, traits_type::eof());
  if (gptr() && gptr() > eback()) {
    gbump(-1);
    if (is_eof || traits_type::eq_int_type(c, traits_type::to_int_type(*gptr())))
      return traits_type::to_int_type(*gptr());
    *gptr() = traits_type::to_char_type(c);
    return c;
  }
  if (is_eof) return traits_type::eof();
  if (putback_mode_) {
    if (eback() == putback_) return traits_type::eof();
    char* p = eback() - 1;
    setg(p, p, egptr());
    *p = traits_type::to_char_type(c);
    return c;
  }
  saved_begin_ = eback();
  saved_next_ = gptr();
  saved_end_ = egptr();
  putback_mode_ = true;
  char* last = putback_ + kPutbackSize - 1;
  setg(last, last, last + 1);
  *last = traits_type::to_char_type(c);
  return c;
}

FileBuf::FileBuf() { attach(&file_, ""); }

FileBuf::FileBuf(HANDLE handle, int mode) {
  file_.attach(handle, mode);
  attach(&file_, "");
}

// Closing here flushes while file_ still exists; the base destructor runs after it is gone.
FileBuf::~FileBuf() {
  if (is_open()) close();
  // The file goes before the base is destroyed.
  attach(nullptr);
}

// Opens only the file; the mode is set by the first read or write.
bool FileBuf::open(const char* path, int mode) { return file_.open(path, mode); }

}  // namespace io
}  // namespace quern
