/*
 * Converts text between windows-1251, UTF-8, UTF-16, wide strings and the raw bytes of native file
 * names, with UTF-16 as the form through which longer conversions are chained. Lossy conversions
 * put in a replacement character, while the path and escaped forms write a unit that has no
 * windows-1251 byte as a mark and four hex digits. The shown_ functions and native_from_path_name
 * read those escapes back. Case changes work on UTF-16 units, and the windows-1251 case functions
 * go through them.
 */
#include "platform/text.h"

#include <array>
#include <cstdint>
#include <type_traits>

namespace platform {

namespace {

// Bytes 0x80-0xBF; 0xC0-0xFF are U+0410-U+044F in order.
constexpr char16_t kHighHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// UTF-16 unit -> byte of the upper half (0: no form), built once from the table above.
const std::array<uint8_t, 0x10000>& reverse_table() {
  // No byte from 0x80 up is 0, so an entry left at 0 can mean "no form". With 65,536 entries, a
  // char16_t can index the table without a range check.
  static const std::array<uint8_t, 0x10000> table = [] {
    std::array<uint8_t, 0x10000> t{};
    for (int b = 0x80; b < 256; ++b) t[cp1251_char_to_utf16(static_cast<unsigned char>(b))] = static_cast<uint8_t>(b);
    return t;
  }();
  return table;
}

bool is_high_surrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Picks the shortest form by range, with six bits in each trailing byte: U+0416 gives 0xC0 | 0x10
// = 0xD0 and 0x80 | 0x16 = 0x96. Surrogates aren't checked here; the callers pass values from
// next_code_point or the windows-1251 mapping, which yield none.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void append_utf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    // Leaves 20 bits, split ten and ten: U+1F600 becomes 0xF600, then 0xD800 | 0x3D = 0xD83D and
    // 0xDC00 | 0x200 = 0xDE00.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 | (cp >> 10));
    out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
  }
}

// Decodes one code point at text[i], advancing i; returns -1 for a malformed sequence, after
// which i stands past the bytes that belonged to it.
long decode_utf8(std::string_view text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char b0 = byte(i++);
  if (b0 < 0x80) return b0;
  int extra;
  char32_t cp;
  // Smallest code point that needs this length. Anything below it is an overlong form: C0 AF
  // decodes to 0x2F, under 0x80, and is rejected.
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    return -1;
  }
  for (int k = 0; k < extra; ++k) {
    // i stays on the byte that broke the sequence, so the next call decodes that byte afresh.
    if (i >= text.size() || (byte(i) & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (byte(i++) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || is_high_surrogate(cp) || is_low_surrogate(cp)) return -1;
  return static_cast<long>(cp);
}

// Reads one code point from UTF-16 units; a lone surrogate gives U+FFFD.
template <class Units>
char32_t next_code_point(const Units& text, size_t& i) {
  char32_t u = static_cast<char32_t>(text[i++]);
  if (u > 0xFFFF) return u <= 0x10FFFF ? u : kUnicodeReplacement;
  if (is_high_surrogate(u)) {
    // The next unit is consumed only if it completes the pair; otherwise it is read by itself on
    // the next call.
    if (i < text.size() && is_low_surrogate(static_cast<char32_t>(text[i]))) {
      char32_t lo = static_cast<char32_t>(text[i++]);
      // 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      return 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
    }
    return kUnicodeReplacement;
  }
  if (is_low_surrogate(u)) return kUnicodeReplacement;
  return u;
}

// The mark and four hex digits.
constexpr size_t kEscapeLength = 5;

// The encoders write upper-case digits only.
int hex_value(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

template <class Text>
char32_t unit_at(const Text& text, size_t i) {
  // Passing through the unsigned type keeps a char of 0x98 at 0x98; where char is signed, a direct
  // cast would give 0xFFFFFF98 and the mark would not be recognised.
  return static_cast<char32_t>(static_cast<std::make_unsigned_t<typename Text::value_type>>(text[i]));
}

void append_escape(std::string& out, char16_t unit) {
  static const char kDigits[] = "0123456789ABCDEF";
  out += kCp1251Escape;
  // Always four digits, highest first, because escaped_unit reads exactly four in that order.
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(unit >> shift) & 0xF];
}

// What a name on the disk may hold but a path of the layer cannot hold as it is.
bool is_path_special(char16_t u) {
  // 0x98 is in the list because it opens an escape; left bare in a name, it could be read back as
  // the start of one.
  return u < 32 || u == u'\\' || u == u':' || u == u'*' || u == u'?' || u == u'"' || u == u'<' || u == u'>' ||
         u == u'|' || u == 0x98;
}

// Whether an encoder ever writes the unit as an escape. NUL and "/" are in no name, and a unit
// with a byte of its own is written as that byte: read back, an escape of them would hand the
// kernel a name other than the one its caller checked ("..", a separator, a cut).
bool is_escaped_by_encoder(long unit) {
  if (unit == 0 || unit == u'/') return false;
  const char16_t u = static_cast<char16_t>(unit);
  return is_path_special(u) || utf16_char_to_cp1251(u) < 0;
}

// The unit an escape at text[i] stands for (narrow text or UTF-16 alike), or -1 for none there:
// only an escape as the encoders write it is read back; anything else stays what it is.
template <class Text>
long escaped_unit(const Text& text, size_t i) {
  // An escape cut short by the end of the text stays literal.
  if (i + kEscapeLength > text.size() || unit_at(text, i) != 0x98) return -1;
  long unit = 0;
  for (size_t k = 1; k < kEscapeLength; ++k) {
    const int h = hex_value(unit_at(text, i + k));
    if (h < 0) return -1;
    // The digits 4E2D build up as 4, 78, 1250 and 20013, which is 0x4E2D.
    unit = unit * 16 + h;
  }
  // The digits 0041 would stand for "A", which has a byte of its own, so such a sequence is left
  // as five ordinary units.
  return is_escaped_by_encoder(unit) ? unit : -1;
}

// Each unit as its windows-1251 byte, or as an escape where it has none or `escape` asks for one.
template <class Escape>
std::string escaped_(std::u16string_view units, Escape escape) {
  std::string out;
  out.reserve(units.size());
  for (char16_t unit : units) {
    // The predicate is asked first, so a character that has a byte, such as ":" in a path, can
    // still be forced into the long form.
    const int b = escape(unit) ? -1 : utf16_char_to_cp1251(unit);
    if (b >= 0) {
      out += static_cast<char>(b);
    } else {
      append_escape(out, unit);
    }
  }
  return out;
}

}  // namespace

char16_t cp1251_char_to_utf16(unsigned char byte) {
  if (byte < 0x80) return byte;
  // 0xC6 gives 0x0410 + 6 = 0x0416.
  if (byte >= 0xC0) return static_cast<char16_t>(0x0410 + (byte - 0xC0));
  return kHighHalf[byte - 0x80];
}

int utf16_char_to_cp1251(char16_t unit) {
  // ASCII must be answered here: the table is filled only from byte 0x80 up and would report these
  // units as having no form.
  if (unit < 0x80) return unit;
  uint8_t v = reverse_table()[unit];
  return v == 0 ? -1 : v;
}

std::u16string cp1251_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char c : text) out += cp1251_char_to_utf16(static_cast<unsigned char>(c));
  return out;
}

