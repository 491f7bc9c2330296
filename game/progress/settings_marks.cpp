#include "game/progress/settings_marks.h"

#include "game/screens/app.h"
#include "win32/registry.h"

namespace quern::fern_hollow {

std::string settings_marks_key(const std::string& name) {
  return std::string("SOFTWARE\\") + kCompanyName + "\\" + kProductName + "\\" + name;
}

bool read_settings_mark(const std::string& key, const std::string& name) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  DWORD type = 0, value = 0, size = sizeof value;
  const bool found = RegQueryValueExA(opened, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                         ERROR_SUCCESS &&
                     type == REG_DWORD && value == 1;
  RegCloseKey(opened);
  return found;
}

bool write_settings_mark(const std::string& key, const std::string& name, bool marked) {
  HKEY opened = nullptr;
  if (!marked) {
    // No key: nothing is marked.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, &opened) != ERROR_SUCCESS) return true;
    const bool deleted = RegDeleteValueA(opened, name.c_str()) == ERROR_SUCCESS;
    RegCloseKey(opened);
    return deleted;
  }
  if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &opened, nullptr) != ERROR_SUCCESS)
    return false;
  const DWORD one = 1;
  const bool written =
      RegSetValueExA(opened, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one) ==
      ERROR_SUCCESS;
  RegCloseKey(opened);
  return written;
}

}  // namespace quern::fern_hollow
