// Windows without a device show what GDI paints into them. Each window of such a top-level
// window paints into a surface of its client size; the top-level window is presented as its
// surface with its children's frames and surfaces laid over it, after every EndPaint. The
// system controls ("EDIT", "BUTTON", "LISTBOX") draw their faces here.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/objects.h"
#include "platform/line_breaks.h"
#include "platform/text.h"
#include "platform/window/window_system.h"
#include "win32/controls.h"
#include "win32/dialog.h"
#include "win32/input.h"
#include "win32/messages.h"
#include "win32/window.h"

namespace platform {
namespace gdi {

namespace {

// Also the height of the arrow boxes at both ends of the bar, in pixels.
constexpr int kScrollBarWidth = 17;

// The map entry owns the bitmap handle, which must go through remove_object before it is replaced
// or the entry erased. The size is kept to notice a resized client area.
struct WindowSurface {
  HGDIOBJ bitmap = nullptr;
  int width = 0;
  int height = 0;
};

// Guarded by the GDI lock.
std::map<HWND, WindowSurface>& window_surfaces() {
  // Allocated once and not deleted, so the map stays usable while other static objects are being
  // destroyed.
  static auto* surfaces = new std::map<HWND, WindowSurface>;
  return *surfaces;
}

// The colours of the system's classic elements.
COLORREF system_colour(int index) {
  switch (index) {
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case 5: return RGB(255, 255, 255);     // window
    case 8: return RGB(0, 0, 0);           // window text
    case 13: return RGB(0, 120, 215);      // highlight
    case 14: return RGB(255, 255, 255);    // highlight text
    case 16: return RGB(160, 160, 160);    // button shadow
    case 17: return RGB(109, 109, 109);    // grey text
    default: return RGB(240, 240, 240);
  }
}

// A class brush is a brush handle or a system colour index plus one.
COLORREF brush_colour(HBRUSH brush) {
  // Small values are colour indexes, not handles: 6 means index 5, the white window colour. Zero
  // is outside that range and goes to the handle lookup; a brush that isn't found there gives the
  // button face colour.
  const uintptr_t value = reinterpret_cast<uintptr_t>(brush);
  if (value > 0 && value <= 31) return system_colour(static_cast<int>(value) - 1);
  std::lock_guard<std::recursive_mutex> g(lock());
  auto b = find<Brush>(brush, Kind::brush);
  return b ? b->color : system_colour(COLOR_BTNFACE);
}

// Swaps the byte order from COLORREF to the surface's pixels: RGB(0, 120, 215) becomes 0x0078D7.
uint32_t xrgb_of(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// The caller must hold the GDI lock. surface_of runs this sweep on each call, which is how the
// bitmaps of closed windows are released. erase returns the next entry, so the iterator stays
// valid.
void forget_closed_windows_locked() {
  auto& all = window_surfaces();
  for (auto it = all.begin(); it != all.end();) {
    if (IsWindow(it->first)) {
      ++it;
    } else {
      remove_object(it->second.bitmap);
      it = all.erase(it);
    }
  }
}

// The window's surface at its client size, made or remade as needed; null for an empty client.
std::shared_ptr<Bitmap> surface_of(HWND hwnd, HGDIOBJ* handle) {
  RECT client = {0, 0, 0, 0};
  GetClientRect(hwnd, &client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  std::lock_guard<std::recursive_mutex> g(lock());
  forget_closed_windows_locked();
  if (width <= 0 || height <= 0) return nullptr;
  WindowSurface& s = window_surfaces()[hwnd];
  // An unchanged size keeps the bitmap and what was painted on it, so a partial repaint builds on
  // the earlier picture. A new size starts again from the button face colour, and the old pixels
  // are lost.
  if (!s.bitmap || s.width != width || s.height != height) {
    if (s.bitmap) remove_object(s.bitmap);
    auto b = std::make_shared<Bitmap>();
    b->width = width;
    b->height = height;
    b->pixels.assign(static_cast<size_t>(width) * height, xrgb_of(system_colour(COLOR_BTNFACE)));
    s.bitmap = add_object(std::move(b));
    s.width = width;
    s.height = height;
  }
  if (handle) *handle = s.bitmap;
  // The shared pointer keeps the pixels alive even if the handle is removed from the table later.
  return find<Bitmap>(s.bitmap, Kind::bitmap);
}

std::shared_ptr<Bitmap> existing_surface(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> g(lock());
  auto it = window_surfaces().find(hwnd);
  return it == window_surfaces().end() ? nullptr : find<Bitmap>(it->second.bitmap, Kind::bitmap);
}

// The top-level window decides for its children too, so a child paints here exactly when its
// top-level window does.
bool painted_here(HWND hwnd) {
  const HWND top = window::top_level_of(hwnd);
  return top && window::shows_painting(top);
}

// Returns a memory context with the window's surface selected, or null when the window isn't
// painted here or has an empty client area. end_painting must receive the context to delete it;
// the surface stays in the map.
HDC begin_painting(HWND hwnd) {
  if (!painted_here(hwnd)) return nullptr;
  HGDIOBJ bitmap = nullptr;
  if (!surface_of(hwnd, &bitmap)) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bitmap);
  return dc;
}

POINT client_origin_of(HWND hwnd) {
  POINT p = {0, 0};
  ClientToScreen(hwnd, &p);
  return p;
}

// Places the bitmap's top left corner at (x0, y0), which may be negative, and drops pixels outside
// the output or at or beyond clip_r and clip_b. The const_cast is needed because row() isn't
// const; the pixels are only read.
void copy_into(std::vector<uint32_t>& out, int out_w, int out_h, const Bitmap& from, int x0, int y0, int clip_r,
               int clip_b) {
  Bitmap& src = const_cast<Bitmap&>(from);
  for (int y = 0; y < src.height; ++y) {
    const int ty = y0 + y;
    if (ty < 0 || ty >= out_h || ty >= clip_b) continue;
    const uint32_t* row = src.row(y);
    for (int x = 0; x < src.width; ++x) {
      const int tx = x0 + x;
      if (tx < 0 || tx >= out_w || tx >= clip_r) continue;
      out[static_cast<size_t>(ty) * out_w + tx] = row[x];
    }
  }
}

void fill_into(std::vector<uint32_t>& out, int out_w, int out_h, RECT r, uint32_t px) {
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, out_w);
  r.bottom = std::min<LONG>(r.bottom, out_h);
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x) out[static_cast<size_t>(y) * out_w + x] = px;
}

// The top-level window's picture: its surface, then each visible child's frame and surface.
void present_window(HWND top) {
  // Nothing is presented until the top-level window has a surface, since its size sets the
  // picture's size.
  if (!top || !window::shows_painting(top) || !IsWindowVisible(top)) return;
  std::shared_ptr<Bitmap> base = existing_surface(top);
  if (!base) return;
  std::vector<uint32_t> picture;
  int width = 0, height = 0;
  {
    // The pixels are copied under the lock, so the picture is composed on a private copy and the
    // surface itself stays free of child images.
    std::lock_guard<std::recursive_mutex> g(lock());
    width = base->width;
    height = base->height;
    picture = base->pixels;
  }
  const POINT origin = client_origin_of(top);
  for (const window::ChildWindow& child : window::child_windows(top)) {
    if (!(child.style & WS_VISIBLE)) continue;
    std::shared_ptr<Bitmap> surface = existing_surface(child.hwnd);
    if (!surface) continue;  // it paints soon, and shows then
    const POINT at = client_origin_of(child.hwnd);
    std::lock_guard<std::recursive_mutex> g(lock());
    // Both rectangles are relative to the top-level client area. If child.rect spans 10 to 110 and
    // the surface 11 to 109, they differ, so the whole rectangle is filled grey and the surface
    // then covers all but a one-pixel frame.
    const RECT inside = {at.x - origin.x, at.y - origin.y, at.x - origin.x + surface->width,
                         at.y - origin.y + surface->height};
    // A border lies between the child's window rectangle and its client area.
    if (inside.left != child.rect.left || inside.top != child.rect.top || inside.right != child.rect.right ||
        inside.bottom != child.rect.bottom)
      fill_into(picture, width, height, child.rect, xrgb_of(RGB(122, 122, 122)));
    copy_into(picture, width, height, *surface, inside.left, inside.top, child.rect.right, child.rect.bottom);
  }
  // The GDI lock is no longer held by this function here. The last argument is the row length in
  // bytes, four per pixel.
  window::present_painting(top, picture.data(), width, height, width * 4);
}

// hwnd may be a child, yet the whole top-level picture is composed again, because children have no
// presentation of their own.
void end_painting(HWND hwnd, HDC hdc) {
  DeleteDC(hdc);
  present_window(window::top_level_of(hwnd));
}

void erase_background(HWND, HDC hdc, HBRUSH brush) {
  const COLORREF colour = brush_colour(brush);
  std::lock_guard<std::recursive_mutex> g(lock());
  auto dc = find_dc(hdc);
  if (!dc) return;
  if (auto b = dc_pixels(*dc)) fill_rect(*b, 0, 0, b->width, b->height, colour);
}

// ---- the controls' faces -------------------------------------------------------------------

std::u16string text_of(HWND hwnd) {
  const int length = GetWindowTextLengthW(hwnd);
  // One extra unit leaves room for the terminating null that GetWindowTextW writes; the resize
  // below drops it again.
  std::u16string text(static_cast<size_t>(std::max(length, 0)) + 1, u'\0');
  GetWindowTextW(hwnd, reinterpret_cast<LPWSTR>(&text[0]), length + 1);
  text.resize(static_cast<size_t>(std::max(length, 0)));
  return text;
}

int text_width(HDC hdc, const std::u16string& text) {
  SIZE size = {0, 0};
  GetTextExtentPoint32W(hdc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &size);
  return size.cx;
}

// Lines as a multi-line edit control shows them: broken at line ends and, when wrapping, where
// line_break says (a path after a folder separator), the spaces at the break on no line.
std::vector<std::u16string> laid_out_lines(HDC hdc, const std::u16string& text, int width, bool wrap) {
  std::vector<std::u16string> paragraphs(1);
  for (char16_t c : text) {
    // Dropping CR makes CR LF and a bare LF break alike. Empty text still leaves one empty
    // paragraph.
    if (c == u'\r') continue;
    if (c == u'\n') paragraphs.emplace_back();
    else paragraphs.back() += c;
  }
  if (!wrap) return paragraphs;
  std::vector<std::u16string> lines;
  for (const std::u16string& p : paragraphs) {
    std::u16string rest = p;
    // The test comes last so that an empty paragraph still produces its blank line.
    do {
      if (text_width(hdc, rest) <= width) {
        lines.push_back(rest);
        break;
      }
      // Counts how many leading characters fit by measuring ever longer prefixes; it stays 0 when
      // even the first is too wide.
      size_t fit = 0;
      while (fit < rest.size() && text_width(hdc, rest.substr(0, fit + 1)) <= width) ++fit;
      const LineBreak at = line_break<char16_t>(rest, 0, fit);
      lines.push_back(rest.substr(0, at.end));
      size_t next = at.next;
      while (next < rest.size() && rest[next] == u' ') ++next;
      // The loop ends only because rest gets shorter, so line_break has to move next forward even
      // when fit is 0. Trailing spaces are skipped first, so they don't create a blank line.
      rest.erase(0, next);
    } while (!rest.empty());
  }
  return lines;
}

// Must run before measuring or drawing, since both use the context's selected font. A control
// without a font gets the default GUI font.
void select_control_font(HWND hwnd, HDC hdc) {
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
  SelectObject(hdc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
}

// At least 1, even when the metrics call fails and leaves tm zeroed, because the drawing loops
// advance by this step.
int line_height(HDC hdc) {
  TEXTMETRICA tm{};
  GetTextMetricsA(hdc, &tm);
  return std::max<int>(tm.tmHeight, 1);
}

void fill(HDC hdc, int left, int top, int right, int bottom, COLORREF colour) {
  std::lock_guard<std::recursive_mutex> g(lock());
  auto dc = find_dc(hdc);
  if (!dc) return;
  if (auto b = dc_pixels(*dc)) fill_rect(*b, left, top, right, bottom, colour);
}

// The one-pixel edges lie inside the rectangle, as right and bottom are exclusive.
void outline(HDC hdc, int left, int top, int right, int bottom, COLORREF colour) {
  fill(hdc, left, top, right, top + 1, colour);
  fill(hdc, left, bottom - 1, right, bottom, colour);
  fill(hdc, left, top, left + 1, bottom, colour);
  fill(hdc, right - 1, top, right, bottom, colour);
}

// The thumb shows only when there is more than the view holds.
void vertical_scroll_bar(HDC hdc, int right, int bottom, bool thumb) {
  const int left = right - kScrollBarWidth;
  fill(hdc, left, 0, right, bottom, RGB(240, 240, 240));
  // The arrow boxes and the thumb at the top of an unscrolled view.
  fill(hdc, left + 1, 1, right - 1, kScrollBarWidth - 1, RGB(218, 218, 218));
  fill(hdc, left + 1, bottom - kScrollBarWidth + 1, right - 1, bottom - 1, RGB(218, 218, 218));
  if (!thumb) return;
  // A third of the track between the arrow boxes, but at least 8: a bar 100 high gives (100 - 34)
  // / 3 = 22, one 50 high gives 8.
  const int length = std::max(8, (bottom - 2 * kScrollBarWidth) / 3);
  fill(hdc, left + 2, kScrollBarWidth + 1, right - 2, kScrollBarWidth + 1 + length, RGB(193, 193, 193));
}

void draw_button(HWND hwnd, HDC hdc, DWORD style, int width, int height) {
  const bool enabled = IsWindowEnabled(hwnd) != FALSE;
  fill(hdc, 0, 0, width, height, enabled ? RGB(225, 225, 225) : RGB(204, 204, 204));
  const bool preferred = (style & 0xFu) == BS_DEFPUSHBUTTON;
  // The disabled colour takes precedence over the blue outline of a default button.
  outline(hdc, 0, 0, width, height, !enabled ? RGB(191, 191, 191) : preferred ? RGB(0, 120, 215) : RGB(173, 173, 173));
  select_control_font(hwnd, hdc);
  // In opaque mode the text would first fill its cell with the context's background colour, over
  // the button's face.
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, enabled ? RGB(0, 0, 0) : system_colour(17));
  const std::u16string text = text_of(hwnd);
  RECT r = {0, 0, width, height};
  DrawTextExW(hdc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &r,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE, nullptr);
}

void draw_edit(HWND hwnd, HDC hdc, DWORD style, int width, int height) {
  const bool read_only = (style & ES_READONLY) != 0;
  fill(hdc, 0, 0, width, height, read_only ? system_colour(COLOR_BTNFACE) : RGB(255, 255, 255));
  // The bar's width is taken off before layout, so text wraps clear of it: 200 wide with a bar
  // leaves 183, and 179 between the margins.
  const int right = (style & WS_VSCROLL) ? width - kScrollBarWidth : width;
  select_control_font(hwnd, hdc);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, IsWindowEnabled(hwnd) ? RGB(0, 0, 0) : system_colour(17));
  const int margin = 2;
  const bool multi = (style & ES_MULTILINE) != 0;
  const std::vector<std::u16string> lines = laid_out_lines(hdc, text_of(hwnd), right - 2 * margin, multi);
  const int step = line_height(hdc);
  // With 16-pixel lines in a client 50 high, three lines make 48 and fit, while four make 64 and
  // bring up the thumb.
  if (style & WS_VSCROLL)
    vertical_scroll_bar(hdc, width, height, static_cast<int>(lines.size()) * step > height - 2);
  const RECT clip = {margin, 1, right - margin, height - 1};
  int y = 1;
  for (size_t i = 0; i < lines.size() && y < height; ++i, y += step) {
    const std::u16string& line = multi ? lines[i] : (i == 0 ? lines[0] : std::u16string());
    if (!multi && i > 0) break;
    ExtTextOutW(hdc, margin, y, ETO_CLIPPED, &clip, reinterpret_cast<LPCWSTR>(line.c_str()),
                static_cast<UINT>(line.size()), nullptr);
  }
  // The caret after the text of an edit field that has the keyboard.
  if (!read_only && GetFocus() == hwnd) {
    const int last = lines.empty() ? 0 : static_cast<int>(lines.size()) - 1;
    const int x = margin + (lines.empty() ? 0 : text_width(hdc, lines[last]));
    const int top = 1 + (multi ? last : 0) * step;
    fill(hdc, x, top, x + 1, top + step, RGB(0, 0, 0));
  }
}

void draw_list(HWND hwnd, HDC hdc, DWORD style, int width, int height) {
  fill(hdc, 0, 0, width, height, RGB(255, 255, 255));
  const int right = (style & WS_VSCROLL) ? width - kScrollBarWidth : width;
  select_control_font(hwnd, hdc);
  SetBkMode(hdc, TRANSPARENT);
  // The list's own entry height (LB_GETITEMHEIGHT), so clicks and rows agree; else the font's.
  int step = static_cast<int>(SendMessageA(hwnd, 0x01A1, 0, 0));
  // The step must be positive, or the row loop below would not move down.
  if (step <= 0) step = line_height(hdc);
  const int count = static_cast<int>(SendMessageA(hwnd, LB_GETCOUNT, 0, 0));
  if (style & WS_VSCROLL) vertical_scroll_bar(hdc, width, height, count * step > height);
  // With no selection the list answers LB_ERR, which is -1 and matches no row.
  const int selected = static_cast<int>(SendMessageA(hwnd, LB_GETCURSEL, 0, 0));
  for (int i = 0, y = 0; i < count && y < height; ++i, y += step) {
    const int length = static_cast<int>(SendMessageA(hwnd, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
    // A failed length query leaves the row blank, but y still advances, so later entries keep the
    // position their index gives them.
    if (length < 0) continue;
    std::string item(static_cast<size_t>(length) + 1, '\0');
    SendMessageA(hwnd, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item[0]));
    item.resize(static_cast<size_t>(length));
    // Painted before the text, which is drawn transparently over it; right stops short of the
    // scroll bar.
    if (i == selected) fill(hdc, 0, y, right, y + step, system_colour(13));
    SetTextColor(hdc, i == selected ? system_colour(14) : RGB(0, 0, 0));
    const std::u16string line = cp1251_to_utf16(item);
    const RECT clip = {0, y, right, y + step};
    ExtTextOutW(hdc, 2, y, ETO_CLIPPED, &clip, reinterpret_cast<LPCWSTR>(line.c_str()),
                static_cast<UINT>(line.size()), nullptr);
  }
}

void draw_control(HWND hwnd, HDC hdc) {
  RECT client = {0, 0, 0, 0};
  GetClientRect(hwnd, &client);
  const int width = client.right, height = client.bottom;
  if (width <= 0 || height <= 0) return;
  const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  std::string cls = window::class_name(hwnd);
  // Window class names ignore case, so ASCII letters are raised before comparing. A class other
  // than these three draws nothing.
  std::transform(cls.begin(), cls.end(), cls.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
  if (cls == "BUTTON") draw_button(hwnd, hdc, style, width, height);
  else if (cls == "EDIT") draw_edit(hwnd, hdc, style, width, height);
  else if (cls == "LISTBOX") draw_list(hwnd, hdc, style, width, height);
}

// The initialiser runs during static initialisation and registers the four hooks, the sole route
// by which the functions above are reached. The constant exists to trigger that call and to give
// the function below something to refer to.
const bool kWindowPaintingInstalled = [] {
  window::set_paint_hooks(window::PaintHooks{begin_painting, end_painting, erase_background, draw_control});
  return true;
}();

}  // namespace

}  // namespace gdi
}  // namespace platform

// Named by the library's link options, so every program that links the GDI layer paints windows.
extern "C" const bool* platform_gdi_window_painting() { return &platform::gdi::kWindowPaintingInstalled; }
