#include "platform/version_resource.h"

#include <cstring>
#include <mutex>
#include <string>

#include "platform/text.h"
#include "win32/errors.h"
#include "win32/version.h"

// The version block handed to callers is our own layout: "VSTR", then per string the sub-block
// path and the text, each with a terminating zero. Callers only ever pass it back to
// VerQueryValueA, so the layout never leaves the process.

namespace platform {

namespace {

constexpr char kVersionBlockTag[] = "VSTR";

struct VersionTable {
  std::mutex lock;
  std::map<std::string, std::string> blocks;  // folded path to the whole version block
};

VersionTable& version_table() {
  static VersionTable* t = new VersionTable;
  return *t;
}

std::string version_key_of_(const std::string& path) {
  std::string key = cp1251_lower(path);
  for (char& c : key) {
    if (c == '\\') c = '/';
  }
  return key;
}

bool version_block_of_(LPCSTR path, std::string* block) {
  if (!path) return false;
  VersionTable& t = version_table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.blocks.find(version_key_of_(path));
  if (it == t.blocks.end()) return false;
  *block = it->second;
  block->push_back('\0');  // an empty name ends the entries
  return true;
}

}  // namespace

void set_version_strings(const std::string& path, const std::string& block,
                         const std::map<std::string, std::string>& strings) {
  VersionTable& t = version_table();
  std::lock_guard<std::mutex> guard(t.lock);
  std::string& data = t.blocks[version_key_of_(path)];
  if (data.empty()) data.assign(kVersionBlockTag, 4);
  for (const auto& s : strings) {
    data += "\\StringFileInfo\\" + block + "\\" + s.first;
    data += '\0';
    data += s.second;
    data += '\0';
  }
}

void clear_version_strings() {
  VersionTable& t = version_table();
  std::lock_guard<std::mutex> guard(t.lock);
  t.blocks.clear();
}

}  // namespace platform

DWORD GetFileVersionInfoSizeA(LPCSTR path, LPDWORD handle) {
  if (handle) *handle = 0;
  std::string block;
  if (!platform::version_block_of_(path, &block)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return 0;
  }
  return static_cast<DWORD>(block.size());
}

BOOL GetFileVersionInfoA(LPCSTR path, DWORD, DWORD size, LPVOID data) {
  std::string block;
  if (!platform::version_block_of_(path, &block)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  if (!data || size < block.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(data, block.data(), block.size());
  return TRUE;
}

BOOL VerQueryValueA(LPCVOID data, LPCSTR sub_block, LPVOID* value, UINT* length) {
  if (!data || !sub_block || std::memcmp(data, platform::kVersionBlockTag, 4) != 0) return FALSE;
  const char* at = static_cast<const char*>(data) + 4;
  // Entries end where the block's own size ends; every entry is two zero-terminated texts.
  for (;;) {
    const size_t name_length = std::strlen(at);
    if (name_length == 0) return FALSE;
    const char* text = at + name_length + 1;
    if (platform::cp1251_iequal(at, sub_block)) {
      if (value) *value = const_cast<char*>(text);
      if (length) *length = static_cast<UINT>(std::strlen(text) + 1);
      return TRUE;
    }
    at = text + std::strlen(text) + 1;
  }
}
