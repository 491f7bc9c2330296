// The device's state caches, scene counters, render targets and palettes against the runtime.
#include <cstring>
#include <vector>

#include "d3d_fixture.h"
#include "q/g/d3d/excd3d.h"
#include "q/g/d3d/surface.h"
#include "q/g/d3d/vertex_buffer.h"

namespace d3d_test {
namespace {

using namespace quern::g::d3d;
using DeviceStates = DeviceTest;

// A uniform scale, with _44 at 1 to keep it a plain affine matrix. The factor can be read back
// from _11, so a test can tell which matrix arrived.
D3DMATRIX scaled(float s) {
  D3DMATRIX m = {};
  m._11 = m._22 = m._33 = s;
  m._44 = 1.0f;
  return m;
}

TEST_F(DeviceStates, StartingValuesAreDirect3DsDefaultsWithTheMakersExceptions) {
  // This device is never created: the values come from its constructor, and create() later sends
  // such cached values to Direct3D.
  Device d;
  for (D3DRENDERSTATETYPE s : td::render_state_types())
    EXPECT_EQ(d.render_state(s), td::default_render_state(s, true)) << "render state " << s;
  for (DWORD stage = 0; stage < 8; ++stage) {
    for (D3DTEXTURESTAGESTATETYPE t : td::stage_state_types()) {
      // Texture coordinates come from set 0 on every stage, not from the stage's own set.
      const DWORD expected = t == D3DTSS_TEXCOORDINDEX ? 0 : td::default_stage_state(stage, t);
      EXPECT_EQ(d.texture_stage_state(stage, t), expected) << "stage " << stage << " state " << t;
    }
    for (D3DSAMPLERSTATETYPE t : td::sampler_state_types()) {
      // Direct3D's own default border colour is 0, so this sampler state needs an expected value
      // of its own.
      const DWORD expected = t == D3DSAMP_BORDERCOLOR ? 0x0000000Fu : td::default_sampler_state(t);
      EXPECT_EQ(d.sampler_state(stage, t), expected) << "sampler " << stage << " state " << t;
    }
  }
  EXPECT_EQ(d.transform(D3DTS_WORLD)->_11, 1.0f);
  EXPECT_EQ(d.transform(D3DTS_TEXTURE7)->_44, 1.0f);
  // Null means that no copy is kept for this matrix, unlike WORLD and the texture matrices above,
  // which start as identity.
  EXPECT_EQ(d.transform(D3DTS_WORLD1), nullptr);
  EXPECT_EQ(d.fvf(), 0u);
}

TEST_F(DeviceStates, FiltersSkipOnlyWhatIsAlreadySet) {
  make_device(windowed_request());
  Device& d = *device_;
  VertexBuffer buffer(&d);
  buffer.create(640, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
  buffer.lock(0, 0, 0);
  buffer.unlock();
  struct Row {
    const char* name;
    // Run two times with the same arguments. One recorded call means that the second was filtered
    // out, two mean that the method passes repeats on.
    std::function<void()> twice;
    const char* method;
    uint64_t calls;
  };
  const RECT r = {1, 2, 30, 40};
  const Row rows[] = {
      {"bind_stream_source", [&] { d.bind_stream_source(1, buffer.d3d_buffer(), 32, 64); }, "SetStreamSource", 1},
      {"set_stream_source", [&] { d.set_stream_source(1, buffer.d3d_buffer(), 32, 64); }, "SetStreamSource", 2},
      {"set_scissor_rect", [&] { d.set_scissor_rect(r); }, "SetScissorRect", 1},
      {"set_render_state", [&] { d.set_render_state(D3DRS_ALPHAREF, 7); }, "SetRenderState", 2},
      {"set_transform WORLD1", [&] { d.set_transform(D3DTS_WORLD1, scaled(3)); }, "SetTransform", 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Counts start again for each row, as two rows share SetStreamSource.
    td::reset_calls();
    row.twice();
    row.twice();
    EXPECT_EQ(td::calls(row.method), row.calls);
  }
  EXPECT_EQ(d.stream_source(1).buffer, buffer.d3d_buffer());
  EXPECT_EQ(d.stream_source(1).stride, 32u);
  // The offset is read from the runtime's own state, which shows that it went through to Direct3D.
  EXPECT_EQ(td::snapshot(d.d3d_device()).streams[1].offset, 64u);
  // WORLD1 reaches Direct3D only; WORLD is remembered.
  EXPECT_EQ(d.transform(D3DTS_WORLD1), nullptr);
  d.set_transform(D3DTS_WORLD, scaled(2));
  EXPECT_EQ(d.transform(D3DTS_WORLD)->_11, 2.0f);
  EXPECT_EQ(td::snapshot(d.d3d_device()).world._11, 2.0f);

  // After a reset the rectangle is sent again.
  td::lose_device(0);
  // Restoring resets the device and must forget the remembered rectangle. If the filter survived,
  // the same r would be taken as already set and the count below would be 0.
  d.restore();
  td::reset_calls();
  d.set_scissor_rect(r);
  EXPECT_EQ(td::calls("SetScissorRect"), 1u);
  // The local buffer is destroyed when this function ends, while the device lives until TearDown,
  // so the stream is unbound first.
  d.bind_stream_source(1, nullptr, 0, 0);
}

TEST_F(DeviceStates, SceneCountersAndTheCacheOfAFailedCall) {
  make_device(windowed_request());
  Device& d = *device_;
  VertexBuffer buffer(&d);
  buffer.create(1000, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
  std::memset(buffer.lock(0, 0, 0), 0, 1000);
  buffer.unlock();
  // Set before begin_scene() so that the check for 0 shows that the counters start again with a
  // scene.
  d.set_render_state(D3DRS_ZENABLE, D3DZB_FALSE);
  d.begin_scene();
  EXPECT_EQ(d.scene_stats().render_state_sets, 0u);
  buffer.set_stream(0, 16, 0);
  d.set_fvf(D3DFVF_XYZRHW);
  // The triangle count depends on the primitive type: 2 lines add nothing, the list adds 3 and the
  // fan 1, giving 4 triangles from 3 draw calls.
  d.draw_primitive(D3DPT_LINELIST, 0, 2);
  d.draw_primitive(D3DPT_TRIANGLELIST, 0, 3);
  d.draw_primitive(D3DPT_TRIANGLEFAN, 0, 1);
  d.set_texture_stage_state(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d.set_sampler_state(2, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  // Setting a null texture is counted like any other texture set.
  d.set_texture(3, nullptr);
  d.end_scene();
  const SceneStats& s = d.scene_stats();
  EXPECT_EQ(s.draw_calls, 3u);
  EXPECT_EQ(s.triangles, 4u);
  EXPECT_EQ(s.stream_source_sets, 1u);
  EXPECT_EQ(s.stage_state_sets, 1u);
  EXPECT_EQ(s.sampler_state_sets, 1u);
  EXPECT_EQ(s.texture_sets, 1u);
  EXPECT_EQ(d.texture_stage_state(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));

  // A refused call leaves the cache as it was.
  td::inject("SetRenderState", D3DERR_INVALIDCALL);
  // The runtime refuses this call, so the cache must keep 0. Were 99 stored before the call
  // succeeded, the cache and Direct3D would disagree from here on.
  EXPECT_THROW(d.set_render_state(D3DRS_ALPHAREF, 99), ExcD3d);
  EXPECT_EQ(d.render_state(D3DRS_ALPHAREF), 0u);
  d.bind_stream_source(0, nullptr, 0, 0);
}

TEST_F(DeviceStates, RenderTargetWithoutDepthSwitchesZOff) {
  make_device(windowed_request());
  Device& d = *device_;
  boost::shared_ptr<Surface> target = d.render_target_surface(0);
  ASSERT_NE(target->d3d_surface(), nullptr);
  EXPECT_EQ(target->width(), 320);
  boost::shared_ptr<Surface> depth = d.depth_stencil_surface();
  ASSERT_NE(depth->d3d_surface(), nullptr);
  d.begin_scene();
  d.set_render_target(target.get(), depth.get());
  EXPECT_EQ(d.scene_stats().render_state_sets, 0u);
  // Without a depth surface both ZENABLE and ZWRITEENABLE are switched off, which accounts for the
  // 2 sets. The repeat below finds them off already and adds none.
  d.set_render_target(target.get(), nullptr);
  EXPECT_EQ(d.scene_stats().render_state_sets, 2u);
  EXPECT_EQ(d.render_state(D3DRS_ZENABLE), 0u);
  EXPECT_EQ(d.render_state(D3DRS_ZWRITEENABLE), 0u);
  d.set_render_target(target.get(), nullptr);
  EXPECT_EQ(d.scene_stats().render_state_sets, 2u);
  d.end_scene();
  d.set_render_target(target.get(), depth.get());
}

TEST_F(DeviceStates, MixedDeviceSwitchesSoftwareProcessingForNewerShaders) {
  const td::Profile profile = changed_default([](td::AdapterProfile& a) {
    // Lowers the hardware limit to 1.1, so a 2.0 shader needs software processing on this profile.
    a.hal.caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
  });
  enumerate(&profile);
  DeviceModeRequest request = windowed_request();
  request.device_type = HAL_MIXED_VP;
  make_device(request);
  Device& d = *device_;
  EXPECT_EQ(d.vertex_shader_version(), D3DVS_VERSION(1, 1));
  d.begin_scene();
  // The shader itself is null; the version argument alone drives the switch.
  d.set_vertex_shader(nullptr, D3DVS_VERSION(2, 0));
  EXPECT_EQ(td::snapshot(d.d3d_device()).software_vertex_processing, TRUE);
  // Every state was written again through the counting setters.
  EXPECT_EQ(d.scene_stats().render_state_sets, 103u);
  EXPECT_EQ(d.scene_stats().stage_state_sets, 8u * 18u);
  EXPECT_EQ(d.scene_stats().sampler_state_sets, 8u * 13u);
  EXPECT_EQ(d.scene_stats().texture_sets, 8u);
  // Going back to hardware writes the states again as well, hence 103 + 103 = 206. Version 1.0 is
  // also within the 1.1 limit, so the call after it changes no mode and the count stays.
  d.set_vertex_shader(nullptr, D3DVS_VERSION(1, 1));
  EXPECT_EQ(td::snapshot(d.d3d_device()).software_vertex_processing, FALSE);
  EXPECT_EQ(d.scene_stats().render_state_sets, 206u);
  d.set_vertex_shader(nullptr, D3DVS_VERSION(1, 0));
  EXPECT_EQ(d.scene_stats().render_state_sets, 206u);
  d.end_scene();
  // The software kinds have no vertex shaders at all.
  device_.reset();
  request.device_type = HAL_SOFTWARE_VP;
  make_device(request);
  // This is D3DVS_VERSION(0, 0): the version tag with major and minor both zero.
  EXPECT_EQ(device_->vertex_shader_version(), 0xFFFE0000u);
}

// A full table of 256 entries, since a Direct3D palette has that size. The red value serves as a
// mark to tell palettes apart.
std::vector<PALETTEENTRY> palette(BYTE red) {
  std::vector<PALETTEENTRY> p(256);
  for (PALETTEENTRY& e : p) e = PALETTEENTRY{red, 0, 0, 255};
  return p;
}

TEST_F(DeviceStates, PaletteSlotsAreReusedAndLimited) {
  make_device(windowed_request());
  Device& d = *device_;
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(d.pal_add(palette(static_cast<BYTE>(i)).data()), i);
  // The freed slot is taken before the table grows: the next palette gets 3, and the one after it
  // 10. That leaves 11 slots in use for the reset below.
  d.pal_remove(3);
  EXPECT_EQ(d.pal_add(palette(33).data()), 3u);
  EXPECT_EQ(d.texture_context().palettes[3][0].peRed, 33);
  EXPECT_EQ(d.pal_add(palette(10).data()), 10u);

  // A reset reloads every slot.
  td::lose_device(0);
  td::reset_calls();
  d.restore();
  EXPECT_EQ(td::calls("SetPaletteEntries"), 11u);

  const std::vector<PALETTEENTRY> p = palette(1);
  while (d.texture_context().palette_used.size() < TextureContext::kMaxPalettes) d.pal_add(p.data());
  quern::last_throw_site = {};
  EXPECT_EQ(exception_text_of([&] { d.pal_add(p.data()); }),
            "d3d::TextureContext::pal_add. No more space for palette.");
  EXPECT_STREQ(quern::last_throw_site.file, "..\\src\\d3d\\Device");
  EXPECT_EQ(quern::last_throw_site.line, 2804);
  EXPECT_STREQ(quern::last_throw_site.function, "quern::g::d3d::Device::pal_add");
  // With the table full, the slot just freed is the sole free one, so the next add must return
  // exactly this number.
  d.pal_remove(16000);
  EXPECT_EQ(d.pal_add(p.data()), 16000u);
}

TEST_F(DeviceStates, FreeEmptiesThePaletteTable) {
  make_device(windowed_request());
  Device& d = *device_;
  d.pal_add(palette(1).data());
  d.pal_add(palette(2).data());
  d.free();
  EXPECT_TRUE(d.texture_context().palettes.empty());
  // Had free() kept the two old palettes, the next add would return 2 instead of 0, and the reset
  // would send three tables instead of one.
  d.create(mode_);
  // A new slot with a buffer of its own; a reset sends only that one.
  EXPECT_EQ(d.pal_add(palette(3).data()), 0u);
  td::lose_device(0);
  td::reset_calls();
  d.restore();
  EXPECT_EQ(td::calls("SetPaletteEntries"), 1u);
}

}  // namespace
}  // namespace d3d_test
