#pragma once
// An image or bevelled button with a label, an over look that can fade in and out, and a
// listener told of presses, clicks, holding and the mouse entering and leaving.
#include <memory>
#include <string>

#include "framework/shell/listeners.h"
#include "framework/shell/widget.h"

namespace Loom {

class Font;

class ButtonWidget : public Widget {
public:
  enum ColorIndex : int {
    kLabel = 0,
    kLabelOver = 1,
    kDarkBevel = 2,
    kLightBevel = 3,
    kMediumBevel = 4,
    kBackground = 5,
  };

  ButtonWidget(int id, ButtonListener* listener);
  ~ButtonWidget() override;

  void Update() override;
  void Draw(Graphics* g) override;
  void SetDisabled(bool disabled) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseMove(int x, int y) override;
  void MouseDownButton(int x, int y, int button, int clickCount) override;
  void MouseUpButton(int x, int y, int button, int clickCount) override;

  // A source rectangle with a width selects that part of the button image instead of image.
  virtual void DrawStateImage(Graphics* g, const std::shared_ptr<Image>& image, const Rect& source, int x, int y);
  virtual void SetFont(const std::shared_ptr<Font>& font) { mFont = font; }
  virtual bool IsPressedOver() { return mIsDown && mIsOver && !mDisabled; }

  int mId;
  std::wstring mLabel;
  int mLabelJustify = 0;  // 0 centred, 1 right, other left
  std::shared_ptr<Font> mFont;
  std::shared_ptr<Image> mButtonImage;
  std::shared_ptr<Image> mOverImage;
  std::shared_ptr<Image> mDownImage;
  std::shared_ptr<Image> mDisabledImage;
  Rect mNormalRect;
  Rect mOverRect;
  Rect mDownRect;
  Rect mDisabledRect;
  bool mInverted = false;
  bool mNoDraw = false;
  bool mFrameless = false;
  ButtonListener* mButtonListener;
  double mOverAlpha = 0.0;
  double mOverAlphaFadeOutSpeed = 0.0;
  double mOverAlphaFadeInSpeed = 0.0;

protected:
  bool HasOverLook_() const { return mOverImage || mOverRect.mWidth != 0; }
  bool HasNormalLook_() const { return mButtonImage || mNormalRect.mWidth != 0; }
  bool HasDisabledLook_() const { return mDisabledImage || mDisabledRect.mWidth != 0; }
  bool NeedsRedrawOnHover_();
  // Makes the default label font when a label has none.
  void EnsureFont_(int size, int charset);
  void DrawLabel_(Graphics* g, int colorIndex, int x, int y);
};

}  // namespace Loom
