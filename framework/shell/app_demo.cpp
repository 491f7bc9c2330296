// The demo stream: every input, frame time and outside answer of a run, bit-packed per update,
// and its replay.
#include <algorithm>
#include <cstdlib>

#include "framework/shell/loom_app_base.h"
#include "q/stopwatch.h"
#include "win32/clipboard.h"
#include "win32/input.h"

namespace Loom {

namespace {

// Records a run as a stream of bit-packed records and feeds it back in step with the update count.
// A record opens with the number of updates since the one before and a bit that tells mouse
// records from typed ones, followed by its own data. While recording, window messages and outside
// answers are written as they come; in playback ReplayDemoStep passes the records due at the
// current update to the widget manager and the application state. The writing and reading methods
// come in pairs that must agree bit for bit. A header that was read early stays pending in shared
// fields until its update is reached.
constexpr int kDeltaBits = 4;
// The most that four bits can hold; RecordUpdateCount bridges longer gaps.
constexpr int kMaxDelta = 15;
constexpr int kTypeBits = 5;
// Signed, so a short move covers -32 to 31 on each axis.
constexpr int kRelativeBits = 6;
// Unsigned, so absolute positions run from 0 to 4095.
constexpr int kPositionBits = 12;

bool IsButtonMessage(UINT message) { return message > WM_MOUSEMOVE && message <= WM_MBUTTONUP; }

// Click counts as the widget manager takes them; 0 for a message that is no button.
int ClickCountOf(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: return 1;
    case WM_LBUTTONDBLCLK: return 2;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: return -1;
    case WM_RBUTTONDBLCLK: return -2;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: return 3;
    default: return 0;
  }
}

bool IsButtonDown(UINT message) {
  return message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN ||
         message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDOWN;
}

}  // namespace

// A leading slash or a colon in second place, as in "C:\run.dmo", makes a path absolute. An empty
// or one-letter name is relative, and the caller puts the data folder in front of it.
bool LoomAppBase::IsRelativeDemoPath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return false;
  if (path.size() < 2) return true;
  return path[1] != ':' && !(path.size() > 2 && path[2] == '\\');
}

// Every record is at least ten bits long, so fewer than eight left are the last byte's padding.
bool LoomAppBase::DemoStreamAtEnd_() const { return mDemoStream.BitSize() - mDemoStream.ReadCursor() < 8; }

// Rounded down to whole bytes, and zero rather than negative once the cursor has passed the end.
int LoomAppBase::RemainingDemoBytes_() const {
  return std::max(0, (mDemoStream.BitSize() - mDemoStream.ReadCursor()) / 8);
}

// Writes only the first field of a record, so the caller must write the rest straight after it. A
// gap of 40 updates becomes two fillers of 15 and a final 10.
void LoomAppBase::RecordUpdateCount() {
  int gap = mUpdateCount - mLastDemoRecordUpdate;
  while (gap > kMaxDelta) {
    mDemoStream.WriteBits(kMaxDelta, kDeltaBits);
    mDemoStream.WriteBits(0, 1);
    mDemoStream.WriteBits(kDemoFiller, kTypeBits);
    mLastDemoRecordUpdate += kMaxDelta;
    // Fillers count as records because the reader counts each header it meets, which keeps the
    // index equal on both sides.
    ++mDemoRecordIndex;
    gap -= kMaxDelta;
  }
  mDemoStream.WriteBits(static_cast<uint32_t>(gap), kDeltaBits);
  ++mDemoRecordIndex;
  mLastDemoRecordUpdate = mUpdateCount;
}

void LoomAppBase::WriteDemoRecordHeader(int type) {
  RecordUpdateCount();
  mDemoStream.WriteBits(0, 1);
  mDemoStream.WriteBits(static_cast<uint32_t>(type), kTypeBits);
}

