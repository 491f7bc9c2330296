/*
 * Offers C-style file calls that go to the pak store when there is one and otherwise to an
 * ordinary disk file. Without a store, opening allocates a small wrapper round the FILE pointer
 * and closing frees it. The store is looked up on every call, so a handle opened without one is
 * passed to a store that appears later.
 */
#include "framework/shell/pak_fopen.h"

#include <cstdio>

#include "framework/shell/pak_store.h"
#include "platform/fs.h"

PFILE* PakFOpen(const char* path, const char* mode) {
  if (PakStore* store = GetPakStore()) return store->FOpen(path, mode);
  if (!path || !mode) return nullptr;
  FILE* file = platform::fs::fopen(path, mode);
  if (!file) return nullptr;
  return new PFILE{nullptr, 0, file};
}

int PakFClose(PFILE* f) {
  if (PakStore* store = GetPakStore()) return store->FClose(f);
  if (!f) return EOF;
  // The wrapper is deleted even when fclose fails, so the handle is dead whatever the result.
  const int result = f->file ? fclose(f->file) : EOF;
  delete f;
  return result;
}

int PakFSeek(PFILE* f, LONG offset, int origin) {
  if (PakStore* store = GetPakStore()) return store->FSeek(f, offset, origin);
  if (!f || !f->file) return -1;
  return fseek(f->file, offset, origin);
}

LONG PakFTell(PFILE* f) {
  if (PakStore* store = GetPakStore()) return store->FTell(f);
  if (!f || !f->file) return -1;
  return static_cast<LONG>(ftell(f->file));
}

int PakFRead(void* buffer, int element_size, int count, PFILE* f) {
  if (PakStore* store = GetPakStore()) return store->FRead(buffer, element_size, count, f);
  if (!f || !f->file || !buffer || element_size <= 0 || count <= 0) return 0;
  // The result counts whole elements, not bytes: with 20 bytes left, asking for four 8-byte
  // elements returns 2.
  return static_cast<int>(fread(buffer, static_cast<size_t>(element_size), static_cast<size_t>(count), f->file));
}
