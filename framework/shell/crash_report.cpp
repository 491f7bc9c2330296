#include "framework/shell/crash_report.h"

namespace Loom {

std::string gCrashTitle;
std::string gCrashText;
std::string gCrashUserText;
std::string gCrashDemoFile;
std::string gCrashDumpFile;

}  // namespace Loom
