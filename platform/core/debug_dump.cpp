/*
 * Writes a crash dump in a compact format of its own and reads it back. MiniDumpWriteDump gathers
 * everything in a Writer: magic, header, optional exception with registers, stack bytes, modules
 * and memory maps, then writes it to the file in one call. read_dump takes the same fields in the
 * same order through a Reader, so a change to one side needs the same change in the other. Modules
 * come from this process's loader or, when a crash target is set, from that process's memory.
 */
#include "platform/debug_dump.h"

#include <elf.h>
#include <link.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "platform/crash_target.h"
#include "win32/dbghelp.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/threads.h"

namespace {

class Writer {
 public:
  void u32(uint32_t v) {
    // Low byte first whatever the host's order: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  void u64(uint64_t v) {
    u32(static_cast<uint32_t>(v));
    u32(static_cast<uint32_t>(v >> 32));
  }
  void text(const std::string& s) {
    // A length prefix instead of a terminator lets raw build ids with zero bytes pass through.
    u32(static_cast<uint32_t>(s.size()));
    bytes += s;
  }
  std::string bytes;
};

// Reads what Writer produced. It refers to the caller's string, which must outlive it. The
// position moves only after a size check, so it stays within the data; after a failed read the
// caller is expected to give up, as read_dump does.
class Reader {
 public:
  explicit Reader(const std::string& b) : bytes_(b) {}
  bool u32(uint32_t* v) {
    if (at_ + 4 > bytes_.size()) return false;
    *v = 0;
    for (int i = 0; i < 4; ++i) *v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
    at_ += 4;
    return true;
  }
  bool u64(uint64_t* v) {
    uint32_t lo = 0, hi = 0;
    if (!u32(&lo) || !u32(&hi)) return false;
    *v = lo | (static_cast<uint64_t>(hi) << 32);
    return true;
  }
  bool raw(size_t n, std::string* out) {
    // at_ does not exceed the size, so the subtraction cannot wrap, whereas at_ + n could for a
    // huge n.
    if (n > bytes_.size() - at_) return false;
    *out = bytes_.substr(at_, n);
    at_ += n;
    return true;
  }
  bool text(std::string* out) {
    uint32_t n = 0;
    return u32(&n) && raw(n, out);
  }
  bool done() const { return at_ == bytes_.size(); }

 private:
  const std::string& bytes_;
  size_t at_ = 0;
};

// Walks the note segments of a module loaded in this process and returns the raw build id bytes,
// or an empty string if there are none.
std::string build_id_of(const dl_phdr_info* info) {
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_NOTE) continue;
    const char* p = reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr);
    const char* end = p + ph.p_memsz;
    while (p + sizeof(ElfW(Nhdr)) <= end) {
      const ElfW(Nhdr)* note = reinterpret_cast<const ElfW(Nhdr)*>(p);
      const char* name = p + sizeof(ElfW(Nhdr));
      // Name and descriptor are each padded to 4 bytes, so a length of 5 takes up 8. The build
      // id's owner name is "GNU" with its terminator, hence the size of 4.
      const char* desc = name + ((note->n_namesz + 3) & ~3u);
      if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0)
        return std::string(desc, note->n_descsz);
      p = desc + ((note->n_descsz + 3) & ~3u);
    }
  }
  return std::string();
}

int add_module(dl_phdr_info* info, size_t, void* data) {
  Writer* w = static_cast<Writer*>(data);
  w->text(info->dlpi_name ? info->dlpi_name : "");
  w->u64(info->dlpi_addr);
  w->text(build_id_of(info));
  // Zero tells dl_iterate_phdr to go on to the next module.
  return 0;
}

int count_module(dl_phdr_info*, size_t, void* data) {
  ++*static_cast<uint32_t*>(data);
  return 0;
}

template <class T>
bool read_there(uint64_t at, T* value) {
  return platform::debug::read_memory(reinterpret_cast<const void*>(at), value, sizeof *value);
}

std::string string_there(uint64_t at) {
  std::string out;
  char c = 0;
  while (out.size() < 4096 && at != 0 && read_there(at + out.size(), &c) && c != '\0') out += c;
  return out;
}

