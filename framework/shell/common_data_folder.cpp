#include "framework/shell/common_data_folder.h"

#include <cstring>

#include "q/file.h"
#include "win32/errors.h"
#include "win32/folders.h"
#include "win32/modules.h"
#include "win32/sysinfo.h"

namespace Loom {

namespace {

constexpr int kCommonAppDataFolder = 35;

// A folder too long for it is refused: the files then stay where they went before.
char g_run_files_folder[4096];

using GetFolderPathFn = HRESULT (*)(HWND, int, HANDLE, DWORD, LPSTR);

}  // namespace

std::string FindCommonDataFolder(const std::string& company, const std::string& product) {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExA(&version) || version.dwMajorVersion <= 5) return std::string();
  HMODULE shell = LoadLibraryA("shell32.dll");
  GetFolderPathFn getFolderPath = nullptr;
  if (shell) getFolderPath = reinterpret_cast<GetFolderPathFn>(GetProcAddress(shell, "SHGetFolderPathA"));
  if (!getFolderPath) {
    if (shell) FreeLibrary(shell);
    shell = LoadLibraryA("shfolder.dll");
    if (shell) getFolderPath = reinterpret_cast<GetFolderPathFn>(GetProcAddress(shell, "SHGetFolderPathA"));
  }
  std::string data;
  char folder[MAX_PATH] = {};
  if (getFolderPath && SUCCEEDED(getFolderPath(nullptr, kCommonAppDataFolder, nullptr, 0, folder))) {
    data = folder;
    while (!data.empty() && (data.back() == '\\' || data.back() == '/')) data.pop_back();
    data += "\\" + company + "\\" + product;
  }
  if (shell) FreeLibrary(shell);
  return data;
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
