// Turning a drawing context into device states, opening the frame, and the untextured
// primitives: filled rectangles, lines and filled polygons.
#include <cstring>

#include "framework/d3d/cached_states.h"
#include "framework/d3d/d3d_interface.h"
#include "framework/d3d/texture_data.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/shell/loom_app_base.h"
#include "q/g/d3d/clip.h"
#include "q/g/d3d/device.h"
#include "q/g/d3d/vertex_list.h"

namespace Loom {

using quern::g::d3d::_D3DTLVERTEX;
using quern::g::d3d::Device;

namespace {

// draw_primitive_up reads vertices straight from the arrays built here, so the stride must be the
// size of the very structure that ScreenVertex fills.
constexpr UINT kScreenVertexStride = sizeof(_D3DTLVERTEX);

// The position is already in screen pixels: rhw at 1 means there is no perspective left to divide
// out. The empty initialiser sets the fields not assigned here to 0, so no stray stack values
// reach the device.
_D3DTLVERTEX ScreenVertex(float x, float y, uint32_t diffuse) {
  _D3DTLVERTEX v = {};
  v.x = x;
  v.y = y;
  v.rhw = 1.0f;
  v.diffuse = diffuse;
  return v;
}

DWORD AddressMode(bool wrap) { return wrap ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP; }

// Sampler 0 serves the drawn image and sampler 1 the mask, so each gets its own pair of modes.
void SetAddressModes(Device& device, bool u0, bool v0, bool u1, bool v1) {
  SetSamplerStateCached(device, 0, D3DSAMP_ADDRESSU, AddressMode(u0));
  SetSamplerStateCached(device, 0, D3DSAMP_ADDRESSV, AddressMode(v0));
  SetSamplerStateCached(device, 1, D3DSAMP_ADDRESSU, AddressMode(u1));
  SetSamplerStateCached(device, 1, D3DSAMP_ADDRESSV, AddressMode(v1));
}

// A power of two has one bit set, so side & (side - 1) is 0: 64 & 63 gives 0, while 96 & 95 gives
// 64. The bit test alone would accept 0, hence the check for a positive side.
bool IsPowerOfTwo(int side) { return side > 0 && (side & (side - 1)) == 0; }

// Float states are handed over as the bit pattern in a DWORD: 0.5f must arrive as 0x3F000000,
// while a plain conversion would give 0. Copying the bytes avoids reading a float through a
// pointer of another type.
DWORD FloatBits(float value) {
  DWORD bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

// Translates the context into device states, or into fixed defaults when g is null. False tells
// the caller not to draw: the application is minimized, or the context has a mask that cannot be
// used. In the second case the clipping and fog states have already been set.
bool D3DInterface::ApplyGraphicsStates(Graphics* g) {
  if (mApp && mApp->mMinimized) return false;
  Device& device = *mDevice;
  SetRenderStateCached(device, D3DRS_CLIPPING, TRUE);

  if (g && g->GetFogEnabled()) {
    SetRenderStateCached(device, D3DRS_FOGENABLE, TRUE);
    SetRenderStateCached(device, D3DRS_FOGVERTEXMODE, D3DFOG_EXP);
    SetRenderStateCached(device, D3DRS_FOGTABLEMODE, D3DFOG_EXP);
    SetRenderStateCached(device, D3DRS_FOGCOLOR, g->GetFogColor().ToInt());
    SetRenderStateCached(device, D3DRS_FOGDENSITY, FloatBits(g->GetFogDensity()));
    SetRenderStateCached(device, D3DRS_RANGEFOGENABLE, TRUE);
  } else {
    SetRenderStateCached(device, D3DRS_FOGENABLE, FALSE);
  }

  // The mask multiplies alpha on stage 1 and leaves colour alone; only its first piece is used.
  if (g && g->GetTexture()) {
    auto* mask = dynamic_cast<MemoryImage*>(g->GetTexture());
    // A mask that cannot be bound cancels the draw instead of letting the primitive appear
    // unmasked.
    if (!mask || !PrepareImageTexture(*mask) || mask->mTextureData->pieces.empty()) return false;
    SetTextureCached(device, 1, mask->mTextureData->pieces[0].texture);
    // Stage 1 reads the second set of texture coordinates, so the mask can be mapped independently
    // of the image on stage 0.
    SetStageStateCached(device, 1, D3DTSS_TEXCOORDINDEX, 1);
    SetStageStateCached(device, 1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    SetStageStateCached(device, 1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    SetStageStateCached(device, 1, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    SetStageStateCached(device, 1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    SetStageStateCached(device, 1, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
    SetStageStateCached(device, 1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  } else {
    // Device states persist from draw to draw, so without this an earlier mask would go on
    // multiplying the alpha of unmasked primitives.
    SetStageStateCached(device, 1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    SetStageStateCached(device, 1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    SetTextureCached(device, 1, nullptr);
  }

  if (g) {
    SetStageStateCached(device, 0, D3DTSS_COLOROP, DWORD(g->GetColorOp()));
    SetStageStateCached(device, 0, D3DTSS_ALPHAOP, DWORD(g->GetAlphaOp()));
    SetRenderStateCached(device, D3DRS_SRCBLEND, DWORD(g->GetSrcBlend()));
    SetRenderStateCached(device, D3DRS_DESTBLEND, DWORD(g->GetDestBlend()));
    SetRenderStateCached(device, D3DRS_SCISSORTESTENABLE, TRUE);
    const Rect& clip = g->GetClipRect();
    // The device wants edges, not a size: a clip at 10, 20 that is 100 wide and 50 high becomes
    // 10, 20, 110, 70.
    device.set_scissor_rect(RECT{clip.mX, clip.mY, clip.mX + clip.mWidth, clip.mY + clip.mHeight});
    SetRenderStateCached(device, D3DRS_CULLMODE, g->GetTwoSided() ? D3DCULL_NONE : D3DCULL_CCW);
    SetAddressModes(device, g->GetTextureWrapU(), g->GetTextureWrapV(), g->GetSecondTextureWrapU(),
                    g->GetSecondTextureWrapV());
    if (g->GetAlphaTestEnabled()) {
      SetRenderStateCached(device, D3DRS_ALPHATESTENABLE, TRUE);
      SetRenderStateCached(device, D3DRS_ALPHAREF, DWORD(g->GetAlphaRef()));
      SetRenderStateCached(device, D3DRS_ALPHAFUNC, DWORD(g->GetAlphaFunc()));
    } else {
      SetRenderStateCached(device, D3DRS_ALPHATESTENABLE, FALSE);
    }
  } else {
    // With no context there is no clip to honour, so the scissor test goes off along with culling
    // and the alpha test; otherwise those of an earlier context would linger.
    SetRenderStateCached(device, D3DRS_CULLMODE, D3DCULL_NONE);
    SetStageStateCached(device, 0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    SetStageStateCached(device, 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    SetRenderStateCached(device, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    SetRenderStateCached(device, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    SetRenderStateCached(device, D3DRS_ALPHATESTENABLE, FALSE);
    SetAddressModes(device, false, false, false, false);
    SetRenderStateCached(device, D3DRS_SCISSORTESTENABLE, FALSE);
  }
  return true;
}

// The primitives below call this first and give up when it returns false. The context's states are
// applied on each call, while the rest runs once per frame, until FinishFrame clears
// mFrameStarted.
bool D3DInterface::StartPrimitive(Graphics* g) {
  if (!ApplyGraphicsStates(g)) return false;
  if (mFrameStarted) return true;
  // Direct3D scenes do not nest, so the scene and the batch are opened only when no drawing level
  // is open yet.
  if (mDrawDepth == 0) {
    mDevice->begin_scene();
    mBatch->begin(mDevice, 2);
  }
  ++mDrawDepth;

  // The frame defaults; on the first primitive of a frame they win over the context's alpha
  // test, stage-0 alpha operation and sampler-0 addressing.
  Device& device = *mDevice;
  SetRenderStateCached(device, D3DRS_ALPHABLENDENABLE, TRUE);
  SetRenderStateCached(device, D3DRS_LIGHTING, FALSE);
  SetSamplerStateCached(device, 0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  SetSamplerStateCached(device, 0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  SetSamplerStateCached(device, 0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
  SetStageStateCached(device, 0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  SetStageStateCached(device, 0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  SetStageStateCached(device, 0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  SetStageStateCached(device, 0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  SetStageStateCached(device, 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  SetSamplerStateCached(device, 0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  SetSamplerStateCached(device, 0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  SetRenderStateCached(device, D3DRS_DITHERENABLE, TRUE);
  SetRenderStateCached(device, D3DRS_SPECULARENABLE, FALSE);
  // With depth writes and the depth test off, later primitives cover earlier ones: the order of
  // the calls is the stacking order.
  SetRenderStateCached(device, D3DRS_ZWRITEENABLE, FALSE);
  SetRenderStateCached(device, D3DRS_ZENABLE, FALSE);
  SetRenderStateCached(device, D3DRS_FILLMODE, D3DFILL_SOLID);
  SetRenderStateCached(device, D3DRS_ALPHATESTENABLE, TRUE);
  // GREATER against 0 drops only fully transparent pixels; an alpha of 1 already passes.
  SetRenderStateCached(device, D3DRS_ALPHAREF, 0);
  SetRenderStateCached(device, D3DRS_ALPHAFUNC, D3DCMP_GREATER);

  if (g) g->SetViewport(0.0f, 0.0f, float(mWidth), float(mHeight));
  mFrameStarted = true;
  // SetLinearFiltering compares against this flag before touching the device, so it is reset
  // together with the point filters above. Left at true, it would turn the frame's first request
  // for linear filtering into a no-op.
  TextureLimits.linearFiltering = false;
  return true;
}

// Overrides the blend factors that ApplyGraphicsStates took from the context, so it has to run
// after StartPrimitive. A mode other than 0, 1 or 2 keeps those factors.
void D3DInterface::ApplyBlendMode(int drawMode, const Color& /*color*/, Image* image, Graphics* g) {
  Device& device = *mDevice;
  switch (drawMode) {
    case 0:
      SetRenderStateCached(device, D3DRS_SRCBLEND, g ? DWORD(g->GetSrcBlend()) : DWORD(D3DBLEND_SRCALPHA));
      SetRenderStateCached(device, D3DRS_DESTBLEND, g ? DWORD(g->GetDestBlend()) : DWORD(D3DBLEND_INVSRCALPHA));
      break;
    case 1:
      // Additive: the source is scaled by its alpha and the target kept whole. A source of 200 at
      // alpha 128 adds about 100, so a target of 50 becomes about 150, and sums above 255
      // saturate.
      SetRenderStateCached(device, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
      SetRenderStateCached(device, D3DRS_DESTBLEND, D3DBLEND_ONE);
      break;
    case 2:
      // Multiplying: the source itself contributes nothing and only scales the target. White
      // leaves the target unchanged, black blackens it, and a source of 128 turns 200 into about
      // 100.
      SetRenderStateCached(device, D3DRS_SRCBLEND, D3DBLEND_ZERO);
      SetRenderStateCached(device, D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
      break;
    default:
      break;
  }
  // The untextured primitives pass no image and need no addressing modes.
  if (!image) return;
  // Only power-of-two images may wrap: their texture is the image itself.
  if (IsPowerOfTwo(image->GetWidth()) && IsPowerOfTwo(image->GetHeight()) && g) {
    SetAddressModes(device, g->GetTextureWrapU(), g->GetTextureWrapV(), g->GetSecondTextureWrapU(),
                    g->GetSecondTextureWrapV());
  } else {
    // An image of 256 by 100 fails on its height and is clamped in both directions, whatever the
    // context asks; so is an image drawn without a context.
    SetAddressModes(device, false, false, false, false);
  }
}

// Switches the three filters of sampler 0 together, and only when the wanted mode differs from the
// remembered one, so runs of draws with the same filtering cost no device calls.
void D3DInterface::SetLinearFiltering(Device& device, bool on) {
  if (on == TextureLimits.linearFiltering) return;
  const DWORD filter = on ? D3DTEXF_LINEAR : D3DTEXF_POINT;
  device.set_sampler_state(0, D3DSAMP_MINFILTER, filter);
  device.set_sampler_state(0, D3DSAMP_MAGFILTER, filter);
  device.set_sampler_state(0, D3DSAMP_MIPFILTER, filter);
  TextureLimits.linearFiltering = on;
}

void D3DInterface::FillRect(const Rect& rect, const Color& color, int drawMode, Graphics* g) {
  if (!StartPrimitive(g)) return;
  ApplyBlendMode(drawMode, color, nullptr, g);
  // Pixel centres sit on integers; the corners half a pixel up and left cover whole pixels.
  const float x1 = float(rect.mX) - 0.5f, y1 = float(rect.mY) - 0.5f;
  // A rectangle at 10 with width 4 spans 9.5 to 13.5 and so covers the centres of pixels 10 to 13.
  const float x2 = x1 + float(rect.mWidth), y2 = y1 + float(rect.mHeight);
  const uint32_t diffuse = color.ToInt();
  // In the strip order top left, top right, bottom left, bottom right the first triangle runs
  // clockwise on screen, so the fill survives the D3DCULL_CCW of a one-sided context.
  const _D3DTLVERTEX vertices[4] = {ScreenVertex(x1, y1, diffuse), ScreenVertex(x2, y1, diffuse),
                                    ScreenVertex(x1, y2, diffuse), ScreenVertex(x2, y2, diffuse)};
  // An image drawn earlier may still be bound to stage 0 and would be sampled into the fill.
  SetTextureCached(*mDevice, 0, nullptr);
  SetFvfCached(*mDevice, kScreenVertexFvf);
  mDevice->draw_primitive_up(D3DPT_TRIANGLESTRIP, 2, vertices, kScreenVertexStride);
}

void D3DInterface::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode,
                            Graphics* g) {
  if (!StartPrimitive(g)) return;
  ApplyBlendMode(drawMode, color, nullptr, g);
  const uint32_t diffuse = color.ToInt();
  // Unlike the corners in FillRect, the ends are not shifted by half a pixel: whole coordinates
  // name pixel centres, which is where a line should pass.
  const _D3DTLVERTEX vertices[2] = {ScreenVertex(float(x1), float(y1), diffuse),
                                    ScreenVertex(float(x2), float(y2), diffuse)};
  SetTextureCached(*mDevice, 0, nullptr);
  SetFvfCached(*mDevice, kScreenVertexFvf);
  mDevice->draw_primitive_up(D3DPT_LINESTRIP, 1, vertices, kScreenVertexStride);
}

void D3DInterface::FillPolygon(const int* points, int count, const Rect* clip, const Color& color, int drawMode,
                               int dx, int dy, Graphics* g) {
  // Tested before StartPrimitive, so a degenerate polygon does not open a frame. It also keeps
  // count - 2 below at 1 or more; a negative value would become a huge UINT.
  if (count < 3) return;
  if (!StartPrimitive(g)) return;
  ApplyBlendMode(drawMode, color, nullptr, g);
  SetTextureCached(*mDevice, 0, nullptr);
  const uint32_t diffuse = color.ToInt();
  quern::g::d3d::VertexList<_D3DTLVERTEX> list;
  list.reserve(uint32_t(count));
  // points holds x and y in turn, so it must have 2 * count entries. The offset moves the points
  // but not the clip, which is therefore given in final screen coordinates.
  for (int i = 0; i < count; ++i)
    list.push_back(ScreenVertex(float(dx + points[2 * i]), float(dy + points[2 * i + 1]), diffuse));
  if (clip) {
    const quern::g::Rect limits{clip->mX, clip->mY, clip->mX + clip->mWidth, clip->mY + clip->mHeight};
    quern::g::d3d::draw_clipped_polygon(limits, list, *mDevice);
  } else {
    SetFvfCached(*mDevice, kScreenVertexFvf);
    // A fan of n points has n - 2 triangles, all sharing the first point: five points give three.
    // It fills convex outlines correctly; a concave one works only if the whole shape can be seen
    // from its first point.
    mDevice->draw_primitive_up(D3DPT_TRIANGLEFAN, UINT(count - 2), list.data(), kScreenVertexStride);
  }
}

}  // namespace Loom
