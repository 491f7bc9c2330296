// Device loss and Reset: LOST, then NOTRESET, then a Reset that brings every state back to its
// default and leaves a magenta back buffer; the loss triggers, the test hooks and leak reports.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime_fixture.h"

namespace d3d_test {
namespace {

using LossTest = D3dTest;

// Zero-initialised first, so only the diagonal needs setting.
D3DMATRIX identity() {
  D3DMATRIX m = {};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// Compares bits, not values: 0.0f and -0.0f would count as different. A matrix is sixteen packed
// floats, so no padding bytes can disturb the result.
bool same(const D3DMATRIX& a, const D3DMATRIX& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every state away from its default, every binding taken, so that Reset has work to do.
void disturb(IDirect3DDevice9* device, IDirect3DTexture9* texture, IDirect3DVertexBuffer9* buffer) {
  // One arbitrary value goes into every state, so the setters must accept values outside a state's
  // own enumeration.
  for (D3DRENDERSTATETYPE t : td::render_state_types()) ASSERT_EQ(device->SetRenderState(t, 0x5A5A), D3D_OK);
  for (DWORD stage = 0; stage < 8; ++stage) {
    for (D3DTEXTURESTAGESTATETYPE t : td::stage_state_types())
      ASSERT_EQ(device->SetTextureStageState(stage, t, 0x77), D3D_OK);
    for (D3DSAMPLERSTATETYPE t : td::sampler_state_types()) ASSERT_EQ(device->SetSamplerState(stage, t, 0x66), D3D_OK);
    ASSERT_EQ(device->SetTexture(stage, texture), D3D_OK);
  }
  // Offset and stride are both nonzero, so that the later checks for 0 can tell a cleared binding
  // from one that merely lost its buffer.
  ASSERT_EQ(device->SetStreamSource(0, buffer, 8, 28), D3D_OK);
  D3DMATRIX m = identity();
  // A single translation term is enough to make the matrix differ from the identity that Reset
  // must bring back.
  m._41 = 7.0f;
  // Of the texture transforms only the first and the last are changed, though the test later
  // checks all eight.
  for (D3DTRANSFORMSTATETYPE t : {D3DTS_VIEW, D3DTS_PROJECTION, D3DTS_WORLD, D3DTS_TEXTURE0, D3DTS_TEXTURE7})
    ASSERT_EQ(device->SetTransform(t, &m), D3D_OK);
  ASSERT_EQ(device->SetFVF(0x2C4), D3D_OK);
  // Lies inside the 48x32 target and moves every member off its default, including the depth range
  // of 0 to 1.
  const D3DVIEWPORT9 vp = {4, 4, 16, 16, 0.25f, 0.5f};
  ASSERT_EQ(device->SetViewport(&vp), D3D_OK);
  const RECT scissor = {1, 2, 3, 4};
  ASSERT_EQ(device->SetScissorRect(&scissor), D3D_OK);
}

TEST_F(LossTest, LostTwiceThenNotResetThenResetRestoresEveryDefaultAndAMagentaFrame) {
  make_device({48, 32, D3DFMT_X8R8G8B8});
  // The same size and format as the device has, so what changes across the Reset is state and not
  // the shape of the back buffer.
  D3DPRESENT_PARAMETERS p = parameters({48, 32, D3DFMT_X8R8G8B8});
  // Both resources are in the managed pool, which outlives a Reset. Resources in the default pool
  // would have to be released before it.
  Com<IDirect3DTexture9> managed = texture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  Com<IDirect3DVertexBuffer9> vb;
  ASSERT_EQ(device_->CreateVertexBuffer(256, 0, 0, D3DPOOL_MANAGED, vb.out(), nullptr), D3D_OK);
  {
    D3DLOCKED_RECT l;
    ASSERT_EQ(managed->LockRect(0, &l, nullptr, 0), D3D_OK);
    // A marker in the first texel, looked for again after the Reset.
    static_cast<DWORD*>(l.pBits)[0] = 0x80402010u;
    ASSERT_EQ(managed->UnlockRect(0), D3D_OK);
  }
  // Green is the last picture drawn before the loss. The blue Clear made while lost must not
  // replace it.
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
  disturb(device_.get(), managed.get(), vb.get());

  // The 2 is how many times TestCooperativeLevel answers DEVICELOST before it turns to
  // DEVICENOTRESET. The call below uses up the first answer; the Present and Reset after it use up
  // none, so the second is still there further down.
  td::lose_device(2);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  // While lost: no frame, Reset is early, draws and clears succeed and do nothing.
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->Reset(&p), D3DERR_DEVICELOST);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  const float tri[3][7] = {};
  ASSERT_EQ(device_->SetFVF(0x2C4), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, 28), D3D_OK);
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  // The draw reported success to its caller but left no entry in the journal.
  EXPECT_TRUE(td::journal().empty());
  td::Pixels before;
  ASSERT_TRUE(td::back_buffer(device_.get(), &before));
  EXPECT_EQ(before.at(0, 0), 0xFF00FF00u);
  // Managed resources stay usable.
  D3DLOCKED_RECT l;
  ASSERT_EQ(managed->LockRect(0, &l, nullptr, D3DLOCK_READONLY), D3D_OK);
  ASSERT_EQ(managed->UnlockRect(0), D3D_OK);

  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // Asked again to show that DEVICENOTRESET is not used up: it stays until a Reset succeeds.
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // Present keeps answering DEVICELOST even when a Reset is already possible; only
  // TestCooperativeLevel tells the two stages apart.
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);

