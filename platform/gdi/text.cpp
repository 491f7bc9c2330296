// Measuring and drawing text: whole-pixel advances without kerning, grey coverage blended from
// the background towards the text colour (white on black writes B = G = R = coverage).
#include <algorithm>
#include <string>

#include "platform/gdi/objects.h"
#include "platform/text.h"

namespace platform {
namespace gdi {

namespace {

// A negative count means null-terminated text, whose length is scanned; otherwise the count is
// taken as given. A null pointer yields empty text whatever the count.
std::u16string from_narrow_(LPCSTR text, int count) {
  if (!text) return std::u16string();
  const size_t n = count < 0 ? std::char_traits<char>::length(text) : static_cast<size_t>(count);
  return cp1251_to_utf16(std::string_view(text, n));
}

std::u16string from_wide_(LPCWSTR text, int count) {
  if (!text) return std::u16string();
  const size_t n = count < 0 ? std::char_traits<char16_t>::length(text) : static_cast<size_t>(count);
  return std::u16string(text, n);
}

// Takes text whose units are wchar_t, which may be wider than 16 bits, and converts it so that the
// drawing code below sees one encoding.
std::u16string from_wide_(const wchar_t* text, int count) {
  if (!text) return std::u16string();
  const size_t n = count < 0 ? std::char_traits<wchar_t>::length(text) : static_cast<size_t>(count);
  return wide_to_utf16(std::wstring_view(text, n));
}

// Code points of UTF-16 text; a lone surrogate stays as itself (no face draws it).
std::u32string code_points_(const std::u16string& text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // The bounds test comes first, so a high surrogate at the very end is kept unpaired. D83D DE00
    // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra step skips the low half.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(c);
  }
  return out;
}

// Sums the same advances that draw_run_ uses when it has no dx, so measured and drawn widths
// agree.
int width_of_(Face& face, const std::u32string& text) {
  int w = 0;
  for (char32_t c : text) w += face.advance(c);
  return w;
}

// Adding 127 before the division rounds to the nearest value. Coverage 0 returns dst and 255
// returns src exactly; dst 0, src 255 and coverage 128 give (32640 + 127) / 255 = 128.
uint8_t blend_(uint8_t dst, uint8_t src, uint8_t coverage) {
  return static_cast<uint8_t>((dst * (255 - coverage) + src * coverage + 127) / 255);
}

struct Clip {
  int left, top, right, bottom;
};

// The clip test is what keeps the access inside the pixel buffer, so clip must lie within the
// bitmap, right and bottom excluded. Pixels hold blue in the low byte and red in bits 16 to 23,
// the reverse of a COLORREF; the top byte is kept.
void blend_pixel_(Bitmap& b, const Clip& clip, int x, int y, COLORREF color, uint8_t coverage) {
  if (coverage == 0 || x < clip.left || y < clip.top || x >= clip.right || y >= clip.bottom) return;
  uint32_t& px = b.row(y)[x];
  const uint8_t blue = blend_(static_cast<uint8_t>(px), GetBValue(color), coverage);
  const uint8_t green = blend_(static_cast<uint8_t>(px >> 8), GetGValue(color), coverage);
  const uint8_t red = blend_(static_cast<uint8_t>(px >> 16), GetRValue(color), coverage);
  px = (px & 0xFF000000u) | (static_cast<uint32_t>(red) << 16) | (static_cast<uint32_t>(green) << 8) | blue;
}

// Draws one run of text at (x, y) as the context's alignment places it.
bool draw_run_(Dc& dc, int x, int y, UINT options, const RECT* rect, const std::u16string& text16, const INT* dx) {
  Face* face = dc_face(dc);
  auto bitmap = dc_pixels(dc);
  // A context with no pixels to draw into counts as success, even when no face was found.
  if (!bitmap) return true;
  Clip clip{0, 0, bitmap->width, bitmap->height};
  if (rect && (options & ETO_OPAQUE)) fill_rect(*bitmap, rect->left, rect->top, rect->right, rect->bottom, dc.bk_color);
  if (rect && (options & ETO_CLIPPED)) {
    clip = Clip{std::max<int>(clip.left, rect->left), std::max<int>(clip.top, rect->top),
                std::min<int>(clip.right, rect->right), std::min<int>(clip.bottom, rect->bottom)};
  }
  // Tested after the opaque fill, so the rectangle is painted even when the run then fails for
  // want of a face.
  if (!face) return false;
  const FaceMetrics& m = face->metrics();
  const std::u32string text = code_points_(text16);
  std::vector<int> advances;
  for (size_t i = 0; i < text.size(); ++i) advances.push_back(dx ? dx[i] : face->advance(text[i]));
  int width = 0;
  for (int a : advances) width += a;

  int baseline = y + m.ascent;
  // TA_BASELINE contains the TA_BOTTOM bit, so its full mask must be compared first. With ascent
  // 12, descent 4 and y = 100, the baseline is 112 for top, 96 for bottom and 100 for baseline
  // alignment.
  if ((dc.align & TA_BASELINE) == TA_BASELINE) {
    baseline = y;
  } else if (dc.align & TA_BOTTOM) {
    baseline = y - m.descent;
  }
  int left = x;
  // TA_CENTER likewise contains the TA_RIGHT bit. For x = 100 and width 41 the run starts at 80
  // when centred and at 59 when right-aligned.
  if ((dc.align & TA_CENTER) == TA_CENTER) {
    left = x - width / 2;
  } else if (dc.align & TA_RIGHT) {
    left = x - width;
  }
  const int cell_top = baseline - m.ascent;
  if (dc.bk_mode == OPAQUE) {
    // The cell is filled before the glyphs, which blend with whatever the bitmap holds; a later
    // fill would wipe them out.
    fill_rect(*bitmap, std::max(left, clip.left), std::max(cell_top, clip.top), std::min(left + width, clip.right),
              std::min(cell_top + m.ascent + m.descent, clip.bottom), dc.bk_color);
  }

  auto f = find<Font>(dc.font, Kind::font);
  GlyphImage glyph;
  int pen = left;
  for (size_t i = 0; i < text.size(); ++i) {
    face->render(text[i], glyph);
    for (int r = 0; r < glyph.rows; ++r) {
      for (int c = 0; c < glyph.width; ++c) {
        blend_pixel_(*bitmap, clip, pen + glyph.left + c, baseline - glyph.top + r, dc.text_color,
                     glyph.coverage[static_cast<size_t>(r) * glyph.width + c]);
      }
    }
    // The pen moves by the advance, not the image width, so dx spacing and blank glyphs take
    // effect.
    pen += advances[i];
  }
  auto line = [&](int top_row, int rows) {
    for (int r = 0; r < rows; ++r) {
      for (int c = left; c < left + width; ++c) blend_pixel_(*bitmap, clip, c, top_row + r, dc.text_color, 255);
    }
  };
  if (f && f->logical.lfUnderline) line(baseline + m.underline_offset, m.underline_rows);
  if (f && f->logical.lfStrikeOut) line(baseline - m.strikeout_offset, m.strikeout_rows);
  return true;
}

// Lines of DrawText: split at CR LF, CR or LF unless single-line; '&' prefixes removed unless
// DT_NOPREFIX ("&&" is one '&').
std::vector<std::u16string> lines_(const std::u16string& text, UINT format) {
  std::u16string t;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!(format & DT_NOPREFIX) && text[i] == u'&') {
      // "&x" shows x (underlined on Windows), "&&" one '&', a trailing '&' nothing.
      if (i + 1 < text.size()) t.push_back(text[++i]);
      continue;
    }
    t.push_back(text[i]);
  }
  // Starting with one line gives empty text a full line height in draw_text_. A break opens a new
  // line at once, so text ending in LF has an empty last line.
  std::vector<std::u16string> out(1);
  for (size_t i = 0; i < t.size(); ++i) {
    const char16_t c = t[i];
    if (!(format & DT_SINGLELINE) && (c == u'\r' || c == u'\n')) {
      if (c == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n') ++i;
      out.emplace_back();
      continue;
    }
    out.back().push_back(c);
  }
  return out;
}

// Returns the height of the lines in pixels, or 0 for an unknown context, a null rect or no face.
// With DT_CALCRECT it sets rect's right and bottom and draws nothing.
int draw_text_(HDC hdc, const std::u16string& text, RECT* rect, UINT format) {
  ++counted().draw_text;
  std::lock_guard<std::recursive_mutex> g(lock());
  auto dc = find_dc(hdc);
  if (!dc || !rect) return 0;
  Face* face = dc_face(*dc);
  if (!face) return 0;
  const FaceMetrics& m = face->metrics();
  const int line_height = m.ascent + m.descent;
  const std::vector<std::u16string> lines = lines_(text, format);
  int widest = 0;
  std::vector<int> widths;
  for (const auto& l : lines) {
    widths.push_back(width_of_(*face, code_points_(l)));
    widest = std::max(widest, widths.back());
  }
  const int height = line_height * static_cast<int>(lines.size());
  if (format & DT_CALCRECT) {
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }
  int top = rect->top;
  if ((format & DT_SINGLELINE) && (format & DT_VCENTER)) {
    // A rect from 0 to 30 with a 16-pixel line gives 7. Text that isn't single-line starts at the
    // rect's top.
    top = rect->top + (rect->bottom - rect->top - line_height) / 2;
  } else if ((format & DT_SINGLELINE) && (format & DT_BOTTOM)) {
    top = rect->bottom - line_height;
  }
  // draw_run_ reads the alignment from the context, but x and top below are already left and top
  // edges. The context's own setting is therefore put aside and restored, with the lock held
  // throughout.
  const UINT saved_align = dc->align;
  dc->align = TA_LEFT | TA_TOP;
  const UINT clip = (format & DT_NOCLIP) ? 0u : ETO_CLIPPED;
  for (size_t i = 0; i < lines.size(); ++i) {
    int x = rect->left;
    if (format & DT_CENTER) {
      x = rect->left + (rect->right - rect->left - widths[i]) / 2;
    } else if (format & DT_RIGHT) {
      x = rect->right - widths[i];
    }
    draw_run_(*dc, x, top + static_cast<int>(i) * line_height, clip, rect, lines[i], nullptr);
  }
  dc->align = saved_align;
  return height;
}

// Empty text measures 0 wide but still a full line high. On failure size is left as it was.
BOOL extent_(HDC hdc, const std::u16string& text, SIZE* size) {
  ++counted().get_text_extent;
  std::lock_guard<std::recursive_mutex> g(lock());
  auto dc = find_dc(hdc);
  if (!dc || !size) return FALSE;
  Face* face = dc_face(*dc);
  if (!face) return FALSE;
  size->cx = width_of_(*face, code_points_(text));
  size->cy = face->metrics().ascent + face->metrics().descent;
  return TRUE;
}

BOOL text_out_(HDC hdc, int x, int y, UINT options, const RECT* rect, const std::u16string& text, const INT* dx) {
  std::lock_guard<std::recursive_mutex> g(lock());
  auto dc = find_dc(hdc);
  if (!dc) return FALSE;
  return draw_run_(*dc, x, y, options, rect, text, dx) ? TRUE : FALSE;
}

}  // namespace
}  // namespace gdi
}  // namespace platform