// ReplayScreenSettings_ reads these fields back; order and widths must match there.
void LoomAppBase::WriteScreenSettings_() {
  mDemoStream.WriteBoolean(mWindowed);
  mDemoStream.WriteByte(static_cast<uint8_t>(mRate));
  mDemoStream.WriteLong(mDesiredWidth);
  mDemoStream.WriteLong(mDesiredHeight);
  mDemoStream.WriteLong(mWidth);
  mDemoStream.WriteLong(mHeight);
  mDemoStream.WriteLong(mScreenOffsetX);
  mDemoStream.WriteLong(mScreenOffsetY);
  mDemoStream.WriteBoolean(mAltSizeOn);
}

void LoomAppBase::WriteDemoRecord(int type, const MSG* message) { WriteTypedRecord_(type, message); }

// Writes the header and then the data of the type; types without a case of their own are a bare
// header. The widths used here are repeated in ReplayDemoRecord_, and a change to one needs the
// same change in the other. Without an active demo nothing is written.
void LoomAppBase::WriteTypedRecord_(int type, const MSG* message) {
  if (!DemoActive_()) return;
  WriteDemoRecordHeader(type);
  const WPARAM wparam = message ? message->wParam : 0;
  const LPARAM lparam = message ? message->lParam : 0;
  switch (type) {
    case kDemoActivate:
      mDemoStream.WriteBits(wparam != 0 ? 1 : 0, 1);
      break;
    case kDemoMinimize:
      mDemoStream.WriteBoolean(wparam == SIZE_MINIMIZED);
      break;
    case kDemoKeyDown:
    case kDemoKeyUp:
      mDemoStream.WriteBits(static_cast<uint32_t>(wparam), 8);
      break;
    case kDemoChar:
      // The leading 1 announces a 16-bit character; the reader takes 0 as the mark of an 8-bit
      // one.
      mDemoStream.WriteBits(1, 1);
      mDemoStream.WriteBits(static_cast<uint32_t>(wparam), 16);
      break;
    case kDemoWheel:
      // Stored in whole notches: a delta of 120 becomes 1 and -240 becomes -2. Replay reads the
      // eight bits back as signed.
      mDemoStream.WriteBits(static_cast<uint32_t>(GET_WHEEL_DELTA_WPARAM(wparam) / WHEEL_DELTA), 8);
      break;
    case kDemoHover: {
      int x = GET_X_LPARAM(lparam);
      int y = GET_Y_LPARAM(lparam);
      // Positions are stored after mapping, since replay hands them to the widget manager without
      // mapping them again.
      mWidgetManager->MapMouse(x, y);
      mDemoStream.WriteBits(static_cast<uint32_t>(x), kPositionBits);
      mDemoStream.WriteBits(static_cast<uint32_t>(y), kPositionBits);
      break;
    }
    case kDemoFrameTime:
      mDemoStream.WriteLong(mUpdateFrameTime);
      break;
    case kDemoScreenSettings:
      WriteScreenSettings_();
      break;
    default:
      break;
  }
}

// Writes a move in the shorter form that fits. A step of (10, -3) takes 4 + 1 + 1 + 6 + 6 = 18
// bits, while a jump of 32 or more on either axis takes 34 bits with its absolute position. An
// unchanged position writes nothing.
void LoomAppBase::RecordMousePosition_(int x, int y) {
  const int dx = x - mDemoLastMouseX;
  const int dy = y - mDemoLastMouseY;
  if (dx == 0 && dy == 0) return;
  if (std::abs(dx) < 32 && std::abs(dy) < 32) {
    RecordUpdateCount();
    mDemoStream.WriteBits(1, 1);
    mDemoStream.WriteBits(0, 1);
    mDemoStream.WriteBits(static_cast<uint32_t>(dx), kRelativeBits);
    mDemoStream.WriteBits(static_cast<uint32_t>(dy), kRelativeBits);
  } else {
    WriteDemoRecordHeader(kDemoAbsoluteMove);
    mDemoStream.WriteBits(static_cast<uint32_t>(x), kPositionBits);
    mDemoStream.WriteBits(static_cast<uint32_t>(y), kPositionBits);
  }
  // The next short move is relative to this point, and replay keeps the same running position.
  mDemoLastMouseX = x;
  mDemoLastMouseY = y;
}

