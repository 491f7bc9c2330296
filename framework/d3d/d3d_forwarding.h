#pragma once
// The drawing operations the Direct3D-backed images send to the interface, shared by the
// screen image and D3DImage. Each passes the drawing context current on the destination image.
// A null interface draws nothing.
#include "framework/media/image.h"

namespace Loom {

class D3DInterface;

namespace d3d_forward {

bool FillPolygon(D3DInterface* d3d, Image& self, const Point2f* vertices, int count, const Rect& clip,
                 const Color& color, int drawMode, float translateX, float translateY);
void FillRect(D3DInterface* d3d, Image& self, const Rect& rect, const Color& color, int drawMode);
void DrawLine(D3DInterface* d3d, Image& self, double x1, double y1, double x2, double y2, const Color& color,
              int drawMode);
void Blit(D3DInterface* d3d, Image& self, Image* source, int x, int y, const Rect& sourceRect, const Color& color,
          int drawMode);
void BlitF(D3DInterface* d3d, Image& self, Image* source, float x, float y, const Rect& sourceRect,
           const Rect& clip, const Color& color, int drawMode);
void BlitRotated(D3DInterface* d3d, Image& self, Image* source, float x, float y, const Rect& sourceRect,
                 const Rect& clip, const Color& color, int drawMode, double angle, float centerX, float centerY);
void BlitStretched(D3DInterface* d3d, Image& self, Image* source, const Rect& dest, const Rect& sourceRect,
                   const Rect& clip, const Color& color, int drawMode, bool fast, bool mirror);
void BlitMatrix(D3DInterface* d3d, Image& self, Image* source, float x, float y, const Matrix3& matrix,
                const Rect& clip, const Color& color, int drawMode, const Rect& sourceRect, bool blend);
void BlitMirrored(D3DInterface* d3d, Image& self, Image* source, int x, int y, const Rect& sourceRect,
                  const Color& color, int drawMode);

}  // namespace d3d_forward
}  // namespace Loom
