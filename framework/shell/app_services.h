#pragma once
// What the application object needs of the pieces it owns but does not build itself: the
// Direct3D interface, the widget manager and the two resource managers. Those pieces derive from
// these classes, and the program installs their factories before it makes the application
// object. A missing factory leaves that piece out, except the Direct3D interface and the widget
// manager: without a factory the framework's own are made.
#include <functional>
#include <memory>
#include <string>

#include "q/critical_section.h"
#include "win32/window.h"

namespace Loom {

class Font;
class Image;
class LoomAppBase;
class RegisteredImage;
class Widget;

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// One frame's drawing counts, as the renderer keeps them.
struct FrameStatistics {
  int triangles = 0;
  int renderStates = 0;  // the three state-change counters together
  int drawCalls = 0;
  int videoTime = 0;     // ms spent decoding video
};

// The renderer as the application object drives it: the device for the main window, the
// presentation, the cursor image and the per-frame statistics.
class AppDirect3D {
public:
  virtual ~AppDirect3D() = default;

  virtual void ReleaseDevice() = 0;
  virtual bool OpenDevice(HWND window, bool windowed) = 0;
  // Hz; 60 until a device tells the display's rate.
  virtual int GetRefreshRate() = 0;
  virtual double GetRefreshPeriodMs() = 0;
  // The logical size of the device, and the size of the client area it presents into.
  virtual int GetWidth() = 0;
  virtual int GetHeight() = 0;
  virtual int GetClientWidth() = 0;
  virtual int GetClientHeight() = 0;
  // Where the logical screen lies in the window, for the mouse mapping.
  virtual ScreenRect GetWindowRect() = 0;
  virtual bool PresentFrame(const RECT* rect) = 0;
  virtual Image* GetScreen() = 0;
  // Answer whether the cursor picture changed.
  virtual bool UseCursorImage(const std::shared_ptr<Image>& image) = 0;
  virtual bool ClearCursorImage() = 0;
  // Called from the cursor thread; the interface guards the position itself.
  virtual void MoveCursor(int x, int y) = 0;
  // False until anything was drawn.
  virtual bool GetCursorPosition(int* x, int* y) = 0;
  virtual void ResetFrameStatistics() = 0;
  // This frame's counts so far.
  virtual FrameStatistics GetFrameStatistics() { return FrameStatistics(); }
  // Also guards the application's set of registered images.
  virtual quern::CriticalSection& GetLock() = 0;
  // The device-side copy of an image that goes away.
  virtual void DropImageTexture(RegisteredImage* image) {}
};

// The widget manager as the application object feeds it.
class AppWidgetManager {
public:
  virtual ~AppWidgetManager() = default;

  virtual void SetMouseTransform(const ScreenRect& virtualRect, const ScreenRect& windowRect) = 0;
  virtual void SetWindowRect(const ScreenRect& windowRect) = 0;
  virtual void MapMouse(int& x, int& y) const = 0;
  virtual void SetScreenImage(Image* image) = 0;
  virtual void MarkTreeDirty() = 0;
  virtual void SystemColorsChangedTree() = 0;
  // Answers the manager's dirty flag.
  virtual bool RunUpdate() = 0;
  virtual bool RunFractionalUpdate(float fraction) = 0;
  virtual bool RenderScreen() = 0;

  virtual bool KeyDown(int key) = 0;
  virtual bool KeyUp(int key) = 0;
  virtual bool KeyChar(wchar_t c) = 0;
  virtual bool MouseMove(int x, int y) = 0;
  // Click counts: 1 left, 2 left double, -1 right, -2 right double, 3 middle.
  virtual bool MouseDown(int x, int y, int clickCount) = 0;
  virtual bool MouseUp(int x, int y, int clickCount) = 0;
  virtual bool MouseWheel(int delta) = 0;
  virtual bool MouseHover(int x, int y) = 0;
  virtual bool MouseLeave() = 0;
  virtual bool LeaveAll() = 0;
  virtual void GotFocus() = 0;
  virtual void LostFocus() = 0;
  virtual void MouseUpAll() = 0;
  virtual void RemoveWidget(Widget* widget) = 0;

  // Buttons pressed through MouseDown and not yet released (1 left, 2 right, 4 middle).
  virtual int GetHeldButtons() = 0;
  // One flag per virtual-key code 0 to 254; the application reads and clears it.
  virtual bool* GetKeyTable() = 0;
};

// The framework's resource manager: owned by the application object.
class AppResourceManager {
public:
  virtual ~AppResourceManager() = default;
};

// The makers' resource manager: the application registers the framework's loaders with it.
class AppMakersResourceManager {
public:
  virtual ~AppMakersResourceManager() = default;

  // "loom::image" or "loom::font".
  virtual void RegisterFrameworkLoader(const std::string& type) = 0;
  // The resource of type "loom::image" with that name; null when it cannot be loaded.
  virtual std::shared_ptr<Image> LoadImageResource(const std::string& name) { return nullptr; }
  // The same for "loom::font".
  virtual std::shared_ptr<Font> LoadFontResource(const std::string& name) { return nullptr; }
};

// A memory image as the application's image registry sees it: the registry rebuilds or frees
// the device-side data of every live image when the device changes.
class RegisteredImage {
public:
  // What an image holds, for the video statistics and the image dump.
  struct MemoryReport {
    int width = 0;
    int height = 0;
    bool hasBits = false;
    bool hasPalette = false;
    bool hasNativeAlpha = false;
    bool palettised = false;
    bool hasRunLengthAlpha = false;
    bool hasRunLengthAdditive = false;
    bool hasTexture = false;
    int textureBytes = 0;
    int textureFormat = 0;  // 1 A8R8G8B8, 2 A4R4G4B4, 4 R5G6B5, 8 Palette8
    bool packed = false;
    int packedBytes = 0;
    bool isVolatile = false;
    bool forced = false;
    bool hasAlpha = false;
    bool hasTrans = false;
    std::string path;
  };

  virtual ~RegisteredImage() = default;

  virtual void Rebuild() = 0;
  virtual void FreeNativeAlphaData() = 0;
  virtual void FreeAllCaches() = 0;
  virtual MemoryReport GetMemoryReport() { return MemoryReport(); }
  // The pixels, for the image dump; null when there are none to read.
  virtual Image* GetReportImage() { return nullptr; }
};

struct AppServiceFactories {
  std::function<std::unique_ptr<AppDirect3D>(LoomAppBase&)> direct3D;
  std::function<std::unique_ptr<AppWidgetManager>(LoomAppBase&)> widgetManager;
  std::function<std::unique_ptr<AppResourceManager>(LoomAppBase&)> resourceManager;
  std::function<std::unique_ptr<AppMakersResourceManager>()> makersResourceManager;
};

// The process's factories; the program fills them in before it makes the application object.
AppServiceFactories& GetAppServiceFactories();

}  // namespace Loom
