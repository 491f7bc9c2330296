#pragma once
// The text layout of the drawing context (justified lines with colour codes, wrapped blocks and
// their height) as the widget layer reaches it. The text-drawing code installs it; until then
// nothing is drawn and every width and height is 0.
#include <memory>
#include <string>

#include "framework/media/color.h"

namespace Loom {

class Graphics;

class TextLayout {
public:
  virtual ~TextLayout() = default;

  // oldColor -1: the packed drawing colour.
  virtual int DrawJustifiedString(Graphics* g, const std::wstring& text, int x, int y, int width, int justification,
                                  bool draw, int offset, int length, int oldColor) = 0;
  virtual int DrawWrappedText(Graphics* g, const Rect& rect, const std::wstring& text, int lineSpacing,
                              int justification, int* maxWidth, int maxChars, int* lastWidth) = 0;
  virtual int GetWrappedTextHeight(Graphics* g, int width, const std::wstring& text, int lineSpacing,
                                   int* maxWidth) = 0;
};

void SetTextLayout(std::shared_ptr<TextLayout> layout);
TextLayout* GetTextLayout();

}  // namespace Loom
