// One scene per feature of the fixed-function path, each drawn through the device. The pictures
// are the goldens under golden/; they are also the inputs of the thread and span comparisons.
#include <cmath>
#include <cstring>

#include "scene_fixture.h"

namespace raster_scene {
namespace {

// Float render states travel through a DWORD parameter as their bit pattern, so 1.0f has to arrive
// as 0x3F800000 and not as the integer 1.
DWORD fbits(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

// The channels are not masked, so each must stay within 0 to 255 or it spills into its neighbour.
uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// A round sprite: colour from position, alpha falling off from the centre.
uint32_t round_sprite(int x, int y, int size) {
  // The centre lies between texels for an even size: 15.5 for 32. The distance is scaled to reach
  // 1 at the middle of an edge, so corners lie beyond it and become fully transparent.
  const float c = (size - 1) / 2.0f;
  const float d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c)) / c;
  // The test for d >= 1 keeps a negative value from being converted to unsigned. At (15, 15) in a
  // 32-texel sprite d is about 0.046, which gives alpha 254.
  const uint32_t a = d >= 1 ? 0 : static_cast<uint32_t>(255 * (1 - d * d));
  return argb(a, 255 - x * 255 / size, 80 + y * 160 / size, 40 + (x + y) * 100 / size);
}

// Returns either whole colours or single channel values, as the caller passes them. With cell 4,
// (4, 0) gives a, while (0, 0) and (4, 4) give b.
uint32_t checker(int x, int y, int cell, uint32_t a, uint32_t b) { return ((x / cell + y / cell) & 1) ? a : b; }

// Each call creates another texture, which the device wrapper holds until it is destroyed.
IDirect3DTexture9* sprite_texture(SceneDevice& d) {
  return d.texture(D3DFMT_A8R8G8B8, 32, 32, [](int x, int y) { return round_sprite(x, y, 32); });
}

IDirect3DTexture9* background_texture(SceneDevice& d) {
  return d.texture(D3DFMT_X8R8G8B8, 16, 16, [](int x, int y) {
    return argb(0, 40 + x * 8, 60 + y * 6, checker(x, y, 4, 120, 90));
  });
}

// A full-target opaque picture under the scene.
void background(SceneDevice& d) {
  // Relies on frame_defaults having run, so that the white diffuse leaves the texture's colour
  // unchanged. This texture stays bound afterwards, so a scene sets its own before drawing on.
  d->SetTexture(0, background_texture(d));
  d.rs(D3DRS_ALPHABLENDENABLE, FALSE);
  d.draw(D3DPT_TRIANGLESTRIP, 2, sprite(0, 0, float(d.width()), float(d.height())));
  // Blending is switched on here whatever it was before, which the scenes that call this count on.
  d.rs(D3DRS_ALPHABLENDENABLE, TRUE);
}

// The corners come as top left, top right, bottom left, bottom right. Both triangles share the
// diagonal from 1 to 2 and wind the same way, so culling keeps or drops them together. The scales
// act on the first coordinate set only; the second stays within 0 to 1.
std::vector<MeshVertex> quad_mesh(const float p[4][3], uint32_t diffuse, float u_scale, float v_scale) {
  const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  std::vector<MeshVertex> out;
  for (int i : {0, 1, 2, 2, 1, 3}) {
    out.push_back(MeshVertex{p[i][0], p[i][1], p[i][2], diffuse, 0, uv[i][0] * u_scale, uv[i][1] * v_scale,
                             uv[i][0], uv[i][1]});
  }
  return out;
}

D3DMATRIX identity() {
  D3DMATRIX m = {};
  m._11 = m._22 = m._33 = m._44 = 1;
  return m;
}

// Direct3D multiplies row vectors from the left, so the product applies a first and then b.
D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r = {};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
  return r;
}

// Left-handed perspective, as the engine's cameras build it.
D3DMATRIX perspective(float fov, float aspect, float zn, float zf) {
  D3DMATRIX m = {};
  const float ys = 1 / std::tan(fov / 2);
  m._11 = ys / aspect;
  m._22 = ys;
  // Depth maps to 0 at zn and 1 at zf after the division by w, which _34 sets to the eye depth.
  // With zn 1 and zf 20, _33 is 20/19 and _43 is -20/19: z = 1 gives 0, and z = 20 gives 20 / 20 =
  // 1.
  m._33 = zf / (zf - zn);
  m._34 = 1;
  m._43 = -zn * zf / (zf - zn);
  return m;
}

