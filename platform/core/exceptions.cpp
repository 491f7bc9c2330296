/*
 * Turns fatal signals, std::terminate and explicit raises into calls of one process-wide exception
 * filter, and offers memory probes and context capture beside it. Registering a non-null filter
 * installs the signal handlers once. From then on a fault builds an exception record and register
 * context, puts the default signal actions back and calls the filter. RaiseException reaches the
 * same filter directly, with a context that describes its caller. The probes and read_memory copy
 * through the kernel, so a bad address gives a false result instead of a fault.
 */
#include "win32/exceptions.h"

#include <signal.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/crash_target.h"
#include "win32/errors.h"
#include "win32/handles.h"

namespace {

// Atomic because a signal handler on one thread may load it while another thread replaces it.
std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_filter{nullptr};
std::atomic<UINT> g_error_mode{0};
std::atomic<bool> g_installed{false};
// Kept so the stack stays reachable for the process's life.
void* volatile g_alt_stack = nullptr;
// The signal whose filter call is running on this thread, zero otherwise. Being per thread, it
// does not mark other threads as inside the filter.
thread_local int t_signal = 0;

// Used both to install the handlers and to restore the defaults, so the two sets cannot drift
// apart.
constexpr int kSignals[] = {SIGSEGV, SIGFPE, SIGILL, SIGBUS, SIGTRAP};
constexpr size_t kAltStackSize = 256 * 1024;

// Mirrors the 64-bit registers into the 32-bit fields, so it must run after they are filled. A Rip
// of 0x00007F1234567890 gives an Eip of 0x34567890.
void fill_low_halves(CONTEXT* c) {
  c->Eax = static_cast<DWORD>(c->Rax);
  c->Ebx = static_cast<DWORD>(c->Rbx);
  c->Ecx = static_cast<DWORD>(c->Rcx);
  c->Edx = static_cast<DWORD>(c->Rdx);
  c->Esi = static_cast<DWORD>(c->Rsi);
  c->Edi = static_cast<DWORD>(c->Rdi);
  c->Ebp = static_cast<DWORD>(c->Rbp);
  c->Esp = static_cast<DWORD>(c->Rsp);
  c->Eip = static_cast<DWORD>(c->Rip);
}

DWORD code_of(int signal, const siginfo_t* info, const ucontext_t* uc) {
  switch (signal) {
    case SIGSEGV: {
      // A fault just below the stack pointer is the stack running out.
      const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
#if defined(__x86_64__)
      const uintptr_t sp = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
      // The window runs from 65535 bytes below the stack pointer to 4095 above it. A fault at sp -
      // 8 counts as overflow, while one at sp - 65536 is an access violation.
      if (at < sp + 4096 && at + 65536 > sp) return EXCEPTION_STACK_OVERFLOW;
#endif
      return EXCEPTION_ACCESS_VIOLATION;
    }
    case SIGFPE:
      return info->si_code == FPE_INTDIV ? EXCEPTION_INT_DIVIDE_BY_ZERO
             : info->si_code == FPE_INTOVF ? 0xC0000095u
                                           : EXCEPTION_FLT_INVALID_OPERATION;
    case SIGILL: return EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGBUS: return EXCEPTION_IN_PAGE_ERROR;
    default: return EXCEPTION_BREAKPOINT;
  }
}

// Everything the filter sees lives in this frame, so the pointers it receives are valid only
// during the call. The filter's answer is ignored, unlike in RaiseException.
void on_signal(int signal, siginfo_t* info, void* raw) {
  const ucontext_t* uc = static_cast<const ucontext_t*>(raw);
  EXCEPTION_RECORD record{};
  CONTEXT context{};
  record.ExceptionCode = code_of(signal, info, uc);
  record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
#if defined(__x86_64__)
  const greg_t* r = uc->uc_mcontext.gregs;
  context.Rax = static_cast<DWORD64>(r[REG_RAX]);
  context.Rbx = static_cast<DWORD64>(r[REG_RBX]);
  context.Rcx = static_cast<DWORD64>(r[REG_RCX]);
  context.Rdx = static_cast<DWORD64>(r[REG_RDX]);
  context.Rsi = static_cast<DWORD64>(r[REG_RSI]);
  context.Rdi = static_cast<DWORD64>(r[REG_RDI]);
  context.Rbp = static_cast<DWORD64>(r[REG_RBP]);
  context.Rsp = static_cast<DWORD64>(r[REG_RSP]);
  context.Rip = static_cast<DWORD64>(r[REG_RIP]);
  context.EFlags = static_cast<DWORD>(r[REG_EFL]);
  // Four 16-bit selectors share this register slot: 0x002B000000000033 gives CS 0x33, GS 0 and FS
  // 0, and the top word is dropped.
  const uint64_t segments = static_cast<uint64_t>(r[REG_CSGSFS]);
  context.SegCs = static_cast<DWORD>(segments & 0xFFFF);
  context.SegGs = static_cast<DWORD>((segments >> 16) & 0xFFFF);
  context.SegFs = static_cast<DWORD>((segments >> 32) & 0xFFFF);
#endif
  context.ContextFlags = CONTEXT_FULL;
  fill_low_halves(&context);
  record.ExceptionAddress = reinterpret_cast<void*>(context.Rip);
  record.NumberParameters = 2;
  record.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(info->si_addr);
  EXCEPTION_POINTERS pointers{&record, &context};

  // The filter runs once; a fault inside it ends the process as the signal would.
  struct sigaction plain{};
  plain.sa_handler = SIG_DFL;
  for (int s : kSignals) sigaction(s, &plain, nullptr);
  LPTOP_LEVEL_EXCEPTION_FILTER filter = g_filter.load();
  if (filter) {
    t_signal = signal;
    filter(&pointers);
    t_signal = 0;
  }
  // A fault comes back when the handler returns; a signal sent by raise() or kill() does not.
  if (info->si_code <= 0) ::raise(signal);
}

// The abort is reached only when the filter answers EXCEPTION_CONTINUE_EXECUTION; otherwise
// RaiseException has already ended the process.
void on_terminate() {
  RaiseException(EXCEPTION_CPP, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  std::abort();
}

void install_handlers() {
  // The exchange lets exactly one caller through, even when several threads register filters at
  // once.
  if (g_installed.exchange(true)) return;
  stack_t alt{};
  g_alt_stack = std::malloc(kAltStackSize);
  alt.ss_sp = g_alt_stack;
  alt.ss_size = kAltStackSize;
  // Without a separate stack, a handler for an exhausted stack would have no room to run. If the
  // allocation failed, SA_ONSTACK has no effect and handlers use the normal stack.
  if (alt.ss_sp) sigaltstack(&alt, nullptr);
  struct sigaction action{};
  action.sa_sigaction = &on_signal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) sigaction(s, &action, nullptr);
  std::set_terminate(&on_terminate);
}

// Copies in pieces of at most 256 bytes: 600 bytes go as 256, 256 and 88. Without keep, each piece
// lands in the scratch buffer and out may be null. A failure can leave earlier pieces already
// written to out. Size zero succeeds for a non-null pointer.
bool copy_through_kernel(const void* p, char* out, size_t size, bool keep) {
  if (p == nullptr) return false;
  // Reading memory through the kernel answers EFAULT instead of faulting; the crash helper reads
  // the faulting process's.
  const pid_t target = platform::debug::crash_target_process();
  const pid_t pid = target ? target : getpid();
  char buffer[256];
  uintptr_t at = reinterpret_cast<uintptr_t>(p);
  while (size > 0) {
    const size_t n = size < sizeof buffer ? size : sizeof buffer;
    iovec local{keep ? out : buffer, n};
    iovec remote{reinterpret_cast<void*>(at), n};
    if (process_vm_readv(pid, &local, 1, &remote, 1, 0) != static_cast<ssize_t>(n)) return false;
    at += n;
    size -= n;
    if (keep) out += n;
  }
  return true;
}

bool readable(const void* p, size_t size) { return copy_through_kernel(p, nullptr, size, false); }

}  // namespace

