#include "framework/shell/common_data_folder.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/fs.h"
#include "platform/text.h"
#include "q/file.h"
#include "q/guest_run.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/folders.h"
#include "win32/handles.h"
#include "win32/modules.h"
#include "win32/sysinfo.h"
#include "win32/threads.h"

namespace Loom {

namespace {

constexpr int kCommonAppDataFolder = 35;

// Any folder the system takes, in the narrow form (up to five bytes a letter): a folder too long
// for it is refused, and the files then stay where they went before.
char g_run_files_folder[kRunFilesFolderCapacity];

// Whether a new file can be made in the folder, which is made when missing: a file of our own
// made and removed again, as no look at the permissions can tell (root, read-only mounts).
bool CanWriteIn(const std::string& folder) {
  if (folder.empty()) return false;
  quern::create_file_directories(folder + "\\");
  const std::string probe = folder + "\\.write-check-" + std::to_string(GetCurrentProcessId());
  HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  DeleteFileA(probe.c_str());
  return true;
}

}  // namespace

std::string FindCommonDataFolder(const std::string& company, const std::string& product) {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExA(&version) || version.dwMajorVersion <= 5) return std::string();
  // Of any length, and named even when it cannot be had: the check of whether it can be written
  // then names it to the player, where an empty answer would name none.
  std::string data;
  if (platform::fs::special_folder_path(kCommonAppDataFolder, false, data) == E_INVALIDARG) return std::string();
  while (!data.empty() && (data.back() == '\\' || data.back() == '/')) data.pop_back();
  // Joined as the disk names it: the folder is shown to the player when it cannot be written.
  return data + "/" + company + "/" + product;
}

std::string WritableRunFilesFolder(const std::string& folder, const std::string& name) {
  // Asked again for the same folder (by the program's entry, then by the set-up), the same answer
  // without a second note.
  static bool asked = false;
  static std::string asked_for, answer;
  if (asked && folder == asked_for) return answer;
  asked = true;
  asked_for = folder;
  answer = folder;
  // A guest run (a screen saver) makes and tries nothing among the player's folders: it keeps
  // none of the run's files, and its error log goes there only when it can.
  if (quern::guest_run()) {
    if (answer.empty()) answer = platform::fs::own_temp_folder_path(name);
    return answer;
  }
  if (CanWriteIn(folder)) return answer;
  const std::string what =
      folder.empty() ? std::string("No folder for the run's own files could be made") : folder + " cannot be written to";
  const std::string own = platform::fs::own_temp_folder(name);
  if (own.empty() || !CanWriteIn(own)) {
    std::fprintf(stderr, "%s, nor a folder of this user's made in the temporary folder: this run's logs, recording "
                 "and crash dump are lost\n", platform::shown_utf8(what).c_str());
    // Without a folder of its own the run's files would go to the current folder and beside the
    // executable: they aim at the temporary folder's, which could not be made, instead.
    if (answer.empty()) answer = platform::fs::own_temp_folder_path(name);
    return answer;
  }
  std::fprintf(stderr, "%s: this run's logs, recording and crash reports go to %s\n", platform::shown_utf8(what).c_str(),
               platform::shown_utf8(own).c_str());
  answer = own;
  return answer;
}

void SendRunFilesTo(const std::string& folder) {
  if (folder.size() >= sizeof g_run_files_folder) return;
  std::memcpy(g_run_files_folder, folder.c_str(), folder.size() + 1);
  quern::set_output_folder(folder);
}

const char* GetRunFilesFolder() { return g_run_files_folder; }

std::string RunFilePath(const char* name) {
  std::string path = g_run_files_folder;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return path + name;
}

}  // namespace Loom
