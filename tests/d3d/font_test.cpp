// The glyph atlas against the runtime and the GDI layer, with the built-in test face where
// texels are compared.
#include <algorithm>
#include <vector>

#include "d3d_fixture.h"
#include "platform/gdi.h"
#include "q/g/d3d/font.h"
#include "q/g/d3d/shaders.h"
#include "q/g/d3d/texture.h"

namespace d3d_test {
namespace {

using namespace quern::g::d3d;
using Fonts = DeviceTest;

bool is_zero(const GlyphRect& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

// Every rectangle of the table lies inside the atlas.
void expect_inside(const Font& font) {
  for (const auto& [code, r] : font.glyph_table().glyphs) {
    EXPECT_LE(r.right, 1.0f) << code;
    EXPECT_LE(r.bottom, 1.0f) << code;
    EXPECT_LE(r.left, r.right) << code;
  }
}

// The atlas texels as the runtime holds them, 16 bits each.
std::vector<uint16_t> atlas_texels(Font& font) {
  IDirect3DSurface9* surface = nullptr;
  EXPECT_EQ(font.texture()->video_texture()->GetSurfaceLevel(0, &surface), D3D_OK);
  D3DLOCKED_RECT locked = {};
  EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  const int side = static_cast<int>(font.texture()->width());
  std::vector<uint16_t> texels(static_cast<size_t>(side) * side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      texels[static_cast<size_t>(y) * side + x] =
          reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch)[x];
  surface->UnlockRect();
  surface->Release();
  return texels;
}

TEST_F(Fonts, TheDeviceMakesItsArialAtlasAndItsShaderTables) {
  make_device(windowed_request());
  Font* font = device_->debug_font();
  ASSERT_NE(font, nullptr);
  Texture* atlas = font->texture();
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(atlas->width(), 256u);
  EXPECT_EQ(atlas->height(), 256u);
  EXPECT_EQ(atlas->format(), D3DFMT_A4R4G4B4);
  EXPECT_EQ(atlas->pool(), D3DPOOL_MANAGED);
  EXPECT_EQ(atlas->levels(), 1u);
  const Font::GlyphTable& table = font->glyph_table();
  EXPECT_EQ(table.glyphs.size(), 97u);
  EXPECT_EQ(table.first_char, 32);
  EXPECT_EQ(table.last_char, 128);
  EXPECT_FALSE(is_zero(font->glyph(32)));
  EXPECT_GT(table.space_width, 1.0f);
  EXPECT_FLOAT_EQ(table.space_width, (font->glyph(32).right - font->glyph(32).left) * 256);
  for (uint16_t code : {31, 200, 300}) EXPECT_TRUE(is_zero(font->glyph(code))) << code;
  expect_inside(*font);
  // Something was drawn, and only white texels of some alpha or transparent black.
  int drawn = 0;
  for (uint16_t t : atlas_texels(*font)) {
    if (t) ++drawn;
    ASSERT_TRUE(t == 0 || (t & 0x0FFF) == 0x0FFF) << std::hex << t;
  }
  EXPECT_GT(drawn, 500);

  ASSERT_NE(device_->shaders_dictionary(), nullptr);
  EXPECT_TRUE(device_->shaders_dictionary()->entries.empty());
  const ShadersProcessor* processor = device_->shaders_processor();
  ASSERT_NE(processor, nullptr);
  ASSERT_EQ(processor->entries().size(), 1u);
  EXPECT_EQ(processor->entries()[0].device, device_.get());
  EXPECT_EQ(processor->entries()[0].key, ShaderType());
  EXPECT_FALSE(processor->entries()[0].vertex_shader);

  // Freed with the device's resources; a new create makes a new one.
  device_->free();
  EXPECT_EQ(device_->debug_font(), nullptr);
  device_->create(mode_);
  EXPECT_NE(device_->debug_font(), nullptr);
}

TEST_F(Fonts, AtlasSideFollowsThePointSize) {
  make_device(windowed_request());
  const std::pair<unsigned, uint32_t> rows[] = {{20, 256}, {21, 512}, {40, 512}, {41, 1024}};
  for (const auto& [points, side] : rows) {
    Font font;
    font.create(device_.get(), platform::gdi::kTestFace, points, false, false, 'A', 'C');
    EXPECT_EQ(font.texture()->width(), side) << points;
    EXPECT_EQ(font.texture()->height(), side) << points;
  }
}

// The test face at 9 points (an em of 12 pixels at 96 dpi) gives cells 12 high, 6 wide (9 for
// M and W, 3 for the space); a glyph covers its first advance-2 columns over the 9 ascent rows
// and the next column at half, which four bits store as 8.
TEST_F(Fonts, TestFaceAtlasEqualsItsGolden) {
  make_device(windowed_request());
  Font font;
  font.create(device_.get(), platform::gdi::kTestFace, 9, false, false, ' ', 'z');
  std::vector<uint16_t> golden(256 * 256, 0);
  int x = 0, y = 0;
  for (int c = ' '; c <= 'z'; ++c) {
    const int advance = c == ' ' ? 3 : (c == 'M' || c == 'W' || c == 'm' || c == 'w') ? 9 : 6;
    if (x + advance + 1 > 256) {
      x = 0;
      y += 13;
    }
    const GlyphRect& r = font.glyph(static_cast<uint16_t>(c));
    EXPECT_FLOAT_EQ(r.left, x / 256.0f) << c;
    EXPECT_FLOAT_EQ(r.top, y / 256.0f) << c;
    EXPECT_FLOAT_EQ(r.right, (x + advance) / 256.0f) << c;
    EXPECT_FLOAT_EQ(r.bottom, (y + 12) / 256.0f) << c;
    if (c != ' ') {
      for (int row = y; row < y + 9; ++row) {
        for (int col = x; col < x + advance - 2; ++col) golden[row * 256 + col] = 0xFFFF;
        golden[row * 256 + x + advance - 2] = 0x8FFF;
      }
    }
    x += advance + 1;
  }
  EXPECT_EQ(y, 26);  // three rows
  EXPECT_FLOAT_EQ(font.glyph_table().space_width, 3.0f);
  EXPECT_TRUE(atlas_texels(font) == golden);
}

TEST_F(Fonts, SecondCreateReplacesTheAtlasAndKeepsEarlierGlyphs) {
  make_device(windowed_request());
  Font font;
  font.create(device_.get(), platform::gdi::kTestFace, 9, false, false, 'A', 'B');
  // A mark in a corner no glyph reaches tells the first atlas from a new one, which may well be
  // made at the first one's address.
  const int side = static_cast<int>(font.texture()->width());
  IDirect3DSurface9* surface = nullptr;
  ASSERT_EQ(font.texture()->video_texture()->GetSurfaceLevel(0, &surface), D3D_OK);
  D3DLOCKED_RECT locked = {};
  ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
  reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(locked.pBits) + (side - 1) * locked.Pitch)[side - 1] = 0x1234;
  surface->UnlockRect();
  surface->Release();
  ASSERT_EQ(atlas_texels(font).back(), 0x1234);
  const GlyphRect b = font.glyph('B');
  font.create(device_.get(), platform::gdi::kTestFace, 9, false, false, 'B', 'C');
  EXPECT_EQ(atlas_texels(font).back(), 0);
  EXPECT_EQ(device_->texture_context().resources.size(), 2u);  // the device's font and this one
  EXPECT_EQ(font.glyph_table().glyphs.size(), 3u);
  EXPECT_FALSE(is_zero(font.glyph('A')));
  EXPECT_FLOAT_EQ(font.glyph('B').left, 0.0f);
  EXPECT_FLOAT_EQ(font.glyph_table().glyphs.at('B').left, b.left);
}

TEST_F(Fonts, FontGdiCannotMakeRaisesAndLeavesNoGdiObjects) {
  make_device(windowed_request());
  const int live = platform::gdi::counters().live_objects;
  platform::gdi::fail_font_creations(1);
  Font font;
  EXPECT_EQ(exception_text_of([&] {
              font.create(device_.get(), "Arial", 11, true, false, 32, 128);
            }),
            "Can't create font");
  EXPECT_EQ(platform::gdi::counters().live_objects, live);
  // The new texture stays with the font, which deletes it.
  EXPECT_NE(font.texture(), nullptr);
  EXPECT_TRUE(font.glyph_table().glyphs.empty());
}

TEST_F(Fonts, ARangeTallerThanTheAtlasKeepsItsGlyphsInside) {
  make_device(windowed_request());
  Font font;
  // Cells 27 high and mostly 14 wide: nine rows hold about 150 of the 224 characters.
  font.create(device_.get(), platform::gdi::kTestFace, 20, true, false, 32, 255);
  EXPECT_EQ(font.texture()->width(), 256u);
  const size_t placed = font.glyph_table().glyphs.size();
  EXPECT_GT(placed, 100u);
  EXPECT_LT(placed, 224u);
  expect_inside(font);
  // The characters up to the full atlas have cells, those after it none.
  for (unsigned c = 32; c < 256; ++c) EXPECT_EQ(is_zero(font.glyph(static_cast<uint16_t>(c))), c >= 32 + placed) << c;
  float lowest = 0;
  for (const auto& [code, r] : font.glyph_table().glyphs) lowest = std::max(lowest, r.top);
  EXPECT_FLOAT_EQ(lowest, 8 * 28 / 256.0f);
}

TEST_F(Fonts, AnAtlasTheDeviceShrinksIsLaidOutInWhatItGot) {
  const td::Profile small = changed_default([](td::AdapterProfile& a) {
    a.hal.caps.MaxTextureWidth = 128;
    a.hal.caps.MaxTextureHeight = 128;
  });
  enumerate(&small);
  make_device(windowed_request());
  EXPECT_EQ(device_->debug_font()->texture()->width(), 128u);
  expect_inside(*device_->debug_font());

  // Half the atlas, half the dpi: an em of 6, glyphs 3 wide.
  Font font;
  font.create(device_.get(), platform::gdi::kTestFace, 9, false, false, 'A', 'B');
  ASSERT_EQ(font.texture()->width(), 128u);
  EXPECT_FLOAT_EQ(font.glyph('B').left, 4 / 128.0f);
  EXPECT_FLOAT_EQ(font.glyph('B').right, 7 / 128.0f);
  EXPECT_FLOAT_EQ(font.glyph('B').bottom, 6 / 128.0f);
  const std::vector<uint16_t> texels = atlas_texels(font);
  EXPECT_EQ(texels[0], 0xFFFF);
  EXPECT_EQ(texels[1], 0x8FFF);
  EXPECT_EQ(texels[2], 0);
}

TEST_F(Fonts, AtlasOnADeviceWithoutA4R4G4B4TakesTheStandIn) {
  const td::Profile no_4444 = changed_default([](td::AdapterProfile& a) {
    auto& formats = a.hal.texture_formats;
    formats.erase(std::find(formats.begin(), formats.end(), D3DFMT_A4R4G4B4));
  });
  enumerate(&no_4444);
  make_device(windowed_request());
  Font font;
  font.create(device_.get(), platform::gdi::kTestFace, 9, false, false, 'A', 'A');
  ASSERT_EQ(font.texture()->format(), D3DFMT_A8R8G8B8);
  IDirect3DSurface9* surface = nullptr;
  ASSERT_EQ(font.texture()->video_texture()->GetSurfaceLevel(0, &surface), D3D_OK);
  td::Pixels pixels;
  ASSERT_TRUE(td::read_pixels(surface, &pixels));
  surface->Release();
  EXPECT_EQ(pixels.at(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(pixels.at(4, 0), 0x88FFFFFFu);
  EXPECT_EQ(pixels.at(5, 0), 0u);
  EXPECT_EQ(pixels.at(0, 9), 0u);
}

}  // namespace
}  // namespace d3d_test
