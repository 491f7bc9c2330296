// System fonts over the GDI layer: metrics from the logical font, widths through DrawTextExW, the
// one-time conversion into an image font and where its glyphs land.
#include "framework/media/sys_font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "font_fixture.h"
#include "framework/media/font_data.h"
#include "framework/media/graphics.h"
#include "framework/media/image_font.h"
#include "framework/media/memory_image.h"
#include "framework/shell/button_widget.h"
#include "framework/shell/dialog.h"
#include "framework/shell/edit_widget.h"
#include "platform/gdi.h"
#include "win32/debug.h"

using Loom::Color;
using Loom::Rect;
using Loom::SysFont;

namespace {

// Composites every glyph blit white over black, with the GDI layer's own blend, so its pixels
// can be compared with a GDI rendering: each channel holds the coverage.
class CoverageImage : public Loom::Image {
public:
  CoverageImage(int width, int height) : pixels(size_t(width) * height, 0) {
    mWidth = width;
    mHeight = height;
  }
  void Blit(Image* source, int x, int y, const Rect& from, const Color& color, int mode) override {
    ++blits;
    uint32_t* bits = static_cast<Loom::MemoryImage*>(source)->GetBits();
    const int pitch = source->GetWidth();
    for (int row = 0; row < from.mHeight; ++row) {
      for (int col = 0; col < from.mWidth; ++col) {
        const int dx = x + col, dy = y + row;
        if (dx < 0 || dy < 0 || dx >= mWidth || dy >= mHeight) continue;
        const uint32_t a = bits[size_t(from.mY + row) * pitch + from.mX + col] >> 24;
        uint8_t& p = pixels[size_t(dy) * mWidth + dx];
        p = uint8_t((p * (255 - a) + 255 * a + 127) / 255);
      }
    }
  }
  std::vector<uint8_t> pixels;
  int blits = 0;
};

// What GDI itself draws for the text in white on black with its top-left at (x, y), as the blue
// channel of each pixel.
std::vector<uint8_t> GdiRendering(HFONT font, int width, int height, int x, int y, const std::wstring& text) {
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  SelectObject(dc, bitmap);
  SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  TextOutW(dc, x, y, text.c_str(), int(text.size()));
  std::vector<uint8_t> out(size_t(width) * height);
  for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(static_cast<uint32_t*>(bits)[i]);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return out;
}

LOGFONTA Logical(HFONT font) {
  LOGFONTA lf{};
  EXPECT_EQ(GetObjectA(font, sizeof(lf), &lf), int(sizeof(lf)));
  return lf;
}

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

class SysFontTest : public font_test::FontFixture {
protected:
  void SetUp() override {
    FontFixture::SetUp();
    platform::gdi::reset_counters();
    liveBefore = platform::gdi::counters().live_objects;
  }
  void TearDown() override {
    platform::gdi::set_logical_dpi(96);
    platform::gdi::reset_counters();
    FontFixture::TearDown();
  }

  // The test face at 12 points on the screen's 96 dpi: em 16, ascent 12, 'W' 12 wide, others 8.
  std::unique_ptr<SysFont> Make(int points = 12, bool bold = false) {
    return std::make_unique<SysFont>(app.get(), platform::gdi::kTestFace, points, 0, bold, false, false);
  }

  void Draw(Loom::Font& font, Loom::Image& image, int x, int y, const std::wstring& text) {
    Loom::Graphics g(&image);
    font.DrawString(&g, x, y, text, Color::White, Rect(0, 0, image.GetWidth(), image.GetHeight()));
  }

