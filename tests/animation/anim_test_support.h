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

// An input stream with its own buffer.
struct Input {
  explicit Input(const std::string& bytes) : buffer(bytes, std::ios::in | std::ios::binary), stream(&buffer) {}
  // How many bytes are left unread.
  size_t left() { return static_cast<size_t>(buffer.in_avail()); }

  std::stringbuf buffer;
  quern::io::IStream stream;
};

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
