/*
 * Records an unhandled exception twice: as a readable call stack in the main log, then as a
 * minidump file. engine_filter passes the exception to write_minidump, which settles the path for
 * write_minidump_to, where a CallStackLogger supplies the process handle and the stack text. The
 * stack is walked on a worker thread under a time limit, and its text comes back through a shared
 * WalkOutput. In the crash helper process the log step is skipped and just the dump is made.
 */
#include "q/minidump.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <sstream>

#include "q/file.h"
#include "platform/crash_target.h"
#include "q/log.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/sync.h"
#include "win32/threads.h"

namespace quern {

// When set, this path is used as it is and minidump_suffix has no effect.
std::string minidump_path;
std::string minidump_suffix;

namespace {

// Text the walker writes; kept alive by both sides, since a walker cut off by the time-out may
// still be writing when the logger has moved on.
struct WalkOutput {
  std::mutex lock;
  std::string text;
  // Set once the logger collects the text; later writes are dropped.
  bool closed = false;
  void write(const std::string& s) {
    std::lock_guard<std::mutex> g(lock);
    if (!closed) text += s;
  }
};

// The walker's own copies: a walker cut off by the time-out outlives its logger.
struct WalkJob {
  HANDLE process;
  HANDLE thread;
  std::map<std::string, std::string> aliases;
  std::shared_ptr<WalkOutput> output;
  // When false, the walker fetches the registers itself with GetThreadContext.
  bool has_context;
  CONTEXT context;
};

// State for the parameters of one frame, carried through the void pointer of SymEnumSymbols.
struct ParameterList {
  HANDLE process;
  DWORD64 frame_base;
  const std::map<std::string, std::string>* aliases;
  std::string text;
  bool first = true;
};

// Appends one parameter as "name = value(second value)", leaving out the parts that TypeAndValue
// does not supply. Returning TRUE for the skipped symbols too keeps the enumeration going.
BOOL CALLBACK add_parameter(SYMBOL_INFO* symbol, ULONG, void* user) {
  ParameterList* list = static_cast<ParameterList*>(user);
  if (!(symbol->Flags & SYMFLAG_PARAMETER)) return TRUE;
  if (!list->first) list->text += ", ";
  list->first = false;
  TypeAndValue value(list->process, *symbol, list->frame_base, *list->aliases);
  list->text += value.name();
  if (!value.values().empty()) list->text += " = " + value.values()[0];
  if (value.values().size() > 1) list->text += "(" + value.values()[1] + ")";
  return TRUE;
}

DWORD WINAPI walk_stack(LPVOID raw) {
  std::unique_ptr<WalkJob> job(static_cast<WalkJob*>(raw));
  WalkJob& logger = *job;
  // StackWalk64 may change the context it is given, so it works on a copy.
  CONTEXT context = job->context;
  if (!job->has_context && !GetThreadContext(logger.thread, &context)) return 0;
  STACKFRAME64 frame = platform::debug::frame_of(context);
  job->output->write("\nCallStack:\n\n");
  for (int n = 0; n < CallStackLogger::kMaxFrames; ++n) {
    if (!StackWalk64(IMAGE_FILE_MACHINE_I386, logger.process, logger.thread, &frame, &context, nullptr,
                     SymFunctionTableAccess64, SymGetModuleBase64, nullptr))
      break;
    // A frame without a code address is passed over but still uses up one of the kMaxFrames turns;
    // when the frame address is zero too, the stack has ended.
    if (frame.AddrPC.Offset == 0) {
      if (frame.AddrFrame.Offset == 0) break;
      continue;
    }
    std::string line;
    // The symbol name is stored directly behind the struct, so the buffer has 1024 spare bytes for
    // the 992 characters allowed below.
    alignas(IMAGEHLP_SYMBOL64) char buffer[sizeof(IMAGEHLP_SYMBOL64) + 1024] = {};
    IMAGEHLP_SYMBOL64* symbol = reinterpret_cast<IMAGEHLP_SYMBOL64*>(buffer);
    symbol->SizeOfStruct = sizeof(IMAGEHLP_SYMBOL64);
    symbol->MaxNameLength = 992;
    DWORD64 displacement = 0;
    if (SymGetSymFromAddr64(logger.process, frame.AddrPC.Offset, &displacement, symbol)) {
      line = symbol->Name;
    } else {
      char address[32];
      std::snprintf(address, sizeof address, "0x%08llX", static_cast<unsigned long long>(frame.AddrPC.Offset));
      line = address;
    }
    IMAGEHLP_STACK_FRAME selected{};
    selected.InstructionOffset = frame.AddrPC.Offset;
    selected.FrameOffset = frame.AddrFrame.Offset;
    // With this context set, SymEnumSymbols called with base 0 and no mask lists the symbols local
    // to the selected frame.
    SymSetContext(logger.process, &selected, nullptr);
    ParameterList list{logger.process, frame.AddrFrame.Offset, &logger.aliases, std::string()};
    SymEnumSymbols(logger.process, 0, nullptr, add_parameter, &list);
    // Each frame is handed over as soon as it is complete, so a time-out still leaves the frames
    // walked before it.
    job->output->write(line + "(" + list.text + ");\n");
  }
  job->output->write("\n");
  return 0;
}

std::string module_base_name() {
  std::string path;
  if (module_path(path) == 0) return "minidump";
  std::string_view folder, name, extension;
  split_path(path, folder, name, extension);
  return std::string(name);
}

LPTOP_LEVEL_EXCEPTION_FILTER g_former_filter = nullptr;

LONG WINAPI engine_filter(EXCEPTION_POINTERS* pointers) {
  write_minidump(pointers);
  return EXCEPTION_CONTINUE_SEARCH;
}

// Its constructor installs the filter during static initialisation.
struct FilterInstaller {
  FilterInstaller() { install_minidump_filter(); }
} g_filter_installer;

}  // namespace

void install_minidump_filter() {
  static int installs = 0;
  // A second installation would get engine_filter back as the former filter, so just the first
  // call has an effect.
  if (installs++ == 0) g_former_filter = SetUnhandledExceptionFilter(engine_filter);
}

CallStackLogger::CallStackLogger() {
  DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &process, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  // GetCurrentThread returns a pseudo handle that means whichever thread uses it. The duplicate is
  // a real handle, through which the walker can name the logging thread.
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  SymInitialize(process, nullptr, TRUE);
  aliases = {
      {"_STL::basic_string<char,_STL::char_traits<char>,_STL::allocator<char> >", "string"},
      {"quern::math::Vector3<float>", "Vector3F"},
      {"quern::math::Vector3<int>", "Vector3I"},
      {"quern::math::Point3<float>", "Point3F"},
      {"quern::math::Point3<int>", "Point3I"},
  };
}

CallStackLogger::~CallStackLogger() {
  // The symbol handler is keyed by the process handle, so it is shut down before that handle is
  // closed.
  SymCleanup(process);
  if (owns_handles) {
    if (process) CloseHandle(process);
    if (thread) CloseHandle(thread);
  }
}

void CallStackLogger::log_call_stack(std::ostream& out) {
  auto output = std::make_shared<WalkOutput>();
  auto* job = new WalkJob{process, thread, aliases, output, context != nullptr, CONTEXT{}};
  if (context) job->context = *context;
  HANDLE worker = CreateThread(nullptr, 0, walk_stack, job, 0, nullptr);
  if (!worker) {
    // walk_stack frees the job it receives; without a thread it has to be freed here.
    delete job;
    return;
  }
  const bool timed_out = WaitForSingleObject(worker, kTimeoutMs) == WAIT_TIMEOUT;
  if (timed_out) TerminateThread(worker, static_cast<DWORD>(-1));
  CloseHandle(worker);
  {
    std::lock_guard<std::mutex> g(output->lock);
    output->closed = true;
    out << output->text;
  }
  if (timed_out) out << "\nCallStack - log timeout error ( " << kTimeoutMs << " ms )\n";
  out.flush();
}

// Returns false when no file could be opened or the dump failed. In the latter case written still
// receives the path, which can differ from the one asked for because open_file may fall back to
// another folder.
bool write_minidump_to(const char* path, EXCEPTION_POINTERS* pointers, std::string* written) {
  CallStackLogger logger;
  logger.context = pointers ? pointers->ContextRecord : nullptr;
  // The crash helper leaves the log alone: opening it there would truncate the faulting
  // process's log.
  if (!platform::debug::crash_target_process())
    if (LogStream* log = main_log_stream()) logger.log_call_stack(*log);
  File file;
  std::string opened;
  if (!open_file(file, path, kFileWrite, &opened)) return false;
  // The crash helper dumps the process that faulted (platform/crash_target.h).
  MINIDUMP_EXCEPTION_INFORMATION info{platform::debug::crash_thread_id(), pointers, FALSE};
  const bool dumped = MiniDumpWriteDump(logger.process, platform::debug::crash_process_id(), file.handle(),
                                         MiniDumpNormal, &info, nullptr, nullptr) != FALSE;
  file.close();
  if (written) *written = opened;
  return dumped;
}

bool write_minidump(EXCEPTION_POINTERS* pointers, std::string* written) {
  // With module name "game" and suffix "_a" the default is "game_a.dmp". It names no folder, so
  // open_file chooses the place.
  std::string path = minidump_path.empty() ? module_base_name() + minidump_suffix + ".dmp" : minidump_path;
  return write_minidump_to(path.c_str(), pointers, written);
}

}  // namespace quern
