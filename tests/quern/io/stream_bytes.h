#pragma once
// Hand-made object stream bytes for the stream tests.
#include <cstdint>
#include <cstring>
#include <string>

namespace stream_bytes {

// Little-endian words and raw text, appended by hand.
class Bytes {
 public:
  Bytes& u8(uint8_t v) {
    text_ += static_cast<char>(v);
    return *this;
  }
  Bytes& u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
  Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  // The IEEE single's bits as a word.
  Bytes& f32(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return u32(bits);
  }
  Bytes& raw(const std::string& s) {
    text_ += s;
    return *this;
  }
  // Length word, then the bytes.
  Bytes& str(const std::string& s) { return u32(static_cast<uint32_t>(s.size())).raw(s); }
  Bytes& header(uint32_t flags = 2) { return raw("quern::io::Stream").u32(flags); }
  // Marker 0xFFFFFF01, key, reserved word.
  Bytes& record(uint32_t key) { return u32(0xFFFFFF01u).u32(key).u32(0); }
  // A class name introduced in the modern form.
  Bytes& new_name(const std::string& name) { return u32(0).str(name); }
  // A class name introduced (id 0) or referred to by its id.
  Bytes& factory(const std::string& name, uint32_t id) { return id ? u32(id) : new_name(name); }
  // An object record whose body is one 4-byte value, with its length.
  Bytes& int_record(uint32_t key, const std::string& name, uint32_t id, uint32_t value) {
    return record(key).factory(name, id).u32(4).u32(value);
  }
  // A shared pointer's count block: type "long", 4 bytes of content.
  Bytes& count_block(uint32_t key, uint32_t id, uint32_t content = 0) {
    return record(key).factory("long", id).u32(4).u32(content);
  }
  Bytes& append(const Bytes& other) { return raw(other.text_); }

  const std::string& str() const { return text_; }
  size_t size() const { return text_.size(); }

 private:
  std::string text_;
};

}  // namespace stream_bytes
