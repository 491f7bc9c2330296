/*
 * Turns clicks, drags and held arrow buttons into one scroll value and draws the bar that shows
 * it. Paging, dragging, stepping and jumping to the end go through SetValue, which clamps through
 * ClampValue, tells the listener and marks the bar dirty. Track, thumb size and thumb position are
 * computed on demand from the laid-out size, the maximum and the page size, and drawing and hit
 * testing share those results. A held press beside the thumb lives in mUpdateMode, which
 * MouseDownButton sets, Update acts on and MouseUpButton clears.
 */
#include "framework/shell/scrollbar_widget.h"

#include <algorithm>

#include "framework/media/graphics.h"

namespace Loom {

namespace {

const Color kScrollbarFace(212, 212, 212);
const Color kScrollbarShade(132, 132, 132);
const Color kScrollbarLight(255, 255, 255);
const Color kScrollbarDark(0, 0, 0);

void FillScrollbarRect(Graphics* g, const Color& c, int x, int y, int w, int h) {
  g->SetColor(c);
  g->FillRect(x, y, w, h);
}

// The raised look shared by the arrow buttons and the thumb.
void ScrollbarRaisedBevel(Graphics* g, int x, int y, int w, int h) {
  FillScrollbarRect(g, kScrollbarLight, x + 1, y + 1, w - 2, 1);
  FillScrollbarRect(g, kScrollbarLight, x + 1, y + 1, 1, h - 2);
  FillScrollbarRect(g, kScrollbarDark, x, y + h - 1, w, 1);
  FillScrollbarRect(g, kScrollbarDark, x + w - 1, y, 1, h);
  // The shade lines come last, so they win the two corner pixels where they cross the light ones.
  FillScrollbarRect(g, kScrollbarShade, x + 1, y + h - 2, w - 2, 1);
  FillScrollbarRect(g, kScrollbarShade, x + w - 2, y + 1, 1, h - 2);
}

}  // namespace

ScrollbuttonWidget::ScrollbuttonWidget(int id, ButtonListener* listener, int arrowType)
    : ButtonWidget(id, listener), mArrowType(arrowType) {}

void ScrollbuttonWidget::Draw(Graphics* g) {
  const bool pressed = IsPressedOver();
  FillScrollbarRect(g, kScrollbarFace, 0, 0, mWidth, mHeight);
  if (pressed) {
    g->SetColor(kScrollbarShade);
    g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
  } else {
    ScrollbarRaisedBevel(g, 0, 0, mWidth, mHeight);
  }
  g->SetColor(mDisabled ? kScrollbarShade : kScrollbarDark);
  const bool vertical = !mHorizontal && mArrowType != 3 && mArrowType != 4;
  const bool forward = mId != 0 && mArrowType != (vertical ? 1 : 3);
  const int s = pressed ? 0 : 1;
  const int p = pressed ? 1 : 0;
  // Four lines of 1, 3, 5 and 7 pixels build the arrow, the single pixel being its tip. In a 16 by
  // 16 up button that is not pressed they fill rows 6 to 9, the last from column 4 to 10; pressing
  // moves the arrow one pixel right and down.
  for (int k = 0; k < 4; ++k) {
    if (vertical) {
      const int y = forward ? (mHeight - 4) / 2 + p - k + 3 : (mHeight - 4) / 2 + p + k;
      g->FillRect(mWidth / 2 - k - s, y, 2 * k + 1, 1);
    } else {
      const int x = forward ? (mWidth - 4) / 2 + p - k + 3 : (mWidth - 4) / 2 + p + k;
      g->FillRect(x, mHeight / 2 - k - s, 1, 2 * k + 1);
    }
  }
}

ScrollbarWidget::ScrollbarWidget(int id, ScrollListener* listener) : mId(id), mScrollListener(listener) {
  mDisabled = true;
  mUpButton = new ScrollbuttonWidget(0, this, 0);
  mDownButton = new ScrollbuttonWidget(1, this, 0);
  mUpButton->SetDisabled(true);
  mDownButton->SetDisabled(true);
  AddWidget(mUpButton);
  AddWidget(mDownButton);
}

ScrollbarWidget::~ScrollbarWidget() { RemoveAllWidgets(true, false); }

void ScrollbarWidget::HideWhenNotNeeded(bool hide) {
  mHideWhenNotNeeded = hide;
  // Turning this off leaves the present visibility alone; turning it on hides the bar until a
  // later ClampValue finds something to scroll.
  if (!hide) return;
  SetVisible(false);
  mUpButton->SetVisible(false);
  mDownButton->SetVisible(false);
}

void ScrollbarWidget::SetMaxValue(double maximum) {
  mMaxValue = maximum;
  ClampValue();
  MarkDirty();
}

void ScrollbarWidget::SetPageSize(double pageSize) {
  mPageSize = pageSize;
  ClampValue();
  MarkDirty();
}

void ScrollbarWidget::SetValue(double value) {
  mValue = value;
  ClampValue();
  if (mScrollListener) mScrollListener->OnScrolled(mId, mValue);
  MarkDirty();
}

void ScrollbarWidget::ClampValue() {
  const double old = mValue;
  // The lower bound is applied last, so a page larger than the maximum gives 0. With maximum 100
  // and page 30, a value of 90 becomes 70; with maximum 10 and page 30, the limit of -20 is raised
  // to 0.
  mValue = std::max(std::min(mValue, mMaxValue - mPageSize), 0.0);
  const bool enabled = mMaxValue > mPageSize;
  SetDisabled(!enabled);
  mUpButton->SetDisabled(!enabled);
  mDownButton->SetDisabled(!enabled);
  if (mHideWhenNotNeeded) {
    SetVisible(enabled);
    mUpButton->SetVisible(enabled);
    mDownButton->SetVisible(enabled);
  }
  if (mValue != old && mScrollListener) mScrollListener->OnScrolled(mId, mValue);
}

void ScrollbarWidget::SetHorizontal(bool horizontal) {
  mHorizontal = horizontal;
  mUpButton->mHorizontal = horizontal;
  mDownButton->mHorizontal = horizontal;
}

// Needs the orientation set first, since it picks the layout. The buttons are squares as wide as
// the bar is thick, so the up button's width serves as the track's offset in both directions: a
// bar 16 wide and 200 high leaves a track of 168.
void ScrollbarWidget::LayoutParts(int x, int y, int width, int height) {
  Resize(x, y, width, height);
  if (mHorizontal) {
    mUpButton->Resize(0, 0, height, height);
    mDownButton->Resize(width - height, 0, height, height);
  } else {
    mUpButton->Resize(0, 0, width, width);
    mDownButton->Resize(0, height - width, width, width);
  }
}

bool ScrollbarWidget::IsAtEnd() { return mMaxValue - mPageSize - mValue <= 1; }

void ScrollbarWidget::ScrollToEnd() {
  mValue = mMaxValue - mPageSize;
  ClampValue();
  SetValue(mValue);
}

int ScrollbarWidget::GetTrackSize() { return (mHorizontal ? mWidth : mHeight) - 2 * mUpButton->mWidth; }

int ScrollbarWidget::GetThumbSize() {
  if (mMaxValue < mPageSize) return 0;
  // Nothing to scroll through: the thumb fills the track.
  if (mMaxValue <= 0) return std::max(GetTrackSize(), 8);
  // Rounded, and at least 8 pixels so that there is something to grab: a track of 168 with page 30
  // of 100 gives 50.4, hence 50.
  return std::max(Graphics::Trunc(GetTrackSize() * mPageSize / mMaxValue + 0.5), 8);
}

int ScrollbarWidget::GetThumbPosition() {
  if (mMaxValue <= mPageSize) return mUpButton->mWidth;
  // Value 35 of a possible 70 puts a 50 pixel thumb 59 pixels into a 168 pixel track, at 75 behind
  // a 16 pixel button. SetThumbPosition runs the same proportion backwards.
  return Graphics::Trunc((GetTrackSize() - GetThumbSize()) * mValue / (mMaxValue - mPageSize) + 0.5) +
         mUpButton->mWidth;
}

void ScrollbarWidget::SetThumbPosition(int pixel) {
  const int room = GetTrackSize() - GetThumbSize();
  if (room == 0) return;
  SetValue((mMaxValue - mPageSize) * (pixel - mUpButton->mWidth) / room);
}

int ScrollbarWidget::CompareWithThumb(int x, int y) {
  const int along = mHorizontal ? x : y;
  const int position = GetThumbPosition();
  if (along < position) return -1;
  if (along >= position + GetThumbSize()) return 1;
  return 0;
}

void ScrollbarWidget::MouseDownButton(int x, int y, int button, int clickCount) {
  if (!mDisabled) {
    switch (CompareWithThumb(x, y)) {
      case -1:
        SetValue(mValue - mPageSize);
        mUpdateMode = 1;
        mUpdateAcc = 0;
        break;
      case 0:
        mPressedOnThumb = true;
        mMouseDownThumbPos = GetThumbPosition();
        mMouseDownX = x;
        mMouseDownY = y;
        break;
      default:
        SetValue(mValue + mPageSize);
        mUpdateMode = 2;
        mUpdateAcc = 0;
        break;
    }
  }
  mLastMouseX = x;
  mLastMouseY = y;
}

void ScrollbarWidget::MouseDrag(int x, int y) {
  // Measured from the press and not from the last drag event, so rounding and clamping do not add
  // up and the thumb meets the pointer again after an overshoot.
  if (mPressedOnThumb) SetThumbPosition(mMouseDownThumbPos + (mHorizontal ? x - mMouseDownX : y - mMouseDownY));
  mLastMouseX = x;
  mLastMouseY = y;
}

void ScrollbarWidget::MouseUpButton(int x, int y, int button, int clickCount) {
  mUpdateMode = 0;
  mPressedOnThumb = false;
  MarkDirty();
}

void ScrollbarWidget::Update() {
  Widget::Update();
  if (mUpdateMode == 0) return;
  const int toward = mUpdateMode == 1 ? -1 : 1;
  // Paging goes on only while the pointer lies beyond the thumb on the pressed side; once the
  // thumb arrives there it ends until a new press.
  if (CompareWithThumb(mLastMouseX, mLastMouseY) == toward) {
    // The first repeat after 25 updates, then one every 5.
    if (++mUpdateAcc == 25) {
      SetValue(mValue + toward * mPageSize);
      mUpdateAcc = 20;
    }
  } else {
    mUpdateMode = 0;
    MarkDirty();
  }
}

void ScrollbarWidget::DrawThumb(Graphics* g, int x, int y, int w, int h) {
  FillScrollbarRect(g, kScrollbarFace, x, y, w, h);
  ScrollbarRaisedBevel(g, x, y, w, h);
}

void ScrollbarWidget::Draw(Graphics* g) {
  const int start = mUpButton->mWidth;
  const int end = start + GetTrackSize();
  const int position = GetThumbPosition();
  const int size = GetThumbSize();
  const Color paging(48, 48, 48), idle(232, 232, 232);
  const int breadth = mHorizontal ? mHeight : mWidth;
  auto part = [&](const Color& c, int from, int to) {
    if (mHorizontal)
      FillScrollbarRect(g, c, from, 0, to - from, breadth);
    else
      FillScrollbarRect(g, c, 0, from, breadth, to - from);
  };
  part(mUpdateMode == 1 ? paging : idle, start, position);
  part(mUpdateMode == 2 ? paging : idle, position + size, end);
  if (size > 0) {
    if (mHorizontal)
      DrawThumb(g, position, 0, size, breadth);
    else
      DrawThumb(g, 0, position, breadth, size);
  }
}

void ScrollbarWidget::Step_(int buttonId) { SetValue(mValue + (buttonId == 1 ? 1 : -1)); }

void ScrollbarWidget::OnButtonDown(int id) {
  mButtonAcc = 0;
  Step_(id);
}

void ScrollbarWidget::OnButtonHeld(int id) {
  if (++mButtonAcc == 25) {
    Step_(id);
    // Going back to 24 makes each further held call a step, after a first wait of 25.
    mButtonAcc = 24;
  }
}

}  // namespace Loom
