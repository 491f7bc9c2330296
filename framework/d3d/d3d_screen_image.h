#pragma once
// The image that stands for the screen. The Direct3D interface makes it at device set-up and
// sizes it to the application's size; where its shape differs much from the window's, it is
// shown letterboxed inside the back buffer at its present rectangle. Drawing reaches the back
// buffer directly when the image has the rendering size, else an offscreen render texture that
// the presentation stretches onto the back buffer.
#include <boost/shared_ptr.hpp>

#include "d3d9/d3d9.h"
#include "framework/d3d/d3d_forwarding.h"
#include "framework/media/image.h"

namespace quern::g::d3d {
class Surface;
}

namespace Loom {

class D3DInterface;

class D3dScreenImage : public D3DForwardingImage<Image> {
public:
  explicit D3dScreenImage(D3DInterface* d3dInterface) : mD3DInterface(d3dInterface) {}
  ~D3dScreenImage() override;
  D3dScreenImage(const D3dScreenImage&) = delete;
  D3dScreenImage& operator=(const D3dScreenImage&) = delete;

  void FillSpansWithCoverage(const Span* spans, int count, const Color& color, int drawMode, const uint8_t* coverage,
                             int maskX, int maskY, int maskPitch, int extra) override;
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

protected:
  D3DInterface* ForwardTarget_() const override { return mD3DInterface; }
};

}  // namespace Loom
