// GDI handles: the table of objects, stock objects, selection and deletion, and logical fonts.
#include "platform/gdi/objects.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/text.h"
#include "win32/errors.h"

namespace platform {
namespace gdi {

namespace {

// The state behind the handles. Map entries own their objects through shared pointers, and the
// callers' handles are just keys. Everything here is guarded by lock().
struct Table {
  std::map<uintptr_t, std::shared_ptr<Object>> objects;
  // Starts above zero, so a null handle finds nothing.
  uintptr_t next = 0x1000;
  std::map<int, HGDIOBJ> stock;
  int dpi = 96;
};

Table& table() {
  // Deliberately not destroyed, so handles still work in destructors that run at program exit.
  static Table* t = new Table;
  return *t;
}

// Builds a fresh object for a stock index, or null for an unknown one; GetStockObject makes sure
// that this happens once per index. Font heights follow the usual sign rule: 16 is a cell height,
// -11 an em.
std::shared_ptr<Object> stock_object_(int index) {
  auto brush = [](bool null, COLORREF c) {
    auto b = std::make_shared<Brush>();
    b->null = null;
    b->color = c;
    return b;
  };
  auto pen = [](bool null, COLORREF c) {
    auto p = std::make_shared<Pen>();
    p->null = null;
    p->color = c;
    return p;
  };
  auto font = [](int height, int weight, const char* face) {
    auto f = std::make_shared<Font>();
    f->logical.lfHeight = height;
    f->logical.lfWeight = weight;
    f->logical.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(f->logical.lfFaceName, face, LF_FACESIZE - 1);
    return f;
  };
  switch (index) {
    case WHITE_BRUSH: return brush(false, 0xFFFFFF);
    case LTGRAY_BRUSH: return brush(false, 0xC0C0C0);
    case GRAY_BRUSH: return brush(false, 0x808080);
    case DKGRAY_BRUSH: return brush(false, 0x404040);
    case BLACK_BRUSH: return brush(false, 0);
    case NULL_BRUSH: return brush(true, 0);
    case WHITE_PEN: return pen(false, 0xFFFFFF);
    case BLACK_PEN: return pen(false, 0);
    case NULL_PEN: return pen(true, 0);
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT: return font(16, FW_NORMAL, "Courier New");
    case ANSI_VAR_FONT:
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FONT: return font(16, FW_BOLD, "Arial");
    case DEFAULT_GUI_FONT: return font(-11, FW_NORMAL, "Tahoma");
    default: return nullptr;
  }
}

}  // namespace

// Recursive because locked functions call one another: SelectObject's callers may hold it already,
// and GetDC reaches GetStockObject with it held. add_object, find_object, remove_object and
// dc_face do not take it themselves, so their callers must.
std::recursive_mutex& lock() {
  static std::recursive_mutex* m = new std::recursive_mutex;
  return *m;
}

Counted& counted() {
  static Counted* c = new Counted;
  return *c;
}

HGDIOBJ add_object(std::shared_ptr<Object> object) {
  Table& t = table();
  const uintptr_t h = t.next;
  // Handles run 0x1000, 0x1004, 0x1008 and are not given out again after removal, so a stale
  // handle does not silently name a newer object.
  t.next += 4;
  t.objects.emplace(h, std::move(object));
  return reinterpret_cast<HGDIOBJ>(h);
}

// The shared pointer keeps the object alive for the caller even if its handle is removed in the
// meantime.
std::shared_ptr<Object> find_object(HGDIOBJ handle) {
  Table& t = table();
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == t.objects.end() ? nullptr : it->second;
}

bool remove_object(HGDIOBJ handle) { return table().objects.erase(reinterpret_cast<uintptr_t>(handle)) > 0; }

// Stock objects are left out, since they stay in the table once created and would look like leaks.
// Call with lock() held.
int live_object_count() {
  int n = 0;
  for (const auto& [h, o] : table().objects) n += o->stock ? 0 : 1;
  return n;
}

std::shared_ptr<Dc> find_dc(HDC hdc) { return find<Dc>(hdc, Kind::dc); }

std::shared_ptr<Face> realise_face(const LOGFONTA& font) {
  char name[LF_FACESIZE + 1] = {};
  std::memcpy(name, font.lfFaceName, LF_FACESIZE);
  if (cp1251_iequal(name, kTestFace)) return make_test_face(font);
  return make_freetype_face(font);
}

// Gives the face of the selected font, realising it on first use. If the font's handle no longer
// resolves, the system font stands in. The raw pointer belongs to the Font, so it should be used
// under the same lock.
Face* dc_face(Dc& dc) {
  auto f = find<Font>(dc.font, Kind::font);
  if (!f) f = find<Font>(GetStockObject(SYSTEM_FONT), Kind::font);
  if (!f) return nullptr;
  if (!f->tried) {
    // Set before the attempt and kept on failure, so a font without a usable file is not searched
    // for at each drawing call.
    f->tried = true;
    f->face = realise_face(f->logical);
  }
  return f->face.get();
}

std::shared_ptr<Bitmap> dc_pixels(Dc& dc) {
  auto b = find<Bitmap>(dc.bitmap, Kind::bitmap);
  // A bitmap without pixels, such as the default one of a memory context, is reported as nothing
  // to draw into.
  return b && !b->pixels.empty() ? b : nullptr;
}

void set_logical_dpi(int dpi) {
  std::lock_guard<std::recursive_mutex> g(lock());
  table().dpi = dpi > 0 ? dpi : 96;
}

int logical_dpi() {
  std::lock_guard<std::recursive_mutex> g(lock());
  return table().dpi;
}

// Realises the font if drawing has not done so yet, which makes the answer independent of earlier
// calls. Empty for a bad handle, for a font that could not be realised and for the built-in face.
std::string font_file(HFONT font) {
  std::lock_guard<std::recursive_mutex> g(lock());
  auto f = find<Font>(font, Kind::font);
  if (!f) return std::string();
  if (!f->tried) {
    f->tried = true;
    f->face = realise_face(f->logical);
  }
  return f->face ? f->face->file() : std::string();
}

Counters counters() {
  Counted& c = counted();
  Counters out;
  out.create_font = c.create_font;
  out.get_text_metrics = c.get_text_metrics;
  out.get_text_extent = c.get_text_extent;
  out.draw_text = c.draw_text;
  out.text_out = c.text_out;
  out.ext_text_out = c.ext_text_out;
  out.gdi_flush = c.gdi_flush;
  // Needed for the table walk in live_object_count, which does not lock.
  std::lock_guard<std::recursive_mutex> g(lock());
  out.live_objects = live_object_count();
  return out;
}

// Also cancels font failures still pending from fail_font_creations. The live object count is
// unaffected, as it is computed from the table.
void reset_counters() {
  Counted& c = counted();
  c.create_font = c.get_text_metrics = c.get_text_extent = c.draw_text = c.text_out = c.ext_text_out =
      c.gdi_flush = c.font_failures = 0;
}

void fail_font_creations(int count) { counted().font_failures = count; }

namespace {

// Uses up one requested failure, if any is left. A failed exchange reloads n, so the loop either
// takes one unit or sees 0. With a count of 2, two calls are refused and the third goes through; n
// still holds the value from before the decrement.
bool refuse_font_() {
  std::atomic<int>& left = counted().font_failures;
  int n = left.load();
  while (n > 0 && !left.compare_exchange_weak(n, n - 1)) {
  }
  return n > 0;
}

}  // namespace

}  // namespace gdi
}  // namespace platform

