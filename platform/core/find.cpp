#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/fs_internal.h"
#include "platform/text.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace {

namespace detail = platform::fs::detail;

// A name or a mask as letters: code points as the player knows them (a pair of surrogates is one
// letter; a byte of a name that is not UTF-8 is one too), folded as the resolver folds names.
// Wildcards lie beyond every code point, so no letter of a name is taken for one.
using Letters = std::u32string;
constexpr char32_t kStar = 0x110000;     // "*": any letters
constexpr char32_t kQm = 0x110001;       // "?": one letter
// The DOS wildcards a search mask is translated into, as Windows does before matching.
constexpr char32_t kDosStar = 0x110002;  // "*" before ".": anything up to the name's last dot
constexpr char32_t kDosQm = 0x110003;    // "?" before "." or at the end: one letter, or none there
constexpr char32_t kDosDot = 0x110004;   // "." before a wildcard or at the end: a dot, or the name's end

// A surrogate pair starts at units[i].
bool is_pair(std::u16string_view units, size_t i) {
  return i + 1 < units.size() && units[i] >= 0xD800 && units[i] <= 0xDBFF && units[i + 1] >= 0xDC00 &&
         units[i + 1] <= 0xDFFF;
}

void append_letters(Letters& out, std::u16string_view units) {
  for (size_t i = 0; i < units.size(); ++i) {
    if (is_pair(units, i)) {
      out += 0x10000 + ((static_cast<char32_t>(units[i]) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else {
      out += platform::utf16_fold(units[i]);
    }
  }
}

Letters letters_of_native(const std::string& native) {
  Letters out;
  append_letters(out, platform::native_to_utf16(native));
  return out;
}

// A narrow name as the resolver reads it: its escapes read back into the letters they stand for.
Letters letters_of_narrow(std::string_view narrow) {
  return letters_of_native(platform::native_from_path_name(platform::cp1251_to_utf16(narrow)));
}

// The mask's wildcards are its own "*" and "?"; everything between them is a name's letters,
// escapes read back as the resolver reads them (an escaped "?" is the letter "?").
Letters translate_mask(std::string_view mask) {
  if (mask == "*.*") return Letters(1, kStar);
  Letters out;
  size_t start = 0;
  for (size_t i = 0; i <= mask.size(); ++i) {
    if (i < mask.size() && mask[i] != '*' && mask[i] != '?') continue;
    out += letters_of_narrow(mask.substr(start, i - start));
    if (i < mask.size()) out += mask[i] == '*' ? kStar : kQm;
    start = i + 1;
  }
  for (size_t i = 0; i < out.size(); ++i) {
    const char32_t next = i + 1 < out.size() ? out[i + 1] : 0;
    if (out[i] == kStar && next == U'.') {
      out[i] = kDosStar;
    } else if (out[i] == U'.' && (next == 0 || next == kStar || next == kQm)) {
      out[i] = kDosDot;
    }
  }
  // A "?" run that ends at a dot or at the end may also match nothing there.
  for (size_t i = out.size(); i-- > 0;) {
    if (out[i] != kQm) continue;
    const char32_t next = i + 1 < out.size() ? out[i + 1] : 0;
    if (next == 0 || next == U'.' || next == kDosDot || next == kDosQm) out[i] = kDosQm;
  }
  return out;
}

class Matcher {
 public:
  Matcher(const Letters& mask, const Letters& name)
      : mask_(mask), name_(name), memo_((mask.size() + 1) * (name.size() + 1), -1) {
    const size_t dot = name_.find_last_of(U'.');
    last_dot_ = dot == Letters::npos ? name_.size() : dot;
  }

  bool matches() { return match_(0, 0); }

 private:
  bool match_(size_t p, size_t n) {
    signed char& m = memo_[p * (name_.size() + 1) + n];
    if (m < 0) m = compute_(p, n) ? 1 : 0;
    return m == 1;
  }

  bool compute_(size_t p, size_t n) {
    if (p == mask_.size()) return n == name_.size();
    const char32_t c = mask_[p];
    const bool at_end = n == name_.size();
    switch (c) {
      case kStar:
        for (size_t k = n; k <= name_.size(); ++k) {
          if (match_(p + 1, k)) return true;
        }
        return false;
      case kDosStar: {
        // Never past the name's last dot; a name without one may be consumed whole.
        const size_t limit = n <= last_dot_ ? last_dot_ : name_.size();
        for (size_t k = n; k <= limit; ++k) {
          if (match_(p + 1, k)) return true;
        }
        return false;
      }
      case kQm: return !at_end && match_(p + 1, n + 1);
      case kDosQm:
        if (at_end || name_[n] == U'.') return match_(p + 1, n);
        return match_(p + 1, n + 1);
      case kDosDot:
        if (at_end) return match_(p + 1, n);
        return name_[n] == U'.' && match_(p + 1, n + 1);
      default: return !at_end && name_[n] == c && match_(p + 1, n + 1);
    }
  }

  const Letters& mask_;
  const Letters& name_;
  std::vector<signed char> memo_;
  size_t last_dot_;
};

class SearchObject : public platform::KernelObject {
 public:
  std::vector<WIN32_FIND_DATAA> results;
  size_t next = 0;
};

struct Found {
  Letters key;         // folded, for the order
  std::string name;    // on disk
  std::string listed;  // as handed out
};

WIN32_FIND_DATAA describe(const std::string& dir, const Found& found) {
  WIN32_FIND_DATAA d;
  std::memset(&d, 0, sizeof d);
  const std::string& name = found.name;
  const std::string native = name == "." ? dir : (name == ".." ? detail::parent_of(dir) : detail::join(dir, name));
  struct stat st;
  if (::stat(native.c_str(), &st) != 0 && ::lstat(native.c_str(), &st) != 0) std::memset(&st, 0, sizeof st);
  d.dwFileAttributes = detail::attributes_of(native, st);
  d.ftCreationTime = platform::fs::to_filetime(detail::creation_time_of(native, st));
  d.ftLastAccessTime = platform::fs::to_filetime(detail::access_time_of(st));
  d.ftLastWriteTime = platform::fs::to_filetime(detail::write_time_of(st));
  const uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  d.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  d.nFileSizeLow = static_cast<DWORD>(size);
  std::memcpy(d.cFileName, found.listed.c_str(), found.listed.size() + 1);
  return d;
}

bool is_bad_mask_char(char16_t c) { return c < 32 || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u':'; }

}  // namespace

namespace platform::fs::detail {

namespace {

constexpr size_t kLongestNativeName = 255;  // the kernel's own limit on a name's bytes
constexpr size_t kLongestKeptExtension = 32;

}  // namespace

std::string name_alias(const std::string& native) {
  // A byte takes at most an escape's five in the narrow form: most names need no look.
  if (native.size() * 5 < MAX_PATH) return std::string();
  if (cp1251_path_from_native(native).size() < MAX_PATH) return std::string();
  uint64_t hash = 14695981039346656037u;  // FNV-1a: the same name gives the same stand-in in every run
  for (const unsigned char c : native) hash = (hash ^ c) * 1099511628211u;
  char tag[18];
  std::snprintf(tag, sizeof tag, "~%016" PRIX64, hash);
  const size_t dot = native.find_last_of('.');
  std::string ext_native = dot == std::string::npos || dot == 0 ? std::string() : native.substr(dot);
  std::string ext = cp1251_path_from_native(ext_native);
  if (ext.size() > kLongestKeptExtension) {
    ext_native.clear();
    ext.clear();
  }
  // The name's first letters, whole, as many as leave the stand-in within both limits.
  const std::u16string units = native_to_utf16(native);
  std::string head, head_native;
  for (size_t i = 0; i < units.size();) {
    const size_t n = is_pair(units, i) ? 2 : 1;
    const std::string letter_native = utf16_to_native(std::u16string_view(units).substr(i, n));
    const std::string letter = cp1251_path_from_native(letter_native);
    if (head.size() + letter.size() + sizeof tag - 1 + ext.size() >= MAX_PATH ||
        head_native.size() + letter_native.size() + sizeof tag - 1 + ext_native.size() > kLongestNativeName)
      break;
    head += letter;
    head_native += letter_native;
    i += n;
  }
  return head + tag + ext;
}

}  // namespace platform::fs::detail

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  if (!pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::string_view text(pattern);
  size_t cut = text.find_last_of("\\/");
  std::string folder;
  std::string_view mask_text;
  if (cut != std::string_view::npos) {
    folder = std::string(text.substr(0, cut + 1));
    mask_text = text.substr(cut + 1);
  } else if (text.size() >= 2 && text[1] == ':') {
    folder = std::string(text.substr(0, 2));
    mask_text = text.substr(2);
  } else {
    folder = ".";
    mask_text = text;
  }
  if (mask_text.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const std::u16string raw_mask = platform::cp1251_to_utf16(mask_text);
  if (std::any_of(raw_mask.begin(), raw_mask.end(), is_bad_mask_char)) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  platform::fs::Resolved dir = platform::fs::resolve(folder, platform::fs::Intent::existing);
  struct stat st;
  if (!dir.ok() || ::stat(dir.native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(dir.error == ERROR_INVALID_NAME ? ERROR_INVALID_NAME : ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }

  const Letters mask = translate_mask(mask_text);
  std::vector<Found> found;
  DIR* d = ::opendir(dir.native.c_str());
  if (!d) {
    detail::fail_errno(errno);
    return INVALID_HANDLE_VALUE;
  }
  while (struct dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    Letters letters = letters_of_native(name);
    std::string listed = detail::name_alias(name);
    if (listed.empty()) {
      if (!Matcher(mask, letters).matches()) continue;
      listed = platform::cp1251_path_from_native(name);
    } else {
      // Found by the stand-in as by the name; but one that names another entry would open that.
      const std::string stand_in = platform::native_from_path_name(platform::cp1251_to_utf16(listed));
      struct stat taken;
      if (::lstat(detail::join(dir.native, stand_in).c_str(), &taken) == 0) continue;
      if (!Matcher(mask, letters).matches() && !Matcher(mask, letters_of_native(stand_in)).matches()) continue;
    }
    found.push_back(Found{std::move(letters), std::move(name), std::move(listed)});
  }
  ::closedir(d);
  // "." and ".." first, as Windows lists them; then the folded names, ties in byte order.
  const auto rank = [](const std::string& n) { return n == "." ? 0 : (n == ".." ? 1 : 2); };
  std::sort(found.begin(), found.end(), [&](const Found& a, const Found& b) {
    if (rank(a.name) != rank(b.name)) return rank(a.name) < rank(b.name);
    if (a.key != b.key) return a.key < b.key;
    return a.name < b.name;
  });
  if (found.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto* search = new SearchObject;
  search->results.reserve(found.size());
  for (const Found& f : found) search->results.push_back(describe(dir.native, f));
  *data = search->results[0];
  search->next = 1;
  return platform::make_handle(search);
}

BOOL FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA data) {
  SearchObject* search = platform::handle_as<SearchObject>(handle);
  if (!search || !data) {
    SetLastError(search ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (search->next >= search->results.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = search->results[search->next++];
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  SearchObject* search = platform::handle_as<SearchObject>(handle);
  if (!search) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  search->release();
  return TRUE;
}
