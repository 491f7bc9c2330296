// Blits through the software triangle rasterizer: a source rectangle as a quad transformed by a
// 3x3 matrix, and lists of textured triangles. The rasterizer clips; the blits only set it up.
#include <cstdint>

#include "framework/media/blit_source.h"
#include "framework/media/memory_image.h"
#include "framework/raster/triangle_rasterizer.h"

namespace Loom {

using TriangleRasterizer::StripVertex;

namespace {

// The rasterizer writes every pixel of its clip: keep it inside the destination.
Rect InsideImage(const Rect& clip, const MemoryImage& image) {
  return clip.Intersection(Rect(0, 0, image.GetWidth(), image.GetHeight()));
}

}  // namespace

// Yields 0x888 only when the alpha mode is forced and both alpha flags are clear. RescanAlpha
// leaves forced flags alone, so they can be relied on here; unforced flags may await a scan, and
// such an image is always drawn as 0x8888.
int MemoryImage::RasterFormat_() const { return !mForcedAlphaMode || mHasAlpha || mHasTrans ? 0x8888 : 0x888; }

void MemoryImage::BlitMatrix(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip,
                             const Color& color, int drawMode, const Rect& sourceRect, bool blend) {
  Rect rect = sourceRect;
  // The rectangle goes in with the image, and MatrixBlit must be given the two as they stand after
  // this call.
  source = ResolveAtlas(source, rect);
  if (source) {
    // The pitch is in bytes, four to a pixel, not in pixels as in the other blits.
    MatrixBlit(source, x, y, matrix, InsideImage(clip, *this), color, drawMode, rect, GetBits(), mWidth * 4,
               RasterFormat_(), blend);
  }
  MarkBitsChanged();
}

void MemoryImage::MatrixBlit(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip,
                             const Color& color, int drawMode, const Rect& sourceRect, void* pixels, int pitch,
                             int format, bool blend) {
  auto* texture = dynamic_cast<MemoryImage*>(source);
  // An empty texture is turned away before its size divides the texture coordinates below.
  if (!texture || texture->GetWidth() <= 0 || texture->GetHeight() <= 0) return;
  const float hw = float(sourceRect.mWidth) * 0.5f, hh = float(sourceRect.mHeight) * 0.5f;
  const float tw = float(texture->GetWidth()), th = float(texture->GetHeight());
  // Texture coordinates are fractions of the whole texture: a rectangle at x 32, 64 wide, in a 256
  // wide texture runs from 0.125 to 0.375.
  const float uL = float(sourceRect.mX) / tw, uR = float(sourceRect.mX + sourceRect.mWidth) / tw;
  const float vT = float(sourceRect.mY) / th, vB = float(sourceRect.mY + sourceRect.mHeight) / th;
  // Strip order, top pair then bottom pair: the two triangles share the edge from top right to
  // bottom left.
  const float corners[4][4] = {{-hw, -hh, uL, vT}, {hw, -hh, uR, vT}, {-hw, hh, uL, vB}, {hw, hh, uR, vB}};
  StripVertex quad[4];
  for (int i = 0; i < 4; ++i) {
    // The matrix acts about the rectangle's centre; (x, y) is where the centre lands.
    const float cx = corners[i][0], cy = corners[i][1];
    // Only the matrix's first two rows are used, so the transform is affine, with no perspective
    // divide.
    const float px = matrix.m[0][0] * cx + matrix.m[0][1] * cy + matrix.m[0][2];
    const float py = matrix.m[1][0] * cx + matrix.m[1][1] * cy + matrix.m[1][2];
    // Corners move back half a pixel: with the identity matrix and x = 10, a 4 wide rectangle
    // spans 7.5 to 11.5.
    quad[i] = StripVertex{px + x - 0.5f, py + y - 0.5f, corners[i][2], corners[i][3], 0xFFFFFFFFu};
  }
  TriangleRasterizer::DrawStrip(quad, 4, texture, color, drawMode, clip, pixels, pitch, format, blend, false);
}

void MemoryImage::BlitTriangles(Image* source, const TriVertex (*triangles)[3], int count, const Rect& clip,
                                const Color& color, int drawMode, float translateX, float translateY, bool blend) {
  float uOffset = 0, vOffset = 0, uScale = 1, vScale = 1;
  Image* texture = source;
  // The triangles' u and v are relative to the source, so an atlas member's are mapped into its
  // parent. A 64 wide member at x 128 of a 512 wide parent has offset 0.25 and scale 0.125, taking
  // u = 0.5 to 0.3125.
  if (source && source->mAtlasParent) {
    texture = source->mAtlasParent.get();
    const float pw = float(texture->GetWidth()), ph = float(texture->GetHeight());
    uOffset = float(source->mAtlasRect.mX) / pw;
    vOffset = float(source->mAtlasRect.mY) / ph;
    uScale = float(source->GetWidth()) / pw;
    vScale = float(source->GetHeight()) / ph;
  }
  TriangleBatch(texture, triangles, count, InsideImage(clip, *this), color, drawMode, GetBits(), mWidth * 4,
                RasterFormat_(), translateX, translateY, blend, uOffset, vOffset, uScale, vScale);
  MarkBitsChanged();
}

void MemoryImage::TriangleBatch(Image* source, const TriVertex (*triangles)[3], int count, const Rect& clip,
                                const Color& color, int drawMode, void* pixels, int pitch, int format,
                                float translateX, float translateY, bool blend, float uOffset, float vOffset,
                                float uScale, float vScale) {
  // Without a memory image the triangles are filled untextured.
  auto* texture = dynamic_cast<MemoryImage*>(source);
  for (int t = 0; t < count; ++t) {
    StripVertex corners[3];
    bool vertexColours = false;
    for (int i = 0; i < 3; ++i) {
      const TriVertex& in = triangles[t][i];
      // Unlike MatrixBlit, no half pixel is taken off the position.
      corners[i] = StripVertex{in.x + translateX, in.y + translateY, uOffset + in.u * uScale,
                               vOffset + in.v * vScale, in.color};
      // One nonzero corner colour switches vertex colours on for the whole triangle; each triangle
      // decides afresh.
      vertexColours = vertexColours || in.color != 0;
    }
    TriangleRasterizer::DrawStrip(corners, 3, texture, color, drawMode, clip, pixels, pitch, format, blend,
                                  vertexColours);
  }
}

}  // namespace Loom
