// The SDL2 back-end: real windows (the top-most popup is desktop full screen), the software back
// buffer through a streaming texture, letterboxed when the window's size differs from the frame's,
// system and mask cursors, the clipboard and the browser.
//
// A window the program did not make resizable keeps the size the program gave it whatever size
// the desktop makes its native window (a window manager's maximise or tiling, a hand's resize, full
// screen): the frame shows letterboxed in it and the pointer is reported in the frame's pixels, so
// the program sees the window it drew into.
#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/window/backend.h"
#include "platform/window/end_session.h"
#include "platform/window/letterbox.h"
#include "platform/window/sdl_message_box.h"
#include "platform/window/sdl_x11_errors.h"
#include "platform/window/sdl_x11_keys.h"

namespace platform {
namespace window {

namespace {

struct SdlWindow {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texture_w = 0;
  int texture_h = 0;
  NativeWindow applied;
};

SDL_SystemCursor system_cursor_of(int id) {
  switch (id) {
    case 32513: return SDL_SYSTEM_CURSOR_IBEAM;
    case 32514: return SDL_SYSTEM_CURSOR_WAIT;
    case 32515: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case 32642: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case 32643: return SDL_SYSTEM_CURSOR_SIZENESW;
    case 32644: return SDL_SYSTEM_CURSOR_SIZEWE;
    case 32645: return SDL_SYSTEM_CURSOR_SIZENS;
    case 32646: return SDL_SYSTEM_CURSOR_SIZEALL;
    case 32648: return SDL_SYSTEM_CURSOR_NO;
    case 32649: return SDL_SYSTEM_CURSOR_HAND;
    case 32650: return SDL_SYSTEM_CURSOR_WAITARROW;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

// Mesa's GL drivers keep blocks that only their own globals point to. Unloaded when SDL shuts
// down, those globals vanish and every sanitizer run reports the blocks as leaks; the process is
// ending anyway, so the drivers stay mapped.
void keep_gl_drivers_loaded() {
  std::vector<std::string> drivers;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        if (name.find("_dri.so") != std::string::npos) static_cast<std::vector<std::string>*>(out)->push_back(name);
        return 0;
      },
      &drivers);
  for (const std::string& d : drivers) dlopen(d.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

// SDL falls back to drivers that keep windows in memory when it cannot reach a display (an X
// server refuses connections while it resets after its last client left). Present would then
// succeed with nothing on the screen, so those count only when SDL_VIDEODRIVER names them.
bool shows_windows(const char* driver) {
  if (!driver) return false;
  const std::string name = driver;
  if (name != "offscreen" && name != "dummy" && name != "evdev") return true;
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  std::string list = asked ? asked : "";
  for (char& c : list) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t start = 0;
  while (start <= list.size()) {
    const size_t end = std::min(list.find(',', start), list.size());
    if (list.compare(start, end - start, name) == 0) return true;
    start = end + 1;
  }
  return false;
}

uint16_t locks_of(Uint16 mod) {
  uint16_t locks = 0;
  if (mod & KMOD_CAPS) locks |= kCapsLock;
  if (mod & KMOD_NUM) locks |= kNumLock;
  if (mod & KMOD_SCROLL) locks |= kScrollLock;
  return locks;
}

class SdlBackend : public Backend {
 public:
  SdlBackend() = default;
  ~SdlBackend() override {
    set_sdl_message_boxes(nullptr);
    // With the display lost, closing SDL's video would talk to it once more: SDL's memory stays
    // where SDL can reach it, the process is ending.
    const bool closed = on_display([this] {
      for (auto& [hwnd, w] : windows_) release_(w);
      for (auto& [serial, c] : cursors_) SDL_FreeCursor(c);
      keep_gl_drivers_loaded();
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      forget_x11_display();
    });
    // The last SDL user also closes SDL's shared connections (the session bus).
    if (closed && SDL_WasInit(0) == 0) SDL_Quit();
  }

  // False when no display shows its windows; `failure` then says why, as SDL told it.
  bool start(std::string* failure) {
    // Windows captures the mouse only when asked to.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    // The click that brings a window to the front acts on Windows; SDL would drop it (and its
    // release) when it comes with the focus gain, as it does whenever a window manager focuses
    // on click.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // SDL would make SIGTERM a quit event; the window layer makes it the end of the session.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // An OpenGL that runs on the processor is only tried, never drawn with (see create_): its
    // threads would only wait, for the whole run. Unless the player asks for them.
    setenv("LP_NUM_THREADS", "0", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      *failure = SDL_GetError();
      return false;
    }
    if (!shows_windows(SDL_GetCurrentVideoDriver())) {
      *failure = std::string("no video driver of SDL's reached it (it fell back to ") + SDL_GetCurrentVideoDriver() + ")";
      return false;
    }
    SDL_StartTextInput();
    X11Keys::enable();
    set_sdl_message_boxes(this);
    catch_end_session_signals();
    return true;
  }

  const char* name() const override { return "sdl"; }

  DisplayInfo display() override {
    DisplayInfo d;
    on_display([&] { d = display_(); });
    return d;
  }

  DisplayInfo display_() {
    DisplayInfo d;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
      // Full screen is the desktop's largest 4:3 area, as a monitor shows a 4:3 mode: the
      // program's picture keeps its shape and the window letterboxes it.
      const RECT area = letterbox(4, 3, mode.w, mode.h);
      d.width = area.right - area.left;
      d.height = area.bottom - area.top;
      if (mode.refresh_rate > 0) d.refresh_hz = mode.refresh_rate;
    }
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
      d.work_area = RECT{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    } else {
      d.work_area = RECT{0, 0, d.width, d.height};
    }
    return d;
  }

  void sync_(const NativeWindow& n) {
    auto it = windows_.find(n.hwnd);
    if (it == windows_.end()) {
      if (!n.visible) return;
      create_(n);
      return;
    }
    SdlWindow& w = it->second;
    const NativeWindow& a = w.applied;
    if (n.title != a.title) SDL_SetWindowTitle(w.window, n.title.c_str());
    if (n.icon != a.icon && n.icon) set_icon_(w.window, *n.icon);
    if (n.framed != a.framed) SDL_SetWindowBordered(w.window, n.framed ? SDL_TRUE : SDL_FALSE);
    if (n.resizable != a.resizable) SDL_SetWindowResizable(w.window, n.resizable ? SDL_TRUE : SDL_FALSE);
    if (n.fullscreen != a.fullscreen) {
      if (n.fullscreen) {
        const SDL_Rect screen = screen_bounds_();
        SDL_SetWindowPosition(w.window, screen.x, screen.y);
        SDL_SetWindowSize(w.window, screen.w, screen.h);
      }
      SDL_SetWindowFullscreen(w.window, n.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }
    if (!n.fullscreen && n.show == ShowState::Normal) {
      const int cw = std::max<int>(1, n.client.right - n.client.left);
      const int ch = std::max<int>(1, n.client.bottom - n.client.top);
      // Back from full screen the window takes the program's size and place again.
      const bool back = a.fullscreen;
      if (back || cw != a.client.right - a.client.left || ch != a.client.bottom - a.client.top) {
        SDL_SetWindowSize(w.window, cw, ch);
      }
      if (back || n.client.left != a.client.left || n.client.top != a.client.top) {
        SDL_SetWindowPosition(w.window, n.client.left, n.client.top);
      }
    }
    if (n.visible != a.visible) (n.visible ? SDL_ShowWindow : SDL_HideWindow)(w.window);
    if (n.show != a.show) {
      switch (n.show) {
        case ShowState::Minimized: SDL_MinimizeWindow(w.window); break;
        case ShowState::Maximized: SDL_MaximizeWindow(w.window); break;
        case ShowState::Normal: SDL_RestoreWindow(w.window); break;
      }
    }
    w.applied = n;
  }

  void sync_window(const NativeWindow& n) override {
    on_display([&] { sync_(n); });
  }

  void destroy_window(HWND hwnd) override {
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return;
    if (!window_system_lost()) on_display([&] { release_(it->second); });
    windows_.erase(it);
  }

  void raise_window(HWND hwnd) override {
    auto it = windows_.find(hwnd);
    if (it != windows_.end()) on_display([&] { SDL_RaiseWindow(it->second.window); });
  }

  // One batch: what the system reported up to now. SDL reports a window's focus gain and the
  // keys held at that moment in one go, so a batch ends what can be that report.
  void pump(std::vector<Event>& out) override {
    on_display([&] { pump_(out); });
  }

  void pump_(std::vector<Event>& out) {
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) translate_(e, out);
    focus_sync_ = 0;
  }

  bool pending() override { return false; }
  bool polled() const override { return true; }

  void present(HWND hwnd, const uint32_t* xrgb, int width, int height, int pitch) override {
    on_display([&] { present_(hwnd, xrgb, width, height, pitch); });
  }

  void present_(HWND hwnd, const uint32_t* xrgb, int width, int height, int pitch) {
    auto it = windows_.find(hwnd);
    if (it == windows_.end() || !xrgb || width <= 0 || height <= 0) return;
    SdlWindow& w = it->second;
    if (!w.renderer) return;
    if (!w.texture || w.texture_w != width || w.texture_h != height) {
      if (w.texture) SDL_DestroyTexture(w.texture);
      w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
      w.texture_w = width;
      w.texture_h = height;
      if (!w.texture) return;
    }
    SDL_UpdateTexture(w.texture, nullptr, xrgb, pitch);
    draw_(w);
    SDL_RenderPresent(w.renderer);
  }

  bool read_back(HWND hwnd, std::vector<uint32_t>* xrgb, int* width, int* height) override {
    bool read = false;
    return on_display([&] { read = read_back_(hwnd, xrgb, width, height); }) && read;
  }

  bool read_back_(HWND hwnd, std::vector<uint32_t>* xrgb, int* width, int* height) {
    auto it = windows_.find(hwnd);
    if (it == windows_.end() || !it->second.renderer || !it->second.texture) return false;
    SdlWindow& w = it->second;
    int out_w = 0, out_h = 0;
    if (SDL_GetRendererOutputSize(w.renderer, &out_w, &out_h) != 0 || out_w <= 0 || out_h <= 0) return false;
    // The last frame drawn again into the back buffer and read from there, as the screen gets it.
    draw_(w);
    std::vector<uint32_t> pixels(static_cast<size_t>(out_w) * out_h);
    if (SDL_RenderReadPixels(w.renderer, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(), out_w * 4) != 0) return false;
    SDL_RenderPresent(w.renderer);
    *xrgb = std::move(pixels);
    *width = out_w;
    *height = out_h;
    return true;
  }

  void set_cursor(const CursorShape* shape) override {
    has_cursor_ = shape != nullptr;
    on_display([&] {
      if (shape) {
        SDL_Cursor*& c = cursors_[shape->serial];
        if (!c) c = make_cursor_(*shape);
        if (c) SDL_SetCursor(c);
      }
      SDL_ShowCursor(has_cursor_ && cursor_shown_ ? SDL_ENABLE : SDL_DISABLE);
    });
  }

  void show_cursor(bool show) override {
    cursor_shown_ = show;
    on_display([&] { SDL_ShowCursor(has_cursor_ && cursor_shown_ ? SDL_ENABLE : SDL_DISABLE); });
  }

  void capture_mouse(bool on) override {
    on_display([&] { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); });
  }

  // The point is the program's: inside a window it is moved to where that window shows it.
  void warp_cursor(POINT screen) override {
    on_display([&] { warp_cursor_(screen); });
  }

  void warp_cursor_(POINT screen) {
    for (auto& [hwnd, w] : windows_) {
      const RECT& c = w.applied.client;
      if (!w.applied.visible || !w.texture || screen.x < c.left || screen.y < c.top || screen.x >= c.right ||
          screen.y >= c.bottom)
        continue;
      int out_w = 0, out_h = 0, x = 0, y = 0;
      SDL_GetWindowSize(w.window, &out_w, &out_h);
      SDL_GetWindowPosition(w.window, &x, &y);
      const POINT at = output_point(screen.x - c.left, screen.y - c.top, w.texture_w, w.texture_h, out_w, out_h);
      SDL_WarpMouseGlobal(x + at.x, y + at.y);
      return;
    }
    SDL_WarpMouseGlobal(screen.x, screen.y);
  }

  bool synthesize_click(HWND hwnd, int x, int y) override {
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return false;
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e = {};
      e.button.type = type;
      e.button.windowID = SDL_GetWindowID(it->second.window);
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = x;
      e.button.y = y;
      if (SDL_PushEvent(&e) < 0) return false;
    }
    return true;
  }

