#include "framework/d3d/d3d_image.h"

#include "framework/d3d/d3d_forwarding.h"
#include "framework/d3d/d3d_interface.h"
#include "framework/shell/loom_app_base.h"

namespace Loom {

D3DImage::D3DImage(LoomAppBase* app, D3DInterface* d3dInterface) : MemoryImage(app), mD3DInterface(d3dInterface) {}

bool D3DImage::FillPolygon(const Point2f* vertices, int count, const Rect& clip, const Color& color, int drawMode,
                           float translateX, float translateY, bool /*flag*/) {
  return d3d_forward::FillPolygon(mD3DInterface, *this, vertices, count, clip, color, drawMode, translateX,
                                  translateY);
}

void D3DImage::FillRect(const Rect& rect, const Color& color, int drawMode) {
  d3d_forward::FillRect(mD3DInterface, *this, rect, color, drawMode);
}

void D3DImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) {
  d3d_forward::DrawLine(mD3DInterface, *this, x1, y1, x2, y2, color, drawMode);
}

void D3DImage::DrawLineSmooth(double x1, double y1, double x2, double y2, const Color& color, int drawMode) {
  d3d_forward::DrawLine(mD3DInterface, *this, x1, y1, x2, y2, color, drawMode);
}

void D3DImage::Blit(Image* source, int x, int y, const Rect& sourceRect, const Color& color, int drawMode) {
  d3d_forward::Blit(mD3DInterface, *this, source, x, y, sourceRect, color, drawMode);
}

void D3DImage::BlitF(Image* source, float x, float y, const Rect& sourceRect, const Rect& clip, const Color& color,
                     int drawMode) {
  d3d_forward::BlitF(mD3DInterface, *this, source, x, y, sourceRect, clip, color, drawMode);
}

void D3DImage::BlitRotated(Image* source, float x, float y, const Rect& sourceRect, const Rect& clip,
                           const Color& color, int drawMode, double angle, float centerX, float centerY) {
  d3d_forward::BlitRotated(mD3DInterface, *this, source, x, y, sourceRect, clip, color, drawMode, angle, centerX,
                           centerY);
}

void D3DImage::BlitStretched(Image* source, const Rect& dest, const Rect& sourceRect, const Rect& clip,
                             const Color& color, int drawMode, bool fast) {
  d3d_forward::BlitStretched(mD3DInterface, *this, source, dest, sourceRect, clip, color, drawMode, fast, false);
}

void D3DImage::BlitStretchedMirrored(Image* source, const Rect& dest, const Rect& sourceRect, const Rect& clip,
                                     const Color& color, int drawMode, bool fast) {
  d3d_forward::BlitStretched(mD3DInterface, *this, source, dest, sourceRect, clip, color, drawMode, fast, true);
}

void D3DImage::BlitMatrix(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip,
                          const Color& color, int drawMode, const Rect& sourceRect, bool blend) {
  d3d_forward::BlitMatrix(mD3DInterface, *this, source, x, y, matrix, clip, color, drawMode, sourceRect, blend);
}

void D3DImage::BlitMirrored(Image* source, int x, int y, const Rect& sourceRect, const Color& color, int drawMode) {
  d3d_forward::BlitMirrored(mD3DInterface, *this, source, x, y, sourceRect, color, drawMode);
}

void D3DImage::Rebuild() {
  mD3DInterface = mOwnerApp ? dynamic_cast<D3DInterface*>(mOwnerApp->GetD3DInterface()) : nullptr;
}

}  // namespace Loom
