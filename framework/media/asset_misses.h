#pragma once
// Lookups of the game's data that found nothing: a skin text answered by its own path, a skin
// value that fell back to its default, an image, font or sound by id or path that is absent.
// Tests set an observer to audit what screens ask for; without one a report costs a flag check
// and changes nothing.
#include <functional>
#include <string>

namespace Loom {

enum class AssetMissKind { Text, Value, Image, Font, Sound };

// `key` is the text or value path, or the resource id or file path as asked for.
using AssetMissObserver = std::function<void(AssetMissKind kind, const std::string& key)>;

// An empty function removes the observer. Reports may come from loader threads.
void SetAssetMissObserver(AssetMissObserver observer);
void ReportAssetMiss(AssetMissKind kind, const std::string& key);

}  // namespace Loom
