/*
 * Provides the debug-help calls for walking a stack, naming addresses and listing a frame's
 * symbols. StackWalk64 follows saved frame pointers from a frame such as frame_of builds, one
 * frame a call. Symbol lookups translate an address into this process's own mapping, ask dladdr
 * and translate the answer back. Frame symbols and types come from the installed SymbolProvider,
 * for the code address that SymSetContext last stored on the same thread.
 */
#include "win32/dbghelp.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/crash_target.h"
#include "platform/modules.h"
#include "win32/errors.h"

namespace {

// Not owned: replacing it deletes nothing, so a provider must live as long as it is installed.
std::atomic<platform::debug::SymbolProvider*> g_provider{nullptr};
std::atomic<DWORD> g_options{SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS};
thread_local DWORD64 t_context_pc = 0;
// Holds the text behind the pointer that TI_GET_SYMNAME returns; the next such request on this
// thread overwrites it.
thread_local std::u16string t_type_name;

bool read_word(DWORD64 at, DWORD64* value) {
  return platform::debug::read_memory(reinterpret_cast<const void*>(at), value, sizeof(DWORD64));
}

void read_params(STACKFRAME64* frame) {
  // The words above the return address, as a caller's pushed arguments would lie.
  for (int i = 0; i < 4; ++i) {
    DWORD64 v = 0;
    // The saved frame pointer is at +0 and the return address at +8, so the words start at +16.
    // One that cannot be read is reported as 0.
    frame->Params[i] = read_word(frame->AddrFrame.Offset + 16 + 8 * i, &v) ? v : 0;
  }
}

// Marks the end of the stack by zero addresses while StackWalk64 still returns TRUE, so callers
// have to stop on a zero AddrPC. The zero frame makes further calls end the same way.
void end_walk(STACKFRAME64* frame) {
  frame->AddrPC.Offset = 0;
  frame->AddrFrame.Offset = 0;
  frame->AddrReturn.Offset = 0;
}

}  // namespace

BOOL SymInitialize(HANDLE, LPCSTR, BOOL) { return TRUE; }
BOOL SymCleanup(HANDLE) { return TRUE; }

DWORD SymSetOptions(DWORD options) {
  g_options = options;
  return options;
}

BOOL StackWalk64(DWORD, HANDLE, HANDLE, STACKFRAME64* frame, void*, PREAD_PROCESS_MEMORY_ROUTINE64,
                 PFUNCTION_TABLE_ACCESS_ROUTINE64, PGET_MODULE_BASE_ROUTINE64, PTRANSLATE_ADDRESS_ROUTINE64) {
  if (!frame) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Reserved[0] counts the calls: the first answers the starting frame itself.
  const bool first = frame->Reserved[0] == 0;
  frame->Reserved[0] = 1;
  DWORD64 fp = frame->AddrFrame.Offset;
  if (first) {
    DWORD64 ret = 0;
    // The return address lies just above the saved frame pointer. If it cannot be read, there is
    // no frame to start from.
    if (fp == 0 || !read_word(fp + 8, &ret)) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    frame->AddrReturn.Offset = ret;
    read_params(frame);
    return TRUE;
  }
  DWORD64 next = 0, pc = 0, ret = 0;
  // Callers lie at higher addresses, so a next frame that is not above this one ends the walk;
  // this also stops a chain that loops. The next frame must be 8-byte aligned and its return
  // address readable before the step is accepted.
  if (fp == 0 || !read_word(fp, &next) || !read_word(fp + 8, &pc) || next <= fp || (next & 7) != 0 ||
      !read_word(next + 8, &ret)) {
    // The chain ends at the outermost frame or at code built without frame pointers.
    end_walk(frame);
    return TRUE;
  }
  frame->AddrPC.Offset = pc;
  // Returning pops the saved frame pointer and the return address. With fp 0x7000 holding 0x7040,
  // the caller's stack pointer is 0x7010 and its frame 0x7040.
  frame->AddrStack.Offset = fp + 16;
  frame->AddrFrame.Offset = next;
  frame->AddrReturn.Offset = ret;
  read_params(frame);
  return TRUE;
}

