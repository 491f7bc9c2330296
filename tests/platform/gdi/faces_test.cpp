/*
 * Checks which font file the GDI layer picks for a face name, and what metrics and glyphs that
 * font gives. Fonts come from the fixture's helper; a test then asks platform::gdi::font_file for
 * the path, or selects the font into a context to measure or draw with it. The expected names and
 * pixel figures hold only where the Liberation and DejaVu fonts are installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "font_fixture.h"
#include "platform/gdi.h"

namespace {

using gdi_test::font;

// A path without a slash comes back whole: find_last_of gives npos, and npos + 1 wraps to 0.
std::string base_name(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

TEST(GdiFaces, WindowsFacesMapToTheDebianFaces) {
  struct Case {
    const char* face;
    int weight;
    const char* file;
  };
  // The lower-case "arial" row shows that the lookup ignores case, and the bold rows that weight
  // picks another file.
  const Case cases[] = {
      {"Arial", FW_NORMAL, "LiberationSans-Regular.ttf"},
      {"arial", FW_BOLD, "LiberationSans-Bold.ttf"},
      {"Times New Roman", FW_NORMAL, "LiberationSerif-Regular.ttf"},
      {"Courier New", FW_NORMAL, "LiberationMono-Regular.ttf"},
      {"Tahoma", FW_NORMAL, "DejaVuSans.ttf"},
      {"Tahoma", FW_BOLD, "DejaVuSans-Bold.ttf"},
      {"Arial Unicode MS", FW_NORMAL, "DejaVuSans.ttf"},
      {"DejaVu Sans Mono", FW_NORMAL, "DejaVuSansMono.ttf"},  // not in the map: fontconfig
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    HFONT f = font(-16, c.face, c.weight);
    EXPECT_EQ(base_name(platform::gdi::font_file(f)), c.file);
    DeleteObject(f);
  }
}

TEST(GdiFaces, AFaceNobodyHasIsSubstitutedAndNamedOnceInTheLog) {
  testing::internal::CaptureStderr();
  HFONT regular = font(-16, "Fernhollow Missing Face");
  // Same name in another case, size and weight: it must not add a second line to the log.
  HFONT bold = font(-20, "fernhollow missing face", FW_BOLD);
  const std::string file = platform::gdi::font_file(regular);
  EXPECT_FALSE(platform::gdi::font_file(bold).empty());
  // A mapped face and one fontconfig knows are no substitutes.
  HFONT mapped = font(-16, "Arial");
  HFONT known = font(-16, "DejaVu Sans Mono");
  // The paths are dropped; the calls are there so that a wrong substitution notice would land in
  // the captured log.
  platform::gdi::font_file(mapped);
  platform::gdi::font_file(known);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(file.empty());
  EXPECT_EQ(log.find("gdi: no face \"Fernhollow Missing Face\", using \""), 0u) << log;
  EXPECT_NE(log.find(file), std::string::npos) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  for (HFONT f : {regular, bold, mapped, known}) DeleteObject(f);
}

TEST(GdiFaces, MetricsComeFromTheWindowsAscentAndDescent) {
  // Liberation Sans: 2048 units per em, usWinAscent 1854, usWinDescent 434.
  HFONT f = font(-16, "Arial");
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, f);
  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetricsA(dc, &tm));
  // Height -16 asks for an em of 16 pixels: 1854 * 16 / 2048 = 14.48 and 434 * 16 / 2048 = 3.39,
  // each rounded. The height adds the rounded values, 14 + 3 = 17, and the internal leading is 17
  // - 16 = 1.
  EXPECT_EQ(tm.tmAscent, 14);  // 14.48
  EXPECT_EQ(tm.tmDescent, 3);  // 3.39
  EXPECT_EQ(tm.tmHeight, 17);
  EXPECT_EQ(tm.tmInternalLeading, 1);
  // Integer advances and no kerning: a pair measures as the sum of its characters.
  SIZE a{}, v{}, av{};
  GetTextExtentPoint32A(dc, "A", 1, &a);
  GetTextExtentPoint32A(dc, "V", 1, &v);
  GetTextExtentPoint32A(dc, "AV", 2, &av);
  EXPECT_GT(a.cx, 0);
  EXPECT_EQ(av.cx, a.cx + v.cx);
  EXPECT_EQ(av.cy, 17);
  // A positive height is the cell: 17 gives the same font back.
  HFONT cell = font(17, "Arial");
  SelectObject(dc, cell);
  TEXTMETRICA tm_cell{};
  GetTextMetricsA(dc, &tm_cell);
  EXPECT_EQ(tm_cell.tmHeight, 17);
  EXPECT_EQ(tm_cell.tmAscent, 14);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(f);
  DeleteObject(cell);
}

TEST(GdiFaces, NarrowCyrillicTextDrawsItsOwnGlyphsThroughLiberation) {
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 64, -32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  SelectObject(dc, b);
  HFONT f = font(-20, "Arial", FW_NORMAL, DEFAULT_CHARSET);
  SelectObject(dc, f);
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkColor(dc, RGB(0, 0, 0));
  auto render = [&](const char* text) {
    // Both renderings start from the same bytes, so the vectors compared below differ only by what
    // was drawn.
    std::memset(bits, 0x7F, 64 * 32 * 4);
    RECT box{0, 0, 64, 32};
    EXPECT_TRUE(ExtTextOutA(dc, 2, 2, ETO_OPAQUE, &box, text, static_cast<UINT>(std::strlen(text)), nullptr));
    return std::vector<uint32_t>(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + 64 * 32);
  };
  const auto zhe = render("\xC6");  // windows-1251 for U+0416
  const auto question = render("?");
  // ETO_OPAQUE blackened the box; the glyph left grey coverage with B = G = R.
  int lit = 0;
  for (uint32_t p : zhe) {
    ASSERT_EQ((p >> 16) & 0xFF, p & 0xFF);
    ASSERT_EQ((p >> 8) & 0xFF, p & 0xFF);
    lit += (p & 0xFF) != 0;
  }
  EXPECT_GT(lit, 20);
  EXPECT_NE(zhe, question);  // not drawn as the replacement character
  SIZE narrow{}, wide{};
  // In windows-1251 the two bytes are U+0416 and U+0436, so the narrow and wide calls must measure
  // the same text.
  GetTextExtentPoint32A(dc, "\xC6\xE6", 2, &narrow);
  GetTextExtentPoint32W(dc, u"\u0416\u0436", 2, &wide);
  EXPECT_EQ(narrow.cx, wide.cx);
  EXPECT_GT(narrow.cx, 0);
  // The context goes first, as the bitmap and font are still selected in it.
  DeleteDC(dc);
  DeleteObject(b);
  DeleteObject(f);
}

}  // namespace