std::string utf16_to_cp1251(std::u16string_view text, bool* replaced, char replacement) {
  std::string out;
  out.reserve(text.size());
  bool any = false;
  for (size_t i = 0; i < text.size();) {
    char32_t cp = next_code_point(text, i);
    // A code point above 0xFFFF must not be narrowed, as the cut value could match an unrelated
    // character. A surrogate pair counts as one code point and gives one replacement.
    int b = cp <= 0xFFFF ? utf16_char_to_cp1251(static_cast<char16_t>(cp)) : -1;
    if (b < 0) {
      any = true;
      out += replacement;
    } else {
      out += static_cast<char>(b);
    }
  }
  if (replaced) *replaced = any;
  return out;
}

// Leaves path characters such as ":" as they are, unlike cp1251_path_from_native; only 0x98 and
// units without a byte are escaped.
std::string escaped_cp1251(std::u16string_view text) {
  return escaped_(text, [](char16_t unit) { return unit == 0x98; });
}

std::string utf16_to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) append_utf8(out, next_code_point(text, i));
  return out;
}

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    long cp = decode_utf8(text, i);
    // One U+FFFD stands for a whole malformed sequence: E2 82 followed by "A" gives U+FFFD and
    // then "A".
    append_utf16(out, cp < 0 ? kUnicodeReplacement : static_cast<char32_t>(cp));
  }
  return out;
}

bool is_valid_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (decode_utf8(text, i) < 0) return false;
  }
  return true;
}

std::string cp1251_to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) append_utf8(out, cp1251_char_to_utf16(static_cast<unsigned char>(c)));
  return out;
}

// Malformed input also sets replaced, because it arrives as U+FFFD, which has no windows-1251
// byte.
std::string utf8_to_cp1251(std::string_view text, bool* replaced) {
  return utf16_to_cp1251(utf8_to_utf16(text), replaced);
}

namespace {

// Goes over the text once and never rescans its output, so units that come out of an escape can't
// combine into a new one.
std::u16string all_escapes_read(std::u16string_view text) {
  std::u16string units;
  units.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const long unit = escaped_unit(text, i);
    if (unit >= 0) {
      units += static_cast<char16_t>(unit);
      i += kEscapeLength;
    } else {
      units += text[i++];
    }
  }
  return units;
}

}  // namespace

std::string shown_utf8(std::u16string_view text) { return utf16_to_utf8(all_escapes_read(text)); }

// Byte 0x98 maps to unit 0x0098 and the digits to themselves, so escapes survive this step and are
// read in UTF-16.
std::string shown_utf8(std::string_view cp1251) { return shown_utf8(cp1251_to_utf16(cp1251)); }

std::u16string shown_utf16(std::u16string_view text) {
  // Through UTF-8: a lone surrogate becomes U+FFFD, which a font can show.
  return utf8_to_utf16(shown_utf8(text));
}

