#pragma once
// Element paths of the XML readers: names joined by "/", a backslash counting as a slash.
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quern::loom::xml {

// Every piece between separators, empty ones included: "a//b/" gives "a", "", "b", "".
std::vector<std::string> split_path(const std::string& path);

// An element name ending in "." is a list entry: never merged into a namesake, always added.
bool is_list_entry(const std::string& name);

// The overlay value with every "#prev_value#" replaced by the previous value. Only the overlay's
// own text is scanned, so a previous value holding the marker stays as it is.
template <class String>
String expand_prev_value(const String& overlay_value, const String& previous) {
  static const char kMarker[] = "#prev_value#";
  const String marker(kMarker, kMarker + sizeof kMarker - 1);
  String out;
  size_t from = 0;
  for (size_t at; (at = overlay_value.find(marker, from)) != String::npos; from = at + marker.size()) {
    out.append(overlay_value, from, at - from);
    out += previous;
  }
  out.append(overlay_value, from, String::npos);
  return out;
}

// Overlay files registered for a file name, in registration order; filled while patches are
// mounted and never cleared.
class OverlayRegistry {
 public:
  void add(const std::string& key, const std::string& overlay);
  std::vector<std::string> find(const std::string& key) const;

 private:
  mutable std::mutex lock_;
  std::map<std::string, std::vector<std::string>> overlays_;
};

}  // namespace quern::loom::xml
