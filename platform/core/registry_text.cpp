// The hive's file form; see platform/registry.h.
#include <cstdio>
#include <cstring>

#include "core/registry_hive.h"
#include "win32/registry.h"

namespace platform {
namespace registry {

namespace {

const char kRootName[] = "HKEY_CURRENT_USER";

// Half of a surrogate pair has no UTF-8 form of its own, so escape_ uses these two tests to tell a
// real pair from a stray half.
bool is_high_(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void put_unit_escape_(std::string& out, char16_t c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
  out += buf;
}

// UTF-8 with the escapes of the quoted form; every UTF-16 unit comes back as it was.
std::string escape_(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    switch (c) {
      case u'\\': out += "\\\\"; continue;
      case u'"': out += "\\\""; continue;
      // The reader takes a single character after the backslash, so a zero unit followed by the
      // digit 5 is written \05 and comes back as those same two units.
      case 0: out += "\\0"; continue;
      case u'\n': out += "\\n"; continue;
      case u'\r': out += "\\r"; continue;
      case u'\t': out += "\\t"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) {
      put_unit_escape_(out, c);
    } else if (is_high_(c) && i + 1 < s.size() && is_low_(s[i + 1])) {
      // Both halves must be converted together to give one UTF-8 sequence; the extra step of i
      // then keeps the low half from being written again as a stray.
      out += utf16_to_utf8(s.substr(i, 2));
      ++i;
    } else if (is_high_(c) || is_low_(c)) {
      put_unit_escape_(out, c);
    } else {
      out += utf16_to_utf8(std::u16string(1, c));
    }
  }
  return out;
}

void put_hex_bytes_(std::string& out, const std::vector<uint8_t>& data) {
  char buf[4];
  for (size_t i = 0; i < data.size(); ++i) {
    // The comma goes before each byte but the first, so bytes 1 and 171 give 01,ab; four chars
    // hold the comma, two digits and the terminator.
    std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", data[i]);
    out += buf;
  }
}

// The short forms are used only when the data fits them exactly. A REG_DWORD that is not four
// bytes, or a REG_SZ with an odd byte count, falls through to hex(type), which keeps both type and
// bytes.
std::string value_text_(const Value& v) {
  std::string out;
  if (v.type == REG_DWORD && v.data.size() == 4) {
    // Lowest byte first: bytes 01 02 00 00 become dword:00000201. The top byte is widened to
    // unsigned before its shift, as a set high bit would not fit an int.
    uint32_t d = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (uint32_t(v.data[3]) << 24);
    char buf[16];
    std::snprintf(buf, sizeof buf, "dword:%08x", d);
    return buf;
  }
  if (v.type == REG_SZ && v.data.size() % 2 == 0) {
    std::u16string units;
    // A terminating zero in the data is kept as a unit and written as \0, so strings stored with
    // and without one stay different after a reload.
    for (size_t i = 0; i < v.data.size(); i += 2)
      units.push_back(static_cast<char16_t>(v.data[i] | (v.data[i + 1] << 8)));
    return "\"" + escape_(units) + "\"";
  }
  if (v.type == REG_BINARY) {
    out = "hex:";
  } else {
    char buf[24];
    std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.type));
    out = buf;
  }
  put_hex_bytes_(out, v.data);
  return out;
}

// Reading.

int hex_digit_(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text starting at the opening quote; pos ends after the closing one.
bool read_quoted_(const std::string& line, size_t& pos, std::u16string* out) {
  if (pos >= line.size() || line[pos] != '"') return false;
  ++pos;
  out->clear();
  // Plain bytes gather here and are converted only at an escape or the closing quote, since
  // converting byte by byte would break a multi-byte UTF-8 character.
  std::string run;
  while (pos < line.size()) {
    char c = line[pos++];
    if (c == '"') {
      *out += utf8_to_utf16(run);
      return true;
    }
    if (c != '\\') {
      run += c;
      continue;
    }
    *out += utf8_to_utf16(run);
    run.clear();
    if (pos >= line.size()) return false;
    char e = line[pos++];
    switch (e) {
      case '\\': out->push_back(u'\\'); break;
      case '"': out->push_back(u'"'); break;
      case '0': out->push_back(0); break;
      case 'n': out->push_back(u'\n'); break;
      case 'r': out->push_back(u'\r'); break;
      case 't': out->push_back(u'\t'); break;
      case 'u': {
        if (pos + 4 > line.size()) return false;
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
          int d = hex_digit_(line[pos++]);
          if (d < 0) return false;
          v = v * 16 + d;
        }
        // The unit goes in as it is, without a pairing check, which lets a stray surrogate written
        // by escape_ return unchanged.
        out->push_back(static_cast<char16_t>(v));
        break;
      }
      default: return false;
    }
  }
  return false;
}

bool read_hex_bytes_(const std::string& s, size_t pos, std::vector<uint8_t>* out) {
  out->clear();
  while (pos < s.size() && s[pos] == ' ') ++pos;
  // An empty list is valid and means a value with no data. After a comma, though, another byte
  // must follow: "01," fails at the length check below.
  if (pos == s.size()) return true;
  for (;;) {
    while (pos < s.size() && s[pos] == ' ') ++pos;
    if (pos + 2 > s.size()) return false;
    int hi = hex_digit_(s[pos]), lo = hex_digit_(s[pos + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<uint8_t>(hi * 16 + lo));
    pos += 2;
    while (pos < s.size() && s[pos] == ' ') ++pos;
    if (pos == s.size()) return true;
    if (s[pos++] != ',') return false;
  }
}

bool only_blanks_(const std::string& s, size_t pos) {
  for (; pos < s.size(); ++pos)
    if (s[pos] != ' ' && s[pos] != '\t') return false;
  return true;
}

// The line must not be empty, as its first character is read unchecked; from_text skips blank
// lines first. On failure v may be partly filled, so the caller must drop it.
bool read_value_(const std::string& line, Value* v) {
  size_t pos = 0;
  if (line[0] == '@') {
    v->name.clear();
    pos = 1;
  } else if (!read_quoted_(line, pos, &v->name)) {
    return false;
  }
  if (pos >= line.size() || line[pos] != '=') return false;
  ++pos;
  std::string rest = line.substr(pos);
  if (rest.compare(0, 6, "dword:") == 0) {
    size_t i = 6;
    uint32_t d = 0;
    int digits = 0;
    // Stops after eight digits, all that 32 bits hold; a ninth is left for only_blanks_ to refuse.
    // Fewer are accepted: dword:1f gives bytes 1f 00 00 00.
    for (; i < rest.size() && hex_digit_(rest[i]) >= 0 && digits < 8; ++i, ++digits)
      d = d * 16 + hex_digit_(rest[i]);
    if (digits == 0 || !only_blanks_(rest, i)) return false;
    v->type = REG_DWORD;
    v->data = {uint8_t(d), uint8_t(d >> 8), uint8_t(d >> 16), uint8_t(d >> 24)};
    return true;
  }
  if (!rest.empty() && rest[0] == '"') {
    size_t i = 0;
    std::u16string text;
    if (!read_quoted_(rest, i, &text) || !only_blanks_(rest, i)) return false;
    v->type = REG_SZ;
    v->data.clear();
    for (char16_t c : text) {
      v->data.push_back(static_cast<uint8_t>(c & 0xFF));
      v->data.push_back(static_cast<uint8_t>(c >> 8));
    }
    return true;
  }
  if (rest.compare(0, 4, "hex:") == 0) {
    v->type = REG_BINARY;
    return read_hex_bytes_(rest, 4, &v->data);
  }
  if (rest.compare(0, 4, "hex(") == 0) {
    // The type's digits run from index 4 up to close, so a limit of 12 allows at most eight and t
    // cannot overflow. In hex(7): close is 5.
    size_t close = rest.find("):", 4);
    if (close == std::string::npos || close == 4 || close > 12) return false;
    uint32_t t = 0;
    for (size_t i = 4; i < close; ++i) {
      int d = hex_digit_(rest[i]);
      if (d < 0) return false;
      t = t * 16 + d;
    }
    v->type = t;
    return read_hex_bytes_(rest, close + 2, &v->data);
  }
  return false;
}

// "[HKEY_CURRENT_USER\a\b]": false for a malformed line; *ours false for another root.
bool read_section_(const std::string& line, std::vector<std::u16string>* spelling, bool* ours) {
  // The last bracket ends the section, as a key name may itself contain one:
  // [HKEY_CURRENT_USER\a]b] names the key a]b.
  size_t close = line.rfind(']');
  if (close == std::string::npos || !only_blanks_(line, close + 1)) return false;
  std::string inner = line.substr(1, close - 1);
  size_t cut = inner.find('\\');
  std::string root = inner.substr(0, cut);
  *ours = root.size() == std::strlen(kRootName) && cp1251_iequal(root, kRootName);
  spelling->clear();
  // Another root is a well-formed line, so it answers true with *ours false and its path is not
  // looked at. Our root alone leaves spelling empty, which means the root key.
  if (!*ours || cut == std::string::npos) return true;
  size_t start = cut + 1;
  for (;;) {
    size_t end = inner.find('\\', start);
    std::string part = inner.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A doubled or trailing backslash gives an empty component and makes the whole line malformed.
    if (part.empty()) return false;
    spelling->push_back(utf8_to_utf16(part));
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

}  // namespace

std::string Hive::to_text() const {
  std::string out = "; Fernhollow platform registry: UTF-8, one section per key.\n";
  for (const auto& entry : keys_) {
    const Key& key = entry.second;
    // Only a root without values is left out. Other keys get their section even when empty, since
    // that line is all that records their existence.
    if (entry.first.empty() && key.values.empty()) continue;
    out += "\n[";
    out += kRootName;
    for (const std::u16string& name : key.spelling) out += "\\" + utf16_to_utf8(name);
    out += "]\n";
    for (const auto& named : key.values) {
      const Value& v = named.second;
      out += v.name.empty() ? "@" : "\"" + escape_(v.name) + "\"";
      out += "=" + value_text_(v) + "\n";
    }
  }
  return out;
}

Hive Hive::from_text(const std::string& text, int* bad_lines) {
  Hive hive;
  int bad = 0;
  // The section that value lines go to. It is null before the first section and after a malformed
  // or foreign one.
  Key* key = nullptr;
  size_t pos = 0;
  // A UTF-8 byte order mark would otherwise become part of the first line and make it unreadable.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == ';') continue;
    line.erase(0, first);
    if (line[0] == '[') {
      std::vector<std::u16string> spelling;
      bool ours = false;
      // Cleared before the header is read, so that values under a refused section do not land in
      // the one before it.
      key = nullptr;
      if (!read_section_(line, &spelling, &ours)) {
        ++bad;
      } else if (ours) {
        hive.create(spelling, &key);
      }
      continue;
    }
    Value v;
    if (!read_value_(line, &v)) {
      ++bad;
      continue;
    }
    // Comes after the parse, so a malformed value counts as bad even where no section takes it,
    // while a well-formed one there is dropped uncounted.
    if (!key) continue;
    std::u16string folded = fold_name(v.name);
    auto it = key->values.find(folded);
    // For a repeated name the later data and type win but the first spelling stays: Width=1 then
    // WIDTH=2 leaves one value, Width, holding 2. A repeated section likewise adds to the key
    // already made.
    if (it != key->values.end()) v.name = it->second.name;
    key->values[folded] = std::move(v);
  }
  if (bad_lines) *bad_lines = bad;
  return hive;
}

}  // namespace registry
}  // namespace platform
