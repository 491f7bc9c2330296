/*
 * Emulates Win32 file mappings on top of mmap. Creating or opening a mapping yields a handle to a
 * shared Section, which owns a descriptor, a size and a page protection. Mapping a view calls mmap
 * on that descriptor and records the address in a process-wide registry, where unmapping finds the
 * length munmap needs. Names are held weakly, so a named section can be opened only while a handle
 * or a view keeps it alive. One mutex guards both the name table and the view table.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/fs_internal.h"
#include "platform/handle.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/mapping.h"

namespace {

// The memory behind a mapping: a file, or an anonymous memory file for page-file sections.
struct Section {
  // Owned by the section and closed when its last handle or view lets go; -1 means there is
  // nothing to close.
  int fd = -1;
  // The logical size that views are checked against; the memory file behind a tiny page-file
  // section may be larger.
  uint64_t size = 0;
  DWORD protect = PAGE_READONLY;
  ~Section() {
    if (fd >= 0) ::close(fd);
  }
};

class MappingObject : public platform::KernelObject {
 public:
  explicit MappingObject(std::shared_ptr<Section> s) : section(std::move(s)) {}
  std::shared_ptr<Section> section;
};

struct View {
  // Keeps the section alive after its mapping handle is closed, since a view may outlive the
  // handle.
  std::shared_ptr<Section> section;
  size_t length;
};

struct Registry {
  std::mutex lock;
  std::map<std::string, std::weak_ptr<Section>> names;
  std::map<const void*, View> views;
};

Registry& registry() {
  static Registry* r = new Registry;  // views may outlive static destruction
  return *r;
}

constexpr uint64_t kAllocationGranularity = 65536;

HANDLE fail_mapping(DWORD code) {
  SetLastError(code);
  return nullptr;
}

// Call with r.lock held. An expired entry is erased on the way, which frees the name for a new
// section.
std::shared_ptr<Section> find_named(Registry& r, const std::string& name) {
  auto it = r.names.find(name);
  if (it == r.names.end()) return nullptr;
  std::shared_ptr<Section> s = it->second.lock();
  if (!s) r.names.erase(it);
  return s;
}

std::shared_ptr<Section> page_file_section(uint64_t size, DWORD protect, const char* name) {
  const int fd = ::memfd_create(name ? name : "section", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  auto s = std::make_shared<Section>();
  // The section owns the descriptor from here on, so the early return below closes it.
  s->fd = fd;
  s->size = size;
  s->protect = protect;
  // At least pointer-sized: the 32-bit callers asked for 4 bytes to hold a pointer.
  if (::ftruncate(fd, static_cast<off_t>(size < 8 ? 8 : size)) != 0) return nullptr;
  return s;
}

}  // namespace

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD size_high, DWORD size_low,
                          LPCSTR name) {
  // The low byte is the page protection; section flags sit above it and are dropped, so
  // PAGE_READWRITE | SEC_COMMIT (0x08000004) becomes 0x04.
  const DWORD page = protect & 0xFF;
  if (page != PAGE_READONLY && page != PAGE_READWRITE && page != PAGE_WRITECOPY) return fail_mapping(ERROR_INVALID_PARAMETER);
  uint64_t size = (static_cast<uint64_t>(size_high) << 32) | size_low;
  Registry& r = registry();
  // Held until the return, so two threads creating the same name cannot both miss it and make
  // separate sections.
  std::lock_guard<std::mutex> guard(r.lock);
  if (name) {
    if (std::shared_ptr<Section> existing = find_named(r, name)) {
      // The call still succeeds, and this code is how the caller learns that it got the existing
      // section; its own size, protection and file are ignored.
      SetLastError(ERROR_ALREADY_EXISTS);
      return platform::make_handle(new MappingObject(existing));
    }
  }
  std::shared_ptr<Section> section;
  if (file == INVALID_HANDLE_VALUE) {
    if (size == 0) return fail_mapping(ERROR_INVALID_PARAMETER);
    section = page_file_section(size, page, name);
    if (!section) return fail_mapping(platform::win32_error_from_errno(errno));
  } else {
    auto* f = platform::handle_as<platform::fs::FileObject>(file);
    if (!f) return fail_mapping(ERROR_INVALID_HANDLE);
    // PAGE_WRITECOPY needs only read access to the file, because writes to a private view do not
    // reach it.
    if (!f->readable() || (page == PAGE_READWRITE && !f->writable())) return fail_mapping(ERROR_ACCESS_DENIED);
    struct stat st;
    if (::fstat(f->fd(), &st) != 0) return fail_mapping(platform::win32_error_from_errno(errno));
    const uint64_t file_size = static_cast<uint64_t>(st.st_size);
    if (size == 0) size = file_size;
    if (size == 0) return fail_mapping(ERROR_FILE_INVALID);
    if (size > file_size) {
      // Only a writable mapping may grow its file.
      if (page != PAGE_READWRITE) return fail_mapping(ERROR_INVALID_PARAMETER);
      if (::ftruncate(f->fd(), static_cast<off_t>(size)) != 0) return fail_mapping(platform::win32_error_from_errno(errno));
    }
    section = std::make_shared<Section>();
    // Duplicated so that the section keeps working after the caller closes the file handle.
    section->fd = ::fcntl(f->fd(), F_DUPFD_CLOEXEC, 0);
    if (section->fd < 0) return fail_mapping(platform::win32_error_from_errno(errno));
    section->size = size;
    section->protect = page;
  }
  if (name) r.names[name] = section;
  SetLastError(ERROR_SUCCESS);
  return platform::make_handle(new MappingObject(section));
}

HANDLE OpenFileMappingA(DWORD, BOOL, LPCSTR name) {
  if (!name) return fail_mapping(ERROR_INVALID_PARAMETER);
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  std::shared_ptr<Section> section = find_named(r, name);
  if (!section) return fail_mapping(ERROR_FILE_NOT_FOUND);
  return platform::make_handle(new MappingObject(section));
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offset_high, DWORD offset_low, SIZE_T bytes) {
  auto* m = platform::handle_as<MappingObject>(mapping);
  if (!m) return fail_mapping(ERROR_INVALID_HANDLE);
  const std::shared_ptr<Section>& s = m->section;
  const uint64_t offset = (static_cast<uint64_t>(offset_high) << 32) | offset_low;
  if (offset % kAllocationGranularity != 0) return fail_mapping(ERROR_MAPPED_ALIGNMENT);
  // Written as a subtraction so that offset + bytes cannot overflow. With a size of 100000 and an
  // offset of 65536, 34464 bytes are left and a request for 40000 is refused.
  if (offset >= s->size || bytes > s->size - offset) return fail_mapping(ERROR_ACCESS_DENIED);
  if (bytes == 0) bytes = static_cast<SIZE_T>(s->size - offset);
  int prot = PROT_READ;
  int flags = MAP_SHARED;
  // FILE_MAP_ALL_ACCESS holds the copy bit too: only the copy right alone means copy-on-write.
  if (access == FILE_MAP_COPY) {
    prot |= PROT_WRITE;
    flags = MAP_PRIVATE;
  } else if (access & FILE_MAP_WRITE) {
    if (s->protect != PAGE_READWRITE) return fail_mapping(ERROR_ACCESS_DENIED);
    prot |= PROT_WRITE;
  }
  void* p = ::mmap(nullptr, bytes, prot, flags, s->fd, static_cast<off_t>(offset));
  if (p == MAP_FAILED) return fail_mapping(platform::win32_error_from_errno(errno));
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.views[p] = View{s, bytes};
  return p;
}

BOOL UnmapViewOfFile(LPCVOID base) {
  Registry& r = registry();
  // Declared outside the locked block so that the section reference is dropped after munmap, with
  // the lock already released.
  View view;
  {
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.views.find(base);
    if (it == r.views.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    view = std::move(it->second);
    // Erased before munmap: once the address is free, another thread may map there and record a
    // new view, which a later erase would remove.
    r.views.erase(it);
  }
  ::munmap(const_cast<void*>(base), view.length);
  return TRUE;
}
