/*
 * Holds an image's size, format, colour key and clip, and routes drawing operations to the method
 * for its pixel format. fill and copy take an operation from the ImageContext and fill in its
 * images and rectangles. Both end in apply, which clips the destination rectangle, and then visit,
 * which picks the method by format. blit also trims the source rectangle to match the clip. Pixel
 * memory is left to allocate_pixels, free_pixels, lock_ and unlock_.
 */
#include "q/g/image.h"

#include <climits>
#include <stdexcept>

#include "q/g/image_context.h"
#include "q/g/op.h"
#include "q/g/op_assign.h"
#include "q/g/op_fill.h"
#include "q/g/palette.h"
#include "q/g/pixel_format.h"

namespace quern::g {

namespace {

// apply and blit point an operation's rectangles at their own locals for the dispatch; putting
// the caller's pointers back afterwards leaves the operation without dangling pointers.
class RectPointerRestore {
 public:
  // Saves the pointer at construction, so it has to be built before the slot is redirected.
  explicit RectPointerRestore(const Rect*& slot) : slot_(slot), saved_(slot) {}
  ~RectPointerRestore() { slot_ = saved_; }
  RectPointerRestore(const RectPointerRestore&) = delete;
  RectPointerRestore& operator=(const RectPointerRestore&) = delete;

 private:
  const Rect*& slot_;
  const Rect* saved_;
};

// Hands the operation back to the context on every way out, a throw from a lock included.
class OpRelease {
 public:
  OpRelease(ImageContext* context, Op* op) : context_(context), op_(op) {}
  ~OpRelease() { context_->release(op_); }
  OpRelease(const OpRelease&) = delete;
  OpRelease& operator=(const OpRelease&) = delete;

 private:
  ImageContext* context_;
  Op* op_;
};

}  // namespace

Image::Lock::Lock(Image& target, const Rect* r, int lock_mode) : image(&target), mode(lock_mode) {
  target.lock_(*this, r, lock_mode);
}

// A lock that got no bits, or that unlock has already released, is not unlocked again.
Image::Lock::~Lock() {
  if (bits) image->unlock_(*this);
}

void Image::Lock::unlock() {
  if (!bits) return;
  image->unlock_(*this);
  bits = nullptr;
}

Image::~Image() = default;

void Image::set_color_key(std::uint32_t key) {
  has_color_key_ = 1;
  color_key_ = key;
  color_key_rgb_ = format_.convert_color(key, format_rgbx8888);
}

void Image::clear_color_key() { has_color_key_ = 0; }

void Image::set_color_key_rgb(std::uint32_t rgb) {
  // from_rgba takes the nearest palette entry when there is a palette.
  set_color_key(format_.from_rgba(&rgb));
  // Has to follow set_color_key, which stores the key converted back from the image's format; this
  // keeps the exact colour asked for, which a 16-bit format or a palette may have rounded.
  color_key_rgb_ = rgb;
}

// Returns the stored value unconverted, low byte first: the bytes 0x10, 0x20, 0x30 of an rgb888
// pixel give 0x302010. The fourth byte of rgbx8888 is left out, and an image without pixels gives
// 0.
std::uint32_t Image::get_pixel(int x, int y) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) throw std::out_of_range("pixel outside the image");
  const Rect one{x, y, x + 1, y + 1};
  Lock lock(*this, &one, read_only);
  const std::uint8_t* p = lock.bits;
  if (!p) return 0;
  switch (format_.code()) {
    case format_rgb888:
    case format_rgbx8888:
      return p[0] | p[1] << 8 | static_cast<std::uint32_t>(p[2]) << 16;
    case format_rgba8888:
      return p[0] | p[1] << 8 | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    case format_rgb565:
    case format_rgbx5551:
    case format_rgba5551:
    case format_rgbx4444:
    case format_rgba4444:
      return p[0] | p[1] << 8;
    case format_8bit:
      return p[0];
    default:
      return 0;
  }
}

Rect Image::rect() const { return Rect{0, 0, width_, height_}; }

ImageContext* Image::context() const { return ImageContext::instance(); }

