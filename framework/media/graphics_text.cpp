/*
 * Draws strings that may carry inline colour codes, either on one line or wrapped into a
 * rectangle. The one-line routine splits the text at each code, draws the piece before it in the
 * current colour, then changes mColor for what follows. The wrapping routine measures character by
 * character with kerned widths, chooses the breaks and hands each line to the one-line routine. A
 * colour change therefore carries over from line to line until the wrapper puts mColor back at its
 * end.
 */
#include <algorithm>
#include <cstdint>

#include "framework/media/font.h"
#include "framework/media/graphics.h"

namespace Loom {

namespace {

// A colour code is a caret and seven more characters.
constexpr int kCodeLength = 8;

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return 0;
}

// Sets red, green and blue from the code whose first character (after the caret) is at code.
void ApplyColorCode(const wchar_t* code, uint32_t oldColor, Color* color) {
  // The letter o is no hex digit, so this form cannot clash with a hex colour. The caller has
  // checked that the whole code fits, so six characters can be read; the seventh is skipped
  // unexamined.
  if (code[0] == L'o') {
    if (std::wstring(code, 6) == L"oldclr") {
      color->mRed = int((oldColor >> 16) & 0xFF);
      color->mGreen = int((oldColor >> 8) & 0xFF);
      color->mBlue = int(oldColor & 0xFF);
    } else {
      color->mRed = color->mGreen = color->mBlue = 0;
    }
    return;
  }
  // FF8000 gives 15 * 16 + 15 = 255, then 8 * 16 + 0 = 128, then 0. Alpha keeps its value.
  color->mRed = HexDigit(code[0]) * 16 + HexDigit(code[1]);
  color->mGreen = HexDigit(code[2]) * 16 + HexDigit(code[3]);
  color->mBlue = HexDigit(code[4]) * 16 + HexDigit(code[5]);
}

// Cuts count so that the characters end at maxChars.
int CutToMax(int start, int count, int maxChars) {
  // Start 40, count 20 and maximum 50 give 10. A start beyond the maximum gives a negative count,
  // so callers test the result before drawing.
  return (long long)start + count > maxChars ? maxChars - start : count;
}

}  // namespace

int Graphics::DrawJustifiedString(const std::wstring& text, int x, int y, int width, int justification, bool draw,
                                  int offset, int length, int oldColor) {
  Font* font = mFont.get();
  if (!font) return 0;
  if (oldColor == -1) oldColor = int(mColor.ToInt());
  // Centring and right alignment need the width first, so the text runs once with draw off, which
  // leaves mColor alone. With width 100 and 60 measured, 0 moves x by 20 and 1 moves it by 40.
  if (draw && (justification == 0 || justification == 1)) {
    const int measured = DrawJustifiedString(text, x, y, width, -1, false, offset, length, oldColor);
    x += justification == 0 ? (width - measured) / 2 : width - measured;
  }
  const long long size = (long long)text.size();
  const long long start = std::min<long long>(std::max(offset, 0), size);
  const long long end = length < 0 || start + length > size ? size : start + length;

  std::wstring segment;
  int advance = 0;
  long long i = start;
  while (i < end) {
    const wchar_t c = text[size_t(i)];
    if (c == L'^' && mColorMarkup) {
      if (i + 1 < end && text[size_t(i) + 1] == L'^') {
        segment += L'^';
        i += 2;
        continue;
      }
      // A code cut off by the end: nothing from here on counts.
      if (i > end - kCodeLength) break;
      // The pending piece has to go out before the code changes mColor, or it would take the new
      // colour.
      if (draw) {
        font->DrawString(this, x + advance, y, segment, mColor, mClipRect);
        ApplyColorCode(text.data() + i + 1, uint32_t(oldColor), &mColor);
      }
      advance += font->StringWidth(segment);
      segment.clear();
      i += kCodeLength;
      continue;
    }
    segment += c;
    ++i;
  }
  if (draw) font->DrawString(this, x + advance, y, segment, mColor, mClipRect);
  return advance + font->StringWidth(segment);
}