// A null filter clears the current one but leaves the signal handlers installed.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
  if (filter) install_handlers();
  return g_filter.exchange(filter);
}

// Returns only if a filter answers EXCEPTION_CONTINUE_EXECUTION. Otherwise the process ends at
// once with the low byte of the code, without running exit handlers; 0xC0000095 exits with 149.
// The flags are passed on to the filter but not acted on here.
void RaiseException(DWORD code, DWORD flags, DWORD argument_count, const ULONG_PTR* arguments) {
  EXCEPTION_RECORD record{};
  CONTEXT context{};
  record.ExceptionCode = code;
  record.ExceptionFlags = flags;
  record.NumberParameters = argument_count < EXCEPTION_MAXIMUM_PARAMETERS ? argument_count : EXCEPTION_MAXIMUM_PARAMETERS;
  for (DWORD i = 0; i < record.NumberParameters && arguments; ++i) record.ExceptionInformation[i] = arguments[i];
  // The frame holds the caller's saved frame pointer, then the return address, 8 bytes each.
  // Skipping 16 bytes therefore gives the caller's stack pointer.
  void* frame = __builtin_frame_address(0);
  platform::debug::capture_context(&context, *static_cast<void**>(frame), static_cast<char*>(frame) + 16,
                                   __builtin_return_address(0));
  record.ExceptionAddress = reinterpret_cast<void*>(context.Rip);
  EXCEPTION_POINTERS pointers{&record, &context};
  LPTOP_LEVEL_EXCEPTION_FILTER filter = g_filter.load();
  if (filter && filter(&pointers) == EXCEPTION_CONTINUE_EXECUTION) return;
  ::_exit(static_cast<int>(code & 0xFF));
}

