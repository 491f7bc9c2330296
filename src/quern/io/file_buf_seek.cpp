// Positions of a file buffer: seeking, telling, what is left to read, and flushing.
#include "q/io/file_buf.h"

namespace quern {
namespace io {

namespace {

const std::streamoff kInvalid = -1;

// AbstractFile::seek takes 0, 1 and 2 for begin, current position and end.
int origin_of(std::ios_base::seekdir way) {
  if (way == std::ios_base::beg) return 0;
  if (way == std::ios_base::cur) return 1;
  return 2;
}

}  // namespace

// Discards read-ahead but leaves the file's position past it, so callers must seek the file as
// well.
void BasicFileBuf::drop_input_() {
  input_mode_ = false;
  putback_mode_ = false;
  setg(nullptr, nullptr, nullptr);
  external_next_ = external_end_ = external_;
}

// Flushes output and undoes put-back; input mode itself stays, since seekoff still needs the
// buffered chars.
bool BasicFileBuf::leave_mode_() {
  if (output_mode_) {
    if (traits_type::eq_int_type(overflow(traits_type::eof()), traits_type::eof())) return false;
    output_mode_ = false;
    setp(nullptr, nullptr);
  }
  if (putback_mode_) {
    putback_mode_ = false;
    setg(saved_begin_, saved_next_, saved_end_);
  }
  return true;
}

// Counts bytes read from the file but not yet taken by the reader; with a fixed width the
// unconverted tail is added.
int64_t BasicFileBuf::unread_bytes_() {
  const char* next = gptr();
  const char* end = egptr();
  if (!next) return 0;
  const int64_t tail = external_end_ - external_next_;
  if (constant_width_) return width_ * file_->text_size(next, end) + tail;
  // The chars already taken are converted again to count the bytes they came from.
  std::mbstate_t state = state_;
  const int taken = codecvt_->length(state, external_, external_next_, static_cast<size_t>(next - eback()));
  return (external_end_ - external_) - taken;
}

BasicFileBuf::pos_type BasicFileBuf::seekoff(off_type off, std::ios_base::seekdir way, std::ios_base::openmode) {
  if (!is_open()) return pos_type(kInvalid);
  // A char offset maps to bytes only with a fixed width in a binary file; elsewhere only an offset
  // of 0 works.
  if (off != 0 && (!constant_width_ || !(file_->mode() & kFileBinary))) return pos_type(kInvalid);
  if (!leave_mode_()) return pos_type(kInvalid);

  if (way == std::ios_base::cur && input_mode_) {
    const int64_t at = file_->seek(0, 1);
    if (at < 0) return pos_type(kInvalid);
    // The file stands past the read-ahead: at 4096 with 1000 bytes unread, the reader is at 3096.
    const int64_t logical = at - unread_bytes_();
    if (off == 0) return pos_type(logical);
    // A target within the get area moves only gptr and leaves the file alone.
    const bool buffered = off < 0 ? -off <= gptr() - eback() : off <= egptr() - gptr();
    const int64_t target = logical + width_ * off;
    if (buffered) {
      gbump(static_cast<int>(off));
      return pos_type(target);
    }
    drop_input_();
    if (target < 0 || file_->seek(target, 0) < 0) return pos_type(kInvalid);
    state_ = end_state_ = std::mbstate_t();
    return pos_type(target);
  }

  drop_input_();
  // Reached for cur only outside input mode, where no read-ahead shifts the file's position.
  const int64_t at = file_->seek(width_ * off, origin_of(way));
  if (at < 0) return pos_type(kInvalid);
  state_ = end_state_ = std::mbstate_t();
  return pos_type(at);
}

BasicFileBuf::pos_type BasicFileBuf::seekpos(pos_type pos, std::ios_base::openmode) {
  if (!is_open() || !leave_mode_()) return pos_type(kInvalid);
  drop_input_();
  if (file_->seek(static_cast<int64_t>(std::streamoff(pos)), 0) < 0) return pos_type(kInvalid);
  // The position carries the conversion state to resume with.
  state_ = end_state_ = pos.state();
  return pos;
}

// By the stream's convention -1 promises no input and 0 leaves it open.
std::streamsize BasicFileBuf::showmanyc() {
  if (!is_open() || output_mode_ || error_mode_) return -1;
  if (putback_mode_) return egptr() - gptr();
  if (!constant_width_) return 0;
  const int64_t size = static_cast<int64_t>(file_->size());
  const int64_t at = file_->seek(0, 1);
  if (at < 0 || size - at <= 0) return 0;
  return static_cast<std::streamsize>(size - at);
}

int BasicFileBuf::sync() {
  if (!output_mode_) return 0;
  return traits_type::eq_int_type(overflow(traits_type::eof()), traits_type::eof()) ? -1 : 0;
}

}  // namespace io
}  // namespace quern
