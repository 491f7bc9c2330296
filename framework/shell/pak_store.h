#pragma once
// PakStore: archives mapped read-only and descrambled per read, a sorted entry map keyed by
// upper-case names (later archives override earlier ones), loose files as the fall-back.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/shell/pak_store_base.h"

struct PakFindData;

// One mapped archive, kept until its store is destroyed.
struct PakCollection {
  HANDLE file = INVALID_HANDLE_VALUE;
  HANDLE mapping = nullptr;
  const uint8_t* view = nullptr;
  uint64_t size = 0;
};

// One archive entry; its extent always lies inside its collection's view.
struct PakRecord {
  PakCollection* collection = nullptr;
  std::string name;  // as stored
  FILETIME time{0, 0};
  int32_t start = 0;  // absolute offset of the data in the archive
  int32_t size = 0;
};

class PakStore : public PakStoreBase {
 public:
  // A store constructed while GetPakStore answers null becomes the one it answers.
  PakStore();
  ~PakStore() override;

  // Maps an archive and adds its entries, replacing same-named ones. Entries whose data would
  // run past the end of the file are left out. False when the file cannot be mapped or its
  // header is wrong; earlier entries stay untouched either way.
  bool RegisterPakFile(const std::string& path);

  // The lookup key of a path: the current-folder prefix dropped, separators folded, ".."
  // applied, a-z upper-cased. False for a path whose key would exceed 255 characters.
  static bool NormalizePakPath(const char* path, std::string* key);

  PFILE* FOpen(const char* path, const char* mode) override;
  int FClose(PFILE* f) override;
  int FSeek(PFILE* f, LONG offset, int origin) override;
  LONG FTell(PFILE* f) override;
  int FRead(void* buffer, int element_size, int count, PFILE* f) override;
  int FGetC(PFILE* f) override;
  uint16_t FGetWC(PFILE* f) override;
  int UnGetC(int c, PFILE* f) override;
  char* FGetS(char* buffer, int length, PFILE* f) override;
  int FEof(PFILE* f) override;
  bool FileExists(const char* path) override;
  bool IsInPak(const char* path) override;
  bool DirectoryExists(const std::string& path) override;
  HANDLE FindFirstFile(const char* pattern, WIN32_FIND_DATAA* data) override;
  bool FindNextFile(HANDLE search, WIN32_FIND_DATAA* data) override;
  bool FindClose(HANDLE search) override;

  // The stored file names of the records, in record order (by upper-cased name).
  std::vector<std::string> GetRecordNames() const;

 private:
  struct Impl;

  void Publish_();
  // A destroyed store is no longer the process's store.
  void Unpublish_();
  PakRecord* Lookup_(const std::string& key) const;
  bool SearchArchives_(PakFindData* search, WIN32_FIND_DATAA* data) const;

  std::unique_ptr<Impl> impl_;
};

// The process's store, or null when none was published (or the named block is unavailable).
PakStore* GetPakStore();

// Created before the program's entry function runs; never deleted.
extern PakStore* gPakStore;
