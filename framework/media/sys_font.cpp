#include "framework/media/sys_font.h"

#include <climits>
#include <cstdint>
#include <memory>

#include "framework/media/font_data.h"
#include "framework/media/image_font.h"
#include "framework/media/memory_image.h"
#include "framework/shell/loom_app_base.h"
#include "win32/debug.h"

namespace Loom {

namespace {

// The glyph strip holds 1028 half-cells of the widest letter; 481 cells are used.
constexpr int kStripHalfCells = 1028;
constexpr wchar_t kFirstNarrowCode = 31;
constexpr wchar_t kFirstCyrillicCode = 0x0400;
// Cells before the first Cyrillic glyph: codes 31 to 255.
constexpr int kCyrillicFirstCell = 256 - kFirstNarrowCode;

}  // namespace

SysFont::SysFont(const std::string& face, int pointSize, bool bold, bool italic, bool underline) {
  Init(CurrentApp, face, pointSize, RUSSIAN_CHARSET, bold, italic, underline, false);
}

SysFont::SysFont(LoomAppBase* application, const std::string& face, int pointSize, int charset, bool bold,
                 bool italic, bool underline) {
  Init(application, face, pointSize, charset, bold, italic, underline, true);
}

SysFont::SysFont(const SysFont& other) : Font(other), mApp(other.mApp) {
  LOGFONTA logical{};
  GetObjectA(other.mHFont, sizeof(logical), &logical);
  TakeHandle_(CreateFontIndirectA(&logical));
}

SysFont::~SysFont() {
  DeleteObject(mHFont);
  delete mDrawFont;
}

HWND SysFont::Window_() const { return mApp ? mApp->GetMainWindow() : nullptr; }

void SysFont::TakeHandle_(HFONT font) {
  if (!font) {
    // Measuring and drawing still need a font; a stock one is never refused and never deleted.
    OutputDebugStringA("SysFont: GDI made no font, using the default GUI font\n");
    font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  }
  mHFont = font;
}

void SysFont::Init(LoomAppBase* application, const std::string& face, int pointSize, int charset, bool bold,
                   bool italic, bool underline, bool useScreenResolution) {
  mApp = application;
  const HWND window = Window_();
  HDC dc = GetDC(window);
  const int resolution = useScreenResolution ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  const int pixels = MulDiv(pointSize, resolution, 72);
  // A negative height asks for the character height, not the cell.
  TakeHandle_(CreateFontA(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, underline, FALSE, DWORD(charset),
                          OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                          face.c_str()));
  HGDIOBJ previous = SelectObject(dc, mHFont);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
  mAscent = metrics.tmAscent;
  mHeight = metrics.tmHeight;
}

int SysFont::StringWidth(const std::wstring& text) {
  const HWND window = Window_();
  HDC dc = GetDC(window);
  HGDIOBJ previous = SelectObject(dc, mHFont);
  RECT extent{0, 0, 0, 0};
  if (!text.empty()) DrawTextExW(dc, text.c_str(), int(text.size()), &extent, DT_CALCRECT | DT_NOPREFIX, nullptr);
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
  return extent.right;
}

void SysFont::DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color, const Rect& clip) {
  if (!mDrawFont) CreateImageFont();
  mDrawFont->DrawString(g, x, y, text, color, clip);
}

Font* SysFont::Clone() { return new SysFont(*this); }

// Every glyph is rendered white on black at (cell start + ox, oy) and later drawn with the offset
// (-ox, -oy) below the ascent, so it lands where GDI would put it for a text whose top-left is
// (x, y - ascent). The blue channel of the rendering is the coverage.
void SysFont::CreateImageFont() {
  const int w = CharWidth(L'W');
  const int h = mHeight;
  // Sizes no section can have are left unrendered rather than wrapped.
  const bool fits = w > 0 && h > 0 && (long long)kStripHalfCells * w <= INT_MAX / 2 && h <= INT_MAX / 4;
  const int cell = fits ? 2 * w : 0;
  const int ox = cell / 4;
  const int oy = h / 2;
  const int width = fits ? kStripHalfCells * w : 0;
  const int height = fits ? 2 * h : 0;

  // 32 bits per pixel, rows top-down.
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC dc = CreateCompatibleDC(nullptr);
  void* section = nullptr;
  // A font without a measurable 'W', or too big for a section, gets an image font without glyphs.
  HBITMAP bitmap = fits ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &section, nullptr, 0) : nullptr;
  const bool rendered = bitmap && section;

  auto* image = new MemoryImage(mApp);
  if (rendered) {
    HGDIOBJ previousBitmap = SelectObject(dc, bitmap);
    HGDIOBJ previousFont = SelectObject(dc, mHFont);
    HGDIOBJ previousBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, 0, 0, width, height);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, 0xFFFFFF);
    int x = ox;
    for (wchar_t code = kFirstNarrowCode; code <= 0xFF; ++code, x += cell) TextOutW(dc, x, oy, &code, 1);
    for (wchar_t code = kFirstCyrillicCode; code <= 0x04FF; ++code, x += cell) TextOutW(dc, x, oy, &code, 1);
    GdiFlush();
    SelectObject(dc, previousBrush);
    SelectObject(dc, previousFont);
    SelectObject(dc, previousBitmap);

    image->Create(width, height);
    uint32_t* bits = image->GetBits();
    const uint32_t* rows = static_cast<const uint32_t*>(section);
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; ++i) bits[i] = ((rows[i] & 0xFFu) << 24) | 0x00FFFFFFu;
    image->MarkBitsChanged();
  }
  if (bitmap) DeleteObject(bitmap);

  mDrawFont = new ImageFont(image);
  mDrawFont->mFontData->mApp = mApp;
  FontLayer& layer = mDrawFont->mFontData->mFontLayerList.front();
  layer.mAscent = mAscent;
  layer.mHeight = mHeight;
  if (rendered) {
    auto place = [&](wchar_t code, int cellIndex) {
      CharData* entry = layer.GetChar(code);
      entry->mImageRect = Rect(cellIndex * cell, 0, cell, height);
      entry->mOffsetX = -ox;
      entry->mOffsetY = -oy;
      entry->mWidth = CharWidth(code);
    };
    for (int k = 0; k < kCyrillicFirstCell; ++k) place(wchar_t(kFirstNarrowCode + k), k);
    for (int j = 0; j < FontLayer::kBlockSize; ++j) place(wchar_t(kFirstCyrillicCode + j), kCyrillicFirstCell + j);
  }
  mDrawFont->BuildActiveLayers();
  mDrawFont->mPrepared = true;
  DeleteDC(dc);
}

std::shared_ptr<Font> MakeSystemFont(const std::string& face, int size, int charset, bool bold, bool italic,
                                     bool underline) {
  return std::make_shared<SysFont>(CurrentApp, face, size, charset, bold, italic, underline);
}

}  // namespace Loom
