#pragma once
// Shared by the animation tests: records typed by hand as hex, streams over them, and a
// controller that notes its updates.
#include <cctype>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

#include "animation/controlled_obj.h"
#include "animation/controller.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"

namespace anim_test {

// Bytes typed as hex pairs; blanks and '|' only separate fields for the reader.
inline std::string hex(const char* text) {
  std::string bytes;
  int high = -1;
  for (const char* p = text; *p; ++p) {
    if (*p == ' ' || *p == '|' || *p == '\n') continue;
    if (!std::isxdigit(static_cast<unsigned char>(*p))) throw std::invalid_argument(text);
    const int nibble = std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : std::toupper(*p) - 'A' + 10;
    if (high < 0) {
      high = nibble;
    } else {
      bytes += static_cast<char>(high * 16 + nibble);
      high = -1;
    }
  }
  if (high >= 0) throw std::invalid_argument(text);
  return bytes;
}

// A 32-bit word as its four little-endian bytes (lengths the reader must not have to count).
inline std::string word(uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

// An object record whose class is named for the first time in the stream: marker, identity,
// reserved word, the new name, and the body with its length.
inline std::string object_record(uint32_t key, const std::string& class_name, const std::string& body) {
  return hex("01FFFFFF") + word(key) + hex("00000000 00000000") + word(static_cast<uint32_t>(class_name.size())) +
         class_name + word(static_cast<uint32_t>(body.size())) + body;
}

// An object record of a class the stream named before, by the id it gave the name.
inline std::string object_record(uint32_t key, uint32_t class_id, const std::string& body) {
  return hex("01FFFFFF") + word(key) + hex("00000000") + word(class_id) + word(static_cast<uint32_t>(body.size())) +
         body;
}

// A pointer's count block (stored count 0). `long_id` 0 introduces the class "long"; otherwise
// it is the id the stream gave that name before.
inline std::string count_block(uint32_t key, uint32_t long_id = 0) {
  const std::string factory = long_id ? word(long_id) : hex("00000000 04000000") + "long";
  return hex("01FFFFFF") + word(key) + hex("00000000") + factory + hex("04000000 00000000");
}

// A controller's own record: version 0xFF02, enabled, not finished, the null slot, repeat over
// [0, +inf), offset 0, speed 1.
inline std::string controller_head() {
  return hex("02 FF | 01 | 00 | 00 00 00 00 | 01 00 00 00 | 00 00 00 00 | 00 00 80 7F | 00 00 00 00 | 00 00 80 3F");
}

// A null pointer: a null object record and a null count block.
inline std::string null_ptr() { return hex("01FFFFFF 00000000 00000000 | 01FFFFFF 00000000 00000000"); }

// A transformation controller's defaults and base matrix: position 0, no rotation, scale 1 and
// the identity.
inline std::string identity_pose() {
  return hex("00000000 00000000 00000000 | 00000000 00000000 00000000 00000000 | 0000803F 0000803F 0000803F |"
             " 0000803F 00000000 00000000 00000000 | 00000000 0000803F 00000000 00000000 |"
             " 00000000 00000000 0000803F 00000000 | 00000000 00000000 00000000 0000803F");
}

// A transformation controller record without tracks over the identity pose.
inline std::string plain_transform() {
  return controller_head() + hex("02FFFFFF") + null_ptr() + null_ptr() + null_ptr() + identity_pose();
}

// An input stream with its own buffer.
struct Input {
  explicit Input(const std::string& bytes) : buffer(bytes, std::ios::in | std::ios::binary), stream(&buffer) {}
  // How many bytes are left unread.
  size_t left() { return static_cast<size_t>(buffer.in_avail()); }

  std::stringbuf buffer;
  quern::io::IStream stream;
};

// Whether a read left the stream failed.
inline bool failed(const quern::io::Stream& stream) { return (stream.state() & quern::io::Stream::fail) != 0; }
inline bool failed(const Input& in) { return failed(in.stream); }

struct Output {
  Output() : buffer(std::ios::out | std::ios::binary), stream(&buffer) {}
  std::string bytes() const { return buffer.str(); }

  std::stringbuf buffer;
  quern::io::OStream stream;
};

// Notes what its updates saw. Registered as "class anim_test::Probe", with copies.
class Probe : public quern::g::Controller {
 public:
  void update(float time) override {
    if (!enabled()) return;
    last_time = evaluate(time);
    last_target = target();
    ++updates;
  }

  float last_time = -1;
  quern::g::ControlledObj* last_target = nullptr;
  int updates = 0;
};

extern const char kProbeName[];

}  // namespace anim_test