  bool synthesize_file_drop(HWND hwnd, int x, int y, const std::string& utf8_path) override {
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return false;
    const Uint32 id = SDL_GetWindowID(it->second.window);
    SDL_Event move = {};
    move.motion.type = SDL_MOUSEMOTION;
    move.motion.windowID = id;
    move.motion.x = x;
    move.motion.y = y;
    if (SDL_PushEvent(&move) < 0) return false;
    SDL_Event drop = {};
    drop.drop.type = SDL_DROPFILE;
    drop.drop.windowID = id;
    // The event's reader frees the name, as it frees the ones SDL makes.
    drop.drop.file = SDL_strdup(utf8_path.c_str());
    if (SDL_PushEvent(&drop) < 0) {
      SDL_free(drop.drop.file);
      return false;
    }
    return true;
  }

  bool synthesize_key(HWND hwnd, uint32_t scancode) override {
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return false;
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event e = {};
      e.key.type = type;
      e.key.windowID = SDL_GetWindowID(it->second.window);
      e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
      e.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
      if (SDL_PushEvent(&e) < 0) return false;
    }
    return true;
  }

  bool synthesize_text(HWND hwnd, const std::string& utf8) override {
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return false;
    SDL_Event e = {};
    e.text.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(it->second.window);
    if (utf8.size() >= sizeof(e.text.text)) return false;
    std::memcpy(e.text.text, utf8.c_str(), utf8.size() + 1);
    return SDL_PushEvent(&e) >= 0;
  }

