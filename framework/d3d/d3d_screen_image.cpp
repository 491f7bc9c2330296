/*
 * Lets the application draw at its own size whatever the size of the window. Create works out the
 * rectangle the picture will fill, begin_draw sends drawing to an offscreen texture when the sizes
 * differ, and end_draw puts the earlier targets back. StretchToBackBuffer later scales that
 * texture into the rectangle. With no render texture, end_draw and StretchToBackBuffer do nothing
 * and drawing goes to the device's current target. The texture lives in Direct3D's default pool,
 * so ReleaseSurfaces has to run before a device reset.
 */
#include "framework/d3d/d3d_screen_image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/d3d/d3d_forwarding.h"
#include "framework/d3d/d3d_interface.h"
#include "framework/media/memory_image.h"
#include "q/g/d3d/device.h"
#include "q/g/d3d/surface.h"

namespace Loom {

D3dScreenImage::~D3dScreenImage() {
  mSavedRenderTarget.reset();
  mSavedDepthStencil.reset();
}

void D3dScreenImage::FillSpansWithCoverage(const Span* spans, int count, const Color& color, int drawMode,
                                           const uint8_t* coverage, int maskX, int maskY, int maskPitch,
                                           int extra) {
  // The bounding box starts from spans[0], so at least one span is needed.
  if (count <= 0 || !mD3DInterface) return;
  // The spans are rendered in software into an image of their bounding box, which is then blitted.
  int left = spans[0].x, top = spans[0].y, right = left, bottom = top;
  for (int i = 0; i < count; ++i) {
    left = std::min(left, spans[i].x);
    // right and bottom name the last pixel covered, not the one after: a span at 5 with width 3
    // ends at 7, and on its own gives a box 3 wide.
    right = std::max(right, spans[i].x + spans[i].width - 1);
    top = std::min(top, spans[i].y);
    bottom = std::max(bottom, spans[i].y);
  }
  const int width = right - left + 1, height = bottom - top + 1;
  std::vector<Span> moved(spans, spans + count);
  for (Span& span : moved) {
    span.x -= left;
    span.y -= top;
  }
  MemoryImage box;
  box.Create(width, height);
  // The mask's origin moves by the same amount as the spans, so each pixel still meets its own
  // coverage value. The colour goes in here, which is why the blit below uses plain white.
  box.FillSpansWithCoverage(moved.data(), count, color, drawMode, coverage, maskX - left, maskY - top, maskPitch,
                            extra);
  Blit(&box, left, top, Rect(0, 0, width, height), Color(255, 255, 255, 255), drawMode);
  // The temporary's texture must not outlive it.
  mD3DInterface->DropImageTexture(box);
}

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
  // The smaller ratio makes the whole image fit. For 800 by 600 in 1920 by 1080 the ratios are 1.8
  // and 2.4, so it is drawn 1440 by 1080, with left at 240 and right at 1680.
  const float scale = std::min(float(screenHeight) / float(height), float(screenWidth) / float(width));
  const int drawnWidth = int(float(width) * scale + 0.5f);
  const int drawnHeight = int(float(height) * scale + 0.5f);
  const int left = (screenWidth - drawnWidth) / 2;
  const int top = (screenHeight - drawnHeight) / 2;
  mPresentRect = RECT{left, top, left + drawnWidth, top + drawnHeight};
}

void D3dScreenImage::begin_draw() {
  if (!mD3DInterface) return;
  quern::g::d3d::Device* device = mD3DInterface->GetDevice();
  if (!device || !device->d3d_device()) return;
  // Made on the first draw that finds the sizes different, then kept for later draws until
  // ReleaseSurfaces.
  if (!mRenderTexture && (mWidth != mD3DInterface->mClientWidth || mHeight != mD3DInterface->mClientHeight)) {
    mRenderTexture = device->create_direct3d_texture(uint32_t(mWidth), uint32_t(mHeight), D3DFMT_X8R8G8B8, 1,
                                                     D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
    mViewport = D3DVIEWPORT9{0, 0, DWORD(mWidth), DWORD(mHeight), 0.0f, 1.0f};
  }
  if (!mRenderTexture) return;
  mRenderTexture->GetSurfaceLevel(0, &mTargetSurface);
  // Saved before the target changes, because end_draw restores from these.
  device->get_viewport(mSavedViewport);
  mSavedRenderTarget = device->render_target_surface(0);
  mSavedDepthStencil = device->depth_stencil_surface();
  // The wrapper adopts a reference of its own.
  mTargetSurface->AddRef();
  quern::g::d3d::Surface target(mTargetSurface, nullptr);
  device->set_render_target(&target, nullptr);
  // Setting a render target resets the viewport to the full target, so the viewport has to follow
  // it; end_draw keeps the same order.
  device->set_viewport(mViewport);
  mD3DInterface->ApplyGraphicsStates(GetGraphics());
  mD3DInterface->BeginDrawing();
}

void D3dScreenImage::end_draw() {
  if (!mRenderTexture || !mD3DInterface) return;
  quern::g::d3d::Device* device = mD3DInterface->GetDevice();
  if (device && device->d3d_device()) {
    device->set_render_target(mSavedRenderTarget.get(), mSavedDepthStencil.get());
    device->set_viewport(mSavedViewport);
  }
  mSavedRenderTarget.reset();
  mSavedDepthStencil.reset();
  if (mTargetSurface) mTargetSurface->Release();
  mTargetSurface = nullptr;
  // Outside the device check, so the BeginDrawing of begin_draw is still matched if the device has
  // gone in the meantime.
  mD3DInterface->EndDrawing();
}

void D3dScreenImage::StretchToBackBuffer() {
  if (!mRenderTexture || !mD3DInterface) return;
  quern::g::d3d::Device* device = mD3DInterface->GetDevice();
  IDirect3DDevice9* d3d = device ? device->d3d_device() : nullptr;
  if (!d3d) return;
  IDirect3DSurface9* source = nullptr;
  IDirect3DSurface9* target = nullptr;
  mRenderTexture->GetSurfaceLevel(0, &source);
  d3d->GetRenderTarget(0, &target);
  // A null source rectangle takes the whole texture; the linear filter smooths the scaling. The
  // calls above each returned a counted reference, hence the two releases that follow.
  mD3DInterface->CheckDXError(d3d->StretchRect(source, nullptr, target, &mPresentRect, D3DTEXF_LINEAR), "");
  if (source) source->Release();
  if (target) target->Release();
}

void D3dScreenImage::ReleaseSurfaces() {
  if (mTargetSurface) mTargetSurface->Release();
  mTargetSurface = nullptr;
  if (mRenderTexture) mRenderTexture->Release();
  mRenderTexture = nullptr;
  mSavedRenderTarget.reset();
  mSavedDepthStencil.reset();
}

}  // namespace Loom
