/*
 * Turns an unhandled exception into a plain-text report and carries it to disk, to the application
 * object and to the fatal-error window. A static object at the end installs the top-level filter,
 * which either passes the fault to a helper process or runs HandleCrash here. HandleCrash writes
 * the dump, builds the text, swaps section:offset addresses for map names, saves the file, and
 * only then deals with the demo and the windows. The debug-help library is loaded for one crash
 * and released after it; without it, the stack comes from the chain of saved frame pointers. The
 * gCrash strings carry the results to the windows and the upload.
 */
#include "framework/shell/crash_report.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "framework/shell/code_location.h"
#include "framework/shell/common_data_folder.h"
#include "framework/shell/crash_report_app.h"
#include "framework/shell/number_parse.h"
#include "framework/shell/path_utils.h"
#include "framework/shell/string_utils.h"
#include "platform/crash_target.h"
#include "platform/fs.h"
#include "platform/sysinfo.h"
#include "q/file.h"
#include "q/guest_run.h"
#include "q/log.h"
#include "q/minidump.h"
#include "win32/dbghelp.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/modules.h"
#include "win32/sysinfo.h"
#include "win32/threads.h"

namespace Loom {

std::string gCrashTitle;
std::string gCrashText;
std::string gCrashUserText;
// An empty name means there is nothing to attach: the upload adds the demo and dump parts only
// when these two are set.
std::string gCrashDemoFile;
std::string gCrashDumpFile;
std::string gCrashReportFile;

// Defined with the helper: after a real signal, the whole report goes to a helper process;
// false when none could start.
bool HandCrashToHelper(EXCEPTION_POINTERS* pointers);

namespace {

constexpr const char* kReportName = "crash.txt";

// One row of the table below; a row with code 0xFFFFFFFF ends it.
struct ExceptionName {
  DWORD code;
  const char* name;
};

// Searched from the top until the row with code 0xFFFFFFFF, so that row must stay last and new
// ones go before it. Its null name is not read, because the loop stops there before comparing.
const ExceptionName kExceptionNames[] = {
    {0x40000005, "Segment Notification"},
    {0x80000003, "Breakpoint"},
    {0x80000004, "Single step"},
    {0x00000000, "Wait 0"},
    {0x00000080, "Abandoned Wait 0"},
    {0x000000C0, "User APC"},
    {0x00000102, "Timeout"},
    {0x00000103, "Pending"},
    {0x80000001, "Guard Page Violation"},
    {0x80000002, "Data Type Misalignment"},
    {0xC0000005, "Access Violation"},
    {0xC0000006, "In Page Error"},
    {0xC0000017, "No Memory"},
    {0xC000001D, "Illegal Instruction"},
    {0xC0000025, "Noncontinuable Exception"},
    {0xC0000026, "Invalid Disposition"},
    {0xC000008C, "Array Bounds Exceeded"},
    {0xC000008D, "Float Denormal Operand"},
    {0xC000008E, "Divide by Zero"},
    {0xC000008F, "Float Inexact Result"},
    {0xC0000090, "Float Invalid Operation"},
    {0xC0000091, "Float Overflow"},
    {0xC0000092, "Float Stack Check"},
    {0xC0000093, "Float Underflow"},
    {0xC0000094, "Integer Divide by Zero"},
    {0xC0000095, "Integer Overflow"},
    {0xC0000096, "Privileged Instruction"},
    {0xC00000FD, "Stack Overflow"},
    {0xC000013A, "Ctrl+C Exit"},
    {0xFFFFFFFF, nullptr},
};

// GetProcAddress results are cast to these types without any check against the library, so a wrong
// parameter list here would show only when the function is called during a crash.
typedef BOOL(WINAPI* SymInitializeFn)(HANDLE, LPCSTR, BOOL);
typedef DWORD(WINAPI* SymSetOptionsFn)(DWORD);
typedef BOOL(WINAPI* SymCleanupFn)(HANDLE);
typedef DWORD(WINAPI* UnDecorateSymbolNameFn)(LPCSTR, LPSTR, DWORD, DWORD);
typedef BOOL(WINAPI* StackWalkFn)(DWORD, HANDLE, HANDLE, STACKFRAME*, void*, PREAD_PROCESS_MEMORY_ROUTINE64,
                                  PFUNCTION_TABLE_ACCESS_ROUTINE64, PGET_MODULE_BASE_ROUTINE64,
                                  PTRANSLATE_ADDRESS_ROUTINE64);
typedef void*(WINAPI* SymFunctionTableAccessFn)(HANDLE, DWORD64);
typedef DWORD64(WINAPI* SymGetModuleBaseFn)(HANDLE, DWORD64);
typedef BOOL(WINAPI* SymGetSymFromAddrFn)(HANDLE, DWORD64, DWORD64*, IMAGEHLP_SYMBOL*);

// The debug-help library as loaded at crash time.
struct DebugHelp {
  HMODULE library = nullptr;
  SymInitializeFn initialize = nullptr;
  SymSetOptionsFn set_options = nullptr;
  SymCleanupFn cleanup = nullptr;
  UnDecorateSymbolNameFn undecorate = nullptr;
  StackWalkFn stack_walk = nullptr;
  SymFunctionTableAccessFn table_access = nullptr;
  SymGetModuleBaseFn module_base = nullptr;
  SymGetSymFromAddrFn symbol_from_address = nullptr;
  bool usable = false;

