// Device contexts, DIB sections and filled shapes.
#include <algorithm>

#include "platform/gdi/objects.h"
#include "win32/errors.h"

namespace platform {
namespace gdi {

namespace {

// Builds a context with the stock font, brush and pen selected, so drawing works before any
// SelectObject. The caller must hold lock(), because add_object does not take it; GetStockObject
// takes it again, which the recursive mutex permits.
HDC new_dc_(bool memory, HWND window) {
  auto dc = std::make_shared<Dc>();
  dc->memory = memory;
  dc->window = window;
  dc->font = GetStockObject(SYSTEM_FONT);
  dc->brush = GetStockObject(WHITE_BRUSH);
  dc->pen = GetStockObject(BLACK_PEN);
  if (memory) {
    // The default bitmap of a memory context: one monochrome pixel, nothing to draw into.
    static HGDIOBJ mono = [] {
      // Made once and shared by the memory contexts. Its pixels are left unfilled, so dc_pixels
      // answers null for it and shapes drawn before a real bitmap is selected succeed without
      // touching memory.
      auto b = std::make_shared<Bitmap>();
      b->stock = true;
      return add_object(std::move(b));
    }();
    dc->bitmap = mono;
  }
  return static_cast<HDC>(add_object(std::move(dc)));
}

// Stores a context setting and answers the one it replaces (`failed` for a bad handle).
template <class T>
T replace_setting_(HDC hdc, T Dc::*setting, T value, T failed) {
  // Held over both the read and the write, so two threads changing one setting cannot both receive
  // the same previous value.
  std::lock_guard<std::recursive_mutex> g(lock());
  auto dc = find_dc(hdc);
  if (!dc) return failed;
  const T previous = (*dc).*setting;
  (*dc).*setting = value;
  return previous;
}

}  // namespace

// Fills [left, right) x [top, bottom) clipped to the bitmap, in the pixel form of a colour.
void fill_rect(Bitmap& b, int left, int top, int right, int bottom, COLORREF color) {
  // Clipping can leave left beyond right: on a bitmap 100 wide, 120..130 becomes 120..100. The max
  // in the fill turns that into an empty range instead of a backwards one; an inverted vertical
  // range simply runs no rows.
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, b.width);
  bottom = std::min(bottom, b.height);
  // COLORREF keeps red in the low byte, while the pixels keep blue there. RGB(255, 128, 0), stored
  // as 0x0080FF, becomes 0xFF8000; the top byte stays 0.
  const uint32_t px = (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
  for (int y = top; y < bottom; ++y) std::fill(b.row(y) + left, b.row(y) + std::max(left, right), px);
}

}  // namespace gdi
}  // namespace platform

using namespace platform::gdi;

HDC GetDC(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> g(lock());
  return new_dc_(false, hwnd);
}

int ReleaseDC(HWND hwnd, HDC hdc) {
  std::lock_guard<std::recursive_mutex> g(lock());
  auto dc = find_dc(hdc);
  // Memory contexts are refused here and go away through DeleteDC, which takes both kinds.
  if (!dc || dc->memory) return 0;
  remove_object(hdc);
  return 1;
}

