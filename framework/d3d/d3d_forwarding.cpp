/*
 * Turns the drawing calls made on a destination image into calls on the Direct3D interface. A blit
 * first resolves its source to a memory image and moves the source rectangle, or the texture
 * rectangle for triangles, into that image's coordinates. A source that is null or not a memory
 * image ends the blit with nothing drawn. Blit and BlitF also test the destination area here,
 * while the other forms that take a clip rectangle hand it on to the interface.
 */
#include "framework/d3d/d3d_forwarding.h"

#include <algorithm>
#include <vector>

#include "framework/d3d/d3d_interface.h"
#include "framework/d3d/texture_data.h"
#include "framework/media/memory_image.h"

namespace Loom::d3d_forward {

namespace {

// An atlas image is drawn from its parent, its source rectangle moved by its place there.
MemoryImage* Resolve(Image* source, Rect& sourceRect) {
  if (!source) return nullptr;
  if (source->GetAtlasParent()) {
    // Only the corner moves and the size stays: a source rectangle at (4, 4) in an image placed at
    // (128, 64) starts at (132, 68) in the parent.
    sourceRect.mX += source->mAtlasRect.mX;
    sourceRect.mY += source->mAtlasRect.mY;
    source = source->GetAtlasParent().get();
  }
  // An image of another class gives null, which the callers take as nothing to draw.
  return dynamic_cast<MemoryImage*>(source);
}

// The triangles' source: an atlas image maps its u and v into its place in the parent.
MemoryImage* ResolveTexRect(Image* source, TexRect& rect) {
  rect = TexRect{};
  if (!source) return nullptr;
  const std::shared_ptr<Image>& parent = source->GetAtlasParent();
  // A parent without a size would divide by zero below, so the image itself is used then, with the
  // default rectangle.
  if (parent && parent->GetWidth() > 0 && parent->GetHeight() > 0) {
    const float w = float(parent->GetWidth()), h = float(parent->GetHeight());
    // The place becomes fractions of the parent: a 32 by 32 image at (64, 32) in a 256 by 128
    // parent gives 0.25, 0.25, 0.125, 0.25.
    rect = TexRect{float(source->mAtlasRect.mX) / w, float(source->mAtlasRect.mY) / h,
                   float(source->mAtlasRect.mWidth) / w, float(source->mAtlasRect.mHeight) / h};
    source = parent.get();
  }
  return dynamic_cast<MemoryImage*>(source);
}

}  // namespace

// The result tells only that an interface took the call, not that anything was drawn.
bool FillPolygon(D3DInterface* d3d, Image& self, const Point2f* vertices, int count, const Rect& clip,
                 const Color& color, int drawMode, float translateX, float translateY) {
  if (!d3d) return false;
  // A negative count must not reach the size conversion, where it would become a huge allocation.
  std::vector<int> points(size_t(std::max(count, 0)) * 2);
  for (int i = 0; i < count; ++i) {
    // The casts cut toward zero, so 10.9 becomes 10 and -0.5 becomes 0. The translation is cut
    // separately below: a vertex at 0.6 moved by 0.6 stays at 0.
    points[2 * i] = int(vertices[i].x);
    points[2 * i + 1] = int(vertices[i].y);
  }
  d3d->FillPolygon(points.data(), count, &clip, color, drawMode, int(translateX), int(translateY),
                   self.GetGraphics());
  return true;
}

void FillRect(D3DInterface* d3d, Image& self, const Rect& rect, const Color& color, int drawMode) {
  if (d3d) d3d->FillRect(rect, color, drawMode, self.GetGraphics());
}

void DrawLine(D3DInterface* d3d, Image& self, double x1, double y1, double x2, double y2, const Color& color,
              int drawMode) {
  if (d3d) d3d->DrawLine(x1, y1, x2, y2, color, drawMode, self.GetGraphics());
}

void Blit(D3DInterface* d3d, Image& self, Image* source, int x, int y, const Rect& sourceRect, const Color& color,
          int drawMode) {
  if (!d3d || !source) return;
  // Only the part inside this image is drawn; the source moves with the cut.
  const Rect placed(x, y, sourceRect.mWidth, sourceRect.mHeight);
  const Rect inside = placed.Intersection(Rect(0, 0, self.GetWidth(), self.GetHeight()));
  if (inside.mWidth <= 0 || inside.mHeight <= 0) return;
  // With x = -5 and a source 20 wide starting at 0, the inside part is 15 wide at 0, so the source
  // starts at 0 + 0 + 5 = 5. This is worked out before Resolve, which then adds the atlas offset.
  Rect src(sourceRect.mX + inside.mX - x, sourceRect.mY + inside.mY - y, inside.mWidth, inside.mHeight);
  MemoryImage* image = Resolve(source, src);
  if (image) d3d->Blit(image, float(inside.mX), float(inside.mY), src, color, drawMode, self.GetGraphics(), false);
}

void BlitF(D3DInterface* d3d, Image& self, Image* source, float x, float y, const Rect& sourceRect,
           const Rect& clip, const Color& color, int drawMode) {
  if (!d3d || !source) return;
  // The visible part is worked out in double so that the sums keep the fraction of x and y, and
  // the equality test below can recognise an uncut image.
  const double left = std::max(double(x), double(clip.mX));
  const double top = std::max(double(y), double(clip.mY));
  const double right = std::min(double(x) + sourceRect.mWidth, double(clip.mX) + clip.mWidth);
  const double bottom = std::min(double(y) + sourceRect.mHeight, double(clip.mY) + clip.mHeight);
  if (right <= left || bottom <= top) return;
  Rect src = sourceRect;
  MemoryImage* image = Resolve(source, src);
  if (!image) return;
  // An uncut image takes the plain blit. At x = 10.5 with width 20 and a clip ending at 25, only
  // 14.5 remain, so the clipped form draws it with the full source rectangle and the clip.
  if (right - left == sourceRect.mWidth && bottom - top == sourceRect.mHeight)
    d3d->Blit(image, x, y, src, color, drawMode, self.GetGraphics(), true);
  else
    d3d->BlitClipped(image, x, y, src, clip, color, drawMode, self.GetGraphics());
}

void BlitRotated(D3DInterface* d3d, Image& self, Image* source, float x, float y, const Rect& sourceRect,
                 const Rect& clip, const Color& color, int drawMode, double angle, float centerX, float centerY) {
  if (!d3d) return;
  Rect src = sourceRect;
  if (MemoryImage* image = Resolve(source, src))
    d3d->BlitRotated(image, x, y, &clip, color, drawMode, angle, centerX, centerY, src, self.GetGraphics());
}

void BlitStretched(D3DInterface* d3d, Image& self, Image* source, const Rect& dest, const Rect& sourceRect,
                   const Rect& clip, const Color& color, int drawMode, bool fast, bool mirror) {
  if (!d3d) return;
  // Resolve changes only the corner of this copy, so the scale the interface derives from its size
  // is the same for an atlas image.
  Rect src = sourceRect;
  if (MemoryImage* image = Resolve(source, src))
    d3d->BlitStretched(image, dest, src, &clip, color, drawMode, fast, self.GetGraphics(), mirror);
}

void BlitMatrix(D3DInterface* d3d, Image& self, Image* source, float x, float y, const Matrix3& matrix,
                const Rect& clip, const Color& color, int drawMode, const Rect& sourceRect, bool blend) {
  if (!d3d) return;
  Rect src = sourceRect;
  // The position goes beside the matrix instead of into it, and the last argument asks for centred
  // placement.
  if (MemoryImage* image = Resolve(source, src))
    d3d->BlitMatrix(image, &clip, color, drawMode, src, matrix, blend, self.GetGraphics(), x, y, true);
}

void BlitMirrored(D3DInterface* d3d, Image& self, Image* source, int x, int y, const Rect& sourceRect,
                  const Color& color, int drawMode) {
  if (!d3d) return;
  Rect src = sourceRect;
  // There is no clip here, and linear filtering is off, as in Blit.
  if (MemoryImage* image = Resolve(source, src))
    d3d->BlitMirrored(image, float(x), float(y), src, color, drawMode, self.GetGraphics(), false);
}

void BlitTriangles(D3DInterface* d3d, Image& self, Image* source, const TriVertex (*triangles)[3], int count,
                   const Color& color, int drawMode, float translateX, float translateY, bool blend) {
  if (!d3d) return;
  TexRect src;
  // The context keeps no mask texture: the second coordinates pass unmapped.
  if (MemoryImage* image = ResolveTexRect(source, src))
    d3d->BlitTriangles(triangles, count, color, drawMode, image, self.GetGraphics(), translateX, translateY, blend,
                       src, TexRect{});
}

void BlitTriangleList(D3DInterface* d3d, Image& self, Image* source, const TriVertex* const* triangles, int count,
                      const Color& color, int drawMode, float translateX, float translateY, bool blend) {
  if (!d3d) return;
  TexRect src;
  // The translation is passed on, but the interface's list form ignores it and places the vertices
  // by the context's matrices.
  if (MemoryImage* image = ResolveTexRect(source, src))
    d3d->BlitTriangleList(triangles, count, color, drawMode, image, self.GetGraphics(), translateX, translateY, blend,
                          src, TexRect{});
}

}  // namespace Loom::d3d_forward
