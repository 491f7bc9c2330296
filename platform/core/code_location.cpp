#include "platform/code_location.h"

#include <link.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/crash_target.h"

namespace platform {
namespace debug {
namespace {

struct Search {
  uintptr_t address;
  CodeLocation* location;
  bool found;
};

// The module's base: its lowest loaded page (UINTPTR_MAX for a module without segments).
uintptr_t module_base_(const dl_phdr_info* info) {
  uintptr_t base = UINTPTR_MAX;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type == PT_LOAD && info->dlpi_addr + ph.p_vaddr < base)
      base = (info->dlpi_addr + ph.p_vaddr) & ~static_cast<uintptr_t>(ph.p_align ? ph.p_align - 1 : 0);
  }
  return base;
}

int visit_module(dl_phdr_info* info, size_t, void* data) {
  Search* search = static_cast<Search*>(data);
  const uintptr_t base = module_base_(info);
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

int find_base(dl_phdr_info* info, size_t, void* data) {
  const uintptr_t* base = static_cast<const uintptr_t*>(data);
  return module_base_(info) == *base ? 1 : 0;
}

// The path of the file mapping that holds the address, as /proc/self/maps names it.
std::string mapped_file_(uintptr_t address) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long long start = 0, end = 0;
    int path_at = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx %*s %*s %*s %*s %n", &start, &end, &path_at) < 2 || path_at <= 0)
      continue;
    if (address < start || address >= end) continue;
    return line.substr(static_cast<size_t>(path_at));
  }
  return std::string();
}

}  // namespace

std::string module_file_at(const void* base) {
  uintptr_t at = reinterpret_cast<uintptr_t>(base);
  if (at == 0 || at == UINTPTR_MAX || dl_iterate_phdr(find_base, &at) == 0) return std::string();
  return mapped_file_(at);
}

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
