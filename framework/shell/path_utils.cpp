/*
 * Splits, normalizes and resolves paths as plain text, and creates, tests or deletes files and
 * folders on disk. The text helpers accept both separators. GetFullPath resolves against the
 * current folder, and the shared-data folder is the one value kept between calls.
 */
#include "framework/shell/path_utils.h"

#include "framework/shell/os_version.h"
#include "platform/fs.h"
#include "win32/files.h"

namespace Loom {
namespace {

bool IsSeparator_(char c) { return c == '/' || c == '\\'; }

size_t LastSeparator_(const std::string& path) { return path.find_last_of("/\\"); }

bool HasDrive_(const std::string& path) { return path.size() >= 2 && path[1] == ':'; }

std::string gSharedDataFolder;

}  // namespace

// Gives lower case and forward slashes, the reverse of a pak key, so the result cannot be compared
// with one directly.
void NormalizePath(std::string& path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

std::string GetFileNamePart(const std::string& path, bool stripExtension) {
  const size_t slash = LastSeparator_(path);
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  if (stripExtension) {
    const size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a folder and is ignored. "data/map.v2.txt" gives
    // "map.v2".
    if (dot != std::string::npos && dot >= start) return path.substr(start, dot - start);
  }
  return path.substr(start);
}

std::string GetDirectoryPart(const std::string& path, bool keepSeparator) {
  const size_t slash = LastSeparator_(path);
  if (slash == std::string::npos) return std::string();
  return path.substr(0, keepSeparator ? slash + 1 : slash);
}

std::string RemoveTrailingSlash(const std::string& path) {
  if (!path.empty() && IsSeparator_(path.back())) return path.substr(0, path.size() - 1);
  return path;
}

void MakeDirectories(const std::string& path) {
  // Parents must exist before children: "a/b/c" creates "a", "a/b" and then "a/b/c". Results are
  // ignored, so folders that already exist do not stop the walk, and failures go unreported.
  for (size_t i = 0; i < path.size(); ++i)
    if (IsSeparator_(path[i])) platform::fs::mkdir(path.substr(0, i).c_str());
  platform::fs::mkdir(path.c_str());
}

// Moves leading components from the relative path onto the directory and stops at the first
// ordinary name, so a later ".." stays in the result. "../x/y.txt" against "C:\a\b" drops "b",
// appends "x" and gives "C:\a\x\y.txt". One backslash in either input makes the whole result use
// backslashes.
std::string ResolvePath(const std::string& relativePath, const std::string& directory) {
  if (HasDrive_(relativePath)) return relativePath;
  std::string r = relativePath;
  std::string d = directory;
  const bool backslash = r.find('\\') != std::string::npos || d.find('\\') != std::string::npos;
  const char sep = backslash ? '\\' : '/';
  std::string drive;
  if (HasDrive_(d)) {
    drive = d.substr(0, 2);
    d.erase(0, 2);
  }
  if (!d.empty() && !IsSeparator_(d.back())) d += sep;

  // Once the directory is used up, the rest of the path is kept as it stands: "../../x" against
  // "a" gives "../x".
  while (!d.empty()) {
    const size_t split = r.find_first_of("/\\");
    if (split == std::string::npos) break;
    const std::string component = r.substr(0, split);
    r.erase(0, split + 1);
    if (component == "..") {
      // d ends with a separator; its last component lies between that and the one before.
      const size_t before = d.size() >= 2 ? d.find_last_of("/\\", d.size() - 2) : std::string::npos;
      const size_t start = before == std::string::npos ? 0 : before + 1;
      const std::string last = d.substr(start, d.size() - 1 - start);
      // A directory that itself ends in ".." has no name to drop, so the climb is added: "../x"
      // against ".." gives "../../x".
      if (last == "..") {
        d += "..";
        d += sep;
      } else if (d.size() > 1) {
        // Going up from the root stays at the root.
        d.erase(start);
      }
    } else if (component == ".") {
    } else if (component.empty()) {
      // A leading separator means the root of the directory's drive: "/x" against "C:\a" gives
      // "C:\x".
      d.assign(1, sep);
      break;
    } else {
      d += component;
      d += sep;
      break;
    }
  }

  std::string result = drive + d + r;
  for (char& c : result)
    if (IsSeparator_(c)) c = sep;
  return result;
}

std::string GetFullPath(const std::string& path) { return ResolvePath(path, GetCurrentDir()); }

// Empties the folder depth first, since it can only be removed once empty. A failure is remembered
// but does not stop the rest, so false may mean a partly deleted tree. Names shorter than two
// characters, such as "/" or ".", are refused.
bool DeleteTree(const std::string& folder) {
  if (folder.size() < 2) return false;
  std::string base = folder;
  if (!IsSeparator_(base.back())) base += '\\';
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA((base + "*.*").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  do {
    const std::string name = data.cFileName;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      if (!DeleteFileA((base + name).c_str())) ok = false;
    } else if (name != "." && name != "..") {
      if (!DeleteTree(base + name)) ok = false;
    }
  } while (FindNextFileA(search, &data));
  // Closed before the removal, as an open search can keep the folder in use.
  FindClose(search);
  if (platform::fs::rmdir(folder.c_str()) != 0) ok = false;
  return ok;
}

std::string GetCurrentDir() {
  char buffer[256];
  const DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
  // Too long for the buffer: the call answers the size it would need.
  if (length == 0 || length >= sizeof buffer) return std::string();
  return std::string(buffer, length);
}

// Asks the disk only, never the archives. Being a search, it also answers true for a folder or for
// a pattern that matches something.
bool FileExists(const std::string& path) {
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(path.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

void SetSharedDataFolder(const std::string& folder) {
  if (!IsWindowsVistaOrLater()) return;
  gSharedDataFolder = folder;
  if (gSharedDataFolder.empty() || !IsSeparator_(gSharedDataFolder.back())) {
    // The folder's own separator, so a path shown to the player is written one way.
    const size_t last = gSharedDataFolder.find_last_of("/\\");
    // "C:/share" becomes "C:/share/", while a name without separators gets a backslash.
    gSharedDataFolder += last == std::string::npos ? '\\' : gSharedDataFolder[last];
  }
}

std::string GetSharedDataFolder() { return gSharedDataFolder; }

// Judges the text alone, one component at a time: "a..b" passes, but "a/../b" fails even though it
// would end up inside. Rooted names and names with a drive are refused, as is an embedded null,
// where a C string would end early.
bool IsContainedName(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  if (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':')) return false;
  size_t start = 0;
  for (;;) {
    const size_t end = name.find_first_of("/\\", start);
    if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0) return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

}  // namespace Loom
