// Image blits through the interface: plain blits at a position, and the transformed forms, which
// all become one matrix blit.
#include "framework/d3d/cached_states.h"
#include "framework/d3d/d3d_interface.h"
#include "framework/d3d/texture_data.h"
#include "framework/media/memory_image.h"
#include "framework/shell/matrix.h"
#include "q/g/d3d/device.h"

namespace Loom {

void D3DInterface::Blit(MemoryImage* source, float x, float y, const Rect& sourceRect, const Color& color,
                        int drawMode, Graphics* g, bool linear) {
  if (!source || !StartPrimitive(g) || !PrepareImageTexture(*source)) return;
  ApplyBlendMode(drawMode, color, source, g);
  TextureData& data = *source->mTextureData;
  data.premultiplied = source->GetPremultipliedAlpha();
  SetLinearFiltering(*mDevice, linear);
  data.draw(*mDevice, x, y, sourceRect, color, g);
}

void D3DInterface::BlitMatrix(MemoryImage* source, const Rect* clip, const Color& color, int drawMode,
                              const Rect& sourceRect, const Matrix3& matrix, bool linear, Graphics* g, float x,
                              float y, bool centred) {
  if (!source || !StartPrimitive(g) || !PrepareImageTexture(*source)) return;
  ApplyBlendMode(drawMode, color, source, g);
  SetSamplerStateCached(*mDevice, 0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  SetSamplerStateCached(*mDevice, 0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  TextureData& data = *source->mTextureData;
  data.premultiplied = source->GetPremultipliedAlpha();
  SetLinearFiltering(*mDevice, linear);
  data.draw_transformed(*mDevice, matrix, clip, color, g, sourceRect, x, y, centred);
}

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
  matrix.Translate(-float(sourceRect.mWidth), 0.0f);
  matrix.Scale(-1.0f, 1.0f);
  matrix.Translate(x, y);
  BlitMatrix(source, nullptr, color, drawMode, sourceRect, matrix, linear, g, 0.0f, 0.0f, false);
}

void D3DInterface::BlitStretched(MemoryImage* source, const Rect& dest, const Rect& sourceRect, const Rect* clip,
                                 const Color& color, int drawMode, bool quick, Graphics* g, bool mirror) {
  float sx = float(double(dest.mWidth) / double(sourceRect.mWidth));
  const float sy = float(double(dest.mHeight) / double(sourceRect.mHeight));
  Matrix3 matrix;
  if (mirror) {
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
  matrix.Translate(-centerX, -centerY);
  matrix.Rotate(float(angle));
  matrix.Translate(centerX + x, centerY + y);
  BlitMatrix(source, clip, color, drawMode, sourceRect, matrix, true, g, 0.0f, 0.0f, false);
}

}  // namespace Loom
