#pragma once
// A memory image whose drawing operations go to the Direct3D interface instead of its pixels;
// the base of the render-target image. Without an interface its drawing does nothing.
#include "framework/media/memory_image.h"

namespace Loom {

class D3DInterface;

class D3DImage : public MemoryImage {
public:
  D3DImage(LoomAppBase* app, D3DInterface* d3dInterface);

  bool FillPolygon(const Point2f* vertices, int count, const Rect& clip, const Color& color, int drawMode,
                   float translateX, float translateY, bool flag) override;
  void FillRect(const Rect& rect, const Color& color, int drawMode) override;
  void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
  void DrawLineSmooth(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
  void Blit(Image* source, int x, int y, const Rect& sourceRect, const Color& color, int drawMode) override;
  void BlitF(Image* source, float x, float y, const Rect& sourceRect, const Rect& clip, const Color& color,
             int drawMode) override;
  void BlitRotated(Image* source, float x, float y, const Rect& sourceRect, const Rect& clip, const Color& color,
                   int drawMode, double angle, float centerX, float centerY) override;
  void BlitStretched(Image* source, const Rect& dest, const Rect& sourceRect, const Rect& clip, const Color& color,
                     int drawMode, bool fast) override;
  void BlitMatrix(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip, const Color& color,
                  int drawMode, const Rect& sourceRect, bool blend) override;
  void BlitMirrored(Image* source, int x, int y, const Rect& sourceRect, const Color& color, int drawMode) override;
  void BlitStretchedMirrored(Image* source, const Rect& dest, const Rect& sourceRect, const Rect& clip,
                             const Color& color, int drawMode, bool fast) override;
  bool IsValid() override { return true; }
  // Takes the application's current interface: it may have replaced the one this image had.
  void Rebuild() override;

  D3DInterface* mD3DInterface;
};

}  // namespace Loom
