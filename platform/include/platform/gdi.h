#pragma once
// The GDI layer's own controls: the logical resolution, which file a font resolved to, and call
// counters for tests.
#include <string>

#include "win32/gdi.h"

namespace platform {
namespace gdi {

// LOGPIXELSX and LOGPIXELSY of every context (96 until set).
void set_logical_dpi(int dpi);
int logical_dpi();

// A built-in bitmap face with exact, hand-computable metrics and pixels, for tests. For an em
// of e pixels: ascent e - e/4, descent e/4, no leading; advance e/4 for a space, 3e/4 for
// W, M, w and m, e/2 otherwise (one more when bold). A drawable glyph covers the columns
// 0 .. advance-3 fully and column advance-2 at 128, over the ascent rows above the baseline;
// control characters and the space draw nothing. The underline is the row below the baseline
// over the whole advance.
constexpr const char* kTestFace = "PlatformTest";

// The font file a font resolves to ("" for the built-in face, or for a handle that is no font).
std::string font_file(HFONT font);

struct Counters {
  int create_font = 0;  // CreateFontA and CreateFontIndirectA
  int get_text_metrics = 0;
  int get_text_extent = 0;
  int draw_text = 0;  // DrawTextExW and DrawTextA
  int text_out = 0;   // TextOutA and TextOutW
  int ext_text_out = 0;
  int gdi_flush = 0;
  int live_objects = 0;  // fonts, brushes, pens, bitmaps and contexts not yet deleted
};
Counters counters();
// Also ends refusals of fail_font_creations.
void reset_counters();
// The next `count` font creations answer null, as when GDI runs out of font resources.
void fail_font_creations(int count);

}  // namespace gdi
}  // namespace platform
