/*
 * Provides an image whose pixels live in a render-target texture, so the device can draw into it
 * and memory code can read it. begin_draw saves the device's targets, viewport and blend states
 * and redirects drawing here; end_draw restores them. For reading, do_lock copies the texture to a
 * system-memory surface, and GetBits copies that into the image's own bits. Both paths use
 * mTargetSurface, so reading belongs outside a begin_draw and end_draw pair. The texture can be
 * dropped by cleanup and is made again by the next begin_draw.
 */
#include "framework/d3d/rt_image.h"

#include <cstring>

#include "framework/d3d/cached_states.h"
#include "framework/media/d3d_seams.h"
#include "framework/shell/loom_app_base.h"
#include "q/g/d3d/device.h"
#include "q/g/d3d/surface.h"
#include "q/scope_profiler.h"

namespace Loom {

namespace {

// Null when there is no application or its interface is of another type; HasDevice_ then keeps the
// image from drawing or reading back.
D3DInterface* CurrentInterface(LoomAppBase* app) {
  return app ? dynamic_cast<D3DInterface*>(app->GetD3DInterface()) : nullptr;
}

// Takes the pointer by reference and clears it, so a second call on the same member does nothing.
template <class T>
void ReleaseInto(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

}  // namespace

RTImage::RTImage(LoomAppBase* app) : RTImage(app, CurrentInterface(app)) {}

RTImage::RTImage(LoomAppBase* app, D3DInterface* d3dInterface) : D3DImage(app, d3dInterface) {
  SetPremultipliedAlpha(true);
  mWidth = 0;
  mHeight = 0;
}

RTImage::~RTImage() {
  // The interface was given this pointer in Create and must forget it before the object is gone.
  if (mD3DInterface) mD3DInterface->RemoveRenderTarget(this);
  Release_();
}

bool RTImage::HasDevice_() const {
  return mD3DInterface && mD3DInterface->GetDevice() && mD3DInterface->GetDevice()->d3d_device();
}

void RTImage::Create(int width, int height) {
  quern::ScopeProfiler scope("RTImage:Create");
  if (!HasDevice_()) return;
  // Texture data made for an earlier texture would keep drawing that one.
  if (mTextureData) mD3DInterface->DropImageTexture(*this);
  ReleaseInto(mRenderTexture);
  mWidth = width;
  mHeight = height;
  mRenderTexture = mD3DInterface->GetDevice()->create_direct3d_texture(
      uint32_t(width), uint32_t(height), D3DFMT_A8R8G8B8, 1, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
  mViewport = D3DVIEWPORT9{0, 0, DWORD(width), DWORD(height), 0.0f, 1.0f};
  MemoryImage::Create(width, height);
  mD3DInterface->AddRenderTarget(this);
  // The qualified call bypasses the override below, which would read the new texture back.
  MemoryImage::GetBits();
}

void RTImage::SetViewport(int x, int y, int width, int height, float minZ, float maxZ) {
  if (!HasDevice_() || !mRenderTexture) return;
  // Stored as well as applied, so the next begin_draw uses it too; Create sets it back to the full
  // size.
  mViewport = D3DVIEWPORT9{DWORD(x), DWORD(y), DWORD(width), DWORD(height), minZ, maxZ};
  mD3DInterface->GetDevice()->set_viewport(mViewport);
}

void RTImage::begin_draw() {
  quern::ScopeProfiler scope("RTImage:begin_draw");
  if (!HasDevice_()) return;
  // After cleanup the texture is gone but the size remains, so it can be rebuilt here. The second
  // test catches a failed creation.
  if (!mRenderTexture) Create(mWidth, mHeight);
  if (!mRenderTexture) return;
  quern::g::d3d::Device& device = *mD3DInterface->GetDevice();
  // A surface left from an earlier use is released first, since GetSurfaceLevel overwrites the
  // pointer without releasing it.
  ReleaseInto(mTargetSurface);
  mRenderTexture->GetSurfaceLevel(0, &mTargetSurface);
  device.get_viewport(mSavedViewport);
  mSavedRenderTarget = device.render_target_surface(0);
  mSavedDepthStencil = device.depth_stencil_surface();
  // The wrapper adopts a reference of its own; mTargetSurface keeps the one taken above.
  mTargetSurface->AddRef();
  quern::g::d3d::Surface target(mTargetSurface, nullptr);
  device.set_render_target(&target, nullptr);
  device.set_viewport(mViewport);

  mD3DInterface->ApplyGraphicsStates(GetGraphics());
  mD3DInterface->BeginDrawing();
  // Drawing starts on fully transparent pixels, so areas that stay untouched let the background
  // through when the image is used.
  device.clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 0, 1.0f);

  mSavedSeparateAlphaBlend = device.render_state(D3DRS_SEPARATEALPHABLENDENABLE);
  mSavedBlendOpAlpha = device.render_state(D3DRS_BLENDOPALPHA);
  mSavedBlendOp = device.render_state(D3DRS_BLENDOP);
  // Colours blend as the context asks; the target's alpha keeps the larger of the two.
  SetRenderStateCached(device, D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
  // MAX ignores the blend factors: drawing alpha 128 over 200 keeps 200, where ordinary
  // source-alpha blending would lower it to about 164 and leave a half-transparent spot in an
  // opaque area.
  SetRenderStateCached(device, D3DRS_BLENDOPALPHA, D3DBLENDOP_MAX);
  SetRenderStateCached(device, D3DRS_BLENDOP, D3DBLENDOP_ADD);
}

void RTImage::end_draw() {
  quern::ScopeProfiler scope("RTImage:end_draw");
  // Without a target surface no begin_draw got through, and there are no saved states to restore.
  if (!HasDevice_() || !mTargetSurface) return;
  quern::g::d3d::Device& device = *mD3DInterface->GetDevice();
  SetRenderStateCached(device, D3DRS_SEPARATEALPHABLENDENABLE, mSavedSeparateAlphaBlend);
  SetRenderStateCached(device, D3DRS_BLENDOPALPHA, mSavedBlendOpAlpha);
  SetRenderStateCached(device, D3DRS_BLENDOP, mSavedBlendOp);
  mD3DInterface->EndDrawing();
  device.set_render_target(mSavedRenderTarget.get(), mSavedDepthStencil.get());
  device.set_viewport(mSavedViewport);
  ReleaseInto(mTargetSurface);
  mSavedRenderTarget.reset();
  mSavedDepthStencil.reset();
  MarkBitsChanged();
}

// On failure the lock keeps null bits, which callers must test for. A non-null mReadbackSurface
// marks a lock still open, so a second one gets no pixels until do_unlock.
void RTImage::do_lock(Lock* lock, const Rect& rect, int /*mode*/) {
  quern::ScopeProfiler scope("RTImage:do_lock");
  lock->mRect = rect;
  lock->mBits = nullptr;
  lock->mPitch = 0;
  if (!HasDevice_() || !mRenderTexture || mReadbackSurface) return;
  quern::g::d3d::Device& device = *mD3DInterface->GetDevice();
  // GetRenderTargetData demands a system-memory destination with the size and format of the
  // source, so this texture mirrors the render texture.
  if (!mReadbackTexture)
    mReadbackTexture = device.create_direct3d_texture(uint32_t(mWidth), uint32_t(mHeight), D3DFMT_A8R8G8B8, 1, 0,
                                                      D3DPOOL_SYSTEMMEM);
  ReleaseInto(mTargetSurface);
  mRenderTexture->GetSurfaceLevel(0, &mTargetSurface);
  mReadbackTexture->GetSurfaceLevel(0, &mReadbackSurface);
  {
    quern::ScopeProfiler copy("RTImage:do_lock:CopyRects");
    device.d3d_device()->GetRenderTargetData(mTargetSurface, mReadbackSurface);
  }
  {
    quern::ScopeProfiler locking("RTImage:do_lock:LockRect");
    const RECT area{rect.mX, rect.mY, rect.mX + rect.mWidth, rect.mY + rect.mHeight};
    D3DLOCKED_RECT locked = {};
    if (SUCCEEDED(mReadbackSurface->LockRect(&locked, &area, D3DLOCK_READONLY)) && locked.pBits) {
      // The pointer is to the top left pixel of the requested area, while the pitch is that of a
      // full surface row.
      lock->mBits = static_cast<uint32_t*>(locked.pBits);
      lock->mPitch = locked.Pitch;
    } else {
      // Nothing to unlock: the lock is left without pixels.
      ReleaseInto(mReadbackSurface);
    }
  }
  // The surface keeps the read-back texture alive until the unlock.
  ReleaseInto(mTargetSurface);
  ReleaseInto(mReadbackTexture);
}

void RTImage::do_unlock(Lock* /*lock*/) {
  if (!mReadbackSurface) return;
  mReadbackSurface->UnlockRect();
  // Clearing the pointer is what allows the next do_lock.
  ReleaseInto(mReadbackSurface);
}

uint32_t* RTImage::GetBits() {
  quern::ScopeProfiler scope("RTImage:GetBits");
  uint32_t* bits = MemoryImage::GetBits();
  if (!HasDevice_() || !mRenderTexture || !bits) return bits;
  Lock lock(this, Rect(0, 0, mWidth, mHeight), 1);
  // A failed read-back leaves the memory bits as they were.
  if (!lock.mBits) return bits;
  const auto* from = reinterpret_cast<const uint8_t*>(lock.mBits);
  // Rows are copied one by one because the surface may pad them: at width 100 a row holds 400
  // bytes of pixels, but the pitch can be larger.
  for (int row = 0; row < mHeight; ++row)
    std::memcpy(bits + size_t(row) * size_t(mWidth), from + size_t(row) * size_t(lock.mPitch), size_t(mWidth) * 4);
  return bits;
}

void RTImage::cleanup() {
  quern::ScopeProfiler scope("RTImage:cleanup");
  Release_();
}

void RTImage::Release_() {
  // A surviving read-back surface means a lock was never closed, so it is unlocked before its
  // release.
  if (mReadbackSurface) {
    const HRESULT result = mReadbackSurface->UnlockRect();
    if (mD3DInterface) mD3DInterface->CheckDXError(result, "");
  }
  ReleaseInto(mTargetSurface);
  mSavedRenderTarget.reset();
  mSavedDepthStencil.reset();
  ReleaseInto(mReadbackSurface);
  ReleaseInto(mReadbackTexture);
  ReleaseInto(mRenderTexture);
}

// The factory keeps both raw pointers, so they must outlive it; calling this with a null interface
// removes the factory.
void InstallRenderTargetFactory(D3DInterface* d3dInterface, LoomAppBase* app) {
  if (!d3dInterface) {
    SetRenderTargetFactory(nullptr);
    return;
  }
  SetRenderTargetFactory([d3dInterface, app]() -> std::shared_ptr<Image> {
    return std::make_shared<RTImage>(app, d3dInterface);
  });
}

}  // namespace Loom
