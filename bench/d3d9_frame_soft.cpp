// The frame through the device, as the engine draws: one DrawPrimitiveUP strip per quad.
#include <cstring>
#include <memory>

#include "d3d9/d3d9.h"
#include "d3d9_frame_scene.h"
#include "platform/testing/d3d9.h"
#include "win32/window.h"

namespace d3d9_frame {
namespace {

// The 40-byte layout that quad() fills and passes as the stride. It must agree with the FVF code
// set at the end of init(), so a change to either needs the other.
struct TlVertex {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v, u2, v2;
};

LRESULT CALLBACK frame_proc(HWND hwnd, UINT message, WPARAM w, LPARAM l) { return DefWindowProcA(hwnd, message, w, l); }

class SoftRenderer final : public FrameRenderer {
 public:
  // Builds the window, the device, the textures and then the fixed state, each step needing the
  // one before. A failure returns at once with the reason in error and leaves what was made to the
  // destructor.
  bool init(const FrameScene& scene, bool read_back, std::string* error) {
    // As in the game's window: no test reads a journal of the draws.
    platform::testing::d3d::set_journal_limit(0);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = frame_proc;
    wc.lpszClassName = "FrameBench";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "FrameBench", "frame", 0, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    if (!window_ || !d3d_) return fail(error, "no window or Direct3D object");
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = kWidth;
    pp.BackBufferHeight = kHeight;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window_;
    pp.Windowed = TRUE;
    // Direct3D 9 lets a back buffer be locked only if it was created with this flag, and frame()
    // locks it when reading back.
    pp.Flags = read_back ? D3DPRESENTFLAG_LOCKABLE_BACKBUFFER : 0;
    if (FAILED(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_)))
      return fail(error, "CreateDevice failed");
    // GetRenderTarget hands over a reference that the destructor releases. The pointer also serves
    // as the switch: frame() copies the picture out only when it is set.
    if (read_back) {
      if (FAILED(device_->GetRenderTarget(0, &back_buffer_)))
        return fail(error, "GetRenderTarget failed");
      read_back_.resize(static_cast<size_t>(kWidth) * kHeight);
    }
    // The X8 format has no alpha, so the background samples as opaque; the sprites need A8 for
    // their soft edges.
    background_ = texture(D3DFMT_X8R8G8B8, kWidth, kHeight, scene.background);
    for (const std::vector<uint32_t>& s : scene.sprites)
      sprites_.push_back(texture(D3DFMT_A8R8G8B8, kSpriteSize, kSpriteSize, s));
    if (!background_ || sprites_.size() != scene.sprites.size()) return fail(error, "CreateTexture failed");
    placed_ = scene.placed;
    // The engine's frame defaults.
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // These states are set once and hold for every frame, since frame() changes nothing but the
    // texture. The peer sets the same blend factors.
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // Only pixels with alpha above 0 pass, so the clear corners of the sprites are never blended.
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device_->SetRenderState(D3DRS_ALPHAREF, 0);
    device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    // Colour and alpha are both texture times vertex colour. A tint of 0xFFFFFFFF therefore leaves
    // the texture unchanged, while an alpha of 0xC0 scales the sprite's alpha to about three
    // quarters.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device_->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    device_->SetFVF(0x2C4);
    return true;
  }

  // Goes from the dependent objects to the ones they came from: textures and surface, device,
  // Direct3D object, window. Each pointer is tested because init() may have stopped early.
  ~SoftRenderer() override {
    if (device_) device_->SetTexture(0, nullptr);
    if (back_buffer_) back_buffer_->Release();
    if (background_) background_->Release();
    for (IDirect3DTexture9* t : sprites_) t->Release();
    if (device_) device_->Release();
    if (d3d_) d3d_->Release();
    if (window_) DestroyWindow(window_);
  }

