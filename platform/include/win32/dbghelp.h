#pragma once
// The debug-help calls the crash code makes: stack walks, symbols, typed frame symbols and
// minidumps. Walks follow frame pointers (the build keeps them) and accept the x86 machine type
// the callers name; symbol names come from the dynamic linker (executables export theirs with
// -rdynamic) and are demangled by UnDecorateSymbolName. Parameters of frames are not read from
// debug information: a symbol provider (platform::debug) may answer SymEnumSymbols and
// SymGetTypeInfo, and without one a frame has no symbols. The 32-bit names (STACKFRAME,
// IMAGEHLP_SYMBOL) are the 64-bit records here, so addresses are never cut short; callers print
// their low halves. "IMAGEHLP.DLL" is registered with the module registry, exporting the eight
// functions the crash report loads by name.
#include <string>
#include <vector>

#include "win32/base.h"
#include "win32/exceptions.h"

#define IMAGE_FILE_MACHINE_I386 0x014C
#define IMAGE_FILE_MACHINE_AMD64 0x8664

#define SYMOPT_UNDNAME 0x00000002u
#define SYMOPT_DEFERRED_LOADS 0x00000004u

#define UNDNAME_COMPLETE 0x0000u
#define UNDNAME_NAME_ONLY 0x1000u

#define SYMFLAG_REGREL 0x00000008u
#define SYMFLAG_LOCAL 0x00000080u
#define SYMFLAG_PARAMETER 0x00000040u

enum ADDRESS_MODE { AddrMode1616, AddrMode1632, AddrModeReal, AddrModeFlat };

struct ADDRESS64 {
  DWORD64 Offset;
  WORD Segment;
  ADDRESS_MODE Mode;
};
typedef ADDRESS64 ADDRESS;

struct STACKFRAME64 {
  ADDRESS64 AddrPC;
  ADDRESS64 AddrReturn;
  ADDRESS64 AddrFrame;
  ADDRESS64 AddrStack;
  ADDRESS64 AddrBStore;
  void* FuncTableEntry;
  DWORD64 Params[4];
  BOOL Far;
  BOOL Virtual;
  DWORD64 Reserved[3];
};
typedef STACKFRAME64 STACKFRAME;

struct IMAGEHLP_SYMBOL64 {
  DWORD SizeOfStruct;
  DWORD64 Address;
  DWORD Size;
  DWORD Flags;
  DWORD MaxNameLength;  // characters of Name, the terminator included
  CHAR Name[1];
};
typedef IMAGEHLP_SYMBOL64 IMAGEHLP_SYMBOL;

struct IMAGEHLP_STACK_FRAME {
  DWORD64 InstructionOffset;
  DWORD64 ReturnOffset;
  DWORD64 FrameOffset;
  DWORD64 StackOffset;
  DWORD64 BackingStoreOffset;
  DWORD64 FuncTableEntry;
  DWORD64 Params[4];
  DWORD64 Reserved[5];
  BOOL Virtual;
  DWORD Reserved2;
};

struct SYMBOL_INFO {
  ULONG SizeOfStruct;
  ULONG TypeIndex;
  DWORD64 Reserved[2];
  ULONG Index;
  ULONG Size;
  DWORD64 ModBase;
  ULONG Flags;
  DWORD64 Value;
  DWORD64 Address;  // with SYMFLAG_REGREL: the offset from the frame
  ULONG Register;
  ULONG Scope;
  ULONG Tag;
  ULONG NameLen;
  ULONG MaxNameLen;
  CHAR Name[1];
};

enum IMAGEHLP_SYMBOL_TYPE_INFO {
  TI_GET_SYMTAG = 0,
  TI_GET_SYMNAME = 1,
  TI_GET_LENGTH = 2,
  TI_GET_TYPE = 3,
  TI_GET_TYPEID = 4,
  TI_GET_BASETYPE = 5,
};

enum SymTagEnum { SymTagNull = 0, SymTagFunction = 5, SymTagData = 7, SymTagUDT = 11, SymTagPointerType = 14, SymTagBaseType = 16 };

typedef BOOL(CALLBACK* PREAD_PROCESS_MEMORY_ROUTINE64)(HANDLE process, DWORD64 base, void* buffer, DWORD size,
                                                       DWORD* read);
typedef void*(CALLBACK* PFUNCTION_TABLE_ACCESS_ROUTINE64)(HANDLE process, DWORD64 base);
typedef DWORD64(CALLBACK* PGET_MODULE_BASE_ROUTINE64)(HANDLE process, DWORD64 address);
typedef DWORD64(CALLBACK* PTRANSLATE_ADDRESS_ROUTINE64)(HANDLE process, HANDLE thread, ADDRESS64* address);
typedef BOOL(CALLBACK* PSYM_ENUMERATESYMBOLS_CALLBACK)(SYMBOL_INFO* symbol, ULONG size, void* user);

