#include "framework/d3d/d3d_screen_image.h"

#include <algorithm>
#include <cmath>

#include "framework/d3d/d3d_interface.h"

namespace Loom {

D3dScreenImage::~D3dScreenImage() = default;

void D3dScreenImage::Create(int width, int height) {
  mWidth = width;
  mHeight = height;
  const int screenWidth = mD3DInterface->mClientWidth;
  const int screenHeight = mD3DInterface->mClientHeight;
  mScreenWidth = screenWidth;
  mScreenHeight = screenHeight;
  // Without a size there is no shape to keep.
  if (width <= 0 || height <= 0 || screenWidth <= 0 || screenHeight <= 0) {
    mPresentRect = RECT{0, 0, screenWidth, screenHeight};
    return;
  }
  const float screenAspect = float(screenWidth) / float(screenHeight);
  const float imageAspect = float(width) / float(height);
  // A slightly different shape still fills the screen.
  if (std::fabs(screenAspect - imageAspect) < 0.2f) {
    mPresentRect = RECT{0, 0, screenWidth, screenHeight};
    return;
  }
  const float scale = std::min(float(screenHeight) / float(height), float(screenWidth) / float(width));
  const int drawnWidth = int(float(width) * scale + 0.5f);
  const int drawnHeight = int(float(height) * scale + 0.5f);
  const int left = (screenWidth - drawnWidth) / 2;
  const int top = (screenHeight - drawnHeight) / 2;
  mPresentRect = RECT{left, top, left + drawnWidth, top + drawnHeight};
}

void D3dScreenImage::ReleaseSurfaces() {
  if (mTargetSurface) mTargetSurface->Release();
  mTargetSurface = nullptr;
  if (mRenderTexture) mRenderTexture->Release();
  mRenderTexture = nullptr;
}

}  // namespace Loom
