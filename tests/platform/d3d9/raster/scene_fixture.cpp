/*
 * Renders one scene off-screen and hands back its pixels. The render function installs the
 * software rasterizer with the wanted options, builds a device whose render target is a texture of
 * the scene's format, clears it, runs the scene's draw callback between BeginScene and EndScene,
 * and reads the target back. The device wrapper owns the target and the textures a scene asks for,
 * so callbacks only draw. A failed Direct3D call that goes through the result check becomes an
 * exception that names the call. The order matters: the rasterizer goes in before the device is
 * created, and pixels are read after EndScene.
 */
#include "scene_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/d3d9/raster/soft/diagnostics.h"

namespace raster_scene {
namespace {

LRESULT CALLBACK scene_proc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcA(hwnd, message, w, l);
}

// The window is created on the first call and then shared by each SceneDevice, so the class is
// registered once. It is created without WS_VISIBLE, as scenes are read from a texture and not
// from the screen.
HWND scene_window() {
  static HWND window = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = scene_proc;
    wc.lpszClassName = "RasterScene";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "RasterScene", "raster", 0, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
  }();
  return window;
}

// FAILED looks only at the sign of the HRESULT, so success codes other than S_OK pass.
void check(HRESULT hr, const char* what) {
  if (FAILED(hr)) throw std::runtime_error(std::string(what) + " failed");
}

// Packs by dropping low bits, without rounding. For 0xFFFF8040, R5G6B5 gives 31<<11 | 32<<5 | 8 =
// 0xFC08 and A4R4G4B4 gives 0xFF84. A format outside the switch throws.
void store(uint8_t* p, D3DFORMAT format, uint32_t argb) {
  const uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  uint16_t word = 0;
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      // X8R8G8B8 keeps the given alpha in its unused byte.
      std::memcpy(p, &argb, 4);
      return;
    case D3DFMT_A4R4G4B4:
      word = static_cast<uint16_t>((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4);
      break;
    case D3DFMT_R5G6B5:
      word = static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
      break;
    default:
      throw std::runtime_error("the scene fixture cannot fill this format");
  }
  std::memcpy(p, &word, 2);
}

int bytes_of(D3DFORMAT format) {
  return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 ? 4 : (format == D3DFMT_P8 ? 1 : 2);
}

}  // namespace

// Direct3D 9 puts pixel centres at whole coordinates, so the half-pixel shift keeps edges between
// centres: x from 2 to 26 becomes 1.5 to 25.5 and fills columns 2 to 25. The strip order is top
// left, top right, bottom left, bottom right.
std::vector<TlVertex> sprite(float x0, float y0, float x1, float y1, uint32_t diffuse, float u0, float v0, float u1,
                             float v1) {
  return {tl(x0 - 0.5f, y0 - 0.5f, diffuse, u0, v0), tl(x1 - 0.5f, y0 - 0.5f, diffuse, u1, v0),
          tl(x0 - 0.5f, y1 - 0.5f, diffuse, u0, v1), tl(x1 - 0.5f, y1 - 0.5f, diffuse, u1, v1)};
}

SceneDevice::SceneDevice(int width, int height, D3DFORMAT target_format, bool lockable_back_buffer)
    : width_(width), height_(height), format_(target_format) {
  window_ = scene_window();
  d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
  if (!d3d_) throw std::runtime_error("Direct3DCreate9 failed");
  D3DPRESENT_PARAMETERS pp = {};
  pp.BackBufferWidth = static_cast<UINT>(width);
  pp.BackBufferHeight = static_cast<UINT>(height);
  // The back buffer keeps this format whatever the scene asks for; target_format applies to the
  // texture created below.
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = window_;
  pp.Windowed = TRUE;
  if (lockable_back_buffer) pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  check(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device_),
        "CreateDevice");
  check(device_->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, target_format, D3DPOOL_DEFAULT, &target_,
                               nullptr),
        "CreateTexture (target)");
  check(target_->GetSurfaceLevel(0, &surface_), "GetSurfaceLevel");
  // Must come before SetRenderTarget, which would otherwise replace the surface to be saved.
  // GetRenderTarget adds a reference, which the destructor releases.
  check(device_->GetRenderTarget(0, &back_), "GetRenderTarget");
  check(device_->SetRenderTarget(0, surface_), "SetRenderTarget");
}

// Unbinds the textures and puts the device's own target back first, so the device no longer refers
// to the objects released next. The device goes after its resources, and the Direct3D object last.
SceneDevice::~SceneDevice() {
  if (device_) {
    for (DWORD i = 0; i < 8; ++i) device_->SetTexture(i, nullptr);
    if (back_) device_->SetRenderTarget(0, back_);
  }
  if (back_) back_->Release();
  for (IDirect3DTexture9* t : textures_) t->Release();
  if (surface_) surface_->Release();
  if (target_) target_->Release();
  if (device_) device_->Release();
  if (d3d_) d3d_->Release();
}