BOOL SymInitialize(HANDLE process, LPCSTR search_path, BOOL invade_process);
BOOL SymCleanup(HANDLE process);
DWORD SymSetOptions(DWORD options);
// The first call answers the context's frame; each later call the caller's frame. At the
// outermost frame (a zero or unusable saved frame pointer) the frame and pc become 0; FALSE
// (ERROR_INVALID_ADDRESS) only when the starting frame cannot be read.
BOOL StackWalk64(DWORD machine, HANDLE process, HANDLE thread, STACKFRAME64* frame, void* context,
                 PREAD_PROCESS_MEMORY_ROUTINE64 read_memory, PFUNCTION_TABLE_ACCESS_ROUTINE64 table_access,
                 PGET_MODULE_BASE_ROUTINE64 module_base, PTRANSLATE_ADDRESS_ROUTINE64 translate);
BOOL StackWalk(DWORD machine, HANDLE process, HANDLE thread, STACKFRAME* frame, void* context,
               PREAD_PROCESS_MEMORY_ROUTINE64 read_memory, PFUNCTION_TABLE_ACCESS_ROUTINE64 table_access,
               PGET_MODULE_BASE_ROUTINE64 module_base, PTRANSLATE_ADDRESS_ROUTINE64 translate);
void* SymFunctionTableAccess64(HANDLE process, DWORD64 base);
void* SymFunctionTableAccess(HANDLE process, DWORD64 base);
DWORD64 SymGetModuleBase64(HANDLE process, DWORD64 address);
DWORD64 SymGetModuleBase(HANDLE process, DWORD64 address);
// The mangled name of the symbol holding the address.
BOOL SymGetSymFromAddr64(HANDLE process, DWORD64 address, DWORD64* displacement, IMAGEHLP_SYMBOL64* symbol);
BOOL SymGetSymFromAddr(HANDLE process, DWORD64 address, DWORD64* displacement, IMAGEHLP_SYMBOL* symbol);
// Demangles into output (size characters, terminator included) and answers the length; a name
// that is not mangled is copied as it stands.
DWORD UnDecorateSymbolName(LPCSTR name, LPSTR output, DWORD size, DWORD flags);

BOOL SymSetContext(HANDLE process, const IMAGEHLP_STACK_FRAME* frame, void* context);
BOOL SymEnumSymbols(HANDLE process, DWORD64 base, LPCSTR mask, PSYM_ENUMERATESYMBOLS_CALLBACK callback, void* user);
// TI_GET_SYMNAME answers a WCHAR* that stays valid until the thread's next call (no freeing).
BOOL SymGetTypeInfo(HANDLE process, DWORD64 module_base, ULONG type_id, IMAGEHLP_SYMBOL_TYPE_INFO get, void* info);

// Minidumps in the format of platform/debug_dump.h.
enum MINIDUMP_TYPE { MiniDumpNormal = 0 };
struct MINIDUMP_EXCEPTION_INFORMATION {
  DWORD ThreadId;
  EXCEPTION_POINTERS* ExceptionPointers;
  BOOL ClientPointers;
};
BOOL MiniDumpWriteDump(HANDLE process, DWORD process_id, HANDLE file, MINIDUMP_TYPE type,
                       const MINIDUMP_EXCEPTION_INFORMATION* exception, const void* user_streams,
                       const void* callback);

namespace platform {
namespace debug {

// One frame symbol as a provider describes it; offsets are from the frame base.
struct FrameSymbol {
  std::string name;
  ULONG type_id = 0;
  ULONG flags = SYMFLAG_PARAMETER | SYMFLAG_REGREL;
  DWORD64 offset = 0;
};

// What debug information would answer: the symbols of the frame holding a pc, and the type
// queries of SymGetTypeInfo (TI_GET_SYMNAME as text; the rest as numbers).
class SymbolProvider {
 public:
  virtual ~SymbolProvider() = default;
  virtual std::vector<FrameSymbol> frame_symbols(DWORD64 pc) = 0;
  virtual bool type_number(ULONG type_id, IMAGEHLP_SYMBOL_TYPE_INFO get, DWORD* value) = 0;
  virtual bool type_name(ULONG type_id, std::u16string* name) = 0;
};

// A walk's starting frame: a context's pc, frame and stack, in flat addressing.
STACKFRAME64 frame_of(const CONTEXT& context);

// Null removes it; the caller keeps ownership.
void set_symbol_provider(SymbolProvider* provider);

// Registers "IMAGEHLP.DLL" again (it is registered at start; tests remove it).
void register_imagehlp_module();

}  // namespace debug
}  // namespace platform