  int liveBefore = 0;
};

TEST_F(SysFontTest, SizesFollowTheResolutionOfEachConstructor) {
  platform::gdi::set_logical_dpi(120);
  // The first constructor keeps 96 dpi on every screen: MulDiv(12, 96, 72) = 16.
  SysFont fixed(platform::gdi::kTestFace, 12, false, false, false);
  EXPECT_EQ(fixed.mApp, app.get());
  EXPECT_EQ(fixed.GetHeight(), 16);
  EXPECT_EQ(fixed.GetAscent(), 12);
  // The second reads the screen: MulDiv(12, 120, 72) = 20.
  auto screen = Make();
  EXPECT_EQ(screen->GetHeight(), 20);
  EXPECT_EQ(screen->GetAscent(), 15);
  EXPECT_EQ(screen->GetDescent(), 5);
  EXPECT_EQ(screen->GetLineSpacing(), 20);
  EXPECT_EQ(screen->GetAscentPadding(), 0);
  // 11 points at 120 dpi: 18.33 rounds to 18.
  EXPECT_EQ(Make(11)->GetHeight(), 18);
}

TEST_F(SysFontTest, WithoutAnApplicationTheScreenMeasures) {
  app.reset();
  SysFont font(platform::gdi::kTestFace, 12, false, false, false);
  EXPECT_EQ(font.mApp, nullptr);
  EXPECT_EQ(font.GetHeight(), 16);
  EXPECT_EQ(font.StringWidth(L"ab"), 16);
  CoverageImage image(40, 20);
  Draw(font, image, 0, 12, L"ab");
  EXPECT_EQ(image.blits, 2);
}

TEST_F(SysFontTest, TheGdiFontIsMadeFromTheConstructorsArguments) {
  struct Case {
    bool first;
    bool bold, italic, underline;
    int charset;
  };
  const Case cases[] = {{true, false, false, false, RUSSIAN_CHARSET},
                        {true, true, true, true, RUSSIAN_CHARSET},
                        {false, false, false, false, ANSI_CHARSET},
                        {false, true, false, true, EASTEUROPE_CHARSET}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << c.bold << c.italic << c.underline << c.charset);
    auto font = c.first ? std::make_unique<SysFont>("Arial", 10, c.bold, c.italic, c.underline)
                        : std::make_unique<SysFont>(app.get(), "Arial", 10, c.charset, c.bold, c.italic, c.underline);
    const LOGFONTA lf = Logical(font->mHFont);
    EXPECT_EQ(lf.lfHeight, -13);  // a character height: MulDiv(10, 96, 72)
    EXPECT_EQ(lf.lfWidth, 0);
    EXPECT_EQ(lf.lfEscapement, 0);
    EXPECT_EQ(lf.lfOrientation, 0);
    EXPECT_EQ(lf.lfWeight, c.bold ? 700 : 400);
    EXPECT_EQ(lf.lfItalic, c.italic);
    EXPECT_EQ(lf.lfUnderline, c.underline);
    EXPECT_EQ(lf.lfStrikeOut, 0);
    EXPECT_EQ(lf.lfCharSet, c.charset);
    EXPECT_EQ(lf.lfOutPrecision, OUT_TT_PRECIS);
    EXPECT_EQ(lf.lfClipPrecision, CLIP_DEFAULT_PRECIS);
    EXPECT_EQ(lf.lfQuality, ANTIALIASED_QUALITY);
    EXPECT_EQ(lf.lfPitchAndFamily, 0);
    EXPECT_STREQ(lf.lfFaceName, "Arial");
  }
  // Every context was released and every font deleted.
  EXPECT_EQ(platform::gdi::counters().live_objects, liveBefore);
}

TEST_F(SysFontTest, WidthsComeFromDrawTextOneContextPerCall) {
  auto font = Make();
  EXPECT_EQ(font->StringWidth(L""), 0);
  EXPECT_EQ(platform::gdi::counters().draw_text, 0);
  EXPECT_EQ(font->StringWidth(L"ab"), 16);
  EXPECT_EQ(platform::gdi::counters().draw_text, 1);
  // Two lines measure the wider; '&' is a character, not a prefix.
  EXPECT_EQ(font->StringWidth(L"ab\nWWW"), 36);
  EXPECT_EQ(font->StringWidth(L"&a"), 16);
  EXPECT_EQ(font->CharWidth(L'W'), 12);
  EXPECT_EQ(font->CharWidth(L' '), 4);
  // No kerning.
  EXPECT_EQ(font->CharWidthKern(L'A', L'V'), font->CharWidth(L'A'));
  EXPECT_EQ(platform::gdi::counters().live_objects, liveBefore + 1);  // only the font itself
}

