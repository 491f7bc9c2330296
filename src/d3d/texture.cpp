/*
 * Manages a texture as up to two Direct3D objects: the video texture used for drawing and a shadow
 * from which pixels can be edited and restored. In the managed and system memory pools both are
 * the same object; in the default pool the shadow is a separate system memory copy. Editing goes
 * through level_surface(), which marks a separate shadow as changed, and bind() later brings the
 * video texture up to date. Freeing video memory keeps the shadow, so the next bind can recreate
 * and refill the texture.
 */
#include "q/g/d3d/texture.h"

#include "q/g/d3d/d3d.h"
#include "q/g/d3d/device.h"
#include "q/g/d3d/excd3d.h"
#include "q/g/d3d/surface.h"
#include "q/g/image_row.h"
#include "q/g/pixel_format.h"

namespace quern::g::d3d {

namespace {

bool is_compressed(D3DFORMAT format) {
  return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
         format == D3DFMT_DXT5;
}

}  // namespace

Texture::Texture(Device* device) : BaseTexture(device) {}

Texture::~Texture() { release(); }

// Drops whatever the texture held before, then stores the parameters, since restore_video_mem()
// needs them again later. In the default pool only the shadow is made here; the video texture
// follows at the first bind.
void Texture::create(uint32_t width, uint32_t height, D3DFORMAT format, uint32_t levels, D3DPOOL pool, DWORD usage,
                     int filter, const quern::g::Palette* palette) {
  release();
  usage_ = usage;
  filter_ = filter;
  levels_ = levels;
  pool_ = pool;
  width_ = width;
  height_ = height;
  format_ = format;
  upload_pending_ = false;
  palette_ = quern::g::Palette();
  pel_fmt_ = quern::g::PelFmt(pel_fmt_of(format));

  if (pool == D3DPOOL_MANAGED || pool == D3DPOOL_SYSTEMMEM) {
    IDirect3DTexture9* texture = device()->create_direct3d_texture(width, height, format, levels, usage, pool);
    set_d3d_object_(texture);
    // Two members now refer to one object, and release() gives up each separately, so the shadow
    // needs a reference of its own.
    texture->AddRef();
    shadow_ = texture;
  } else if (!(usage & D3DUSAGE_DEPTHSTENCIL)) {
    // The shadow gets usage 0 because usages such as render target are not valid in system memory.
    // Depth-stencil textures get no shadow, so their levels cannot be reached through
    // level_surface().
    shadow_ = device()->create_direct3d_texture(width, height, format, levels, 0, D3DPOOL_SYSTEMMEM);
  }
  // A request for 0 levels means a full chain, so the real count is read back: a 256 by 256
  // texture reports 9.
  levels_ = shadow_ ? shadow_->GetLevelCount() : 1;

  if (format == D3DFMT_P8 && palette && palette->count() > 0) {
    palette_ = *palette;
    PALETTEENTRY entries[256];
    for (unsigned i = 0; i < 256; ++i) {
      // Colours without alpha are opaque; slots past the palette are white.
      std::uint8_t rgba[4] = {0xFF, 0xFF, 0xFF, 0xFF};
      if (i < palette_.count()) palette_.entry_rgba(rgba, static_cast<int>(i));
      entries[i] = PALETTEENTRY{rgba[0], rgba[1], rgba[2], rgba[3]};
    }
    palette_slot_ = device()->pal_add(entries);
    has_palette_slot_ = true;
    // Built on the member copy, not on the caller's palette, which may be gone by the time the
    // format is used.
    pel_fmt_ = quern::g::PelFmt(quern::g::format_8bit, &palette_);
  }
}

// Size and format are settled before create() stores them, so shadow and video texture are made
// from the same values.
void Texture::create_fitted(uint32_t width, uint32_t height, D3DFORMAT format, uint32_t levels, D3DPOOL pool,
                            DWORD usage, int filter, const quern::g::Palette* palette) {
  device()->fit_texture_size(width, height);
  create(width, height, device()->pel_equ(format, usage), levels, pool, usage, filter, palette);
}

std::unique_ptr<Surface> Texture::level_surface(uint32_t level) {
  if (!shadow_) {
    quern::throw_reported(QUERN_THROW_SITE, quern::Exception("d3d::Texture::level_surface. The texture has no shadow."));
  }
  IDirect3DSurface9* surface = nullptr;
  // GetSurfaceLevel adds a reference, which the returned Surface takes over and releases.
  check_res(shadow_->GetSurfaceLevel(level, &surface));
  // A separate shadow has no other way of telling the video texture that it changed.
  if (shadow_ != video_texture()) upload_pending_ = true;
  return std::unique_ptr<Surface>(new Surface(surface, &pel_fmt_));
}

// Each level is scaled from the one before it, not from level 0. A side that reaches 1 stays
// there: 8 by 2 gives 4 by 1, 2 by 1 and 1 by 1.
void Texture::generate_mip_levels() {
  if (levels_ < 2 || is_compressed(format_)) return;
  std::unique_ptr<Surface> source = level_surface(0);
  int width = static_cast<int>(width_), height = static_cast<int>(height_);
  for (uint32_t i = 1; i < levels_; ++i) {
    if (width > 1) width /= 2;
    if (height > 1) height /= 2;
    std::unique_ptr<Surface> level = level_surface(i);
    // Scaled in the source's format, then converted into the level's.
    quern::g::ImageRow scaled;
    scaled.scale_from(*source, width, height, filter_);
    level->copy(0, 0, &scaled, nullptr);
    source = std::move(level);
  }
  // Gives up the last level's surface before the texture itself is touched again.
  source.reset();
  upload_pending_ = true;
  check_res(shadow_->AddDirtyRect(nullptr));
}

void Texture::release() {
  set_d3d_object_(nullptr);
  if (shadow_) shadow_->Release();
  shadow_ = nullptr;
  if (has_palette_slot_) device()->pal_remove(palette_slot_);
  has_palette_slot_ = false;
}

void Texture::upload_() {
  if (!shadow_ || !upload_pending_) return;
  upload_pending_ = false;
  // UpdateTexture copies dirty regions only, so the whole shadow is marked first.
  check_res(shadow_->AddDirtyRect(nullptr));
  if (shadow_ != video_texture()) check_res(device()->d3d_device()->UpdateTexture(shadow_, video_texture()));
}

// The order matters: the video texture must exist before the upload can fill it, and the upload
// must come before drawing. Setting is skipped when the stage already holds this texture.
void Texture::bind(int stage) {
  restore_video_mem();
  if (format_ == D3DFMT_P8 && has_palette_slot_) device()->set_current_palette(palette_slot_);
  upload_();
  IDirect3DTexture9* video = video_texture();
  if (device()->texture(static_cast<DWORD>(stage)) != video) device()->set_texture(static_cast<DWORD>(stage), video);
}

// Sums the levels of the video texture, and gives 0 while it is freed. At 4 bytes a pixel, 4 by 4
// with three levels is 64 + 16 + 4 = 84.
uint32_t Texture::video_mem_size() {
  IDirect3DTexture9* video = video_texture();
  if (!video) return 0;
  uint32_t size = 0;
  for (uint32_t i = 0; i < levels_; ++i) {
    D3DSURFACE_DESC desc = {};
    check_res(video->GetLevelDesc(i, &desc));
    size += static_cast<uint32_t>(n_bytes(desc.Format)) * desc.Width * desc.Height;
  }
  return size;
}

void Texture::restore_video_mem() {
  if (pool_ == D3DPOOL_MANAGED || video_texture()) return;
  set_d3d_object_(device()->create_direct3d_texture(width_, height_, format_, levels_, usage_, pool_));
  upload_();
}

// Default pool resources must be released before a device reset; the other pools survive one.
// Raising the flag makes the next restore copy the shadow into the new, empty texture.
void Texture::free_video_mem() {
  if (pool_ != D3DPOOL_DEFAULT) return;
  set_d3d_object_(nullptr);
  upload_pending_ = true;
}

}  // namespace quern::g::d3d
