// After a real signal the crashing process is no place for windows: the report state goes into
// a file, and the same program, started again with the file named in its environment, shows the
// windows and sends the report while the crashed process waits for it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "framework/shell/crash_report.h"
#include "framework/shell/crash_report_app.h"
#include "framework/shell/file_into_buffer.h"

extern char** environ;

namespace Loom {

namespace {

bool g_helper_supported = false;

// The application's part of a report, as saved by the crashed process.
class SavedApp : public CrashReportApp {
public:
  void HideAppWindow() override {}
  std::string GetReportInfo() override { return std::string(); }
  void CopyToClipboard(const std::string&) override {}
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

  Buffer demo;
  std::map<std::string, std::string> fields;
  std::string product;
  std::string version;
};

// Fields as decimal length, a line end and the bytes.
void put(std::string& out, const std::string& field) { out += std::to_string(field.size()) + "\n" + field; }

bool take(std::istream& in, std::string* field) {
  size_t n = 0;
  if (!(in >> n) || in.get() != '\n') return false;
  field->resize(n);
  return n == 0 || static_cast<bool>(in.read(&(*field)[0], static_cast<std::streamsize>(n)));
}

std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(in, arg, '\0')) args.push_back(arg);
  return args;
}

}  // namespace

void RunCrashWindowsInHelper(const std::string& title, const std::string& report) {
  // A program that cannot act as the helper, or the helper itself, shows nothing.
  if (!g_helper_supported || std::getenv(kCrashHelperVariable)) return;
  std::string state;
  put(state, title);
  put(state, report);
  put(state, gCrashDemoFile);
  put(state, gCrashDumpFile);
  put(state, gCrashReportHost);
  CrashReportApp* app = GetCrashReportApp();
  put(state, app ? "1" : "0");
  if (app) {
    std::map<std::string, std::string> fields;
    app->AddCrashReportFields(fields);
    put(state, app->GetProductName());
    put(state, app->GetProductVersion());
    put(state, std::to_string(fields.size()));
    for (const auto& f : fields) {
      put(state, f.first);
      put(state, f.second);
    }
  }
  const char* tmp = std::getenv("TMPDIR");
  const std::string path =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/fh-crash-" + std::to_string(getpid()) + ".state";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return;
  const bool written = ::write(fd, state.data(), state.size()) == static_cast<ssize_t>(state.size());
  ::close(fd);
  if (written) {
    std::vector<std::string> args = own_arguments();
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e) env_text.push_back(*e);
    env_text.push_back(std::string(kCrashHelperVariable) + "=" + path);
    std::vector<char*> env;
    for (std::string& e : env_text) env.push_back(&e[0]);
    env.push_back(nullptr);
    pid_t pid = 0;
    if (!args.empty() && posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), env.data()) == 0) {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  ::unlink(path.c_str());
}

bool RunCrashHelperIfRequested() {
  const char* path = std::getenv(kCrashHelperVariable);
  if (!path) {
    g_helper_supported = true;
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::string title, report, present, count;
  SavedApp app;
  bool ok = take(in, &title) && take(in, &report) && take(in, &gCrashDemoFile) && take(in, &gCrashDumpFile) &&
            take(in, &gCrashReportHost) && take(in, &present);
  if (ok && present == "1") {
    ok = take(in, &app.product) && take(in, &app.version) && take(in, &count);
    for (int i = 0, n = ok ? std::atoi(count.c_str()) : 0; ok && i < n; ++i) {
      std::string name, value;
      ok = take(in, &name) && take(in, &value);
      if (ok) app.fields[name] = value;
    }
  }
  if (!ok) return true;
  if (present == "1") SetCrashReportApp(&app);
  RunFatalErrorWindow(title, report);
  if (present == "1") SetCrashReportApp(nullptr);
  return true;
}

void CrashNow() { RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr); }

}  // namespace Loom
