// Developer facilities switched on at run time: the debug keys, the overlays' statistics, the
// video-memory report, screenshots, the image dump, and the screen-saver mode's filter.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "framework/media/d3d_seams.h"
#include "framework/media/dsound_manager.h"
#include "framework/media/font.h"
#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "framework/shell/app_image_files.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/path_utils.h"
#include "framework/shell/pak_find.h"
#include "framework/shell/string_utils.h"
#include "framework/shell/widget_manager.h"
#include "platform/crt.h"
#include "platform/fs.h"
#include "q/critical_section.h"
#include "win32/cursor.h"
#include "win32/files.h"
#include "win32/input.h"
#include "win32/modules.h"
#include "win32/registry.h"
#include "win32/sysinfo.h"
#include "win32/time.h"
#include "win32/window.h"

namespace Loom {

namespace {

// Serves the developer keys and the screen-saver mode. HandleDebugKey turns a key into a changed
// flag, a message box with texture totals, a numbered screenshot, or an HTML report with a picture
// of each image that can be read. The overlay is drawn per frame from DebugOverlayLines, which
// also measures the frame rate, and its picture is kept between measurements. The slow jobs that
// write files reset the frame clock when they finish. ScreenSaverFilter looks at window messages
// and decides which of them end the saver.
std::string Kb(long long bytes) { return NarrowString(FormatThousands(static_cast<int>(bytes / 1024))); }

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Text beyond 511 characters is cut off, so long pieces such as image paths are joined as strings
// instead.
std::string Format(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  return line;
}

// One image's row in the report, in bytes per kind of storage. The same type gathers the column
// sums for the last row, with a null image.
struct DumpEntry {
  RegisteredImage* image;
  RegisteredImage::MemoryReport report;
  long long bits = 0;
  long long palette = 0;
  long long nativeAlpha = 0;
  long long rlAlpha = 0;
  long long rlAdditive = 0;
  long long total = 0;
};

// The codes are separate bits rather than a running count; ShowVideoStats uses the same values as
// array indexes.
const char* TextureFormatName(int format) {
  switch (format) {
    case 1: return "A8R8G8B8";
    case 2: return "A4R4G4B4";
    case 4: return "R5G6B5";
    case 8: return "Palette8";
    default: return "";
  }
}

// Zero becomes a blank cell instead of a missing one, so the columns stay aligned.
std::string Cell(const char* label, long long value) {
  if (value == 0) return "<TD>&nbsp;</TD>";
  return std::string("<TD>") + label + "<BR>" + NarrowString(FormatThousands(static_cast<int>(value))) + "</TD>";
}

std::string Flag(const char* label, bool on) { return on ? std::string("<TD>") + label + "</TD>" : "<TD>&nbsp;</TD>"; }

}  // namespace

// The result does not tell whether the key did something: F3, F5 and F6 act and still return
// false.
bool LoomAppBase::HandleDebugKey(int key) {
  bool* keys = mWidgetManager->GetKeyTable();
  const bool shift = keys[VK_SHIFT];
  const bool ctrl = keys[VK_CONTROL];
  switch (key) {
    case VK_F3:
      if (shift) {
        mDebugOverlay = true;
        // With Shift the overlay is always shown and its mode alternates between 0, the
        // statistics, and 1, the mouse position.
        mOverlayMode = (mOverlayMode + 1) % 2;
      } else {
        mDebugOverlay = !mDebugOverlay;
      }
      mWidgetManager->MarkTreeDirty();
      // Starts a new measuring period, so that the time the overlay was hidden does not enter the
      // frame rate.
      if (mDebugOverlay) mOverlayReset = true;
      return false;
    case VK_F5:
      mWireframe = !mWireframe;
      return false;
    case VK_F6:
      mShowOutlines = !mShowOutlines;
      mWidgetManager->MarkTreeDirty();
      return false;
    case VK_F8:
      ShowVideoStats();
      return true;
    case VK_F10:
      if (ctrl) {
        // 0.25 is exact in binary, so the comparison is reliable; a multiplier other than 0.25
        // becomes 0.25 first and 1.0 on the next press.
        mUpdateMultiplier = mUpdateMultiplier == 0.25 ? 1.0 : 0.25;
      } else if (shift) {
        // Leaving step mode drops the time gathered so far and counts again from now, so the pause
        // is not made up for afterwards.
        mStepMode = 0;
        mAccumulatedTime = 0;
        mLastTime = timeGetTime();
      } else {
        mStepMode = 1;
      }
      return true;
    case VK_F11:
      if (shift) {
        WriteProgramReport();
      } else {
        TakeScreenshot();
      }
      return true;
    default:
      return false;
  }
}

// Clears the current frame's figures on each call but the maxima only on every 101st: the
// countdown goes from 100 to 0 in a hundred calls and falls below zero on the next. The overlay
// shows the maxima, which therefore hold still long enough to read.
void LoomAppBase::ResetFrameStats() {
  mFrameStats = FrameStatistics();
  mVideoTime = 0;
  if (--mFrameStatsCountdown < 0) {
    mFrameStatsCountdown = 100;
    mFrameStatsMax = FrameStatistics();
  }
}

// In statistics mode each call counts as one frame, so it must be called once per drawn frame or
// the rate comes out wrong. The optional flag tells the caller that a new rate was measured and
// the text is worth redrawing.
std::vector<std::string> LoomAppBase::DebugOverlayLines(bool* remeasured) {
  if (remeasured) *remeasured = false;
  if (mOverlayMode == 1) {
    // The cast gives null when the widget manager is of another type, and the position then reads
    // 0,0.
    auto* manager = dynamic_cast<WidgetManager*>(mWidgetManager.get());
    return {Format("%d,%d", manager ? manager->mLastMouseX : 0, manager ? manager->mLastMouseY : 0)};
  }
  ++mOverlayFrames;
  const DWORD now = timeGetTime();
  const DWORD elapsed = now - mOverlayStart;
  if (elapsed >= 1000 || mOverlayReset) {
    // Rounded to the nearest whole: 61 frames in 1016 ms are 60.04 a second, shown as 60. After a
    // reset the rate reads 0 until a full second has passed; the test for zero elapsed time also
    // keeps the division valid.
    mOverlayFps = mOverlayReset || elapsed == 0 ? 0 : static_cast<int>(mOverlayFrames * 1000.0 / elapsed + 0.5);
    mOverlayReset = false;
    mOverlayStart = now;
    mOverlayFrames = 0;
    if (remeasured) *remeasured = true;
  }
  int allocated = 0;
  int playing = 0;
  int free = 0;
  int sounds = 0;
  if (mSoundManager) {
    mSoundManager->GetChannelStats(&allocated, &free, &playing);
    sounds = mSoundManager->CountLoadedSounds();
  }
  PROCESS_MEMORY_COUNTERS memory = {};
  GetProcessMemoryInfo(nullptr, &memory, sizeof memory);
  MEMORYSTATUSEX status = {};
  status.dwLength = sizeof status;
  GlobalMemoryStatusEx(&status);
  // A shift by 20 turns bytes into whole megabytes, rounding down. The first memory figure is the
  // process's committed memory, while the last is the machine's free physical memory.
  return {
      Format("FPS: %d", mOverlayFps),
      Format("Triangles: %d", mFrameStatsMax.triangles),
      Format("RenderStates: %d", mFrameStatsMax.renderStates),
      Format("VP8 time: %d", mFrameStatsMax.videoTime),
      Format("n_dp: %d", mFrameStatsMax.drawCalls),
      Format("c(a, p, f): %d, %d, %d", allocated, playing, free),
      Format("snds: %d/ %d", sounds, 512),
      Format("memory (MB): %d / peak: %d", static_cast<int>(memory.PagefileUsage >> 20),
             static_cast<int>(memory.PeakPagefileUsage >> 20)),
      Format("mem free (MB): %d", static_cast<int>(status.ullAvailPhys >> 20)),
  };
}

// Draws the text into an image of its own and then copies that image to the screen, so a frame
// without new figures costs one image draw instead of nine lines of text.
void LoomAppBase::DrawDebugOverlay() {
  if (!mDebugFont) mDebugFont = MakeSystemFont("Tahoma", 8);
  if (mPlaying || !mDebugFont) return;
  const int height = mDebugFont->GetHeight();
  const int ascent = mDebugFont->GetAscent();
  // DebugOverlayLines clears this unless a new rate was measured; mouse-position mode sets it
  // again, since the position can change in any frame.
  bool redraw = true;
  const std::vector<std::string> lines = DebugOverlayLines(&redraw);
  if (mOverlayMode == 1) redraw = true;
  if (!mOverlayImage) {
    if (mOverlayMode == 0) {
      // Room for nine lines: the last baseline lies at ascent + 8 * height + 4, and the 32 spare
      // pixels take in the ascent, the gap and the descenders.
      mOverlayImage = MakeClearedMemoryImage(150, 8 * height + 32);
    } else if ((mOverlayImage = MakeRenderTargetImage())) {
      mOverlayImage->Create(50, height + 4);
    }
    // A new image holds no text yet, so it cannot wait for the next measurement.
    redraw = true;
  }
  if (!mOverlayImage) return;
  if (redraw) {
    Graphics g(mOverlayImage.get());
    g.SetColor(Color(0, 0, 0, 255));
    g.FillRect(0, 0, mOverlayImage->mWidth, mOverlayImage->mHeight);
    g.SetFont(mDebugFont);
    g.SetColor(Color(255, 255, 255, 255));
    for (size_t n = 0; n < lines.size(); ++n) {
      // The 4 extra pixels set the first line apart from the rest.
      const int y = n == 0 ? ascent : ascent + static_cast<int>(n) * height + 4;
      g.DrawString(WidenBytes(lines[n]), 2, y);
    }
  }
  if (Image* screen = GetScreenImage()) {
    Graphics g(screen);
    g.DrawImage(mOverlayImage.get(), mWidth - mOverlayImage->mWidth - 10, mHeight - mOverlayImage->mHeight - 10);
  }
}

// Adds up the memory of the registered images and shows it by texture format. Packed bytes are
// counted even for an image without a texture, while the format table takes only images that have
// one.
void LoomAppBase::ShowVideoStats() {
  long long total = 0;
  long long packedBytes = 0;
  long long unpackedBytes = 0;
  // Nine slots let the format code itself be the index; only 1, 2, 4 and 8 are used.
  int counts[9] = {};
  long long bytes[9] = {};
  {
    // The lock lasts for this block only, so it is no longer held while the message box waits for
    // the user.
    auto lock = LockImages_();
    for (RegisteredImage* image : mRegisteredImages) {
      const RegisteredImage::MemoryReport r = image->GetMemoryReport();
      if (r.packed) packedBytes += r.packedBytes;
      if (!r.hasTexture) continue;
      total += r.textureBytes;
      if (r.textureFormat == 1 || r.textureFormat == 2 || r.textureFormat == 4 || r.textureFormat == 8) {
        ++counts[r.textureFormat];
        // The format lines count what a packed image really takes, the total its texture size: a
        // 100 KB texture packed into 25 KB adds 25 here and 100 to the total.
        bytes[r.textureFormat] += r.packed ? r.packedBytes : r.textureBytes;
      }
      if (!r.packed) unpackedBytes += r.textureBytes;
    }
  }
  std::string text = "3D-Mode is On (3D is Recommended on this system)\r\n";
  text += Format("VSyncUpdates is %s\r\n\r\n", mVSyncUpdates ? "On" : "Off");
  text += Format("Num Images: %d\r\n", mNumImages);
  text += Format("Num Sounds: %d\r\n", mSoundManager ? mSoundManager->CountLoadedSounds() : 0);
  text += "Texture Memory: " + Kb(total) + " KB\r\n";
  text += "Usage memmory:\n";
  text += Format("A8R8G8B8: %d - %s KB\r\n", counts[1], Kb(bytes[1]).c_str());
  text += Format("A4R4G4B4: %d - %s KB\r\n", counts[2], Kb(bytes[2]).c_str());
  text += Format("R5G6B5: %d - %s KB\r\n", counts[4], Kb(bytes[4]).c_str());
  text += Format("Palette8: %d - %s KB\r\n", counts[8], Kb(bytes[8]).c_str());
  text += "Texture Packed Memory: " + Kb(packedBytes) + " KB\r\n";
  text += "Texture UnPacked Memory: " + Kb(unpackedBytes) + " KB\r\n";
  ShowMessageBox(text, "Video Stats", 0);
}

// Has the widgets draw themselves into a memory image instead of copying the screen, then saves it
// under the next free number.
void LoomAppBase::TakeScreenshot() {
  auto* manager = dynamic_cast<WidgetManager*>(mWidgetManager.get());
  std::shared_ptr<Image> image = MakeClearedMemoryImage(mWidth, mHeight);
  if (manager && image) {
    Graphics g(image.get());
    manager->DrawTopLevelWidgets(&g);
  }
  const std::string folder = mDataFolder + "_screenshots" + "/";
  MakeDirectories(folder);
  // The new number follows the highest one found: with image3.png and image7.png present the next
  // is image8.png, so gaps are not refilled. An empty folder starts at image1.png.
  int highest = 0;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "*.png").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      int number = 0;
      if (std::sscanf(found.cFileName, "image%d.png", &number) == 1) highest = std::max(highest, number);
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  const std::string path = folder + "image" + std::to_string(highest + 1) + ".png";
  if (image) WritePng(path, ReadPicture(image.get(), mWidth, mHeight));
  // The time spent drawing and writing is dropped, so the game does not try to catch up on it.
  mAccumulatedTime = 0;
  mLastTime = timeGetTime();
}

