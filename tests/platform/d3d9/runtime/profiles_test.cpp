// Adapter profiles: what the object reports for each built-in machine, the Check* answers and
// caps, device creation against them, texture limits, and the result names.
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "d3d9/dxerr9.h"
#include "runtime_fixture.h"

namespace d3d_test {
namespace {

using ProfilesTest = D3dTest;

// One row holds the expected answers of one built-in profile. The loop below opens the profile by
// name and looks at a single adapter with a single device type, so a profile with two adapters is
// examined only at the index given here.
struct ProfileRow {
  const char* name;
  UINT adapters;
  UINT adapter;  // the adapter the row looks at
  D3DDEVTYPE type;  // the device type its checks ask about
  HRESULT hal_caps, ref_caps;  // GetDeviceCaps of either type on that adapter
  bool perfhud;  // the description holds "PerfHUD"
  // Width, height, refresh rate and format, each compared with GetAdapterDisplayMode. The format
  // also serves as the adapter format in most of the later checks.
  D3DDISPLAYMODE desktop;
  HRESULT windowed_x8r8g8b8;  // CheckDeviceType(X8R8G8B8 on X8R8G8B8, windowed)
  HRESULT fullscreen_r5g6b5;  // CheckDeviceType(R5G6B5 on R5G6B5, full screen)
  bool tnl;  // DevCaps has HWTRANSFORMANDLIGHT
  DWORD max_texture_width;
  DWORD pow2_caps;  // TextureCaps & (POW2 | NONPOW2CONDITIONAL)
  DWORD max_aspect;
};

// The two bits are read together. POW2 alone demands power-of-two sizes, POW2 with
// NONPOW2CONDITIONAL allows other sizes under conditions, and neither bit means no such
// restriction.
constexpr DWORD kPow2 = D3DPTEXTURECAPS_POW2;
constexpr DWORD kNp2c = D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
constexpr HRESULT kOk = D3D_OK;
constexpr HRESULT kNo = D3DERR_NOTAVAILABLE;
const D3DDISPLAYMODE kDesktop = {1024, 768, 60, D3DFMT_X8R8G8B8};

// Every profile runs through the same questions. Answers that differ between machines come from
// the row, and answers written out as kOk or kNo must hold for all the rows, so a new profile has
// to satisfy those too.
TEST_F(ProfilesTest, EachProfileAnswersQueriesCapsAndChecks) {
  const ProfileRow rows[] = {
      {"default", 1, 0, D3DDEVTYPE_HAL, kOk, kNo, false, kDesktop, kOk, kOk, true, 4096, kPow2 | kNp2c, 4096},
      {"pow2-2048-aspect8", 1, 0, D3DDEVTYPE_HAL, kOk, kNo, false, kDesktop, kOk, kOk, true, 2048, kPow2, 8},
      {"16bit-desktop", 1, 0, D3DDEVTYPE_HAL, kOk, kNo, false, {1024, 768, 60, D3DFMT_R5G6B5}, kNo, kOk, true, 4096,
       kPow2 | kNp2c, 4096},
      {"no-tnl", 1, 0, D3DDEVTYPE_HAL, kOk, kNo, false, kDesktop, kOk, kOk, false, 4096, kPow2 | kNp2c, 4096},
      {"ref-only", 1, 0, D3DDEVTYPE_REF, kNo, kOk, false, kDesktop, kOk, kOk, true, 4096, 0, 4096},
      {"perfhud", 2, 1, D3DDEVTYPE_REF, kOk, kOk, true, kDesktop, kOk, kOk, true, 4096, 0, 4096},
      {"max-texture-0", 1, 0, D3DDEVTYPE_HAL, kOk, kNo, false, kDesktop, kOk, kOk, true, 0, kPow2 | kNp2c, 4096},
      {"two-adapters", 2, 1, D3DDEVTYPE_HAL, kOk, kNo, false, {1280, 1024, 75, D3DFMT_X8R8G8B8}, kOk, kOk, true, 4096,
       kPow2 | kNp2c, 4096},
  };
  for (const ProfileRow& r : rows) {
    SCOPED_TRACE(r.name);
    open(r.name);
    IDirect3D9* d = d3d_.get();
    // This is an assertion because the calls below use r.adapter as an index. If the adapter were
    // missing, the rest of the row would only add noise.
    ASSERT_EQ(d->GetAdapterCount(), r.adapters);
    D3DADAPTER_IDENTIFIER9 id;
    ASSERT_EQ(d->GetAdapterIdentifier(r.adapter, 0, &id), D3D_OK);
    // The description is streamed into the message because the compared values are plain booleans
    // and would not show which text was found.
    EXPECT_EQ(std::strstr(id.Description, "PerfHUD") != nullptr, r.perfhud) << id.Description;
    D3DDISPLAYMODE mode;
    ASSERT_EQ(d->GetAdapterDisplayMode(r.adapter, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, r.desktop.Width);
    EXPECT_EQ(mode.Height, r.desktop.Height);
    EXPECT_EQ(mode.RefreshRate, r.desktop.RefreshRate);
    EXPECT_EQ(mode.Format, r.desktop.Format);

    D3DCAPS9 caps;
    EXPECT_EQ(d->GetDeviceCaps(r.adapter, D3DDEVTYPE_HAL, &caps), r.hal_caps);
    EXPECT_EQ(d->GetDeviceCaps(r.adapter, D3DDEVTYPE_REF, &caps), r.ref_caps);
    // One of the two calls above may have failed, and both wrote to the same structure. Asking
    // once more for the row's own type makes sure the fields read below belong to that type.
    ASSERT_EQ(d->GetDeviceCaps(r.adapter, r.type, &caps), D3D_OK);
    EXPECT_EQ(caps.DeviceType, r.type);
    EXPECT_EQ(caps.AdapterOrdinal, r.adapter);
    EXPECT_EQ((caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0, r.tnl);
    EXPECT_EQ(caps.MaxTextureWidth, r.max_texture_width);
    // Masking leaves just the two size bits, so the other texture capabilities do not affect the
    // comparison.
    EXPECT_EQ(caps.TextureCaps & (kPow2 | kNp2c), r.pow2_caps);
    EXPECT_EQ(caps.MaxTextureAspectRatio, r.max_aspect);
    EXPECT_EQ(caps.MaxStreams, 16u);
    EXPECT_EQ(caps.MaxTextureBlendStages, 8u);
    EXPECT_NE(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP, 0u);

    const D3DFORMAT desk = r.desktop.Format;
    // In a window the adapter format has to be that of the desktop. The 16-bit desktop therefore
    // refuses X8R8G8B8 here, while the full-screen question on the next line succeeds because it
    // does not depend on the current desktop.
    EXPECT_EQ(d->CheckDeviceType(r.adapter, r.type, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE), r.windowed_x8r8g8b8);
    EXPECT_EQ(d->CheckDeviceType(r.adapter, r.type, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE), r.fullscreen_r5g6b5);
    // A windowed back buffer may differ from the desktop format: R5G6B5 is accepted on the
    // X8R8G8B8 desktops as well. The next check shows that a full-screen R5G6B5 mode does not take
    // an X8R8G8B8 back buffer.
    EXPECT_EQ(d->CheckDeviceType(r.adapter, r.type, desk, D3DFMT_R5G6B5, TRUE), kOk);
    EXPECT_EQ(d->CheckDeviceType(r.adapter, r.type, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8, FALSE), kNo);
    // R8G8B8 is refused even though both formats agree, so matching formats alone are not enough.
    EXPECT_EQ(d->CheckDeviceType(r.adapter, r.type, D3DFMT_R8G8B8, D3DFMT_R8G8B8, FALSE), kNo);
    EXPECT_EQ(d->CheckDeviceFormat(r.adapter, r.type, desk, 0, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4), kOk);
    EXPECT_EQ(d->CheckDeviceFormat(r.adapter, r.type, desk, 0, D3DRTYPE_TEXTURE, D3DFMT_P8), kOk);
    EXPECT_EQ(d->CheckDeviceFormat(r.adapter, r.type, desk, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1), kNo);
    // Being usable as a texture does not make a format a render target. A4R4G4B4 passed the plain
    // texture check above and is refused with the render-target usage below.
    EXPECT_EQ(d->CheckDeviceFormat(r.adapter, r.type, desk, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8),
              kOk);
    EXPECT_EQ(d->CheckDeviceFormat(r.adapter, r.type, desk, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4),
              kNo);
    // Depth formats are tied to both the format and the resource type: D16 is available as a
    // surface, D32 is not, and D16 as a texture is not either.
    EXPECT_EQ(d->CheckDeviceFormat(r.adapter, r.type, desk, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16), kOk);
    EXPECT_EQ(d->CheckDeviceFormat(r.adapter, r.type, desk, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D32), kNo);
    EXPECT_EQ(d->CheckDeviceFormat(r.adapter, r.type, desk, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D16), kNo);
    EXPECT_EQ(d->CheckDeviceFormat(r.adapter, r.type, desk, 0, D3DRTYPE_VOLUMETEXTURE, D3DFMT_A8R8G8B8), kOk);
    // An adapter format that is no display format is not available.
    EXPECT_EQ(d->CheckDeviceFormat(r.adapter, r.type, D3DFMT_A4R4G4B4, 0, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4), kNo);
    EXPECT_EQ(d->CheckDepthStencilMatch(r.adapter, r.type, desk, D3DFMT_X8R8G8B8, D3DFMT_D24S8), kOk);
    EXPECT_EQ(d->CheckDepthStencilMatch(r.adapter, r.type, desk, D3DFMT_X8R8G8B8, D3DFMT_D32), kNo);
    // The start value is neither of the expected results, so the checks below prove that the call
    // wrote to it.
    DWORD quality = 7;
    EXPECT_EQ(d->CheckDeviceMultiSampleType(r.adapter, r.type, D3DFMT_X8R8G8B8, FALSE, D3DMULTISAMPLE_4_SAMPLES,
                                            &quality),
              kOk);
    EXPECT_EQ(quality, 1u);
    EXPECT_EQ(d->CheckDeviceMultiSampleType(r.adapter, r.type, D3DFMT_X8R8G8B8, FALSE, D3DMULTISAMPLE_8_SAMPLES,
                                            &quality),
              kNo);
    // A refused sample type still writes the count, setting the 1 left by the previous call to 0.
    EXPECT_EQ(quality, 0u);
    // The quality pointer is optional, so a null one must not make the call fail.
    EXPECT_EQ(d->CheckDeviceMultiSampleType(r.adapter, r.type, D3DFMT_X8R8G8B8, FALSE, D3DMULTISAMPLE_NONE, nullptr),
              kOk);
    // Past the last adapter every question is an invalid call.
    EXPECT_EQ(d->CheckDeviceType(r.adapters, r.type, desk, desk, TRUE), D3DERR_INVALIDCALL);
    // Adapter indices start at zero, so the count itself is the first bad index: 1 for a single
    // adapter, 2 for "two-adapters".
    EXPECT_EQ(d->GetAdapterIdentifier(r.adapters, 0, &id), D3DERR_INVALIDCALL);
    d3d_.reset();
  }
}

// With no adapters even index 0 is out of range. Calls that return a result answer
// D3DERR_INVALIDCALL, and the mode count, which has no way to report an error, answers 0.
TEST_F(ProfilesTest, NoAdapterAnswersNothing) {
  open("no-adapter");
  EXPECT_EQ(d3d_->GetAdapterCount(), 0u);
  D3DDISPLAYMODE mode;
  EXPECT_EQ(d3d_->GetAdapterDisplayMode(0, &mode), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d_->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 0u);
  EXPECT_EQ(d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE), D3DERR_INVALIDCALL);
  EXPECT_EQ(create_device(), D3DERR_INVALIDCALL);
  // A failed creation must leave the device pointer empty.
  EXPECT_FALSE(device_);
}

TEST_F(ProfilesTest, ModesAndIdentifierOfTheDefaultAdapter) {
  open();
  // 640x480, 800x600, 1024x768 and the desktop size, which the headless display makes 1024x768.
  for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
    ASSERT_EQ(d3d_->GetAdapterModeCount(0, f), 3u);
    // The order matters as well as the contents: mode i must be the i-th pair, from the smallest
    // to the largest.
    const UINT widths[] = {640, 800, 1024}, heights[] = {480, 600, 768};
    for (UINT i = 0; i < 3; ++i) {
      D3DDISPLAYMODE m;
      ASSERT_EQ(d3d_->EnumAdapterModes(0, f, i, &m), D3D_OK);
      EXPECT_EQ(m.Width, widths[i]);
      EXPECT_EQ(m.Height, heights[i]);
      EXPECT_EQ(m.RefreshRate, 60u);
      EXPECT_EQ(m.Format, f);
    }
    D3DDISPLAYMODE m;
    // Index 3 equals the mode count and is the first one past the end.
    EXPECT_EQ(d3d_->EnumAdapterModes(0, f, 3, &m), D3DERR_INVALIDCALL);
  }
  // A8R8G8B8 has no display modes of its own, although the device table below accepts it as a
  // full-screen back buffer at 1024x768.
  EXPECT_EQ(d3d_->GetAdapterModeCount(0, D3DFMT_A8R8G8B8), 0u);
  D3DADAPTER_IDENTIFIER9 id;
  ASSERT_EQ(d3d_->GetAdapterIdentifier(0, 0, &id), D3D_OK);
  EXPECT_STREQ(id.Description, "Fernhollow Virtual Display Adapter");
  EXPECT_STREQ(id.Driver, "fhvdisp.dll");
  EXPECT_EQ(id.DeviceId, 0x0901u);
  // QuadPart is 64 bits wide, and the cast keeps only the low half for the comparison.
  EXPECT_EQ(static_cast<uint32_t>(id.DriverVersion.QuadPart), 0x000A0102u);
}

// Each case opens its profile, tries one creation and compares the result. The rows mostly change
// one thing at a time, so the row number in the trace points at the rule that broke.
TEST_F(ProfilesTest, DevicesAreMadeOnlyAsTheProfileAllows) {
  struct Case {
    const char* profile;
    // The values are given in the order width, height, back buffer format, windowed, creation
    // flags, device type and adapter. Zero sizes with D3DFMT_UNKNOWN leave the choice to the
    // window and desktop, which works in a window but not full screen. Of the software, hardware
    // and mixed flags exactly one must be given, and a pure device needs the hardware one. Without
    // hardware transform only software processing is accepted. A full-screen size must be a mode
    // of the chosen adapter: 1280x1024 works on adapter 1 of "two-adapters" and fails on adapter
    // 0.
    DeviceOptions options;
    HRESULT expected;
  } cases[] = {
      {"default", {}, D3D_OK},
      {"default", {0, 0, D3DFMT_UNKNOWN, true, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE}, D3D_OK},
      {"default", {0, 0, D3DFMT_UNKNOWN, true, D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE},
       D3DERR_INVALIDCALL},
      {"default", {0, 0, D3DFMT_UNKNOWN, true, 0}, D3DERR_INVALIDCALL},
      {"default", {0, 0, D3DFMT_UNKNOWN, true, D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING},
       D3DERR_INVALIDCALL},
      {"default", {640, 480, D3DFMT_R5G6B5, false}, D3D_OK},
      {"default", {1024, 768, D3DFMT_X8R8G8B8, false}, D3D_OK},
      {"default", {1024, 768, D3DFMT_A8R8G8B8, false}, D3D_OK},
      {"default", {700, 500, D3DFMT_X8R8G8B8, false}, D3DERR_INVALIDCALL},  // no such mode
      {"default", {640, 480, D3DFMT_UNKNOWN, false}, D3DERR_INVALIDCALL},
      {"default", {0, 0, D3DFMT_A4R4G4B4}, D3DERR_INVALIDCALL},
      {"default", {0, 0, D3DFMT_UNKNOWN, true, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DDEVTYPE_REF}, D3DERR_NOTAVAILABLE},
      {"default", {0, 0, D3DFMT_UNKNOWN, true, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DDEVTYPE_HAL, 1},
       D3DERR_INVALIDCALL},
      {"no-tnl", {}, D3DERR_INVALIDCALL},
      {"no-tnl", {0, 0, D3DFMT_UNKNOWN, true, D3DCREATE_MIXED_VERTEXPROCESSING}, D3DERR_INVALIDCALL},
      {"no-tnl", {0, 0, D3DFMT_UNKNOWN, true, D3DCREATE_SOFTWARE_VERTEXPROCESSING}, D3D_OK},
      {"ref-only", {}, D3DERR_NOTAVAILABLE},
      {"ref-only", {0, 0, D3DFMT_UNKNOWN, true, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DDEVTYPE_REF}, D3D_OK},
      {"perfhud", {0, 0, D3DFMT_UNKNOWN, true, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DDEVTYPE_REF, 1}, D3D_OK},
      {"16bit-desktop", {0, 0, D3DFMT_X8R8G8B8}, D3D_OK},
      {"two-adapters", {1280, 1024, D3DFMT_X8R8G8B8, false, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DDEVTYPE_HAL, 1},
       D3D_OK},
      {"two-adapters", {1280, 1024, D3DFMT_X8R8G8B8, false, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DDEVTYPE_HAL, 0},
       D3DERR_INVALIDCALL},
  };
  int row = 0;
  for (const Case& c : cases) {
    // The row number is needed because many cases share a profile name.
    SCOPED_TRACE(testing::Message() << "row " << row++ << " " << c.profile);
    open(c.profile);
    EXPECT_EQ(create_device(c.options), c.expected);
    // The pointer and the result must agree in both directions: a device on success, none on
    // failure.
    EXPECT_EQ(static_cast<bool>(device_), c.expected == D3D_OK);
    if (device_) {
      // The device reports the caps of its adapter and type.
      D3DCAPS9 mine, theirs;
      ASSERT_EQ(device_->GetDeviceCaps(&mine), D3D_OK);
      ASSERT_EQ(d3d_->GetDeviceCaps(c.options.adapter, c.options.type, &theirs), D3D_OK);
      // The structures are compared byte for byte, so a capability that differs between the device
      // and its adapter is caught without naming it.
      EXPECT_EQ(std::memcmp(&mine, &theirs, sizeof mine), 0);
    }
    // The device is released before the object that created it, and both are gone before the next
    // case opens another profile.
    device_.reset();
    d3d_.reset();
  }
}

TEST_F(ProfilesTest, AWindowedDeviceTakesTheWindowSizeAndTheDesktopFormat) {
  open("16bit-desktop");
  // Receives the parameters as they stand after creation, where the zero size, the unknown format
  // and the buffer count have been replaced by the values in use.
  D3DPRESENT_PARAMETERS used;
  ASSERT_EQ(create_device({}, &used), D3D_OK);
  // The 320x240 comes from the fixture's window, not from the 1024x768 desktop. The format does
  // come from the desktop, which is why a 16-bit profile is used here.
  EXPECT_EQ(used.BackBufferWidth, 320u);
  EXPECT_EQ(used.BackBufferHeight, 240u);
  EXPECT_EQ(used.BackBufferFormat, D3DFMT_R5G6B5);
  EXPECT_EQ(used.BackBufferCount, 1u);
  D3DSURFACE_DESC desc;
  // The surface is asked as well, because the reported parameters could be right while the buffer
  // itself was made differently.
  Com<IDirect3DSurface9> back = back_buffer();
  ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Format, D3DFMT_R5G6B5);
  EXPECT_EQ(desc.Width, 320u);
}

// Each case makes a single texture on a fresh device. Sizes are tested on both sides of a limit,
// so a comparison that is off by one shows up.
TEST_F(ProfilesTest, TexturesKeepToTheCapsLimits) {
  struct Case {
    const char* profile;
    // Zero levels asks for the full mip chain. That is why 300x20 passes with one level but fails
    // with zero: the conditional size support covers a single level only. For 256x64 the full
    // chain has nine levels, so asking for ten is refused.
    UINT width, height, levels;
    // Render-target and dynamic usage are both refused in the managed pool, and they are refused
    // together even in the default pool.
    DWORD usage;
    D3DFORMAT format;
    // The limits follow the adapter except in the scratch pool. A width of 4096 just fits the
    // default limit and 8192 does not. With the aspect limit of 8, 256x32 is exactly 8 to 1 and
    // passes, while 512x32 is 16 to 1 and fails. A reported maximum width of 0 does not forbid
    // textures: 8192 is accepted there.
    D3DPOOL pool;
    HRESULT expected;
  } cases[] = {
      {"default", 300, 20, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3D_OK},  // conditional non-power-of-two
      {"default", 300, 20, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
      {"default", 256, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3D_OK},
      {"default", 256, 64, 10, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
      {"default", 4096, 16, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, D3D_OK},
      {"default", 8192, 16, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
      {"default", 8192, 16, 1, 0, D3DFMT_R5G6B5, D3DPOOL_SCRATCH, D3D_OK},  // scratch ignores the card
      {"default", 0, 16, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
      {"default", 16, 16, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
      {"default", 16, 16, 1, 0, D3DFMT_P8, D3DPOOL_MANAGED, D3D_OK},
      {"default", 16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
      {"default", 16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A4R4G4B4, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
      {"default", 16, 16, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
      {"default", 16, 16, 1, D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
       D3DERR_INVALIDCALL},
      {"pow2-2048-aspect8", 300, 20, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
      {"pow2-2048-aspect8", 256, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3D_OK},
      {"pow2-2048-aspect8", 512, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
      {"pow2-2048-aspect8", 4096, 4096, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
      {"max-texture-0", 8192, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3D_OK},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << row++ << " " << c.profile);
    open(c.profile);
    make_device();
    Com<IDirect3DTexture9> t;
    EXPECT_EQ(device_->CreateTexture(c.width, c.height, c.levels, c.usage, c.format, c.pool, t.out(), nullptr),
              c.expected);
    EXPECT_EQ(static_cast<bool>(t), c.expected == D3D_OK);
    // Only a successful request for the full chain has a level count to derive: 256, 128, 64, 32,
    // 16, 8, 4, 2, 1 makes nine.
    if (t && c.levels == 0) {
      EXPECT_EQ(t->GetLevelCount(), 9u);  // 256x64 down to 1x1
    }
    // Released from the inside out: the texture, then its device, then the object that made the
    // device.
    t.reset();
    device_.reset();
    d3d_.reset();
  }
}

// Two ways of choosing a profile are compared. An unknown name in the environment falls back to a
// machine with one adapter, while an unknown name passed by a test throws, so a misspelt test
// cannot quietly run on the wrong machine.
TEST_F(ProfilesTest, TheProfileComesFromTheEnvironmentOrTheTest) {
  ASSERT_EQ(setenv("PLATFORM_D3D_PROFILE", "two-adapters", 1), 0);
  open();
  EXPECT_EQ(d3d_->GetAdapterCount(), 2u);
  // The profile is picked up when the object is opened, so the old object is dropped before the
  // variable changes.
  d3d_.reset();
  ASSERT_EQ(setenv("PLATFORM_D3D_PROFILE", "no-such-machine", 1), 0);
  open();
  EXPECT_EQ(d3d_->GetAdapterCount(), 1u);
  d3d_.reset();
  // The variable belongs to the whole process and would otherwise carry over into tests that run
  // later.
  unsetenv("PLATFORM_D3D_PROFILE");

  EXPECT_THROW(td::use_profile("no-such-machine"), std::invalid_argument);
  // A profile built by the test: the default machine with a texture limit of 256.
  td::Profile custom = td::builtin_profile("default");
  custom.name = "small";
  // custom is a separate Profile value, so lowering its limits does not touch the built-in one.
  // Width and height are set together to keep the limit square.
  custom.adapters[0].hal.caps.MaxTextureWidth = custom.adapters[0].hal.caps.MaxTextureHeight = 256;
  td::use_profile(custom);
  open();
  make_device();
  Com<IDirect3DTexture9> t;
  // 512 is within the default limit of 4096 but above the custom 256, so a refusal proves that the
  // custom profile is in force.
  EXPECT_EQ(device_->CreateTexture(512, 512, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, t.out(), nullptr),
            D3DERR_INVALIDCALL);
  // The eight profiles in the query table and "no-adapter" make nine. Adding a built-in profile
  // means changing this number.
  EXPECT_EQ(td::builtin_profile_names().size(), 9u);
}

TEST_F(ProfilesTest, CreationTakesSdkVersions31And32Only) {
  for (UINT version : {31u, 32u}) {
    IDirect3D9* d = Direct3DCreate9(version);
    ASSERT_NE(d, nullptr);
    // A count of zero after one Release shows that creation hands out exactly one reference.
    EXPECT_EQ(d->Release(), 0u);
  }
  // An unsupported version yields a null pointer, since the function has no result code to return.
  EXPECT_EQ(Direct3DCreate9(30), nullptr);
  EXPECT_EQ(Direct3DCreate9(0), nullptr);
}

// A plain TEST is enough because the name lookup needs neither a window nor a device.
TEST(ResultNames, AreTheBareNames) {
  // D3D_OK and S_OK are the same value, so the lookup can return only one of the names, and it is
  // "S_OK". The last entry looks like a Direct3D error but has a code without a name.
  const struct {
    HRESULT result;
    const char* name;
  } cases[] = {
      {D3D_OK, "S_OK"},
      {S_FALSE, "S_FALSE"},
      {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
      {D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
      {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET"},
      {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
      {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
      {D3DERR_WASSTILLDRAWING, "D3DERR_WASSTILLDRAWING"},
      {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
      {E_FAIL, "E_FAIL"},
      {static_cast<HRESULT>(0x88760001u), "Unknown"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(DXGetErrorString9A(c.result), c.name);
    EXPECT_STREQ(DXGetErrorStringA(c.result), c.name);
  }
  // The numeric values are pinned as well as the names. HRESULT is signed and these codes have the
  // top bit set, so the cast is needed to compare them with unsigned constants.
  EXPECT_EQ(static_cast<uint32_t>(D3DERR_DEVICELOST), 0x88760868u);
  EXPECT_EQ(static_cast<uint32_t>(D3DERR_DEVICENOTRESET), 0x88760869u);
  EXPECT_EQ(static_cast<uint32_t>(D3DERR_INVALIDCALL), 0x8876086Cu);
}

}  // namespace
}  // namespace d3d_test
