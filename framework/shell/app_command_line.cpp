// The command line: one raw string after the quoted program name, split into "-name=value"
// switches.
#include <algorithm>
#include <cstdlib>

#include "framework/shell/crash_report.h"
#include "framework/shell/loom_app_base.h"
#include "win32/command_line.h"
#include "win32/msgbox.h"

namespace Loom {

namespace {

int ToInt(const std::string& text) { return std::atoi(text.c_str()); }

}  // namespace

void LoomAppBase::ParseCommandLine() {
  const std::string line = GetCommandLineA();
  mCommandLineParsed = true;
  size_t start = 0;
  if (!line.empty() && line[0] == '"') {
    const size_t close = line.find('"', 1);
    if (close == std::string::npos) return;
    start = close + 1;
  }
  const size_t space = line.find(' ', start);
  if (space != std::string::npos) ParseCommandLineString(line.substr(space + 1));
}

void LoomAppBase::ParseCommandLineString(const std::string& text) {
  std::string name;
  std::string value;
  bool inValue = false;
  bool quoted = false;
  auto finish = [&] {
    if (!name.empty()) HandleCommandLineSwitch(name, value);
    name.clear();
    value.clear();
    inValue = false;
  };
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      if (!quoted) finish();
    } else if (c == ' ' && !quoted) {
      finish();
    } else if (c == '=') {
      inValue = true;
    } else if (inValue) {
      value += c;
    } else {
      name += c;
    }
  }
  finish();
}

void LoomAppBase::HandleCommandLineSwitch(const std::string& name, const std::string& value) {
  if (name == "-play") {
    mPlaying = true;
    mRecording = false;
  } else if (name == "-record") {
    mRecording = true;
    mPlaying = false;
  } else if (name == "-recnum") {
    int keep = ToInt(value);
    if (keep <= 0) keep = 5;
    const int highest = FindNumberedDemoFiles(mDemoFilePrefix, keep, true);
    mDemoFileName = mDemoFilePrefix + std::to_string(highest + 1) + ".dmo";
    if (IsRelativeDemoPath(mDemoFileName)) mDemoFileName = mDataFolder + mDemoFileName;
    mRecording = true;
    mPlaying = false;
  } else if (name == "-playnum") {
    const int back = std::max(ToInt(value) - 1, 0);
    const int highest = FindNumberedDemoFiles(mDemoFilePrefix, back, false);
    mDemoFileName = mDemoFilePrefix + std::to_string(highest - back) + ".dmo";
    mPlaying = true;
    mRecording = false;
  } else if (name == "-demofile") {
    mDemoFileName = IsRelativeDemoPath(value) ? mDataFolder + value : value;
  } else if (name == "-crash") {
    CrashNow();
  } else if (name == "-screensaver") {
    mScreenSaverMode = true;
  } else if (name == "-changedir") {
    mStartFolder = value;
  } else if (!HandleUnknownSwitch(name, value)) {
    std::wstring text = L"Invalid command line parameter: ";
    for (unsigned char c : name) text += static_cast<wchar_t>(c);
    ShowFatalErrorW(text);
    // A start that did not do what it was asked fails.
    EndBeforeRunning_(2);
  }
}

}  // namespace Loom
