#include "recording_services.h"

#include <cstdio>

#include "win32/input.h"

namespace app_test {

namespace {

std::string Rect(const Loom::ScreenRect& r) {
  char text[64];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d", r.x, r.y, r.width, r.height);
  return text;
}

std::string Xy(const char* name, int x, int y) {
  char text[96];
  std::snprintf(text, sizeof text, "%s %d,%d", name, x, y);
  return text;
}

}  // namespace

CallLog& calls() {
  static CallLog log;
  return log;
}

// Static, so a test can set the answer before the application has made its device.
bool RecordingDirect3D::openResult = true;
bool RecordingWidgetManager::dirty = true;

bool RecordingDirect3D::OpenDevice(HWND window, bool windowed) {
  calls().push_back(windowed ? "d3d.OpenDevice windowed" : "d3d.OpenDevice fullscreen");
  return openResult;
}

bool RecordingDirect3D::PresentFrame(const RECT* rect) {
  calls().push_back("d3d.PresentFrame");
  return true;
}

// The answer is whether the state changed: true for the first image, false for another while one
// is on, true again after ClearCursorImage.
bool RecordingDirect3D::UseCursorImage(const std::shared_ptr<Loom::Image>& image) {
  calls().push_back("d3d.UseCursorImage");
  const bool changed = !cursorImageOn;
  cursorImageOn = true;
  return changed;
}

bool RecordingDirect3D::ClearCursorImage() {
  const bool changed = cursorImageOn;
  cursorImageOn = false;
  return changed;
}

void RecordingWidgetManager::SetMouseTransform(const Loom::ScreenRect& v, const Loom::ScreenRect& w) {
  calls().push_back("wm.SetMouseTransform " + Rect(v) + " " + Rect(w));
}

void RecordingWidgetManager::SetWindowRect(const Loom::ScreenRect& w) { calls().push_back("wm.SetWindowRect " + Rect(w)); }

void RecordingWidgetManager::SetScreenImage(Loom::Image* image) {
  calls().push_back(image == &RecordingDirect3D::screen() ? "wm.SetScreenImage screen" : "wm.SetScreenImage null");
}

bool RecordingWidgetManager::KeyDown(int key) {
  // The bounds are those of the key table; a key outside them is still logged.
  if (key >= 0 && key < 255) keys[key] = true;
  calls().push_back("wm.KeyDown " + std::to_string(key));
  return true;
}

bool RecordingWidgetManager::KeyUp(int key) {
  if (key >= 0 && key < 255) keys[key] = false;
  calls().push_back("wm.KeyUp " + std::to_string(key));
  return true;
}

bool RecordingWidgetManager::KeyChar(wchar_t c) {
  calls().push_back("wm.KeyChar " + std::to_string(static_cast<int>(c)));
  return true;
}

bool RecordingWidgetManager::MouseMove(int x, int y) {
  calls().push_back(Xy("wm.MouseMove", x, y));
  return true;
}

namespace {

// The sign and size of the count choose the button: 1 or 2 gives bit 1, 3 gives bit 4, and zero or
// a negative count gives bit 2.
int ButtonBit(int clickCount) { return clickCount > 0 ? (clickCount == 3 ? 4 : 1) : 2; }

}  // namespace

bool RecordingWidgetManager::MouseDown(int x, int y, int clickCount) {
  held |= ButtonBit(clickCount);
  calls().push_back(Xy("wm.MouseDown", x, y) + " " + std::to_string(clickCount));
  return true;
}

bool RecordingWidgetManager::MouseUp(int x, int y, int clickCount) {
  held &= ~ButtonBit(clickCount);
  calls().push_back(Xy("wm.MouseUp", x, y) + " " + std::to_string(clickCount));
  return true;
}

bool RecordingWidgetManager::MouseWheel(int delta) {
  calls().push_back("wm.MouseWheel " + std::to_string(delta));
  return true;
}

bool RecordingWidgetManager::MouseHover(int x, int y) {
  calls().push_back(Xy("wm.MouseHover", x, y));
  return true;
}

bool RecordingWidgetManager::MouseLeave() {
  calls().push_back("wm.MouseLeave");
  return true;
}

void InstallRecordingServices() {
  Loom::AppServiceFactories& f = Loom::GetAppServiceFactories();
  f.direct3D = [](Loom::LoomAppBase&) {
    calls().push_back("make Direct3D");
    return std::make_unique<RecordingDirect3D>();
  };
  f.widgetManager = [](Loom::LoomAppBase&) {
    calls().push_back("make WidgetManager");
    return std::make_unique<RecordingWidgetManager>();
  };
  f.resourceManager = [](Loom::LoomAppBase&) {
    calls().push_back("make ResourceManager");
    return std::make_unique<Loom::AppResourceManager>();
  };
  f.makersResourceManager = [] {
    calls().push_back("make MakersResourceManager");
    return std::make_unique<RecordingMakersResources>();
  };
}

// Replaces the device factory alone, so it goes after InstallRecordingServices, which would
// overwrite it.
void UseRealDirect3D() {
  Loom::GetAppServiceFactories().direct3D = [](Loom::LoomAppBase& app) {
    calls().push_back("make Direct3D");
    return std::make_unique<RecordingRealDirect3D>(&app);
  };
}

void RemoveServices() { Loom::GetAppServiceFactories() = Loom::AppServiceFactories(); }

}  // namespace app_test