// Turns about the x axis first and the y axis second, with angles in radians.
D3DMATRIX rotation(float ax, float ay) {
  D3DMATRIX x = identity(), y = identity();
  x._22 = std::cos(ax), x._23 = std::sin(ax), x._32 = -std::sin(ax), x._33 = std::cos(ax);
  y._11 = std::cos(ay), y._13 = -std::sin(ay), y._31 = std::sin(ay), y._33 = std::cos(ay);
  return multiply(x, y);
}

// ---- scenes --------------------------------------------------------------------------------

// The five blend pairs the engine uses, one column each, over an opaque background.
void scene_blends(SceneDevice& d) {
  d.frame_defaults();
  background(d);
  d->SetTexture(0, sprite_texture(d));
  const DWORD pairs[5][2] = {{D3DBLEND_ONE, D3DBLEND_ZERO},
                             {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                             {D3DBLEND_SRCALPHA, D3DBLEND_ONE},
                             {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR},
                             {D3DBLEND_ONE, D3DBLEND_INVSRCALPHA}};
  // Columns are 24 pixels wide at a step of 25, so the last one ends at 126 in the 128-pixel
  // target. The upper row shows the texture as it is; the lower row adds a tint with alpha 0xA0,
  // so the factors also see a scaled source alpha.
  for (int i = 0; i < 5; ++i) {
    d.rs(D3DRS_SRCBLEND, pairs[i][0]);
    d.rs(D3DRS_DESTBLEND, pairs[i][1]);
    const float x = 2 + 25.0f * i;
    d.draw(D3DPT_TRIANGLESTRIP, 2, sprite(x, 4, x + 24, 44, 0xFFFFFFFFu));
    d.draw(D3DPT_TRIANGLESTRIP, 2, sprite(x, 50, x + 24, 90, 0xA0FF8040u));
  }
}

// Each compare function against reference 0x80 over an alpha ramp, written without blending.
void scene_alpha_tests(SceneDevice& d) {
  d.frame_defaults();
  d.rs(D3DRS_ALPHABLENDENABLE, FALSE);
  d->SetTexture(0, d.texture(D3DFMT_A8R8G8B8, 4, 64, [](int, int y) {
    const uint32_t a = static_cast<uint32_t>(y * 4);  // row 32 holds the reference exactly
    return argb(a, a, 255 - a, 128);
  }));
  d.rs(D3DRS_ALPHATESTENABLE, TRUE);
  d.rs(D3DRS_ALPHAREF, 0x80);
  // The compare functions are the consecutive values 1 to 8, which gives columns at x = 0 to 112.
  // The 64 texture rows fall on 64 pixel rows one to one, so LESS keeps rows 0 to 31, EQUAL only
  // row 32 and GREATER rows 33 to 63. The sixteenth pixel column of each step keeps the clear
  // colour.
  for (DWORD f = D3DCMP_NEVER; f <= D3DCMP_ALWAYS; ++f) {
    d.rs(D3DRS_ALPHAFUNC, f);
    const float x = 16.0f * (f - 1);
    d.draw(D3DPT_TRIANGLESTRIP, 2, sprite(x, 0, x + 15, 64));
  }
}

// Stage 1 as an alpha mask: colour from stage 0, alpha times the mask's alpha.
void scene_stage1_mask(SceneDevice& d) {
  d.frame_defaults();
  background(d);
  d->SetTexture(0, d.texture(D3DFMT_A8R8G8B8, 16, 16, [](int x, int y) {
    return argb(255, x * 16, y * 16, checker(x, y, 2, 255, 40));
  }));
  d->SetTexture(1, d.texture(D3DFMT_A8R8G8B8, 16, 16, [](int x, int y) {
    return argb(((x + y) % 8) * 36, 0, 0, 0);  // colour must not show
  }));
  d.tss(1, D3DTSS_TEXCOORDINDEX, 1);
  d.tss(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d.tss(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  // With CURRENT as the second argument this passes stage 0's colour through untouched, while the
  // alpha operation below still multiplies by the mask.
  d.tss(1, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  d.tss(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
  d.tss(1, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
  d.tss(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  // The mask coordinates run to 3 and 2, so sampler 1 has to wrap. The clamping from
  // frame_defaults would show one tile and then smear its edge.
  d.samp(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  d.samp(1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  std::vector<TlVertex> v = sprite(8, 8, 120, 88, 0xE0FFFFFFu);
  // Only the second coordinate set is scaled, so the picture in stage 0 is still stretched once
  // over the quad.
  for (TlVertex& p : v) {
    p.u2 *= 3;  // the mask repeats three times across
    p.v2 *= 2;
  }
  d.draw(D3DPT_TRIANGLESTRIP, 2, v);
}

// EXP fog, table and vertex, on a floor receding from a perspective camera.
void scene_fog(SceneDevice& d) {
  d.frame_defaults();
  d.rs(D3DRS_ALPHABLENDENABLE, FALSE);
  D3DMATRIX proj = perspective(1.2f, 128.0f / 96.0f, 0.5f, 50.0f);
  d->SetTransform(D3DTS_PROJECTION, &proj);
  d->SetTexture(0, d.texture(D3DFMT_A8R8G8B8, 8, 8, [](int x, int y) {
    return checker(x, y, 4, 0xFFE0C080u, 0xFF408030u);
  }));
  d.samp(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  d.samp(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  d.rs(D3DRS_FOGENABLE, TRUE);
  d.rs(D3DRS_FOGCOLOR, 0xFF8090B0u);
  // The EXP factor is exp(-density * distance): about 0.89 of the surface colour is left at
  // distance 1, and about 0.09 at distance 20.
  d.rs(D3DRS_FOGDENSITY, fbits(0.12f));
  // Range-based fog measures the distance from the eye instead of the depth and applies to vertex
  // fog, so the two halves differ towards the sides.
  d.rs(D3DRS_RANGEFOGENABLE, TRUE);
  // Left half: table fog (per pixel, eye depth); right half: vertex fog only.
  const float left[4][3] = {{-6, -1, 20}, {0, -1, 20}, {-6, -1, 1}, {0, -1, 1}};
  const float right[4][3] = {{0, -1, 20}, {6, -1, 20}, {0, -1, 1}, {6, -1, 1}};
  d.rs(D3DRS_FOGTABLEMODE, D3DFOG_EXP);
  d.rs(D3DRS_FOGVERTEXMODE, D3DFOG_EXP);
  // The floor half is 6 units wide and 19 deep, so these scales give one texture tile per unit.
  // The two halves meet at x = 0.
  d.draw(D3DPT_TRIANGLELIST, 2, quad_mesh(left, 0xFFFFFFFFu, 6, 19));
  // Only the table mode changes between the halves; the vertex mode set above stays on and takes
  // over.
  d.rs(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
  d.draw(D3DPT_TRIANGLELIST, 2, quad_mesh(right, 0xFFFFFFFFu, 6, 19));
  // Pre-transformed table fog reads the depth from z.
  d.rs(D3DRS_FOGTABLEMODE, D3DFOG_EXP);
  // Depth here runs from 0 to 1 and not from 1 to 20, so the density is raised to make the fog
  // visible: the factor falls from 1 at the left edge to exp(-3), about 0.05, at the right.
  d.rs(D3DRS_FOGDENSITY, fbits(3.0f));
  // The identity replaces the perspective matrix, whose fourth column would select eye depth (w)
  // instead of z for table fog.
  D3DMATRIX id = identity();
  d->SetTransform(D3DTS_PROJECTION, &id);
  d->SetTexture(0, nullptr);
  d.draw(D3DPT_TRIANGLESTRIP, 2,
         std::vector<TlVertex>{tl(-0.5f, -0.5f, 0xFFFF4040u, 0, 0, 0.0f), tl(127.5f, -0.5f, 0xFFFF4040u, 1, 0, 1.0f),
                               tl(-0.5f, 15.5f, 0xFFFF4040u, 0, 1, 0.0f), tl(127.5f, 15.5f, 0xFFFF4040u, 1, 1, 1.0f)});
}

// Coordinates from -0.75 to 1.75 under each pairing of WRAP and CLAMP.
void scene_wrap_clamp(SceneDevice& d) {
  d.frame_defaults();
  d.rs(D3DRS_ALPHABLENDENABLE, FALSE);
  d->SetTexture(0, d.texture(D3DFMT_A8R8G8B8, 8, 8, [](int x, int y) {
    // The white first row and column mark where each tile begins. Under CLAMP they are stretched
    // over the part with negative coordinates.
    return x == 0 || y == 0 ? 0xFFFFFFFFu : argb(255, x * 32, y * 32, 64);
  }));
  const DWORD modes[4][2] = {{D3DTADDRESS_WRAP, D3DTADDRESS_WRAP},
                             {D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP},
                             {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP},
                             {D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP}};
  for (int i = 0; i < 4; ++i) {
    d.samp(0, D3DSAMP_ADDRESSU, modes[i][0]);
    d.samp(0, D3DSAMP_ADDRESSV, modes[i][1]);
    const float x = 32.0f * i;
    // The span of 2.5 tiles has an end on each side of the 0 to 1 range. A coordinate of -0.75
    // wraps to 0.25, or clamps to the first texel.
    d.draw(D3DPT_TRIANGLESTRIP, 2, sprite(x, 0, x + 31, 62, 0xFFFFFFFFu, -0.75f, -0.75f, 1.75f, 1.75f));
  }
}

// A 4x4 texture magnified: point, linear clamped, linear wrapped.
void scene_linear(SceneDevice& d) {
  d.frame_defaults();
  d.rs(D3DRS_ALPHABLENDENABLE, FALSE);
  d->SetTexture(0, d.texture(D3DFMT_A8R8G8B8, 4, 4, [](int x, int y) {
    const uint32_t c[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    // Even rows read red, green, blue, white and odd rows blue, white, red, green, so opposite
    // edges differ and wrapped filtering can be told from clamped.
    return c[(x + 2 * y) % 4];
  }));
  d.draw(D3DPT_TRIANGLESTRIP, 2, sprite(0, 0, 40, 40));
  // Both filters are set because the draws below include magnified and minified quads.
  d.samp(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  d.samp(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  d.draw(D3DPT_TRIANGLESTRIP, 2, sprite(42, 0, 82, 40));
  // With WRAP, the outer half texel (5 of the 40 pixels) blends with the opposite edge; under
  // CLAMP it stays flat.
  d.samp(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  d.samp(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  d.draw(D3DPT_TRIANGLESTRIP, 2, sprite(84, 0, 124, 40));
  // Minified: 4 texels over 2 pixels take the min filter.
  d.draw(D3DPT_TRIANGLESTRIP, 2, sprite(0, 44, 2, 46));
  d.draw(D3DPT_TRIANGLESTRIP, 2, sprite(4, 44, 64, 62, 0xFFFFFFFFu, 0, 0, 3, 0.5f));
}

// Each texture format, alpha-blended over a checker.
void scene_texture_formats(SceneDevice& d) {
  d.frame_defaults();
  background(d);
  const D3DFORMAT formats[4] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_R5G6B5};
  for (int i = 0; i < 4; ++i) {
    // The same picture goes through each format. X8R8G8B8 and R5G6B5 have no alpha, so their
    // sprites fill the whole square, while A4R4G4B4 shows the falloff in 16 levels.
    d->SetTexture(0, d.texture(formats[i], 16, 16, [](int x, int y) { return round_sprite(x, y, 16); }));
    const float x = 2 + 32.0f * i;
    d.draw(D3DPT_TRIANGLESTRIP, 2, sprite(x, 8, x + 30, 40));
  }
  PALETTEENTRY palette[256];
  // The fourth field serves as alpha in Direct3D 9 palettes. BYTE wraps the blue ramp, so entry
  // 100 holds 300 - 256 = 44.
  for (int i = 0; i < 256; ++i) palette[i] = PALETTEENTRY{BYTE(i), BYTE(255 - i), BYTE(i * 3), BYTE(i < 16 ? 0 : 255)};
  d->SetPaletteEntries(0, palette);
  d->SetCurrentTexturePalette(0);
  // The index is x * 16 + y, so column 0 holds entries 0 to 15, the ones with alpha 0.
  d->SetTexture(0, d.p8_texture(16, 16, [](int x, int y) { return uint8_t(x * 16 + y); }));
  d.draw(D3DPT_TRIANGLESTRIP, 2, sprite(130, 8, 160, 40));
}

// One P8 texture under two palettes.
void scene_palette_swap(SceneDevice& d) {
  d.frame_defaults();
  d.rs(D3DRS_ALPHABLENDENABLE, FALSE);
  PALETTEENTRY warm[256], cold[256];
  for (int i = 0; i < 256; ++i) {
    warm[i] = PALETTEENTRY{255, BYTE(i), 0, 255};
    cold[i] = PALETTEENTRY{0, BYTE(i), 255, 255};
  }
  d->SetPaletteEntries(3, warm);
  d->SetPaletteEntries(7, cold);
  // The exclusive or gives values from 0 to 7, so the indices are the multiples of 32 up to 224.
  d->SetTexture(0, d.p8_texture(8, 8, [](int x, int y) { return uint8_t((x ^ y) * 32); }));
  d->SetCurrentTexturePalette(3);
  d.draw(D3DPT_TRIANGLESTRIP, 2, sprite(0, 0, 64, 48));
  // Only the current palette changes; the texture is neither refilled nor bound again. When draws
  // are deferred, the first quad must still come out in palette 3.
  d->SetCurrentTexturePalette(7);
  d.draw(D3DPT_TRIANGLESTRIP, 2, sprite(64, 0, 128, 48));
}

// Colours blend SRCALPHA/INVSRCALPHA while the target keeps the larger alpha.
void scene_separate_alpha_max(SceneDevice& d) {
  d.frame_defaults();
  d.rs(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
  // MAX ignores the blend factors and compares the raw alphas. The scene clears to alpha 0x40, so
  // transparent sprite corners leave 0x40 in the target where a plain copy would write 0.
  d.rs(D3DRS_BLENDOPALPHA, D3DBLENDOP_MAX);
  d.rs(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  d->SetTexture(0, sprite_texture(d));
  d.draw(D3DPT_TRIANGLESTRIP, 2, sprite(4, 4, 68, 60, 0xFFFFFFFFu));
  d.draw(D3DPT_TRIANGLESTRIP, 2, sprite(40, 10, 100, 62, 0x60FFFFFFu));
  d.draw(D3DPT_TRIANGLESTRIP, 2, sprite(70, 0, 126, 40, 0xFF40FF40u));
}

// Draws two quads through two overlapping scissor rectangles. The right and bottom edges are
// exclusive, so the first rectangle keeps columns 20 to 99 and rows 10 to 69. Its quad reaches
// beyond the target on each side, and the colour gradient must still follow the full quad, not the
// part that is left.
void scene_scissor(SceneDevice& d) {
  d.frame_defaults();
  d.rs(D3DRS_ALPHABLENDENABLE, FALSE);
  d.rs(D3DRS_SCISSORTESTENABLE, TRUE);
  RECT r = {20, 10, 100, 70};
  d->SetScissorRect(&r);
  d->SetTexture(0, nullptr);
  d.draw(D3DPT_TRIANGLESTRIP, 2,
         std::vector<TlVertex>{tl(-10, -10, 0xFFFF0000u), tl(140, -10, 0xFF00FF00u), tl(-10, 100, 0xFF0000FFu),
                               tl(140, 100, 0xFFFFFFFFu)});
  // Within the 128 by 96 target this leaves columns 90 to 127 and rows 60 to 95, and it covers a
  // corner of the first picture.
  RECT r2 = {90, 60, 300, 300};  // reaches past the target
  d->SetScissorRect(&r2);
  d.draw(D3DPT_TRIANGLESTRIP, 2, sprite(0, 0, 128, 96, 0xFF202020u));
}

// Clockwise and counter-clockwise triangles under CULL_NONE (left) and CULL_CCW (right).
void scene_culling(SceneDevice& d) {
  d.frame_defaults();
  d->SetTexture(0, nullptr);
  for (int half = 0; half < 2; ++half) {
    // The upper triangle is clockwise on screen and the lower one counter-clockwise, so under
    // CULL_CCW the lower right area keeps the clear colour.
    d.rs(D3DRS_CULLMODE, half == 0 ? D3DCULL_NONE : D3DCULL_CCW);
    const float x = 64.0f * half;
    d.draw(D3DPT_TRIANGLELIST, 1,
           std::vector<TlVertex>{tl(x + 2, 2, 0xFFFF8000u), tl(x + 60, 4, 0xFFFF8000u), tl(x + 4, 30, 0xFFFFFF00u)});
    d.draw(D3DPT_TRIANGLELIST, 1,
           std::vector<TlVertex>{tl(x + 2, 34, 0xFF0080FFu), tl(x + 4, 62, 0xFF00FFFFu), tl(x + 60, 36, 0xFF0080FFu)});
  }
}

// Draws a fan and a strip as edges only, with colours interpolated along the fan's lines.
void scene_wireframe(SceneDevice& d) {
  d.frame_defaults();
  d->SetTexture(0, nullptr);
  d.rs(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
  std::vector<TlVertex> fan = {tl(40, 48, 0xFFFFFFFFu)};
  // Nine rim points close the circle: the last falls on the first again, and with the centre they
  // make the 10 vertices that 8 fan triangles need.
  for (int i = 0; i <= 8; ++i) {
    const float a = 6.2831853f * i / 8;
    fan.push_back(tl(40 + 36 * std::cos(a), 48 + 36 * std::sin(a), 0xFF000000u | (i * 30) << 16 | 0x80FF));
  }
  d.draw(D3DPT_TRIANGLEFAN, 8, fan);
  std::vector<TlVertex> strip;
  // Even vertices lie at y = 8 and odd ones at y = 90, so the strip is a row of 6 tall, thin
  // triangles.
  for (int i = 0; i < 8; ++i) strip.push_back(tl(84 + 5.5f * i, (i & 1) ? 90 : 8, 0xFFFFC000u));
  d.draw(D3DPT_TRIANGLESTRIP, 6, strip);
}

void scene_lines(SceneDevice& d) {
  d.frame_defaults();
  d->SetTexture(0, nullptr);
  std::vector<TlVertex> star;
  for (int i = 0; i < 24; ++i) {
    // The spokes are 15 degrees apart, and the small offset keeps them off the exact horizontal,
    // vertical and diagonal directions.
    const float a = 6.2831853f * i / 24 + 0.05f;
    star.push_back(tl(48, 48, 0xFFFFFFFFu));
    star.push_back(tl(48 + 44 * std::cos(a), 48 + 44 * std::sin(a), 0xFF000000u | (i * 10) << 16 | (255 - i * 10)));
  }
  d.draw(D3DPT_LINELIST, 24, star);
  std::vector<TlVertex> zigzag;
  // The colour is half transparent and blending is on, so a joint pixel filled by both
  // neighbouring lines would come out brighter.
  for (int i = 0; i < 10; ++i) zigzag.push_back(tl(100 + (i & 1) * 24.5f, 4 + 9.3f * i, 0x80FFFF00u));
  d.draw(D3DPT_LINESTRIP, 9, zigzag);
  // Axis-aligned runs on and between pixel centres.
  d.draw(D3DPT_LINELIST, 2,
         std::vector<TlVertex>{tl(2, 93, 0xFFFF0000u), tl(90, 93, 0xFFFF0000u), tl(95.5f, 2.5f, 0xFF00FF00u),
                               tl(95.5f, 90.5f, 0xFF00FF00u)});
}

// A device-transformed cube with COUNT3 texture transforms on both stages, in a viewport.
void scene_mesh_count3(SceneDevice& d) {
  d.frame_defaults();
  // The viewport covers columns 8 to 119 and rows 8 to 87, and the projection below uses its 112
  // to 80 aspect instead of the target's.
  D3DVIEWPORT9 vp = {8, 8, 112, 80, 0, 1};
  d->SetViewport(&vp);
  D3DMATRIX world = rotation(0.5f, 0.7f);
  world._41 = 1.6f;  // partly beyond the viewport's right edge
  // Translation sits in the fourth row. The cube's corners are about 1.73 from its centre, so with
  // the centre at depth 4 they stay between 2.2 and 5.8, inside the planes at 1 and 20.
  world._43 = 4.0f;
  D3DMATRIX proj = perspective(1.0f, 112.0f / 80.0f, 1.0f, 20.0f);
  D3DMATRIX view = identity();
  d->SetTransform(D3DTS_WORLD, &world);
  d->SetTransform(D3DTS_VIEW, &view);
  d->SetTransform(D3DTS_PROJECTION, &proj);
  // The depth test is off, so culling is what removes the far faces. This works because the cube
  // is convex: its front faces do not overlap on screen, and the order of the faces does not
  // matter.
  d.rs(D3DRS_CULLMODE, D3DCULL_CCW);
  d->SetTexture(0, d.texture(D3DFMT_A8R8G8B8, 8, 8, [](int x, int y) {
    return argb(255, x * 32, y * 32, checker(x, y, 2, 255, 0));
  }));
  // The mask: opaque with a translucent round hole.
  d->SetTexture(1, d.texture(D3DFMT_A8R8G8B8, 8, 8, [](int x, int y) {
    return (round_sprite(x, y, 8) >> 24) > 100 ? 0x50FFFFFFu : 0xFFFFFFFFu;
  }));
  d.samp(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  d.samp(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  d.samp(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  d.samp(1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  d.tss(1, D3DTSS_TEXCOORDINDEX, 1);
  d.tss(1, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  d.tss(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d.tss(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  d.tss(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d.tss(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
  d.tss(1, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
  // Stage 0 turns its coordinates by 30 degrees and shifts them through the third row; stage 1
  // doubles its own.
  D3DMATRIX t0 = identity();
  t0._11 = std::cos(0.52f), t0._12 = std::sin(0.52f), t0._21 = -std::sin(0.52f), t0._22 = std::cos(0.52f);
  // Two-component coordinates enter the matrix as (u, v, 1), so the third row is the shift. (0, 0)
  // becomes (0.25, 0.125) and (1, 0) becomes about (1.12, 0.62), past the edge, hence the wrapping
  // set above.
  t0._31 = 0.25f, t0._32 = 0.125f;
  D3DMATRIX t1 = identity();
  t1._11 = 2, t1._22 = 2;
  d->SetTransform(D3DTS_TEXTURE0, &t0);
  d->SetTransform(D3DTS_TEXTURE1, &t1);
  d.tss(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
  d.tss(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
  // Faces clockwise seen from outside.
  const float faces[6][4][3] = {
      {{-1, 1, -1}, {1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},  {{1, 1, 1}, {-1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
      {{-1, 1, 1}, {-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1}},  {{1, 1, -1}, {1, 1, 1}, {1, -1, -1}, {1, -1, 1}},
      {{-1, 1, 1}, {1, 1, 1}, {-1, 1, -1}, {1, 1, -1}},      {{-1, -1, -1}, {1, -1, -1}, {-1, -1, 1}, {1, -1, 1}},
  };
  const uint32_t tints[6] = {0xFFFFFFFFu, 0xFFFF8080u, 0xFF80FF80u, 0xFF8080FFu, 0xFFFFFF80u, 0xFF80FFFFu};
  std::vector<MeshVertex> cube;
  for (int f = 0; f < 6; ++f) {
    // The scales stay at 1 because the texture matrices do the scaling here. Six faces of six
    // vertices make the 36 that the 12 triangles below need.
    std::vector<MeshVertex> q = quad_mesh(faces[f], tints[f], 1, 1);
    cube.insert(cube.end(), q.begin(), q.end());
  }
  d.draw(D3DPT_TRIANGLELIST, 12, cube);
}

// Blended sprites into targets without alpha and with 16 bits.
void scene_target(SceneDevice& d) {
  d.frame_defaults();
  background(d);
  d->SetTexture(0, sprite_texture(d));
  for (int i = 0; i < 6; ++i) {
    const float x = 4.0f + 14 * i, y = 4.0f + 7 * i;
    // The tint loses 0x20 of red and 0x10 of blue per step and ends at 0xFF5FFFAF without a borrow
    // between channels. The last sprite starts at (74, 39), so it is clipped at the right and
    // bottom of the 96 by 64 target.
    d.draw(D3DPT_TRIANGLESTRIP, 2, sprite(x, y, x + 32, y + 32, 0xFFFFFFFFu - (i * 0x00200010u)));
  }
  d->SetTexture(0, nullptr);
  // A blended gradient from black to white along the top to half-transparent red and green below
  // makes the steps of a 16-bit target easy to see.
  d.draw(D3DPT_TRIANGLESTRIP, 2,
         std::vector<TlVertex>{tl(0, 48, 0xFF000000u), tl(96, 48, 0xFFFFFFFFu), tl(0, 64, 0x80FF0000u),
                               tl(96, 64, 0x8000FF00u)});
}

// Stage 0 operations over DIFFUSE, CURRENT and TEXTURE, one column each.
void scene_stage_ops(SceneDevice& d) {
  d.frame_defaults();
  d.rs(D3DRS_ALPHABLENDENABLE, FALSE);
  d->SetTexture(0, d.texture(D3DFMT_A8R8G8B8, 8, 8, [](int x, int y) { return argb(255, x * 32, 255 - y * 32, 128); }));
  // In stage 0, CURRENT means the diffuse colour, so the fifth column should equal the fourth and
  // the sixth should show plain diffuse. DISABLE in the first column also leaves the diffuse
  // colour. Only the colour operation varies; alpha keeps its defaults.
  struct Op {
    DWORD op, arg1, arg2;
  } ops[] = {{D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE},   {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE},
             {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE}, {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE},
             {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT},   {D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE},
             {D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_DIFFUSE},   {D3DTOP_SELECTARG2, D3DTA_DIFFUSE, D3DTA_TEXTURE}};
  for (int i = 0; i < 8; ++i) {
    d.tss(0, D3DTSS_COLOROP, ops[i].op);
    d.tss(0, D3DTSS_COLORARG1, ops[i].arg1);
    d.tss(0, D3DTSS_COLORARG2, ops[i].arg2);
    const float x = 16.0f * i;
    d.draw(D3DPT_TRIANGLESTRIP, 2,
           std::vector<TlVertex>{tl(x - 0.5f, -0.5f, 0xFFFF0000u, 0, 0), tl(x + 14.5f, -0.5f, 0xFF00FF00u, 1, 0),
                                 tl(x - 0.5f, 63.5f, 0xFF0000FFu, 0, 1), tl(x + 14.5f, 63.5f, 0xFFFFFFFFu, 1, 1)});
  }
}

// A pre-transformed quad whose far edge has a quarter of the near edge's rhw.
void scene_perspective(SceneDevice& d) {
  d.frame_defaults();
  d.rs(D3DRS_ALPHABLENDENABLE, FALSE);
  d->SetTexture(0, d.texture(D3DFMT_A8R8G8B8, 8, 8, [](int x, int y) { return checker(x, y, 1, 0xFFFFFFFFu, 0xFF303030u); }));
  // Halfway between the edges v / w is 0.5 and rhw is (0.25 + 1) / 2 = 0.625, so v is 0.8 and not
  // 0.5. The upper half of the quad therefore holds four fifths of the texture's rows.
  d.draw(D3DPT_TRIANGLESTRIP, 2,
         std::vector<TlVertex>{tl(44, 4, 0xFFFF0000u, 0, 0, 0.9f, 0.25f), tl(84, 4, 0xFF00FF00u, 1, 0, 0.9f, 0.25f),
                               tl(4, 92, 0xFF0000FFu, 0, 1, 0.1f, 1.0f), tl(124, 92, 0xFFFFFFFFu, 1, 1, 0.1f, 1.0f)});
}

// The engine's common case: an opaque background, then alpha-tested, alpha-blended sprites.
void scene_sprites(SceneDevice& d) {
  d.frame_defaults();
  background(d);
  d.rs(D3DRS_ALPHATESTENABLE, TRUE);
  d.rs(D3DRS_ALPHAREF, 0);
  d.rs(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  d->SetTexture(0, sprite_texture(d));
  for (int i = 0; i < 20; ++i) {
    // The remainders scatter the sprites in a fixed pattern, from -20 to 119 across and -16 to 93
    // down, so some are cut by the target's edges.
    const float x = float((i * 37) % 140) - 20, y = float((i * 23) % 110) - 16;
    // The largest step is 19 * 0x0B = 209 in green, so no channel borrows from the next and alpha
    // stays 0xC0. Green would borrow from i = 24 on.
    const uint32_t tint = i % 3 == 0 ? 0xFFFFFFFFu : 0xC0FFFFFFu - (i * 0x00070B05u);
    d.draw(D3DPT_TRIANGLESTRIP, 2, sprite(x, y, x + 32, y + 32, tint));
  }
  // The source colour is now added unscaled, and the sprite's transparent corners still hold
  // colour. The alpha test set above is what keeps them from showing.
  d.rs(D3DRS_SRCBLEND, D3DBLEND_ONE);  // premultiplied
  d.draw(D3DPT_TRIANGLESTRIP, 2, sprite(48, 32, 80, 64));
}

}  // namespace

// The list is built on the first call, so it is ready when the test suite is registered during
// static initialization. Each name serves as both test name and golden name, so it must be unique
// and use only letters, digits and underscores. The fields are name, width, height, target format,
// clear colour and draw function.
const std::vector<Scene>& scenes() {
  static const std::vector<Scene> list = {
      {"blends", 128, 96, D3DFMT_A8R8G8B8, 0xFF204060u, scene_blends},
      {"alpha_tests", 128, 64, D3DFMT_A8R8G8B8, 0xFF000000u, scene_alpha_tests},
      {"stage1_mask", 128, 96, D3DFMT_A8R8G8B8, 0xFF000000u, scene_stage1_mask},
      {"fog_exp", 128, 96, D3DFMT_X8R8G8B8, 0xFF8090B0u, scene_fog},
      {"wrap_clamp", 128, 64, D3DFMT_A8R8G8B8, 0xFF000000u, scene_wrap_clamp},
      {"linear", 128, 64, D3DFMT_A8R8G8B8, 0xFF000000u, scene_linear},
      {"texture_formats", 162, 48, D3DFMT_A8R8G8B8, 0xFF000000u, scene_texture_formats},
      {"palette_swap", 128, 48, D3DFMT_A8R8G8B8, 0xFF000000u, scene_palette_swap},
      {"separate_alpha_max", 128, 64, D3DFMT_A8R8G8B8, 0x40102030u, scene_separate_alpha_max},
      {"scissor", 128, 96, D3DFMT_A8R8G8B8, 0xFF000000u, scene_scissor},
      {"culling", 128, 64, D3DFMT_A8R8G8B8, 0xFF000000u, scene_culling},
      {"wireframe", 128, 96, D3DFMT_A8R8G8B8, 0xFF000000u, scene_wireframe},
      {"lines", 128, 96, D3DFMT_A8R8G8B8, 0xFF000000u, scene_lines},
      {"mesh_count3", 128, 96, D3DFMT_A8R8G8B8, 0xFF302820u, scene_mesh_count3},
      {"target_x8r8g8b8", 96, 64, D3DFMT_X8R8G8B8, 0x00000000u, scene_target},
      {"target_r5g6b5", 96, 64, D3DFMT_R5G6B5, 0xFF000000u, scene_target},
      {"stage_ops", 128, 64, D3DFMT_A8R8G8B8, 0xFF000000u, scene_stage_ops},
      {"perspective", 128, 96, D3DFMT_A8R8G8B8, 0xFF000000u, scene_perspective},
      {"sprites", 128, 96, D3DFMT_A8R8G8B8, 0xFF000000u, scene_sprites},
  };
  return list;
}

}  // namespace raster_scene