using namespace platform::gdi;

HGDIOBJ GetStockObject(int index) {
  std::lock_guard<std::recursive_mutex> g(lock());
  Table& t = table();
  auto it = t.stock.find(index);
  if (it != t.stock.end()) return it->second;
  auto o = stock_object_(index);
  if (!o) return nullptr;
  // Marked before it enters the table, so DeleteObject leaves it alone and the live count skips
  // it.
  o->stock = true;
  HGDIOBJ h = add_object(std::move(o));
  t.stock.emplace(index, h);
  return h;
}

HFONT CreateFontIndirectA(const LOGFONTA* logical) {
  ++counted().create_font;
  // A null argument is tested first and so does not use up a requested failure. The call has been
  // counted by then either way.
  if (!logical || refuse_font_()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto f = std::make_shared<Font>();
  f->logical = *logical;
  // Forces a terminator, since the caller's name may fill the whole array. The font file is not
  // looked for here; that waits until dc_face or font_file needs it, so a missing face does not
  // make creation fail.
  f->logical.lfFaceName[LF_FACESIZE - 1] = '\0';
  std::lock_guard<std::recursive_mutex> g(lock());
  return static_cast<HFONT>(add_object(std::move(f)));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strike_out, DWORD char_set, DWORD out_precision, DWORD clip_precision, DWORD quality,
                  DWORD pitch_and_family, LPCSTR face) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strike_out);
  lf.lfCharSet = static_cast<BYTE>(char_set);
  lf.lfOutPrecision = static_cast<BYTE>(out_precision);
  lf.lfClipPrecision = static_cast<BYTE>(clip_precision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitch_and_family);
  // The structure starts zeroed and the last byte is not written, so a long name is cut and still
  // terminated.
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto b = std::make_shared<Brush>();
  b->color = color & 0xFFFFFF;
  std::lock_guard<std::recursive_mutex> g(lock());
  return static_cast<HBRUSH>(add_object(std::move(b)));
}

HPEN CreatePen(int style, int width, COLORREF color) {
  auto p = std::make_shared<Pen>();
  // PS_NULL is the one style told apart; the others draw as a solid outline.
  p->null = style == PS_NULL;
  p->color = color & 0xFFFFFF;
  std::lock_guard<std::recursive_mutex> g(lock());
  return static_cast<HPEN>(add_object(std::move(p)));
}

