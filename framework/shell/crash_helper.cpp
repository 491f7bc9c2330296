// After a real signal the faulting thread may hold any lock (the allocator's, the window
// layer's, a wait's), so it takes none and allocates nothing before a helper runs: it starts the
// same program again with two pipes, hands it the raw fault (registers, exception record, thread
// id) and waits for its answer. The helper, a clean process, reads the faulting process's memory
// through the kernel, writes the dump and "crash.txt", shows the windows and sends the report;
// then it answers and the faulting process ends by its signal.
//
// What only the faulting process knows (its report info, its demo, the upload's names) it sends
// after the fault, once the helper runs; that part may hang on a lock the fault left held, so
// the helper waits for it a few seconds at most, and the process's end never depends on it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "framework/shell/clipboard_text.h"
#include "framework/shell/common_data_folder.h"
#include "framework/shell/crash_report.h"
#include "framework/shell/crash_report_app.h"
#include "framework/shell/file_into_buffer.h"
#include "platform/crash_target.h"
#include "platform/end_by_signal.h"
#include "q/guest_run.h"
#include "q/log.h"
#include "q/minidump.h"
#include "win32/threads.h"

extern char** environ;

namespace Loom {

namespace {

// How long the helper waits for the faulting process's own part of the report.
constexpr int kApplicationPartWaitMs = 5000;
int gApplicationPartWaitMs = kApplicationPartWaitMs;
constexpr size_t kMaxEnvironment = 4096;
constexpr char kRecordMagic[8] = {'F', 'H', 'C', 'R', 'A', 'S', 'H', '1'};

// The fault as the faulting thread hands it over; both ends are this same program.
struct CrashRecord {
  char magic[8];
  int32_t signal;
  DWORD thread_id;
  EXCEPTION_RECORD record;
  CONTEXT context;
  // Where the faulting run sends its own files: the helper writes the report and the dump there.
  char run_files_folder[kRunFilesFolderCapacity];
  // Non-zero for a guest run, whose report and dump are written nowhere.
  int32_t guest;
};

// Prepared at start-up: the signal path only fills them in.
bool g_helper_supported = false;
std::vector<std::string> g_args;
std::vector<char*> g_argv;
char* g_environment[kMaxEnvironment + 2];
char g_pipes_entry[128];
// The faulting thread's mask blocks at least its signal, and its ignored SIGPIPE would pass on
// too: the helper starts with neither.
posix_spawnattr_t g_spawn_attributes;
CrashRecord g_record;
std::atomic<pid_t> g_helper{0};
std::atomic<int> g_signal{0};
struct sigaction g_former_child_action;

// The application's part of a report, as the faulting process sent it.
class SavedApp : public CrashReportApp {
public:
  void HideAppWindow() override {}
  std::string GetReportInfo() override { return info; }
  void CopyToClipboard(const std::string& text) override { CopyTextToClipboard(nullptr, text); }
  HINSTANCE GetAppInstance() override { return nullptr; }
  bool IsRecordingDemo() override { return false; }
  bool IsPlayingDemo() override { return false; }
  void StopDemo() override {}
  Buffer& GetDemoBuffer() override { return demo; }
  void WriteDemoRecordHeader(int) override {}
  bool ReadDemoRecordHeader() override { return false; }
  bool IsPendingDemoRecord(int) override { return false; }
  void ConsumeDemoRecordHeader() override {}
  void WriteDemoFile() override {}
  std::string GetDemoFileName() override { return std::string(); }
  void AddCrashReportFields(std::map<std::string, std::string>& out) override { out = fields; }
  std::string GetProductName() override { return product; }
  std::string GetProductVersion() override { return version; }
  bool ReadFileIntoBuffer(const std::string& path, Buffer& buffer) override {
    return Loom::ReadFileIntoBuffer(path, buffer);
  }

