#pragma once
// The buffered character stream of object files: buffered input and output, putback and
// seeking over an engine file, with code conversion through the imbued locale's facet (the
// default one converts nothing).
#include <cstdint>
#include <cwchar>
#include <locale>
#include <streambuf>
#include <string>

#include "q/file.h"
#include "q/io/stream.h"

namespace quern {
namespace io {

class BasicFileBuf : public StreamBufEx {
 public:
  BasicFileBuf();
  BasicFileBuf(const BasicFileBuf&) = delete;
  BasicFileBuf& operator=(const BasicFileBuf&) = delete;
  // Writes out pending output; the file stays as it is (it is not the buffer's).
  ~BasicFileBuf() override;

  ErrorInfo* last_error() override;
  const char* name() override;

  // Works on the file from now on, without owning it; the name is what `name` answers.
  void attach(AbstractFile* file, const char* name = nullptr);
  AbstractFile* file() const { return file_; }

  // A file is attached and open.
  bool is_open() const;
  // Writes out pending output and closes the file; false when either fails or when output
  // was lost earlier. The buffer is idle afterwards and can work on the next file.
  bool close();

 protected:
  int_type overflow(int_type c) override;
  int_type pbackfail(int_type c) override;
  std::streamsize showmanyc() override;
  int_type underflow() override;
  pos_type seekoff(off_type off, std::ios_base::seekdir way, std::ios_base::openmode which) override;
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
  std::streambuf* setbuf(char* p, std::streamsize n) override;
  int sync() override;
  void imbue(const std::locale& locale) override;

 private:
  using Codecvt = std::codecvt<char, char, std::mbstate_t>;
  static const int kPutbackSize = 8;

  void take_facet_(const std::locale& locale);
  void allocate_buffers_();
  bool enter_output_();
  bool enter_input_();
  int_type refill_();
  bool write_out_(const char* begin, const char* end);
  // Output is flushed and putback given up; false when the flush fails.
  bool leave_mode_();
  void drop_input_();
  void enter_error_();
  // Bytes in the file that the unread buffered input stands for.
  int64_t unread_bytes_();
  bool moved_since_open_() const { return input_mode_ || output_mode_ || error_mode_; }

  AbstractFile* file_ = nullptr;
  std::string name_;

  bool constant_width_ = true;
  bool always_noconv_ = true;
  bool buffer_owned_ = false;
  bool input_mode_ = false;
  bool output_mode_ = false;
  bool error_mode_ = false;
  bool putback_mode_ = false;

  char* internal_ = nullptr;
  std::streamsize internal_size_ = 0;

  // Bytes as the file holds them: [external_, external_next_) converted, up to
  // external_end_ filled, external_size_ in all.
  char* external_ = nullptr;
  std::streamsize external_size_ = 0;
  char* external_next_ = nullptr;
  char* external_end_ = nullptr;

  // Before and after the external chunk the get area came from.
  std::mbstate_t state_{};
  std::mbstate_t end_state_{};

  char* saved_begin_ = nullptr;
  char* saved_next_ = nullptr;
  char* saved_end_ = nullptr;

  // Keeps the facet alive whatever locale the buffer is given later.
  std::locale facet_locale_;
  const Codecvt* codecvt_ = nullptr;
  int width_ = 1;
  int max_width_ = 1;

  char putback_[kPutbackSize];
};

// A file buffer with the engine file it works on.
class FileBuf : public BasicFileBuf {
 public:
  FileBuf();
  // Works on an already open handle; the handle stays the caller's.
  FileBuf(HANDLE handle, int mode);
  ~FileBuf() override;

  bool open(const char* path, int mode);
  File& file() { return file_; }

 private:
  File file_;
};

}  // namespace io
}  // namespace quern