// Swaps one handle in the context and returns the one it replaces, which callers use to restore it
// later. The object's own kind picks the slot. The context stores just the handle, not a share in
// the object.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  std::lock_guard<std::recursive_mutex> g(lock());
  auto dc = find_dc(hdc);
  auto o = find_object(object);
  if (!dc || !o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ* slot = nullptr;
  switch (o->kind) {
    case Kind::font: slot = &dc->font; break;
    case Kind::brush: slot = &dc->brush; break;
    case Kind::pen: slot = &dc->pen; break;
    case Kind::bitmap:
      // Only a memory context takes a bitmap.
      if (!dc->memory) return nullptr;
      slot = &dc->bitmap;
      break;
    case Kind::dc: SetLastError(ERROR_INVALID_HANDLE); return nullptr;
  }
  HGDIOBJ previous = *slot;
  *slot = object;
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  std::lock_guard<std::recursive_mutex> g(lock());
  auto o = find_object(object);
  if (!o || o->kind == Kind::dc) return FALSE;
  // Deleting a stock object reports success but keeps it, because its handle is shared by the
  // whole process.
  if (o->stock) return TRUE;
  // A context still holding the object keeps drawing with it until something else is selected.
  return remove_object(object) ? TRUE : FALSE;
}

int GetObjectA(HGDIOBJ object, int size, LPVOID out) {
  std::lock_guard<std::recursive_mutex> g(lock());
  auto o = find_object(object);
  if (!o) return 0;
  if (o->kind == Kind::font) {
    auto f = std::static_pointer_cast<Font>(o);
    // A null buffer asks for the size needed. Otherwise the copy is cut to the caller's size, and
    // the return value is the number of bytes written.
    if (!out) return static_cast<int>(sizeof(LOGFONTA));
    const int n = std::min(size, static_cast<int>(sizeof(LOGFONTA)));
    if (n <= 0) return 0;
    std::memcpy(out, &f->logical, static_cast<size_t>(n));
    return n;
  }
  if (o->kind == Kind::bitmap) {
    auto b = std::static_pointer_cast<Bitmap>(o);
    BITMAP bm{};
    bm.bmWidth = b->width;
    bm.bmHeight = b->height;
    bm.bmPlanes = 1;
    // Empty pixels mean the monochrome default bitmap: 1 bit per pixel, with its row rounded up to
    // 2 bytes. Others are 32-bit, 4 bytes per pixel, and bmBits points at the live pixels, not a
    // copy.
    bm.bmBitsPixel = b->pixels.empty() ? 1 : 32;
    bm.bmWidthBytes = b->pixels.empty() ? 2 : b->width * 4;
    bm.bmBits = b->pixels.empty() ? nullptr : b->pixels.data();
    if (!out) return static_cast<int>(sizeof(BITMAP));
    const int n = std::min(size, static_cast<int>(sizeof(BITMAP)));
    if (n <= 0) return 0;
    std::memcpy(out, &bm, static_cast<size_t>(n));
    return n;
  }
  return 0;
}

DWORD GetObjectType(HGDIOBJ object) {
  std::lock_guard<std::recursive_mutex> g(lock());
  auto o = find_object(object);
  if (!o) return 0;
  switch (o->kind) {
    case Kind::font: return OBJ_FONT;
    case Kind::brush: return OBJ_BRUSH;
    case Kind::pen: return OBJ_PEN;
    case Kind::bitmap: return OBJ_BITMAP;
    case Kind::dc: return std::static_pointer_cast<Dc>(o)->memory ? OBJ_MEMDC : OBJ_DC;
  }
  return 0;
}

BOOL GdiFlush() {
  // Drawing happens at the call; there is no batch to flush.
  ++counted().gdi_flush;
  return TRUE;
}

// Computes number x numerator / denominator with halves rounded away from zero, answering -1 for a
// zero denominator or a result outside int. 7 x 1 / 2 gives (14 + 2) / 4 = 4, and -7 gives -4.
// Since -1 can also be a true result, it does not prove failure.
int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const long long p = static_cast<long long>(number) * numerator;
  const bool negative = (p < 0) != (denominator < 0);
  // Magnitudes in unsigned 64 bits: |p| is at most 2^62, so 2|p| + |d| cannot overflow.
  const unsigned long long up = p < 0 ? 0ull - static_cast<unsigned long long>(p) : static_cast<unsigned long long>(p);
  const unsigned long long ud = denominator < 0 ? 0ull - static_cast<unsigned long long>(static_cast<long long>(denominator))
                                                : static_cast<unsigned long long>(denominator);
  const unsigned long long q = (2 * up + ud) / (2 * ud);
  // The negative side reaches one further, because int holds -2^31 but not 2^31.
  if (q > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return -1;
  return negative ? static_cast<int>(-static_cast<long long>(q)) : static_cast<int>(q);
}
