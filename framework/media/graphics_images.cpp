// The image forms of the drawing context.
#include <cmath>

#include "framework/media/graphics.h"
#include "framework/shell/transform.h"

namespace Loom {

namespace {

// An atlas image is drawn from its parent, with the source moved by the atlas offset.
Image* Resolve(Image* image, Rect& source) {
  // Atlases can nest, so the offsets add up: source x 4 in an image at 100, whose parent sits at
  // 50 in its own parent, ends at 154.
  while (image->mAtlasParent) {
    source.mX += image->mAtlasRect.mX;
    source.mY += image->mAtlasRect.mY;
    image = image->mAtlasParent.get();
  }
  return image;
}

Rect Whole(const Image* image) { return Rect(0, 0, image->GetWidth(), image->GetHeight()); }

// Adds in long long, so a large offset plus a size cannot wrap round and pass the test.
bool SourceFits(const Image* image, const Rect& s) {
  return (long long)s.mX + s.mWidth <= image->GetWidth() && (long long)s.mY + s.mHeight <= image->GetHeight();
}

}  // namespace

void Graphics::DrawImage(Image* image, int x, int y) {
  if (!image) return;
  // Only the overload with a source rectangle handles scaling, so a scaled context goes through it
  // with the whole image.
  if (mScaleX != 1 || mScaleY != 1) {
    DrawImage(image, x, y, Whole(image));
    return;
  }
  const Rect at(x + Trunc(mTransX), y + Trunc(mTransY), image->GetWidth(), image->GetHeight());
  const Rect c = at.Intersection(mClipRect);
  // The source starts as the visible part in the image's own coordinates; Resolve then shifts it
  // into the parent. The size in at must be read before Resolve replaces the image.
  Rect source(c.mX - at.mX, c.mY - at.mY, c.mWidth, c.mHeight);
  image = Resolve(image, source);
  if (c.mWidth >= 1 && c.mHeight >= 1) Dest_()->Blit(image, c.mX, c.mY, source, ImageColor_(), mDrawMode);
}

// The source is checked against the image as passed, before Resolve switches to the parent's
// coordinates. A source that runs past the right or bottom edge draws nothing.
void Graphics::DrawImage(Image* image, int x, int y, const Rect& sourceRect) {
  if (!image || !SourceFits(image, sourceRect)) return;
  Rect source = sourceRect;
  image = Resolve(image, source);
  x += Trunc(mTransX);
  y += Trunc(mTransY);
  if (mScaleX != 1 || mScaleY != 1) {
    DrawScaled_(image, x, y, source);
    return;
  }
  const Rect c = Rect(x, y, source.mWidth, source.mHeight).Intersection(mClipRect);
  // What the clip cuts off the target is skipped in the source too: at x -3 with a source from 0,
  // 10 wide, and a clip from 0, the source becomes 3, 7 wide.
  source = Rect(source.mX + c.mX - x, source.mY + c.mY - y, c.mWidth, c.mHeight);
  if (c.mWidth > 0 && c.mHeight > 0) Dest_()->Blit(image, c.mX, c.mY, source, ImageColor_(), mDrawMode);
}

// Expects x and y already translated and the source already resolved. The clip is passed on
// instead of applied here, because cutting the target alone would change the stretch.
void Graphics::DrawScaled_(Image* image, int x, int y, const Rect& source) {
  const float height = std::ceil(float(source.mHeight) * mScaleY);
  const float width = std::ceil(float(source.mWidth) * mScaleX);
  // Scales the distance from the scale origin: x 30 with origin 10 and scale 2 gives 20 * 2 + 10 =
  // 50. Positions round down and sizes round up, so 5 pixels at 1.5 take 8.
  const int left = Trunc(std::floor((float(x) - mScaleOrigX) * mScaleX) + mScaleOrigX);
  const int top = Trunc(std::floor((float(y) - mScaleOrigY) * mScaleY) + mScaleOrigY);
  Dest_()->BlitStretched(image, Rect(left, top, Trunc(width), Trunc(height)), source, mClipRect, ImageColor_(),
                         mDrawMode, mQuickScaling);
}

void Graphics::DrawImage(Image* image, int x, int y, int width, int height) {
  if (!image) return;
  DrawImage(image, Rect(x, y, width, height), Whole(image));
}

// Stretches the source to dest. The context's scale is not applied in this form; the size comes
// from dest alone.
void Graphics::DrawImage(Image* image, const Rect& dest, const Rect& sourceRect) {
  if (!image) return;
  const Rect at(Trunc(mTransX + dest.mX), Trunc(mTransY + dest.mY), dest.mWidth, dest.mHeight);
  Rect source = sourceRect;
  image = Resolve(image, source);
  Dest_()->BlitStretched(image, at, source, mClipRect, ImageColor_(), mDrawMode, mQuickScaling);
}

// Once resolved, the image has no atlas parent, so the overloads called from here resolve it again
// without adding the offset twice.
void Graphics::DrawImageMirror(Image* image, int x, int y, const Rect& sourceRect, bool mirror) {
  if (!image) return;
  Rect source = sourceRect;
  image = Resolve(image, source);
  if (!mirror) {
    DrawImage(image, x, y, source);
    return;
  }
  const int px = Trunc(mTransX + x), py = Trunc(mTransY + y);
  if (!SourceFits(image, source)) return;
  // With a source from 0, 10 wide, placed at -3 and a clip from 0, 7 columns stay visible and the
  // source becomes 0 to 6: columns 9, 8 and 7 were the ones cut.
  const Rect c = Rect(px, py, source.mWidth, source.mHeight).Intersection(mClipRect);
  // Columns cut on the left come off the right end of the reversed source.
  source = Rect(source.mX + source.mWidth - (c.mX - px) - c.mWidth, source.mY + c.mY - py, c.mWidth, c.mHeight);
  if (c.mWidth > 0 && c.mHeight > 0) Dest_()->BlitMirrored(image, c.mX, c.mY, source, ImageColor_(), mDrawMode);
}

void Graphics::DrawImageMirror(Image* image, const Rect& dest, const Rect& sourceRect, bool mirror) {
  if (!image) return;
  Rect source = sourceRect;
  image = Resolve(image, source);
  if (!mirror) {
    DrawImage(image, dest, source);
  } else if (dest.mWidth == source.mWidth && dest.mHeight == source.mHeight) {
    // Equal sizes need no stretching, so the plain mirrored blit is used, which also cuts to the
    // clip here.
    DrawImageMirror(image, dest.mX, dest.mY, source, true);
  } else {
    const Rect at(Trunc(mTransX + dest.mX), Trunc(mTransY + dest.mY), dest.mWidth, dest.mHeight);
    Dest_()->BlitStretchedMirrored(image, at, source, mClipRect, ImageColor_(), mDrawMode, mQuickScaling);
  }
}

void Graphics::DrawImageFloat(Image* image, float x, float y) {
  if (image) DrawImageFloat(image, x, y, Whole(image));
}

// The position keeps its fraction all the way to the destination, unlike the integer forms, which
// truncate it.
void Graphics::DrawImageFloat(Image* image, float x, float y, const Rect& sourceRect) {
  if (!image) return;
  Rect source = sourceRect;
  image = Resolve(image, source);
  Dest_()->BlitF(image, mTransX + x, mTransY + y, source, mClipRect, ImageColor_(), mDrawMode);
}

void Graphics::DrawImageRotatedFloat(Image* image, float x, float y, double angle, float centerX, float centerY,
                                     const Rect* sourceRect) {
  if (!image) return;
  // A null source means the whole image. It is measured before Resolve, or it would cover the
  // entire parent instead.
  Rect source = sourceRect ? *sourceRect : Whole(image);
  image = Resolve(image, source);
  Dest_()->BlitRotated(image, mTransX + x, mTransY + y, source, mClipRect, ImageColor_(), mDrawMode, angle, centerX,
                       centerY);
}

void Graphics::DrawImageRotated(Image* image, int x, int y, double angle, int centerX, int centerY,
                                const Rect* source) {
  DrawImageRotatedFloat(image, float(x), float(y), angle, float(centerX), float(centerY), source);
}

void Graphics::DrawImageMatrix(Image* image, const Matrix3& matrix, const Rect& source, float x, float y) {
  if (!image) return;
  Dest_()->BlitMatrix(image, mTransX + x, mTransY + y, matrix, mClipRect, ImageColor_(), mDrawMode, source, mBlend);
}

// The vertices are const and stay as given; the translation travels beside them for the
// destination to apply.
void Graphics::DrawTrianglesTex(Image* image, const TriVertex (*triangles)[3], int count) {
  Dest_()->BlitTriangles(image, triangles, count, mClipRect, ImageColor_(), mDrawMode, mTransX, mTransY, mBlend);
}

void Graphics::DrawTrianglesTexList(Image* image, const TriVertex* const* triangles, int count) {
  Dest_()->BlitTriangleList(image, triangles, count, mClipRect, ImageColor_(), mDrawMode, mTransX, mTransY, mBlend);
}

void Graphics::DrawImageTransform(Image* image, Transform& t, float x, float y) {
  if (image) DrawImageTransform(image, t, Whole(image), x, y);
}

void Graphics::DrawImageTransformEx(Image* image, Transform& t, float x, float y) {
  if (image) DrawImageTransformEx(image, t, Whole(image), x, y, false);
}

void Graphics::DrawImageTransform(Image* image, Transform& t, const Rect& source, float x, float y) {
  if (!image) return;
  // Screen destinations take the matrix path even for simple transforms; other images use the
  // cheaper cases of DrawImageTransformEx with subpixel placement.
  if (t.IsComplex() || mScreenDest) {
    DrawImageMatrix(image, t.GetMatrix(), source, x, y);
    return;
  }
  DrawImageTransformEx(image, t, source, x, y, true);
}

// Picks the simplest operation that can express the transform, testing in order: matrix, rotation,
// plain copy, exact mirror, stretch. The order matters, since each later branch relies on the
// earlier tests having failed. Here x and y place the image's centre, not its corner.
void Graphics::DrawImageTransformEx(Image* image, Transform& t, const Rect& source, float x, float y, bool subpixel) {
  if (!image) return;
  const float hw = float(source.mWidth) * 0.5f;
  const float hh = float(source.mHeight) * 0.5f;
  if (t.IsComplex() || (mScreenDest && subpixel)) {
    DrawImageMatrix(image, t.GetMatrix(), source, x, y);
  } else if (t.IsRotated()) {
    // The pivot is measured from the source's corner: width 100 with a first translation of 10
    // gives cx 40. Subtracting cx from the position puts the pivot itself at x plus the second
    // translation, plus the half pixel.
    float cx = hw - t.GetTransX1(), cy = hh - t.GetTransY1();
    float px = x + t.GetTransX2() - cx + 0.5f, py = y + t.GetTransY2() - cy + 0.5f;
    // Without subpixel, both position and pivot drop to whole pixels.
    if (!subpixel) {
      px = float(Trunc(px));
      py = float(Trunc(py));
      cx = float(Trunc(cx));
      cy = float(Trunc(cy));
    }
    DrawImageRotatedFloat(image, px, py, t.GetRotation(), cx, cy, &source);
  } else if (!t.IsScaled()) {
    // Moves from the centre to the top left corner. At x 100 with no translation, width 20 gives
    // 90.5 and width 21 gives 90; truncated, both start at 90.
    const float px = x + t.GetTransX1() + t.GetTransX2() - hw + 0.5f;
    const float py = y + t.GetTransY1() + t.GetTransY2() - hh + 0.5f;
    if (subpixel)
      DrawImageFloat(image, px, py, source);
    else
      DrawImage(image, Trunc(px), Trunc(py), source);
  } else if (t.GetScaleX() == -1 && t.GetScaleY() == 1) {
    // A scale of exactly -1 by 1 keeps the source's size, so it is mirrored without stretching.
    DrawImageMirror(image, Trunc(x + t.GetTransX1() + t.GetTransX2() - hw + 0.5f),
                    Trunc(y + t.GetTransY1() + t.GetTransY2() - hh + 0.5f), source, true);
  } else {
    // These are half the scaled sizes: width 20 at scale 1.5 gives w2 15, so with x 100 and no
    // translation the target runs from 85 to 115.
    const float w2 = hw * t.GetScaleX(), h2 = hh * t.GetScaleY();
    const Rect dest(Trunc(x + t.GetTransX2() - w2), Trunc(y + t.GetTransY2() - h2), Trunc(2 * w2), Trunc(2 * h2));
    DrawImageMirror(image, dest, source, t.GetScaleX() == -1);
  }
}

void Graphics::DrawNinePatch(const Rect& dest, Image* image) {
  if (image) DrawNinePatch(Whole(image), dest, image);
}

void Graphics::DrawNinePatch(const Rect& s, const Rect& d, Image* image) {
  if (!image || s.mWidth <= 0 || s.mHeight <= 0) return;
  // The middle takes the remainder of the division: a width of 10 splits into 3, 4 and 3. Since
  // the width is at least 1, mw is at least 1 too and can be divided by below.
  const int cw = s.mWidth / 3, ch = s.mHeight / 3;
  const int mw = s.mWidth - 2 * cw, mh = s.mHeight - 2 * ch;
  const int right = s.mX + cw + mw, bottom = s.mY + ch + mh;
  // The corners are drawn first, at the source's own size.
  DrawImage(image, d.mX, d.mY, Rect(s.mX, s.mY, cw, ch));
  DrawImage(image, d.mX + d.mWidth - cw, d.mY, Rect(right, s.mY, cw, ch));
  DrawImage(image, d.mX, d.mY + d.mHeight - ch, Rect(s.mX, bottom, cw, ch));
  DrawImage(image, d.mX + d.mWidth - cw, d.mY + d.mHeight - ch, Rect(right, bottom, cw, ch));

  // Rounds up so the repeats cover the whole gap: a target 25 wide with cw 3 and mw 4 leaves 19,
  // which takes 5 tiles. A target no wider than its two corners gives 0 or less, and the loops do
  // not run.
  const int columns = (d.mWidth - 2 * cw + mw - 1) / mw;
  const int rows = (d.mHeight - 2 * ch + mh - 1) / mh;
  {
    // A copy can narrow its clip without changing this context's, and the intersection keeps the
    // caller's clip in force. The full height is left open so that one clip serves both the top
    // and bottom edges.
    Graphics edges(*this);
    edges.SetClipRect(d.mX + cw, d.mY, d.mWidth - 2 * cw, d.mHeight);
    for (int i = 0; i < columns; ++i) {
      edges.DrawImage(image, d.mX + cw + i * mw, d.mY, Rect(s.mX + cw, s.mY, mw, ch));
      edges.DrawImage(image, d.mX + cw + i * mw, d.mY + d.mHeight - ch, Rect(s.mX + cw, bottom, mw, ch));
    }
  }
  {
    // Starts from this context again, because the previous copy's clip could only have shrunk
    // further.
    Graphics edges(*this);
    edges.SetClipRect(d.mX, d.mY + ch, d.mWidth, d.mHeight - 2 * ch);
    for (int i = 0; i < rows; ++i) {
      edges.DrawImage(image, d.mX, d.mY + ch + i * mh, Rect(s.mX, s.mY + ch, cw, mh));
      edges.DrawImage(image, d.mX + d.mWidth - cw, d.mY + ch + i * mh, Rect(right, s.mY + ch, cw, mh));
    }
  }
  {
    Graphics centre(*this);
    centre.SetClipRect(d.mX + cw, d.mY + ch, d.mWidth - 2 * cw, d.mHeight - 2 * ch);
    for (int j = 0; j < columns; ++j)
      for (int i = 0; i < rows; ++i)
        centre.DrawImage(image, d.mX + cw + j * mw, d.mY + ch + i * mh, Rect(s.mX + cw, s.mY + ch, mw, mh));
  }
  // Each copy named itself on the destination when built and cleared that on destruction, so this
  // context has to be put back.
  mDestImage->SetGraphics(this);
}

}  // namespace Loom