IDirect3DTexture9* SceneDevice::texture(D3DFORMAT format, int width, int height,
                                        const std::function<uint32_t(int, int)>& argb) {
  IDirect3DTexture9* t = nullptr;
  check(device_->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, &t, nullptr), "CreateTexture");
  // Recorded before the lock, so the destructor releases the texture even if a later step throws.
  // Callers must not release it themselves.
  textures_.push_back(t);
  D3DLOCKED_RECT locked;
  check(t->LockRect(0, &locked, nullptr, 0), "LockRect");
  for (int y = 0; y < height; ++y) {
    // Rows are stepped by Pitch, which may be larger than width times the pixel size.
    uint8_t* row = static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch;
    for (int x = 0; x < width; ++x) store(row + x * bytes_of(format), format, argb(x, y));
  }
  t->UnlockRect(0);
  return t;
}

// Stores raw palette indices; the colours come from the palette that is current when the texture
// is drawn.
IDirect3DTexture9* SceneDevice::p8_texture(int width, int height, const std::function<uint8_t(int, int)>& index) {
  IDirect3DTexture9* t = nullptr;
  check(device_->CreateTexture(width, height, 1, 0, D3DFMT_P8, D3DPOOL_MANAGED, &t, nullptr), "CreateTexture (P8)");
  textures_.push_back(t);
  D3DLOCKED_RECT locked;
  check(t->LockRect(0, &locked, nullptr, 0), "LockRect");
  for (int y = 0; y < height; ++y) {
    uint8_t* row = static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch;
    for (int x = 0; x < width; ++x) row[x] = index(x, y);
  }
  t->UnlockRect(0);
  return t;
}

void SceneDevice::rs(D3DRENDERSTATETYPE state, DWORD value) { check(device_->SetRenderState(state, value), "SetRenderState"); }
void SceneDevice::tss(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  check(device_->SetTextureStageState(stage, type, value), "SetTextureStageState");
}
void SceneDevice::samp(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  check(device_->SetSamplerState(sampler, type, value), "SetSamplerState");
}

// Sets the sampler states of stages 0 and 1 but the operations of stage 0 only. A scene that uses
// stage 1 must set that stage's operations itself.
void SceneDevice::frame_defaults() {
  rs(D3DRS_ALPHABLENDENABLE, TRUE);
  rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  rs(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  rs(D3DRS_LIGHTING, FALSE);
  rs(D3DRS_CULLMODE, D3DCULL_NONE);
  rs(D3DRS_ZENABLE, D3DZB_FALSE);
  tss(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  tss(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  tss(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  tss(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  tss(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  tss(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  for (DWORD s = 0; s < 2; ++s) {
    samp(s, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    samp(s, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    samp(s, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    samp(s, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    samp(s, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  }
}

// The count is of primitives, not vertices: a strip or fan needs count + 2 vertices and a triangle
// list 3 * count. The vector must hold that many, as nothing here compares the two.
void SceneDevice::draw(D3DPRIMITIVETYPE type, UINT count, const std::vector<TlVertex>& vertices) {
  check(device_->SetFVF(kTlFvf), "SetFVF");
  check(device_->DrawPrimitiveUP(type, count, vertices.data(), sizeof(TlVertex)), "DrawPrimitiveUP");
}

void SceneDevice::draw(D3DPRIMITIVETYPE type, UINT count, const std::vector<MeshVertex>& vertices) {
  check(device_->SetFVF(kMeshFvf), "SetFVF");
  check(device_->DrawPrimitiveUP(type, count, vertices.data(), sizeof(MeshVertex)), "DrawPrimitiveUP");
}

Pixels SceneDevice::pixels() const {
  Pixels p;
  if (!platform::testing::d3d::read_pixels(surface_, &p)) throw std::runtime_error("read_pixels failed");
  return p;
}

// Each call builds a new device, so no state carries over from one scene to the next. The raster
// pointer is declared before the device and so is released after it, even though the rasterizer is
// uninstalled first.
Pixels render(const Scene& scene, int threads, bool specialised_spans, bool deferred) {
  auto raster = std::make_shared<platform::d3d9::SoftRasterizer>(threads);
  raster->set_specialised_spans(specialised_spans);
  raster->set_deferred(deferred);
  platform::d3d9::set_rasterizer(raster);
  platform::d3d9::soft::set_strict_mode(true);
  SceneDevice d(scene.width, scene.height, scene.target);
  check(d->Clear(0, nullptr, D3DCLEAR_TARGET, scene.clear, 1.0f, 0), "Clear");
  check(d->BeginScene(), "BeginScene");
  scene.draw(d);
  check(d->EndScene(), "EndScene");
  Pixels p = d.pixels();
  platform::d3d9::set_rasterizer(nullptr);
  return p;
}

}  // namespace raster_scene