// The build id in the notes of the module whose ELF header lies at base.
std::string build_id_there(uint64_t base) {
  ElfW(Ehdr) header{};
  if (!read_there(base, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return std::string();
  // The bounds on headers here and on note size below keep damaged memory from causing long loops
  // or large allocations.
  for (int i = 0; i < header.e_phnum && i < 64; ++i) {
    ElfW(Phdr) ph{};
    if (!read_there(base + header.e_phoff + i * sizeof ph, &ph)) return std::string();
    if (ph.p_type != PT_NOTE || ph.p_memsz > 65536) continue;
    std::string notes(ph.p_memsz, '\0');
    if (!platform::debug::read_memory(reinterpret_cast<const void*>(base + ph.p_vaddr), &notes[0], notes.size()))
      continue;
    for (size_t at = 0; at + sizeof(ElfW(Nhdr)) <= notes.size();) {
      ElfW(Nhdr) note{};
      std::memcpy(&note, notes.data() + at, sizeof note);
      const size_t name = at + sizeof note;
      const size_t desc = name + ((note.n_namesz + 3) & ~3u);
      // A note that claims more than the segment holds ends the search in this segment.
      if (desc + note.n_descsz > notes.size()) break;
      if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && notes.compare(name, 4, "GNU", 4) == 0)
        return notes.substr(desc, note.n_descsz);
      at = desc + ((note.n_descsz + 3) & ~3u);
    }
  }
  return std::string();
}

// The loaded modules of the crash helper's target, in its loader's order (as dl_iterate_phdr
// answers there): the main program's dynamic section names the loader's list.
uint32_t list_modules_there(pid_t pid, Writer* list) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/auxv", std::ios::binary);
  uint64_t phdr = 0, phnum = 0, entry[2];
  // The auxiliary vector is a series of pairs, a type and its value; these two tell where the
  // program headers lie and how many there are.
  while (in.read(reinterpret_cast<char*>(entry), sizeof entry) && entry[0] != AT_NULL) {
    if (entry[0] == AT_PHDR) phdr = entry[1];
    if (entry[0] == AT_PHNUM) phnum = entry[1];
  }
  uint64_t bias = 0, dynamic = 0, first_load = UINT64_MAX;
  for (uint64_t i = 0; i < phnum && i < 64; ++i) {
    ElfW(Phdr) ph{};
    if (!read_there(phdr + i * sizeof ph, &ph)) return 0;
    // The load bias is where the headers are minus where they were linked: 0x555555554040 - 0x40
    // gives 0x555555554000.
    if (ph.p_type == PT_PHDR) bias = phdr - ph.p_vaddr;
    if (ph.p_type == PT_DYNAMIC) dynamic = ph.p_vaddr;
    if (ph.p_type == PT_LOAD && ph.p_vaddr < first_load) first_load = ph.p_vaddr;
  }
  // Without a dynamic section there is no loader list to follow.
  if (dynamic == 0) return 0;
  uint64_t debug = 0;
  for (uint64_t at = bias + dynamic;; at += sizeof(ElfW(Dyn))) {
    ElfW(Dyn) d{};
    if (!read_there(at, &d) || d.d_tag == DT_NULL) break;
    // At run time the loader stores the address of its r_debug structure in this entry, and
    // r_debug points to the module list.
    if (d.d_tag == DT_DEBUG) debug = d.d_un.d_ptr;
  }
  r_debug loader{};
  if (debug == 0 || !read_there(debug, &loader)) return 0;
  uint32_t count = 0;
  // The limit ends a list that is damaged or loops. An unreadable entry stops the loop before
  // anything of it is written, so count matches the entries in list.
  for (uint64_t at = reinterpret_cast<uint64_t>(loader.r_map); at != 0 && count < 4096; ++count) {
    link_map module{};
    if (!read_there(at, &module)) break;
    list->text(string_there(reinterpret_cast<uint64_t>(module.l_name)));
    list->u64(module.l_addr);
    // The main program's header lies at its first segment; a library's at its load address.
    list->text(build_id_there(count == 0 && first_load != UINT64_MAX ? bias + first_load : module.l_addr));
    at = reinterpret_cast<uint64_t>(module.l_next);
  }
  return count;
}

}  // namespace

