#pragma once
// Textures of the device. A default-pool texture keeps its pixels in a system-memory shadow that
// the CPU writes and that survives a reset; the video texture is made at the first bind and made
// again at the first bind after a reset, with the shadow copied in. Managed and system-memory
// textures are their own shadow.
#include <cstdint>
#include <memory>

#include "q/g/d3d/resource.h"
#include "q/g/palette.h"
#include "q/g/pel_fmt.h"

namespace quern::g::d3d {

class Surface;

class BaseTexture : public ResourceD3D {
 public:
  explicit BaseTexture(Device* device) : ResourceD3D(device) {}

  // Makes the texture current on a stage, restoring and uploading it first.
  virtual void bind(int stage) = 0;
  // Bytes of video memory the texture holds.
  virtual uint32_t video_mem_size() { return 0; }
};

class Texture : public BaseTexture {
 public:
  // No Direct3D objects until create.
  explicit Texture(Device* device);
  ~Texture() override;

  // Builds the texture from scratch. A P8 texture given a palette with at least one colour
  // takes a palette slot of the device; the entries past the palette's colours are 0xFFFFFFFF.
  void create(uint32_t width, uint32_t height, D3DFORMAT format, uint32_t levels, D3DPOOL pool, DWORD usage,
              int filter, const quern::g::Palette* palette);
  // create with the size fitted to the device and the format the device stands in for it.
  void create_fitted(uint32_t width, uint32_t height, D3DFORMAT format, uint32_t levels, D3DPOOL pool, DWORD usage,
                     int filter, const quern::g::Palette* palette);
  // A surface over the shadow's level; writing through it changes the shadow. A separate shadow
  // is copied to the video texture again at the next bind, since the caller may write.
  std::unique_ptr<Surface> level_surface(uint32_t level);
  // Fills levels 1 and up from level 0 with the texture's filter; compressed formats keep
  // their levels.
  void generate_mip_levels();
  // Releases the video texture and the shadow and gives back the palette slot.
  void release();

  void bind(int stage) override;
  uint32_t video_mem_size() override;
  void restore_video_mem() override;
  void free_video_mem() override;

  IDirect3DTexture9* video_texture() const { return static_cast<IDirect3DTexture9*>(d3d_object_); }
  IDirect3DTexture9* shadow() const { return shadow_; }
  bool has_palette_slot() const { return has_palette_slot_; }
  uint32_t palette_slot() const { return palette_slot_; }
  uint32_t levels() const { return levels_; }
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  const quern::g::PelFmt& pel_fmt() const { return pel_fmt_; }
  D3DFORMAT format() const { return format_; }
  const quern::g::Palette& palette() const { return palette_; }
  D3DPOOL pool() const { return pool_; }
  DWORD usage() const { return usage_; }
  int filter() const { return filter_; }
  bool upload_pending() const { return upload_pending_; }

 private:
  // Copies a changed shadow to the video texture.
  void upload_();

  IDirect3DTexture9* shadow_ = nullptr;
  uint32_t palette_slot_ = 0;
  bool has_palette_slot_ = false;
  uint32_t levels_ = 0;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  quern::g::PelFmt pel_fmt_;
  D3DFORMAT format_ = D3DFMT_UNKNOWN;
  quern::g::Palette palette_;
  D3DPOOL pool_ = D3DPOOL_SYSTEMMEM;
  DWORD usage_ = 0;
  int filter_ = 0;
  bool upload_pending_ = false;
};

}  // namespace quern::g::d3d