using namespace platform::gdi;

// Needs both the face and the Font object: sizes come from the face, while weight, style flags and
// character set come from the logical font as requested. A failure returns before tm is written.
BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* tm) {
  ++counted().get_text_metrics;
  std::lock_guard<std::recursive_mutex> g(lock());
  auto dc = find_dc(hdc);
  if (!dc || !tm) return FALSE;
  Face* face = dc_face(*dc);
  auto font = find<Font>(dc->font, Kind::font);
  if (!face || !font) return FALSE;
  const FaceMetrics& m = face->metrics();
  const LOGFONTA& lf = font->logical;
  *tm = TEXTMETRICA{};
  tm->tmAscent = m.ascent;
  tm->tmDescent = m.descent;
  tm->tmHeight = m.ascent + m.descent;
  tm->tmInternalLeading = m.internal_leading;
  tm->tmExternalLeading = m.external_leading;
  tm->tmAveCharWidth = m.ave_char_width;
  tm->tmMaxCharWidth = m.max_char_width;
  tm->tmWeight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : lf.lfWeight;
  tm->tmOverhang = 0;
  tm->tmDigitizedAspectX = logical_dpi();
  tm->tmDigitizedAspectY = logical_dpi();
  tm->tmFirstChar = 0x1E;
  tm->tmLastChar = 0xFF;
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmItalic = lf.lfItalic ? 1 : 0;
  tm->tmUnderlined = lf.lfUnderline ? 1 : 0;
  tm->tmStruckOut = lf.lfStrikeOut ? 1 : 0;
  // TMPF_VECTOR | TMPF_TRUETYPE, and the variable-pitch bit (set means variable).
  tm->tmPitchAndFamily = static_cast<BYTE>(0x06 | 0x01 | (lf.lfPitchAndFamily & 0xF0));
  // from_narrow_ decodes bytes as Windows-1251, so the default character set is reported as the
  // Russian one.
  tm->tmCharSet = lf.lfCharSet == DEFAULT_CHARSET ? RUSSIAN_CHARSET : lf.lfCharSet;
  return TRUE;
}