// Turns a window message into a record. Activation and size count only for the main window, close,
// hover and leave also for the invisible one, and keys, characters and the wheel for whichever
// window got them.
void LoomAppBase::RecordDemoMessage(const MSG& msg) {
  if (!DemoActive_() || mShutdown) return;
  const bool ownWindow = msg.hwnd == mHWnd || msg.hwnd == mInvisHWnd;
  switch (msg.message) {
    case WM_ACTIVATEAPP:
      if (msg.hwnd == mHWnd) WriteTypedRecord_(kDemoActivate, &msg);
      return;
    case WM_SIZE:
      if (msg.hwnd == mHWnd) WriteTypedRecord_(kDemoMinimize, &msg);
      return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      WriteTypedRecord_(kDemoKeyDown, &msg);
      return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      WriteTypedRecord_(kDemoKeyUp, &msg);
      return;
    case WM_CHAR:
      WriteTypedRecord_(kDemoChar, &msg);
      return;
    case WM_CLOSE:
      if (ownWindow) WriteTypedRecord_(kDemoClose, &msg);
      return;
    case WM_MOUSEWHEEL:
      WriteTypedRecord_(kDemoWheel, &msg);
      return;
    case WM_MOUSEHOVER:
      if (ownWindow) WriteTypedRecord_(kDemoHover, &msg);
      return;
    case WM_MOUSELEAVE:
      if (ownWindow) WriteTypedRecord_(kDemoMouseLeaveWindow, &msg);
      return;
    default:
      break;
  }
  if (msg.message < WM_MOUSEMOVE || msg.message > WM_MBUTTONUP) return;
  int x = GET_X_LPARAM(msg.lParam);
  int y = GET_Y_LPARAM(msg.lParam);
  mWidgetManager->MapMouse(x, y);
  // Must come before the button record, which holds no position of its own and is replayed at the
  // last one.
  RecordMousePosition_(x, y);
  if (!IsButtonMessage(msg.message) || ClickCountOf(msg.message) == 0) return;
  RecordUpdateCount();
  mDemoStream.WriteBits(1, 1);
  mDemoStream.WriteBits(1, 1);
  mDemoStream.WriteBits(IsButtonDown(msg.message) ? 1 : 0, 1);
  // Three signed bits hold the click counts from -2 to 3 and keep left, right and middle apart by
  // sign and size.
  mDemoStream.WriteBits(static_cast<uint32_t>(ClickCountOf(msg.message)), 3);
}

// Reads the next header once and keeps it; further calls leave the stream alone until the header
// is consumed. The result says whether the record is due: one for update 12 read at update 10
// gives false until the count reaches 12.
bool LoomAppBase::ReadDemoRecordHeader() {
  if (!mDemoHeaderRead) {
    mDemoRecordBitPos = mDemoStream.ReadCursor();
    mLastDemoRecordUpdate += mDemoStream.ReadBits(kDeltaBits, false);
    mDemoPendingIsMouse = mDemoStream.ReadBits(1, false) == 1;
    mDemoPendingType = mDemoStream.ReadBits(mDemoPendingIsMouse ? 1 : kTypeBits, false);
    ++mDemoRecordIndex;
    mDemoHeaderRead = true;
  }
  return mLastDemoRecordUpdate == mUpdateCount;
}

// Gives -1 when no header is pending, so the caller can tell that from a real update number.
int LoomAppBase::NextDemoRecordUpdate() { return mDemoHeaderRead ? mLastDemoRecordUpdate : -1; }

