#include "game/screens/replayed_player_files.h"

#include <string>

#include "game/progress/game_file.h"
#include "game/progress/profile_files.h"
#include "game/progress/users_list.h"
#include "game/screens/paths.h"
#include "online/delayed_patch_actions.h"
#include "online/patch_mounting.h"
#include "online/patches_downloader.h"
#include "platform/registry.h"
#include "src/quern/loom/app.h"
#include "src/quern/loom/config_files.h"

namespace quern::fern_hollow {

platform::PlayerFiles replayed_player_files() {
  // The names go into the patterns as they are: none holds a character fnmatch reads.
  std::string damaged = "?(";
  for (int n = 1; n <= kDamagedNames; ++n) damaged += (n == 1 ? "" : "|") + damaged_name("", n);
  damaged += ")";
  // The names is_user_folder_name takes.
  const std::string user_folder = "@(0|[1-9]*([0-9]))";
  const std::string profiles = std::string(kProfilesFolder) + "/";
  platform::PlayerFiles files;
  for (const std::string& file :
       {kUsersIdFile + damaged, std::string(kLastLoggedUserFile), "*" + (kHighScoresExtension + damaged),
        user_folder + "/" + kUserRecordFile + damaged, user_folder + "/*" + kGameFileExtension + damaged}) {
    // The publisher's profiles, and those of earlier versions.
    files.data.push_back("*/" + profiles + file);
    files.data.push_back(profiles + file);
  }
  namespace loom = quern::loom;
  namespace patches = loom::patches;
  // Of the patches folder only what the game reads there: the archives, the delayed actions, and
  // the downloads those move onto an archive. Anything else may be large, a linked tree too.
  const std::string patches_folder = patches::kPatchesFolder;
  for (const std::string& file :
       {loom::user_config_file(loom::kConfigName), std::string(loom::kResourceStateFile),
        std::string(patches::kInstallationIdFile), patches_folder + "*" + patches::kPatchArchiveExtension,
        patches_folder + patches::kDelayedActionsFile, patches_folder + "*" + patches::kDownloadSuffix})
    files.data.push_back("*/" + file);
  namespace registry = platform::registry;
  files.settings.push_back(std::string(registry::kHiveFile) + "?(" + registry::kHiveLockSuffix + ")");
  return files;
}

}  // namespace quern::fern_hollow
