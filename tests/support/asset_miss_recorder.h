#pragma once
// Records every asset miss (framework/media/asset_misses.h) while it lives, as "<kind> <key>"
// ("text root/title", "value root/panel/@position", "image data/x.png", "font LABEL",
// "sound data\sounds\click"). A screen tour asserts that nothing outside its reviewed allow-list
// was missed.
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "framework/media/asset_misses.h"

namespace test_support {

class AssetMissRecorder {
 public:
  AssetMissRecorder() {
    Loom::SetAssetMissObserver([this](Loom::AssetMissKind kind, const std::string& key) {
      std::lock_guard<std::mutex> guard(lock_);
      misses_.push_back(std::string(kind_name(kind)) + " " + key);
    });
  }
  ~AssetMissRecorder() { Loom::SetAssetMissObserver(nullptr); }
  AssetMissRecorder(const AssetMissRecorder&) = delete;
  AssetMissRecorder& operator=(const AssetMissRecorder&) = delete;

  // Every miss in order, repeats kept.
  std::vector<std::string> misses() const {
    std::lock_guard<std::mutex> guard(lock_);
    return misses_;
  }
  // The distinct misses the allow-list does not name.
  std::set<std::string> outside(const std::set<std::string>& allowed) const {
    std::set<std::string> out;
    for (const std::string& miss : misses())
      if (!allowed.count(miss)) out.insert(miss);
    return out;
  }
  void clear() {
    std::lock_guard<std::mutex> guard(lock_);
    misses_.clear();
  }

  static const char* kind_name(Loom::AssetMissKind kind) {
    switch (kind) {
      case Loom::AssetMissKind::Text: return "text";
      case Loom::AssetMissKind::Value: return "value";
      case Loom::AssetMissKind::Image: return "image";
      case Loom::AssetMissKind::Font: return "font";
      case Loom::AssetMissKind::Sound: return "sound";
    }
    return "?";
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::string> misses_;
};

}  // namespace test_support
