// The process's one store, published in the named block "gPakStoreP_<process id>" so that every
// module of the process finds the same instance.
#include <cstdio>
#include <new>

#include "framework/shell/pak_store.h"
#include "win32/handles.h"
#include "win32/mapping.h"

namespace {

PakStore** OpenSlot() {
  char name[32];
  snprintf(name, sizeof name, "gPakStoreP_%d", static_cast<int>(GetCurrentProcessId()));
  HANDLE block = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                    sizeof(PakStore*), name);
  if (!block) return nullptr;
  void* view = MapViewOfFile(block, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  // The block and its view live as long as the process.
  return static_cast<PakStore**>(view);
}

PakStore** Slot() {
  static PakStore** slot = OpenSlot();
  return slot;
}

}  // namespace

PakStore* GetPakStore() {
  PakStore** slot = Slot();
  return slot ? *slot : nullptr;
}

void PakStore::Publish_() {
  if (PakStore** slot = Slot()) *slot = this;
}

void PakStore::Unpublish_() {
  PakStore** slot = Slot();
  if (slot && *slot == this) *slot = nullptr;
}

PakStore* gPakStore = new (std::nothrow) PakStore;
