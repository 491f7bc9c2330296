// The device's life against the runtime: creation, presentation, loss and restore, release.
#include <cstring>

#include "d3d_fixture.h"
#include "q/g/d3d/excd3d.h"
#include "q/g/d3d/resource.h"
#include "q/g/d3d/vertex_buffer.h"

namespace d3d_test {
namespace {

using namespace quern::g::d3d;

// A resource holding a default-pool texture, which a reset would refuse while it lives.
class VideoTexture : public Resource {
 public:
  // The texture is created in the constructor, so the resource holds video memory from the start.
  // With lets_go false it keeps that memory when asked to free it.
  explicit VideoTexture(Device* device, bool lets_go = true) : Resource(device), lets_go_(lets_go) {
    restore_video_mem();
  }
  // Releases whatever is still held, also for a resource that does not let go, so that no Direct3D
  // object outlives the test.
  ~VideoTexture() override { release(); }
  void restore_video_mem() override {
    // A texture already held is kept; creating another over it would lose the reference.
    if (!texture_) texture_ = device()->create_direct3d_texture(32, 32, D3DFMT_A8R8G8B8, 1, 0, D3DPOOL_DEFAULT);
  }
  void free_video_mem() override {
    // Counts the requests, not the releases, so a resource that keeps its texture is counted too.
    ++frees;
    if (lets_go_) release();
  }
  // Can be called repeatedly: the pointer is nulled after the release, so a second call does
  // nothing.
  void release() {
    if (texture_) texture_->Release();
    texture_ = nullptr;
  }
  int frees = 0;