TEST_F(SysFontTest, TheConversionRunsOnceAndAClonesOwnConversionLater) {
  auto font = Make();
  CoverageImage image(200, 40);
  EXPECT_EQ(font->mDrawFont, nullptr);
  Draw(*font, image, 0, 20, L"ab");
  ASSERT_NE(font->mDrawFont, nullptr);
  // 225 codes from 31 to 255 and 256 Cyrillic ones, each its own TextOutW, one flush.
  EXPECT_EQ(platform::gdi::counters().text_out, 481);
  EXPECT_EQ(platform::gdi::counters().gdi_flush, 1);
  // The section and the memory context are gone; the image font stays.
  EXPECT_EQ(platform::gdi::counters().live_objects, liveBefore + 1);

  Loom::ImageFont* converted = font->mDrawFont;
  platform::gdi::reset_counters();
  Draw(*font, image, 0, 20, L"abc");
  EXPECT_EQ(font->mDrawFont, converted);
  const platform::gdi::Counters after = platform::gdi::counters();
  EXPECT_EQ(after.text_out + after.draw_text + after.create_font + after.get_text_metrics + after.gdi_flush, 0);
  EXPECT_EQ(image.blits, 5);

  std::unique_ptr<Loom::Font> clone(font->Clone());
  auto* copy = dynamic_cast<SysFont*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->mHFont, font->mHFont);
  const LOGFONTA copied = Logical(copy->mHFont), original = Logical(font->mHFont);
  EXPECT_EQ(std::memcmp(&copied, &original, sizeof(LOGFONTA)), 0);
  EXPECT_EQ(copy->mApp, font->mApp);
  EXPECT_EQ(copy->GetAscent(), 12);
  EXPECT_EQ(copy->GetHeight(), 16);
  EXPECT_EQ(copy->mDrawFont, nullptr);
  Draw(*copy, image, 0, 20, L"a");
  ASSERT_NE(copy->mDrawFont, nullptr);
  EXPECT_NE(copy->mDrawFont, converted);
  EXPECT_EQ(platform::gdi::counters().text_out, 481);

  clone.reset();
  font.reset();
  EXPECT_EQ(platform::gdi::counters().live_objects, liveBefore);
}

