#pragma once
// Recording stand-ins for the pieces the application object drives but does not build: each
// call is written to one shared log as a text line, and answers come from plain fields.
#include <atomic>
#include <string>
#include <vector>

#include "framework/d3d/d3d_interface.h"
#include "framework/shell/app_services.h"
#include "support/recording_image.h"

namespace app_test {

using CallLog = std::vector<std::string>;
CallLog& calls();

class RecordingDirect3D : public Loom::AppDirect3D {
public:
  static bool openResult;

  void ReleaseDevice() override { calls().push_back("d3d.ReleaseDevice"); }
  bool OpenDevice(HWND window, bool windowed) override;
  int GetRefreshRate() override { return 60; }
  double GetRefreshPeriodMs() override { return 1000.0 / 60; }
  int GetWidth() override { return width; }
  int GetHeight() override { return height; }
  int GetClientWidth() override { return width; }
  int GetClientHeight() override { return height; }
  Loom::ScreenRect GetWindowRect() override { return Loom::ScreenRect{0, 0, width, height}; }
  bool PresentFrame(const RECT* rect) override;
  Loom::Image* GetScreen() override { return &screen(); }
  bool UseCursorImage(const std::shared_ptr<Loom::Image>& image) override;
  bool ClearCursorImage() override;
  void MoveCursor(int x, int y) override { ++cursorMoves; }
  bool GetCursorPosition(int* x, int* y) override { return false; }
  void ResetFrameStatistics() override {}
  quern::CriticalSection& GetLock() override { return lock; }
  void DropImageTexture(Loom::RegisteredImage* image) override { calls().push_back("d3d.DropImageTexture"); }

  // The screen image: it records what a real widget manager draws on it.
  static test_support::RecordingImage& screen() {
    static test_support::RecordingImage image(800, 600, "screen");
    return image;
  }

  int width = 640;
  int height = 480;
  bool cursorImageOn = false;
  std::atomic<int> cursorMoves{0};
  quern::CriticalSection lock;
};

// The real interface on the runtime, writing its device calls to the log as the recording one.
class RecordingRealDirect3D : public Loom::D3DInterface {
public:
  explicit RecordingRealDirect3D(Loom::LoomAppBase* app) : D3DInterface(app) {}
  void ReleaseDevice() override {
    calls().push_back("d3d.ReleaseDevice");
    D3DInterface::ReleaseDevice();
  }
  bool OpenDevice(HWND window, bool windowed) override {
    calls().push_back(windowed ? "d3d.OpenDevice windowed" : "d3d.OpenDevice fullscreen");
    return D3DInterface::OpenDevice(window, windowed);
  }
};

// The applications made from now on get the real interface, recording its device calls.
void UseRealDirect3D();

class RecordingWidgetManager : public Loom::AppWidgetManager {
public:
  static bool dirty;

  void SetMouseTransform(const Loom::ScreenRect& v, const Loom::ScreenRect& w) override;
  void SetWindowRect(const Loom::ScreenRect& w) override;
  void MapMouse(int& x, int& y) const override {}
  void SetScreenImage(Loom::Image* image) override;
  void MarkTreeDirty() override { calls().push_back("wm.MarkTreeDirty"); }
  void SystemColorsChangedTree() override { calls().push_back("wm.SystemColorsChangedTree"); }
  bool RunUpdate() override { return false; }
  bool RunFractionalUpdate(float fraction) override { return false; }
  bool RenderScreen() override { return dirty; }
  bool KeyDown(int key) override;
  bool KeyUp(int key) override;
  bool KeyChar(wchar_t c) override;
  bool MouseMove(int x, int y) override;
  bool MouseDown(int x, int y, int clickCount) override;
  bool MouseUp(int x, int y, int clickCount) override;
  bool MouseWheel(int delta) override;
  bool MouseHover(int x, int y) override;
  bool MouseLeave() override;
  bool LeaveAll() override {
    calls().push_back("wm.LeaveAll");
    return true;
  }
  void GotFocus() override { calls().push_back("wm.GotFocus"); }
  void LostFocus() override { calls().push_back("wm.LostFocus"); }
  void MouseUpAll() override { calls().push_back("wm.MouseUpAll"); }
  void RemoveWidget(Loom::Widget* widget) override { calls().push_back("wm.RemoveWidget"); }
  int GetHeldButtons() override { return held; }
  bool* GetKeyTable() override { return keys; }

  int held = 0;
  bool keys[255] = {};
};

class RecordingMakersResources : public Loom::AppMakersResourceManager {
public:
  void RegisterFrameworkLoader(const std::string& type) override {
    calls().push_back("resources.RegisterFrameworkLoader " + type);
  }
};

// Installs factories that make the recording pieces; the real ones are left alone afterwards.
void InstallRecordingServices();
void RemoveServices();

}  // namespace app_test
