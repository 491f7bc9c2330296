// The application object's part in crash reports.
#include <cstdio>

#include "framework/shell/file_into_buffer.h"
#include "framework/shell/loom_app_base.h"
#include "win32/modules.h"
#include "win32/time.h"

namespace Loom {

// Builds the text block with which the application describes itself in a crash report, and answers
// two small requests: the module handle of the running program and a file read that passes
// straight to the framework's own function.
std::string LoomAppBase::GetReportInfo() {
  // Milliseconds are cut to whole seconds: 3,725,900 ms gives 3725, shown as 01:02:05.
  const DWORD seconds = (GetTickCount() - mLoadTick) / 1000;
  char loaded[64];
  std::snprintf(loaded, sizeof loaded, "%02u:%02u:%02u", static_cast<unsigned>(seconds / 3600),
                static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
  char thread[16];
  std::snprintf(thread, sizeof thread, "%X", static_cast<unsigned>(mPrimaryThreadId));
  return "Product: " + mProductName + "\r\nVersion: " + mProductVersion + "\r\nTime Loaded: " + loaded +
         "\r\nFullscreen: " + (mWindowed ? "No" : "Yes") + "\r\nPrimary ThreadId: " + thread + "\r\n";
}

HINSTANCE LoomAppBase::GetAppInstance() { return GetModuleHandleA(nullptr); }

bool LoomAppBase::ReadFileIntoBuffer(const std::string& path, Buffer& buffer) {
  return Loom::ReadFileIntoBuffer(path, buffer);
}

}  // namespace Loom
