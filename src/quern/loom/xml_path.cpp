/*
 * Cuts element paths into names, tells list entries apart, and keeps the overlays registered per
 * file name behind a mutex.
 */
#include "src/quern/loom/xml_path.h"

namespace quern::loom::xml {

std::vector<std::string> split_path(const std::string& path) {
  // One empty piece exists from the start, so an empty path gives one empty name.
  std::vector<std::string> pieces(1);
  for (char c : path) {
    if (c == '/' || c == '\\') {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  return pieces;
}

bool is_list_entry(const std::string& name) { return !name.empty() && name.back() == '.'; }

void OverlayRegistry::add(const std::string& key, const std::string& overlay) {
  std::lock_guard<std::mutex> hold(lock_);
  overlays_[key].push_back(overlay);
}

std::vector<std::string> OverlayRegistry::find(const std::string& key) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = overlays_.find(key);
  // The copy is made under the lock.
  return it == overlays_.end() ? std::vector<std::string>() : it->second;
}

}  // namespace quern::loom::xml