BOOL MiniDumpWriteDump(HANDLE, DWORD process_id, HANDLE file, MINIDUMP_TYPE type,
                       const MINIDUMP_EXCEPTION_INFORMATION* exception, const void*, const void*) {
  Writer w;
  w.bytes.assign(platform::debug::kDumpMagic, sizeof platform::debug::kDumpMagic);
  w.u32(process_id);
  w.u32(exception ? exception->ThreadId : platform::debug::crash_thread_id());
  w.u32(static_cast<uint32_t>(type));
  w.u64(platform::clock::wall_filetime());
  const EXCEPTION_POINTERS* pointers = exception ? exception->ExceptionPointers : nullptr;
  const CONTEXT* context = pointers ? pointers->ContextRecord : nullptr;
  // This flag tells read_dump whether the exception section follows. It needs both the record and
  // the context, since registers are part of the section.
  w.u32(pointers && pointers->ExceptionRecord && context ? 1 : 0);
  if (pointers && pointers->ExceptionRecord && context) {
    const EXCEPTION_RECORD& r = *pointers->ExceptionRecord;
    w.u32(r.ExceptionCode);
    w.u32(r.ExceptionFlags);
    w.u64(reinterpret_cast<uint64_t>(r.ExceptionAddress));
    // Held to the size of ExceptionInformation; read_dump refuses a larger count.
    const DWORD n = r.NumberParameters < EXCEPTION_MAXIMUM_PARAMETERS ? r.NumberParameters : EXCEPTION_MAXIMUM_PARAMETERS;
    w.u32(n);
    for (DWORD i = 0; i < n; ++i) w.u64(r.ExceptionInformation[i]);
    // This order is part of the format: read_dump fills its registers array by position.
    for (DWORD64 v : {context->Rax, context->Rbx, context->Rcx, context->Rdx, context->Rsi, context->Rdi,
                      context->Rbp, context->Rsp, context->Rip})
      w.u64(v);
    w.u32(context->EFlags);
    for (DWORD v : {context->SegCs, context->SegSs, context->SegDs, context->SegEs, context->SegFs, context->SegGs})
      w.u32(v);
  }
  // The stack from the stack pointer up, as far as it can be read.
  const uint64_t sp = context ? context->Rsp : reinterpret_cast<uint64_t>(__builtin_frame_address(0));
  uint32_t length = 0;
  // The first step goes to the end of the page and later ones cover whole pages, so each probe
  // stays in one page. From 0x1F80 it takes 128 bytes to 0x2000, then 4096 at a time.
  while (length < platform::debug::kDumpStackLimit &&
         !IsBadReadPtr(reinterpret_cast<const void*>(sp + length), 4096 - ((sp + length) & 4095)))
    length += static_cast<uint32_t>(4096 - ((sp + length) & 4095));
  // The last step may pass the limit, so the length is cut back to it.
  if (length > platform::debug::kDumpStackLimit) length = platform::debug::kDumpStackLimit;
  w.u64(sp);
  std::string stack(length, '\0');
  // If the copy fails the stack is stored empty; the length is written afterwards and so agrees
  // with the bytes.
  if (!platform::debug::read_memory(reinterpret_cast<const void*>(sp), &stack[0], length)) stack.clear();
  w.u32(static_cast<uint32_t>(stack.size()));
  w.bytes += stack;
  uint32_t modules = 0;
  Writer list;
  if (const pid_t there = platform::debug::crash_target_process()) {
    modules = list_modules_there(there, &list);
  } else {
    // The count stands before the entries in the dump, so it is taken in a pass of its own.
    dl_iterate_phdr(count_module, &modules);
    dl_iterate_phdr(add_module, &list);
  }
  w.u32(modules);
  w.bytes += list.bytes;
  w.text(platform::debug::crash_target_maps());

  DWORD written = 0;
  // A short write counts as failure too.
  if (!WriteFile(file, w.bytes.data(), static_cast<DWORD>(w.bytes.size()), &written, nullptr) ||
      written != w.bytes.size())
    return FALSE;
  return TRUE;
}

namespace platform {
namespace debug {

// Returns true only if each field is present and nothing is left over. On failure d may be partly
// filled, and modules are appended, so pass in a fresh Dump.
bool read_dump(const std::string& bytes, Dump* d) {
  if (bytes.size() < sizeof kDumpMagic || bytes.compare(0, sizeof kDumpMagic, kDumpMagic, sizeof kDumpMagic) != 0)
    return false;
  Reader r(bytes);
  std::string skip;
  r.raw(sizeof kDumpMagic, &skip);
  uint32_t present = 0;
  if (!r.u32(&d->process_id) || !r.u32(&d->thread_id) || !r.u32(&d->type) || !r.u64(&d->time) || !r.u32(&present))
    return false;
  d->has_exception = present != 0;
  if (d->has_exception) {
    uint32_t n = 0;
    // The count is checked before resize, so a damaged file cannot ask for a huge allocation.
    if (!r.u32(&d->code) || !r.u32(&d->flags) || !r.u64(&d->address) || !r.u32(&n) || n > EXCEPTION_MAXIMUM_PARAMETERS)
      return false;
    d->parameters.resize(n);
    for (uint64_t& p : d->parameters)
      if (!r.u64(&p)) return false;
    for (uint64_t& v : d->registers)
      if (!r.u64(&v)) return false;
    if (!r.u32(&d->eflags)) return false;
    for (uint32_t& v : d->segments)
      if (!r.u32(&v)) return false;
  }
  uint32_t length = 0, modules = 0;
  if (!r.u64(&d->stack_address) || !r.u32(&length) || !r.raw(length, &d->stack) || !r.u32(&modules)) return false;
  // Nothing is reserved from the stored count; one that is too large ends at the first read past
  // the data.
  for (uint32_t i = 0; i < modules; ++i) {
    DumpModule m;
    if (!r.text(&m.name) || !r.u64(&m.base) || !r.text(&m.build_id)) return false;
    d->modules.push_back(m);
  }
  return r.text(&d->maps) && r.done();
}

}  // namespace debug
}  // namespace platform