HDC CreateCompatibleDC(HDC hdc) {
  std::lock_guard<std::recursive_mutex> g(lock());
  // A null source is allowed. A given one is only checked for being a live context; none of its
  // settings carry over to the new one.
  if (hdc && !find_dc(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return new_dc_(true, nullptr);
}

BOOL DeleteDC(HDC hdc) {
  std::lock_guard<std::recursive_mutex> g(lock());
  if (!find_dc(hdc)) return FALSE;
  return remove_object(hdc) ? TRUE : FALSE;
}

int GetDeviceCaps(HDC hdc, int index) {
  std::lock_guard<std::recursive_mutex> g(lock());
  auto dc = find_dc(hdc);
  if (!dc) return 0;
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return logical_dpi();
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case HORZRES: {
      // A memory context is as large as its selected bitmap. A window context, or a memory context
      // whose bitmap handle no longer resolves, reports the screen size.
      auto b = find<Bitmap>(dc->bitmap, Kind::bitmap);
      return dc->memory && b ? b->width : GetSystemMetrics(SM_CXSCREEN);
    }
    case VERTRES: {
      auto b = find<Bitmap>(dc->bitmap, Kind::bitmap);
      return dc->memory && b ? b->height : GetSystemMetrics(SM_CYSCREEN);
    }
    default: return 0;
  }
}

int SetMapMode(HDC hdc, int mode) {
  std::lock_guard<std::recursive_mutex> g(lock());
  auto dc = find_dc(hdc);
  if (!dc) return 0;
  // Only pixel units exist here.
  if (mode != MM_TEXT) return 0;
  // The previous mode is the success value, so 0 is left to mean failure.
  const int previous = dc->map_mode;
  dc->map_mode = mode;
  return previous;
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
  // Cleared before any check, so each failure path leaves the caller with a null pointer.
  if (bits) *bits = nullptr;
  if (!info || usage != DIB_RGB_COLORS || section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const long long w = h.biWidth;
  // Negative height marks a top-down image. It is widened before the negation because the lowest
  // 32-bit value has no positive counterpart in 32 bits.
  const long long rows = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
  // Only uncompressed 32-bit images pass, with at most 2^28 pixels, which is 1 GiB of data: 16384
  // x 16384 is accepted, one more row is not. Both factors fit in 32 bits, so their 64-bit product
  // cannot overflow.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biBitCount != 32 || h.biCompression != BI_RGB || h.biPlanes != 1 ||
      w <= 0 || rows <= 0 || w * rows > (1ll << 28)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = std::make_shared<Bitmap>();
  b->width = static_cast<int>(w);
  b->height = static_cast<int>(rows);
  b->top_down = h.biHeight < 0;
  b->pixels.assign(static_cast<size_t>(w * rows), 0u);
  // Must be read before the move below empties b. The vector stays inside the same Bitmap object,
  // so the address remains good while that bitmap lives and its pixels are not resized.
  void* data = b->pixels.data();
  std::lock_guard<std::recursive_mutex> g(lock());
  HGDIOBJ handle = add_object(std::move(b));
  if (bits) *bits = data;
  return static_cast<HBITMAP>(handle);
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  std::lock_guard<std::recursive_mutex> g(lock());
  auto dc = find_dc(hdc);
  if (!dc) return FALSE;
  // Corners may come in either order; they are sorted before the edges are adjusted below.
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  auto bitmap = dc_pixels(*dc);
  // Having nothing to draw into counts as success; only a bad context handle fails.
  if (!bitmap) return TRUE;
  auto pen = find<Pen>(dc->pen, Kind::pen);
  auto brush = find<Brush>(dc->brush, Kind::brush);
  const bool outline = pen && !pen->null;
  // Without a pen the shape is one pixel smaller on the right and at the bottom.
  if (!outline) {
    --right;
    --bottom;
  }
  if (brush && !brush->null) {
    // The interior leaves room for the one-pixel outline. For 0,0,10,10 with a pen the brush fills
    // 1..8 both ways and the outline takes 0 and 9; without a pen the brush fills 0..8.
    const int inset = outline ? 1 : 0;
    fill_rect(*bitmap, left + inset, top + inset, right - inset, bottom - inset, brush->color);
  }
  if (outline && right - left > 0 && bottom - top > 0) {
    fill_rect(*bitmap, left, top, right, top + 1, pen->color);
    fill_rect(*bitmap, left, bottom - 1, right, bottom, pen->color);
    fill_rect(*bitmap, left, top, left + 1, bottom, pen->color);
    fill_rect(*bitmap, right - 1, top, right, bottom, pen->color);
  }
  return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush_handle) {
  std::lock_guard<std::recursive_mutex> g(lock());
  auto dc = find_dc(hdc);
  auto brush = find<Brush>(brush_handle, Kind::brush);
  if (!dc || !rect || !brush) return 0;
  auto bitmap = dc_pixels(*dc);
  // Unlike Rectangle, the corners are not sorted, so an inverted rectangle fills nothing. It still
  // returns 1, as do a null brush and a context without pixels.
  if (bitmap && !brush->null) fill_rect(*bitmap, rect->left, rect->top, rect->right, rect->bottom, brush->color);
  return 1;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  // Masking off the top byte keeps a stored colour from ever equalling CLR_INVALID, which is the
  // failure answer.
  return replace_setting_(hdc, &Dc::text_color, color & 0xFFFFFFu, static_cast<COLORREF>(CLR_INVALID));
}

COLORREF GetTextColor(HDC hdc) {
  std::lock_guard<std::recursive_mutex> g(lock());
  auto dc = find_dc(hdc);
  return dc ? dc->text_color : CLR_INVALID;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  return replace_setting_(hdc, &Dc::bk_color, color & 0xFFFFFFu, static_cast<COLORREF>(CLR_INVALID));
}

int SetBkMode(HDC hdc, int mode) {
  // 0 is neither of the two modes, so it can serve as the failure answer for a bad mode and a bad
  // handle alike.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return replace_setting_(hdc, &Dc::bk_mode, mode, 0);
}

int GetBkMode(HDC hdc) {
  std::lock_guard<std::recursive_mutex> g(lock());
  auto dc = find_dc(hdc);
  return dc ? dc->bk_mode : 0;
}

UINT SetTextAlign(HDC hdc, UINT align) { return replace_setting_(hdc, &Dc::align, align, static_cast<UINT>(GDI_ERROR)); }