std::u16string shown_utf16(std::string_view cp1251) { return shown_utf16(cp1251_to_utf16(cp1251)); }

std::u16string native_to_utf16(std::string_view native) {
  std::u16string out;
  out.reserve(native.size());
  for (size_t i = 0; i < native.size();) {
    const size_t start = i;
    const long cp = decode_utf8(native, i);
    if (cp >= 0) {
      append_utf16(out, static_cast<char32_t>(cp));
    } else {
      // Byte by byte: the next byte may start a good sequence.
      i = start + 1;
      // A byte that fails to decode is 0x80 or above, so it lands in 0xDC80-0xDCFF; 0xFF becomes
      // 0xDCFF. Valid UTF-8 never yields a lone low surrogate, so the two can't be confused.
      out += static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(native[start]));
    }
  }
  return out;
}

std::string utf16_to_native(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char16_t u = text[i];
    // Only a lone unit is seen here, since next_code_point consumes both halves of a pair at once.
    if (u >= 0xDC80 && u <= 0xDCFF) {
      out += static_cast<char>(u - 0xDC00);
      ++i;
      continue;
    }
    append_utf8(out, next_code_point(text, i));
  }
  return out;
}

std::string cp1251_path_from_native(std::string_view native) {
  // Undecodable bytes come in as lone surrogates, which have no windows-1251 byte, so 0xFF ends up
  // as an escape with the digits DCFF.
  return escaped_(native_to_utf16(native), is_path_special);
}

std::u16string utf16_path_from_native(std::string_view native) {
  return cp1251_to_utf16(cp1251_path_from_native(native));
}

// Escapes are read before the units are encoded, because the halves of a surrogate pair were
// escaped separately and must stand side by side again to form one code point.
std::string native_from_path_name(std::u16string_view name) { return utf16_to_native(all_escapes_read(name)); }

std::u16string wide_to_utf16(std::wstring_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    char32_t u = static_cast<char32_t>(c);
    // Values above 0xFFFF become a surrogate pair.
    append_utf16(out, u <= 0x10FFFF ? u : kUnicodeReplacement);
  }
  return out;
}

std::wstring utf16_to_wide(std::u16string_view text) {
  // Copies unit by unit, so a surrogate pair stays as two wide characters, which wide_to_utf16
  // passes back unchanged.
  return std::wstring(text.begin(), text.end());
}

std::wstring cp1251_to_wide(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (char c : text) out += static_cast<wchar_t>(cp1251_char_to_utf16(static_cast<unsigned char>(c)));
  return out;
}

std::string wide_to_cp1251(std::wstring_view text, bool* replaced) {
  return utf16_to_cp1251(wide_to_utf16(text), replaced);
}

std::wstring utf8_to_wide(std::string_view text) { return utf16_to_wide(utf8_to_utf16(text)); }

std::string wide_to_utf8(std::wstring_view text) { return utf16_to_utf8(wide_to_utf16(text)); }

char16_t utf16_fold(char16_t u) {
  if (u >= u'a' && u <= u'z') return static_cast<char16_t>(u - 0x20);
  if (u >= 0x0430 && u <= 0x044F) return static_cast<char16_t>(u - 0x20);
  // This row lies 0x50 above its capitals, not 0x20: 0x0451 - 0x50 = 0x0401.
  if (u >= 0x0450 && u <= 0x045F) return static_cast<char16_t>(u - 0x50);
  if (u == 0x0491) return 0x0490;
  return u;
}

std::u16string utf16_fold(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& u : out) u = utf16_fold(u);
  return out;
}

namespace {
// Reverses utf16_fold range by range and leaves other units alone.
char16_t utf16_unfold(char16_t u) {
  if (u >= u'A' && u <= u'Z') return static_cast<char16_t>(u + 0x20);
  if (u >= 0x0410 && u <= 0x042F) return static_cast<char16_t>(u + 0x20);
  if (u >= 0x0400 && u <= 0x040F) return static_cast<char16_t>(u + 0x50);
  if (u == 0x0490) return 0x0491;
  return u;
}
}  // namespace

unsigned char cp1251_upper(unsigned char c) {
  // The cast would hide a -1, but none arises: each windows-1251 letter that the fold changes has
  // a capital with its own byte.
  return static_cast<unsigned char>(utf16_char_to_cp1251(utf16_fold(cp1251_char_to_utf16(c))));
}

unsigned char cp1251_lower(unsigned char c) {
  return static_cast<unsigned char>(utf16_char_to_cp1251(utf16_unfold(cp1251_char_to_utf16(c))));
}

std::string cp1251_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(cp1251_upper(static_cast<unsigned char>(c)));
  return out;
}

std::string cp1251_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(cp1251_lower(static_cast<unsigned char>(c)));
  return out;
}

bool cp1251_iequal(std::string_view a, std::string_view b) {
  // Folding keeps one byte per letter, so texts of different length can't be equal.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (cp1251_upper(static_cast<unsigned char>(a[i])) != cp1251_upper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace platform