  ASSERT_EQ(device_->Reset(&p), D3D_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);

  const td::DeviceSnapshot s = td::snapshot(device_.get());
  // Every state Direct3D 9 defines: 103 render states from 7 to 209, 18 stage and 13 sampler states.
  EXPECT_EQ(td::render_state_types().size(), 103u);
  // The sizes are pinned because the loops below walk these same lists: a state dropped from a
  // list would otherwise go unchecked without any failure.
  EXPECT_EQ(td::stage_state_types().size(), 18u);
  EXPECT_EQ(td::sampler_state_types().size(), 13u);
  // The false says that the device has no depth buffer, on which the default of D3DRS_ZENABLE
  // depends.
  for (D3DRENDERSTATETYPE t : td::render_state_types())
    EXPECT_EQ(s.render_states[t], td::default_render_state(t, false)) << "render state " << t;
  // These few are written out as literals, because the loop above compares against a table from
  // the test hooks and would agree with a mistake in it.
  EXPECT_EQ(s.render_states[D3DRS_ZENABLE], 0u);  // no depth buffer
  EXPECT_EQ(s.render_states[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_CCW));
  EXPECT_EQ(s.render_states[D3DRS_LIGHTING], 1u);
  for (DWORD stage = 0; stage < 8; ++stage) {
    for (D3DTEXTURESTAGESTATETYPE t : td::stage_state_types())
      EXPECT_EQ(s.stage_states[stage][t], td::default_stage_state(stage, t)) << "stage " << stage << " state " << t;
    for (D3DSAMPLERSTATETYPE t : td::sampler_state_types())
      EXPECT_EQ(s.sampler_states[stage][t], td::default_sampler_state(t)) << "sampler " << stage << " state " << t;
    EXPECT_EQ(s.textures[stage], nullptr);
    EXPECT_TRUE(same(s.texture_transforms[stage], identity()));
  }
  // The colour operation's default depends on the stage: stage 0 modulates, stage 1 is disabled.
  // That is why default_stage_state takes the stage as well.
  EXPECT_EQ(s.stage_states[0][D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(s.stage_states[1][D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_DISABLE));
  EXPECT_EQ(s.sampler_states[3][D3DSAMP_MAGFILTER], static_cast<DWORD>(D3DTEXF_POINT));
  for (const td::StreamBinding& b : s.streams) {
    EXPECT_EQ(b.buffer, nullptr);
    EXPECT_EQ(b.offset, 0u);
    EXPECT_EQ(b.stride, 0u);
  }
  EXPECT_TRUE(same(s.world, identity()));
  EXPECT_TRUE(same(s.view, identity()));
  EXPECT_TRUE(same(s.projection, identity()));
  EXPECT_EQ(s.fvf, 0u);
  // The viewport and scissor go back to the whole 48x32 target, not to the small rectangles set by
  // disturb.
  EXPECT_EQ(s.viewport.X, 0u);
  EXPECT_EQ(s.viewport.Width, 48u);
  EXPECT_EQ(s.viewport.Height, 32u);
  EXPECT_EQ(s.viewport.MaxZ, 1.0f);
  EXPECT_EQ(s.scissor.right, 48);
  EXPECT_EQ(s.scissor.bottom, 32);
  EXPECT_FALSE(s.in_scene);
  {
    Com<IDirect3DSurface9> back = back_buffer();
    EXPECT_EQ(s.render_target, back.get());
  }

  // The managed texture kept its pixels; the frame nobody drew again is magenta.
  ASSERT_EQ(managed->LockRect(0, &l, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Only the lock and the Reset lie between writing the marker and this read, so an equal value
  // means the pixels were kept.
  EXPECT_EQ(static_cast<DWORD*>(l.pBits)[0], 0x80402010u);
  ASSERT_EQ(managed->UnlockRect(0), D3D_OK);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  int w = 0, h = 0;
  std::vector<uint32_t> frame;
  ASSERT_TRUE(shown_frame(&w, &h, &frame));
  EXPECT_EQ(w, 48);
  EXPECT_EQ(h, 32);
  // All 48 * 32 = 1536 pixels must be magenta, so no remnant of the green frame may show.
  EXPECT_EQ(std::count(frame.begin(), frame.end(), 0xFFFF00FFu), 48 * 32);
}

TEST_F(LossTest, ResetWithADepthBufferAndNewParameters) {
  // The last member asks for a depth buffer, which makes D3DZB_TRUE the default of D3DRS_ZENABLE.
  make_device({64, 64, D3DFMT_X8R8G8B8, true, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DDEVTYPE_HAL, 0, true});
  EXPECT_EQ(td::snapshot(device_.get()).render_states[D3DRS_ZENABLE], static_cast<DWORD>(D3DZB_TRUE));
  EXPECT_EQ(device_->GetSoftwareVertexProcessing(), TRUE);
  // Only a mixed device switches its vertex processing.
  EXPECT_EQ(device_->SetSoftwareVertexProcessing(FALSE), D3DERR_INVALIDCALL);

  // No depth buffer is asked for this time, so the Reset drops the old one and the default of
  // D3DRS_ZENABLE turns to false with it.
  D3DPRESENT_PARAMETERS p = parameters({100, 50, D3DFMT_R5G6B5});
  ASSERT_EQ(device_->Reset(&p), D3D_OK);
  Com<IDirect3DSurface9> depth;
  EXPECT_EQ(device_->GetDepthStencilSurface(depth.out()), D3DERR_NOTFOUND);
  const td::DeviceSnapshot s = td::snapshot(device_.get());
  EXPECT_EQ(s.render_states[D3DRS_ZENABLE], static_cast<DWORD>(D3DZB_FALSE));
  EXPECT_EQ(s.viewport.Width, 100u);
  D3DSURFACE_DESC desc;
  // A reference to the back buffer stands in the way of a Reset, so it is let go before the next
  // one is tried.
  Com<IDirect3DSurface9> back = back_buffer();
  ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Width, 100u);
  EXPECT_EQ(desc.Height, 50u);
  EXPECT_EQ(desc.Format, D3DFMT_R5G6B5);
  EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_RENDERTARGET));
  EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);

