// Directory searches: every archive match first (in key order), then the disk's.
#include <algorithm>
#include <cstring>

#include "framework/shell/pak_find.h"
#include "framework/shell/pak_store.h"
#include "framework/shell/pak_store_impl.h"
#include "win32/errors.h"
#include "win32/files.h"

// Returns the next archive match, resuming from the state kept in the search record. On false, the
// data record is untouched and the callers turn to the disk.
bool PakStore::SearchArchives_(PakFindData* search, WIN32_FIND_DATAA* data) const {
  const std::string& pattern = search->pattern;
  const size_t star = pattern.find('*');
  // A pattern without a star is left entirely to the disk search.
  if (star == std::string::npos) return false;
  const std::string prefix = pattern.substr(0, star);
  const std::string suffix = pattern.substr(star + 1);
  const size_t folder_end = prefix.rfind('\\');
  // For data\img*.png the prefix is data\img and the shown prefix is img, so the key
  // data\img01.png is reported as img01.png, without its folder.
  const std::string shown_prefix = folder_end == std::string::npos ? prefix : prefix.substr(folder_end + 1);

  const auto& entries = impl_->entries;
  // Keys sharing the prefix are contiguous in key order, so the walk may start at the prefix.
  auto it = search->started ? entries.upper_bound(search->last_key) : entries.lower_bound(prefix);
  for (; it != entries.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
    std::string rest = it->first.substr(prefix.size());
    bool directory = false;
    const size_t sep = rest.find('\\');
    if (sep != std::string::npos) {
      // Cutting at the first separator turns deeper entries into their sub-folder: under data\*,
      // both data\a\1 and data\a\2 become a, which is reported once.
      rest.resize(sep);
      // A sub-folder counts as returned even when the suffix then rejects it.
      if (!search->directories.insert(rest).second) continue;
      directory = true;
    }
    // The suffix may occur anywhere in the remainder, not just at its end; an empty suffix or ".*"
    // accepts every name.
    if (!suffix.empty() && suffix != ".*" && rest.find(suffix) == std::string::npos) continue;

    // For a folder, the size and times are those of the entry that revealed it.
    const PakRecord& rec = it->second;
    data->dwFileAttributes = directory ? FILE_ATTRIBUTE_DIRECTORY : 0;
    const std::string name = shown_prefix + rest;
    const size_t len = std::min(name.size(), sizeof(data->cFileName) - 1);
    memcpy(data->cFileName, name.data(), len);
    data->cFileName[len] = '\0';
    data->nFileSizeLow = static_cast<DWORD>(rec.size);
    data->ftCreationTime = rec.time;
    data->ftLastAccessTime = rec.time;
    data->ftLastWriteTime = rec.time;
    // The full key is kept, not the shown name, because the next call continues strictly after it
    // in key order.
    search->last_key = it->first;
    search->started = true;
    return true;
  }
  return false;
}

HANDLE PakStore::FindFirstFile(const char* pattern, WIN32_FIND_DATAA* data) {
  std::string key;
  if (!data || !NormalizePakPath(pattern, &key)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  PakFindData* search = new PakFindData;
  search->pattern = key;
  if (!SearchArchives_(search, data)) {
    search->disk = ::FindFirstFileA(search->pattern.c_str(), data);
    if (search->disk == INVALID_HANDLE_VALUE) {
      // The caller gets no handle in this case, so the record must be freed here.
      delete search;
      return INVALID_HANDLE_VALUE;
    }
  }
  // The handle is a pointer to the search record, so it must go back to this class's FindNextFile
  // and FindClose, not to the system functions of the same names.
  return static_cast<HANDLE>(search);
}

bool PakStore::FindNextFile(HANDLE handle, WIN32_FIND_DATAA* data) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !data) return false;
  PakFindData* search = static_cast<PakFindData*>(handle);
  // Once the disk search is open, the archives are not consulted again.
  if (search->disk != INVALID_HANDLE_VALUE) return ::FindNextFileA(search->disk, data) != FALSE;
  if (SearchArchives_(search, data)) return true;
  // Archive matches have run out, so this call delivers the first disk match. Names are not
  // compared with those already returned, so a file in both places can appear twice.
  search->disk = ::FindFirstFileA(search->pattern.c_str(), data);
  return search->disk != INVALID_HANDLE_VALUE;
}

bool PakStore::FindClose(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  PakFindData* search = static_cast<PakFindData*>(handle);
  if (search->disk != INVALID_HANDLE_VALUE) ::FindClose(search->disk);
  delete search;
  return true;
}
