// The command line: one raw string after the quoted program name, split into "-name=value"
// switches.
#include <algorithm>
#include <cstdlib>

#include "framework/shell/command_line_switches.h"
#include "framework/shell/crash_report.h"
#include "framework/shell/loom_app_base.h"
#include "q/guest_run.h"
#include "win32/command_line.h"
#include "win32/msgbox.h"

namespace Loom {

namespace {

int ToInt(const std::string& text) { return std::atoi(text.c_str()); }

}  // namespace

void LoomAppBase::ParseCommandLine() {
  mCommandLineParsed = true;
  ParseCommandLineString(CommandLineArguments(GetCommandLineA()));
}

void LoomAppBase::ParseCommandLineString(const std::string& text) {
  // A switch only notes what it asks: a refused switch later on the line ends the start with
  // nothing done.
  for (const CommandLineSwitch& s : SplitCommandLine(text)) HandleCommandLineSwitch(s.name, s.value);
  ActOnCommandLine_();
}

void LoomAppBase::ActOnCommandLine_() {
  const int keep = mRecnumKeep;
  mRecnumKeep = 0;
  // A screen saver keeps no recording: it makes no room for one among the player's.
  if (keep > 0 && !quern::guest_run()) FindNumberedDemoFiles(mDemoFilePrefix, keep, true);
  if (mCrashRequested) {
    mCrashRequested = false;
    CrashNow();
  }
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
    // The oldest goes once the whole line is accepted; the numbers go on from the highest either way.
    const int highest = FindNumberedDemoFiles(mDemoFilePrefix, keep, false);
    mRecnumKeep = keep;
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
    mCrashRequested = true;
  } else if (name == "-screensaver") {
    mScreenSaverMode = true;
    quern::set_guest_run(true);
  } else if (name == "-changedir") {
    mStartFolder = value;
  } else if (!HandleUnknownSwitch(name, value)) {
    ShowFatalErrorW(InvalidSwitchText(name));
    // A start that did not do what it was asked fails.
    EndBeforeRunning_(2);
  }
}

}  // namespace Loom
