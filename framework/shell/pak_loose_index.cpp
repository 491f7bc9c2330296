/*
 * Walks the disk from the program's folder down and stores a key for each file it keeps. Keys come
 * from paths relative to that folder and pass through the store's own normalization, so they match
 * what FOpen and FileExists look up.
 */
#include "framework/shell/pak_loose_index.h"

#include <cstring>

#include "framework/shell/pak_path.h"
#include "framework/shell/pak_store.h"
#include "q/file.h"
#include "win32/files.h"

std::set<std::string> gLooseFileIndex;

namespace {

bool Skipped(const char* name) {
  // Following these two would scan the same folder again without end or climb out of the tree.
  if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return true;
  // Marks match anywhere in a name, so "a.bak2" is skipped too, and a skipped folder takes its
  // whole subtree along.
  for (const char* mark : {".svn", ".bak", "Thumbs.db", "_prepared"})
    if (strstr(name, mark)) return true;
  return false;
}

void ScanFolder(const std::string& folder, const std::string& prefix) {
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA((folder + "/*.*").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (Skipped(data.cFileName)) continue;
    const std::string rel = prefix.empty() ? std::string(data.cFileName) : prefix + "/" + data.cFileName;
    // A path too long for a key can never be looked up, nor can anything below it.
    if (rel.size() > kPakPathMax) continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ScanFolder(folder + "/" + data.cFileName, rel);
    } else {
      std::string key;
      if (PakStore::NormalizePakPath(rel.c_str(), &key)) gLooseFileIndex.insert(key);
    }
  } while (FindNextFileA(search, &data));
  FindClose(search);
}

}  // namespace

void ScanLooseFiles() {
  std::string root;
  if (quern::module_path(root) == 0) return;  // no program path
  const size_t sep = root.find_last_of("/\\");
  ScanFolder(sep == std::string::npos ? std::string(".") : root.substr(0, sep), "");
}
