/*
 * Checks the GDI layer call by call: font metrics, text output and measuring, rectangles, object
 * handles and DIB sections. Most text tests use the face PlatformTest, whose sizes are plain
 * fractions of the em, so widths and pixel pictures can be worked out by hand. Drawing tests paint
 * into a Canvas and read its memory directly, while measuring tests borrow the context of
 * GetDC(nullptr). The logical resolution outlives a test, so the Gdi fixture sets it back to 96
 * each time.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "font_fixture.h"
#include "platform/gdi.h"

namespace {

// A memory context with a zeroed 32-bit DIB section selected.
struct Canvas {
  Canvas(int w, int h, bool top_down = true) : width(w), height(h) {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // The sign of the height sets the row order: negative puts the top row first in memory,
    // positive the bottom row.
    info.bmiHeader.biHeight = top_down ? -h : h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint32_t*>(p);
    // Kept so that the destructor can put it back before the section is deleted.
    old_bitmap = SelectObject(dc, bitmap);
  }
  ~Canvas() {
    // GDI does not delete a bitmap that is still selected, so the old one goes back in first.
    SelectObject(dc, old_bitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // Counts rows in memory order, so on a bottom-up canvas y = 0 is the bottom row of the picture.
  // There is no range check.
  uint32_t at(int x, int y) const { return bits[y * width + x]; }
  // Rows of the blue channel as text: '.' 0, '#' 255, '+' 128, '?' anything else.
  std::vector<std::string> blue_art() const {
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
      std::string r;
      for (int x = 0; x < width; ++x) {
        const uint32_t b = at(x, y) & 0xFF;
        r += b == 0 ? '.' : b == 255 ? '#' : b == 128 ? '+' : '?';
      }
      rows.push_back(r);
    }
    return rows;
  }
  int width, height;
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old_bitmap;
  uint32_t* bits = nullptr;
};

using gdi_test::font;

// Puts the old font back before returning, so the caller may delete f straight away.
TEXTMETRICA metrics_of(HFONT f) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, f);
  TEXTMETRICA tm{};
  EXPECT_TRUE(GetTextMetricsA(dc, &tm));
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return tm;
}

class Gdi : public ::testing::Test {
 protected:
  // Runs even when a test stops at a failed ASSERT, so a changed resolution cannot leak into the
  // next test.
  void TearDown() override { platform::gdi::set_logical_dpi(96); }
};

TEST_F(Gdi, TestFaceMetricsAndAdvancesFollowTheEm) {
  struct Case {
    int height;
    int weight;
    int ascent, descent, ave, max;
    int extent_aw_space;  // "AW "
  };
  // At em 16 the ascent is 12 and the descent 4; 'A' is 8 wide, 'W' 12 and the space 4, so "AW "
  // measures 24. Bold widens each advance by one pixel: 9 + 13 + 5 = 27. Height 0 gives the same
  // results as 16.
  const Case cases[] = {
      {-16, FW_NORMAL, 12, 4, 8, 12, 8 + 12 + 4},
      {16, FW_NORMAL, 12, 4, 8, 12, 8 + 12 + 4},  // a positive cell height is the em: no leading
      {-8, FW_NORMAL, 6, 2, 4, 6, 4 + 6 + 2},
      {-16, FW_BOLD, 12, 4, 9, 13, 9 + 13 + 5},
      {0, FW_NORMAL, 12, 4, 8, 12, 8 + 12 + 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    HFONT f = font(c.height, "PlatformTest", c.weight);
    const TEXTMETRICA tm = metrics_of(f);
    EXPECT_EQ(tm.tmAscent, c.ascent);
    EXPECT_EQ(tm.tmDescent, c.descent);
    EXPECT_EQ(tm.tmHeight, c.ascent + c.descent);
    EXPECT_EQ(tm.tmInternalLeading, 0);
    EXPECT_EQ(tm.tmAveCharWidth, c.ave);
    EXPECT_EQ(tm.tmMaxCharWidth, c.max);
    EXPECT_EQ(tm.tmWeight, c.weight);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, f);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "AW ", 3, &size));
    EXPECT_EQ(size.cx, c.extent_aw_space);
    EXPECT_EQ(size.cy, c.ascent + c.descent);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(f);
  }
}

TEST_F(Gdi, PointSizesScaleWithTheLogicalResolution) {
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  // 12 points at 96 dpi are 12 * 96 / 72 = 16 pixels, and at 120 dpi 20. The minus sign asks for
  // an em of that size rather than a cell.
  HFONT at96 = font(-MulDiv(12, GetDeviceCaps(screen, LOGPIXELSY), 72), "PlatformTest");
  EXPECT_EQ(metrics_of(at96).tmHeight, 16);
  platform::gdi::set_logical_dpi(120);
  // The context was taken before the change and still has to report the new value.
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 120);
  HFONT at120 = font(-MulDiv(12, GetDeviceCaps(screen, LOGPIXELSY), 72), "PlatformTest");
  EXPECT_EQ(metrics_of(at120).tmHeight, 20);
  ReleaseDC(nullptr, screen);
  DeleteObject(at96);
  DeleteObject(at120);
}

TEST_F(Gdi, MulDivRoundsHalvesAwayFromZero) {
  struct Case {
    int a, b, c, expected;
  };
  // The product needs 64 bits: INT32_MIN squared is 2^62 before the division brings it back into
  // range. 0x40000000 * 4 is 2^32 and gives -1 for overflow, while -0x40000000 * 2 is exactly
  // INT32_MIN and still fits. Division by zero gives -1 too, which a caller cannot tell from a
  // true -1 such as -1 * 1 / 2.
  const Case cases[] = {
      {12, 96, 72, 16},   {12, 120, 72, 20},   {9, 96, 72, 12},    {8, 96, 72, 11},  // 10.67 -> 11
      {1, 1, 2, 1},       {-1, 1, 2, -1},      {3, 1, 2, 2},       {-3, 1, 2, -2},   // halves
      {5, 1, 4, 1},       {-5, 1, 4, -1},      {7, 1, -2, -4},     {-7, -1, -2, -4},
      {10, 10, 0, -1},    {0, 5, 0, -1},       {0, 5, 3, 0},
      {0x40000000, 4, 1, -1},                   {-0x40000000, 2, 1, INT32_MIN},  // range
      {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
  }
}

TEST_F(Gdi, WhiteOnBlackTextOutWritesCoverageIntoBlueGreenAndRed) {
  Canvas canvas(14, 9);
  canvas.bits[0] = 0xFF123456;  // Rectangle repaints everything
  HFONT f = font(-8, "PlatformTest");
  HGDIOBJ old_font = SelectObject(canvas.dc, f);
  HGDIOBJ old_brush = SelectObject(canvas.dc, GetStockObject(BLACK_BRUSH));
  ASSERT_TRUE(Rectangle(canvas.dc, 0, 0, 14, 9));
  SetBkMode(canvas.dc, TRANSPARENT);
  SetTextColor(canvas.dc, RGB(255, 255, 255));
  ASSERT_TRUE(TextOutW(canvas.dc, 1, 1, L"AW i", 4));
  // GDI may batch drawing calls; the flush completes them before the section's memory is read
  // directly.
  ASSERT_TRUE(GdiFlush());
  // em 8: ascent 6; 'A' advance 4, 'W' 6, ' ' 2, 'i' 4 (clipped at the right edge).
  const std::vector<std::string> expected = {
      "..............",
      ".##+.####+...#",
      ".##+.####+...#",
      ".##+.####+...#",
      ".##+.####+...#",
      ".##+.####+...#",
      ".##+.####+...#",
      "..............",
      "..............",
  };
  // Text starts at x = 1: 'A' takes columns 1 to 4 (two full, one half covered, one blank), 'W' 5
  // to 10, the space 11 and 12, which leaves 'i' only column 13. The cell starts at row 1, so the
  // ascent of 6 fills rows 1 to 6 and the descent stays black.
  EXPECT_EQ(canvas.blue_art(), expected);
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      const uint32_t p = canvas.at(x, y);
      // The top byte must be zero everywhere, including pixel (0, 0), which was seeded with 0xFF
      // there before Rectangle ran.
      ASSERT_EQ(p >> 24, 0u);
      ASSERT_EQ((p >> 16) & 0xFF, p & 0xFF);
      ASSERT_EQ((p >> 8) & 0xFF, p & 0xFF);
    }
  }
  SelectObject(canvas.dc, old_font);
  SelectObject(canvas.dc, old_brush);
  DeleteObject(f);
}

TEST_F(Gdi, OpaqueModeFillsTheCellAndColoursBlend) {
  Canvas canvas(6, 10, /*top_down=*/false);
  HFONT f = font(-8, "PlatformTest", FW_NORMAL, RUSSIAN_CHARSET, /*underline=*/true);
  SelectObject(canvas.dc, f);
  SetBkColor(canvas.dc, RGB(0, 0, 255));
  SetTextColor(canvas.dc, RGB(255, 0, 0));
  // With this alignment y names the baseline: 7 less the ascent of 6 puts the top of the cell at
  // row 1, and the descent of 2 ends it at row 8.
  SetTextAlign(canvas.dc, TA_BASELINE);
  ASSERT_TRUE(TextOutA(canvas.dc, 0, 7, "A", 1));  // cell rows 1..8, underline row 8
  // Bottom-up section: row y of the picture is memory row height-1-y.
  auto pixel = [&](int x, int y) { return canvas.bits[(canvas.height - 1 - y) * canvas.width + x]; };
  EXPECT_EQ(pixel(0, 0), 0u);           // above the cell
  EXPECT_EQ(pixel(0, 1), 0x00FF0000u);  // full coverage: text colour (R in bits 16-23)
  EXPECT_EQ(pixel(2, 3), 0x0080007Fu);  // half coverage over blue: (128 red, 127 blue)
  EXPECT_EQ(pixel(3, 3), 0x000000FFu);  // the cell's background
  EXPECT_EQ(pixel(4, 3), 0u);           // past the advance
  // Column 3 showed only background at row 3, so red here can come only from the underline.
  EXPECT_EQ(pixel(3, 8), 0x00FF0000u);  // the underline spans the advance
  EXPECT_EQ(pixel(0, 9), 0u);
  DeleteObject(f);
}

