#pragma once
// The image that stands for the screen. The Direct3D interface makes it at device set-up and
// sizes it to the application's size; where its shape differs much from the window's, it is
// shown letterboxed inside the back buffer at its present rectangle.
#include "d3d9/d3d9.h"
#include "framework/media/image.h"

namespace Loom {

class D3DInterface;

class D3dScreenImage : public Image {
public:
  explicit D3dScreenImage(D3DInterface* d3dInterface) : mD3DInterface(d3dInterface) {}
  ~D3dScreenImage() override;
  D3dScreenImage(const D3dScreenImage&) = delete;
  D3dScreenImage& operator=(const D3dScreenImage&) = delete;

  // Takes the size and places it on the interface's rendering size.
  void Create(int width, int height) override;
  // Lets the render texture go; the next draw that needs it makes it again.
  void ReleaseSurfaces();

  RECT mPresentRect = {0, 0, 0, 0};
  D3DInterface* mD3DInterface;
  IDirect3DTexture9* mRenderTexture = nullptr;
  IDirect3DSurface9* mTargetSurface = nullptr;
  int mScreenWidth = 0;
  int mScreenHeight = 0;
};

}  // namespace Loom
