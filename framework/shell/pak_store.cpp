/*
 * Builds and queries the store: archives are mapped whole and their tables merged into one map of
 * upper-cased names. Path requests look there first; after that a filled loose-file index decides
 * what exists, and the disk is asked directly while the index is empty. Records point into the
 * list of collections, which owns the handles, so a record is usable only while its collection
 * stays mapped.
 */
#include "framework/shell/pak_store.h"

#include <strings.h>

#include <cstring>

#include "framework/shell/pak_format.h"
#include "framework/shell/pak_loose_index.h"
#include "framework/shell/pak_path.h"
#include "framework/shell/pak_store_impl.h"
#include "framework/shell/path_utils.h"
#include "platform/fs.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/mapping.h"

namespace {

// Only these exact modes, in either case, may be served from an archive; others such as "r+" or
// "wb" go straight to disk.
bool IsReadMode(const char* mode) {
  return strcasecmp(mode, "r") == 0 || strcasecmp(mode, "rb") == 0 || strcasecmp(mode, "rt") == 0;
}

// Copes with a half-opened collection, as RegisterPakFile calls it from each failure after the
// file is open. The reset to defaults makes a second call harmless.
void CloseCollection(PakCollection& c) {
  if (c.view) UnmapViewOfFile(c.view);
  if (c.mapping) CloseHandle(c.mapping);
  if (c.file != INVALID_HANDLE_VALUE) CloseHandle(c.file);
  c = PakCollection();
}

}  // namespace

PakStore::PakStore() : impl_(new Impl) {
  if (!GetPakStore()) Publish_();
}

PakStore::~PakStore() {
  Unpublish_();
  for (PakCollection& c : impl_->collections) CloseCollection(c);
  impl_->entries.clear();
  impl_->collections.clear();
}

bool PakStore::NormalizePakPath(const char* path, std::string* key) {
  if (!path) return false;
  return FoldPakPath(platform::fs::strip_cwd_prefix(path), key);
}

PakRecord* PakStore::Lookup_(const std::string& key) const {
  auto it = impl_->entries.find(key);
  return it == impl_->entries.end() ? nullptr : &it->second;
}

bool PakStore::RegisterPakFile(const std::string& path) {
  PakCollection c;
  c.file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  if (c.file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  // An empty file cannot be mapped, and the upper limit lets the size fit the low DWORD passed to
  // the mapping and the signed 32-bit fields of a record.
  if (!GetFileSizeEx(c.file, &size) || size.QuadPart <= 0 ||
      static_cast<uint64_t>(size.QuadPart) > kPakMaxArchiveSize) {
    CloseCollection(c);
    return false;
  }
  c.size = static_cast<uint64_t>(size.QuadPart);
  c.mapping = CreateFileMappingA(c.file, nullptr, PAGE_READONLY, 0, static_cast<DWORD>(c.size),
                                 nullptr);
  if (c.mapping) c.view = static_cast<const uint8_t*>(MapViewOfFile(c.mapping, FILE_MAP_READ, 0, 0, 0));
  if (!c.view) {
    CloseCollection(c);
    return false;
  }
  // A list keeps its elements in place as it grows, so the collection pointers held by earlier
  // records stay valid.
  impl_->collections.push_back(c);
  PakCollection* archive = &impl_->collections.back();

  // The archive itself stays readable under its bare name, whole and descrambled.
  const std::string bare_name = Loom::GetFileNamePart(path);
  impl_->entries[PakEntryKey(bare_name)] =
      PakRecord{archive, bare_name, FILETIME{0, 0}, 0, static_cast<int32_t>(archive->size)};

  const PakTable table = ParsePakTable(archive->view, archive->size);
  if (table.status != PakTableStatus::ok) return false;
  for (const PakTableEntry& e : table.entries) {
    if (!PakEntryFits(e, archive->size)) continue;
    // The cast loses nothing, because the fit check bounds start by the archive size. Assigning
    // over an existing key keeps the record's address, so a PFILE already open on that name reads
    // the new extent from then on.
    impl_->entries[PakEntryKey(e.name)] =
        PakRecord{archive, e.name, e.time, static_cast<int32_t>(e.start), e.size};
  }
  return true;
}

PFILE* PakStore::FOpen(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  if (IsReadMode(mode)) {
    std::string key;
    if (!NormalizePakPath(path, &key)) return nullptr;
    if (PakRecord* rec = Lookup_(key)) return new PFILE{rec, 0, nullptr};
    // A filled index answers for the disk: a key it lacks fails here without a disk access, even
    // if the file was created after the scan.
    if (!gLooseFileIndex.empty() && gLooseFileIndex.count(key) == 0) return nullptr;
  }
  FILE* file = platform::fs::fopen(path, mode);
  if (!file) return nullptr;
  return new PFILE{nullptr, 0, file};
}

bool PakStore::FileExists(const char* path) {
  std::string key;
  if (!NormalizePakPath(path, &key)) return false;
  if (Lookup_(key)) return true;
  if (!gLooseFileIndex.empty()) return gLooseFileIndex.count(key) != 0;
  // The disk is asked with the caller's path, not the key, whose letters and separators have been
  // changed.
  return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

bool PakStore::IsInPak(const char* path) {
  std::string key;
  return NormalizePakPath(path, &key) && Lookup_(key) != nullptr;
}

namespace {

// Drops the text from the last "." on, when that "." follows the last separator.
std::string WithoutExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return path;
  const size_t sep = path.find_last_of("/\\");
  // A dot in a folder name is no extension: "a.b/c" comes back whole, while "a/c.txt" becomes
  // "a/c".
  if (sep != std::string::npos && sep > dot) return path;
  return path.substr(0, dot);
}

}  // namespace

bool PakStore::DirectoryExists(const std::string& path) {
  std::string key;
  if (!NormalizePakPath(WithoutExtension(path).c_str(), &key)) return false;
  // Only the first key at or after the path is compared, as the map is walked in key order.
  auto it = impl_->entries.lower_bound(key);
  return it != impl_->entries.end() && WithoutExtension(it->first) == key;
}