TEST_F(Gdi, DrawTextCalcRectMeasuresTheWidestLineAndAllLines) {
  HDC dc = GetDC(nullptr);
  HFONT f = font(-16, "PlatformTest");
  HGDIOBJ old = SelectObject(dc, f);
  struct Case {
    const wchar_t* text;
    UINT extra;
    int right, bottom;
  };
  const Case cases[] = {
      {L"AA\r\nWWW", 0, 36, 32},          // 16 and 36 wide: the wider wins
      {L"WWW\nA\rAA", 0, 36, 48},         // LF and CR break lines too
      {L"AA\r\nWWW", DT_SINGLELINE, 16 + 36, 16},  // CR and LF measure as nothing then
      {L"A&&B&C", DT_NOPREFIX, 6 * 8, 16},
      {L"A&&B&C", 0, 4 * 8, 16},          // '&' prefixes removed, "&&" is one '&'
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.extra));
    // An empty rectangle away from the origin: left and top must stay, and right and bottom are
    // counted from them. For the first case that is 5 + 36 = 41 and 7 + 32 = 39. Its zero width
    // must not wrap the text.
    RECT r{5, 7, 5, 7};
    const int h = DrawTextExW(dc, c.text, -1, &r, DT_CALCRECT | c.extra, nullptr);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 7);
    EXPECT_EQ(r.right, 5 + c.right);
    EXPECT_EQ(r.bottom, 7 + c.bottom);
    EXPECT_EQ(h, c.bottom);
  }
  // Counted calls, for callers that must not ask GDI at all.
  platform::gdi::reset_counters();
  RECT r{0, 0, 0, 0};
  DrawTextExW(dc, u"A", 1, &r, DT_CALCRECT, nullptr);
  // The loop's calls were cleared by the reset, which leaves just the one above.
  EXPECT_EQ(platform::gdi::counters().draw_text, 1);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(f);
}

