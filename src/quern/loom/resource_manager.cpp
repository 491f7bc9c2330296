/*
 * Loads a manifest group step by step and prefers localized sound files. start_loading must come
 * first, as it selects the group and sets the counts; load_next is then called repeatedly and
 * moves the loaded count towards the total. While the base class loads entries, the sound override
 * may redirect an entry's path to the language's own file.
 */
#include "src/quern/loom/resource_manager.h"

#include "framework/shell/pak_fopen.h"
#include "framework/shell/pak_store.h"
#include "q/directory_iterator.h"
#include "q/exception.h"
#include "q/scope_profiler.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/paths.h"

namespace quern::loom {
namespace {

// A dot counts only after the last separator: "a.b/c" has no extension, "a/b.ogg" has one.
bool has_extension(const std::string& path) {
  const size_t separator = path.find_last_of("\\/");
  const size_t dot = path.rfind('.');
  return dot != std::string::npos && (separator == std::string::npos || dot > separator);
}

bool disk_match(const std::string& pattern) {
  DirectoryIterator search(pattern.c_str(), DirectoryIterator::kFiles);
  return search.begin() != search.end();
}

bool archive_match(const std::string& pattern) {
  PakStore* store = GetPakStore();
  if (!store) return false;
  WIN32_FIND_DATAA data;
  HANDLE search = store->FindFirstFile(pattern.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  // A successful search leaves a handle open, which must be closed; a failed one has none.
  store->FindClose(search);
  return true;
}

// A file on disk in any sound format, or one the archives (or the disk) can open. Sounds in the
// archives are named with their extension, so an extension-less path is searched there too.
bool localized_file_present(const std::string& path) {
  const bool bare = !has_extension(path);
  const std::string pattern = bare ? path + ".*" : path;
  if (disk_match(pattern)) return true;
  if (bare && archive_match(pattern)) return true;
  PFILE* file = PakFOpen(path.c_str(), "r");
  if (!file) return false;
  PakFClose(file);
  return true;
}

}  // namespace

void ResourceManager::start_loading(const std::string& group) {
  // Old error state is cleared first, because load_next relies on HadError to tell a failed entry
  // from the end of the group.
  mError.clear();
  mFailed = false;
  BeginLoadingGroup(group);
  group_loaded = 0;
  group_total = CountGroupEntries(group);
}

void ResourceManager::load_next() {
  ScopeProfiler scope("ResourceManager::load_next()");
  if (skins_load_on_demand()) {
    // Nothing is loaded in this case; the count jumps to the total so that progress reads as
    // complete.
    group_loaded = group_total;
  } else if (LoadNextEntry()) {
    ++group_loaded;
  } else if (HadError()) {
    static const ThrowSite site = {"..\\src\\quern\\loom\\ResourceManager", 72,
                                   "quern::loom::ResourceManager::load_next"};
    throw_runtime_error(site, ("Can't load resources" + GetErrorText()).c_str());
  } else {
    MarkGroupLoaded(mCurrentGroup);
  }
}

bool ResourceManager::LoadSoundEntry(SoundRes* resource) {
  const std::string localized = resource_local_path(resource->mPath);
  // The path is changed in the entry itself, since the base loader reads it from there.
  if (localized_file_present(localized)) resource->mPath = localized;
  return Loom::ResourceManager::LoadSoundEntry(resource);
}

}  // namespace quern::loom
