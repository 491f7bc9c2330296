// Textures against the runtime: pools, shadows across resets, palettes and mip levels, read back
// from the runtime's own surfaces.
#include <algorithm>
#include <cstring>
#include <vector>

#include "d3d_fixture.h"
#include "q/g/d3d/excd3d.h"
#include "q/g/d3d/surface.h"
#include "q/g/d3d/texture.h"
#include "q/g/image_row.h"
#include "q/g/palette.h"
#include "q/g/pixel_format.h"

namespace d3d_test {
namespace {

using namespace quern::g::d3d;
using Textures = DeviceTest;

// Level `level` of a texture as the runtime holds it.
td::Pixels texels_of(IDirect3DTexture9* texture, UINT level) {
  IDirect3DSurface9* surface = nullptr;
  EXPECT_EQ(texture->GetSurfaceLevel(level, &surface), D3D_OK);
  td::Pixels pixels;
  EXPECT_TRUE(td::read_pixels(surface, &pixels));
  // GetSurfaceLevel added a reference. Left unreleased, it would keep the texture alive, and a
  // texture of the default pool that is still alive makes a device Reset fail.
  surface->Release();
  return pixels;
}

// Writes a pattern no two neighbours share through the level surface of level 0.
void paint(Texture& t) {
  // level is declared before lock, so the lock ends first and the surface is released after it.
  std::unique_ptr<Surface> level = t.level_surface(0);
  quern::g::Image::Lock lock(*level, nullptr, quern::g::Image::write);
  // In a helper, ASSERT leaves only the helper; the calling test goes on.
  ASSERT_NE(lock.bits, nullptr);
  for (int y = 0; y < level->height(); ++y) {
    // Rows are stepped by the pitch in bytes, which may be more than width * 4. The cast needs a
    // format of 32 bits per texel.
    auto* row = reinterpret_cast<uint32_t*>(lock.bits + y * lock.pitch);
    // Texel (1, 2) becomes 0xFF071A03. From x = 37 on, x * 7 passes 255 and spills into the alpha
    // bits, which are all set already, so alpha stays 0xFF.
    for (int x = 0; x < level->width(); ++x) row[x] = 0xFF000000u | (x * 7u) << 16 | (y * 13u) << 8 | ((x ^ y) & 0xFF);
  }
}

TEST_F(Textures, DefaultPoolTextureIsMadeAtItsFirstBindAndAgainAfterAReset) {
  make_device(windowed_request());
  Texture t(device_.get());
  t.create(64, 32, D3DFMT_A8R8G8B8, 1, D3DPOOL_DEFAULT, 0, 1, nullptr);
  // For the default pool, create makes only the shadow. The application writes there, and bind
  // makes the video texture and copies the shadow into it.
  EXPECT_EQ(t.video_texture(), nullptr);
  ASSERT_NE(t.shadow(), nullptr);
  EXPECT_EQ(t.levels(), 1u);
  EXPECT_EQ(t.video_mem_size(), 0u);
  paint(t);
  // Taken from the shadow before the first bind, as the reference for both uploads.
  const td::Pixels written = texels_of(t.shadow(), 0);

  td::reset_calls();
  t.bind(0);
  ASSERT_NE(t.video_texture(), nullptr);
  EXPECT_EQ(device_->texture(0), t.video_texture());
  EXPECT_EQ(td::calls("UpdateTexture"), 1u);
  EXPECT_EQ(texels_of(t.video_texture(), 0).argb, written.argb);
  EXPECT_EQ(t.video_mem_size(), 64u * 32u * 4u);
  // Bound again: nothing to copy, the stage is set already.
  t.bind(0);
  EXPECT_EQ(td::calls("UpdateTexture"), 1u);
  // One SetTexture for two binds: the second finds the same texture on stage 0 and leaves it.
  EXPECT_EQ(td::calls("SetTexture"), 1u);

  td::lose_device(0);
  device_->restore();
  EXPECT_EQ(td::calls("Reset"), 1u);
  // Direct3D refuses a Reset while textures of the default pool exist, so the video texture has to
  // be gone by then. The shadow survives, and the pending upload makes the next bind copy it
  // again.
  EXPECT_EQ(t.video_texture(), nullptr);
  EXPECT_TRUE(t.upload_pending());
  t.bind(0);
  ASSERT_NE(t.video_texture(), nullptr);
  EXPECT_EQ(td::calls("UpdateTexture"), 2u);
  EXPECT_EQ(texels_of(t.video_texture(), 0).argb, written.argb);
  EXPECT_FALSE(t.upload_pending());
}

TEST_F(Textures, ManagedAndSystemMemoryTexturesAreTheirOwnShadow) {
  make_device(windowed_request());
  for (D3DPOOL pool : {D3DPOOL_MANAGED, D3DPOOL_SYSTEMMEM}) {
    SCOPED_TRACE(pool);
    Texture t(device_.get());
    t.create(32, 32, D3DFMT_A8R8G8B8, 1, pool, 0, 1, nullptr);
    ASSERT_NE(t.video_texture(), nullptr);
    EXPECT_EQ(t.shadow(), t.video_texture());
    paint(t);
    const td::Pixels written = texels_of(t.shadow(), 0);
    IDirect3DTexture9* video = t.video_texture();
    t.free_video_mem();
    // Video texture and shadow are one object here, so freeing video memory must leave it in place
    // or the only copy of the pixels would be lost.
    EXPECT_EQ(t.video_texture(), video);
    EXPECT_FALSE(t.upload_pending());
    // Only the managed texture is bound, since a device normally cannot use textures in system
    // memory.
    if (pool == D3DPOOL_MANAGED) {
      td::reset_calls();
      t.bind(1);
      EXPECT_EQ(device_->texture(1), video);
      td::lose_device(0);
      device_->restore();
      EXPECT_EQ(t.video_texture(), video);
      t.bind(1);
      // The runtime itself brings managed textures back after a Reset, so neither a new texture
      // nor a copy is needed.
      EXPECT_EQ(td::calls("UpdateTexture"), 0u);
      EXPECT_EQ(td::calls("CreateTexture"), 0u);
    }
    EXPECT_EQ(texels_of(video, 0).argb, written.argb);
  }
}

TEST_F(Textures, FailedCopyToTheVideoTextureRaises) {
  make_device(windowed_request());
  Texture t(device_.get());
  t.create(16, 16, D3DFMT_A8R8G8B8, 1, D3DPOOL_DEFAULT, 0, 1, nullptr);
  paint(t);
  // The copy happens in bind, not in create or while painting, so the failure is set up just
  // before it and has to come out of bind.
  td::inject("UpdateTexture", D3DERR_INVALIDCALL);
  EXPECT_EQ(exception_text_of([&] { t.bind(0); }), "D3DERR_INVALIDCALL");
}

TEST_F(Textures, PalettedTextureTakesASlotFilledWithWhitePastItsColours) {
  make_device(windowed_request());
  quern::g::Palette colours(quern::g::format_rgba8888, 16);
  // Each channel gets its own multiple of i, so exchanged channels show: entry 5 is 0x80050A0F.
  // The largest value, 15 * 3 = 45, stays within its byte.
  for (unsigned i = 0; i < 16; ++i) colours.set_entry(i, 0x80000000u | i << 16 | (i * 2) << 8 | (i * 3));
  Texture t(device_.get());
  t.create(16, 16, D3DFMT_P8, 1, D3DPOOL_MANAGED, 0, 1, &colours);
  ASSERT_TRUE(t.has_palette_slot());
  EXPECT_EQ(t.palette().count(), 16u);
  EXPECT_EQ(t.pel_fmt().code(), quern::g::format_8bit);
  ASSERT_NE(t.pel_fmt().palette(), nullptr);
  const TextureContext& c = device_->texture_context();
  const PALETTEENTRY* entries = c.palettes.at(t.palette_slot()).get();
  for (unsigned i = 0; i < 16; ++i) {
    EXPECT_EQ(entries[i].peRed, i);
    EXPECT_EQ(entries[i].peGreen, i * 2);
    EXPECT_EQ(entries[i].peBlue, i * 3);
    // Direct3D 9 keeps a palette entry's alpha in peFlags.
    EXPECT_EQ(entries[i].peFlags, 0x80);
  }
  // The runtime takes 256 entries per palette, so those past the 16 colours need a value too. Each
  // is compared as one 32-bit word.
  for (unsigned i = 16; i < 256; ++i) {
    uint32_t entry;
    std::memcpy(&entry, &entries[i], 4);
    ASSERT_EQ(entry, 0xFFFFFFFFu) << i;
  }
  t.bind(0);
  EXPECT_EQ(td::snapshot(device_->d3d_device()).current_palette, t.palette_slot());
  // The slot number is kept before release gives the slot up. The table still has its entry
  // afterwards, now marked as unused.
  const uint32_t slot = t.palette_slot();
  t.release();
  EXPECT_EQ(c.palette_used.at(slot), 0);

  // No palette, or one without colours: no slot.
  const size_t slots = c.palette_used.size();
  quern::g::Palette empty(quern::g::format_rgba8888, 0);
  // The list in the loop needs elements of one type, hence a typed null pointer here and the cast
  // beside it.
  const quern::g::Palette* none = nullptr;
  for (const quern::g::Palette* p : {none, static_cast<const quern::g::Palette*>(&empty)}) {
    Texture plain(device_.get());
    plain.create(16, 16, D3DFMT_P8, 1, D3DPOOL_MANAGED, 0, 1, p);
    EXPECT_FALSE(plain.has_palette_slot());
    EXPECT_EQ(plain.pel_fmt().palette(), nullptr);
  }
  EXPECT_EQ(c.palette_used.size(), slots);
}

TEST_F(Textures, MipLevelsAreLevelZeroScaledThenConverted) {
  make_device(windowed_request());
  struct Row {
    D3DFORMAT format;
    int filter;
  };
  // The two rows cover 4-byte and 2-byte texels, each with a different filter.
  for (const Row& row : {Row{D3DFMT_A8R8G8B8, 1}, Row{D3DFMT_R5G6B5, 0}}) {
    SCOPED_TRACE(row.format);
    Texture t(device_.get());
    // Halving 256 down to 1 gives nine levels: 256, 128, 64, 32, 16, 8, 4, 2, 1.
    t.create(256, 64, row.format, 9, D3DPOOL_MANAGED, 0, row.filter, nullptr);
    ASSERT_EQ(t.levels(), 9u);
    const int code = t.pel_fmt().code();
    // Level 0 from an Rgba8888 pattern, and the reference chain beside it.
    quern::g::ImageRow pattern;
    // The pattern at (10, 3) is 0xFF0A0C1E. y * 4 reaches at most 252, so green never runs into
    // red.
    pattern.create(256, 64, quern::g::PelFmt(quern::g::format_rgba8888));
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 256; ++x)
        reinterpret_cast<uint32_t*>(pattern.pixels() + y * pattern.pitch())[x] =
            0xFF000000u | (x & 0xFF) << 16 | (y * 4) << 8 | ((x * y) & 0xFF);
    auto reference = std::make_unique<quern::g::ImageRow>();
    reference->create(256, 64, quern::g::PelFmt(code));
    // The reference goes through the same conversion to the texture's format as level 0, so both
    // chains start from equal texels.
    reference->copy(0, 0, &pattern, nullptr);
    t.level_surface(0)->copy(0, 0, &pattern, nullptr);

    t.generate_mip_levels();
    EXPECT_TRUE(t.upload_pending());
    // The height reaches 1 at level 6 and stays there while the width goes on halving.
    const int sizes[8][2] = {{128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}};
    for (uint32_t i = 1; i < 9; ++i) {
      D3DSURFACE_DESC desc = {};
      ASSERT_EQ(t.shadow()->GetLevelDesc(i, &desc), D3D_OK);
      EXPECT_EQ(static_cast<int>(desc.Width), sizes[i - 1][0]);
      EXPECT_EQ(static_cast<int>(desc.Height), sizes[i - 1][1]);
      auto scaled = std::make_unique<quern::g::ImageRow>();
      scaled->scale_from(*reference, sizes[i - 1][0], sizes[i - 1][1], row.filter);
      auto level = std::make_unique<quern::g::ImageRow>();
      level->create(sizes[i - 1][0], sizes[i - 1][1], quern::g::PelFmt(code));
      // The level is copied out of its surface so that the comparison does not depend on the pitch
      // of a lock. memcmp takes whole rows, so both images must have the same pitch.
      level->copy(0, 0, t.level_surface(i).get(), nullptr);
      const size_t bytes = static_cast<size_t>(level->pitch()) * level->height();
      EXPECT_EQ(std::memcmp(level->pixels(), scaled->pixels(), bytes), 0) << "level " << i;
      // Each level is scaled from the one before it, not from level 0 directly, so the chain moves
      // on by one here.
      reference = std::move(scaled);
    }
    // The levels add up to 21847 texels: 87388 bytes at 4 bytes each, 43694 at 2.
    EXPECT_EQ(t.video_mem_size(), (256u * 64u + 128u * 32u + 64u * 16u + 32u * 8u + 16u * 4u + 8u * 2u + 4u + 2u + 1u) *
                                      (row.format == D3DFMT_A8R8G8B8 ? 4u : 2u));
  }