TEST_F(Gdi, FontObjectsRoundTripThroughTheirLogicalFont) {
  HFONT f = CreateFontA(-13, 0, 0, 0, FW_BOLD, TRUE, TRUE, FALSE, RUSSIAN_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                        ANTIALIASED_QUALITY, 0, "PlatformTest");
  LOGFONTA lf{};
  // On success the return value is the number of bytes written.
  EXPECT_EQ(GetObjectA(f, sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_EQ(lf.lfHeight, -13);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfUnderline, 1);
  EXPECT_EQ(lf.lfCharSet, RUSSIAN_CHARSET);
  EXPECT_EQ(lf.lfQuality, ANTIALIASED_QUALITY);
  EXPECT_STREQ(lf.lfFaceName, "PlatformTest");
  HFONT copy = CreateFontIndirectA(&lf);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, f);
  const TEXTMETRICA a = metrics_of(f), b = metrics_of(copy);
  // Comparing the bytes covers all the metrics at once; the copy must match although its handle
  // differs.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  EXPECT_EQ(a.tmItalic, 1);
  EXPECT_EQ(a.tmUnderlined, 1);
  EXPECT_EQ(GetObjectType(f), static_cast<DWORD>(OBJ_FONT));
  EXPECT_TRUE(DeleteObject(f));
  // A deleted handle is dead: deleting it again reports failure and GetObjectA returns 0. The copy
  // is a separate object and still needs its own delete.
  EXPECT_FALSE(DeleteObject(f));
  EXPECT_EQ(GetObjectA(f, sizeof lf, &lf), 0);
  DeleteObject(copy);
}

