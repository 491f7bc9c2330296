/*
 * Maps a value between 0 and 1 to a thumb position along the track and back. A press on the thumb
 * starts a drag that reports each change to the listener; a press beside it jumps to that place
 * without starting a drag, and the release reports the value in either case. Hit testing and
 * drawing place the thumb by the same formula, so both must change together.
 */
#include "framework/shell/slider.h"

#include <algorithm>

#include "framework/media/graphics.h"

namespace Loom {

Slider::Slider(const std::shared_ptr<Image>& track, const std::shared_ptr<Image>& thumb, int id,
               SliderListener* listener)
    : mSliderListener(listener), mId(id), mTrackImage(track), mThumbImage(thumb) {}

int Slider::ThumbWidth_() const { return mThumbImage ? mThumbImage->GetWidth() : 0; }
int Slider::ThumbHeight_() const { return mThumbImage ? mThumbImage->GetHeight() : 0; }

void Slider::SetValue(double value) {
  mValue = std::clamp(value, 0.0, 1.0);
  MarkDirtyDeep();
}

// Only the coordinate along the slider counts. Without a thumb image the size is 0, so no point is
// on it and no drag can begin.
bool Slider::OnThumb_(int x, int y, int* start) const {
  const int size = mHorizontal ? ThumbWidth_() : ThumbHeight_();
  const int length = mHorizontal ? mWidth : mHeight;
  const int at = mHorizontal ? x : y;
  *start = Graphics::Trunc((length - size) * mValue);
  return at >= *start && at < *start + size;
}

void Slider::MouseDown(int x, int y, int clickCount) {
  int start = 0;
  if (OnThumb_(x, y, &start)) {
    SetAppCursorKind_(2);
    (mHorizontal ? mRelX : mRelY) = (mHorizontal ? x : y) - start;
    mDragging = true;
    return;
  }
  // An empty slider has no place to jump to.
  const int length = mHorizontal ? mWidth : mHeight;
  if (length != 0) SetValue(double(mHorizontal ? x : y) / length);
}

void Slider::MouseDrag(int x, int y) {
  if (!mDragging) return;
  const int room = mHorizontal ? mWidth - ThumbWidth_() : mHeight - ThumbHeight_();
  if (room == 0) return;
  // Taking off the grab offset keeps the thumb from jumping under the pointer: a 20 pixel thumb on
  // a 200 pixel slider, gripped 5 pixels in, reaches 90 of 180, or 0.5, with the pointer at 95.
  const int along = mHorizontal ? x - mRelX : y - mRelY;
  const double value = std::clamp(double(along) / room, 0.0, 1.0);
  if (value == mValue) return;
  mValue = value;
  if (mSliderListener) mSliderListener->OnSliderValue(mId, mValue);
  MarkDirtyDeep();
}

void Slider::MouseUpXY(int x, int y) {
  mDragging = false;
  SetAppCursorKind_(0);
  if (mSliderListener) mSliderListener->OnSliderValue(mId, mValue);
}

void Slider::MouseMove(int x, int y) {
  int start = 0;
  SetAppCursorKind_(OnThumb_(x, y, &start) ? 2 : 0);
}

void Slider::MouseLeave() {
  if (!mDragging) SetAppCursorKind_(0);
}

void Slider::Draw(Graphics* g) {
  if (mTrackImage) {
    Image* track = mTrackImage.get();
    if (mHorizontal) {
      const int cw = track->GetWidth() / 3, ch = track->GetHeight();
      const int ty = (mHeight - ch) / 2;
      g->DrawImage(track, 0, ty, Rect(0, 0, cw, ch));
      if (cw > 0) {
        Graphics middle(*g);
        // The clip cuts the last middle cell where the end cell begins: with cells of 10 on a
        // width of 45, tiles start at 10, 20 and 30 and stop at 35.
        middle.SetClipRect(cw, ty, mWidth - 2 * cw, ch);
        for (int k = 1; k <= (mWidth - cw - 1) / cw; ++k) middle.DrawImage(track, cw * k, ty, Rect(cw, 0, cw, ch));
      }
      g->DrawImage(track, mWidth - cw, ty, Rect(2 * cw, 0, cw, ch));
    } else {
      const int cw = track->GetWidth(), ch = track->GetHeight() / 3;
      g->DrawImage(track, 0, 0, Rect(0, 0, cw, ch));
      if (ch > 0) {
        Graphics middle(*g);
        middle.SetClipRect(0, ch, cw, mHeight - 2 * ch);
        for (int k = 1; k <= (mHeight - ch - 1) / ch; ++k) middle.DrawImage(track, 0, ch * k, Rect(0, ch, cw, ch));
      }
      g->DrawImage(track, 0, mHeight - ch, Rect(0, 2 * ch, cw, ch));
    }
  }
  if (!mThumbImage) return;
  if (mHorizontal)
    g->DrawImage(mThumbImage.get(), Graphics::Trunc((mWidth - ThumbWidth_()) * mValue), (mHeight - ThumbHeight_()) / 2);
  else
    g->DrawImage(mThumbImage.get(), (mWidth - ThumbWidth_()) / 2, Graphics::Trunc((mHeight - ThumbHeight_()) * mValue));
}

}  // namespace Loom
