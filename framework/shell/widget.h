#pragma once
// The base of every visible element of the widget tree: visibility, enabling, the input state
// the widget manager keeps (focus, over, down), hit-test insets, tab neighbours and the input
// hooks the manager calls. Mouse coordinates handed to the hooks are local to the widget.
#include <string>
#include <vector>

#include "framework/media/color.h"
#include "framework/shell/widget_container.h"

namespace Loom {

class Image;

class Widget : public WidgetContainer {
public:
  Widget() = default;
  // A widget still in a tree takes itself out first.
  ~Widget() override;

  void Update() override;
  void EnsureActivated();
  void EnsureDeactivated();

  virtual void ZOrderChanged() {}
  virtual void SetVisible(bool visible);
  // The colour table: small indices whose meaning each widget class assigns.
  virtual void SetColorTableRGBA(const int rows[][4], int count);
  virtual void SetColorTableRGB(const int rows[][3], int count);
  // Grows the table with opaque black up to the index.
  virtual void SetColor(int index, const Color& color);
  virtual Color GetColorOr(int index, const Color& fallback);
  // Opaque black past the end of the table.
  virtual const Color& GetColor(int index);
  virtual void SetDisabled(bool disabled);
  virtual void ShowHandCursor(bool on);
  virtual void ResizeRect(const Rect& r) { Resize(r.mX, r.mY, r.mWidth, r.mHeight); }
  virtual void Resize(int x, int y, int width, int height);
  virtual void Move(int x, int y) { Resize(x, y, mWidth, mHeight); }
  virtual bool AcceptsFocus() { return mWantsFocus; }
  virtual void ForwardNotify(int a, int b) { Notify(a); }
  virtual void Notify(int a) {}
  virtual void GotFocus() { mHasFocus = true; }
  virtual void LostFocus() { mHasFocus = false; }
  virtual void KeyChar(wchar_t c) {}
  virtual void KeyDown(int key);
  virtual void KeyUp(int key) {}
  virtual void MouseEnter() {}
  virtual void MouseLeave() {}
  virtual void MouseMove(int x, int y) {}
  // Buttons: 0 left, 1 right, 2 middle.
  virtual void MouseDownButton(int x, int y, int button, int clickCount) {}
  virtual void MouseDown(int x, int y, int clickCount);
  virtual void MouseUpButton(int x, int y, int button, int clickCount) {}
  virtual void MouseUp(int x, int y, int clickCount);
  virtual void MouseUpXY(int x, int y) {}
  virtual void MouseDrag(int x, int y) {}
  virtual void MouseWheel(int delta) {}
  virtual bool HitTestPoint(int x, int y) { return true; }
  // Text in g's font: x centred in the widget, y the baseline. The result is the covered area.
  virtual Rect DrawCenteredTextShadowed(Graphics* g, int y, const std::wstring& text, const Color& textColor,
                                        const Color& shadowColor, const POINT& offset);
  virtual Rect DrawCenteredText(Graphics* g, int y, const std::wstring& text);
  // Through the drawing context's text operations, with colour codes read for the call.
  virtual int DrawJustifiedText(Graphics* g, const std::wstring& text, int x, int y, int width, int justification,
                                int draw = 1, int offset = 0, int length = -1);
  virtual int DrawWrappedText(Graphics* g, const Rect& rect, const std::wstring& text, int lineSpacing,
                              int justification);
  virtual int GetWrappedTextHeight(Graphics* g, int width, const std::wstring& text, int lineSpacing);
  virtual int CountDigits(int n);
  // The strip holds the digits 0 to 9 in equal cells side by side.
  virtual void DrawNumberFromDigitStrip(Graphics* g, int n, int x, int y, Image* strip, int spacing);
  // In the parent's coordinates.
  virtual bool Contains(int x, int y) const;
  virtual RECT GetInnerRect() const;
  virtual void Activate() {}
  virtual void Deactivate() {}

  bool mVisible = true;
  bool mMouseVisible = true;
  bool mDisabled = false;
  bool mHasFocus = false;
  bool mIsDown = false;
  bool mIsOver = false;
  bool mHasTransparencies = false;
  std::vector<Color> mColors;
  int mInsetLeft = 0;
  int mInsetTop = 0;
  int mInsetRight = 0;
  int mInsetBottom = 0;
  bool mHandCursor = false;
  bool mWantsFocus = false;
  Widget* mTabPrev = nullptr;
  Widget* mTabNext = nullptr;
  bool mActivated = false;

protected:
  // The application's cursor: 0 arrow, 1 hand, 2 dragging hand. Nothing while detached.
  void SetAppCursorKind_(int kind);
};

}  // namespace Loom