BOOL StackWalk(DWORD machine, HANDLE process, HANDLE thread, STACKFRAME* frame, void* context,
               PREAD_PROCESS_MEMORY_ROUTINE64 read_memory, PFUNCTION_TABLE_ACCESS_ROUTINE64 table_access,
               PGET_MODULE_BASE_ROUTINE64 module_base, PTRANSLATE_ADDRESS_ROUTINE64 translate) {
  return StackWalk64(machine, process, thread, frame, context, read_memory, table_access, module_base, translate);
}

void* SymFunctionTableAccess64(HANDLE, DWORD64) { return nullptr; }
void* SymFunctionTableAccess(HANDLE, DWORD64) { return nullptr; }

// Addresses are the reported process's (see crash_target.h); dladdr answers for our own copy.
DWORD64 SymGetModuleBase64(HANDLE, DWORD64 address) {
  Dl_info info;
  const uintptr_t here = platform::debug::code_address_here(address);
  // An address with no counterpart in this process translates to 0 and gets no module.
  if (!here || !dladdr(reinterpret_cast<void*>(here), &info)) return 0;
  return platform::debug::code_address_there(reinterpret_cast<uintptr_t>(info.dli_fbase));
}
DWORD64 SymGetModuleBase(HANDLE process, DWORD64 address) { return SymGetModuleBase64(process, address); }

BOOL SymGetSymFromAddr64(HANDLE, DWORD64 address, DWORD64* displacement, IMAGEHLP_SYMBOL64* symbol) {
  Dl_info info;
  const uintptr_t here = address ? platform::debug::code_address_here(address) : 0;
  if (!symbol || here == 0 || !dladdr(reinterpret_cast<void*>(here), &info) || !info.dli_sname || !info.dli_saddr) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  symbol->Address = platform::debug::code_address_there(reinterpret_cast<uintptr_t>(info.dli_saddr));
  symbol->Size = 0;
  symbol->Flags = 0;
  // The raw name is copied when undecorating is switched off or yields nothing. With MaxNameLength
  // 0 the Name field is left alone.
  if (symbol->MaxNameLength > 0 &&
      (!(g_options & SYMOPT_UNDNAME) || !UnDecorateSymbolName(info.dli_sname, symbol->Name, symbol->MaxNameLength, 0))) {
    std::strncpy(symbol->Name, info.dli_sname, symbol->MaxNameLength - 1);
    symbol->Name[symbol->MaxNameLength - 1] = '\0';
  }
  // Both addresses are in this process's mapping, so the difference is the offset inside the
  // symbol; mixing in the translated one would spoil it.
  if (displacement) *displacement = here - reinterpret_cast<uintptr_t>(info.dli_saddr);
  return TRUE;
}
BOOL SymGetSymFromAddr(HANDLE process, DWORD64 address, DWORD64* displacement, IMAGEHLP_SYMBOL* symbol) {
  return SymGetSymFromAddr64(process, address, displacement, symbol);
}

DWORD UnDecorateSymbolName(LPCSTR name, LPSTR output, DWORD size, DWORD) {
  if (!name || !output || size == 0) return 0;
  int status = 0;
  // The demangler allocates its result with malloc, so each path frees it after use.
  char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  if (status != 0 || !plain) {
    // A name that is not mangled is its own undecorated form.
    std::free(plain);
    std::strncpy(output, name, size - 1);
    output[size - 1] = '\0';
    return static_cast<DWORD>(std::strlen(output));
  }
  // Cut to size - 1 characters and terminated by hand, since strncpy adds no terminator to a name
  // that fills the space.
  std::strncpy(output, plain, size - 1);
  output[size - 1] = '\0';
  std::free(plain);
  return static_cast<DWORD>(std::strlen(output));
}

