#pragma once
// The root of the per-user data folder: the user's roaming application-data folder followed by
// the sub-folder the game names at start-up ("\Maker\Product\", with its own separators, which
// the folder shows as slashes).
#include <string>

namespace Loom {

// Replaces the sub-folder text; a folder already computed stays as it is.
void SetAppDataSubFolder(const char* text);
// Empty until the application object exists and the sub-folder is set; once computed, fixed.
const std::string& GetAppDataFolder();
// Forgets the computed folder, so tests can watch it being computed again.
void ResetAppDataFolder();

}  // namespace Loom
