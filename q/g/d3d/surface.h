#pragma once
// A Direct3D surface as an image of the imaging layer: its pixels are reached by locking it, so
// every pixel operation works on render targets, back buffers and texture levels.
#include "d3d9/d3d9.h"
#include "q/g/image.h"

namespace quern::g::d3d {

class Surface : public quern::g::Image {
 public:
  // Adopts the surface's reference. Size, format and usage come from its description; the pixel
  // format is `format` when given, else the one pel_fmt_of names. Without a surface the image
  // stays empty.
  Surface(IDirect3DSurface9* surface, const quern::g::PelFmt* format);
  ~Surface() override;

  // Surfaces are never cloned: this raises quern::Exception.
  std::unique_ptr<Image> clone() const override;
  void allocate_pixels() override {}
  void free_pixels() override {}
  // Mode 1 locks read-only, mode 3 discards when the surface is dynamic, others lock plainly.
  // A lost device leaves the lock without pixels.
  void lock_(Lock& lock, const Rect* rect, int mode) override;
  void unlock_(Lock& lock) override;

  IDirect3DSurface9* d3d_surface() const { return surface_; }
  D3DFORMAT d3d_format() const { return d3d_format_; }
  DWORD usage() const { return usage_; }

 private:
  IDirect3DSurface9* surface_;
  D3DFORMAT d3d_format_ = D3DFMT_UNKNOWN;
  DWORD usage_ = 0;
};

}  // namespace quern::g::d3d
