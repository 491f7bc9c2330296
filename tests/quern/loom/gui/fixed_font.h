#pragma once
// A font whose characters are all the same width, with kerning only where a test asks for it,
// that writes each DrawString call to a log.
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/media/font.h"
#include "framework/media/graphics.h"
#include "platform/text.h"

namespace test_support {

class FixedFont : public Loom::Font {
 public:
  explicit FixedFont(int char_width = 10, int height = 12, int ascent = 9, int line_spacing_offset = 0)
      : char_width_(char_width) {
    mHeight = height;
    mAscent = ascent;
    mLineSpacingOffset = line_spacing_offset;
  }

  int StringWidth(const std::wstring& text) override { return char_width_ * int(text.size()); }
  int CharWidthKern(wchar_t ch, wchar_t previous) override {
    auto it = kerning.find({previous, ch});
    return CharWidth(ch) + (it == kerning.end() ? 0 : it->second);
  }
  // "x,y 'text' r,g,b,a clip x,y,w,h"
  void DrawString(Loom::Graphics* g, int x, int y, const std::wstring& text, const Loom::Color& color,
                  const Loom::Rect& clip) override {
    std::ostringstream s;
    s << x << "," << y << " '" << platform::wide_to_utf8(text) << "' " << color.mRed << "," << color.mGreen << ","
      << color.mBlue << "," << color.mAlpha << " clip " << clip.mX << "," << clip.mY << "," << clip.mWidth << ","
      << clip.mHeight;
    draws.push_back(s.str());
  }
  Loom::Font* Clone() override { return new FixedFont(*this); }

  // Extra width of the second character after the first.
  std::map<std::pair<wchar_t, wchar_t>, int> kerning;
  std::vector<std::string> draws;

 private:
  int char_width_;
};

}  // namespace test_support