TEST_F(Gdi, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
  Canvas canvas(5, 4);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ old_brush = SelectObject(canvas.dc, red);
  HGDIOBJ old_pen = SelectObject(canvas.dc, GetStockObject(WHITE_PEN));
  // Right and bottom are exclusive, so the shape covers pixels 0 to 3: the pen takes the outer
  // ring, the brush the 2 x 2 inside, and column 4 stays untouched.
  Rectangle(canvas.dc, 0, 0, 4, 4);
  EXPECT_EQ(canvas.at(0, 0), 0x00FFFFFFu);
  EXPECT_EQ(canvas.at(3, 3), 0x00FFFFFFu);
  EXPECT_EQ(canvas.at(1, 1), 0x00FF0000u);
  EXPECT_EQ(canvas.at(2, 2), 0x00FF0000u);
  EXPECT_EQ(canvas.at(4, 0), 0u);
  // Without a pen the fill stops one pixel short on the right and at the bottom.
  SelectObject(canvas.dc, GetStockObject(NULL_PEN));
  SelectObject(canvas.dc, GetStockObject(BLACK_BRUSH));
  Rectangle(canvas.dc, 0, 0, 4, 4);
  EXPECT_EQ(canvas.at(0, 0), 0u);
  EXPECT_EQ(canvas.at(2, 2), 0u);
  // Still white from the first Rectangle: the fill now covers only 0 to 2. The two calls share one
  // canvas for this check.
  EXPECT_EQ(canvas.at(3, 3), 0x00FFFFFFu);
  SelectObject(canvas.dc, old_brush);
  SelectObject(canvas.dc, old_pen);
  DeleteObject(red);
}

TEST_F(Gdi, DibSectionsAre32BitRgbOnly) {
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 4;
  info.bmiHeader.biHeight = -4;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  // Starts non-null so that the check below shows the failed call clearing it.
  void* bits = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biWidth = 0;
  EXPECT_EQ(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  info.bmiHeader.biWidth = 4;
  HBITMAP b = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(b, nullptr);
  BITMAP bm{};
  ASSERT_EQ(GetObjectA(b, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 4);
  // The height is reported without its sign, although the section was asked for with -4.
  EXPECT_EQ(bm.bmHeight, 4);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(bm.bmBits, bits);
  // A window context takes no bitmap.
  HDC window = GetDC(nullptr);
  EXPECT_EQ(SelectObject(window, b), nullptr);
  ReleaseDC(nullptr, window);
  DeleteObject(b);
  DeleteDC(dc);
}

}  // namespace