UINT SetErrorMode(UINT mode) { return g_error_mode.exchange(mode); }

// Serves only the calling thread, named by its own handle or by null, and describes the point the
// call returns to.
BOOL GetThreadContext(HANDLE thread, CONTEXT* context) {
  if (!context || (thread != GetCurrentThread() && thread != nullptr)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  void* frame = __builtin_frame_address(0);
  platform::debug::capture_context(context, *static_cast<void**>(frame), static_cast<char*>(frame) + 16,
                                   __builtin_return_address(0));
  return TRUE;
}

BOOL IsBadReadPtr(const void* p, UINT_PTR size) { return readable(p, size) ? FALSE : TRUE; }

BOOL IsBadWritePtr(void* p, UINT_PTR size) {
  // Writable memory here is readable; what cannot be read is bad either way.
  return readable(p, size) ? FALSE : TRUE;
}

// Probes one character at a time and stops at the terminator, so a string ending just before an
// unmapped page passes. Reaching max without a terminator also counts as readable.
BOOL IsBadStringPtrA(LPCSTR p, UINT_PTR max) {
  for (UINT_PTR i = 0; i < max; ++i) {
    if (!readable(p + i, 1)) return TRUE;
    if (p[i] == 0) return FALSE;
  }
  return FALSE;
}

BOOL IsBadStringPtrW(LPCWSTR p, UINT_PTR max) {
  for (UINT_PTR i = 0; i < max; ++i) {
    if (!readable(p + i, sizeof(WCHAR))) return TRUE;
    if (p[i] == 0) return FALSE;
  }
  return FALSE;
}

namespace platform {
namespace debug {

// True only under on_signal; a filter called through RaiseException sees false.
bool in_signal_filter() { return t_signal != 0; }

int signal_in_filter() { return t_signal; }

bool read_memory(const void* at, void* out, size_t size) {
  return copy_through_kernel(at, static_cast<char*>(out), size, true);
}

// Clears the whole context first, so registers other than these three read as zero.
void capture_context(CONTEXT* context, void* frame, void* stack, void* pc) {
  *context = CONTEXT{};
  context->ContextFlags = CONTEXT_FULL;
  context->Rbp = reinterpret_cast<DWORD64>(frame);
  context->Rsp = reinterpret_cast<DWORD64>(stack);
  context->Rip = reinterpret_cast<DWORD64>(pc);
  fill_low_halves(context);
}

}  // namespace debug
}  // namespace platform
