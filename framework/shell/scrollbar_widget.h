#pragma once
// A scroll bar: value, maximum and page size, two arrow buttons, a draggable thumb and paging
// with auto-repeat, reported to a scroll listener.
#include "framework/shell/button_widget.h"

namespace Loom {

// The arrow button of a scroll bar. Arrow types: 0 and 2 take the axis from the horizontal flag
// and the direction from the id (0 up or left); 1 points up; 3 points left; 4 is horizontal with
// the direction from the id.
class ScrollbuttonWidget : public ButtonWidget {
public:
  ScrollbuttonWidget(int id, ButtonListener* listener, int arrowType);

  void Draw(Graphics* g) override;

  bool mHorizontal = false;
  int mArrowType;
};

class ScrollbarWidget : public Widget, public ButtonListener {
public:
  ScrollbarWidget(int id, ScrollListener* listener);
  ~ScrollbarWidget() override;

  virtual void HideWhenNotNeeded(bool hide);
  virtual void SetMaxValue(double maximum);
  virtual void SetPageSize(double pageSize);
  virtual void SetValue(double value);
  virtual void SetHorizontal(bool horizontal);
  virtual void LayoutParts(int x, int y, int width, int height);
  virtual bool IsAtEnd();
  virtual void ScrollToEnd();
  virtual void DrawThumb(Graphics* g, int x, int y, int width, int height);
  virtual int GetTrackSize();
  virtual int GetThumbSize();
  virtual int GetThumbPosition();
  virtual void ClampValue();
  virtual void SetThumbPosition(int pixel);
  // -1 before the thumb, 0 on it, 1 after it, along the bar.
  virtual int CompareWithThumb(int x, int y);

  void Update() override;
  void Draw(Graphics* g) override;
  void MouseDownButton(int x, int y, int button, int clickCount) override;
  void MouseUpButton(int x, int y, int button, int clickCount) override;
  void MouseDrag(int x, int y) override;
  void OnButtonDown(int id) override;
  void OnButtonHeld(int id) override;

  ScrollbuttonWidget* mUpButton;
  ScrollbuttonWidget* mDownButton;
  bool mHideWhenNotNeeded = false;
  int mId;
  double mValue = 0.0;
  double mMaxValue = 0.0;
  double mPageSize = 0.0;
  bool mHorizontal = false;
  bool mPressedOnThumb = false;
  int mMouseDownThumbPos = 0;
  int mMouseDownX = 0;
  int mMouseDownY = 0;
  int mUpdateMode = 0;  // paging: 0 none, 1 back, 2 forward
  int mUpdateAcc = 0;
  int mButtonAcc = 0;
  int mLastMouseX = 0;
  int mLastMouseY = 0;
  ScrollListener* mScrollListener;

private:
  void Step_(int buttonId);
};

}  // namespace Loom