// A negative count is clamped to 0 here, unlike in the DrawText calls, where it asks for the
// length to be scanned.
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, SIZE* size) {
  return extent_(hdc, from_narrow_(text, std::max(count, 0)), size);
}
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size) {
  return extent_(hdc, from_wide_(text, std::max(count, 0)), size);
}
BOOL GetTextExtentPoint32W(HDC hdc, const wchar_t* text, int count, SIZE* size) {
  return extent_(hdc, from_wide_(text, std::max(count, 0)), size);
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) {
  ++counted().text_out;
  return text_out_(hdc, x, y, 0, nullptr, from_narrow_(text, std::max(count, 0)), nullptr);
}
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
  ++counted().text_out;
  return text_out_(hdc, x, y, 0, nullptr, from_wide_(text, std::max(count, 0)), nullptr);
}
BOOL TextOutW(HDC hdc, int x, int y, const wchar_t* text, int count) {
  ++counted().text_out;
  return text_out_(hdc, x, y, 0, nullptr, from_wide_(text, std::max(count, 0)), nullptr);
}

// rect has an effect only with ETO_OPAQUE or ETO_CLIPPED in options; dx, when given, replaces the
// face's advances.
BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx) {
  ++counted().ext_text_out;
  return text_out_(hdc, x, y, options, rect, from_narrow_(text, static_cast<int>(count)), dx);
}
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx) {
  ++counted().ext_text_out;
  return text_out_(hdc, x, y, options, rect, from_wide_(text, static_cast<int>(count)), dx);
}

// The DRAWTEXTPARAMS argument is unnamed and has no effect on the result.
int DrawTextExW(HDC hdc, LPCWSTR text, int count, RECT* rect, UINT format, LPDRAWTEXTPARAMS) {
  return draw_text_(hdc, from_wide_(text, count), rect, format);
}
int DrawTextExW(HDC hdc, const wchar_t* text, int count, RECT* rect, UINT format, LPDRAWTEXTPARAMS) {
  return draw_text_(hdc, from_wide_(text, count), rect, format);
}
int DrawTextA(HDC hdc, LPCSTR text, int count, RECT* rect, UINT format) {
  return draw_text_(hdc, from_narrow_(text, count), rect, format);
}