TEST_F(SysFontTest, TheConvertedImageHoldsEveryGlyphWhiteWithCoverageAsAlpha) {
  auto font = Make(12, true);  // bold: every advance one wider, 'W' 13
  CoverageImage image(10, 10);
  Draw(*font, image, 0, 0, L"");
  ASSERT_NE(font->mDrawFont, nullptr);
  const Loom::FontLayer& layer = font->mDrawFont->mFontData->mFontLayerList.front();
  auto* strip = dynamic_cast<Loom::MemoryImage*>(layer.mImage.get());
  ASSERT_NE(strip, nullptr);
  const int w = 13, cell = 26, ox = 6, h = 16, oy = 8, ascent = 12;
  ASSERT_EQ(strip->GetWidth(), 1028 * w);
  ASSERT_EQ(strip->GetHeight(), 2 * h);

  // The golden, from the test face's rule: a drawable glyph covers columns 0 .. advance - 3
  // fully and advance - 2 at 128, over the ascent; control characters and the space nothing.
  std::vector<uint32_t> golden(size_t(strip->GetWidth()) * strip->GetHeight(), 0x00FFFFFFu);
  auto glyph = [&](int code, int cellIndex) {
    if (code <= 0x20) return;
    const int advance = (code == 'W' || code == 'M' || code == 'w' || code == 'm' ? 12 : 8) + 1;
    for (int row = oy; row < oy + ascent; ++row) {
      for (int col = 0; col <= advance - 2; ++col) {
        const uint32_t alpha = col == advance - 2 ? 128 : 255;
        golden[size_t(row) * strip->GetWidth() + cellIndex * cell + ox + col] = (alpha << 24) | 0x00FFFFFFu;
      }
    }
  };
  for (int k = 0; k < 225; ++k) glyph(31 + k, k);
  for (int j = 0; j < 256; ++j) glyph(0x400 + j, 225 + j);
  const uint32_t* bits = strip->GetBits();
  EXPECT_TRUE(std::equal(golden.begin(), golden.end(), bits));

  auto expectEntry = [&](wchar_t code, int cellIndex, int width) {
    SCOPED_TRACE(int(code));
    const Loom::CharData* entry = layer.FindChar(code);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->mImageRect, Rect(cellIndex * cell, 0, cell, 2 * h));
    EXPECT_EQ(entry->mOffsetX, -ox);
    EXPECT_EQ(entry->mOffsetY, -oy);
    EXPECT_EQ(entry->mWidth, width);
  };
  expectEntry(31, 0, 0);
  expectEntry(L' ', 1, 5);
  expectEntry(L'W', 'W' - 31, 13);
  expectEntry(0xE9, 0xE9 - 31, 9);
  expectEntry(0xFF, 224, 9);
  for (int j = 0; j < 256; ++j) expectEntry(wchar_t(0x400 + j), 225 + j, 9);
  // Codes below 31 stay empty; no other block exists.
  EXPECT_EQ(layer.FindChar(30)->mImageRect, Rect());
  EXPECT_EQ(layer.FindChar(30)->mWidth, 0);
  EXPECT_EQ(layer.FindChar(0x500), nullptr);
  EXPECT_EQ(layer.mAscent, 12);
  EXPECT_EQ(layer.mHeight, 16);
  EXPECT_EQ(font->mDrawFont->GetAscent(), 12);
  EXPECT_EQ(font->mDrawFont->GetHeight(), 16);
  EXPECT_TRUE(font->mDrawFont->mPrepared);
}

// The glyphs land where GDI puts a text whose top-left is (x, y - ascent), with the test face and
// with a real one.
TEST_F(SysFontTest, DrawnTextMatchesGdisOwnRendering) {
  const std::wstring text = L"W\u00e9 \u0416ak\u044f";
  for (const char* face : {platform::gdi::kTestFace, "Arial"}) {
    SCOPED_TRACE(face);
    SysFont font(app.get(), face, 14, 0, false, false, false);
    CoverageImage image(160, 48);
    const int x = 7, y = 30;
    Draw(font, image, x, y, text);
    EXPECT_EQ(image.pixels, GdiRendering(font.mHFont, 160, 48, x, y - font.GetAscent(), text));
    int lit = 0;
    for (uint8_t p : image.pixels) lit += p != 0;
    EXPECT_GT(lit, 100);
  }
}

TEST_F(SysFontTest, ArialIsLiberationSansAndShowsAccentsAndCyrillic) {
  SysFont font("Arial", 12, false, false, false);
  EXPECT_EQ(BaseName(platform::gdi::font_file(font.mHFont)), "LiberationSans-Regular.ttf");
  // Its Windows ascent and descent at an em of 16: 14.48 and 3.39.
  EXPECT_EQ(font.GetAscent(), 14);
  EXPECT_EQ(font.GetHeight(), 17);
  for (wchar_t ch : {wchar_t(0xE9), wchar_t(0x416), wchar_t(0x44F)}) {
    SCOPED_TRACE(int(ch));
    const int width = font.CharWidth(ch);
    EXPECT_GT(width, 0);
    CoverageImage image(40, 30);
    Draw(font, image, 5, 20, std::wstring(1, ch));
    int lit = 0;
    for (uint8_t p : image.pixels) lit += p != 0;
    EXPECT_GT(lit, 10);
    // The converted font advances by the GDI width.
    EXPECT_EQ(font.mDrawFont->StringWidth(std::wstring(1, ch)), width);
  }
}