  bool clipboard_text(std::string* utf8) override {
    bool got = false;
    return on_display([&] { got = clipboard_text_(utf8); }) && got;
  }

  bool clipboard_text_(std::string* utf8) {
    if (!SDL_HasClipboardText()) return false;
    char* text = SDL_GetClipboardText();
    if (!text) return false;
    *utf8 = text;
    SDL_free(text);
    return true;
  }

  void set_clipboard_text(const std::string& utf8) override {
    on_display([&] { SDL_SetClipboardText(utf8.c_str()); });
  }

  bool open_url(const std::string& utf8) override { return SDL_OpenURL(utf8.c_str()) == 0; }

  SDL_Window* sdl_window(HWND hwnd) {
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? nullptr : it->second.window;
  }

 private:
  static void set_icon_(SDL_Window* window, const IconImage& icon) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(icon.argb.data()), icon.width,
                                                              icon.height, 32, icon.width * 4,
                                                              SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
  }

  // Whether the machine has a device an OpenGL could draw on: a DRM node or a proprietary one.
  static bool graphics_card_() {
    static const bool found = [] {
      std::error_code error;
      for (const char* path : {"/dev/dri", "/dev/nvidia0"})
        if (std::filesystem::exists(path, error)) return true;
      return false;
    }();
    return found;
  }