  // One level: nothing to fill, nothing marked.
  Texture single(device_.get());
  single.create(64, 64, D3DFMT_A8R8G8B8, 1, D3DPOOL_MANAGED, 0, 1, nullptr);
  td::reset_calls();
  single.generate_mip_levels();
  // With a single level, generate_mip_levels has to return before it asks for any surface.
  EXPECT_EQ(td::calls("Texture.GetSurfaceLevel"), 0u);
  EXPECT_FALSE(single.upload_pending());
}

TEST_F(Textures, DefaultPoolMipLevelsReachTheVideoTexture) {
  make_device(windowed_request());
  Texture t(device_.get());
  // A level count of 0 asks for the full chain: 32, 16, 8, 4, 2, 1.
  t.create(32, 32, D3DFMT_A8R8G8B8, 0, D3DPOOL_DEFAULT, 0, 1, nullptr);
  ASSERT_EQ(t.levels(), 6u);
  // paint fills level 0 only. generate_mip_levels fills the others in the shadow, and it must run
  // before bind, which carries them to the video texture.
  paint(t);
  t.generate_mip_levels();
  t.bind(2);
  for (UINT i = 0; i < 6; ++i) EXPECT_EQ(texels_of(t.video_texture(), i).argb, texels_of(t.shadow(), i).argb) << i;
  EXPECT_EQ(t.video_mem_size(), (32u * 32u + 16u * 16u + 8u * 8u + 4u * 4u + 2u * 2u + 1u) * 4u);
}

TEST_F(Textures, FittedTexturesFollowTheDevice) {
  const td::Profile small = changed_default([](td::AdapterProfile& a) {
    a.hal.caps.MaxTextureWidth = 128;
    a.hal.caps.MaxTextureHeight = 128;
    auto& formats = a.hal.texture_formats;
    // The format has to be in the default profile, since erasing end() is undefined.
    formats.erase(std::find(formats.begin(), formats.end(), D3DFMT_A4R4G4B4));
  });
  // The changed profile has to be enumerated before the device is made, or the device would not
  // have its limits.
  enumerate(&small);
  make_device(windowed_request());
  Texture t(device_.get());
  t.create_fitted(300, 0, D3DFMT_A4R4G4B4, 1, D3DPOOL_MANAGED, 0, 1, nullptr);
  // 300 is cut to the device's limit of 128, a height of 0 is raised to 4, and the format taken
  // off the list gives way to one the device has.
  EXPECT_EQ(t.width(), 128u);
  EXPECT_EQ(t.height(), 4u);
  EXPECT_EQ(t.format(), D3DFMT_A8R8G8B8);
}

}  // namespace
}  // namespace d3d_test