  // Draws back to front: the background covers the whole frame, so no Clear is needed, then the
  // sprites blend in scene order.
  void frame() override {
    device_->BeginScene();
    device_->SetTexture(0, background_);
    quad(0, 0, kWidth, kHeight, 0xFFFFFFFFu);
    for (const Placed& p : placed_) {
      device_->SetTexture(0, sprites_[p.texture]);
      quad(p.x, p.y, kSpriteSize, kSpriteSize, p.tint);
    }
    device_->EndScene();
    if (!back_buffer_) return;
    // The lock waits for every drawing thread; the copy is what glReadPixels writes.
    D3DLOCKED_RECT locked;
    if (FAILED(back_buffer_->LockRect(&locked, nullptr, D3DLOCK_READONLY))) return;
    // Copied row by row because Pitch, the distance between rows in bytes, may be larger than the
    // 3200 bytes of visible pixels.
    for (int y = 0; y < kHeight; ++y)
      std::memcpy(&read_back_[static_cast<size_t>(y) * kWidth],
                  static_cast<const uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch, 4 * kWidth);
    back_buffer_->UnlockRect();
  }

  // Reads from the device through the testing interface, not from read_back_, so it also works
  // when the renderer was made without read_back.
  std::vector<uint32_t> pixels() override {
    platform::testing::d3d::Pixels p;
    platform::testing::d3d::back_buffer(device_, &p);
    return p.argb;
  }

 private:
  static bool fail(std::string* error, const char* what) {
    *error = what;
    return false;
  }

  // Makes a one-level texture and fills it from tightly packed rows; argb must hold at least w * h
  // pixels. Returns null if creation fails, otherwise the caller owns the reference.
  IDirect3DTexture9* texture(D3DFORMAT format, int w, int h, const std::vector<uint32_t>& argb) {
    IDirect3DTexture9* t = nullptr;
    if (FAILED(device_->CreateTexture(w, h, 1, 0, format, D3DPOOL_MANAGED, &t, nullptr))) return nullptr;
    D3DLOCKED_RECT locked;
    t->LockRect(0, &locked, nullptr, 0);
    for (int y = 0; y < h; ++y)
      std::memcpy(static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch, &argb[y * w], 4 * w);
    t->UnlockRect(0);
    return t;
  }

  // At -0.5 so that texels land on pixels one to one.
  void quad(int x, int y, int w, int h, uint32_t tint) {
    // A sprite at x = 0 runs from -0.5 to 127.5, so the pixel centre at 0 gets u = 0.5 / 128, the
    // middle of texel 0.
    const float x0 = x - 0.5f, y0 = y - 0.5f, x1 = x0 + w, y1 = y0 + h;
    // Strip order: top left, top right, bottom left, bottom right. The positions are already in
    // screen space, hence rhw = 1; specular and the second uv pair stay 0.
    const TlVertex v[4] = {{x0, y0, 0, 1, tint, 0, 0, 0, 0, 0},
                           {x1, y0, 0, 1, tint, 0, 1, 0, 0, 0},
                           {x0, y1, 0, 1, tint, 0, 0, 1, 0, 0},
                           {x1, y1, 0, 1, tint, 0, 1, 1, 0, 0}};
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TlVertex));
  }

  HWND window_ = nullptr;
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  IDirect3DSurface9* back_buffer_ = nullptr;
  // Destination of the copy in frame(), sized in init() only when reading back.
  std::vector<uint32_t> read_back_;
  IDirect3DTexture9* background_ = nullptr;
  std::vector<IDirect3DTexture9*> sprites_;
  std::vector<Placed> placed_;
};

}  // namespace

// The caller owns the result. On failure the partly built renderer is destroyed here and null is
// returned with the reason in error.
FrameRenderer* make_soft_renderer(const FrameScene& scene, std::string* error, bool read_back) {
  std::unique_ptr<SoftRenderer> r(new SoftRenderer());
  if (!r->init(scene, read_back, error)) return nullptr;
  return r.release();
}

}  // namespace d3d9_frame
