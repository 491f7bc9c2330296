#pragma once
// Shared by the object-stream tests: a hand-made byte builder for golden streams (never the
// writer under test), buffers with the behaviours the streams must cope with, and a few
// savable classes with their factories.
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

#include "q/io/istream.h"
#include "q/io/object.h"
#include "q/io/ostream.h"
#include "q/io/stream.h"
#include "q/log.h"
#include "quern/io/stream_bytes.h"
#include "quern/quern_test_support.h"

namespace io_test {

using stream_bytes::Bytes;


// A buffer that names itself, over a string.
class NamedBuf : public quern::io::StreamBufEx {
 public:
  explicit NamedBuf(const std::string& name, const std::string& bytes = std::string())
      : name_(name), inner_(bytes, std::ios::in | std::ios::out | std::ios::binary) {}

  quern::ErrorInfo* last_error() override { return nullptr; }
  const char* name() override { return name_.c_str(); }
  std::string str() const { return inner_.str(); }

 protected:
  std::streamsize xsgetn(char* s, std::streamsize n) override { return inner_.sgetn(s, n); }
  std::streamsize xsputn(const char* s, std::streamsize n) override { return inner_.sputn(s, n); }
  int_type underflow() override { return inner_.sgetc(); }
  int_type uflow() override { return inner_.sbumpc(); }
  int_type overflow(int_type c) override { return inner_.sputc(traits_type::to_char_type(c)); }
  pos_type seekoff(off_type off, std::ios_base::seekdir way, std::ios_base::openmode which) override {
    return inner_.pubseekoff(off, way, which);
  }

 private:
  std::string name_;
  std::stringbuf inner_;
};

// A sink that takes bytes but cannot tell where it is (a pipe, say).
class UnseekableSink : public std::streambuf {
 public:
  std::string bytes;

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    bytes.append(s, static_cast<size_t>(n));
    return n;
  }
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) bytes += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
  }
};

// A source that cannot tell or change its position; it names itself.
class UnseekableSource : public quern::io::StreamBufEx {
 public:
  explicit UnseekableSource(const std::string& bytes) : bytes_(bytes) {}
  quern::ErrorInfo* last_error() override { return nullptr; }
  const char* name() override { return "pipe"; }

 protected:
  std::streamsize xsgetn(char* s, std::streamsize n) override {
    const std::streamsize take = std::min<std::streamsize>(n, static_cast<std::streamsize>(bytes_.size() - at_));
    bytes_.copy(s, static_cast<size_t>(take), at_);
    at_ += static_cast<size_t>(take);
    return take;
  }

 private:
  std::string bytes_;
  size_t at_ = 0;
};

// Tells its position but refuses to go back to one, so lengths cannot be patched.
class NoReturnBuf : public std::stringbuf {
 public:
  NoReturnBuf() : std::stringbuf(std::ios::out | std::ios::binary) {}

 protected:
  pos_type seekoff(off_type off, std::ios_base::seekdir way, std::ios_base::openmode which) override {
    if (way == std::ios_base::beg) return pos_type(off_type(-1));
    return std::stringbuf::seekoff(off, way, which);
  }
};

// Accepts only the first `room` bytes.
class FullSink : public std::stringbuf {
 public:
  explicit FullSink(std::streamsize room) : std::stringbuf(std::ios::out | std::ios::binary), room_(room) {}

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::streamsize take = n < room_ ? n : room_;
    room_ -= take;
    return take > 0 ? std::stringbuf::xsputn(s, take) : 0;
  }

 private:
  std::streamsize room_;
};

class ThrowingBuf : public std::streambuf {
 protected:
  std::streamsize xsgetn(char*, std::streamsize) override { throw std::runtime_error("disk gone"); }
};

// The main log's text added by the action. The log opens its file at the first line written,
// so one line goes out first.
template <class F>
std::string main_log_of(F action) {
  static const bool opened = [] {
    quern::log_info.record() << "object stream tests" << std::endl;
    return true;
  }();
  (void)opened;
  return quern_test::main_log_text_of(action);
}

inline std::stringbuf input(const std::string& bytes) {
  return std::stringbuf(bytes, std::ios::in | std::ios::binary);
}

struct Seed : quern::io::Object {
  uint8_t kind = 0;

  void write(quern::io::OStream& s) const override { s << kind; }
  void read(quern::io::IStream& s) override { s >> kind; }
};

// Writes a count, a label and a seed it does not own.
struct Crate : quern::io::Object {
  int32_t count = 0;
  std::string label;
  Seed* seed = nullptr;

  void write(quern::io::OStream& s) const override {
    s << count << label;
    s.write_object(seed, false);
  }
  void read(quern::io::IStream& s) override {
    s >> count >> label;
    seed = dynamic_cast<Seed*>(s.read_object());
  }
};

// Writes eight bytes and reads back only four.
struct Shy : quern::io::Object {
  void write(quern::io::OStream& s) const override { s << int32_t{1} << int32_t{2}; }
  void read(quern::io::IStream& s) override {
    int32_t v = 0;
    s >> v;
  }
};

// Writes four bytes and reads eight.
struct Greedy : quern::io::Object {
  void write(quern::io::OStream& s) const override { s << int32_t{1}; }
  void read(quern::io::IStream& s) override {
    quern::io::int64 v = 0;
    s >> v;
  }
};

// Has no factory anywhere.
struct Ghost : quern::io::Object {
  void write(quern::io::OStream& s) const override { s << int32_t{0x60057} << uint8_t{1}; }
  void read(quern::io::IStream&) override {}
};

struct Exploding : quern::io::Object {
  void write(quern::io::OStream& s) const override {
    s << int32_t{1};
    throw std::runtime_error("boom");
  }
  void read(quern::io::IStream&) override { throw std::runtime_error("boom"); }
};

// The names the factories of the support file register.
extern const char kSeedName[];
extern const char kCrateName[];
extern const char kShyName[];
extern const char kGreedyName[];
extern const char kExplodingName[];
extern const char kGhostName[];

}  // namespace io_test
