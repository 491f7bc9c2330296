// Cursors: the built-in mask cursors, the choice between system and image cursors, and the
// cursor thread that keeps the Direct3D cursor at the mouse.
#include <cstring>

#include "framework/shell/loom_app_base.h"
#include "win32/handles.h"
#include "win32/input.h"
#include "win32/modules.h"
#include "win32/sync.h"
#include "win32/threads.h"

namespace Loom {

namespace {

// Draws two monochrome cursors in memory, picks what the mouse shows, and keeps the Direct3D
// cursor moving from a thread of its own. The setters store their state and then call ApplyCursor,
// which chooses between an image given to the Direct3D interface and a system cursor, and notes
// the outcome in mSysCursor. The thread compares the mouse, or the played-back mouse during a
// demo, with the position the interface holds, until mShutdown or the stop event ends it.
constexpr int kCursorSize = 32;
// One bit per pixel: 32 * 32 / 8 = 128 bytes a mask, four bytes a row.
constexpr int kMaskBytes = kCursorSize * kCursorSize / 8;

// The two planes CreateCursor takes. AND 1 with XOR 0 leaves the screen pixel as it is; AND 0
// shows the XOR bit, black for 0 and white for 1.
struct CursorMasks {
  uint8_t andMask[kMaskBytes];
  uint8_t xorMask[kMaskBytes];

  CursorMasks() {
    std::memset(andMask, 0xFF, sizeof andMask);
    std::memset(xorMask, 0x00, sizeof xorMask);
  }
  // 0 black, 1 white; anything not set stays transparent.
  void Set(int x, int y, bool white) {
    if (x < 0 || y < 0 || x >= kCursorSize || y >= kCursorSize) return;
    const int byte = y * (kCursorSize / 8) + x / 8;
    // The leftmost pixel is the highest bit: (11, 4) is byte 4 * 4 + 1 = 17, bit 0x80 >> 3 = 0x10.
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
    andMask[byte] &= static_cast<uint8_t>(~bit);
    if (white) xorMask[byte] |= bit;
    else xorMask[byte] &= static_cast<uint8_t>(~bit);
  }
};

// A pointing hand: the fingertip at (11, 4), a white finger and palm outlined in black.
CursorMasks PointingHand() {
  CursorMasks m;
  // Blackens one pixel more on each side than asked; that rim is the outline left once fill has
  // whitened the inside.
  auto box = [&m](int x0, int y0, int x1, int y1) {
    for (int y = y0 - 1; y <= y1 + 1; ++y)
      for (int x = x0 - 1; x <= x1 + 1; ++x) m.Set(x, y, false);
  };
  auto fill = [&m](int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) m.Set(x, y, true);
  };
  box(10, 4, 12, 16);
  box(8, 13, 20, 24);
  // Both fills follow both boxes, or the palm's outline would cut across the finger where the two
  // overlap.
  fill(10, 4, 12, 16);
  fill(8, 13, 20, 24);
  return m;
}

// A cross-hair centred on (15, 10).
CursorMasks CrossHair() {
  CursorMasks m;
  for (int d = -8; d <= 8; ++d) {
    for (int side = -1; side <= 1; ++side) {
      m.Set(15 + d, 10 + side, side != 0);
      m.Set(15 + side, 10 + d, side != 0);
    }
  }
  // The arms overpaint each other where they cross: at d = 0 the upright whitens (14, 10), which d
  // = -1 had made black. Drawing the black centre lines last mends that.
  for (int d = -8; d <= 8; ++d) {
    m.Set(15 + d, 10, false);
    m.Set(15, 10 + d, false);
  }
  return m;
}

LPCSTR SystemShapeOf(int kind) {
  switch (kind) {
    case 3: return IDC_IBEAM;
    case 4: return IDC_NO;
    case 5: return IDC_SIZEALL;
    case 6: return IDC_SIZENESW;
    case 7: return IDC_SIZENS;
    case 8: return IDC_SIZENWSE;
    case 9: return IDC_SIZEWE;
    case 10: return IDC_WAIT;
    default: return IDC_ARROW;
  }
}

}  // namespace

void LoomAppBase::CreateBuiltInCursors_() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  const CursorMasks hand = PointingHand();
  const CursorMasks cross = CrossHair();
  mBuiltInCursor1 = CreateCursor(instance, 11, 4, kCursorSize, kCursorSize, hand.andMask, hand.xorMask);
  mBuiltInCursor2 = CreateCursor(instance, 15, 10, kCursorSize, kCursorSize, cross.andMask, cross.xorMask);
}