// Writes an HTML table of the registered images, largest first, then a full picture and a 64 by 64
// thumbnail for each one that can be read. Table and files are tied together only by the index in
// entries, so the order must not change after the sort. If the HTML file cannot be opened, the
// pictures are still written.
void LoomAppBase::WriteProgramReport() {
  const std::string folder = mDataFolder + "_dump";
  MakeDirectories(folder);
  FILE* html = platform::fs::fopen((folder + "\\imagelist.html").c_str(), "w");
  std::vector<DumpEntry> entries;
  {
    auto lock = LockImages_();
    for (RegisteredImage* image : mRegisteredImages) {
      DumpEntry e{image, image->GetMemoryReport()};
      const RegisteredImage::MemoryReport& r = e.report;
      const long long area = static_cast<long long>(r.width) * r.height;
      // Pixel data takes four bytes a pixel; a palette image takes one index byte a pixel plus 256
      // colours of four bytes. For 64 by 64 that is 16384 against 4096 + 1024 = 5120 bytes.
      if (r.hasBits) e.bits = area * 4;
      if (r.hasPalette) e.palette = area + 1024;
      if (r.hasNativeAlpha) e.nativeAlpha = r.palettised ? 1024 : area * 4;
      if (r.hasRunLengthAlpha) e.rlAlpha = area;
      if (r.hasRunLengthAdditive) e.rlAdditive = area;
      e.total = e.bits + e.palette + e.nativeAlpha + e.rlAlpha + e.rlAdditive + r.textureBytes + r.packedBytes;
      entries.push_back(e);
    }
  }
  // The stable sort leaves images of equal size in the order in which they were registered.
  std::stable_sort(entries.begin(), entries.end(), [](const DumpEntry& a, const DumpEntry& b) { return a.total > b.total; });
  if (html) {
    std::fputs("<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>", html);
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    std::fputs(platform::crt::asctime(local).c_str(), html);
    std::fputs("</B></FONT><BR>", html);
    long long sum = 0;
    for (const DumpEntry& e : entries) sum += e.total;
    std::fprintf(html, "Total Image Allocation: %s bytes<BR>", NarrowString(FormatThousands(static_cast<int>(sum))).c_str());
    std::fputs("<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>", html);
    DumpEntry totals{nullptr, {}};
    for (size_t i = 0; i < entries.size(); ++i) {
      const DumpEntry& e = entries[i];
      const RegisteredImage::MemoryReport& r = e.report;
      std::fprintf(html, "<TR><TD><A HREF=img%04d.png><IMG SRC=thumb%04d.jpg WIDTH=64 HEIGHT=64></A></TD>", int(i), int(i));
      std::fprintf(html, "<TD ALIGN=RIGHT>%d x %d<BR>%s bytes</TD>", r.width, r.height,
                   NarrowString(FormatThousands(static_cast<int>(e.total))).c_str());
      // This row and the totals row below must keep the same fourteen columns in the same order; a
      // cell added to one has to be added to the other.
      std::string row = Cell("mBits", e.bits) + Cell("PackedMemory", r.packedBytes) + Cell("Palletized", e.palette);
      row += r.textureBytes ? std::string("<TD>Texture<BR>") + TextureFormatName(r.textureFormat) + "<BR>" +
                                  NarrowString(FormatThousands(r.textureBytes)) + "</TD>"
                            : "<TD>&nbsp;</TD>";
      row += Flag("Volatile", r.isVolatile) + Flag("Forced", r.forced) + Flag("HasAlpha", r.hasAlpha) +
             Flag("HasTrans", r.hasTrans) + Cell("NativeAlpha", e.nativeAlpha) + Cell("RLAlpha", e.rlAlpha) +
             Cell("RLAdditive", e.rlAdditive);
      row += r.path.empty() ? "<TD>&nbsp;</TD>" : "<TD>" + r.path + "</TD>";
      std::fprintf(html, "%s</TR>", row.c_str());
      totals.bits += e.bits;
      totals.report.packedBytes += r.packedBytes;
      totals.palette += e.palette;
      totals.report.textureBytes += r.textureBytes;
      totals.nativeAlpha += e.nativeAlpha;
      totals.rlAlpha += e.rlAlpha;
      totals.rlAdditive += e.rlAdditive;
      totals.total += e.total;
    }
    std::string row = "<TR><TD>Totals</TD><TD ALIGN=RIGHT>" + NarrowString(FormatThousands(static_cast<int>(totals.total))) +
                      " bytes</TD>" + Cell("mBits", totals.bits) + Cell("PackedMemory", totals.report.packedBytes) +
                      Cell("Palletized", totals.palette) + Cell("Texture", totals.report.textureBytes) +
                      "<TD>&nbsp;</TD><TD>&nbsp;</TD><TD>&nbsp;</TD><TD>&nbsp;</TD>" +
                      Cell("NativeAlpha", totals.nativeAlpha) + Cell("RLAlpha", totals.rlAlpha) +
                      Cell("RLAdditive", totals.rlAdditive) + "<TD>&nbsp;</TD></TR>";
    std::fputs(row.c_str(), html);
    std::fputs("</TABLE></CENTER></BODY></HTML>", html);
    std::fclose(html);
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const RegisteredImage::MemoryReport& r = entries[i].report;
    Image* image = entries[i].image->GetReportImage();
    // A skipped image leaves its number unused, so the later files still match their rows in the
    // table.
    if (!image || r.width <= 0 || r.height <= 0) continue;
    const PixelPicture full = ReadPicture(image, r.width, r.height);
    PixelPicture thumb;
    thumb.width = 64;
    thumb.height = 64;
    thumb.pixels.resize(64 * 64);
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        // Samples the middle of each thumbnail pixel. For a width of 128, x = 0 reads column 1 and
        // x = 63 reads column 127; for a width of 32, x = 63 reads column 31. The index therefore
        // stays below the width, even for images smaller than the thumbnail.
        const int sx = static_cast<int>((x + 0.5) * r.width / 64);
        const int sy = static_cast<int>((y + 0.5) * r.height / 64);
        thumb.pixels[y * 64 + x] = full.pixels[static_cast<size_t>(sy) * r.width + sx];
      }
    }
    char name[32];
    std::snprintf(name, sizeof name, "\\thumb%04d.jpg", static_cast<int>(i));
    WriteJpeg(folder + name, thumb, 80);
    std::snprintf(name, sizeof name, "\\img%04d.png", static_cast<int>(i));
    WritePng(folder + name, full);
  }
  mAccumulatedTime = 0;
  mLastTime = timeGetTime();
}

