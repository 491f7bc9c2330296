// The built-in adapter profiles: a default machine and the variants the tests drive.
#include <stdexcept>

#include "platform/testing/d3d9_profile.h"

namespace platform {
namespace testing {
namespace d3d {
namespace {

// Starts from all zeros, so a capability not set here is reported as absent. The other built-in
// devices are derived from this one by changing single fields.
D3DCAPS9 hal_caps() {
  D3DCAPS9 c = {};
  c.Caps2 = D3DCAPS2_DYNAMICTEXTURES;
  c.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
  c.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY |
              D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 |
              D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION |
              D3DDEVCAPS_PUREDEVICE;
  c.PrimitiveMiscCaps = D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW | D3DPMISCCAPS_BLENDOP |
                        D3DPMISCCAPS_SEPARATEALPHABLEND;
  c.RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
                 D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_SCISSORTEST;
  c.ZCmpCaps = c.AlphaCmpCaps = 0xFF;
  c.SrcBlendCaps = c.DestBlendCaps = 0x3FF;
  c.ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_ALPHAGOURAUDBLEND | D3DPSHADECAPS_FOGGOURAUD;
  // D3DPTEXTURECAPS_POW2 together with D3DPTEXTURECAPS_NONPOW2CONDITIONAL announces that textures
  // of other sizes work under restrictions; other profiles clear one or both.
  c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_ALPHA |
                  D3DPTEXTURECAPS_ALPHAPALETTE | D3DPTEXTURECAPS_NONPOW2CONDITIONAL | D3DPTEXTURECAPS_PROJECTED |
                  D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_VOLUMEMAP | D3DPTEXTURECAPS_MIPMAP;
  // No anisotropic filter is offered, which agrees with MaxAnisotropy being 1 below.
  const DWORD filters = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                        D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
  c.TextureFilterCaps = c.CubeTextureFilterCaps = c.VolumeTextureFilterCaps = filters;
  c.TextureAddressCaps = c.VolumeTextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR |
                                                      D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_BORDER |
                                                      D3DPTADDRESSCAPS_INDEPENDENTUV;
  c.MaxTextureWidth = c.MaxTextureHeight = 4096;
  c.MaxVolumeExtent = 512;
  c.MaxTextureRepeat = 8192;
  c.MaxTextureAspectRatio = 4096;
  c.MaxAnisotropy = 1;
  c.MaxVertexW = 1.0e10f;
  c.GuardBandLeft = c.GuardBandTop = -8192.0f;
  c.GuardBandRight = c.GuardBandBottom = 8192.0f;
  c.FVFCaps = 8 | D3DFVFCAPS_DONOTSTRIPELEMENTS;
  c.TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                    D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_ADD;
  c.MaxTextureBlendStages = 8;
  c.MaxSimultaneousTextures = 8;
  c.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                           D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
  c.MaxActiveLights = 8;
  c.MaxUserClipPlanes = 6;
  c.MaxVertexBlendMatrices = 4;
  c.MaxVertexBlendMatrixIndex = 0;
  c.MaxPointSize = 64.0f;
  c.MaxPrimitiveCount = 0xFFFFF;
  c.MaxVertexIndex = 0xFFFFFF;
  c.MaxStreams = 16;
  c.MaxStreamStride = 255;
  // Goes together with MaxVertexShaderConst: a profile without vertex shaders has to reset both,
  // as "no-tnl" does.
  c.VertexShaderVersion = D3DVS_VERSION(2, 0);
  c.MaxVertexShaderConst = 256;
  c.PixelShaderVersion = D3DPS_VERSION(2, 0);
  c.PixelShader1xMaxValue = 8.0f;
  c.NumSimultaneousRTs = 1;
  // No mip filters here, as StretchRect works on a single surface level.
  c.StretchRectFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                            D3DPTFILTERCAPS_MAGFLINEAR;
  return c;
}

// These lists are what the Check* methods of Direct3D9 search, so a format added or removed here
// changes their answers directly.
DeviceTypeProfile hal_device() {
  DeviceTypeProfile t;
  t.available = true;
  t.caps = hal_caps();
  t.back_buffer_formats = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5};
  // Wider than the render target list: formats such as D3DFMT_A4R4G4B4, D3DFMT_L8 and D3DFMT_P8
  // can be sampled but not drawn to.
  t.texture_formats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
                       D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_X4R4G4B4, D3DFMT_A8,
                       D3DFMT_L8,       D3DFMT_A8L8,     D3DFMT_P8};
  t.render_target_formats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5};
  t.depth_formats = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8};
  // As long as this list has an entry, check_multisample also accepts D3DMULTISAMPLE_NONMASKABLE.
  t.multisample_types = {D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_4_SAMPLES};
  return t;
}

// Yields eight modes at 60 Hz, the four sizes in D3DFMT_X8R8G8B8 first and then the same four in
// D3DFMT_R5G6B5.
std::vector<D3DDISPLAYMODE> standard_modes() {
  std::vector<D3DDISPLAYMODE> modes;
  for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
    for (UINT size : {0u, 1u, 2u, 3u}) {
      // The index runs through both tables together, so they must keep equal lengths. The fourth
      // entry is 0 by 0, the same size as the desktop in default_adapter.
      static const UINT kW[] = {640, 800, 1024, 0}, kH[] = {480, 600, 768, 0};
      modes.push_back(D3DDISPLAYMODE{kW[size], kH[size], 60, f});
    }
  }
  return modes;
}

