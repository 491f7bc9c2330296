#include "platform/code_location.h"

#include <link.h>

#include "platform/crash_target.h"

namespace platform {
namespace debug {
namespace {

struct Search {
  uintptr_t address;
  CodeLocation* location;
  bool found;
};

int visit_module(dl_phdr_info* info, size_t, void* data) {
  Search* search = static_cast<Search*>(data);
  // The module's base: its lowest loaded page.
  uintptr_t base = UINTPTR_MAX;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type == PT_LOAD && info->dlpi_addr + ph.p_vaddr < base)
      base = (info->dlpi_addr + ph.p_vaddr) & ~static_cast<uintptr_t>(ph.p_align ? ph.p_align - 1 : 0);
  }
  if (base == UINTPTR_MAX || search->address < base) return 0;
  const uintptr_t relative = search->address - base;
  uint32_t number = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    ++number;
    const uintptr_t va = info->dlpi_addr + ph.p_vaddr - base;
    const uintptr_t size = ph.p_memsz > ph.p_filesz ? ph.p_memsz : ph.p_filesz;
    if (va <= relative && relative < va + size) {
      search->location->module_base = reinterpret_cast<const void*>(base);
      search->location->section = number;
      search->location->offset = static_cast<uint32_t>(relative - va);
      search->found = true;
      return 1;
    }
  }
  return 0;
}

}  // namespace

bool locate_code(const void* address, CodeLocation* location) {
  if (address == nullptr || location == nullptr) return false;
  // In the crash helper the address is the faulting process's: the same byte of our own copy of
  // its module lies at the same section and offset.
  const uintptr_t here = code_address_here(reinterpret_cast<uintptr_t>(address));
  if (here == 0) return false;
  Search search{here, location, false};
  dl_iterate_phdr(visit_module, &search);
  return search.found;
}

}  // namespace debug
}  // namespace platform
