#pragma once
// The engine's abstract pixel image: size, format, optional colour key and clip rectangle, with
// pixel access through scoped locks. Drawing is done by operation objects that an image dispatches
// by its pixel format (apply), first on the target's format and then on the source's.
#include <cstdint>
#include <memory>

#include "q/g/pel_fmt.h"
#include "q/g/rect.h"

namespace quern::g {

class ImageContext;
struct Op;
struct BOp;

class Image {
 public:
  enum LockMode : int { read_write = 0, read_only = 1, write = 2, write_discard = 3 };

  // A scope over locked pixels. Pixel (x, y) lies at bits + (y - rect.top) * pitch +
  // (x - rect.left) * bytes_per_pixel(code). The destructor unlocks when bits is not null; a lock
  // whose lock_ threw is not held.
  struct Lock {
    Lock() = default;
    Lock(Image& image, const Rect* rect, int mode);
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    virtual ~Lock();

    // Early release.
    void unlock();

    Image* image = nullptr;
    Rect rect;
    int mode = read_write;
    std::uint8_t* bits = nullptr;
    int pitch = 0;
  };

  Image() = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  virtual ~Image();

  // A new image of the same size and format with a copy of the pixels; the key is not carried.
  virtual std::unique_ptr<Image> clone() const = 0;
  virtual void allocate_pixels() = 0;
  virtual void free_pixels() = 0;
  // Fills lock.rect (the whole image for a null rect), bits and pitch.
  virtual void lock_(Lock& lock, const Rect* rect, int mode) = 0;
  virtual void unlock_(Lock& lock) = 0;

  // key is a packed pixel of this image's format (an index for a palettised image).
  virtual void set_color_key(std::uint32_t key);
  // The stored values stay.
  virtual void clear_color_key();
  // The pixel in this image's own format (x bytes and bits of codes 1-2 left out); 0 for codes 0
  // and 10-12. Throws std::out_of_range outside the image.
  virtual std::uint32_t get_pixel(int x, int y);
  virtual Rect rect() const;
  // The smallest rectangle holding every pixel that differs from the key (Rgba8888: every pixel
  // with alpha), or {0, 0, 0, 0}. Codes outside 1-12 leave out untouched.
  virtual void visible_rect(Rect& out);
  virtual ImageContext* context() const;

  // rgb is 0x00RRGGBB (its top byte acts as alpha for the alpha formats); the colour is stored as
  // asked, the key as the nearest colour the format holds.
  void set_color_key_rgb(std::uint32_t rgb);

  // Frees the pixels, takes size and format (an owned copy of its palette) and allocates pixels.
  // Throws std::invalid_argument for a negative size, an unknown code or a size too large.
  void create(int width, int height, const PelFmt& format);
  // Runs op on this image: the op's target rectangle is null (whole image) or clipped for the
  // call, then the visit of this image's format (visit_indexed when there is a palette).
  void apply(Op& op);
  // Only the visit of this image's format, op.rect untouched: the second dispatch of an
  // operation, which must not clip the target rectangle against this image's clip.
  void visit(Op& op);
  // Runs a binary operation from src onto this image; dst null means the whole image, src_rect
  // null the whole source.
  void blit(const Rect* dst, Image* src, const Rect* src_rect, BOp& op);
  // colour is a packed pixel of this image's format.
  void fill(std::uint32_t colour, const Rect* rect);
  // Copies src_rect of src (all of it when null) with format conversion to (x, y); source pixels
  // equal to the source's colour key are skipped.
  void copy(int x, int y, Image* src, const Rect* src_rect);
  // This image becomes source resampled to width x height in the source's format: mode 0 point
  // samples, 1-4 filter (clamp, wrap u, wrap v, wrap both), keyed when the source has a key.
  // At the source's own size it becomes a copy that carries the key. The source may be this
  // image. Sizes outside 1..32767 throw std::invalid_argument before anything changes.
  void scale_from(Image& source, int width, int height, int mode);

  // Clipping is off unless a caller sets a clip rectangle.
  void set_clip(const Rect& clip);
  void clear_clip();

  int width() const { return width_; }
  int height() const { return height_; }
  const PelFmt& format() const { return format_; }
  bool has_color_key() const { return has_color_key_ != 0; }
  std::uint32_t color_key() const { return color_key_; }
  std::uint32_t color_key_rgb() const { return color_key_rgb_; }
  bool clip_on() const { return clip_on_ != 0; }
  const Rect& clip() const { return clip_; }

 protected:
  void set_extent_(int width, int height);
  void set_format_(const PelFmt& format) { format_ = format; }
  void drop_color_key_() { has_color_key_ = 0; }

 private:
  int width_ = 0;
  int height_ = 0;
  PelFmt format_;
  int has_color_key_ = 0;
  // Zero until a key is set: the visible-rectangle scan reads it even then.
  std::uint32_t color_key_rgb_ = 0;
  std::uint32_t color_key_ = 0;
  int clip_on_ = 0;
  Rect clip_;
};

}  // namespace quern::g