TEST_F(SysFontTest, AFontGdiRefusesFallsBackToTheStockGuiFont) {
  platform::debug::capture_output(true);
  platform::gdi::fail_font_creations(1);
  auto font = Make();
  EXPECT_EQ(font->mHFont, GetStockObject(DEFAULT_GUI_FONT));
  EXPECT_NE(platform::debug::take_output().find("GDI made no font"), std::string::npos);
  EXPECT_GT(font->GetHeight(), 0);
  EXPECT_GT(font->StringWidth(L"W"), 0);
  CoverageImage image(60, 30);
  Draw(*font, image, 0, 20, L"W");
  EXPECT_EQ(image.blits, 1);
  // A clone of it gets a font of its own; a clone refused in turn falls back as well.
  std::unique_ptr<Loom::Font> clone(font->Clone());
  EXPECT_NE(static_cast<SysFont*>(clone.get())->mHFont, font->mHFont);
  platform::gdi::fail_font_creations(1);
  std::unique_ptr<Loom::Font> refused(font->Clone());
  EXPECT_EQ(static_cast<SysFont*>(refused.get())->mHFont, GetStockObject(DEFAULT_GUI_FONT));
  platform::debug::capture_output(false);
  // Deleting the fonts leaves the stock object alone.
  refused.reset();
  font.reset();
  EXPECT_NE(GetObjectType(GetStockObject(DEFAULT_GUI_FONT)), 0u);
}

TEST_F(SysFontTest, AFontTooBigForAGlyphStripDrawsNothing) {
  // 2000 points: 'W' is 2000 wide, so the strip would be 2 056 000 x 5334, more than a section
  // holds; at ten million points its width would not even fit an int.
  for (int points : {2000, 10000000}) {
    SCOPED_TRACE(points);
    platform::gdi::reset_counters();
    auto font = Make(points);
    EXPECT_EQ(font->GetHeight(), MulDiv(points, 96, 72));
    CoverageImage image(20, 20);
    Draw(*font, image, 0, 10, L"ab");
    ASSERT_NE(font->mDrawFont, nullptr);
    EXPECT_EQ(image.blits, 0);
    EXPECT_EQ(platform::gdi::counters().text_out, 0);
    EXPECT_EQ(platform::gdi::counters().live_objects, liveBefore + 1);
  }
}

TEST_F(SysFontTest, WidgetsWithoutAFontGetArialUnicodeSystemFonts) {
  Loom::ButtonWidget button(1, nullptr);
  button.mLabel = L"OK";
  button.Resize(0, 0, 60, 20);
  CoverageImage image(60, 20);
  Loom::Graphics g(&image);
  button.Draw(&g);
  auto* label = dynamic_cast<SysFont*>(button.mFont.get());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->mApp, app.get());
  LOGFONTA lf = Logical(label->mHFont);
  EXPECT_STREQ(lf.lfFaceName, "Arial Unicode MS");
  EXPECT_EQ(lf.lfHeight, -13);
  EXPECT_EQ(lf.lfCharSet, ANSI_CHARSET);
  EXPECT_GT(image.blits, 0);

  Loom::Dialog dialog(nullptr, nullptr, 1, true, L"Head", L"body", L"", 0);
  dialog.ComputeHeight(200);
  auto* header = dynamic_cast<SysFont*>(dialog.mHeaderFont.get());
  auto* lines = dynamic_cast<SysFont*>(dialog.mLinesFont.get());
  ASSERT_NE(header, nullptr);
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(Logical(header->mHFont).lfHeight, -19);  // 14 points
  EXPECT_EQ(Logical(lines->mHFont).lfHeight, -16);   // 12 points
  EXPECT_STREQ(Logical(lines->mHFont).lfFaceName, "Arial Unicode MS");

  Loom::EditWidget edit(2, nullptr);
  edit.Resize(0, 0, 60, 20);
  edit.Draw(&g);
  auto* field = dynamic_cast<SysFont*>(edit.mFont.get());
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(Logical(field->mHFont).lfHeight, -13);
}

}  // namespace
