#pragma once
// The image that stands for the screen. The Direct3D interface makes it at device set-up and
// sizes it to the application's size; where its shape differs much from the window's, it is
// shown letterboxed inside the back buffer at its present rectangle. Drawing reaches the back
// buffer directly when the image has the rendering size, else an offscreen render texture that
// the presentation stretches onto the back buffer.
#include <boost/shared_ptr.hpp>

#include "d3d9/d3d9.h"
#include "framework/media/image.h"

namespace quern::g::d3d {
class Surface;
}

namespace Loom {

class D3DInterface;

class D3dScreenImage : public Image {
public:
  explicit D3dScreenImage(D3DInterface* d3dInterface) : mD3DInterface(d3dInterface) {}
  ~D3dScreenImage() override;
  D3dScreenImage(const D3dScreenImage&) = delete;
  D3dScreenImage& operator=(const D3dScreenImage&) = delete;

  bool FillPolygon(const Point2f* vertices, int count, const Rect& clip, const Color& color, int drawMode,
                   float translateX, float translateY, bool flag) override;
  void FillRect(const Rect& rect, const Color& color, int drawMode) override;
  void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
  void DrawLineSmooth(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
  void FillSpansWithCoverage(const Span* spans, int count, const Color& color, int drawMode, const uint8_t* coverage,
                             int maskX, int maskY, int maskPitch, int extra) override;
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
  // Takes the size and places it on the interface's rendering size.
  void Create(int width, int height) override;
  void begin_draw() override;
  void end_draw() override;

  // Lets the render texture go; the next draw that needs it makes it again.
  void ReleaseSurfaces();
  // Copies the render texture, when there is one, onto the device's render target at the
  // present rectangle.
  void StretchToBackBuffer();

  RECT mPresentRect = {0, 0, 0, 0};
  D3DInterface* mD3DInterface;
  IDirect3DTexture9* mRenderTexture = nullptr;
  IDirect3DSurface9* mTargetSurface = nullptr;
  D3DVIEWPORT9 mViewport = {};
  D3DVIEWPORT9 mSavedViewport = {};
  boost::shared_ptr<quern::g::d3d::Surface> mSavedRenderTarget;
  boost::shared_ptr<quern::g::d3d::Surface> mSavedDepthStencil;
  int mScreenWidth = 0;
  int mScreenHeight = 0;
};

}  // namespace Loom
