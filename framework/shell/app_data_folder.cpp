#include "framework/shell/app_data_folder.h"

#include <algorithm>

#include "framework/shell/loom_app_base.h"
#include "q/guest_run.h"
#include "win32/folders.h"

namespace Loom {

namespace {

std::string gSubFolder;
std::string gFolder;

}  // namespace

void SetAppDataSubFolder(const char* text) {
  gSubFolder = text ? text : "";
  // Kept with slashes, so every path under it reads as the player knows it (the log, the boxes);
  // the file layer takes either separator, so the same files are found.
  std::replace(gSubFolder.begin(), gSubFolder.end(), '\\', '/');
}

const std::string& GetAppDataFolder() {
  if (gFolder.empty() && CurrentApp && !gSubFolder.empty()) {
    char path[MAX_PATH] = {};
    // No separator: the sub-folder text brings its own leading backslash.
    // A guest run (a screen saver) makes no folder: it only reads what is there.
    const BOOL create = quern::guest_run() ? FALSE : TRUE;
    if (SHGetSpecialFolderPathA(CurrentApp->GetMainWindow(), path, CSIDL_APPDATA, create)) gFolder = path + gSubFolder;
  }
  return gFolder;
}

void ResetAppDataFolder() { gFolder.clear(); }

}  // namespace Loom