  // Whether the renderer draws through an OpenGL that runs on the processor.
  static bool software_gl_(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
      return false;
    using GetString = const unsigned char* (*)(unsigned int);
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = get_string ? get_string(kGlRenderer) : nullptr;
    if (!name) return false;
    const std::string text(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
      if (text.find(soft) != std::string::npos) return true;
    return false;
  }

  // The last frame into the back buffer, letterboxed on black.
  static void draw_(SdlWindow& w) {
    int out_w = 0, out_h = 0;
    SDL_RenderClear(w.renderer);
    if (SDL_GetRendererOutputSize(w.renderer, &out_w, &out_h) != 0) out_w = out_h = 0;
    const RECT box = letterbox(w.texture_w, w.texture_h, out_w, out_h);
    const SDL_Rect to = {box.left, box.top, box.right - box.left, box.bottom - box.top};
    SDL_RenderCopy(w.renderer, w.texture, nullptr, out_w > 0 ? &to : nullptr);
  }

  // The window shows its last frame again at once: uncovered, or with or without focus, it never
  // shows what was there before, whether or not the program draws soon.
  void repaint_(HWND hwnd) {
    auto it = windows_.find(hwnd);
    if (it == windows_.end() || !it->second.renderer || !it->second.texture) return;
    draw_(it->second);
    SDL_RenderPresent(it->second.renderer);
  }

  // A point of the native window in the pixels of the frame it shows.
  POINT frame_point_(Uint32 window_id, int x, int y) const {
    const HWND hwnd = hwnd_of_(window_id);
    auto it = hwnd ? windows_.find(hwnd) : windows_.end();
    if (it == windows_.end() || !it->second.texture) return POINT{x, y};
    int out_w = 0, out_h = 0;
    SDL_GetWindowSize(it->second.window, &out_w, &out_h);
    return frame_point(x, y, it->second.texture_w, it->second.texture_h, out_w, out_h);
  }

  // The whole screen the program's full-screen window covers: the first display's.
  static SDL_Rect screen_bounds_() {
    SDL_Rect bounds = {0, 0, 0, 0};
    if (SDL_GetDisplayBounds(0, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) {
      SDL_DisplayMode mode;
      if (SDL_GetDesktopDisplayMode(0, &mode) == 0) bounds = SDL_Rect{0, 0, mode.w, mode.h};
    }
    return bounds;
  }

  void create_(const NativeWindow& n) {
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (!n.framed) flags |= SDL_WINDOW_BORDERLESS;
    if (n.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (n.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Rect place = {n.client.left, n.client.top, std::max<int>(1, n.client.right - n.client.left),
                      std::max<int>(1, n.client.bottom - n.client.top)};
    // Full screen, the native window is made the screen's size in the first place: without a
    // window manager to honour the full-screen state, it would keep the size it was made with.
    if (n.fullscreen) {
      const SDL_Rect screen = screen_bounds_();
      if (screen.w > 0 && screen.h > 0) place = screen;
    }
    SdlWindow w;
    w.window = SDL_CreateWindow(n.title.c_str(), place.x, place.y, place.w, place.h, flags);
    if (!w.window) {
      std::fprintf(stderr, "window: SDL_CreateWindow: %s\n", SDL_GetError());
      return;
    }
    // From the first window on, a display that goes away or fails it ends the session.
    watch_x11_display(w.window);
    // Without a graphics card any OpenGL runs on the processor: not even tried, since loading one
    // would keep its compiler's tens of megabytes resident for the whole run.
    if (graphics_card_()) {
      w.renderer = SDL_CreateRenderer(w.window, -1, 0);
    } else {
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (w.renderer && software_gl_(w.renderer)) {
      // A GL drawn on the processor spends several threads on each frame's one copy: SDL's own
      // software renderer puts the same picture up for a fraction of that.
      SDL_DestroyRenderer(w.renderer);
      w.renderer = nullptr;
      // Nor through that GL under the software renderer's window surface.
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (!w.renderer) w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
    if (w.renderer) {
      SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
      SDL_RenderClear(w.renderer);
      SDL_RenderPresent(w.renderer);
    }
    ids_[SDL_GetWindowID(w.window)] = n.hwnd;
    w.applied = n;
    w.applied.visible = false;
    w.applied.show = ShowState::Normal;
    w.applied.icon = nullptr;
    windows_[n.hwnd] = w;
    sync_(n);
  }

  void release_(SdlWindow& w) {
    ids_.erase(SDL_GetWindowID(w.window));
    if (w.texture) SDL_DestroyTexture(w.texture);
    if (w.renderer) SDL_DestroyRenderer(w.renderer);
    if (w.window) SDL_DestroyWindow(w.window);
    w = SdlWindow{};
  }

  HWND hwnd_of_(Uint32 id) const {
    auto it = ids_.find(id);
    return it == ids_.end() ? nullptr : it->second;
  }

  // Windows masks (AND 1 keeps the screen, XOR flips) as SDL's (data, mask) pairs.
  SDL_Cursor* make_cursor_(const CursorShape& shape) {
    if (shape.system_id) return SDL_CreateSystemCursor(system_cursor_of(shape.system_id));
    const int w = (shape.width + 7) / 8 * 8;
    const int src_row = (shape.width + 15) / 16 * 2;
    const int dst_row = w / 8;
    std::vector<Uint8> data(static_cast<size_t>(dst_row * shape.height)), mask(data.size());
    for (int y = 0; y < shape.height; ++y) {
      for (int x = 0; x < dst_row && x < src_row; ++x) {
        const size_t s = static_cast<size_t>(y * src_row + x);
        const size_t d = static_cast<size_t>(y * dst_row + x);
        const Uint8 a = shape.and_mask[s], o = shape.xor_mask[s];
        data[d] = static_cast<Uint8>(~(a ^ o));
        mask[d] = static_cast<Uint8>(~a);
      }
    }
    return SDL_CreateCursor(data.data(), mask.data(), w, shape.height, shape.hot_x, shape.hot_y);
  }

  void translate_(const SDL_Event& e, std::vector<Event>& out) {
    // A key already down comes as held, never as a new press, so that a held or stuck Alt+Enter
    // does not switch the screen mode again with every window it re-creates: a press the X
    // server reports of a key it had down (its repeats, also after SDL forgot the key with the
    // window that had it), and the presses SDL reports with a window's focus gain, in the same
    // batch and before anything else (the keys held as the window gains focus).
    const bool raw_held = raw_held_;
    raw_held_ = false;
    if (e.type == SDL_SYSWMEVENT) {
      raw_held_ = x11_keys_.held_press(e);
      focus_sync_ = 0;
      return;
    }
    const bool synced = e.type == SDL_KEYDOWN && focus_sync_ != 0 && e.key.windowID == focus_sync_;
    if (!synced) focus_sync_ = 0;
    const bool held = e.type == SDL_KEYDOWN && (raw_held || synced);
    switch (e.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        Event k = key_event(hwnd_of_(e.key.windowID), e.type == SDL_KEYDOWN,
                            static_cast<uint32_t>(e.key.keysym.scancode), static_cast<uint32_t>(e.key.keysym.sym));
        k.repeat = e.key.repeat != 0 || held;
        k.locks = locks_of(e.key.keysym.mod);
        // The text a key typed follows it; it belongs to the key press.
        SDL_Event next;
        if (e.type == SDL_KEYDOWN && SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
            next.type == SDL_TEXTINPUT) {
          SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
          k.text = next.text.text;
        }
        out.push_back(std::move(k));
        break;
      }
      case SDL_TEXTINPUT: out.push_back(text_event(hwnd_of_(e.text.windowID), e.text.text)); break;
      case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        const POINT at = frame_point_(e.motion.windowID, e.motion.x, e.motion.y);
        out.push_back(mouse_move(hwnd_of_(e.motion.windowID), at.x, at.y));
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const POINT at = frame_point_(e.button.windowID, e.button.x, e.button.y);
        out.push_back(mouse_button(hwnd_of_(e.button.windowID), e.button.button, e.type == SDL_MOUSEBUTTONDOWN,
                                   at.x, at.y, e.button.clicks));
        break;
      }
      case SDL_MOUSEWHEEL: {
        float notches = e.wheel.preciseY;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        const POINT at = frame_point_(e.wheel.windowID, x, y);
        out.push_back(mouse_wheel(hwnd_of_(e.wheel.windowID), notches, at.x, at.y));
        break;
      }
      case SDL_WINDOWEVENT: window_event_(e.window, out); break;
      case SDL_DROPFILE: {
        Event d = window_event(hwnd_of_(e.drop.windowID), EventKind::FilesDropped);
        if (e.drop.file) {
          d.files.push_back(e.drop.file);
          SDL_free(e.drop.file);
        }
        out.push_back(std::move(d));
        break;
      }
      case SDL_DISPLAYEVENT: {
        const DisplayInfo d = display();
        out.push_back(window_event(nullptr, EventKind::DisplayChanged, d.width, d.height));
        break;
      }
      default: break;
    }
  }

  void window_event_(const SDL_WindowEvent& e, std::vector<Event>& out) {
    const HWND hwnd = hwnd_of_(e.windowID);
    if (!hwnd) return;
    switch (e.event) {
      case SDL_WINDOWEVENT_ENTER: out.push_back(window_event(hwnd, EventKind::MouseEnter)); break;
      case SDL_WINDOWEVENT_LEAVE: out.push_back(window_event(hwnd, EventKind::MouseLeave)); break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        out.push_back(window_event(hwnd, EventKind::FocusGained));
        focus_sync_ = e.windowID;
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST: out.push_back(window_event(hwnd, EventKind::FocusLost)); break;
      case SDL_WINDOWEVENT_MINIMIZED: out.push_back(window_event(hwnd, EventKind::Minimized)); break;
      case SDL_WINDOWEVENT_MAXIMIZED: out.push_back(window_event(hwnd, EventKind::Maximized)); break;
      case SDL_WINDOWEVENT_RESTORED: out.push_back(window_event(hwnd, EventKind::Restored)); break;
      case SDL_WINDOWEVENT_MOVED: {
        // The program's record follows the move; what this back-end last applied does too, so that
        // the record's point of the pointer maps back to where the window now is.
        auto it = windows_.find(hwnd);
        if (it != windows_.end() && !it->second.applied.fullscreen) {
          RECT& c = it->second.applied.client;
          c = RECT{e.data1, e.data2, e.data1 + (c.right - c.left), e.data2 + (c.bottom - c.top)};
        }
        out.push_back(window_event(hwnd, EventKind::Moved, e.data1, e.data2));
        break;
      }
      case SDL_WINDOWEVENT_SIZE_CHANGED: {
        repaint_(hwnd);
        // Only a window the program made resizable takes the desktop's size; any other shows
        // its frame letterboxed (full screen too: it covers the screen whatever its record's size).
        auto it = windows_.find(hwnd);
        if (it == windows_.end() || it->second.applied.fullscreen || !it->second.applied.resizable) break;
        out.push_back(window_event(hwnd, EventKind::Resized, e.data1, e.data2));
        break;
      }
      case SDL_WINDOWEVENT_CLOSE: out.push_back(window_event(hwnd, EventKind::CloseRequested)); break;
      case SDL_WINDOWEVENT_EXPOSED:
        repaint_(hwnd);
        out.push_back(window_event(hwnd, EventKind::Exposed));
        break;
      default: break;
    }
  }

  std::map<HWND, SdlWindow> windows_;
  std::map<Uint32, HWND> ids_;
  std::map<uint32_t, SDL_Cursor*> cursors_;
  bool has_cursor_ = true;
  bool cursor_shown_ = true;
  // The window whose focus gain SDL is reporting the held keys of; 0 once anything else came or
  // the batch ended.
  Uint32 focus_sync_ = 0;
  X11Keys x11_keys_;
  // The raw event just read was a press of a key already down.
  bool raw_held_ = false;
};

}  // namespace

std::unique_ptr<Backend> make_sdl_backend(std::string* failure) {
  auto b = std::make_unique<SdlBackend>();
  std::string why;
  if (!b->start(&why)) {
    if (failure) *failure = why;
    return nullptr;
  }
  return b;
}

SDL_Window* sdl_window_of(Backend& backend, HWND hwnd) {
  auto* b = dynamic_cast<SdlBackend*>(&backend);
  return b ? b->sdl_window(hwnd) : nullptr;
}

}  // namespace window
}  // namespace platform
