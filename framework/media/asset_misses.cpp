/*
 * Passes reported misses to one process-wide observer held behind a mutex, with an atomic flag
 * beside it that lets reports return without locking while no observer is set.
 */
#include "framework/media/asset_misses.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace Loom {

namespace {

std::atomic<bool> gAssetMissObserved{false};

std::mutex& AssetMissLock() {
  static std::mutex lock;
  return lock;
}

AssetMissObserver& AssetMissObserverSlot() {
  static AssetMissObserver observer;
  return observer;
}

}  // namespace

void SetAssetMissObserver(AssetMissObserver observer) {
  std::lock_guard<std::mutex> guard(AssetMissLock());
  gAssetMissObserved = static_cast<bool>(observer);
  AssetMissObserverSlot() = std::move(observer);
}

void ReportAssetMiss(AssetMissKind kind, const std::string& key) {
  if (!gAssetMissObserved.load(std::memory_order_relaxed)) return;
  AssetMissObserver observer;
  {
    // The copy keeps the function alive for the call below even if another thread replaces the
    // observer meanwhile.
    std::lock_guard<std::mutex> guard(AssetMissLock());
    observer = AssetMissObserverSlot();
  }
  // Called outside the lock, so an observer may look things up itself.
  if (observer) observer(kind, key);
}

}  // namespace Loom
