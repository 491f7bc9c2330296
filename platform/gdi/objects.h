#pragma once
// The layer's objects behind GDI handles. One lock guards them all, and FreeType with them.
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi/face.h"

namespace platform {
namespace gdi {

enum class Kind { font, brush, pen, bitmap, dc };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;
};

struct Font : Object {
  Font() : Object(Kind::font) {}
  LOGFONTA logical{};
  std::shared_ptr<Face> face;  // realised on first use
  bool tried = false;
};

struct Brush : Object {
  Brush() : Object(Kind::brush) {}
  bool null = false;
  COLORREF color = 0;
};

struct Pen : Object {
  Pen() : Object(Kind::pen) {}
  bool null = false;
  COLORREF color = 0;
};

struct Bitmap : Object {
  Bitmap() : Object(Kind::bitmap) {}
  int width = 1;
  int height = 1;
  bool top_down = true;
  std::vector<uint32_t> pixels;  // empty: the default monochrome bitmap, which draws nothing
  uint32_t* row(int y) {
    return pixels.data() + static_cast<size_t>(top_down ? y : height - 1 - y) * static_cast<size_t>(width);
  }
};

struct Dc : Object {
  Dc() : Object(Kind::dc) {}
  bool memory = false;
  HWND window = nullptr;
  HGDIOBJ font = nullptr;
  HGDIOBJ brush = nullptr;
  HGDIOBJ pen = nullptr;
  HGDIOBJ bitmap = nullptr;
  COLORREF text_color = 0;
  COLORREF bk_color = 0xFFFFFF;
  int bk_mode = OPAQUE;
  UINT align = TA_LEFT | TA_TOP;
  int map_mode = MM_TEXT;
};

std::recursive_mutex& lock();
struct Counted {
  std::atomic<int> create_font{0}, get_text_metrics{0}, get_text_extent{0}, draw_text{0}, text_out{0},
      ext_text_out{0}, gdi_flush{0};
  // Font creations still to refuse.
  std::atomic<int> font_failures{0};
};
Counted& counted();

// The handle table; lookups answer null for a handle that is unknown or of another kind.
HGDIOBJ add_object(std::shared_ptr<Object> object);
std::shared_ptr<Object> find_object(HGDIOBJ handle);
template <class T>
std::shared_ptr<T> find(HGDIOBJ handle, Kind kind) {
  auto o = find_object(handle);
  return o && o->kind == kind ? std::static_pointer_cast<T>(o) : nullptr;
}
bool remove_object(HGDIOBJ handle);
int live_object_count();

std::shared_ptr<Dc> find_dc(HDC hdc);
// The context's selected font, realised (null when no face could be found).
Face* dc_face(Dc& dc);
// The context's selected bitmap when it has pixels to draw into.
std::shared_ptr<Bitmap> dc_pixels(Dc& dc);
// Fills [left, right) x [top, bottom), clipped to the bitmap.
void fill_rect(Bitmap& b, int left, int top, int right, int bottom, COLORREF color);

}  // namespace gdi
}  // namespace platform