void Image::create(int width, int height, const PelFmt& format) {
  if (width < 0 || height < 0) throw std::invalid_argument("negative image size");
  if (!is_known_format(format.code())) throw std::invalid_argument("unknown pixel format code");
  // Multiplied in 64 bits so the check itself cannot overflow. At 4 bytes a pixel a width of
  // 536870911 passes and 536870912 is refused.
  if (static_cast<long long>(width) * bytes_per_pixel(format.code()) > INT_MAX)
    throw std::invalid_argument("image row too long");
  // The checks come first so that a refused call leaves the old image whole. Size and format are
  // set before allocate_pixels, which works from them.
  free_pixels();
  height_ = height;
  width_ = width;
  format_ = format;
  allocate_pixels();
  // An active clip is reset to the whole new image; a narrower one set earlier does not survive.
  if (clip_on_) clip_ = rect();
}

// Changes the numbers alone: neither the pixels nor the clip follow.
void Image::set_extent_(int width, int height) {
  width_ = width;
  height_ = height;
}

void Image::set_clip(const Rect& clip) {
  clip_on_ = 1;
  clip_ = clip;
}

void Image::clear_clip() { clip_on_ = 0; }

void Image::apply(Op& op) {
  RectPointerRestore restore(op.rect);
  const Rect whole = rect();
  if (!op.rect) op.rect = &whole;
  Rect clipped;
  if (clip_on_) {
    clipped = op.rect->clipped_to(clip_);
    if (!op.rect->has_area()) return;
    op.rect = &clipped;
  }
  visit(op);
}

void Image::visit(Op& op) {
  // The palette decides before the code does: an 8-bit image goes to visit_indexed with a palette
  // and to visit_format9 without one.
  if (format_.palette()) {
    op.visit_indexed();
    return;
  }
  switch (format_.code()) {
    case format_rgb888: op.visit_rgb888(); break;
    case format_rgbx8888: op.visit_rgbx8888(); break;
    case format_rgba8888: op.visit_rgba8888(); break;
    case format_rgb565: op.visit_rgb565(); break;
    case format_rgbx5551: op.visit_rgbx5551(); break;
    case format_rgba5551: op.visit_rgba5551(); break;
    case format_rgbx4444: op.visit_rgbx4444(); break;
    case format_rgba4444: op.visit_rgba4444(); break;
    case format_8bit: op.visit_format9(); break;
    case format_16bit: op.visit_format10(); break;
    case format_32bit: op.visit_format11(); break;
    case format_two_byte: op.visit_format12(); break;
    default: break;
  }
}

void Image::blit(const Rect* dst, Image* src, const Rect* src_rect, BOp& op) {
  if (!src) throw std::invalid_argument("blit without a source image");
  const Rect target = dst ? *dst : rect();
  Rect source = src_rect ? *src_rect : src->rect();
  if (clip_on_) {
    // The source start moves by what the clip cuts off at the target's left and top, and its size
    // becomes the visible size. With a target of columns 10 to 30, a clip of 15 to 25 and a source
    // starting at 0, the source becomes 5 to 15.
    const Rect c = target.clipped_to(clip_);
    const int w = c.width();
    const int h = c.height();
    if (w <= 0 || h <= 0) return;
    source.left += c.left - target.left;
    source.top += c.top - target.top;
    source.right = source.left + w;
    source.bottom = source.top + h;
  }
  RectPointerRestore restore_rect(op.rect);
  RectPointerRestore restore_src_rect(op.src_rect);
  op.rect = &target;
  op.image = this;
  op.src = src;
  op.src_rect = &source;
  // apply clips the target once more, which gives the operation the corner that matches the
  // trimmed source.
  apply(op);
}

void Image::fill(std::uint32_t colour, const Rect* r) {
  ImageContext* ctx = context();
  Op* op = ctx->new_fill(colour);
  OpRelease release(ctx, op);
  op->rect = r;
  op->image = this;
  apply(*op);
}

void Image::copy(int x, int y, Image* src, const Rect* src_rect) {
  if (!src) throw std::invalid_argument("copy without a source image");
  ImageContext* ctx = context();
  BOp* op = ctx->new_assign();
  OpRelease release(ctx, op);
  const Rect s = src_rect ? *src_rect : src->rect();
  // The target takes the source's size, so nothing is scaled: a 16 by 8 source at (10, 5) covers
  // (10, 5) to (26, 13).
  const Rect dst{x, y, x + s.width(), y + s.height()};
  blit(&dst, src, &s, *op);
}

}  // namespace quern::g