// True means the message is dealt with and *result is its answer. False lets it take its usual
// course, and that includes the message that ends the saver.
bool LoomAppBase::ScreenSaverFilter(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  // Messages that arrive while the password is being asked for must not count as activity. Once
  // the saver has ended, this line also lets the WM_CLOSE posted below through to the window.
  if (mPasswordDialogRunning || mScreenSaverEnded) return false;
  bool end = false;
  switch (message) {
    case WM_CREATE:
      if (!mScreenSaverCreated) {
        mScreenSaverCreated = true;
        // The starting point against which later mouse moves are compared.
        GetCursorPos(&mScreenSaverMouse);
        // Only the old Windows family checked a screen-saver password itself; this system is
        // never that family, so no password function is taken.
        OSVERSIONINFOA version = {};
        version.dwOSVersionInfoSize = sizeof version;
        if (GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
          HKEY key = nullptr;
          DWORD usePassword = 0;
          DWORD size = sizeof usePassword;
          if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key) == ERROR_SUCCESS) {
            RegQueryValueExA(key, "ScreenSaveUsePassword", nullptr, nullptr, reinterpret_cast<BYTE*>(&usePassword),
                             &size);
            RegCloseKey(key);
          }
          if (usePassword) {
            if (HMODULE cpl = LoadLibraryA("PASSWORD.CPL")) mVerifyPassword = GetProcAddress(cpl, "VerifyScreenSavePwd");
            SystemParametersInfoA(97, TRUE, nullptr, 0);
          }
        }
      }
      return false;
    case WM_SYSCOMMAND: {
      // Windows uses the low four bits of a system command itself, so they are masked off before
      // comparing.
      const WPARAM command = wparam & 0xFFF0;
      if (command == SC_CLOSE || command == SC_NEXTWINDOW || command == SC_PREVWINDOW || command == SC_SCREENSAVE) {
        *result = 0;
        return true;
      }
      return false;
    }
    case WM_MOUSEMOVE: {
      POINT at;
      GetCursorPos(&at);
      // Windows also sends WM_MOUSEMOVE when the pointer has not moved, so only a changed position
      // counts.
      if (at.x == mScreenSaverMouse.x && at.y == mScreenSaverMouse.y) return false;
      mScreenSaverMouse = at;
      // The first three real moves are swallowed, so a nudge of the mouse does not end the saver;
      // the fourth does.
      if (++mScreenSaverMoves <= 3) {
        *result = 0;
        return true;
      }
      end = true;
      break;
    }
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
      // Zero means that activation is being lost; gaining it does not end the saver.
      end = wparam == 0;
      break;
    case WM_CLOSE:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      end = true;
      break;
    default:
      return false;
  }
  if (!end || hwnd != mHWnd) return false;
  // Just after the monitor was powered down, its own close requests and mouse moves are noise.
  if ((message == WM_CLOSE || message == WM_MOUSEMOVE) && GetTickCount() - mMonitorPowerTick < 1000) return false;
  if (mVerifyPassword && mInitialized) {
    typedef BOOL(WINAPI * VerifyFn)(HWND);
    // Set before the call because the password dialog handles messages of its own, which can bring
    // this filter in again.
    mPasswordDialogRunning = true;
    BeforeMessageBox();
    const BOOL accepted = reinterpret_cast<VerifyFn>(mVerifyPassword)(hwnd);
    AfterMessageBox();
    mPasswordDialogRunning = false;
    mAccumulatedTime = 0;
    if (!accepted) {
      // After a refused password the saver goes on, with three free mouse moves again from where
      // the pointer now rests.
      GetCursorPos(&mScreenSaverMouse);
      mScreenSaverMoves = 0;
      return false;
    }
    SystemParametersInfoA(97, FALSE, nullptr, 0);
    mVerifyPassword = nullptr;
  }
  // Set before posting, or the WM_CLOSE would be taken for another request to end and be posted
  // again and again.
  mScreenSaverEnded = true;
  PostMessageA(hwnd, WM_CLOSE, 0, 0);
  return false;
}

}  // namespace Loom