// Replays the records due at this update, up to and including its kDemoUpdate marker. When the
// stream has run out, play ends and live input takes over.
void LoomAppBase::ReplayDemoStep() {
  if (!mPlaying || !DemoActive_()) return;
  if (!mDemoHeaderRead && DemoStreamAtEnd_()) {
    mPlaying = false;
    // Live play goes on with the clock.
    quern::Stopwatch::drive_game_clock(false);
    return;
  }
  while (!mShutdown && !mDemoUpdateReplayed) {
    // A pending header is weighed against the current update; without one, the stream must still
    // hold a record.
    if (mDemoHeaderRead ? mLastDemoRecordUpdate != mUpdateCount : DemoStreamAtEnd_()) break;
    if (!ReadDemoRecordHeader()) break;
    // Consumed before the replay because a handler may itself take a record from the stream, as
    // RecordOrReplayBuffer does, and must then find the next header instead of this one.
    ConsumeDemoRecordHeader();
    // Worked out before the replay for the same reason: a nested read overwrites the pending type.
    mDemoUpdateReplayed = !mDemoPendingIsMouse && mDemoPendingType == kDemoUpdate;
    ReplayDemoRecord_();
  }
  // The next record stays pending, for DoUpdateFrames to wait for once this update has run.
  if (mDemoUpdateReplayed && !mShutdown && !mDemoHeaderRead && !DemoStreamAtEnd_()) ReadDemoRecordHeader();
}

// Type 0 is a short move added to the last position; type 1 is a button with its direction and
// signed click count.
void LoomAppBase::ReplayMouseRecord_() {
  if (mDemoPendingType == 0) {
    mDemoLastMouseX += mDemoStream.ReadBits(kRelativeBits, true);
    mDemoLastMouseY += mDemoStream.ReadBits(kRelativeBits, true);
    mPlaybackMouseX = mDemoLastMouseX;
    mPlaybackMouseY = mDemoLastMouseY;
    mWidgetManager->MouseMove(mDemoLastMouseX, mDemoLastMouseY);
    return;
  }
  const bool down = mDemoStream.ReadBits(1, false) == 1;
  const int button = mDemoStream.ReadBits(3, true);
  // Live input moves the mouse before every button; the record holds no move when it stood still.
  mWidgetManager->MouseMove(mDemoLastMouseX, mDemoLastMouseY);
  if (down) mWidgetManager->MouseDown(mDemoLastMouseX, mDemoLastMouseY, button);
  else mWidgetManager->MouseUp(mDemoLastMouseX, mDemoLastMouseY, button);
}

// The modifier keys come from the key table, so Ctrl and Alt have to be down there already for
// Enter to switch the screen size. The key itself is passed on in either case.
void LoomAppBase::ReplayKeyDown_(int key) {
  const bool* keys = mWidgetManager->GetKeyTable();
  if (key == VK_RETURN && keys[VK_CONTROL] && keys[VK_MENU]) {
    mAltSizeOn = !mAltSizeOn;
    SwitchScreenMode(mWindowed, true, true);
  }
  mWidgetManager->KeyDown(key);
}

// Only sets the fields, in the order in which WriteScreenSettings_ wrote them; it does not switch
// the screen mode itself.
void LoomAppBase::ReplayScreenSettings_() {
  mWindowed = mDemoStream.ReadBoolean();
  mRate = mDemoStream.ReadByte();
  mDesiredWidth = mDemoStream.ReadLong();
  mDesiredHeight = mDemoStream.ReadLong();
  mWidth = mDemoStream.ReadLong();
  mHeight = mDemoStream.ReadLong();
  mScreenOffsetX = mDemoStream.ReadLong();
  mScreenOffsetY = mDemoStream.ReadLong();
  mAltSizeOn = mDemoStream.ReadBoolean();
}

// The caller must know that the next record holds screen settings, because it is read as such
// whatever its type.
void LoomAppBase::ReadScreenSettingsRecord() {
  ReadDemoRecordHeader();
  ConsumeDemoRecordHeader();
  ReplayScreenSettings_();
}

