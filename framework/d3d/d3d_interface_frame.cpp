// Presentation and the cursor as the application object drives them.
#include <vector>

#include "framework/d3d/d3d_interface.h"
#include "framework/media/cursor_drawer.h"
#include "framework/media/graphics.h"
#include "framework/shell/loom_app_base.h"
#include "q/g/d3d/device.h"
#include "q/log.h"
#include "q/stopwatch.h"

namespace Loom {

bool D3DInterface::PresentFrame(const RECT* rect) {
  quern::ScopedLock hold(mLock);
  if (mCursor && mScreen) {
    // The cursor's animation runs on the time between presentations that drew it.
    static quern::Stopwatch* cursorClock = new quern::Stopwatch();
    const uint64_t elapsedMs = cursorClock->elapsed_ms();
    mCursor->Update(float(double(elapsedMs) / 1000.0));
    cursorClock->restart(0);
    Graphics g(mScreen);
    mCursor->Draw(&g, mCursorX, mCursorY);
  }
  return FinishFrame();
}

bool D3DInterface::FinishFrame() {
  // The application counts its draws over its whole run; what matters here is the part since the
  // last presentation.
  if (mApp) {
    if (mApp->mDrawCount == mDrawCountAtPresent) quern::log_info.record() << "Flush without drawing" << std::endl;
    mDrawCountAtPresent = mApp->mDrawCount;
  }
  if (!mDevice->d3d_device()) return true;
  if (mFrameStarted) {
    if (mScreen) mScreen->StretchToBackBuffer();
    CloseFrameLevel_();
    mFrameStarted = false;
  }
  mDevice->present(nullptr, nullptr, nullptr);

  // The letterbox bars around the presented screen: left, right, top, bottom.
  const ScreenRect& p = mPresentRect;
  std::vector<D3DRECT> bars;
  if (p.x >= 1) bars.push_back(D3DRECT{0, 0, p.x, mClientHeight});
  if (p.x + p.width < mClientWidth) bars.push_back(D3DRECT{p.x + p.width, 0, mClientWidth, mClientHeight});
  if (p.y > 0) bars.push_back(D3DRECT{0, 0, mClientWidth, p.y});
  if (p.y + p.height < mClientHeight) bars.push_back(D3DRECT{0, p.y + p.height, mClientWidth, mClientHeight});
  mDevice->clear(DWORD(bars.size()), bars.empty() ? nullptr : bars.data(), D3DCLEAR_TARGET, 0, 0, 1.0f);
  return true;
}

bool D3DInterface::InstallCursorDrawer(const std::shared_ptr<BaseCursorDrawer>& drawer) {
  quern::ScopedLock hold(mLock);
  if (drawer == mCursor) return false;
  mCursor = drawer;
  return true;
}

bool D3DInterface::UseCursorImage(const std::shared_ptr<Image>& image) {
  return InstallCursorDrawer(std::make_shared<CursorImageDrawer>(image));
}

bool D3DInterface::ClearCursorImage() { return InstallCursorDrawer(nullptr); }

void D3DInterface::MoveCursor(int x, int y) {
  mCursorX = x;
  mCursorY = y;
  mCursorKnown = true;
}

bool D3DInterface::GetCursorPosition(int* x, int* y) {
  if (!mCursorKnown) return false;
  *x = mCursorX;
  *y = mCursorY;
  return true;
}

}  // namespace Loom
