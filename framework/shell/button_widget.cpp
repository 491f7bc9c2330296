/*
 * Runs a push button that reports mouse activity to a listener under its id and draws itself from
 * pictures or, when it has none, as a bevelled box. The mouse handlers notify and mark the widget
 * dirty, while Update moves the hover strength mOverAlpha between 0 and 1. Draw reads that
 * strength together with the over, down and disabled states to choose what to show. The listener
 * may be null, in which case the button still animates and draws.
 */
#include "framework/shell/button_widget.h"

#include <algorithm>

#include "framework/media/font.h"
#include "framework/media/graphics.h"
#include "framework/shell/widget_manager.h"

namespace Loom {

ButtonWidget::ButtonWidget(int id, ButtonListener* listener) : mId(id), mButtonListener(listener) {
  mHasAlpha = true;
  static const int kColors[][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}, {132, 132, 132}, {212, 212, 212}};
  SetColorTableRGB(kColors, 6);
}

ButtonWidget::~ButtonWidget() = default;

// Tells whether hovering can change the picture, which saves a redraw when it cannot. A held
// button counts because its pressed look depends on the mouse being over it.
bool ButtonWidget::NeedsRedrawOnHover_() {
  return mIsDown || HasOverLook_() || GetColor(kLabelOver) != GetColor(kLabel);
}

void ButtonWidget::MouseEnter() {
  // Without a fade-in, a strength left from an unfinished fade-out is dropped, so Draw shows the
  // over picture solid instead of half transparent.
  if (mOverAlphaFadeInSpeed == 0 && mOverAlpha > 0) mOverAlpha = 0;
  if (NeedsRedrawOnHover_()) MarkDirty();
  if (mButtonListener) mButtonListener->OnButtonEnter(mId);
}

// A fade-in that was cut short keeps its strength: leaving at 0.4 fades down from 0.4. Without a
// fade-out the strength goes straight to 0.
void ButtonWidget::MouseLeave() {
  if (mOverAlphaFadeOutSpeed == 0 && mOverAlpha > 0) mOverAlpha = 0;
  // A fade-out runs from full strength.
  if (mOverAlphaFadeOutSpeed > 0 && mOverAlpha == 0) mOverAlpha = 1.0;
  if (NeedsRedrawOnHover_()) MarkDirty();
  if (mButtonListener) mButtonListener->OnButtonLeave(mId);
}

void ButtonWidget::MouseMove(int x, int y) {
  if (mButtonListener) mButtonListener->OnButtonMouseMove(mId, x, y);
}

void ButtonWidget::MouseDownButton(int x, int y, int button, int clickCount) {
  if (mButtonListener) mButtonListener->OnButtonDownCount(mId, clickCount);
  MarkDirty();
}

void ButtonWidget::MouseUpButton(int x, int y, int button, int clickCount) {
  // A click counts when the button is released over the widget while the application has focus;
  // dragging off before the release cancels it.
  if (mIsOver && mManager && mManager->mAppHasFocus && mButtonListener) mButtonListener->OnButtonClick(mId);
  MarkDirty();
}

void ButtonWidget::SetDisabled(bool disabled) {
  Widget::SetDisabled(disabled);
  if (HasDisabledLook_()) MarkDirty();
}

void ButtonWidget::Update() {
  Widget::Update();
  // Sent on every update while the button is held with the mouse over it, so a listener can repeat
  // an action.
  if (mIsDown && mIsOver && mButtonListener) mButtonListener->OnButtonHeld(mId);
  // Steps like 0.1 do not add up to exactly 1 in binary: a fade ends on the step that comes
  // within rounding of its end.
  constexpr double kRounding = 1e-9;
  // With a speed of 0.1 the tenth step gives just under 1, which the rounding margin lifts to
  // exactly 1.0 and so ends the fade.
  if (mIsOver && mOverAlphaFadeInSpeed > 0 && mOverAlpha < 1.0) {
    mOverAlpha += mOverAlphaFadeInSpeed;
    if (mOverAlpha > 1.0 - kRounding) mOverAlpha = 1.0;
    MarkDirty();
  } else if (!mIsOver && !mIsDown && mOverAlpha > 0) {
    // Reached when the mouse is away and the button is up, so a button held outside its area keeps
    // its strength until release. A speed of 0 clears it in one step.
    mOverAlpha = mOverAlphaFadeOutSpeed > 0 ? mOverAlpha - mOverAlphaFadeOutSpeed : 0.0;
    if (mOverAlpha < kRounding) mOverAlpha = 0.0;
    MarkDirty();
  }
}

// A source rectangle with a width selects a part of mButtonImage and ignores the image argument,
// so one picture can hold all the states. Otherwise the state's own image is drawn whole.
void ButtonWidget::DrawStateImage(Graphics* g, const std::shared_ptr<Image>& image, const Rect& source, int x, int y) {
  if (source.mWidth != 0)
    g->DrawImage(mButtonImage.get(), x, y, source);
  else
    g->DrawImage(image.get(), x, y);
}

