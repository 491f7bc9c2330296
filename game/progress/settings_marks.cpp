/*
 * Stores yes-or-no marks as registry values under the current user, with a map in memory in front
 * of them. The first question about a name reads the registry and later ones are answered from the
 * map, which mark and forget update before they touch the registry. A guest run changes only the
 * map.
 */
#include "game/progress/settings_marks.h"

#include "game/screens/app.h"
#include "q/guest_run.h"
#include "win32/registry.h"

namespace quern::fern_hollow {

std::string settings_marks_key(const std::string& name) {
  return std::string("SOFTWARE\\") + kCompanyName + "\\" + kProductName + "\\" + name;
}

SettingsMarks::SettingsMarks(const std::string& key_name) : key_(settings_marks_key(key_name)) {}

bool SettingsMarks::marked(const std::string& name) {
  const auto known = known_.find(name);
  if (known != known_.end()) return known->second;
  bool found = false;
  HKEY opened = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_READ, &opened) == ERROR_SUCCESS) {
    DWORD type = 0, value = 0, size = sizeof value;
    // A value counts only if it is a DWORD equal to 1. One too large for the four bytes offered
    // makes the query fail, and so reads as unmarked.
    found = RegQueryValueExA(opened, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                ERROR_SUCCESS &&
            type == REG_DWORD && value == 1;
    RegCloseKey(opened);
  }
  // Absence is remembered too, so a missing key or value is looked up once.
  return known_[name] = found;
}

bool SettingsMarks::mark(const std::string& name) {
  // Set before writing, so the mark holds for the rest of this run even when the registry refuses
  // it.
  known_[name] = true;
  // A guest run asks nothing of the settings, so nothing failed.
  if (quern::guest_run()) return true;
  HKEY opened = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &opened, nullptr) != ERROR_SUCCESS)
    return false;
  const DWORD one = 1;
  const bool written =
      RegSetValueExA(opened, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one) ==
      ERROR_SUCCESS;
  RegCloseKey(opened);
  return written;
}

bool SettingsMarks::forget(const std::string& name) {
  if (!marked(name)) return true;
  known_[name] = false;
  if (quern::guest_run()) return true;
  HKEY opened = nullptr;
  // No key: nothing is marked.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_ALL_ACCESS, &opened) != ERROR_SUCCESS) return true;
  const bool deleted = RegDeleteValueA(opened, name.c_str()) == ERROR_SUCCESS;
  RegCloseKey(opened);
  return deleted;
}

}  // namespace quern::fern_hollow