 private:
  bool lets_go_;
  IDirect3DTexture9* texture_ = nullptr;
};

// The layout must match D3DFVF_XYZRHW | D3DFVF_DIFFUSE, four floats and then the colour, 20 bytes
// in all. The draw passes sizeof(Vertex) as the stride, so an added member would need a new vertex
// format.
struct Vertex {
  float x, y, z, rhw;
  DWORD colour;
};

// A triangle in the texture factor's colour, through states a reset puts back to defaults.
td::Pixels draw_frame(Device& d) {
  d.begin_scene();
  d.clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 0, 1.0f);
  d.set_fvf(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  // The vertices are white, so another colour in the result must come from the texture stage. The
  // point (60, 60), which the tests sample, lies inside this triangle.
  const Vertex v[3] = {{10, 10, 0, 1, 0xFFFFFFFF}, {200, 20, 0, 1, 0xFFFFFFFF}, {40, 180, 0, 1, 0xFFFFFFFF}};
  d.draw_primitive_up(D3DPT_TRIANGLELIST, 1, v, sizeof(Vertex));
  d.end_scene();
  td::Pixels pixels;
  EXPECT_TRUE(td::back_buffer(d.d3d_device(), &pixels));
  return pixels;
}

// Stage 0 outputs the texture factor alone, and culling and depth are off so that neither can hide
// the triangle. If a reset lost one of the first three states, the pixel would no longer be
// 0xFF3366CC.
void set_frame_states(Device& d) {
  d.set_render_state(D3DRS_TEXTUREFACTOR, 0xFF3366CC);
  d.set_texture_stage_state(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
  d.set_texture_stage_state(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d.set_render_state(D3DRS_CULLMODE, D3DCULL_NONE);
  d.set_render_state(D3DRS_ZENABLE, D3DZB_FALSE);
}

TEST_F(DeviceTest, WindowedCreateTakesTheDesktopFormatAndWritesItBack) {
  enumerate();
  DeviceMode mode;
  mode.window = window_;
  mode.full_screen = 0;
  mode.width = 320;
  mode.height = 240;
  // This format and the rate of 60 differ from what a window can have on this desktop. create()
  // must replace them in the caller's mode with X8R8G8B8 and 0, which is why mode is checked after
  // the call.
  mode.back_buffer_format = D3DFMT_R5G6B5;
  mode.refresh_rate = 60;
  mode.device_kind = HAL_SOFTWARE_VP;
  mode.depth_stencil_format = D3DFMT_D24X8;
  // Three are asked for, yet the presentation parameters below must show 1 for a window.
  mode.back_buffer_count = 3;
  Device d;
  // The software record describes software vertex processing until a device reports itself.
  DeviceCaps& record = *adapters()[0]->devices[1];
  EXPECT_EQ(record.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0u);
  const std::string log = d3d_log_of([&] { d.create(mode); });
  EXPECT_EQ(mode.back_buffer_format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(mode.refresh_rate, 0);
  const D3DPRESENT_PARAMETERS& p = d.present_parameters();
  EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(p.BackBufferWidth, 320u);
  EXPECT_EQ(p.BackBufferCount, 1u);
  EXPECT_EQ(p.Windowed, TRUE);
  EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_FLIP);
  EXPECT_EQ(p.hDeviceWindow, window_);
  EXPECT_EQ(p.EnableAutoDepthStencil, TRUE);
  EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D24X8);
  EXPECT_EQ(p.Flags, 0u);
  EXPECT_EQ(p.PresentationInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_IMMEDIATE));
  // The device points at the shared record, so the records must stay until the device is gone.
  EXPECT_EQ(d.device_caps(), &record);
  EXPECT_EQ(d.back_buffer_caps()->format, D3DFMT_X8R8G8B8);
  EXPECT_NE(record.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0u);
  EXPECT_EQ(d.pel_equ(D3DFMT_R8G8B8, 0), D3DFMT_X8R8G8B8);
  EXPECT_EQ(td::snapshot(d.d3d_device()).software_vertex_processing, TRUE);
  // Every cached state reached the new device.
  const td::DeviceSnapshot s = td::snapshot(d.d3d_device());
  // Three samples of the cached states, one per family. The last two differ from Direct3D's own
  // defaults, so they can be there just because create() wrote them.
  EXPECT_EQ(s.render_states[D3DRS_ZENABLE], 1u);
  EXPECT_EQ(s.stage_states[3][D3DTSS_TEXCOORDINDEX], 0u);
  EXPECT_EQ(s.sampler_states[5][D3DSAMP_BORDERCOLOR], 0x0000000Fu);
  EXPECT_EQ(log,
            "[] --- begin Device::create() ---\n"
            "[] starting in window\n"
            "[] calling d3d_p->CreateDevice()...\n"
            "[] initializing pointer to adapter capabilities...\n"
            "[] initializing pointer to device capabilities...\n"
            "[] initializing pointer to back buffer capabilities...\n"
            "[] calling Device::update_pel_equs()...\n"
            "[] calling Device::update_render_state_vals()...\n"
            "[] calling Device::update_texture_stage_state_vals()...\n"
            "[] calling Device::update_texture_vals()...\n"
            "[] texture size is 256x256\n"
            "[] texture D3DFORMAT is D3DFMT_A4R4G4B4\n"
            "[] texture D3DPOOL is 1\n"
            "[] texture usage is 0\n"
            "[] calling m_device_p->CreateTexture()...\n"
            "[] --- end Device::create_direct3d_texture() ---\n"
            "[] --- end Device::create() ---\n");
}

TEST_F(DeviceTest, VertexProcessingFollowsTheKind) {
  struct Row {
    int device_type;
    DeviceKind kind;
    BOOL software;
  };
  // The numbers of the request and the initial processing mode: a mixed device starts in hardware
  // mode, like the hardware kind, and differs from it in the switching check below.
  const Row rows[] = {
      {1, HAL_SOFTWARE_VP, TRUE},
      {3, HAL_HARDWARE_VP, FALSE},
      {2, HAL_MIXED_VP, FALSE},
  };
  enumerate();
  for (const Row& r : rows) {
    DeviceModeRequest request = windowed_request();
    request.device_type = r.device_type;
    make_device(request);
    EXPECT_EQ(device_->kind(), r.kind);
    EXPECT_EQ(td::snapshot(device_->d3d_device()).software_vertex_processing, r.software) << r.kind;
    // Only a mixed device may switch.
    EXPECT_EQ(device_->d3d_device()->SetSoftwareVertexProcessing(!r.software) == D3D_OK, r.kind == HAL_MIXED_VP);
    // Released before the next row makes its device on the same window.
    device_.reset();
  }
  // A pure device needs hardware vertex processing; the runtime refuses it otherwise.
  DeviceModeRequest request = windowed_request();
  request.device_type = 3;
  request.pure_device = 1;
  make_device(request);
  EXPECT_EQ(mode_.pure_device, 1);
}

TEST_F(DeviceTest, CreateDeviceIsTriedOnceMore) {
  enumerate();
  // One injected failure: the first attempt fails and the second succeeds, giving two calls and no
  // exception.
  td::inject("CreateDevice", D3DERR_NOTAVAILABLE, 1);
  make_device(windowed_request());
  EXPECT_NE(device_->d3d_device(), nullptr);
  EXPECT_EQ(td::calls("CreateDevice"), 2u);
  device_.reset();

  td::reset_calls();
  // Two failures use up both attempts. The counter was set back first, so 2 here means that no
  // third attempt was made.
  td::inject("CreateDevice", D3DERR_NOTAVAILABLE, 2);
  quern::last_throw_site = {};
  try {
    make_device(windowed_request());
    ADD_FAILURE() << "no exception";
  } catch (const ExcD3d& e) {
    EXPECT_STREQ(e.what(), "D3DERR_NOTAVAILABLE");
  }
  EXPECT_EQ(quern::last_throw_site.line, 50);
  EXPECT_EQ(td::calls("CreateDevice"), 2u);
  // make_device() stores the Device before it calls create(), so the object exists after the
  // exception but has no Direct3D device.
  EXPECT_EQ(device_->d3d_device(), nullptr);
}

TEST_F(DeviceTest, LostDeviceStaysQuietUntilItCanBeReset) {
  make_device(windowed_request());
  Device& d = *device_;
  set_frame_states(d);
  VideoTexture texture(&d);
  VertexBuffer* pooled = d.dynamic_vertex_buffer(0, 20, 10, 0);
  pooled->lock(0, 100, D3DLOCK_DISCARD);
  pooled->unlock();
  const td::Pixels before = draw_frame(d);
  d.present(nullptr, nullptr, nullptr);
  // A successful present moves the pooled buffer's position to its end. The lock that follows sets
  // it to 100, a value that shows later whether a present has touched the pool.
  EXPECT_EQ(pooled->position(), pooled->size());
  pooled->lock(0, 100, D3DLOCK_DISCARD);
  pooled->unlock();

  // The device stays lost for two presents and can be reset at the third.
  td::lose_device(2);
  td::reset_calls();
  // Twice lost: a warning each time, nothing restored, the pool left alone.
  for (int frame = 0; frame < 2; ++frame) {
    const std::string log = d3d_log_of([&] { d.present(nullptr, nullptr, nullptr); });
    EXPECT_EQ(log, "[] WARNING: Device lost!\n");
  }
  EXPECT_EQ(td::calls("Reset"), 0u);
  EXPECT_EQ(texture.frees, 0);
  // Still 100: a lost present must not move the position to the end as the successful one did.
  EXPECT_EQ(pooled->position(), 100u);

  const std::string log = d3d_log_of([&] { d.present(nullptr, nullptr, nullptr); });
  EXPECT_EQ(log,
            "[] WARNING: Device lost!\n"
            "[] WARNING: Device cannot reset!\n"
            "[] --- begin Device::restore() ---\n"
            "[] caling Device::free_all_video_mem()...\n"
            "[] caling m_device_p->Reset()...\n"
            "[] caling Device::update_texture_stage_state_vals()...\n"
            "[] caling Device::update_texture_vals()...\n"
            "[] update render states...\n"
            "[] restoring palettes...\n"
            "[] --- end Device::restore() ---\n");
  // One reset, and one request to the resource to let its default-pool texture go, without which
  // the runtime would refuse the reset.
  EXPECT_EQ(td::calls("Reset"), 1u);
  EXPECT_EQ(texture.frees, 1);
  // The pooled buffer let go of its Direct3D buffer and builds a new one at its next use.
  EXPECT_EQ(pooled->d3d_buffer(), nullptr);
  // The reset puts Direct3D's states back to defaults, so the whole cache is written again: 103
  // render states, 144 stage states and 104 sampler states.
  EXPECT_EQ(td::calls("SetRenderState"), 103u);
  EXPECT_EQ(td::calls("SetTextureStageState"), 8u * 18u);
  EXPECT_EQ(td::calls("SetSamplerState"), 8u * 13u);

  const td::Pixels after = draw_frame(d);
  // The whole frame must match although no state was set again by the test; the colours come from
  // the states that restore() wrote.
  EXPECT_EQ(after.argb, before.argb);
  EXPECT_EQ(after.at(60, 60), 0xFF3366CCu);
  d.present(nullptr, nullptr, nullptr);
  texture.restore_video_mem();
}

TEST_F(DeviceTest, RestoreWritesStageStatesAndTexturesBeforeRenderStates) {
  make_device(windowed_request());
  td::lose_device(0);
  td::reset_calls();
  // The first render state fails: everything before it in the order has been written.
  td::inject("SetRenderState", D3DERR_INVALIDCALL);
  // The failing call is counted and ends restore() at once. So 1 render state beside 144 stage
  // states, 104 sampler states and 8 textures proves the order.
  EXPECT_THROW(device_->restore(), ExcD3d);
  EXPECT_EQ(td::calls("SetTextureStageState"), 8u * 18u);
  EXPECT_EQ(td::calls("SetSamplerState"), 8u * 13u);
  EXPECT_EQ(td::calls("SetTexture"), 8u);
  EXPECT_EQ(td::calls("SetRenderState"), 1u);
}

TEST_F(DeviceTest, ResetIsRefusedWhileADefaultPoolResourceKeepsItsMemory) {
  make_device(windowed_request());
  // Passing false makes this resource ignore the request to free its memory.
  VideoTexture stubborn(device_.get(), false);
  td::lose_device(0);
  try {
    device_->restore();
    ADD_FAILURE() << "no exception";
  } catch (const ExcD3d& e) {
    EXPECT_STREQ(e.what(), "D3DERR_INVALIDCALL");
  }
  stubborn.release();
  EXPECT_NO_THROW(device_->restore());
  // The refused attempt is counted as well as the one that worked after the release. Creating the
  // device adds none.
  EXPECT_EQ(td::calls("Reset"), 2u);
}

TEST_F(DeviceTest, FreeThenCreateWorksAndForgetsEarlierResources) {
  make_device(windowed_request());
  Device& d = *device_;
  VideoTexture texture(&d);
  set_frame_states(d);
  d.set_texture(2, nullptr);
  const std::string log = d3d_log_of([&] { d.free(); });
  EXPECT_EQ(texture.frees, 1);
  EXPECT_EQ(d.d3d_device(), nullptr);
  EXPECT_EQ(log,
            "[] --- begin Device::free() ---\n"
            "[] deleting shared index buffers...\n"
            "[] deleting shared vertex buffers...\n"
            "[] deleting shared dynamic index buffers...\n"
            "[] deleting shared dynamic vertex buffers...\n"
            "[] deleting palettes...\n"
            "[] deleting state blocks...\n"
            "[] caling m_device_p->Release()...\n"
            "[] --- end Device::free() ---\n");
  // The list of resources is emptied, so the device no longer knows this texture; that is why the
  // later free_all_video_mem() leaves its count at 1.
  EXPECT_TRUE(d.texture_context().resources.empty());
  // free() already made the resource let go, so this finds nothing to release.
  texture.release();

  d.create(mode_);
  // The caches survived and reached the new device.
  EXPECT_EQ(td::snapshot(d.d3d_device()).render_states[D3DRS_TEXTUREFACTOR], 0xFF3366CCu);
  EXPECT_EQ(draw_frame(d).at(60, 60), 0xFF3366CCu);
  d.free_all_video_mem();
  EXPECT_EQ(texture.frees, 1);
}

TEST_F(DeviceTest, BeforeResetHookRunsBeforeResourcesLetGo) {
  make_device(windowed_request());
  VideoTexture texture(device_.get());
  // Starts at -1 so that a hook that never runs is told apart from one that runs before the first
  // free, which stores 0.
  int frees_seen = -1;
  device_->set_before_reset_hook([&] { frees_seen = texture.frees; });
  device_->free_all_video_mem();
  EXPECT_EQ(frees_seen, 0);
  EXPECT_EQ(texture.frees, 1);
  // The hook refers to locals of this function, and the device outlives them until TearDown, so it
  // is taken off here.
  device_->set_before_reset_hook({});
}

TEST_F(DeviceTest, TextureAndVertexBufferCreationLogTheirParameters) {
  make_device(windowed_request());
  IDirect3DTexture9* texture = nullptr;
  std::string log = d3d_log_of([&] {
    texture = device_->create_direct3d_texture(64, 32, D3DFMT_A8, 1, 0, D3DPOOL_MANAGED);
  });
  EXPECT_EQ(log,
            "[] texture size is 64x32\n"
            "[] texture D3DFORMAT is D3DFMT_A8 \n"
            "[] texture D3DPOOL is 1\n"
            "[] texture usage is 0\n"
            "[] calling m_device_p->CreateTexture()...\n"
            "[] --- end Device::create_direct3d_texture() ---\n");
  // The caller owns the returned texture. Without this release the fixture's check for live
  // objects would fail.
  texture->Release();
  IDirect3DVertexBuffer9* buffer = nullptr;
  // Usage and format are logged in hexadecimal, padded to nine digits, so 0x208 appears as
  // 0x000000208.
  log = d3d_log_of([&] { buffer = device_->create_vertex_buffer(4096, 0x208, 0x44, D3DPOOL_DEFAULT); });
  EXPECT_EQ(log,
            "[] --- begin Device::create_vertex_buffer() ---\n"
            "[] calling m_device_p->CreateVertexBuffer()\n"
            "[] size  = 4096\n"
            "[] usage = 0x000000208\n"
            "[] fvf   = 0x000000044\n"
            "[] pool  = 0x000000000\n"
            "[] --- end Device::create_vertex_buffer() ---\n");
  buffer->Release();
  // A width of 0 must end in an exception, not in a null texture.
  EXPECT_THROW(device_->create_direct3d_texture(0, 32, D3DFMT_A8R8G8B8, 1, 0, D3DPOOL_MANAGED), ExcD3d);
}

TEST_F(DeviceTest, FitTextureSize) {
  struct Row {
    const char* profile;
    uint32_t w, h;
    uint32_t fit_w, fit_h;
  };
  // Under the aspect8 profile 300x20 becomes 256x32 and 2x1000 becomes 2x16, both exactly 8 to 1.
  // The default profile turns the same 300x20 into 512x32, a ratio of 16. A zero size becomes 4,
  // while a size of 1 stays 1.
  const Row rows[] = {
      {"pow2-2048-aspect8", 300, 20, 256, 32},
      {"pow2-2048-aspect8", 0, 0, 4, 4},
      {"pow2-2048-aspect8", 1, 1, 1, 1},
      {"pow2-2048-aspect8", 5000, 3000, 2048, 2048},
      {"pow2-2048-aspect8", 2, 1000, 2, 16},
      {"default", 300, 20, 512, 32},
      // A width limit of 0, then the smallest power of two.
      {"max-texture-0", 300, 20, 1, 32},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.profile);
    const td::Profile p = td::builtin_profile(r.profile);
    // The limits come from the profile, so each row enumerates afresh, and the device is released
    // before exit() drops the records it points at.
    enumerate(&p);
    make_device(windowed_request());
    uint32_t w = r.w, h = r.h;
    // The sizes are changed in place, so each row works on copies.
    device_->fit_texture_size(w, h);
    EXPECT_EQ(w, r.fit_w) << r.w << "x" << r.h;
    EXPECT_EQ(h, r.fit_h) << r.w << "x" << r.h;
    device_.reset();
    exit();
  }
  // Without a device only the zero sizes change.
  Device d;
  uint32_t w = 0, h = 7000;
  d.fit_texture_size(w, h);
  EXPECT_EQ(w, 4u);
  EXPECT_EQ(h, 7000u);
}

}  // namespace
}  // namespace d3d_test
