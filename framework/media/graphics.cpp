/*
 * Turns drawing calls into operations on one destination image, which does the painting.
 * Rectangles are moved by the translation, truncated and cut to the clip here; lines keep their
 * fractions, and text goes through the font. Several contexts can share one image, so Dest_()
 * names this context on it again before an operation. A flag pairs begin with end: the constructor
 * opens drawing and the destructor closes it if still open.
 */
#include "framework/media/graphics.h"

#include <climits>
#include <cmath>

#include "framework/media/d3d_seams.h"
#include "framework/media/font.h"
#include "framework/media/trunc_int.h"

namespace Loom {

namespace {

Image* EmptyImage() {
  static Image empty;
  return &empty;
}

}  // namespace

int Graphics::Trunc(double v) { return TruncToInt(v); }

Graphics::Graphics(Image* destination) {
  mDestImage = destination ? destination : EmptyImage();
  mClipRect = Rect(0, 0, mDestImage->GetWidth(), mDestImage->GetHeight());
  mViewport = {0, 0, float(mDestImage->GetWidth()), float(mDestImage->GetHeight())};
  mScreenDest = dynamic_cast<D3dScreenImage*>(mDestImage) != nullptr;
  mDestImage->SetGraphics(this);
  BeginDraw();
}

// Only the GraphicsState part is copied, so mBegun stays false and the copy's destructor does not
// end the drawing that the source context began.
Graphics::Graphics(const Graphics& other) : GraphicsState(other) { mDestImage->SetGraphics(this); }

Graphics::~Graphics() {
  EndDraw();
  // The destination must not keep naming a context that is gone.
  if (mDestImage->GetGraphics() == this) mDestImage->SetGraphics(nullptr);
}

Image* Graphics::Dest_() {
  mDestImage->SetGraphics(this);
  return mDestImage;
}

void Graphics::BeginDraw() {
  if (mBegun) return;
  mBegun = true;
  Dest_()->begin_draw();
}

void Graphics::EndDraw() {
  if (!mBegun) return;
  mBegun = false;
  Dest_()->end_draw();
}

// Slices off the GraphicsState part; mBegun and the stack itself are not saved.
void Graphics::PushState() { mStateStack.push_back(*this); }

void Graphics::PopState() {
  if (mStateStack.empty()) return;
  static_cast<GraphicsState&>(*this) = mStateStack.back();
  mStateStack.pop_back();
}

void Graphics::Translate(int dx, int dy) {
  mTransX += dx;
  mTransY += dy;
}

void Graphics::TranslateFloat(float dx, float dy) {
  mTransX += dx;
  mTransY += dy;
}

// The translation moves the corner only, and the size is taken as given.
void Graphics::SetClipRect(int x, int y, int width, int height) {
  mClipRect = mClipRect.Intersection(Rect(Trunc(mTransX + x), Trunc(mTransY + y), width, height));
}

void Graphics::ClearClipRect() { mClipRect = Rect(0, 0, Dest_()->GetWidth(), mDestImage->GetHeight()); }

void Graphics::FillRect(int x, int y, int width, int height) {
  if (mColor.mAlpha == 0) return;
  const Rect r = Rect(Trunc(mTransX + x), Trunc(mTransY + y), width, height).Intersection(mClipRect);
  Dest_()->FillRect(r, mColor, mDrawMode);
}

void Graphics::DrawRect(int x, int y, int width, int height) {
  if (mColor.mAlpha == 0) return;
  // The outline covers width + 1 by height + 1 pixels: at dx 0 with width 10 it fills columns 0 to
  // 10 and needs a clip 11 wide. The sums use long long so they cannot wrap.
  const long long dx = Trunc(mTransX + x), dy = Trunc(mTransY + y);
  const Rect& c = mClipRect;
  const bool inside = dx >= c.mX && dy >= c.mY && dx + width + 1LL <= c.mX + (long long)c.mWidth &&
                      dy + height + 1LL <= c.mY + (long long)c.mHeight;
  if (inside) {
    Dest_()->DrawRect(Rect(int(dx), int(dy), width, height), mColor, mDrawMode);
    return;
  }
  // A partly clipped outline becomes four strips. The side strips skip the first and last rows, so
  // a translucent colour is not laid twice on the corners.
  FillRect(x, y, width + 1, 1);
  FillRect(x, y + height, width + 1, 1);
  FillRect(x, y + 1, 1, height - 1);
  FillRect(x + width, y + 1, 1, height - 1);
}

void Graphics::DrawLine(int x1, int y1, int x2, int y2) {
  double ax = double(x1) + mTransX, ay = double(y1) + mTransY;
  double bx = double(x2) + mTransX, by = double(y2) + mTransY;
  if (ClipLine(ax, ay, bx, by)) Dest_()->DrawLine(ax, ay, bx, by, mColor, mDrawMode);
}

void Graphics::DrawString(const std::wstring& text, int x, int y) {
  if (mFont) mFont->DrawString(this, x, y, text, mColor, mClipRect);
}

// Cuts x first, then y on what is left. With a clip from 0 to 10, (-5,0)-(5,10) becomes
// (0,5)-(5,9). On success the ends may come back swapped, ordered by y; on false the arguments are
// untouched.
bool Graphics::ClipLine(double& x1, double& y1, double& x2, double& y2) const {
  double ax = x1, ay = y1, bx = x2, by = y2;
  const double l = mClipRect.mX, t = mClipRect.mY;
  const double r = l + mClipRect.mWidth, b = t + mClipRect.mHeight;
  if (ax > bx) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  if (ax < l) {
    if (bx < l) return false;
    ay += (by - ay) / (bx - ax) * (l - ax);
    ax = l;
  }
  if (bx >= r) {
    if (ax >= r) return false;
    by += (by - ay) / (bx - ax) * (r - 1 - bx);
    bx = r - 1;
  }
  if (ay > by) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  if (ay < t) {
    if (by < t) return false;
    ax += (bx - ax) / (by - ay) * (t - ay);
    ay = t;
  }
  if (by >= b) {
    if (ay >= b) return false;
    bx += (bx - ax) / (by - ay) * (b - 1 - by);
    by = b - 1;
  }
  x1 = ax;
  y1 = ay;
  x2 = bx;
  y2 = by;
  return true;
}

}  // namespace Loom
