#pragma once
// An image whose pixels live in a render-target texture: drawing into it renders on the card,
// drawing it elsewhere uses the texture directly, and its pixels can be read back. A device
// loss lets the texture go; the next draw makes it again, empty.
#include <boost/shared_ptr.hpp>

#include "framework/d3d/d3d_image.h"
#include "framework/d3d/d3d_interface.h"

namespace quern::g::d3d {
class Surface;
}

namespace Loom {

class RTImage : public D3DImage, public RenderTarget {
public:
  // The application's current interface.
  explicit RTImage(LoomAppBase* app);
  RTImage(LoomAppBase* app, D3DInterface* d3dInterface);
  ~RTImage() override;

  // Every lock is a read-only copy of the render target: writing through it changes nothing
  // on the card.
  void do_lock(Lock* lock, const Rect& rect, int mode) override;
  void do_unlock(Lock* lock) override;
  Color do_get_pixel(int x, int y) override { return Image::do_get_pixel(x, y); }
  // Nothing without an interface and its device: the image keeps its old size, unbacked.
  void Create(int width, int height) override;
  bool IsValid() override { return mRenderTexture != nullptr; }
  // Redirect the device into the texture, starting from transparent black, and back.
  void begin_draw() override;
  void end_draw() override;
  void* GetRenderTargetTexture() override { return mRenderTexture; }
  // The memory bits, refreshed from the render target.
  uint32_t* GetBits() override;

  void SetViewport(int x, int y, int width, int height, float minZ, float maxZ);

  MemoryImage& GetTargetImage() override { return *this; }
  void cleanup() override;

  IDirect3DTexture9* mRenderTexture = nullptr;
  IDirect3DTexture9* mReadbackTexture = nullptr;
  D3DVIEWPORT9 mViewport = {};
  D3DVIEWPORT9 mSavedViewport = {};
  boost::shared_ptr<quern::g::d3d::Surface> mSavedRenderTarget;
  boost::shared_ptr<quern::g::d3d::Surface> mSavedDepthStencil;
  IDirect3DSurface9* mTargetSurface = nullptr;
  IDirect3DSurface9* mReadbackSurface = nullptr;
  DWORD mSavedSeparateAlphaBlend = 0;
  DWORD mSavedBlendOpAlpha = 0;
  DWORD mSavedBlendOp = 0;

private:
  bool HasDevice_() const;
  // Everything but leaving the interface's set.
  void Release_();
};

// Makes the fader's and the overlay's render-target images on this interface from now on.
void InstallRenderTargetFactory(D3DInterface* d3dInterface, LoomAppBase* app);

}  // namespace Loom
