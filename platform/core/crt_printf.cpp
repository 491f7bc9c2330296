/*
 * Formats printf-style text into char, wchar_t or char16_t buffers through one set of templates.
 * The public functions call vformat_, which runs format_ over the format string; that parses each
 * specification into a Spec, takes the argument and passes the finished text through emit_ into a
 * Sink. The Sink goes on counting past the buffer's end, and vformat_ turns that count into the
 * result. Narrow text is windows-1251, and strings and characters are converted when their width
 * differs from the format's.
 */
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>

#include "platform/crt.h"
#include "platform/text.h"

namespace platform {
namespace crt {

namespace {

// Counts every unit and stores those that fit.
template <class U>
class Sink {
 public:
  Sink(U* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {}
  // Past the capacity, or with no buffer, the unit is counted but not stored; vformat_ needs the
  // full length to tell a fit from an overflow.
  void put(U c) {
    if (buffer_ && length_ < capacity_) buffer_[length_] = c;
    ++length_;
  }
  void fill(U c, size_t n) {
    for (size_t i = 0; i < n; ++i) put(c);
  }
  size_t length() const { return length_; }

 private:
  U* buffer_;
  size_t capacity_;
  size_t length_ = 0;
};

enum class Size { kChar, kShort, kDefault, kLong, kLongLong, kPointer, kLongDouble };

struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  // -1 means no precision was given, which differs from 0: "%.0d" of 0 prints no digits, "%d"
  // prints one.
  int precision = -1;
  // For integers kLong is read as 32 bits, as a Windows long is; kLongDouble matters to
  // emit_float_ alone.
  Size size = Size::kDefault;
  bool narrow_arg = false;  // h: a narrow string or character whatever the format's width
  bool wide_arg = false;    // l or w: a wide one
};

template <class U>
constexpr bool kWideFormat = !std::is_same<U, char>::value;

// Pads and writes a body already in output units.
template <class U>
void emit_(Sink<U>& out, const Spec& s, const std::basic_string<U>& body) {
  // Width counts output units. The subtraction happens only when the width is larger, so it cannot
  // wrap. The zero flag has no effect here: "%05s" pads with spaces.
  const size_t pad = s.width > 0 && static_cast<size_t>(s.width) > body.size() ? s.width - body.size() : 0;
  if (!s.left) out.fill(U(' '), pad);
  for (U c : body) out.put(c);
  if (s.left) out.fill(U(' '), pad);
}

template <class U>
std::basic_string<U> widen_ascii_(const std::string& text) {
  std::basic_string<U> r;
  // Going through unsigned char keeps a byte above 127 from being sign-extended into a wide unit.
  for (char c : text) r.push_back(static_cast<U>(static_cast<unsigned char>(c)));
  return r;
}

// Builds the digits from the magnitude alone, then adds precision zeros, the sign or prefix and
// the width's zeros, in that order. For "%+06d" and 42 the digits are "42" and the prefix "+", so
// 6 - 1 - 2 = 3 zeros go in and the text is "+00042".
template <class U>
void emit_integer_(Sink<U>& out, const Spec& s, char conv, uint64_t magnitude, bool negative) {
  const char* digits = conv == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  const unsigned base = conv == 'o' ? 8 : (conv == 'x' || conv == 'X') ? 16 : 10;
  std::string num;
  // Zero yields no digits here; the minimum of one digit below supplies its "0" unless the
  // precision is 0.
  for (uint64_t v = magnitude; v; v /= base) num.insert(num.begin(), digits[v % base]);
  const size_t min_digits = s.precision < 0 ? 1 : static_cast<size_t>(s.precision);
  if (num.size() < min_digits) num.insert(0, min_digits - num.size(), '0');
  // The alternate octal form needs one leading zero, so none is added when precision already put
  // one there; "%#.0o" of 0 still prints "0".
  if (conv == 'o' && s.alt && (num.empty() || num[0] != '0')) num.insert(num.begin(), '0');
  std::string prefix;
  if (negative) {
    prefix = "-";
  } else if (conv == 'd' || conv == 'i') {
    if (s.plus) prefix = "+";
    else if (s.space) prefix = " ";
  }
  if ((conv == 'x' || conv == 'X') && s.alt && magnitude != 0) prefix += conv == 'X' ? "0X" : "0x";
  // Zero padding goes between the sign or prefix and the digits; precision or '-' turns it off.
  if (s.zero && !s.left && s.precision < 0 && s.width > 0 &&
      prefix.size() + num.size() < static_cast<size_t>(s.width)) {
    num.insert(0, s.width - prefix.size() - num.size(), '0');
  }
  emit_(out, s, widen_ascii_<U>(prefix + num));
}

// Writes the specification back as a narrow format and lets the C library's snprintf do the
// conversion. The result is plain ASCII in the usual locale-independent parts and is then widened
// unit by unit.
template <class U>
void emit_float_(Sink<U>& out, const Spec& s, char conv, va_list* args) {
  std::string fmt = "%";
  if (s.left) fmt += '-';
  if (s.plus) fmt += '+';
  if (s.space) fmt += ' ';
  if (s.alt) fmt += '#';
  if (s.zero) fmt += '0';
  if (s.width > 0) fmt += std::to_string(s.width);
  if (s.precision >= 0) fmt += "." + std::to_string(s.precision);
  char text[512];
  // The size picks the type taken from the argument list; reading the wrong one would also shift
  // the arguments that follow.
  if (s.size == Size::kLongDouble) {
    fmt += 'L';
    fmt += conv;
    const long double v = va_arg(*args, long double);
    std::snprintf(text, sizeof text, fmt.c_str(), v);
  } else {
    fmt += conv;
    const double v = va_arg(*args, double);
    std::snprintf(text, sizeof text, fmt.c_str(), v);
  }
  // snprintf has already applied width and flags, so an empty Spec keeps emit_ from padding a
  // second time.
  Spec plain;
  emit_(out, plain, widen_ascii_<U>(text));
}

// A string argument in output units; kind says which pointer type the caller passed.
enum class StrKind { kNarrow, kWideT, kChar16 };

// Takes one string pointer and returns its text in output units, converting between windows-1251
// and UTF-16 where the widths differ. Precision limits the units read from the source. A null
// pointer prints as "(null)", which precision cuts too: "%.3s" gives "(nu".
template <class U>
std::basic_string<U> string_arg_(StrKind kind, va_list* args, int precision) {
  static const char kNull[] = "(null)";
  std::basic_string<U> r;
  const size_t limit = precision < 0 ? SIZE_MAX : static_cast<size_t>(precision);
  auto add_unit = [&r](char16_t unit) {
    if (kWideFormat<U>) {
      r.push_back(static_cast<U>(unit));
    } else {
      // A negative result means the unit has no windows-1251 byte, and the replacement character
      // takes its place.
      const int b = utf16_char_to_cp1251(unit);
      r.push_back(static_cast<U>(b < 0 ? kCp1251Replacement : static_cast<char>(b)));
    }
  };
  auto add_byte = [&r](unsigned char byte) {
    if (kWideFormat<U>) r.push_back(static_cast<U>(cp1251_char_to_utf16(byte)));
    else r.push_back(static_cast<U>(byte));
  };
  if (kind == StrKind::kNarrow) {
    const char* p = va_arg(*args, const char*);
    if (!p) p = kNull;
    // The limit is tested before p[i] is read, so with a precision the array needs no terminator
    // within that many units.
    for (size_t i = 0; i < limit && p[i]; ++i) add_byte(static_cast<unsigned char>(p[i]));
  } else if (kind == StrKind::kWideT) {
    const wchar_t* p = va_arg(*args, const wchar_t*);
    if (!p) {
      for (size_t i = 0; i < limit && kNull[i]; ++i) add_byte(static_cast<unsigned char>(kNull[i]));
    } else {
      for (size_t i = 0; i < limit && p[i]; ++i) add_unit(static_cast<char16_t>(p[i]));
    }
  } else {
    const char16_t* p = va_arg(*args, const char16_t*);
    if (!p) {
      for (size_t i = 0; i < limit && kNull[i]; ++i) add_byte(static_cast<unsigned char>(kNull[i]));
    } else {
      for (size_t i = 0; i < limit && p[i]; ++i) add_unit(p[i]);
    }
  }
  return r;
}

// Types smaller than int arrive promoted, so they are read as int-sized and then cut down: "%hhu"
// of 300 prints 44. A long falls to the default and is read as 32 bits.
template <class U>
uint64_t unsigned_arg_(Size size, va_list* args) {
  switch (size) {
    case Size::kChar: return static_cast<unsigned char>(va_arg(*args, unsigned int));
    case Size::kShort: return static_cast<unsigned short>(va_arg(*args, unsigned int));
    case Size::kLongLong: return va_arg(*args, unsigned long long);
    case Size::kPointer: return va_arg(*args, uintptr_t);
    default: return va_arg(*args, unsigned int);
  }
}

// Same reading as unsigned_arg_, but the cut value keeps its sign: "%hd" of 40000 prints -25536.
template <class U>
int64_t signed_arg_(Size size, va_list* args) {
  switch (size) {
    case Size::kChar: return static_cast<signed char>(va_arg(*args, int));
    case Size::kShort: return static_cast<short>(va_arg(*args, int));
    case Size::kLongLong: return va_arg(*args, long long);
    case Size::kPointer: return va_arg(*args, intptr_t);
    default: return va_arg(*args, int);
  }
}

// Whether a string or character argument is narrow: h says narrow, l or w wide; otherwise the
// small letter takes the format's own width and the capital the other one.
bool narrow_kind_(const Spec& s, bool capital, bool wide_format) {
  if (s.narrow_arg) return true;
  if (s.wide_arg) return false;
  return capital ? wide_format : !wide_format;
}

// Formats into out; false on a format the run-time refuses.
template <class U>
bool format_(Sink<U>& out, const U* f, va_list* args) {
  while (*f) {
    if (*f != U('%')) {
      out.put(*f++);
      continue;
    }
    ++f;
    Spec s;
    // Flags may come in any order and may repeat; the first other character ends them.
    for (;; ++f) {
      if (*f == U('-')) s.left = true;
      else if (*f == U('+')) s.plus = true;
      else if (*f == U(' ')) s.space = true;
      else if (*f == U('#')) s.alt = true;
      else if (*f == U('0')) s.zero = true;
      else break;
    }
    if (*f == U('*')) {
      s.width = va_arg(*args, int);
      // A negative width argument means left alignment with its absolute value. INT_MIN has no
      // positive counterpart in int, so INT_MAX stands in.
      if (s.width < 0) {
        s.left = true;
        s.width = s.width == INT_MIN ? INT_MAX : -s.width;
      }
      ++f;
    } else {
      for (; *f >= U('0') && *f <= U('9'); ++f) {
        // Tested before the multiplication so that it cannot overflow: the largest value let
        // through is 214748363, and 214748363 * 10 + 9 still fits an int.
        if (s.width > (INT_MAX - 9) / 10) return false;
        s.width = s.width * 10 + static_cast<int>(*f - U('0'));
      }
    }
    if (*f == U('.')) {
      ++f;
      // A dot without digits means precision 0.
      s.precision = 0;
      if (*f == U('*')) {
        s.precision = va_arg(*args, int);
        // A negative precision argument counts as none given.
        if (s.precision < 0) s.precision = -1;
        ++f;
      } else {
        for (; *f >= U('0') && *f <= U('9'); ++f) {
          if (s.precision > (INT_MAX - 9) / 10) return false;
          s.precision = s.precision * 10 + static_cast<int>(*f - U('0'));
        }
      }
    }
    if (*f == U('h')) {
      ++f;
      // One prefix serves two uses: strings and characters look at narrow_arg, integers at size.
      s.narrow_arg = true;
      s.size = Size::kShort;
      if (*f == U('h')) {
        ++f;
        s.size = Size::kChar;
      }
    } else if (*f == U('l')) {
      ++f;
      s.wide_arg = true;
      s.size = Size::kLong;
      if (*f == U('l')) {
        ++f;
        // The second l makes this an integer size, so "%lls" follows the format's own width again.
        s.wide_arg = false;
        s.size = Size::kLongLong;
      }
    } else if (*f == U('w')) {
      ++f;
      s.wide_arg = true;
    } else if (*f == U('L')) {
      ++f;
      s.size = Size::kLongDouble;
    } else if (*f == U('j')) {
      ++f;
      s.size = Size::kLongLong;
    } else if (*f == U('z') || *f == U('t')) {
      ++f;
      s.size = Size::kPointer;
    } else if (*f == U('I')) {
      ++f;
      if (f[0] == U('6') && f[1] == U('4')) {
        f += 2;
        s.size = Size::kLongLong;
      } else if (f[0] == U('3') && f[1] == U('2')) {
        f += 2;
        s.size = Size::kLong;
      } else {
        s.size = Size::kPointer;
      }
    }
    const U conv = *f;
    // The format ended inside a specification.
    if (!conv) return false;
    ++f;
    switch (conv) {
      case U('%'):
        out.put(U('%'));
        break;
      case U('d'):
      case U('i'): {
        const int64_t v = signed_arg_<U>(s.size, args);
        // Negating in unsigned arithmetic gives the right magnitude even for the lowest int64_t,
        // whose positive value does not fit the signed type.
        const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        emit_integer_(out, s, 'd', magnitude, v < 0);
        break;
      }
      case U('u'):
      case U('o'):
      case U('x'):
      case U('X'):
        emit_integer_(out, s, static_cast<char>(conv), unsigned_arg_<U>(s.size, args), false);
        break;
      case U('p'): {
        Spec p = s;
        // Pointers print as upper-case digits at full width without a prefix, 16 digits for 8-byte
        // pointers. This replaces a precision from the format and also turns zero padding off.
        p.precision = static_cast<int>(2 * sizeof(void*));
        p.alt = false;
        emit_integer_(out, p, 'X', reinterpret_cast<uintptr_t>(va_arg(*args, void*)), false);
        break;
      }
      case U('e'):
      case U('E'):
      case U('f'):
      case U('F'):
      case U('g'):
      case U('G'):
      case U('a'):
      case U('A'):
        emit_float_(out, s, static_cast<char>(conv), args);
        break;
      case U('c'):
      case U('C'): {
        const bool narrow = narrow_kind_(s, conv == U('C'), kWideFormat<U>);
        // Characters are promoted to int when passed, so one read serves both widths and the value
        // is cut down afterwards.
        const unsigned v = va_arg(*args, unsigned int);
        std::basic_string<U> body;
        if (narrow) {
          const unsigned char b = static_cast<unsigned char>(v);
          body.push_back(kWideFormat<U> ? static_cast<U>(cp1251_char_to_utf16(b)) : static_cast<U>(b));
        } else if (kWideFormat<U>) {
          body.push_back(static_cast<U>(static_cast<char16_t>(v)));
        } else {
          const int b = utf16_char_to_cp1251(static_cast<char16_t>(v));
          body.push_back(static_cast<U>(b < 0 ? kCp1251Replacement : static_cast<char>(b)));
        }
        emit_(out, s, body);
        break;
      }
      case U('s'):
      case U('S'): {
        const bool narrow = narrow_kind_(s, conv == U('S'), kWideFormat<U>);
        StrKind kind = StrKind::kNarrow;
        // A wide string has the format's own type in the char16_t functions, and is wchar_t in the
        // char and wchar_t ones.
        if (!narrow) kind = std::is_same<U, char16_t>::value ? StrKind::kChar16 : StrKind::kWideT;
        emit_(out, s, string_arg_<U>(kind, args, s.precision));
        break;
      }
      default:
        // %n among them: writing through an argument is refused, as the run-time does.
        return false;
    }
  }
  return true;
}

// Returns the length when the text fits and -1 when it does not. With a count of 3, "ab" is stored
// with a terminator, "abc" returns 3 without one, and "abcd" returns -1 with "abc" left in the
// buffer. A null buffer with count 0 measures the text.
template <class U>
int vformat_(U* buffer, size_t count, const U* format, va_list args) {
  if (!format || (!buffer && count != 0)) return -1;
  va_list copy;
  // A va_list parameter may have decayed to a pointer, so its address is not a va_list*. The local
  // copy has the true type and leaves the caller's list where it was.
  va_copy(copy, args);
  Sink<U> out(buffer, count);
  const bool ok = format_(out, format, &copy);
  va_end(copy);
  if (!ok) {
    // A refused format leaves an empty string, unlike overflow, which keeps the units that fit.
    if (buffer && count) buffer[0] = U(0);
    return -1;
  }
  const size_t length = out.length();
  if (!buffer) return length > INT_MAX ? -1 : static_cast<int>(length);
  if (length > count || length > INT_MAX) return -1;
  if (length < count) buffer[length] = U(0);
  return static_cast<int>(length);
}

}  // namespace

int _vsnprintf(char* buffer, size_t count, const char* format, va_list args) {
  return vformat_(buffer, count, format, args);
}

int _snprintf(char* buffer, size_t count, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = vformat_(buffer, count, format, args);
  va_end(args);
  return r;
}

int _vsnwprintf(wchar_t* buffer, size_t count, const wchar_t* format, va_list args) {
  return vformat_(buffer, count, format, args);
}

int _snwprintf(wchar_t* buffer, size_t count, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = vformat_(buffer, count, format, args);
  va_end(args);
  return r;
}

int _vsnwprintf(char16_t* buffer, size_t count, const char16_t* format, va_list args) {
  return vformat_(buffer, count, format, args);
}

int _snwprintf(char16_t* buffer, size_t count, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = vformat_(buffer, count, format, args);
  va_end(args);
  return r;
}

}  // namespace crt
}  // namespace platform