  std::string info;
  Buffer demo;
  std::map<std::string, std::string> fields;
  std::string product;
  std::string version;
};

// Fields as decimal length, a line end and the bytes.
void put(std::string& out, const std::string& field) { out += std::to_string(field.size()) + "\n" + field; }

bool take(const std::string& in, size_t* at, std::string* field) {
  const size_t end = in.find('\n', *at);
  if (end == std::string::npos || end == *at || end - *at > 12) return false;
  size_t n = 0;
  for (size_t i = *at; i < end; ++i) {
    if (in[i] < '0' || in[i] > '9') return false;
    n = n * 10 + static_cast<size_t>(in[i] - '0');
  }
  if (n > in.size() - end - 1) return false;
  *field = in.substr(end + 1, n);
  *at = end + 1 + n;
  return true;
}

// Async-signal-safe.
bool write_all(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool read_all(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Appends the decimal digits of a non-negative number; async-signal-safe.
char* put_decimal(char* at, int value) {
  char digits[16];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < 16);
  while (n > 0) *at++ = digits[--n];
  return at;
}

// The process ends by the fault's own signal, as it would have without a report.
void end_by_signal() { platform::end_by_signal(g_signal.load()); }

// However the helper ends (its windows closed, killed), the faulting process ends with it, even
// when its own part of the report hangs.
void on_child_end(int, siginfo_t* info, void*) {
  const pid_t helper = g_helper.load();
  if (helper == 0) return;
  // Two children ending at once make one signal naming either.
  int status = 0;
  if (info->si_pid == helper || ::waitpid(helper, &status, WNOHANG) == helper) end_by_signal();
}

// In the helper: the faulting process waits for us and is ended by its fault's signal as soon as
// we end, by our windows closing or by a stop request, even when it is stuck in its own part.
// (It watches for our end too; this does not depend on which of its threads may take that.)
pid_t g_faulted = 0;
int g_fault_signal = 0;

void end_faulted() {
  // Once it is gone we belong to another parent: nothing to end then.
  if (g_faulted > 0 && ::getppid() == g_faulted) ::kill(g_faulted, g_fault_signal);
}

void on_stop_request(int s) {
  end_faulted();
  ::signal(s, SIG_DFL);
  ::raise(s);
}

// Allocates and may take locks: runs only once the helper has the fault.
void send_application_part(int fd) {
  std::string part;
  put(part, gCrashReportHost);
  put(part, quern::minidump_path);
  CrashReportApp* app = GetCrashReportApp();
  put(part, app ? "1" : "0");
  if (app) {
    put(part, app->GetReportInfo() + app->GetCrashExtraText());
    std::string demo;
    if (app->IsRecordingDemo()) {
      app->WriteDemoRecordHeader(kDemoEndRecordType);
      app->WriteDemoFile();
      demo = app->GetDemoFileName();
    }
    app->StopDemo();
    put(part, demo);
    std::map<std::string, std::string> fields;
    app->AddCrashReportFields(fields);
    put(part, app->GetProductName());
    put(part, app->GetProductVersion());
    put(part, std::to_string(fields.size()));
    for (const auto& f : fields) {
      put(part, f.first);
      put(part, f.second);
    }
  }
  write_all(fd, part.data(), part.size());
}

// Reads to the end of the pipe; false when the writer took longer than the bound.
bool read_application_part(int fd, std::string* part) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(gApplicationPartWaitMs);
  char chunk[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    part->append(chunk, static_cast<size_t>(n));
  }
}

bool parse_application_part(const std::string& part, SavedApp* app, bool* present) {
  size_t at = 0;
  std::string host, dump, flag, count;
  if (!take(part, &at, &host) || !take(part, &at, &dump) || !take(part, &at, &flag)) return false;
  gCrashReportHost = host;
  quern::minidump_path = dump;
  *present = flag == "1";
  if (!*present) return true;
  if (!take(part, &at, &app->info) || !take(part, &at, &gCrashDemoFile) || !take(part, &at, &app->product) ||
      !take(part, &at, &app->version) || !take(part, &at, &count))
    return false;
  for (int i = 0, n = std::atoi(count.c_str()); i < n; ++i) {
    std::string name, value;
    if (!take(part, &at, &name) || !take(part, &at, &value)) return false;
    app->fields[name] = value;
  }
  return true;
}

// The helper's environment: ours without an earlier pipes entry, then the pipes.
void fill_environment(int down, int up) {
  const size_t name_length = std::strlen(kCrashHelperVariable);
  char* at = g_pipes_entry;
  std::memcpy(at, kCrashHelperVariable, name_length);
  at += name_length;
  *at++ = '=';
  at = put_decimal(at, down);
  *at++ = ' ';
  at = put_decimal(at, up);
  *at = '\0';
  size_t n = 0;
  for (char** e = environ; e && *e && n < kMaxEnvironment; ++e)
    if (!(std::strncmp(*e, kCrashHelperVariable, name_length) == 0 && (*e)[name_length] == '='))
      g_environment[n++] = *e;
  g_environment[n++] = g_pipes_entry;
  g_environment[n] = nullptr;
}

void close_pair(int fds[2]) {
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace

bool HandCrashToHelper(EXCEPTION_POINTERS* pointers) {
  const int signal = platform::debug::signal_in_filter();
  // A program that cannot act as the helper, or the helper itself, reports in process.
  if (!g_helper_supported || g_argv.size() < 2 || signal == 0) return false;
  int down[2], up[2];
  if (::pipe2(down, O_CLOEXEC) != 0) return false;
  if (::pipe2(up, O_CLOEXEC) != 0) {
    close_pair(down);
    return false;
  }
  // Only the helper's ends pass to it.
  ::fcntl(down[0], F_SETFD, 0);
  ::fcntl(up[1], F_SETFD, 0);
  fill_environment(down[0], up[1]);
  g_signal = signal;

  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
  struct sigaction watch{};
  watch.sa_sigaction = &on_child_end;
  watch.sa_flags = SA_SIGINFO | SA_RESTART | SA_NOCLDSTOP;
  sigemptyset(&watch.sa_mask);
  sigaction(SIGCHLD, &watch, &g_former_child_action);

  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, "/proc/self/exe", nullptr, &g_spawn_attributes, g_argv.data(), g_environment);
  ::close(down[0]);
  ::close(up[1]);
  if (spawned != 0) {
    sigaction(SIGCHLD, &g_former_child_action, nullptr);
    ::close(down[1]);
    ::close(up[0]);
    return false;
  }
  g_helper = pid;
  // Where the system lets only a process's tracer read its memory, the helper is ours.
  ::prctl(PR_SET_PTRACER, static_cast<unsigned long>(pid), 0, 0, 0);
  int status = 0;
  if (::waitpid(pid, &status, WNOHANG) == pid) end_by_signal();

  std::memcpy(g_record.magic, kRecordMagic, sizeof kRecordMagic);
  g_record.signal = signal;
  g_record.thread_id = GetCurrentThreadId();
  g_record.record = *pointers->ExceptionRecord;
  g_record.record.ExceptionRecord = nullptr;
  g_record.context = *pointers->ContextRecord;
  std::strncpy(g_record.run_files_folder, GetRunFilesFolder(), sizeof g_record.run_files_folder - 1);
  g_record.guest = quern::guest_run() ? 1 : 0;
  if (write_all(down[1], &g_record, sizeof g_record)) {
    // Before the parts that may wait on a lock the fault left held: this needs only the log's
    // own locks, which this thread may hold already (they are re-entrant).
    quern::keep_main_log_of_crash(CrashReportLogLine(CrashReportPath()));
    send_application_part(down[1]);
  }
  ::close(down[1]);
  // The rest may wait on a lock: the helper already goes on without us. The engine's call-stack
  // record goes into our own log, which the helper leaves alone (kept under its crash name).
  if (CrashReportApp* app = GetCrashReportApp()) app->HideAppWindow();
  if (quern::LogStream* log = quern::main_log_stream()) {
    quern::CallStackLogger logger;
    logger.context = pointers->ContextRecord;
    logger.log_call_stack(*log);
  }
  char answer = 0;
  while (::read(up[0], &answer, 1) < 0 && errno == EINTR) {
  }
  ::close(up[0]);
  return true;
}

void SetApplicationPartWaitMs(int ms) { gApplicationPartWaitMs = ms; }

bool RunCrashHelperIfRequested() {
  const char* value = std::getenv(kCrashHelperVariable);
  if (!value) {
    // Ready for a fault: the signal path has no allocation left to do.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string arg;
    g_args.clear();
    while (std::getline(in, arg, '\0')) g_args.push_back(arg);
    g_argv.clear();
    for (std::string& a : g_args) g_argv.push_back(&a[0]);
    g_argv.push_back(nullptr);
    sigset_t none, plain;
    sigemptyset(&none);
    sigemptyset(&plain);
    sigaddset(&plain, SIGPIPE);
    posix_spawnattr_init(&g_spawn_attributes);
    posix_spawnattr_setflags(&g_spawn_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setsigmask(&g_spawn_attributes, &none);
    posix_spawnattr_setsigdefault(&g_spawn_attributes, &plain);
    g_helper_supported = true;
    return false;
  }
  // The faulting run's log is its own: this run writes none, so it neither truncates that log
  // nor rotates it away.
  quern::main_log_stream()->buffer()->set_file(std::string(), 0);
  int down = -1, up = -1;
  if (std::sscanf(value, "%d %d", &down, &up) != 2 || down < 0 || up < 0) return true;
  CrashRecord record{};
  if (!read_all(down, &record, sizeof record) || std::memcmp(record.magic, kRecordMagic, sizeof kRecordMagic) != 0)
    return true;
  const pid_t faulted = ::getppid();
  g_faulted = faulted;
  g_fault_signal = record.signal;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) ::signal(s, on_stop_request);
  std::string part;
  SavedApp app;
  bool present = false;
  const bool answered = read_application_part(down, &part) && parse_application_part(part, &app, &present);
  ::close(down);
  if (!answered) present = false;

  record.run_files_folder[sizeof record.run_files_folder - 1] = '\0';
  SendRunFilesTo(record.run_files_folder);
  quern::set_guest_run(record.guest != 0);
  platform::debug::set_crash_target(faulted, record.thread_id);
  EXCEPTION_POINTERS pointers{&record.record, &record.context};
  if (present) SetCrashReportApp(&app);
  HandleCrash(&pointers);
  if (present) SetCrashReportApp(nullptr);
  platform::debug::clear_crash_target();

  // The windows are closed: the faulting process ends.
  const char done = 1;
  write_all(up, &done, 1);
  ::close(up);
  end_faulted();
  return true;
}

void CrashNow() { RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr); }

}  // namespace Loom