// Makes a font just when there is a label and none is set, so the size and charset of later calls
// have no effect on an existing font.
void ButtonWidget::EnsureFont_(int size, int charset) {
  if (!mFont && !mLabel.empty()) mFont = MakeSystemFont("Arial Unicode MS", size, charset);
}

void ButtonWidget::DrawLabel_(Graphics* g, int colorIndex, int x, int y) {
  if (!mFont) return;
  g->SetColor(GetColor(colorIndex));
  g->DrawString(mLabel, x, y);
}

void ButtonWidget::Draw(Graphics* g) {
  if (mNoDraw) return;
  EnsureFont_(10, 0);
  // mInverted swaps the two looks: an inverted button appears pressed until it really is.
  const bool pressed = IsPressedOver() != mInverted;
  int x = 0, y = 0;
  if (mFont) {
    const int w = mFont->StringWidth(mLabel);
    // For a width of 100 and a label 40 wide, x is 30 for 0 (centred), 60 for 1 (right) and 0 for
    // other values (left).
    x = mLabelJustify == 0 ? (mWidth - w) / 2 : mLabelJustify == 1 ? mWidth - w : 0;
    const int ascent = mFont->GetAscent();
    y = (mHeight - ascent / 6 - 1 + ascent) / 2;
    g->SetFont(mFont);
  }
  const int labelColor = mIsOver ? kLabelOver : kLabel;
  auto fill = [this, g](int index, int fx, int fy, int fw, int fh) {
    g->SetColor(GetColor(index));
    g->FillRect(fx, fy, fw, fh);
  };
  // An over or disabled image alone does not prevent the box look; a button or down image does.
  if (!mButtonImage && !mDownImage) {
    if (!mFrameless) fill(kBackground, 0, 0, mWidth, mHeight);
    if (pressed) {
      if (!mFrameless) {
        // Dark edges at the top left and light ones at the bottom right make the box look sunken;
        // the raised state swaps them. The label moves one pixel to match.
        fill(kDarkBevel, 0, 0, mWidth - 1, 1);
        fill(kDarkBevel, 0, 0, 1, mHeight - 1);
        fill(kLightBevel, 0, mHeight - 1, mWidth, 1);
        fill(kLightBevel, mWidth - 1, 0, 1, mHeight);
        fill(kMediumBevel, 1, 1, mWidth - 3, 1);
        fill(kMediumBevel, 1, 1, 1, mHeight - 3);
      }
      DrawLabel_(g, labelColor, x + 1, y + 1);
    } else {
      if (!mFrameless) {
        fill(kLightBevel, 0, 0, mWidth - 1, 1);
        fill(kLightBevel, 0, 0, 1, mHeight - 1);
        fill(kDarkBevel, 0, mHeight - 1, mWidth, 1);
        fill(kDarkBevel, mWidth - 1, 0, 1, mHeight);
        fill(kMediumBevel, 1, mHeight - 2, mWidth - 2, 1);
        fill(kMediumBevel, mWidth - 2, 1, 1, mHeight - 2);
      }
      DrawLabel_(g, labelColor, x, y);
    }
    return;
  }
  // A down picture shows the press itself and is drawn in place. The substitutes are shifted by
  // one pixel so that the press remains visible.
  if (pressed) {
    if (mDownImage || mDownRect.mWidth != 0)
      DrawStateImage(g, mDownImage, mDownRect, 0, 0);
    else if (HasOverLook_())
      DrawStateImage(g, mOverImage, mOverRect, 1, 1);
    else
      DrawStateImage(g, mButtonImage, mNormalRect, 1, 1);
    DrawLabel_(g, kLabelOver, x + 1, y + 1);
    return;
  }
  if (mDisabled && HasDisabledLook_()) {
    DrawStateImage(g, mDisabledImage, mDisabledRect, 0, 0);
  } else if (mOverAlpha > 0 && HasOverLook_()) {
    // The normal picture lies beneath while the over picture is partly transparent, and is skipped
    // at full strength. A strength of 0.5 gives an alpha of 127.
    if (HasNormalLook_() && mOverAlpha < 1.0) DrawStateImage(g, mButtonImage, mNormalRect, 0, 0);
    g->SetTintImages(true);
    g->SetColor(Color(255, 255, 255, int(mOverAlpha * 255.0)));
    DrawStateImage(g, mOverImage, mOverRect, 0, 0);
    // Tinting is switched off again so that later images drawn through the same Graphics are not
    // tinted.
    g->SetTintImages(false);
  } else if ((mIsOver || mIsDown) && HasOverLook_()) {
    DrawStateImage(g, mOverImage, mOverRect, 0, 0);
  } else if (HasNormalLook_()) {
    DrawStateImage(g, mButtonImage, mNormalRect, 0, 0);
  }
  DrawLabel_(g, labelColor, x, y);
}

}  // namespace Loom
