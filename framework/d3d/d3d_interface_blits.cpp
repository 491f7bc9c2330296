// Image blits through the interface: plain blits at a position, and the transformed forms, which
// all become one matrix blit.
#include "framework/d3d/cached_states.h"
#include "framework/d3d/d3d_interface.h"
#include "framework/d3d/texture_data.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/matrix.h"
#include "q/g/d3d/device.h"

#include <cstring>

namespace Loom {

void D3DInterface::Blit(MemoryImage* source, float x, float y, const Rect& sourceRect, const Color& color,
                        int drawMode, Graphics* g, bool linear) {
  // The order matters: the tests stop at the first failure, and only a successful
  // PrepareImageTexture makes it valid to dereference mTextureData below.
  if (!source || !StartPrimitive(g) || !PrepareImageTexture(*source)) return;
  ApplyBlendMode(drawMode, color, source, g);
  TextureData& data = *source->mTextureData;
  // Copied at each draw, so a change of the image's alpha setting reaches texture data that
  // already exists.
  data.premultiplied = source->GetPremultipliedAlpha();
  SetLinearFiltering(*mDevice, linear);
  data.draw(*mDevice, x, y, sourceRect, color, g);
}

// The common end of the clipped, mirrored, stretched and rotated blits. Those put their whole
// placement into the matrix and pass zero for x and y with centred off; a null clip means no clip
// rectangle.
void D3DInterface::BlitMatrix(MemoryImage* source, const Rect* clip, const Color& color, int drawMode,
                              const Rect& sourceRect, const Matrix3& matrix, bool linear, Graphics* g, float x,
                              float y, bool centred) {
  if (!source || !StartPrimitive(g) || !PrepareImageTexture(*source)) return;
  ApplyBlendMode(drawMode, color, source, g);
  // Clamping keeps filtering at the texture's border from mixing in texels of the opposite edge.
  SetSamplerStateCached(*mDevice, 0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  SetSamplerStateCached(*mDevice, 0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  TextureData& data = *source->mTextureData;
  data.premultiplied = source->GetPremultipliedAlpha();
  SetLinearFiltering(*mDevice, linear);
  data.draw_transformed(*mDevice, matrix, clip, color, g, sourceRect, x, y, centred);
}

// Filtering is always linear here, which suits the fractional positions that BlitF sends.
void D3DInterface::BlitClipped(MemoryImage* source, float x, float y, const Rect& sourceRect, const Rect& clip,
                               const Color& color, int drawMode, Graphics* g) {
  Matrix3 matrix;
  matrix.Translate(x, y);
  BlitMatrix(source, &clip, color, drawMode, sourceRect, matrix, true, g, 0.0f, 0.0f, false);
}

void D3DInterface::BlitMirrored(MemoryImage* source, float x, float y, const Rect& sourceRect, const Color& color,
                                int drawMode, Graphics* g, bool linear) {
  // Local x lands at x + width - local x.
  Matrix3 matrix;
  // The steps apply in the order written. With width 32 and x = 100, local 0 goes to -32, then 32,
  // then 132, while local 32 ends at 100, so the image covers the same span as unmirrored.
  matrix.Translate(-float(sourceRect.mWidth), 0.0f);
  matrix.Scale(-1.0f, 1.0f);
  matrix.Translate(x, y);
  BlitMatrix(source, nullptr, color, drawMode, sourceRect, matrix, linear, g, 0.0f, 0.0f, false);
}

void D3DInterface::BlitStretched(MemoryImage* source, const Rect& dest, const Rect& sourceRect, const Rect* clip,
                                 const Color& color, int drawMode, bool quick, Graphics* g, bool mirror) {
  // The division needs a source rectangle with sizes other than zero.
  float sx = float(double(dest.mWidth) / double(sourceRect.mWidth));
  const float sy = float(double(dest.mHeight) / double(sourceRect.mHeight));
  Matrix3 matrix;
  if (mirror) {
    // Moving by the unscaled width has to come before the scale. A source 20 wide drawn 50 wide at
    // 10 has a scale of -2.5: local 0 goes to -20, then 50, then 60, and local 20 ends at 10.
    matrix.Translate(-float(sourceRect.mWidth), 0.0f);
    sx = -sx;
  }
  matrix.Scale(sx, sy);
  matrix.Translate(float(dest.mX), float(dest.mY));
  BlitMatrix(source, clip, color, drawMode, sourceRect, matrix, !quick, g, 0.0f, 0.0f, false);
}

void D3DInterface::BlitRotated(MemoryImage* source, float x, float y, const Rect* clip, const Color& color,
                               int drawMode, double angle, float centerX, float centerY, const Rect& sourceRect,
                               Graphics* g) {
  Matrix3 matrix;
  // The centre moves to the origin, the turn happens there, and the last step moves it back
  // together with the position. The centre therefore stays put at any angle: (16, 16) drawn at
  // (100, 50) lies at (116, 66).
  matrix.Translate(-centerX, -centerY);
  matrix.Rotate(float(angle));
  matrix.Translate(centerX + x, centerY + y);
  BlitMatrix(source, clip, color, drawMode, sourceRect, matrix, true, g, 0.0f, 0.0f, false);
}

namespace {

// Copies the elements as they lie, without transposing. The assertion checks only the size, so a
// change of the row order in Matrix4 would go unnoticed here.
D3DMATRIX ToD3D(const quern::math::Matrix4& m) {
  D3DMATRIX out;
  static_assert(sizeof(out.m) == sizeof(m.e), "both are 4 x 4 floats by rows");
  std::memcpy(out.m, m.e, sizeof(out.m));
  return out;
}

}  // namespace

// The vertices are moved by x and y and no matrix is set, unlike in the list form below.
void D3DInterface::BlitTriangles(const TriVertex (*triangles)[3], int count, const Color& color, int drawMode,
                                 MemoryImage* source, Graphics* g, float x, float y, bool linear,
                                 const TexRect& sourceRect, const TexRect& maskRect) {
  if (!source || !StartPrimitive(g) || !PrepareImageTexture(*source)) return;
  ApplyBlendMode(drawMode, color, source, g);
  SetLinearFiltering(*mDevice, linear);
  TextureData& data = *source->mTextureData;
  data.premultiplied = source->GetPremultipliedAlpha();
  data.draw_triangles(*mDevice, triangles, count, color.ToInt(), x, y, sourceRect, maskRect,
                      mApp && mApp->mWireframe);
}

void D3DInterface::BlitTriangleList(const TriVertex* const* triangles, int count, const Color& color, int drawMode,
                                    MemoryImage* source, Graphics* g, float /*x*/, float /*y*/, bool linear,
                                    const TexRect& sourceRect, const TexRect& maskRect) {
  // The context is required here, as all four matrices are read from it.
  if (!source || !g || !StartPrimitive(g) || !PrepareImageTexture(*source)) return;
  ApplyBlendMode(drawMode, color, source, g);
  SetLinearFiltering(*mDevice, linear);
  quern::g::d3d::Device& device = *mDevice;
  device.set_transform(D3DTS_WORLD, ToD3D(g->GetWorldMatrix()));
  device.set_transform(D3DTS_PROJECTION, ToD3D(g->GetProjectionMatrix()));
  device.set_transform(D3DTS_VIEW, ToD3D(g->GetViewMatrix()));
  // Makes the device run the texture coordinates through the texture matrix set next, with three
  // components as the result.
  SetStageStateCached(device, 0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
  device.set_transform(D3DTS_TEXTURE0, ToD3D(g->GetTexture0Matrix()));
  TextureData& data = *source->mTextureData;
  data.premultiplied = source->GetPremultipliedAlpha();
  data.draw_triangle_list(device, triangles, count, color.ToInt(), sourceRect, maskRect, mApp && mApp->mWireframe);
  // Switched off again because the state stays on the device, and later draws would have their
  // texture coordinates transformed too. The early return above comes before it is switched on, so
  // it cannot leave it set.
  SetStageStateCached(device, 0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
}

}  // namespace Loom