// The base that each profile with an adapter starts from. The ref member is not assigned here, so
// a profile that wants a reference device sets it itself.
AdapterProfile default_adapter() {
  AdapterProfile a;
  a.description = "Fernhollow Virtual Display Adapter";
  a.driver = "fhvdisp.dll";
  a.device_name = "\\\\.\\DISPLAY1";
  a.vendor_id = 0x1F4E;
  a.device_id = 0x0901;
  a.driver_version = 0x0006000E000A0102ull;
  a.desktop = D3DDISPLAYMODE{0, 0, 60, D3DFMT_X8R8G8B8};
  a.modes = standard_modes();
  a.hal = hal_device();
  return a;
}

// The reference rasterizer: everything, slowly.
DeviceTypeProfile ref_device() {
  DeviceTypeProfile t = hal_device();
  // The reference device is the hal one minus a few flags, so its format lists and limits follow
  // any change made there.
  t.caps.DevCaps &= ~static_cast<DWORD>(D3DDEVCAPS_HWRASTERIZATION);
  // With both bits gone, texture sizes are no longer tied to powers of two.
  t.caps.TextureCaps &= ~static_cast<DWORD>(D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL);
  return t;
}

}  // namespace

// Has to be kept in step with the branches of builtin_profile: a name listed here without a branch
// there throws when it is requested.
std::vector<std::string> builtin_profile_names() {
  return {"default",   "pow2-2048-aspect8", "16bit-desktop", "no-tnl",    "ref-only",
          "perfhud",   "max-texture-0",     "two-adapters",  "no-adapter"};
}

// Builds one adapter from the default, lets the branch for the name alter it, and appends it at
// the end. Profiles with two adapters append the first inside their branch, so the one finished
// last becomes the second.
Profile builtin_profile(const std::string& name) {
  Profile p;
  p.name = name;
  // Returns before any adapter is added, so the list stays empty and the profile has only its
  // name.
  if (name == "no-adapter") return p;
  AdapterProfile a = default_adapter();
  // The empty branch is needed: without it "default" would reach the final else and throw.
  if (name == "default") {
  } else if (name == "pow2-2048-aspect8") {
    // D3DPTEXTURECAPS_POW2 stays set, so the exception for other sizes disappears and the rule
    // becomes strict.
    a.hal.caps.TextureCaps &= ~static_cast<DWORD>(D3DPTEXTURECAPS_NONPOW2CONDITIONAL);
    a.hal.caps.MaxTextureWidth = a.hal.caps.MaxTextureHeight = 2048;
    // With the aspect limit of 8, a 2048 by 256 texture is within the caps and a 2048 by 128 one
    // is not.
    a.hal.caps.MaxTextureAspectRatio = 8;
  } else if (name == "16bit-desktop") {
    // The mode list keeps both formats; only the desktop changes. A windowed check_type compares
    // against the desktop format, so it then wants D3DFMT_R5G6B5 as adapter format.
    a.desktop.Format = D3DFMT_R5G6B5;
  } else if (name == "no-tnl") {
    D3DCAPS9& c = a.hal.caps;
    // Everything that describes vertex work in hardware is cleared together, so the caps do not
    // contradict each other. Pixel shader support and rasterization stay.
    c.DevCaps &= ~static_cast<DWORD>(D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE);
    c.VertexProcessingCaps = 0;
    c.MaxActiveLights = c.MaxUserClipPlanes = c.MaxVertexBlendMatrices = c.MaxVertexBlendMatrixIndex = 0;
    c.VertexShaderVersion = D3DVS_VERSION(0, 0);
    c.MaxVertexShaderConst = 0;
  } else if (name == "ref-only") {
    // The hal caps and lists remain filled in; the available flag alone marks the device as
    // missing.
    a.hal.available = false;
    a.ref = ref_device();
  } else if (name == "perfhud") {
    // The debug runtime's reference rasterizer serves every adapter.
    a.ref = ref_device();
    // Stores a copy of the first adapter, so the changes that follow affect only the second one.
    p.adapters.push_back(a);
    a.description = "Fernhollow PerfHUD Instrumented Adapter";
    a.device_name = "\\\\.\\DISPLAY2";
    a.device_id = 0x0902;
    a.ref = ref_device();
  } else if (name == "max-texture-0") {
    // Only the width becomes 0; MaxTextureHeight keeps its 4096.
    a.hal.caps.MaxTextureWidth = 0;
  } else if (name == "two-adapters") {
    p.adapters.push_back(a);
    a.description = "Fernhollow Second Display Adapter";
    a.device_name = "\\\\.\\DISPLAY2";
    a.device_id = 0x0903;
    a.desktop = D3DDISPLAYMODE{1280, 1024, 75, D3DFMT_X8R8G8B8};
    // The default mode list lacks this size, so the second desktop's mode is added to it, in the
    // 32-bit format only.
    a.modes.push_back(D3DDISPLAYMODE{1280, 1024, 75, D3DFMT_X8R8G8B8});
  } else {
    throw std::invalid_argument("unknown Direct3D adapter profile: " + name);
  }
  p.adapters.push_back(a);
  return p;
}

}  // namespace d3d
}  // namespace testing
}  // namespace platform