  // Parameters Direct3D cannot take fail the Reset, and the device waits for a good one.
  back.reset();
  // Only the format differs from the good parameters. With the back buffer released, the refusal
  // can come from nothing else.
  D3DPRESENT_PARAMETERS bad = parameters({100, 50, D3DFMT_A4R4G4B4});
  EXPECT_EQ(device_->Reset(&bad), D3DERR_INVALIDCALL);
  // The device was working before the failed Reset, so it is the failure itself that puts it in
  // this state.
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device_->Reset(&p), D3D_OK);
}

TEST_F(LossTest, LoseEveryNPresents) {
  make_device({16, 16});
  D3DPRESENT_PARAMETERS p = parameters({16, 16});
  // The loss follows the third successful Present: that call still returns D3D_OK, and the fourth
  // is the first to report DEVICELOST.
  td::lose_every(3);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  // A periodic loss answers DEVICELOST once and then DEVICENOTRESET, where lose_device(2) answered
  // it twice.
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  ASSERT_EQ(device_->Reset(&p), D3D_OK);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(LossTest, TheEnvironmentSetsTheLossPeriod) {
  ASSERT_EQ(setenv("PLATFORM_D3D_LOSE_EVERY", "1", 1), 0);
  // The variable takes effect through this reset, so it has to be set beforehand. With a period of
  // 1 the first Present succeeds and the second finds the device lost.
  td::reset();
  make_device({16, 16});
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  // The environment belongs to the whole process; left set, it could give later tests a loss
  // period too.
  unsetenv("PLATFORM_D3D_LOSE_EVERY");
}

TEST_F(LossTest, InjectedResultsAnswerTheNextCallsAndCountersCountThem) {
  make_device({16, 16});
  // Comes after make_device, so the calls made while creating the device are not in the counts
  // below.
  td::reset_calls();
  td::inject("Present", E_FAIL, 2);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // Injected calls count as well: two failures and one real Present make 3.
  EXPECT_EQ(td::calls("Present"), 3u);

  Com<IDirect3DTexture9> t = texture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  // Without a count the injection answers a single call.
  td::inject("Texture.LockRect", D3DERR_WASSTILLDRAWING);
  D3DLOCKED_RECT l;
  EXPECT_EQ(t->LockRect(0, &l, nullptr, 0), D3DERR_WASSTILLDRAWING);
  // The injected call did nothing: the texture is not locked.
  EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL);
  // Five failures are queued and then withdrawn before any is used, so the next texture is created
  // normally.
  td::inject("CreateTexture", D3DERR_OUTOFVIDEOMEMORY, 5);
  td::clear_injections();
  Com<IDirect3DTexture9> u = texture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  EXPECT_TRUE(u);
  EXPECT_EQ(td::calls("Texture.LockRect"), 1u);
  EXPECT_EQ(td::calls("Texture.UnlockRect"), 1u);
  // The textures t and u. Queueing an injection is not itself a call.
  EXPECT_EQ(td::calls("CreateTexture"), 2u);
  // An unknown name throws instead of counting as 0, so a misspelt name cannot pass for a call
  // never made.
  EXPECT_THROW(td::calls("Texture.Frobnicate"), std::invalid_argument);

  // This function returns a pointer and no result code, so an injected failure shows as null.
  td::inject("Direct3DCreate9", E_FAIL);
  EXPECT_EQ(Direct3DCreate9(31), nullptr);
}