// Each case has to read exactly the bits that were written for its type, or the records after it
// are read from the wrong place.
void LoomAppBase::ReplayDemoRecord_() {
  if (mDemoPendingIsMouse) {
    ReplayMouseRecord_();
    return;
  }
  switch (mDemoPendingType) {
    case kDemoAbsoluteMove:
      // Sets the base for later short moves as well as the position the cursor thread shows.
      mDemoLastMouseX = mDemoStream.ReadBits(kPositionBits, false);
      mDemoLastMouseY = mDemoStream.ReadBits(kPositionBits, false);
      mPlaybackMouseX = mDemoLastMouseX;
      mPlaybackMouseY = mDemoLastMouseY;
      mWidgetManager->MouseMove(mDemoLastMouseX, mDemoLastMouseY);
      return;
    case kDemoActivate:
      mActive = mDemoStream.ReadBits(1, false) == 1;
      ActOnActivation_();
      return;
    case kDemoMinimize: {
      const bool minimized = mDemoStream.ReadBoolean();
      if (!mShutdown) SetMinimized_(minimized);
      UpdateFocusState();
      return;
    }
    case kDemoKeyDown:
      ReplayKeyDown_(mDemoStream.ReadBits(8, false));
      return;
    case kDemoKeyUp:
      mWidgetManager->KeyUp(mDemoStream.ReadBits(8, false));
      return;
    case kDemoChar: {
      const bool wide = mDemoStream.ReadBits(1, false) == 1;
      mWidgetManager->KeyChar(static_cast<wchar_t>(mDemoStream.ReadBits(wide ? 16 : 8, false)));
      return;
    }
    case kDemoClose:
      Shutdown();
      return;
    case kDemoMouseEnter:
      mMouseIn = true;
      ApplyCursor();
      return;
    case kDemoMouseLeave:
      mWidgetManager->LeaveAll();
      mMouseIn = false;
      ApplyCursor();
      return;
    case kDemoWheel:
      mWidgetManager->MouseWheel(mDemoStream.ReadBits(8, true));
      return;
    case kDemoScreenSettings:
      ReplayScreenSettings_();
      return;
    case kDemoHover: {
      const int x = mDemoStream.ReadBits(kPositionBits, false);
      const int y = mDemoStream.ReadBits(kPositionBits, false);
      mWidgetManager->MouseHover(x, y);
      return;
    }
    case kDemoMouseLeaveWindow:
      mWidgetManager->MouseLeave();
      return;
    case kDemoFrameTime:
      mUpdateFrameTime = mDemoStream.ReadLong();
      return;
    case kDemoHttpResult:
      // A transfer's result that no transfer took at its update (each leaves another's record
      // waiting): passed over whole, so the records after it stay in step.
      mDemoStream.ReadLong();
      mDemoStream.ReadByte();
      mDemoStream.ReadString();
      return;
    default:
      // Update markers and fillers carry nothing; the synchronous types are read by their callers.
      return;
  }
}

// Keeps an outside answer the same in both runs: recording stores the buffer, and playback
// replaces its contents with the stored bytes. Playback must therefore reach these calls in the
// order of the recording. While the application is closing in playback, the caller's own contents
// stay.
void LoomAppBase::RecordOrReplayBuffer(Buffer& buffer) {
  if (!DemoActive_()) return;
  if (mRecording) {
    WriteDemoRecordHeader(kDemoBuffer);
    mDemoStream.WriteLong(buffer.ByteLength());
    mDemoStream.WriteBytes(buffer.DataPointer(), buffer.ByteLength());
  } else if (mPlaying && !mClosing) {
    ReadDemoRecordHeader();
    ConsumeDemoRecordHeader();
    // A damaged demo cannot make the buffer longer than what the stream still holds.
    const int recorded = mDemoStream.ReadLong();
    const int length = std::min(recorded, RemainingDemoBytes_());
    buffer.Clear();
    for (int i = 0; i < length; ++i) buffer.WriteByte(mDemoStream.ReadByte());
  }
}

// Goes through a buffer in both directions, so strings share the buffer's record format.
void LoomAppBase::RecordOrReplayString(std::string& text) {
  Buffer buffer;
  buffer.WriteString(text);
  RecordOrReplayBuffer(buffer);
  text = buffer.ReadString();
}

// Playback does not touch the real clipboard; the recorded text takes its place.
std::string LoomAppBase::GetClipboardText() {
  std::string text;
  if (!mPlaying && OpenClipboard(mHWnd)) {
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
      if (const char* chars = static_cast<const char*>(GlobalLock(data))) {
        text = chars;
        GlobalUnlock(data);
      }
    }
    CloseClipboard();
  }
  // Runs even when the clipboard could not be opened, so that the empty answer is recorded too and
  // playback finds one record per call.
  RecordOrReplayString(text);
  return text;
}

}  // namespace Loom
