// Construction, device set-up, the frame bracket, error reports, the release of device
// resources and destruction of the Direct3D interface.
#include "framework/d3d/d3d_interface.h"

#include <boost/bind/bind.hpp>
#include <cstring>
#include <string>

#include "d3d9/dxerr9.h"
#include "framework/d3d/rt_image.h"
#include "framework/d3d/texture_data.h"
#include "framework/media/memory_image.h"
#include "framework/shell/loom_app_base.h"
#include "q/exception.h"
#include "q/g/d3d/adapter_caps.h"
#include "q/g/d3d/device.h"
#include "q/g/d3d/device_mode.h"
#include "q/log.h"
#include "win32/input.h"
#include "win32/window.h"

namespace Loom {

// One record shared by the whole program: the constructor fills in cautious limits, and
// SetUpDevice_ replaces them with the device's own.
TextureLimitsRecord TextureLimits;

namespace {

// The refresh rate and frame length kept when the display does not tell its rate.
constexpr int kDefaultRefreshRate = 60;
constexpr int kDefaultFrameMillis = 16;

}  // namespace

D3DInterface::D3DInterface(LoomAppBase* app) : mApp(app) {
  mBatch = new quern::g::d3d::BatchRenderer<quern::g::d3d::_D3DTLVERTEX>();

  TextureLimits.maxWidth = 64;
  TextureLimits.maxHeight = 64;
  TextureLimits.minWidth = 64;
  TextureLimits.minHeight = 64;
  TextureLimits.maxAspect = 1;

  mDevice = new quern::g::d3d::Device();
  // The hook holds a plain pointer to this object, so the device wrapper must not outlive it; the
  // destructor deletes the wrapper itself.
  mDevice->set_before_reset_hook(boost::bind(&D3DInterface::DropDeviceResources, this));
  InstallRenderTargetFactory(this, app);

  // Without Direct3D the interface lives on and every OpenDevice fails; the application decides.
  try {
    quern::g::d3d::init();
    mD3D = quern::g::d3d::d3d_p;
  } catch (...) {
    mD3D = nullptr;
  }
}

// The factory goes first, so that no render target is made through a dying interface. The screen
// image is deleted only after the device is freed, because the reset hook still reaches it through
// DropDeviceResources.
D3DInterface::~D3DInterface() {
  InstallRenderTargetFactory(nullptr, nullptr);
  CloseFrameLevel_();
  mDevice->free();
  // The wrapper reads the adapter records up to its end, so it goes before them.
  delete mDevice;
  mDevice = nullptr;
  quern::g::d3d::exit();
  if (mBatch->begun()) mBatch->end();
  delete mBatch;
  mBatch = nullptr;
  delete mScreen;
  mScreen = nullptr;
  mCursor.reset();
}

// Two sizes are kept apart: mWidth and mHeight are the application's drawing size, while the
// client size of the window is what the device mode is requested with.
bool D3DInterface::OpenDevice(HWND window, bool windowed) {
  mWindow = window;
  mWidth = mApp->mWidth;
  mHeight = mApp->mHeight;
  RECT client = {0, 0, 0, 0};
  GetClientRect(window, &client);
  mClientWidth = client.right;
  mClientHeight = client.bottom;
  mWindowed = windowed;
  return SetUpDevice_();
}

bool D3DInterface::SetUpDevice_() {
  if (!mD3D) return false;

  uint32_t adapter = 0;
  bool perfHud = false;
  // The first adapter whose description contains PerfHUD wins; without one, adapter 0 is used.
  for (UINT i = 0; i < mD3D->GetAdapterCount(); ++i) {
    D3DADAPTER_IDENTIFIER9 identifier = {};
    mD3D->GetAdapterIdentifier(i, 0, &identifier);
    if (std::strstr(identifier.Description, "PerfHUD")) {
      adapter = i;
      perfHud = true;
      break;
    }
  }

  quern::g::d3d::DeviceModeRequest request;
  request.window = mWindow;
  request.adapter = 0;
  request.width = mClientWidth;
  request.height = mClientHeight;
  request.pixel_row = 3;
  request.refresh_policy = 0;
  request.full_screen = mWindowed ? 0 : 1;
  request.device_type = perfHud ? 4 : 0;
  request.back_buffer_count = 2;
  request.lockable = 0;
  request.multisampling = 0;
  request.depth_group = 0;
  request.depth_row = 0;
  request.pure_device = 0;

  quern::g::d3d::DeviceMode mode;
  try {
    mode.create(request);
  } catch (const quern::Exception&) {
    return false;
  }
  // The request was made for adapter 0, so the adapter found above is put in only now, before the
  // device is created.
  mode.adapter = adapter;
  mode.multithreaded = 1;
  if (perfHud) mode.device_kind = quern::g::d3d::REF;

  mDevice->create(mode);

  // The desktop mode of the first adapter, whichever adapter draws.
  D3DDISPLAYMODE display = {};
  // CheckDXError is true on failure, so these tests leave on an error after reporting it.
  if (CheckDXError(mD3D->GetAdapterDisplayMode(0, &display), "")) return false;
  if (display.Format == D3DFMT_UNKNOWN) return false;
  // A display that does not tell its rate keeps the default rather than dividing by zero.
  if (display.RefreshRate > 0) {
    mRefreshRate = int(display.RefreshRate);
    // Whole milliseconds, rounded down: 60 Hz gives 16 and 75 Hz gives 13. GetRefreshPeriodMs
    // keeps the fraction.
    mFrameMillis = 1000 / mRefreshRate;
  } else {
    mRefreshRate = kDefaultRefreshRate;
    mFrameMillis = kDefaultFrameMillis;
  }

  D3DCAPS9 caps;
  std::memset(&caps, 0, sizeof caps);
  if (CheckDXError(mDevice->d3d_device()->GetDeviceCaps(&caps), "")) return false;

  // A device that takes other sizes only under conditions carries the second flag and is treated
  // as limited to powers of two.
  TextureLimits.pow2Only = (caps.TextureCaps & (D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL)) != 0;
  TextureLimits.minWidth = 2;
  TextureLimits.minHeight = 2;
  TextureLimits.maxWidth = int32_t(caps.MaxTextureWidth);
  TextureLimits.maxHeight = int32_t(caps.MaxTextureHeight);
  TextureLimits.maxAspect = int32_t(caps.MaxTextureAspectRatio);
  TextureLimits.linearFiltering = false;
  // Without a reported texture width the limits fall back to the constructor's 64 by 64. Otherwise
  // a size such as 8192 is cut to 2048, and an aspect of 0 counts as unlimited: 65536 is more than
  // any ratio those sizes can reach.
  if (caps.MaxTextureWidth == 0) {
    TextureLimits.maxWidth = 64;
    TextureLimits.maxHeight = 64;
    TextureLimits.minWidth = 64;
    TextureLimits.minHeight = 64;
    TextureLimits.maxAspect = 1;
  } else {
    if (TextureLimits.maxWidth > 2048) TextureLimits.maxWidth = 2048;
    if (TextureLimits.maxHeight > 2048) TextureLimits.maxHeight = 2048;
    if (TextureLimits.maxAspect == 0) TextureLimits.maxAspect = 65536;
  }
  TextureLimits.formats = TEXTURE_FORMAT_A8R8G8B8 | TEXTURE_FORMAT_A4R4G4B4 | TEXTURE_FORMAT_R5G6B5;

  // Direct3D clears the viewport's area when given no rectangles, so the viewport has to be set
  // before the clear.
  FitViewport_();
  mDevice->clear(0, nullptr, D3DCLEAR_TARGET, 0, 0, 1.0f);

  D3dScreenImage* screen = new D3dScreenImage(this);
  // A successful reopening replaces the screen image, so a pointer taken from GetScreen must be
  // fetched again afterwards.
  if (screen != mScreen) {
    delete mScreen;
    mScreen = screen;
  }
  mScreen->Create(mWidth, mHeight);
  const RECT& present = mScreen->mPresentRect;
  // The edges become a corner with a size: left 80 and right 720 give a width of 640.
  mPresentRect = ScreenRect{present.left, present.top, present.right - present.left, present.bottom - present.top};
  return true;
}

// Sizes the viewport to the window's client area. Only the difference of the screen corners
// counts: (100, 50) and (900, 650) give 800 by 600, with the origin at 0, 0.
void D3DInterface::FitViewport_() {
  RECT client = {0, 0, 0, 0};
  GetClientRect(mWindow, &client);
  POINT topLeft = {client.left, client.top};
  POINT bottomRight = {client.right, client.bottom};
  ClientToScreen(mWindow, &topLeft);
  ClientToScreen(mWindow, &bottomRight);
  mViewport = D3DVIEWPORT9{0, 0, DWORD(bottomRight.x - topLeft.x), DWORD(bottomRight.y - topLeft.y), 0.0f, 1.0f};
  mDevice->set_viewport(mViewport);
}

// Closes one level of the bracket. Going from 2 to 1 only counts down; going from 1 to 0 ends the
// batch and then the scene, the reverse of BeginDrawing. At 0 it does nothing, so an extra
// EndDrawing cannot make the depth negative.
void D3DInterface::CloseFrameLevel_() {
  if (mDrawDepth <= 0) return;
  if (--mDrawDepth > 0) return;
  mBatch->end();
  mDevice->end_scene();
}

void D3DInterface::ReleaseDevice() {
  CloseFrameLevel_();
  mDevice->free();
}

void D3DInterface::BeginDrawing() {
  // Only the outermost call opens the scene and the batch; nested calls just raise the depth.
  if (mDrawDepth == 0) {
    mDevice->begin_scene();
    mBatch->begin(mDevice, 2);
  }
  ++mDrawDepth;
}

void D3DInterface::EndDrawing() { CloseFrameLevel_(); }

bool D3DInterface::CheckDXError(HRESULT result, const char* text) {
  // Failure codes are negative, so a positive success code such as S_FALSE also counts as success.
  if (result >= 0) return false;
  const std::string message = std::string(text) + ": " + DXGetErrorStringA(result);
  mApp->WriteRegistryString("Test3D\\RuntimeError", message);
  quern::log_error.record_named("CheckDXError", 0) << message << std::endl;
  return true;
}

// Leaves the image in mTexturedImages, since DropDeviceResources calls this while looping over
// that set and empties it afterwards.
void D3DInterface::DeleteTextureData_(MemoryImage& image) {
  if (!image.mTextureData) return;
  TextureData* data;
  {
    // Other threads (the resource manager's memory count) read the texture data under the
    // image's lock: detach it there, free it after.
    quern::ScopedLock hold(image.mLock);
    data = image.mTextureData;
    image.mTextureData = nullptr;
  }
  data->release_textures();
  delete data;
}

// The images themselves live on and can get new texture data later. An image in both sets is
// harmless, as its second deletion finds a null pointer. A target's cleanup must not call
// RemoveRenderTarget, because erasing the current element would break the loop.
void D3DInterface::DropDeviceResources() {
  for (MemoryImage* image : mTexturedImages) DeleteTextureData_(*image);
  mTexturedImages.clear();
  for (RenderTarget* target : mRenderTargets) {
    DeleteTextureData_(target->GetTargetImage());
    target->cleanup();
  }
  mRenderTargets.clear();
  if (mScreen) mScreen->ReleaseSurfaces();
}

void D3DInterface::AddRenderTarget(RenderTarget* target) { mRenderTargets.insert(target); }

// The set does not own its targets, so a target has to be removed before it is destroyed.
void D3DInterface::RemoveRenderTarget(RenderTarget* target) { mRenderTargets.erase(target); }

}  // namespace Loom
