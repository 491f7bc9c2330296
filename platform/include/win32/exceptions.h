#pragma once
// Structured exceptions as the crash code sees them. The process's unhandled-exception filter
// runs for fatal signals (SEGV, FPE, ILL, BUS, TRAP), for C++ exceptions that escape every
// handler, and for RaiseException; the record's code is the Windows one of the cause. CONTEXT
// keeps the 32-bit register names (the low halves) next to the full 64-bit values.
#include "win32/base.h"

#define EXCEPTION_CONTINUE_SEARCH 0
#define EXCEPTION_EXECUTE_HANDLER 1
#define EXCEPTION_CONTINUE_EXECUTION (-1)

#define EXCEPTION_ACCESS_VIOLATION 0xC0000005u
#define EXCEPTION_IN_PAGE_ERROR 0xC0000006u
#define EXCEPTION_ILLEGAL_INSTRUCTION 0xC000001Du
#define EXCEPTION_INT_DIVIDE_BY_ZERO 0xC0000094u
#define EXCEPTION_FLT_INVALID_OPERATION 0xC0000090u
#define EXCEPTION_STACK_OVERFLOW 0xC00000FDu
#define EXCEPTION_BREAKPOINT 0x80000003u
// What an escaping C++ exception is reported as.
#define EXCEPTION_CPP 0xE06D7363u
#define EXCEPTION_NONCONTINUABLE 0x1u
#define EXCEPTION_MAXIMUM_PARAMETERS 15

#define SEM_FAILCRITICALERRORS 0x0001u
#define SEM_NOGPFAULTERRORBOX 0x0002u

struct EXCEPTION_RECORD {
  DWORD ExceptionCode;
  DWORD ExceptionFlags;
  EXCEPTION_RECORD* ExceptionRecord;
  void* ExceptionAddress;
  DWORD NumberParameters;
  ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};

struct CONTEXT {
  DWORD ContextFlags;
  DWORD Edi, Esi, Ebx, Edx, Ecx, Eax;
  DWORD Ebp, Eip, SegCs, EFlags, Esp, SegSs;
  DWORD SegGs, SegFs, SegEs, SegDs;
  // The full registers the names above are cut from.
  DWORD64 Rax, Rbx, Rcx, Rdx, Rsi, Rdi, Rbp, Rsp, Rip;
};

struct EXCEPTION_POINTERS {
  EXCEPTION_RECORD* ExceptionRecord;
  CONTEXT* ContextRecord;
};
typedef EXCEPTION_POINTERS* PEXCEPTION_POINTERS;

typedef LONG(WINAPI* LPTOP_LEVEL_EXCEPTION_FILTER)(EXCEPTION_POINTERS* info);

// Answers the filter it replaces. Installing the first filter installs the signal handlers (on
// an alternate stack) and the terminate handler; a null filter leaves them in place, and the
// faults then end the process as the signal would.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);
// Runs the filter on the calling thread with the caller's context. Unless the filter answers
// EXCEPTION_CONTINUE_EXECUTION the process then ends, with the code's low byte as exit status.
void RaiseException(DWORD code, DWORD flags, DWORD argument_count, const ULONG_PTR* arguments);
UINT SetErrorMode(UINT mode);

// The calling thread's registers where it calls; other threads' contexts cannot be read here
// (FALSE, ERROR_NOT_SUPPORTED).
BOOL GetThreadContext(HANDLE thread, CONTEXT* context);
#define CONTEXT_FULL 0x1000Bu

// Whether memory can be read or written, asked of the kernel, so nothing faults.
BOOL IsBadReadPtr(const void* p, UINT_PTR size);
BOOL IsBadWritePtr(void* p, UINT_PTR size);
// Bad when any character up to the terminator (or max characters) cannot be read.
BOOL IsBadStringPtrA(LPCSTR p, UINT_PTR max);
BOOL IsBadStringPtrW(LPCWSTR p, UINT_PTR max);

namespace platform {
namespace debug {

// True on the thread running the filter for a real signal, which may have struck while that
// thread held any lock: the crash handler then hands the report to a helper process.
bool in_signal_filter();
// The signal whose filter runs on the calling thread, 0 when none.
int signal_in_filter();

// Copies memory through the kernel: false instead of a fault when any of it cannot be read.
bool read_memory(const void* at, void* out, size_t size);

// Fills a context with the caller's caller: its frame, stack and return address.
void capture_context(CONTEXT* context, void* frame, void* stack, void* pc);

}  // namespace debug
}  // namespace platform