  // Stores the export with the type of the member it is given; a missing export leaves null in the
  // member and answers false.
  template <class F>
  bool take(const char* name, F& fn) {
    fn = reinterpret_cast<F>(GetProcAddress(library, name));
    return fn != nullptr;
  }

  // Sets usable only when the library loaded, all eight functions were found and the symbol
  // handler started. Until then some pointers may be null, so usable has to be tested before
  // calling through them.
  void load() {
    library = LoadLibraryA("IMAGEHLP.DLL");
    if (!library) return;
    // Every name is looked up, also past a missing one.
    bool complete = take("SymInitialize", initialize);
    complete &= take("SymSetOptions", set_options);
    complete &= take("SymCleanup", cleanup);
    complete &= take("UnDecorateSymbolName", undecorate);
    complete &= take("StackWalk", stack_walk);
    complete &= take("SymFunctionTableAccess", table_access);
    complete &= take("SymGetModuleBase", module_base);
    complete &= take("SymGetSymFromAddr", symbol_from_address);
    if (!complete) return;
    // Deferred loading puts off reading a module's symbols until an address in it is looked up. It
    // is set before initialize because the TRUE passed there makes the library go through the
    // loaded modules at once.
    set_options(SYMOPT_DEFERRED_LOADS);
    std::string path;
    quern::module_path(path);
    // Cuts off the file name so that symbols are searched for in the module's folder:
    // "C:\game\app.exe" gives "C:\game". Without a separator the path becomes empty and null is
    // passed, which selects the library's default search path.
    const size_t cut = path.find_last_of("/\\");
    path = cut == std::string::npos ? std::string() : path.substr(0, cut);
    usable = initialize(GetCurrentProcess(), path.empty() ? nullptr : path.c_str(), TRUE) != FALSE;
  }

