#include "framework/shell/single_instance.h"

#include <cstdio>
#include <cstdlib>

#include "framework/shell/command_line_switches.h"
#include "platform/instance_lock.h"
#include "platform/running_instance.h"
#include "q/guest_run.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/command_line.h"
#include "win32/messages.h"
#include "win32/msgbox.h"
#include "win32/sync.h"

namespace Loom {

namespace {

// How long a second start waits for the running instance's answer: that one answers from its
// message loop, which a loading step may hold up for a while.
constexpr int kInstanceAnswerWaitMs = 5000;
int gInstanceAnswerWaitMs = kInstanceAnswerWaitMs;

std::u16string Widened(const std::string& text) {
  std::u16string out;
  for (unsigned char c : text) out += static_cast<char16_t>(c);
  return out;
}

}  // namespace

std::u16string InstanceMutexName(const std::string& product) { return Widened(product) + u"Mutex"; }
std::u16string InstanceNotifyName(const std::string& product) { return u"Notify" + Widened(product); }

void SetInstanceAnswerWaitMs(int ms) { gInstanceAnswerWaitMs = ms; }

int AskRunningInstance(const std::string& product, const std::string& display_name) {
  // The broadcast's way to the other process, with its answer: this process has no windows yet.
  const UINT notify = RegisterWindowMessageW(InstanceNotifyName(product).c_str());
  platform::RunningInstanceAnswer answer;
  if (notify != 0) answer = platform::ask_running_instance(notify, 0, 0, gInstanceAnswerWaitMs);
  const char* name = display_name.c_str();
  if (!answer.answered) {
    std::fprintf(stderr,
                 "%s is already running for this user but did not answer (it may be starting, ending or stuck); "
                 "this start ends\n",
                 name);
    // The lock may be held by a stuck process that shows no window: the player can end it.
    const std::u16string mutex = InstanceMutexName(product);
    if (const pid_t holder = platform::InstanceLock::holder(mutex)) {
      const int id = static_cast<int>(holder);
      const std::string path = platform::InstanceLock::lock_path(mutex);
      // A stopped process keeps the signal that would end it until it is continued.
      if (platform::InstanceLock::stopped(holder))
        std::fprintf(stderr,
                     "Process %d holds its lock %s and is stopped; if no window of %s is open, end that process "
                     "(kill %d; kill -CONT %d)\n",
                     id, path.c_str(), name, id, id);
      else
        std::fprintf(stderr, "Process %d holds its lock %s; if no window of %s is open, end that process (kill %d)\n",
                     id, path.c_str(), name, id);
    }
    return 1;
  }
  if (answer.display == platform::own_display())
    std::fprintf(stderr, "%s is already running: its window was brought to the front\n", name);
  else
    std::fprintf(stderr, "%s is already running on display %s: its window was brought to the front there\n", name,
                 answer.display.empty() ? "(none)" : answer.display.c_str());
  return 0;
}

void EndIfAlreadyRunning(const std::string& product, const std::string& display_name) {
  // The command line first, in the set-up's order and acting on nothing: a bad switch fails the
  // start whether or not the product runs, and a screen saver's start is not held to one instance
  // (the set-up tells its bad switches in its own way).
  for (const CommandLineSwitch& s : SplitCommandLine(CommandLineArguments(GetCommandLineA()))) {
    if (s.name == "-screensaver") {
      // It runs beside the game as a guest, from its first record on.
      quern::set_guest_run(true);
      return;
    }
    if (IsFrameworkSwitch(s.name)) continue;
    const std::wstring text = InvalidSwitchText(s.name);
    MessageBoxW(nullptr, std::u16string(text.begin(), text.end()).c_str(), u"FATAL ERROR", MB_OK | MB_ICONERROR);
    std::fflush(nullptr);
    // A start that did not do what it was asked fails; no exit handlers, as below.
    std::_Exit(2);
  }
  // Not owned: closed at once, the name is free again for the set-up's own claim.
  SetLastError(ERROR_SUCCESS);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, InstanceMutexName(product).c_str());
  const bool running = GetLastError() == ERROR_ALREADY_EXISTS;
  if (mutex) CloseHandle(mutex);
  if (!running) return;
  const int status = AskRunningInstance(product, display_name);
  std::fflush(nullptr);
  // No exit handlers: they would write this run's leak report and logs.
  std::_Exit(status);
}

}  // namespace Loom