TEST_F(LossTest, LiveObjectsAreListedAndReportedAtExit) {
  make_device({16, 16});
  // In this style the child process runs the test binary again from the start instead of going on
  // from a fork, which matters in a program that may have threads running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Com<IDirect3DTexture9> leaked = texture(8, 8, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_SYSTEMMEM);
        leaked->AddRef();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "still referenced at exit:(.|\n)*IDirect3DTexture9 8x8 D3DFMT_A4R4G4B4");

  // The list entry is matched as a whole line, so size, format, levels, usage, pool and reference
  // count must all agree; pool 1 is D3DPOOL_MANAGED.
  Com<IDirect3DTexture9> t = texture(64, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  const std::vector<std::string> live = td::live_objects();
  EXPECT_NE(std::find(live.begin(), live.end(),
                      "IDirect3DTexture9 64x32 D3DFMT_A8R8G8B8 levels 1 usage 0 pool 1, 1 ref(s)"),
            live.end());
  // The device's memory stays until its last resource goes, and the list says so.
  IDirect3DTexture9* kept = t.get();
  // Takes the count to 2, so t.reset() leaves one reference and the texture outlives the device's
  // release below.
  kept->AddRef();
  t.reset();
  device_.reset();
  bool device_listed = false;
  for (const std::string& line : td::live_objects())
    device_listed = device_listed || line.find("released by its owner; 1 resource(s) still alive") != std::string::npos;
  EXPECT_TRUE(device_listed);
  // The last reference goes here by hand, since no Com holder owns it any more.
  EXPECT_EQ(kept->Release(), 0u);
}

}  // namespace
}  // namespace d3d_test
