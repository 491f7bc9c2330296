#pragma once
// The framework's crash handler: when an exception escapes every handler, it writes a plain-text
// report to "crash.txt", copies it to the clipboard, finishes a running demo recording and shows
// the fatal-error window, from which the user can send the report to the crash-report server.
#include <map>
#include <string>

#include "framework/shell/http_transfer.h"
#include "win32/exceptions.h"

namespace Loom {

// Report state shared by the handler, its windows and the upload.
extern std::string gCrashTitle;
extern std::string gCrashText;
extern std::string gCrashUserText;
extern std::string gCrashDemoFile;
extern std::string gCrashDumpFile;
// Where the report was saved ("" when nowhere); the fatal-error window names it.
extern std::string gCrashReportFile;

// The full path "crash.txt" goes to first: in the run's folder for its own files (Loom::
// SendRunFilesTo); before one is set, the current folder. When that place refuses it, the
// current folder, then the temporary folder, take it.
std::string CrashReportPath();
// The line the crashed run's log gets about its report ("" : the report was not saved).
std::string CrashReportLogLine(const std::string& reportPath);

// The transfer that posts reports, and the server's host name (empty hides "Send Report").
extern HTTPTransfer gCrashTransfer;
extern std::string gCrashReportHost;

// Compiled-in settings; all on.
constexpr bool kCrashShowWindow = true;
constexpr bool kCrashOfferSend = true;
constexpr bool kCrashWriteDump = true;

// The demo recorder's filler record type: it closes a recording where the crash cut it off.
constexpr int kDemoEndRecordType = 31;

// The name of an exception code, null when the table lacks it.
const char* CrashExceptionName(DWORD code);

// The top-level filter: hides the application window, builds and handles the report, and lets
// the process end without the system's error box. For a real signal, which may strike while
// this thread holds any lock, it first hands the fault to a helper process that does all that
// (crash_helper.cpp) and waits for it; only when no helper starts does it report in process.
LONG WINAPI CrashFilter(EXCEPTION_POINTERS* pointers);
// Builds the report (steps in order: dump, stack, registers, system, application parts, map
// names), saves "crash.txt", finishes the demo and runs the windows. In the process that
// faulted, its log then names the report and is kept (quern::keep_main_log_of_crash).
void HandleCrash(EXCEPTION_POINTERS* pointers);
// The report text alone, before its map-file names; usable debug help is reported through
// *symbolsUsable.
std::string BuildCrashReport(EXCEPTION_POINTERS* pointers, bool* symbolsUsable);
// Rewrites "ssss:oooooooo" addresses in the report with the names of the map file's symbols and
// lines; nothing changes without a map file in the current folder.
void ResolveMapNames(std::string& report);
// The same with the map file's text given.
void ResolveMapNamesFrom(const std::string& mapText, std::string& report);

// The fatal-error window with the report; returns when the user is done with it, the details
// window or the upload.
void RunFatalErrorWindow(const std::string& title, const std::string& report);

// The multipart body and the whole request of a report upload.
std::string BuildReportBody();
std::string BuildReportRequest();
// Builds the request and starts it on gCrashTransfer; run on a thread of its own.
void BuildReportPost(void* unused);

// Set in the environment of the helper process that writes the report and shows the crash
// windows after a real signal: the numbers of the pipes from and to the faulting process.
constexpr const char* kCrashHelperVariable = "FH_CRASH_REPORT_STATE";
// In the helper process (the variable set): reads the fault, writes the dump and the report, runs
// the windows, answers the faulting process and answers true; the caller then ends. Otherwise
// makes this process ready to start a helper and answers false. The program's entry calls it
// first: a program that never does reports a signal in process and shows no windows.
bool RunCrashHelperIfRequested();
// How long the helper waits for the faulting process's own part of the report (5 s unless set).
void SetApplicationPartWaitMs(int ms);

// Ends the program through the crash handler as an unhandled fault would, on this thread and in
// this process (the "-crash" switch).
void CrashNow();

}  // namespace Loom
