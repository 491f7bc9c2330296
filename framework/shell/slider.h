#pragma once
// A value from 0 to 1 set by dragging a thumb along a track drawn from three cells.
#include <memory>

#include "framework/shell/listeners.h"
#include "framework/shell/widget.h"

namespace Loom {

class Slider : public Widget {
public:
  Slider(const std::shared_ptr<Image>& track, const std::shared_ptr<Image>& thumb, int id, SliderListener* listener);

  // Clamped to 0 .. 1; the listener is not told.
  virtual void SetValue(double value);
  // Answers true: this widget is a slider.
  virtual bool IsSlider() { return true; }

  void Draw(Graphics* g) override;
  void MouseDown(int x, int y, int clickCount) override;
  void MouseDrag(int x, int y) override;
  void MouseUpXY(int x, int y) override;
  void MouseMove(int x, int y) override;
  void MouseLeave() override;

  SliderListener* mSliderListener;
  double mValue = 0.0;
  int mId;
  std::shared_ptr<Image> mTrackImage;
  std::shared_ptr<Image> mThumbImage;
  bool mDragging = false;
  int mRelX = 0;
  int mRelY = 0;
  bool mHorizontal = true;

private:
  int ThumbWidth_() const;
  int ThumbHeight_() const;
  // The thumb's start along the slider and whether the point lies on it.
  bool OnThumb_(int x, int y, int* start) const;
};

}  // namespace Loom
