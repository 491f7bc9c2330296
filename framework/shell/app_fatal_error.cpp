#include "framework/shell/loom_app_base.h"
#include "win32/msgbox.h"

namespace Loom {

void LoomAppBase::ShowFatalError(const std::string& text) {
  // After shut-down there is no window left to own the box.
  if (mShutdown) return;
  MessageBoxA(mHWnd, text.c_str(), "FATAL ERROR", MB_OK | MB_ICONERROR);
}

}  // namespace Loom
