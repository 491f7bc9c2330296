#include "framework/shell/app_data_folder.h"

#include <algorithm>
#include <cstdio>

#include "framework/shell/loom_app_base.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "q/exception.h"
#include "q/guest_run.h"
#include "win32/errors.h"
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
    // A guest run (a screen saver) makes no folder: it only reads what is there.
    std::string path;
    if (platform::fs::special_folder_path(CSIDL_APPDATA, !quern::guest_run(), path) != S_OK) {
      // Named all the same: the writes into it fail and are told with its name, where any other
      // folder would take the player's files where nobody looks for them.
      char why[512];
      quern::SystemErrorInfo(GetLastError()).format(why, sizeof why);
      std::fprintf(stderr, "The player's files cannot be kept in %s: %s\n", platform::shown_utf8(path).c_str(), why);
    }
    // No separator: the sub-folder text brings its own leading one.
    gFolder = path + gSubFolder;
  }
  return gFolder;
}

void ResetAppDataFolder() { gFolder.clear(); }

}  // namespace Loom