BOOL SymSetContext(HANDLE, const IMAGEHLP_STACK_FRAME* frame, void*) {
  if (!frame) return FALSE;
  t_context_pc = frame->InstructionOffset;
  return TRUE;
}

BOOL SymEnumSymbols(HANDLE, DWORD64, LPCSTR, PSYM_ENUMERATESYMBOLS_CALLBACK callback, void* user) {
  platform::debug::SymbolProvider* provider = g_provider.load();
  if (!callback) return FALSE;
  // Without a provider the enumeration succeeds with no symbols.
  if (!provider) return TRUE;
  for (const platform::debug::FrameSymbol& s : provider->frame_symbols(t_context_pc)) {
    // The name follows the structure in one zeroed block with room for its terminator. The block
    // dies with the loop step, so a callback must copy what it wants to keep.
    std::vector<char> storage(sizeof(SYMBOL_INFO) + s.name.size() + 1, 0);
    SYMBOL_INFO* info = reinterpret_cast<SYMBOL_INFO*>(storage.data());
    info->SizeOfStruct = sizeof(SYMBOL_INFO);
    info->TypeIndex = s.type_id;
    info->Flags = s.flags;
    // Carries the provider's offset as it stands, not an absolute address.
    info->Address = s.offset;
    info->NameLen = static_cast<ULONG>(s.name.size());
    info->MaxNameLen = info->NameLen + 1;
    std::memcpy(info->Name, s.name.c_str(), s.name.size() + 1);
    // A callback returning FALSE stops the listing, and the call still reports success.
    if (!callback(info, info->Size, user)) break;
  }
  return TRUE;
}

BOOL SymGetTypeInfo(HANDLE, DWORD64, ULONG type_id, IMAGEHLP_SYMBOL_TYPE_INFO get, void* info) {
  platform::debug::SymbolProvider* provider = g_provider.load();
  if (!provider || !info) return FALSE;
  if (get == TI_GET_SYMNAME) {
    if (!provider->type_name(type_id, &t_type_name)) return FALSE;
    *static_cast<const WCHAR**>(info) = t_type_name.c_str();
    return TRUE;
  }
  // Requests other than the name write a DWORD, so info must point to one.
  return provider->type_number(type_id, get, static_cast<DWORD*>(info)) ? TRUE : FALSE;
}

namespace platform {
namespace debug {

void set_symbol_provider(SymbolProvider* provider) { g_provider = provider; }

STACKFRAME64 frame_of(const CONTEXT& context) {
  // Zeroing the frame clears Reserved[0], by which StackWalk64 recognises the first call.
  STACKFRAME64 frame{};
  frame.AddrPC.Offset = context.Rip;
  frame.AddrPC.Mode = AddrModeFlat;
  frame.AddrFrame.Offset = context.Rbp;
  frame.AddrFrame.Mode = AddrModeFlat;
  frame.AddrStack.Offset = context.Rsp;
  frame.AddrStack.Mode = AddrModeFlat;
  return frame;
}

void register_imagehlp_module() {
  register_module("IMAGEHLP.DLL", {module_export("SymInitialize", &SymInitialize),
                                   module_export("SymSetOptions", &SymSetOptions),
                                   module_export("SymCleanup", &SymCleanup),
                                   module_export("UnDecorateSymbolName", &UnDecorateSymbolName),
                                   module_export("StackWalk", &StackWalk),
                                   module_export("SymFunctionTableAccess", &SymFunctionTableAccess),
                                   module_export("SymGetModuleBase", &SymGetModuleBase),
                                   module_export("SymGetSymFromAddr", &SymGetSymFromAddr)});
}

namespace {
struct ImagehlpRegistration {
  // Runs during static initialisation, so register_module has to work before main begins.
  ImagehlpRegistration() { register_imagehlp_module(); }
} g_imagehlp;
}  // namespace

}  // namespace debug
}  // namespace platform