int Graphics::DrawWrappedText(const Rect& rect, const std::wstring& text, int lineSpacing, int justification,
                              int* maxWidth, int maxChars, int* lastWidth) {
  Font* font = mFont.get();
  if (!font) return 0;
  const Color savedColor = mColor;
  uint32_t packed = mColor.ToInt();
  // An opaque white would read as "no old colour".
  if ((packed >> 24) == 0xFF) packed &= 0x00FFFFFF;
  const int oldColor = int(packed);
  const int length = int(std::min<size_t>(text.size(), 0x7FFFFFFF));
  if (maxChars < 0) maxChars = length;
  int yOffset = font->GetAscent() - font->GetAscentPadding();
  if (lineSpacing == -1) lineSpacing = font->GetLineSpacing();

  // The first line continues one drawn before, at that x offset.
  int lineX = lastWidth ? *lastWidth : 0;
  int lineWidth = lineX;
  int lineStart = 0;
  int lastBreak = -1;
  wchar_t previous = 0;
  int widest = 0;
  wchar_t examined = 0;
  int i = 0;
  while (i < length) {
    wchar_t c = text[i];
    examined = c;
    int next = i;
    if (c == L'^' && mColorMarkup && i + 1 < length) {
      if (text[i + 1] == L'^') {
        next = i + 1;
      } else {
        // A colour code takes no room.
        i += kCodeLength;
        continue;
      }
    }
    if (c == L' ') {
      lastBreak = i;
    } else if (c == L'\n') {
      // Made too wide on purpose: a newline then wraps through the same branch as an overflow,
      // with itself as the break.
      lineWidth = rect.mWidth + 1;
      next = i + 1;
      lastBreak = i;
    }
    lineWidth += font->CharWidthKern(c, previous);
    if (lineWidth <= rect.mWidth) {
      previous = c;
      i = next + 1;
      continue;
    }

    int counted;
    if (lastBreak == -1) {
      // No space to break at: cut the word before the character that does not fit, keeping
      // at least one character on the line.
      if (next < lineStart + 1) next += 1;
      const int count = CutToMax(lineStart, next - lineStart, maxChars);
      if (count < 1) break;
      const int w = DrawJustifiedString(text, rect.mX + lineX, rect.mY + yOffset, rect.mWidth, justification, true,
                                        lineStart, count, oldColor);
      if (w < 0) break;
      if (maxWidth && w > *maxWidth) *maxWidth = w;
      if (lastWidth) *lastWidth = w;
      lineStart = next;
      counted = w;
    } else {
      // Lines outside the clip are only counted.
      const int lineY = Trunc(double(mTransY) + rect.mY + yOffset);
      // A baseline up to one line spacing below the clip still passes, since its glyphs reach
      // upwards.
      if (lineY >= mClipRect.mY && (long long)lineY < (long long)mClipRect.mY + mClipRect.mHeight + lineSpacing) {
        const int count = CutToMax(lineStart, lastBreak - lineStart, maxChars);
        if (count > 0)
          DrawJustifiedString(text, rect.mX + lineX, rect.mY + yOffset, rect.mWidth, justification, true, lineStart,
                              count, oldColor);
      }
      counted = lineX + lineWidth;
      if (counted < 0) break;
      lineStart = lastBreak + 1;
      // Spaces are dropped only after an overflow; those that follow a newline stay as
      // indentation.
      if (c != L'\n')
        while (lineStart < length && text[lineStart] == L' ') ++lineStart;
    }
    widest = std::max(widest, counted);
    yOffset += lineSpacing;
    lastBreak = -1;
    lineWidth = 0;
    previous = 0;
    lineX = 0;
    // Characters after the break are measured again, now from the start of their own line.
    i = lineStart;
  }

  if (lineStart < length) {
    const int count = CutToMax(lineStart, length - lineStart, maxChars);
    if (count >= 1) {
      const int w = DrawJustifiedString(text, rect.mX + lineX, rect.mY + yOffset, rect.mWidth, justification, true,
                                        lineStart, count, oldColor);
      if (w >= 0) {
        widest = std::max(widest, w);
        if (maxWidth && w > *maxWidth) *maxWidth = w;
        if (lastWidth) *lastWidth = w;
        yOffset += lineSpacing;
      }
    }
  } else if (examined == L'\n') {
    // Text that ends in a newline leaves an empty last line, which still takes up height.
    yOffset += lineSpacing;
    if (lastWidth) *lastWidth = 0;
  }
  mColor = savedColor;
  if (maxWidth) *maxWidth = widest;
  // yOffset is already one spacing past the last baseline. With first baseline 10, spacing 16,
  // descent 3 and two lines it is 42, giving 29.
  return yOffset + font->GetDescent() - lineSpacing;
}

int Graphics::GetWrappedTextHeight(int width, const std::wstring& text, int lineSpacing, int* maxWidth) {
  if (!mFont) return 0;
  // The same wrapping runs on a temporary context with no image, so this object's colour is not
  // involved.
  Graphics measure(nullptr);
  measure.SetFont(mFont);
  return measure.DrawWrappedText(Rect(0, 0, width, 0), text, lineSpacing, -1, maxWidth, -1, nullptr);
}

}  // namespace Loom
