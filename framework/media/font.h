#pragma once
// The abstract font: vertical metrics, width measurement and drawing of wide text through a
// drawing context. Concrete fonts fill the metrics and override the measuring and drawing.
#include <memory>
#include <string>

#include "framework/media/color.h"

namespace Loom {

class Graphics;

class Font {
public:
  virtual ~Font() = default;

  virtual int GetMemorySize() { return 20; }
  virtual int GetAscent() { return mAscent; }
  virtual int GetAscentPadding() { return mAscentPadding; }
  virtual int GetDescent() { return mHeight - mAscent; }
  virtual int GetHeight() { return mHeight; }
  virtual int GetLineSpacingOffset() { return mLineSpacingOffset; }
  virtual int GetLineSpacing() { return mHeight + mLineSpacingOffset; }
  virtual int StringWidth(const std::wstring& text) { return 0; }
  virtual int CharWidth(wchar_t ch) { return StringWidth(std::wstring(1, ch)); }
  virtual int CharWidthKern(wchar_t ch, wchar_t previous) { return CharWidth(ch); }
  // x is the left edge of the first character, y the baseline.
  virtual void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color, const Rect& clip) {}
  virtual Font* Clone() = 0;

  int mAscent = 0;
  int mAscentPadding = 0;
  int mHeight = 0;
  int mLineSpacingOffset = 0;
};

// A system font (SysFont) on the current application at the screen's resolution: face, size in
// points, character set, bold, italic, underline.
std::shared_ptr<Font> MakeSystemFont(const std::string& face, int size, int charset = 0, bool bold = false,
                                     bool italic = false, bool underline = false);

}  // namespace Loom