// Kinds 11 and 12 give a null handle, with which SetCursor shows no cursor. The system cursors are
// shared, so the caller must not destroy what it gets.
HCURSOR LoomAppBase::CursorOfKind_(int kind) const {
  switch (kind) {
    case 1: return mBuiltInCursor1;
    case 2: return mBuiltInCursor2;
    case 11:
    case 12: return nullptr;
    default: return LoadCursorA(nullptr, SystemShapeOf(kind));
  }
}

// A failed call counts as outside. The right and bottom edges are exclusive.
bool LoomAppBase::CursorInClientArea_() {
  POINT p = {0, 0};
  RECT client = {0, 0, 0, 0};
  if (!GetCursorPos(&p) || !ScreenToClient(mHWnd, &p) || !GetClientRect(mHWnd, &client)) return false;
  return p.x >= client.left && p.y >= client.top && p.x < client.right && p.y < client.bottom;
}

void LoomAppBase::ApplyCursor() {
  if (!mD3DInterface) return;
  mSysCursor = true;
  HCURSOR cursor;
  if (mHidden || !mMouseIn) {
    cursor = LoadCursorA(nullptr, IDC_ARROW);
  } else {
    const bool hasImage = mCursorKind >= 0 && mCursorKind < kCursorImageCount && mCursorImages[mCursorKind];
    if (hasImage && (mPlaying || mCustomCursors || mCursorKind == 12)) {
      if (mD3DInterface->UseCursorImage(mCursorImages[mCursorKind])) mCursorChanged = true;
      if (mPlaying) SetCursor(LoadCursorA(nullptr, CursorInClientArea_() ? IDC_NO : IDC_ARROW));
      else SetCursor(nullptr);
      mSysCursor = false;
      return;
    }
    // The override beats the cursor kind, but is reached only when no image cursor was chosen
    // above.
    cursor = mOverrideCursor ? mOverrideCursor : CursorOfKind_(mCursorKind);
  }
  SetCursor(cursor);
  if (mD3DInterface->ClearCursorImage()) mCursorChanged = true;
}

void LoomAppBase::SetCursorKind(int kind) {
  // A screen saver shows no cursor, whatever its screens ask for.
  mCursorKind = mScreenSaverMode ? 11 : kind;
  ApplyCursor();
}

void LoomAppBase::SetCustomCursors(bool on) {
  mCustomCursors = on;
  ApplyCursor();
}

void LoomAppBase::StartCursorThread_() {
  // Manual reset: once signalled, the event ends later waits at once too, until it is reset.
  if (!mCursorThreadStop) mCursorThreadStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Assigning over a joinable std::thread ends the program, so an earlier thread is waited for
  // first.
  if (mCursorThread.joinable()) mCursorThread.join();
  mCursorThread = std::thread([this] { CursorThread(); });
}

void LoomAppBase::CursorThread() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
  // A timed wait rather than Sleep: on the virtual clock the thread then follows time instead of
  // moving it, and Shutdown wakes it at once.
  while (!mShutdown && WaitForSingleObject(mCursorThreadStop, 10) == WAIT_TIMEOUT && !mShutdown) {
    int x;
    int y;
    if (mPlaying) {
      x = mPlaybackMouseX;
      y = mPlaybackMouseY;
    } else {
      POINT p = {0, 0};
      GetCursorPos(&p);
      ScreenToClient(mHWnd, &p);
      x = p.x;
      y = p.y;
      mWidgetManager->MapMouse(x, y);
    }
    int heldX = 0;
    int heldY = 0;
    // The interface's own position is preferred to the last one sent, so a cursor moved by other
    // means is put back at the mouse.
    if (!mD3DInterface || !mD3DInterface->GetCursorPosition(&heldX, &heldY)) {
      heldX = mCursorThreadLastX;
      heldY = mCursorThreadLastY;
    }
    if (x != heldX || y != heldY) {
      if (mD3DInterface) mD3DInterface->MoveCursor(x, y);
      mCursorThreadLastX = x;
      mCursorThreadLastY = y;
    }
  }
  mCursorThreadRunning = false;
}

}  // namespace Loom
