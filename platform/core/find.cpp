#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/fs_internal.h"
#include "platform/text.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace {

namespace detail = platform::fs::detail;

// The DOS wildcards a search mask is translated into, as Windows does before matching.
constexpr char16_t kDosStar = 0xF001;  // "*" before ".": anything up to the name's last dot
constexpr char16_t kDosQm = 0xF002;    // "?" before "." or at the end: one character, or none there
constexpr char16_t kDosDot = 0xF003;   // "." before a wildcard or at the end: a dot, or the name's end

std::u16string translate_mask(std::u16string mask) {
  if (mask == u"*.*") return u"*";
  for (size_t i = 0; i < mask.size(); ++i) {
    const char16_t next = i + 1 < mask.size() ? mask[i + 1] : 0;
    if (mask[i] == u'*' && next == u'.') {
      mask[i] = kDosStar;
    } else if (mask[i] == u'.' && (next == 0 || next == u'*' || next == u'?')) {
      mask[i] = kDosDot;
    }
  }
  // A "?" run that ends at a dot or at the end may also match nothing there.
  for (size_t i = mask.size(); i-- > 0;) {
    if (mask[i] != u'?') continue;
    const char16_t next = i + 1 < mask.size() ? mask[i + 1] : 0;
    if (next == 0 || next == u'.' || next == kDosDot || next == kDosQm) mask[i] = kDosQm;
  }
  for (char16_t& c : mask) c = platform::utf16_fold(c);
  return mask;
}

class Matcher {
 public:
  Matcher(const std::u16string& mask, const std::u16string& name)
      : mask_(mask), name_(platform::utf16_fold(name)), memo_((mask.size() + 1) * (name_.size() + 1), -1) {
    const size_t dot = name_.find_last_of(u'.');
    last_dot_ = dot == std::u16string::npos ? name_.size() : dot;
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
    const char16_t c = mask_[p];
    const bool at_end = n == name_.size();
    switch (c) {
      case u'*':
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
      case u'?': return !at_end && match_(p + 1, n + 1);
      case kDosQm:
        if (at_end || name_[n] == u'.') return match_(p + 1, n);
        return match_(p + 1, n + 1);
      case kDosDot:
        if (at_end) return match_(p + 1, n);
        return name_[n] == u'.' && match_(p + 1, n + 1);
      default: return !at_end && name_[n] == c && match_(p + 1, n + 1);
    }
  }

  const std::u16string& mask_;
  std::u16string name_;
  std::vector<signed char> memo_;
  size_t last_dot_;
};

class SearchObject : public platform::KernelObject {
 public:
  std::vector<WIN32_FIND_DATAA> results;
  size_t next = 0;
};

struct Found {
  std::u16string key;  // folded, for the order
  std::string name;    // on disk
};

WIN32_FIND_DATAA describe(const std::string& dir, const std::string& name) {
  WIN32_FIND_DATAA d;
  std::memset(&d, 0, sizeof d);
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
  const std::string narrow = platform::cp1251_path_from_native(name);
  std::strncpy(d.cFileName, narrow.c_str(), MAX_PATH - 1);
  return d;
}

bool is_bad_mask_char(char16_t c) { return c < 32 || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u':'; }

}  // namespace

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

  const std::u16string mask = translate_mask(raw_mask);
  std::vector<Found> found;
  DIR* d = ::opendir(dir.native.c_str());
  if (!d) {
    detail::fail_errno(errno);
    return INVALID_HANDLE_VALUE;
  }
  while (struct dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    std::u16string wide = platform::utf16_path_from_native(name);
    if (!Matcher(mask, wide).matches()) continue;
    found.push_back(Found{platform::utf16_fold(wide), std::move(name)});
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
  for (const Found& f : found) search->results.push_back(describe(dir.native, f.name));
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
