/*
 * Captures widgets into an offscreen image, then shows that image under a black cover whose
 * opacity is mCoverAlpha. The calls run in order: Activate, DrawWidget for each widget, then Draw,
 * which ends the capture. mActive and mPrepared carry that order between calls, and the finished
 * image is kept as a spare for the next capture.
 */
#include "framework/media/fader_effect.h"

#include "framework/media/d3d_seams.h"
#include "framework/media/graphics.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/widget.h"

namespace Loom {

namespace {

int AppWidth() { return CurrentApp ? CurrentApp->mWidth : 0; }
int AppHeight() { return CurrentApp ? CurrentApp->mHeight : 0; }

}  // namespace

BlackWidgetsFaderEffect::~BlackWidgetsFaderEffect() {
  // The graphics object was built on a plain pointer to the image, so it goes first.
  mOffscreenGraphics.reset();
  mOffscreenImage.reset();
  mSpareImage.reset();
}

void BlackWidgetsFaderEffect::Activate() {
  mActive = true;
  mPrepared = false;
}

void BlackWidgetsFaderEffect::DrawWidget(Widget* w) {
  // After Draw the capture is gone until the next Activate.
  if (!mActive) return;
  if (!mPrepared) {
    mOffscreenGraphics.reset();
    // The spare is reused only if the app's size has not changed since it was made.
    if (mSpareImage && mSpareImage->GetWidth() == AppWidth() && mSpareImage->GetHeight() == AppHeight()) {
      mOffscreenImage = std::move(mSpareImage);
    } else {
      mSpareImage.reset();
      mOffscreenImage = MakeRenderTargetImage();
      if (mOffscreenImage) mOffscreenImage->Create(AppWidth(), AppHeight());
    }
    mOffscreenGraphics = std::make_shared<Graphics>(mOffscreenImage.get());
    mPrepared = true;
    mOffscreenGraphics->BeginDraw();
  }
  Graphics& g = *mOffscreenGraphics;
  g.PushState();
  const POINT at = w->GetAbsolutePosition();
  // The clip is in absolute coordinates, so it is set before the origin moves to the widget.
  if (w->mClip) g.SetClipRect(at.x, at.y, w->mWidth, w->mHeight);
  g.Translate(at.x, at.y);
  w->Draw(&g);
  g.PopState();
}

void BlackWidgetsFaderEffect::Draw(Graphics* g) {
  if (mOffscreenGraphics) mOffscreenGraphics->EndDraw();
  mActive = false;
  mPrepared = true;
  // Cancels the caller's offset, so the full-screen image and cover start at the corner.
  g->TranslateFloat(-g->GetTranslateX(), -g->GetTranslateY());
  g->ClearClipRect();
  if (mOffscreenImage) g->DrawImage(mOffscreenImage.get(), 0, 0);
  g->SetColor(Color(0, 0, 0, mCoverAlpha));
  g->FillRect(0, 0, AppWidth(), AppHeight());
  mOffscreenGraphics.reset();
  mSpareImage = std::move(mOffscreenImage);
}

}  // namespace Loom
