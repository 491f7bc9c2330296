/*
 * Supplies the default behaviour of a visible tree element: state changes, input defaults, a
 * colour table, and text and digit drawing. Changes to visibility, rectangle or enabling return
 * early when nothing differs; otherwise they mark the area dirty through the parent chain and,
 * when attached, have the manager bring its mouse state up to date. Mouse presses and releases
 * arrive with the button folded into the click count and are split here before the per-button
 * hooks run.
 */
#include "framework/shell/widget.h"

#include <algorithm>
#include <cstdlib>

#include "framework/media/font.h"
#include "framework/media/graphics.h"

#include "framework/shell/loom_app_base.h"
#include "framework/shell/widget_manager.h"

namespace Loom {

// By now any subclass part is gone, so the OnDetached call that RemoveWidget makes on this object
// reaches the base version, not a subclass override.
Widget::~Widget() {
  if (mParent) mParent->RemoveWidget(this);
}

void Widget::Update() {
  EnsureActivated();
  ++mUpdateCount;
}

void Widget::EnsureActivated() {
  if (!mActivated) {
    // Set before the call, so an Activate override that comes back here does not run twice.
    mActivated = true;
    Activate();
  }
  // Direct children get Activate on every call, whatever their own mActivated says, so overrides
  // must tolerate repeats.
  for (Widget* child : mChildren) child->Activate();
}

void Widget::EnsureDeactivated() {
  if (mActivated) {
    mActivated = false;
    Deactivate();
  }
  for (Widget* child : mChildren) child->Deactivate();
}

void Widget::SetVisible(bool visible) {
  if (visible == mVisible) return;
  mVisible = visible;
  // A hidden widget uncovers what lies behind it, so hiding needs the deep marking, which also
  // reaches siblings below.
  if (visible) MarkDirty();
  else MarkDirtyDeep();
  if (mManager) mManager->RefreshMouseOver();
}

void Widget::Resize(int x, int y, int width, int height) {
  if (x == mX && y == mY && width == mWidth && height == mHeight) return;
  // Must run before the fields change: the overlap tests read them, and the area being left has to
  // be repainted.
  MarkDirtyDeep();
  mX = x;
  mY = y;
  mWidth = width;
  mHeight = height;
  MarkDirty();
  if (mManager) mManager->RefreshMouseOver();
}

void Widget::SetDisabled(bool disabled) {
  if (disabled == mDisabled) return;
  mDisabled = disabled;
  if (disabled && mManager) mManager->ForgetWidget(this);
  MarkDirty();
  if (!disabled && mManager) {
    // The manager's last mouse position is in its own coordinates: the widget's parent's only
    // for a top-level widget, so compare in absolute terms.
    const POINT at = GetAbsolutePosition();
    // Replays the last position if it falls inside, so the manager need not wait for the mouse to
    // move. At x 100 with width 20, positions 100 to 119 count.
    const int x = mManager->mLastMouseX;
    const int y = mManager->mLastMouseY;
    if (x >= at.x && y >= at.y && x < at.x + mWidth && y < at.y + mHeight) mManager->MouseMoveTo(x, y);
  }
}

void Widget::ShowHandCursor(bool on) { SetAppCursorKind_(on ? 1 : 0); }

void Widget::SetAppCursorKind_(int kind) {
  if (mManager && mManager->GetApp()) mManager->GetApp()->SetCursorKind(kind);
}

void Widget::KeyDown(int key) {
  // Win32 virtual keys: 9 is Tab, 16 is Shift. A subclass that overrides KeyDown keeps tab
  // traversal only by calling this version.
  if (key != 9 || !mManager) return;
  Widget* target = mManager->mKeyDown[16] ? mTabPrev : mTabNext;
  if (target) mManager->SetFocus(target);
}

namespace {

// Decodes the combined click count: 3 means one middle click, a negative value the right button,
// the rest the left. So -2 gives button 1 with count 2, and 2 gives button 0 with count 2.
void ButtonOf(int clickCount, int* button, int* count) {
  if (clickCount == 3) {
    *button = 2;
    *count = 1;
  } else if (clickCount < 0) {
    *button = 1;
    *count = -clickCount;
  } else {
    *button = 0;
    *count = clickCount;
  }
}

}  // namespace

void Widget::MouseDown(int x, int y, int clickCount) {
  int button;
  int count;
  ButtonOf(clickCount, &button, &count);
  MouseDownButton(x, y, button, count);
}

void Widget::MouseUp(int x, int y, int clickCount) {
  // The button-independent hook runs before the per-button one.
  MouseUpXY(x, y);
  int button;
  int count;
  ButtonOf(clickCount, &button, &count);
  MouseUpButton(x, y, button, count);
}

bool Widget::Contains(int x, int y) const { return x >= mX && x < mX + mWidth && y >= mY && y < mY + mHeight; }

// In the parent's coordinates, like Contains. FindWidgetAt tests against this rectangle, so a
// negative inset enlarges the area that takes the mouse.
RECT Widget::GetInnerRect() const {
  return RECT{mX + mInsetLeft, mY + mInsetTop, mX + mWidth - mInsetRight, mY + mHeight - mInsetBottom};
}

void Widget::SetColorTableRGBA(const int rows[][4], int count) {
  mColors.clear();
  for (int i = 0; i < count; ++i) SetColor(i, Color(rows[i][0], rows[i][1], rows[i][2], rows[i][3]));
  // Needed for a count of 0, where SetColor never runs to mark the change.
  MarkDirty();
}

void Widget::SetColorTableRGB(const int rows[][3], int count) {
  mColors.clear();
  for (int i = 0; i < count; ++i) SetColor(i, Color(rows[i][0], rows[i][1], rows[i][2]));
  MarkDirty();
}

void Widget::SetColor(int index, const Color& color) {
  if (index < 0) return;
  // Setting index 5 in a table of two makes six entries, with 2 to 4 black.
  if (size_t(index) >= mColors.size()) mColors.resize(size_t(index) + 1, Color(0, 0, 0, 255));
  mColors[index] = color;
  MarkDirty();
}

Color Widget::GetColorOr(int index, const Color& fallback) {
  return index >= 0 && size_t(index) < mColors.size() ? mColors[index] : fallback;
}

// The reference may point into mColors, so it does not survive a SetColor that grows the table.
const Color& Widget::GetColor(int index) {
  static const Color black(0, 0, 0, 255);
  return index >= 0 && size_t(index) < mColors.size() ? mColors[index] : black;
}

Rect Widget::DrawCenteredText(Graphics* g, int y, const std::wstring& text) {
  Font* font = g->GetFontRef().get();
  if (!font) return Rect();
  const int w = font->StringWidth(text);
  // Negative when the text is wider than the widget, so it then overhangs equally on both sides.
  const int x = (mWidth - w) / 2;
  g->DrawString(text, x, y);
  return Rect(x, y - font->GetAscent(), w, font->GetHeight());
}

Rect Widget::DrawCenteredTextShadowed(Graphics* g, int y, const std::wstring& text, const Color& textColor,
                                      const Color& shadowColor, const POINT& offset) {
  Font* font = g->GetFontRef().get();
  if (!font) return Rect();
  const int w = font->StringWidth(text);
  const int x = (mWidth - w) / 2;
  g->SetColor(shadowColor);
  g->DrawString(text, x + offset.x, y + offset.y);
  g->SetColor(textColor);
  g->DrawString(text, x, y);
  // The union of text and shadow. Offset (-2, 3) moves the left edge 2 left, widens by 2, keeps
  // the top and adds 3 to the height.
  return Rect(x + std::min<int>(offset.x, 0), y - font->GetAscent() + std::min<int>(offset.y, 0),
              w + std::abs(int(offset.x)), font->GetHeight() + std::abs(int(offset.y)));
}

namespace {

// Turns colour codes on for one call and puts the switch back.
class MarkupOn {
public:
  explicit MarkupOn(Graphics* g) : g_(g), old_(g->GetColorMarkup()) { g->SetColorMarkup(true); }
  ~MarkupOn() { g_->SetColorMarkup(old_); }

private:
  Graphics* g_;
  bool old_;
};

}  // namespace

int Widget::DrawJustifiedText(Graphics* g, const std::wstring& text, int x, int y, int width, int justification,
                              int draw, int offset, int length) {
  MarkupOn markup(g);
  return g->DrawJustifiedString(text, x, y, width, justification, draw != 0, offset, length, -1);
}

int Widget::DrawWrappedText(Graphics* g, const Rect& rect, const std::wstring& text, int lineSpacing,
                            int justification) {
  MarkupOn markup(g);
  return g->DrawWrappedText(rect, text, lineSpacing, justification, nullptr, -1, nullptr);
}

int Widget::GetWrappedTextHeight(Graphics* g, int width, const std::wstring& text, int lineSpacing) {
  return g->GetWrappedTextHeight(width, text, lineSpacing, nullptr);
}

int Widget::CountDigits(int n) {
  int digits = 1;
  // The 64-bit power can pass the largest int without overflowing, which ends the loop. For 345 it
  // counts 10 and 100, giving 3.
  for (long long power = 10; power <= n; power *= 10) ++digits;
  return digits;
}

void Widget::DrawNumberFromDigitStrip(Graphics* g, int n, int x, int y, Image* strip, int spacing) {
  if (!strip) return;
  const int cell = strip->GetWidth() / 10;
  // Becomes the first power of ten above n; each round divides it before use. For 305 it starts at
  // 1000, and 100, 10 and 1 yield the digits 3, 0 and 5.
  long long divisor = 10;
  while (divisor <= n) divisor *= 10;
  int offset = 0;
  for (int i = CountDigits(n); i > 0; --i) {
    divisor /= 10;
    const int digit = int((n / divisor) % 10);
    Graphics clone(*g);
    // The clip is one cell wide and the strip slides left beneath it: with 12-pixel cells, digit 3
    // draws the strip 36 pixels left of the window.
    clone.SetClipRect(x + offset, y, cell, strip->GetHeight());
    clone.DrawImage(strip, x + offset - cell * digit, y);
    offset += cell + spacing;
  }
}

}  // namespace Loom