  // Must come after the last call through the function pointers, which are not cleared. A second
  // call does nothing, because the handle is null by then.
  void release() {
    if (library) FreeLibrary(library);
    library = nullptr;
  }
};

// The attribute has the compiler check the arguments against the pattern: parameter 1 is the
// pattern, and the checked arguments begin at parameter 2.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  std::string out = FormatStringV(pattern, args);
  va_end(args);
  return out;
}

// The %llX patterns need exactly unsigned long long, while DWORD64 may be a different 64-bit type;
// the cast makes the two agree.
unsigned long long wide(DWORD64 v) { return static_cast<unsigned long long>(v); }

// An address in the form a map file uses, a section number and an offset within it. Zeros with an
// empty module mean that the address could not be placed.
struct Location {
  std::string module;
  uint32_t section = 0;
  uint32_t offset = 0;
};

// The buffer receives the module's path, of which only the file name is kept. On failure both
// numbers are set back to 0, so an address outside known code prints as 0000:00000000.
Location locate(DWORD64 address) {
  Location l;
  std::vector<char> name(kRunFilesFolderCapacity);
  if (GetCodeLocation(reinterpret_cast<const void*>(address), name.data(), static_cast<uint32_t>(name.size()),
                      l.section, l.offset))
    l.module = GetFileNamePart(name.data());
  else
    l.section = l.offset = 0;
  return l;
}

// Reads through the platform layer instead of dereferencing the address; a false answer is what
// ends the frame-pointer walk at unreadable memory.
bool read_word(DWORD64 at, DWORD64* value) {
  return platform::debug::read_memory(reinterpret_cast<const void*>(at), value, sizeof *value);
}

// StackWalk moves the frame structure on in place, so the same one has to go from call to call. A
// failed step adds an error line, so the result is empty only when the very first step yields a
// zero address; report_text then turns to the frame-pointer listing.
std::string stack_walk_listing(DebugHelp& help, const CONTEXT& context) {
  std::string out;
  STACKFRAME frame = platform::debug::frame_of(context);
  for (;;) {
    if (!help.stack_walk(IMAGE_FILE_MACHINE_I386, GetCurrentProcess(), GetCurrentThread(), &frame, nullptr, nullptr,
                         help.table_access, help.module_base, nullptr)) {
      out += format("StackWalk failed (error %d)\r\n", static_cast<int>(GetLastError()));
      break;
    }
    // A zero frame or program counter is the normal end of the chain, so no error line is added.
    if (frame.AddrFrame.Offset == 0 || frame.AddrPC.Offset == 0) break;
    // The symbol's name runs on past the end of the structure, so the buffer has 512 extra bytes
    // and MaxNameLength tells the library about them. SizeOfStruct must also be set before the
    // lookup.
    alignas(IMAGEHLP_SYMBOL) char buffer[sizeof(IMAGEHLP_SYMBOL) + 512] = {};
    IMAGEHLP_SYMBOL* symbol = reinterpret_cast<IMAGEHLP_SYMBOL*>(buffer);
    symbol->SizeOfStruct = sizeof(IMAGEHLP_SYMBOL);
    symbol->MaxNameLength = 512;
    DWORD64 displacement = 0;
    if (help.symbol_from_address(GetCurrentProcess(), frame.AddrPC.Offset, &displacement, symbol)) {
      char plain[256] = {};
      help.undecorate(symbol->Name, plain, sizeof plain, 0x47F8);
      out += format("%08llX %08llX %s+%llX\r\n", wide(frame.AddrFrame.Offset), wide(frame.AddrPC.Offset), plain,
                    wide(displacement));
    } else {
      // Without a symbol the address is printed as ssss:oooooooo, the pattern ResolveMapNamesFrom
      // later looks for and replaces with a name from the map file.
      const Location l = locate(frame.AddrPC.Offset);
      out += format("%08llX %08llX %04X:%08X %s\r\n", wide(frame.AddrFrame.Offset), wide(frame.AddrPC.Offset),
                    l.section, l.offset, l.module.c_str());
    }
    // The casts keep the low 32 bits of each parameter word, to fit the %08X fields.
    out += format("Params: %08X %08X %08X %08X\r\n", static_cast<DWORD>(frame.Params[0]),
                  static_cast<DWORD>(frame.Params[1]), static_cast<DWORD>(frame.Params[2]),
                  static_cast<DWORD>(frame.Params[3]));
    out += "\r\n";
  }
  return out;
}

// Relies on the layout in which the word at the frame pointer is the caller's frame and the word
// after it the return address: for frame 0x1000 these are read at 0x1000 and 0x1008. The faulting
// instruction is printed before any stack memory is read, so the listing has at least one line
// even when the frame pointer is useless.
std::string frame_pointer_listing(const CONTEXT& context) {
  std::string out;
  DWORD64 pc = context.Rip;
  DWORD64 frame = context.Rbp;
  for (;;) {
    const Location l = locate(pc);
    out += format("%08llX  %08llX  %04X:%08X %s\r\n", wide(pc), wide(frame), l.section, l.offset, l.module.c_str());
    DWORD64 next = 0;
    if (!read_word(frame + sizeof(DWORD64), &pc) || !read_word(frame, &next)) break;
    // Stacks grow downwards, so a caller's frame lies at a higher address. Asking for that also
    // keeps a damaged chain from looping: from frame 0x1000, a next value of 0x1000 or 0x0FF8 ends
    // the walk, and 0x1002 fails the multiple-of-four test.
    if (next % 4 != 0 || next <= frame) break;
    frame = next;
    // Covers both words the next pass will read, the saved frame and the return address.
    if (IsBadWritePtr(reinterpret_cast<void*>(frame), 2 * sizeof(DWORD64))) break;
  }
  return out;
}

// The report from the exception line to the application's part, without map names.
std::string report_text(EXCEPTION_POINTERS* pointers, DebugHelp& help, std::string* title) {
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  const CONTEXT& c = *pointers->ContextRecord;
  std::string report;
  const DWORD64 address = reinterpret_cast<DWORD64>(record.ExceptionAddress);
  // The name is null for a code the table lacks; the numeric code is printed either way.
  if (const char* name = CrashExceptionName(record.ExceptionCode))
    report += format("Exception: %s (code 0x%x) at address %08llX in thread %X\r\n", name, record.ExceptionCode,
                     wide(address), platform::debug::crash_thread_id());
  else
    report += format("Unknown exception: (code 0x%x) at address %08llX in thread %X\r\n", record.ExceptionCode,
                     wide(address), platform::debug::crash_thread_id());

  const Location l = locate(address);
  report += "Module: " + l.module + "\r\n";
  report += format("Logical Address: %04X:%08X\r\n", l.section, l.offset);
  report += "\r\n";
  // The title keeps the bare logical address. Map names are put into the report text alone, so
  // they do not reach it.
  FormatString(*title, "Exception at %04X:%08X", l.section, l.offset);

  // An empty listing, from an unusable library or a walk that yielded no frame, is replaced by the
  // frame-pointer chain, so the report has a stack part in both cases.
  std::string listing = help.usable ? stack_walk_listing(help, c) : std::string();
  if (listing.empty()) listing = frame_pointer_listing(c);
  report += listing + "\r\n";

  report += format("EAX:%08X EBX:%08X ECX:%08X EDX:%08X ESI:%08X EDI:%08X\r\n", c.Eax, c.Ebx, c.Ecx, c.Edx, c.Esi,
                   c.Edi);
  report += format("EIP:%08X ESP:%08X  EBP:%08X\r\n", c.Eip, c.Esp, c.Ebp);
  report += format("CS:%04X SS:%04X DS:%04X ES:%04X FS:%04X GS:%04X\r\n", c.SegCs, c.SegSs, c.SegDs, c.SegEs,
                   c.SegFs, c.SegGs);
  report += format("Flags:%08X\r\n", c.EFlags);
  report += "\r\n";

  // The system the program really runs on, not the version the platform layer answers with.
  report += "System: " + platform::system_description() + "\r\n";

  if (CrashReportApp* app = GetCrashReportApp()) {
    const std::string info = app->GetReportInfo() + app->GetCrashExtraText();
    if (!info.empty()) report += "\r\n" + info;
    // The clipboard gets the text as it stands here, with addresses not yet replaced by map names.
    // BuildCrashReport reaches this call too, so asking for the text alone also changes the
    // clipboard.
    app->CopyToClipboard(report);
  }
  return report;
}

// The first call returns the size needed including the ending zero, the second the length without
// it. For "C:\run\crash.txt", 16 characters, needed is 17 and n is 16, so n < needed marks
// success. On failure, or if the path no longer fits, the path comes back as it was given.
std::string full_report_path(const std::string& path) {
  const DWORD needed = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::string full(needed, '\0');
  const DWORD n = GetFullPathNameA(path.c_str(), needed, &full[0], nullptr);
  return n > 0 && n < needed ? full.substr(0, n) : path;
}

// The places "crash.txt" may go, the first that takes it wins: the run's folder for its own
// files, the current folder, the temporary folder.
std::vector<std::string> report_paths() {
  std::vector<std::string> paths;
  // An unset run folder is an empty string and adds nothing. The bare name after it is added in
  // every case, so the list is never empty and CrashReportPath may take its front.
  if (*GetRunFilesFolder()) paths.push_back(RunFilePath(kReportName));
  paths.push_back(kReportName);
  std::string temp;
  // The name is appended directly, so the temporary path has to end with a separator.
  if (quern::temp_path(temp) > 0) paths.push_back(temp + kReportName);
  return paths;
}

// The full path the report was written to; "" when no place took it.
std::string save_report(const std::string& report) {
  for (const std::string& path : report_paths()) {
    quern::create_file_directories(path);
    FILE* file = platform::fs::fopen(path.c_str(), "w");
    if (!file) continue;
    std::fwrite(report.data(), 1, report.size(), file);
    std::fputc('\n', file);
    // Opening the file is not enough, since the text may still sit in the stream's buffer. A
    // failed flush sends the loop on to the next place.
    const bool written = std::fflush(file) == 0;
    std::fclose(file);
    if (written) return full_report_path(path);
  }
  return std::string();
}

// Folders count as existing too, as only the invalid attribute value is refused. An empty path is
// answered without asking the system.
bool path_exists(const std::string& path) {
  return !path.empty() && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Ordered by section, then by offset: 0001:FFFFFFFF comes before 0002:00000000. That keeps a
// section's entries together, which at_or_below depends on.
struct SectionOffset {
  uint32_t section;
  uint32_t offset;
  bool operator<(const SectionOffset& o) const {
    return section != o.section ? section < o.section : offset < o.offset;
  }
};

// Reads a field of fixed width. The length test is needed because substr would quietly shorten a
// field at the end of the text and a different number would be read. On failure *out keeps its
// value.
bool hex_field(const std::string& text, size_t at, size_t n, uint32_t* out) {
  if (at + n > text.size()) return false;
  int v = 0;
  if (!ParseHex(text.substr(at, n), v)) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

// The entry with the greatest key not above the given one, in the same section.
template <class Map>
typename Map::const_iterator at_or_below(const Map& table, SectionOffset key) {
  // upper_bound finds the first entry above the key, so the nearest one at or below it is the
  // entry before. With entries 0001:00000100 and 0001:00000200, key 0001:00000180 finds the first
  // and 0001:00000050 finds none. Key 0002:00000010 steps back into section 1 and is refused by
  // the section test.
  auto it = table.upper_bound(key);
  if (it == table.begin()) return table.end();
  --it;
  return it->first.section == key.section ? it : table.end();
}

}  // namespace

std::string CrashReportPath() { return full_report_path(report_paths().front()); }

std::string CrashReportLogLine(const std::string& reportPath) {
  return reportPath.empty() ? std::string("Crash report: not saved") : "Crash report: " + reportPath;
}

const char* CrashExceptionName(DWORD code) {
  for (const ExceptionName* e = kExceptionNames; e->code != 0xFFFFFFFF; ++e)
    if (e->code == code) return e->name;
  return nullptr;
}

// The usable flag is copied out before the library is released; symbolsUsable may be null when the
// caller does not need it.
std::string BuildCrashReport(EXCEPTION_POINTERS* pointers, bool* symbolsUsable) {
  DebugHelp help;
  help.load();
  std::string title;
  std::string report = report_text(pointers, help, &title);
  if (symbolsUsable) *symbolsUsable = help.usable;
  help.release();
  return report;
}

// Works in two passes: the map text is read into two tables keyed by section and offset, one of
// symbols and one of source lines, then the report is scanned and its addresses are replaced. When
// the map lists an address twice, the later entry wins.
void ResolveMapNamesFrom(const std::string& mapText, std::string& report) {
  std::map<SectionOffset, std::string> symbols;
  std::map<SectionOffset, std::pair<std::string, int>> lines;
  std::string source;
  size_t start = 0;
  while (start < mapText.size()) {
    size_t end = mapText.find('\n', start);
    if (end == std::string::npos) end = mapText.size();
    // At most 4096 characters of a line are kept. The next start comes from the real line end, so
    // the remainder of a longer line is skipped and not taken for a new one.
    std::string line = mapText.substr(start, std::min<size_t>(end - start, 4096));
    start = end + 1;
    // The carriage return has to go before the tests below, because rows of line numbers are
    // recognized by being exactly 80 characters long.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    SectionOffset key{};
    if (line.size() > 22 && line[5] == ':') {
      // Fixed columns: the section is at 1, the offset at 6 and the name runs from 21 to the next
      // space. So " 0001:00000010       _main " stores _main under 0001:00000010.
      if (hex_field(line, 1, 4, &key.section) && hex_field(line, 6, 8, &key.offset) && line[20] == ' ') {
        const size_t space = line.find(' ', 21);
        if (space != std::string::npos) symbols[key] = line.substr(21, space - 21);
      }
    } else if (line.compare(0, 12, "Line numbers") == 0) {
      // The source name stands between the first opening and the last closing parenthesis, so
      // "a.obj(b(1).cpp)" gives "b(1).cpp". Without a closing one, the rest of the line is taken.
      // It stays in force for the rows that follow, until the next such heading.
      const size_t open = line.find('(');
      const size_t close = line.rfind(')');
      if (open != std::string::npos)
        source = line.substr(open + 1, (close != std::string::npos && close > open ? close : line.size()) - open - 1);
    } else if (!source.empty() && line.size() == 80) {
      for (size_t g = 0; g < 80; g += 20) {
        const int number = std::atoi(line.substr(g, 6).c_str());
        if (hex_field(line, g + 7, 4, &key.section) && hex_field(line, g + 12, 8, &key.offset))
          lines[key] = {source, number};
      }
    }
  }
  // Each address takes 13 characters: "ssss:oooooooo".
  for (size_t i = 0; i + 5 <= report.size(); ++i) {
    // The loop's bound makes the colon's position readable, and this test makes sure that all 13
    // characters are there. The size is read anew on each pass, because replacements change the
    // report's length.
    if (report[i + 4] != ':' || i + 13 > report.size()) continue;
    SectionOffset key{};
    if (!hex_field(report, i, 4, &key.section) || !hex_field(report, i + 5, 8, &key.offset)) continue;
    auto symbol = at_or_below(symbols, key);
    if (symbol == symbols.end()) continue;
    char plain[4096] = {};
    // The map holds decorated names; when one cannot be undecorated, it is used as it stands.
    std::string text = UnDecorateSymbolName(symbol->second.c_str(), plain, sizeof plain, 0x388) ? plain : symbol->second;
    // With Run at 0001:00000010, the address 0001:00000018 becomes Run+0x8, and an exact hit shows
    // the name alone. The line part below is looked up on its own and shows its distance even when
    // that is 0.
    if (key.offset != symbol->first.offset) text += format("+0x%X", key.offset - symbol->first.offset);
    auto line = at_or_below(lines, key);
    if (line != lines.end())
      text += format("\r\n    %s line %d +0x%X", line->second.first.c_str(), line->second.second,
                     key.offset - line->first.offset);
    // Only the address is replaced, so a module name printed after it stays. The index then moves
    // on by one, which means the inserted text is scanned as well.
    report.replace(i, 13, text);
  }
}

void ResolveMapNames(std::string& report) {
  // Takes whichever match the system returns first when several map files are present. The name
  // found has no folder, which suits the open below because the pattern has none either: both
  // refer to the current folder.
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA("*.map", &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FindClose(search);
  FILE* file = platform::fs::fopen(found.cFileName, "r");
  if (!file) return;
  std::string text;
  char chunk[4096];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
  std::fclose(file);
  ResolveMapNamesFrom(text, report);
}

void HandleCrash(EXCEPTION_POINTERS* pointers) {
  // A guest run (a screen saver) shares the game's folder: its report, dump and kept log would
  // replace the game's own.
  const bool keepsFiles = !quern::guest_run();
  std::string dump;
  // Written before the debug-help library is loaded and before the application object is called,
  // so a further fault in either of those still leaves a dump. A failed write clears the name, and
  // the existence test further down then skips it.
  if (kCrashWriteDump && keepsFiles && !quern::write_minidump(pointers, &dump)) dump.clear();
  DebugHelp help;
  help.load();
  std::string title;
  std::string report = report_text(pointers, help, &title);
  if (help.usable) ResolveMapNames(report);
  // Saved before the calls into the application below, so the file is already there if one of them
  // fails. The fatal-error window also reads this path to tell the user where the report is.
  if (keepsFiles) gCrashReportFile = save_report(report);
  // The crash helper reports another process: that one keeps its own log.
  if (keepsFiles && !platform::debug::crash_target_process())
    quern::keep_main_log_of_crash(CrashReportLogLine(gCrashReportFile));
  if (CrashReportApp* app = GetCrashReportApp()) {
    if (app->IsRecordingDemo()) {
      // The closing record has to go into the recording before the file is written. The name is
      // stored afterwards, for the upload to attach.
      app->WriteDemoRecordHeader(kDemoEndRecordType);
      app->WriteDemoFile();
      gCrashDemoFile = app->GetDemoFileName();
    }
    // Without a path set, the dump went where the run's files go: attached all the same.
    if (path_exists(quern::minidump_path)) gCrashDumpFile = quern::minidump_path;
    else if (path_exists(dump)) gCrashDumpFile = full_report_path(dump);
    // Clears the recording flag tested above, so it must stay after that block. It runs for a
    // playback as well.
    app->StopDemo();
  }
  if (kCrashShowWindow) {
    // RunFatalErrorWindow stores both again; setting them here covers the signal filter, where
    // that window is not run.
    gCrashTitle = title;
    gCrashText = report;
    // A signal's filter reports in process only when no helper could start: no windows there.
    if (!platform::debug::in_signal_filter()) RunFatalErrorWindow(title, report);
  }
  help.release();
}

LONG WINAPI CrashFilter(EXCEPTION_POINTERS* pointers) {
  // A signal may strike while this thread holds a lock that hiding the window or writing the
  // report would wait on: the helper does both in a clean process.
  if (platform::debug::in_signal_filter() && HandCrashToHelper(pointers)) {
    SetErrorMode(SEM_NOGPFAULTERRORBOX);
    return EXCEPTION_CONTINUE_SEARCH;
  }
  // The window is hidden first because HandleCrash may not return until the user has finished with
  // the fatal-error window.
  if (CrashReportApp* app = GetCrashReportApp()) app->HideAppWindow();
  HandleCrash(pointers);
  // Must be set before returning: the system's default handling, which the returned value leads
  // to, goes by this mode.
  SetErrorMode(SEM_NOGPFAULTERRORBOX);
  return EXCEPTION_CONTINUE_SEARCH;
}

namespace {

// Replaces the engine's filter (installed first, so that it cannot come after this one) and
// puts back the one it replaced at exit.
struct CrashFilterInstaller {
  // Runs while static objects are constructed, before main, so a fault in an object constructed
  // earlier does not reach CrashFilter.
  CrashFilterInstaller() {
    quern::install_minidump_filter();
    former = SetUnhandledExceptionFilter(CrashFilter);
  }
  ~CrashFilterInstaller() { SetUnhandledExceptionFilter(former); }
  // The initializer takes effect before the constructor's body, so it does not overwrite the
  // filter stored there.
  LPTOP_LEVEL_EXCEPTION_FILTER former = nullptr;
} g_installer;

}  // namespace

}  // namespace Loom
