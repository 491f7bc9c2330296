/*
 * Implements the Win32 registry calls over a stored hive, reached through read_hive and
 * change_hive. A call resolves its HKEY to a Target holding a path and access rights, then finds
 * the key again inside a hive callback, which reports through a flag whether it changed anything.
 * The A and W functions share helpers: names become UTF-16 and are folded for lookup, and string
 * data is stored as UTF-16 bytes, which the A functions convert to and from windows-1251. Only
 * HKEY_CURRENT_USER has contents; the other predefined roots read as empty and refuse writes.
 */
#include "win32/registry.h"

#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/registry_store.h"
#include "platform/text.h"

namespace platform {
namespace registry {

namespace {

// An open key: where it points and what it may do. The path is re-found at every call, so a
// key deleted behind an open handle answers ERROR_KEY_DELETED.
struct OpenKey : HKEY__ {
  // Folded component names below HKEY_CURRENT_USER; empty when the handle stands for that root
  // itself.
  Path path;
  // The rights requested at opening, kept as given and checked by later calls on the handle.
  REGSAM access = 0;
};

struct Handles {
  std::mutex mutex;
  // Handles given out and not yet closed. A handle is looked up here before it is dereferenced, so
  // a closed or foreign one yields ERROR_INVALID_HANDLE.
  std::set<HKEY> open;
};

Handles& handles() {
  // Not destroyed at exit, so static destructors can still close their keys.
  static Handles* h = new Handles;
  return *h;
}

// What a handle stands for at the moment of a call.
struct Target {
  bool user = false;  // under HKEY_CURRENT_USER; the other roots are empty
  Path path;
  REGSAM access = 0;
};

bool predefined_(HKEY key) {
  return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE ||
         key == HKEY_USERS;
}

// Expects a freshly constructed Target, since the branches for the roots set only some of its
// fields. Returns false for a handle that is neither predefined nor open.
bool target_of_(HKEY key, Target* t) {
  if (key == HKEY_CURRENT_USER) {
    t->user = true;
    t->access = KEY_ALL_ACCESS;
    return true;
  }
  if (predefined_(key)) {
    // KEY_READ contains neither KEY_SET_VALUE nor KEY_CREATE_SUB_KEY, and user stays false, which
    // is how later checks recognise an empty root.
    t->access = KEY_READ;
    return true;
  }
  // The path is copied while the lock is held, because RegCloseKey on another thread may delete
  // the OpenKey as soon as the lock is free.
  std::lock_guard<std::mutex> guard(handles().mutex);
  if (!handles().open.count(key)) return false;
  const OpenKey* k = static_cast<const OpenKey*>(key);
  t->user = true;
  t->path = k->path;
  t->access = k->access;
  return true;
}

// The path must already be folded. The caller owns the handle and releases it through RegCloseKey.
HKEY new_handle_(const Path& path, REGSAM access) {
  OpenKey* k = new OpenKey;
  k->path = path;
  k->access = access;
  std::lock_guard<std::mutex> guard(handles().mutex);
  handles().open.insert(k);
  return k;
}

// Splits a sub-key path. Empty components (doubled or trailing separators) are skipped; a
// component longer than 255 units, or holding control characters or a lone surrogate, which the
// file could not keep, is refused.
LONG split_(const std::u16string& sub, std::vector<std::u16string>* parts) {
  parts->clear();
  size_t start = 0;
  while (start <= sub.size()) {
    size_t end = sub.find(u'\\', start);
    if (end == std::u16string::npos) end = sub.size();
    std::u16string part = sub.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    if (part.size() > 255) return ERROR_INVALID_PARAMETER;
    for (size_t i = 0; i < part.size(); ++i) {
      char16_t c = part[i];
      bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
      if (c < 0x20 || low || (high && (i + 1 >= part.size() || part[i + 1] < 0xDC00 ||
                                       part[i + 1] > 0xDFFF)))
        return ERROR_INVALID_PARAMETER;
      // Steps over the low half of a checked pair, which would be refused as a lone surrogate if
      // the loop met it by itself. D83D DE00 passes; DE00 alone does not.
      if (high) ++i;
    }
    parts->push_back(part);
  }
  return ERROR_SUCCESS;
}

// The types whose data the A functions convert; data of other types passes through byte for byte.
bool string_type_(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Null data gives an empty value. The callers have already refused null together with a nonzero
// size, so no length is silently lost.
std::vector<uint8_t> bytes_of_(const BYTE* data, DWORD size) {
  return data ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
}

// Narrow string data as Windows keeps it: each windows-1251 byte becomes one UTF-16 unit.
std::vector<uint8_t> widen_(const std::vector<uint8_t>& narrow) {
  std::u16string units =
      cp1251_to_utf16(std::string_view(reinterpret_cast<const char*>(narrow.data()), narrow.size()));
  std::vector<uint8_t> out;
  for (char16_t c : units) {
    // Low byte first, as narrow_ reads it back: the windows-1251 byte 0xC0 is U+0410 and is stored
    // as 10 04.
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  return out;
}

// The reverse of widen_ for data handed to the A functions. An odd last byte forms no unit and is
// dropped, so 5 bytes give two units.
std::vector<uint8_t> narrow_(const std::vector<uint8_t>& wide) {
  std::u16string units;
  for (size_t i = 0; i + 1 < wide.size(); i += 2)
    units.push_back(static_cast<char16_t>(wide[i] | (wide[i + 1] << 8)));
  std::string text = utf16_to_cp1251(units);
  return std::vector<uint8_t>(text.begin(), text.end());
}

// A null name becomes the empty string, which stands for a key's default value, or for the key
// itself when used as a sub-key path.
std::u16string name_of_(LPCSTR name) { return name ? cp1251_to_utf16(name) : std::u16string(); }
std::u16string name_of_(LPCWSTR name) { return name ? std::u16string(name) : std::u16string(); }

LONG open_key_(HKEY key, const std::u16string& sub, REGSAM desired, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  Target t;
  if (!target_of_(key, &t)) return ERROR_INVALID_HANDLE;
  std::vector<std::u16string> parts;
  LONG rc = split_(sub, &parts);
  if (rc != ERROR_SUCCESS) return rc;
  // Opening a root with no sub-key returns the root itself rather than a new handle, and
  // RegCloseKey accepts it. An ordinary key opened this way gets a second handle that must be
  // closed separately.
  if (parts.empty() && predefined_(key)) {
    *result = key;
    return ERROR_SUCCESS;
  }
  // The other roots hold no keys, so a non-empty path below them cannot be found.
  if (!t.user) return ERROR_FILE_NOT_FOUND;
  Path path = t.path;
  for (const std::u16string& p : parts) path.push_back(fold_name(p));
  rc = read_hive([&](const Hive& hive) -> LONG {
    // The starting key is checked first, so that a parent deleted behind its handle is told apart
    // from a sub-key that was never there.
    if (!hive.find(t.path)) return ERROR_KEY_DELETED;
    return hive.find(path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
  // The handle is made only on success; on failure *result is left untouched.
  if (rc == ERROR_SUCCESS) *result = new_handle_(path, desired);
  return rc;
}

// Opens the key at the given path, creating it if needed, and reports through disposition which of
// the two happened. An empty path opens a new handle to the starting key.
LONG create_key_(HKEY key, const std::u16string& sub, REGSAM desired, PHKEY result,
                 LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  Target t;
  if (!target_of_(key, &t)) return ERROR_INVALID_HANDLE;
  // Creation refuses a leading separator, whereas open_key_ lets split_ skip it.
  if (!sub.empty() && sub[0] == u'\\') return ERROR_BAD_PATHNAME;
  std::vector<std::u16string> parts;
  LONG rc = split_(sub, &parts);
  if (rc != ERROR_SUCCESS) return rc;
  if (!t.user) return ERROR_ACCESS_DENIED;
  // The right to create is required whenever a sub-key is named, even if that key turns out to
  // exist; with no sub-key nothing can be created.
  if (!parts.empty() && !(t.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
  Path path = t.path;
  bool made = false;
  rc = change_hive([&](Hive& hive, bool* changed) -> LONG {
    const Key* base = hive.find(t.path);
    if (!base) return ERROR_KEY_DELETED;
    // The parent's own spelling is kept; only the new components take the caller's.
    std::vector<std::u16string> spelling = base->spelling;
    spelling.insert(spelling.end(), parts.begin(), parts.end());
    Key* k = nullptr;
    // With no components hive.create is not called, so reopening the starting key does not count
    // as a change.
    made = !parts.empty() && hive.create(spelling, &k);
    *changed = made;
    return ERROR_SUCCESS;
  });
  if (rc != ERROR_SUCCESS) return rc;
  // Handles keep the folded path, while the hive was given the original spelling for display.
  for (const std::u16string& p : parts) path.push_back(fold_name(p));
  *result = new_handle_(path, desired);
  if (disposition) *disposition = made ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

// Stores a value under its folded name, adding it if it is new. Data must already be in stored
// form, with strings as UTF-16 bytes.
LONG set_value_(HKEY key, const std::u16string& name, DWORD type, std::vector<uint8_t> data) {
  Target t;
  if (!target_of_(key, &t)) return ERROR_INVALID_HANDLE;
  if (!t.user || !(t.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  return change_hive([&](Hive& hive, bool* changed) -> LONG {
    Key* k = hive.find(t.path);
    if (!k) return ERROR_KEY_DELETED;
    std::u16string folded = fold_name(name);
    auto it = k->values.find(folded);
    if (it != k->values.end()) {
      *changed = it->second.type != type || it->second.data != data;
      // Must follow the comparison above, which needs the old type and the data before it is
      // moved. The value's name keeps the spelling it was first stored with.
      it->second.type = type;
      it->second.data = std::move(data);
    } else {
      Value v;
      v.name = name;
      v.type = type;
      v.data = std::move(data);
      k->values.emplace(folded, std::move(v));
      *changed = true;
    }
    return ERROR_SUCCESS;
  });
}

// A missing value answers ERROR_FILE_NOT_FOUND; a missing key ERROR_KEY_DELETED.
LONG query_value_(const Target& t, const std::u16string& name, DWORD* type,
                  std::vector<uint8_t>* data) {
  if (!t.user) return ERROR_FILE_NOT_FOUND;
  return read_hive([&](const Hive& hive) -> LONG {
    const Key* k = hive.find(t.path);
    if (!k) return ERROR_KEY_DELETED;
    auto it = k->values.find(fold_name(name));
    if (it == k->values.end()) return ERROR_FILE_NOT_FOUND;
    *type = it->second.type;
    *data = it->second.data;
    return ERROR_SUCCESS;
  });
}

// Hands a value over by the Win32 size protocol. Without a size pointer only the type is reported;
// with a size but no buffer the needed byte count is returned as a success, so callers can ask
// first and allocate afterwards.
LONG deliver_(DWORD type, const std::vector<uint8_t>& bytes, LPDWORD type_out, LPBYTE data,
              LPDWORD size) {
  if (type_out) *type_out = type;
  if (!size) return ERROR_SUCCESS;
  DWORD need = static_cast<DWORD>(bytes.size());
  // A 10-byte value and a *size of 4 give ERROR_MORE_DATA with *size set to 10, and the buffer
  // stays untouched.
  if (data && *size < need) {
    *size = need;
    return ERROR_MORE_DATA;
  }
  // An empty vector may have a null data pointer, so memcpy is skipped when there is nothing to
  // copy.
  if (data && need) std::memcpy(data, bytes.data(), need);
  *size = need;
  return ERROR_SUCCESS;
}

LONG query_value_ex_(HKEY key, const std::u16string& name, LPDWORD reserved, LPDWORD type,
                     LPBYTE data, LPDWORD size, bool narrow) {
  // The reserved argument must be null, and a buffer without a size gives no limit to copy within.
  if (reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
  Target t;
  if (!target_of_(key, &t)) return ERROR_INVALID_HANDLE;
  if (!(t.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  DWORD found_type = 0;
  std::vector<uint8_t> bytes;
  LONG rc = query_value_(t, name, &found_type, &bytes);
  if (rc != ERROR_SUCCESS) return rc;
  // Converted before the size is measured, so narrow callers see windows-1251 byte counts: "abc"
  // with its terminator is stored in 8 bytes and reported as 4.
  if (narrow && string_type_(found_type)) bytes = narrow_(bytes);
  return deliver_(found_type, bytes, type, data, size);
}

}  // namespace

}  // namespace registry
}  // namespace platform

// Each function opens the registry namespace itself: a file-scope directive would reach into
// every later source of a unity batch.

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD, REGSAM desired, PHKEY result) {
  using namespace platform::registry;
  return open_key_(key, name_of_(sub_key), desired, result);
}

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD, REGSAM desired, PHKEY result) {
  using namespace platform::registry;
  return open_key_(key, name_of_(sub_key), desired, result);
}

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD, LPCSTR, DWORD, REGSAM desired,
                        const SECURITY_ATTRIBUTES*, PHKEY result, LPDWORD disposition) {
  using namespace platform::registry;
  // Null is refused here although RegOpenKeyExA accepts it; an empty string is allowed and reopens
  // the key itself.
  if (!sub_key) return ERROR_INVALID_PARAMETER;
  return create_key_(key, name_of_(sub_key), desired, result, disposition);
}

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD, LPCWSTR, DWORD, REGSAM desired,
                        const SECURITY_ATTRIBUTES*, PHKEY result, LPDWORD disposition) {
  using namespace platform::registry;
  if (!sub_key) return ERROR_INVALID_PARAMETER;
  return create_key_(key, name_of_(sub_key), desired, result, disposition);
}

LSTATUS RegCloseKey(HKEY key) {
  using namespace platform::registry;
  // The roots are constants, not allocated OpenKey objects, so there is nothing to release.
  if (predefined_(key)) return ERROR_SUCCESS;
  {
    std::lock_guard<std::mutex> guard(handles().mutex);
    // Erasing under the lock decides who owns the delete below: when two threads close the same
    // handle, one gets ERROR_INVALID_HANDLE.
    if (!handles().open.erase(key)) return ERROR_INVALID_HANDLE;
  }
  delete static_cast<OpenKey*>(key);
  return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  using namespace platform::registry;
  // Null data is accepted only with size 0, which stores an empty value.
  if (!data && size) return ERROR_NOACCESS;
  std::vector<uint8_t> bytes = bytes_of_(data, size);
  // The stored size is twice the size passed in: "abc" with its terminator arrives as 4 bytes and
  // is kept as 8.
  if (string_type_(type)) bytes = widen_(bytes);
  return set_value_(key, name_of_(name), type, std::move(bytes));
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  using namespace platform::registry;
  if (!data && size) return ERROR_NOACCESS;
  // Wide strings already have the stored form, so the bytes are kept as given, with or without a
  // terminator.
  return set_value_(key, name_of_(name), type, bytes_of_(data, size));
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD size) {
  using namespace platform::registry;
  return query_value_ex_(key, name_of_(name), reserved, type, data, size, true);
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD size) {
  using namespace platform::registry;
  return query_value_ex_(key, name_of_(name), reserved, type, data, size, false);
}

// Sets the default value of a key, or of a sub-key, which is created when it does not exist. The
// size argument is ignored and the length is taken from the string itself.
LSTATUS RegSetValueA(HKEY key, LPCSTR sub_key, DWORD type, LPCSTR data, DWORD) {
  using namespace platform::registry;
  if (type != REG_SZ || !data) return ERROR_INVALID_PARAMETER;
  HKEY target = key;
  // With no sub-key named, target stays the caller's own handle, which must not be closed here.
  bool opened = sub_key && *sub_key;
  if (opened) {
    LONG rc = create_key_(key, name_of_(sub_key), KEY_SET_VALUE, &target, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
  }
  const BYTE* bytes = reinterpret_cast<const BYTE*>(data);
  // The terminator is stored as part of the data, so "ab" is passed on as 3 bytes.
  LONG rc = RegSetValueExA(target, nullptr, 0, REG_SZ, bytes, static_cast<DWORD>(std::strlen(data) + 1));
  if (opened) RegCloseKey(target);
  return rc;
}

LSTATUS RegQueryValueA(HKEY key, LPCSTR sub_key, LPSTR data, PLONG size) {
  using namespace platform::registry;
  if (data && !size) return ERROR_INVALID_PARAMETER;
  HKEY target = key;
  bool opened = sub_key && *sub_key;
  if (opened) {
    LONG rc = RegOpenKeyExA(key, sub_key, 0, KEY_QUERY_VALUE, &target);
    if (rc != ERROR_SUCCESS) return rc;
  }
  DWORD type = 0;
  // PLONG is signed; a negative size cast directly would become a huge capacity, so it counts as 0
  // instead.
  DWORD cap = size && *size > 0 ? static_cast<DWORD>(*size) : 0;
  LONG rc = RegQueryValueExA(target, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(data),
                             size ? &cap : nullptr);
  // A missing sub-key has already returned above, so here the code speaks of the default value,
  // not of the key.
  if (rc == ERROR_FILE_NOT_FOUND) {
    // A key without a default value reads as an empty string.
    rc = data && size && *size < 1 ? ERROR_MORE_DATA : ERROR_SUCCESS;
    if (data && rc == ERROR_SUCCESS) data[0] = '\0';
    // An empty string needs one byte for its terminator, and that is the size reported, even when
    // the buffer had no room for it.
    cap = 1;
  }
  // Written on failure as well, so that after ERROR_MORE_DATA the caller knows how much to
  // allocate.
  if (size) *size = static_cast<LONG>(cap);
  if (opened) RegCloseKey(target);
  return rc;
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR name) {
  using namespace platform::registry;
  Target t;
  if (!target_of_(key, &t)) return ERROR_INVALID_HANDLE;
  if (!t.user || !(t.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  // A null name folds to the empty string and so deletes the default value.
  std::u16string folded = fold_name(name_of_(name));
  return change_hive([&](Hive& hive, bool* changed) -> LONG {
    Key* k = hive.find(t.path);
    if (!k) return ERROR_KEY_DELETED;
    *changed = k->values.erase(folded) > 0;
    // Deleting a value that is not there leaves the changed flag false and reports
    // ERROR_FILE_NOT_FOUND.
    return *changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

LSTATUS RegDeleteKeyA(HKEY key, LPCSTR sub_key) {
  using namespace platform::registry;
  if (!sub_key) return ERROR_INVALID_PARAMETER;
  Target t;
  if (!target_of_(key, &t)) return ERROR_INVALID_HANDLE;
  std::vector<std::u16string> parts;
  LONG rc = split_(name_of_(sub_key), &parts);
  if (rc != ERROR_SUCCESS) return rc;
  // A path without components would name the handle's own key, which this call does not delete.
  if (parts.empty()) return ERROR_INVALID_PARAMETER;
  if (!t.user) return ERROR_FILE_NOT_FOUND;
  Path path = t.path;
  for (const std::u16string& p : parts) path.push_back(fold_name(p));
  return change_hive([&](Hive& hive, bool* changed) -> LONG {
    if (!hive.find(path)) return ERROR_FILE_NOT_FOUND;
    // Only a key without sub-keys can go, so a tree has to be deleted from its deepest keys
    // upward. Values do not stand in the way.
    if (hive.has_subkeys(path)) return ERROR_ACCESS_DENIED;
    // Handles to the key stay open but hold only its path: a value query or write through them
    // gives ERROR_KEY_DELETED, until a key is created again at the same path.
    hive.erase(path);
    *changed = true;
    return ERROR_SUCCESS;
  });
}
