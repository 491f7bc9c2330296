#pragma once
// The eight colour pixel types, laid out exactly as they sit in memory. The 16-bit types hold one
// little-endian word and reach their fields through masks, never bit-fields.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "q/g/channel_tables.h"
#include "q/g/pixel_format.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixel words are stored little-endian");

namespace quern::g {

template <class Dst, class Src>
Dst& pixel_assign(Dst& dst, const Src& src);

// Between the three 8-bit-channel types the bytes are copied directly, and no type converts from
// itself; every other pair of colour types has an assign.
template <class Dst, class Src>
inline constexpr bool has_pixel_assign =
    !std::is_same_v<Dst, Src> && !(Dst::red_bits == 8 && Src::red_bits == 8);

// Bytes B, G, R; packed R in bits 16-23, G 8-15, B 0-7.
struct Rgb888 {
  static constexpr int code = format_rgb888;
  static constexpr int red_bits = 8, green_bits = 8, blue_bits = 8, alpha_bits = 0;
  // The bits that take part in key comparisons.
  static constexpr std::uint32_t key_mask = 0x00FFFFFFu;

  std::uint8_t b = 0, g = 0, r = 0;

  constexpr unsigned red() const { return r; }
  constexpr unsigned green() const { return g; }
  constexpr unsigned blue() const { return b; }
  constexpr void set_red(unsigned v) { r = static_cast<std::uint8_t>(v); }
  constexpr void set_green(unsigned v) { g = static_cast<std::uint8_t>(v); }
  constexpr void set_blue(unsigned v) { b = static_cast<std::uint8_t>(v); }
  constexpr std::uint32_t packed() const { return b | g << 8 | static_cast<std::uint32_t>(r) << 16; }
  static constexpr Rgb888 from_packed(std::uint32_t v) {
    Rgb888 p;
    p.b = static_cast<std::uint8_t>(v);
    p.g = static_cast<std::uint8_t>(v >> 8);
    p.r = static_cast<std::uint8_t>(v >> 16);
    return p;
  }
  template <class Src>
  Rgb888& assign(const Src& src) {
    static_assert(has_pixel_assign<Rgb888, Src>, "no assign for this pair");
    return pixel_assign(*this, src);
  }
};

// Four bytes: B, G, R and the second-last byte `fourth` (x or alpha).
template <class Derived, int AlphaBits>
struct Pixel8888_ {
  static constexpr int red_bits = 8, green_bits = 8, blue_bits = 8, alpha_bits = AlphaBits;
  static constexpr std::uint32_t key_mask = AlphaBits ? 0xFFFFFFFFu : 0x00FFFFFFu;

  constexpr unsigned red() const { return self().r; }
  constexpr unsigned green() const { return self().g; }
  constexpr unsigned blue() const { return self().b; }
  constexpr void set_red(unsigned v) { self().r = static_cast<std::uint8_t>(v); }
  constexpr void set_green(unsigned v) { self().g = static_cast<std::uint8_t>(v); }
  constexpr void set_blue(unsigned v) { self().b = static_cast<std::uint8_t>(v); }

 private:
  constexpr const Derived& self() const { return static_cast<const Derived&>(*this); }
  constexpr Derived& self() { return static_cast<Derived&>(*this); }
};

// Bytes B, G, R, x; x carries nothing.
struct Rgbx8888 : Pixel8888_<Rgbx8888, 0> {
  static constexpr int code = format_rgbx8888;
  std::uint8_t b = 0, g = 0, r = 0, x = 0;

  constexpr std::uint32_t packed() const {
    return b | g << 8 | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(x) << 24;
  }
  static constexpr Rgbx8888 from_packed(std::uint32_t v) {
    Rgbx8888 p;
    p.b = static_cast<std::uint8_t>(v);
    p.g = static_cast<std::uint8_t>(v >> 8);
    p.r = static_cast<std::uint8_t>(v >> 16);
    p.x = static_cast<std::uint8_t>(v >> 24);
    return p;
  }
  template <class Src>
  Rgbx8888& assign(const Src& src) {
    static_assert(has_pixel_assign<Rgbx8888, Src>, "no assign for this pair");
    return pixel_assign(*this, src);
  }
};

// Bytes B, G, R, A.
struct Rgba8888 : Pixel8888_<Rgba8888, 8> {
  static constexpr int code = format_rgba8888;
  std::uint8_t b = 0, g = 0, r = 0, a = 0;

  constexpr unsigned alpha() const { return a; }
  constexpr void set_alpha(unsigned v) { a = static_cast<std::uint8_t>(v); }
  constexpr std::uint32_t packed() const {
    return b | g << 8 | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(a) << 24;
  }
  static constexpr Rgba8888 from_packed(std::uint32_t v) {
    Rgba8888 p;
    p.b = static_cast<std::uint8_t>(v);
    p.g = static_cast<std::uint8_t>(v >> 8);
    p.r = static_cast<std::uint8_t>(v >> 16);
    p.a = static_cast<std::uint8_t>(v >> 24);
    return p;
  }
  template <class Src>
  Rgba8888& assign(const Src& src) {
    static_assert(has_pixel_assign<Rgba8888, Src>, "no assign for this pair");
    return pixel_assign(*this, src);
  }
};

// One 16-bit word with B at bit 0, then G, then R, then A or x bits.
template <class Derived, int Code, int RBits, int GBits, int BBits, int ABits, int XBits>
struct Pixel16_ {
  static constexpr int code = Code;
  static constexpr int red_bits = RBits, green_bits = GBits, blue_bits = BBits, alpha_bits = ABits;
  static constexpr int green_shift = BBits, red_shift = BBits + GBits, alpha_shift = BBits + GBits + RBits;
  static constexpr std::uint32_t key_mask = (1u << (16 - XBits)) - 1u;

  std::uint16_t v = 0;

  constexpr unsigned blue() const { return field(0, BBits); }
  constexpr unsigned green() const { return field(green_shift, GBits); }
  constexpr unsigned red() const { return field(red_shift, RBits); }
  constexpr void set_blue(unsigned x) { set_field(0, BBits, x); }
  constexpr void set_green(unsigned x) { set_field(green_shift, GBits, x); }
  constexpr void set_red(unsigned x) { set_field(red_shift, RBits, x); }
  constexpr std::uint32_t packed() const { return v; }
  static constexpr Derived from_packed(std::uint32_t word) {
    Derived p;
    p.v = static_cast<std::uint16_t>(word);
    return p;
  }
  template <class Src>
  Derived& assign(const Src& src) {
    static_assert(has_pixel_assign<Derived, Src>, "no assign for this pair");
    return pixel_assign(static_cast<Derived&>(*this), src);
  }

 protected:
  constexpr unsigned field(int shift, int bits) const { return (v >> shift) & ((1u << bits) - 1u); }
  constexpr void set_field(int shift, int bits, unsigned x) {
    const unsigned mask = ((1u << bits) - 1u) << shift;
    v = static_cast<std::uint16_t>((v & ~mask) | ((x << shift) & mask));
  }
};

struct Rgb565 : Pixel16_<Rgb565, format_rgb565, 5, 6, 5, 0, 0> {};
struct Rgbx5551 : Pixel16_<Rgbx5551, format_rgbx5551, 5, 5, 5, 0, 1> {};
struct Rgba5551 : Pixel16_<Rgba5551, format_rgba5551, 5, 5, 5, 1, 0> {
  constexpr unsigned alpha() const { return field(alpha_shift, 1); }
  constexpr void set_alpha(unsigned x) { set_field(alpha_shift, 1, x); }
};
struct Rgbx4444 : Pixel16_<Rgbx4444, format_rgbx4444, 4, 4, 4, 0, 4> {};
struct Rgba4444 : Pixel16_<Rgba4444, format_rgba4444, 4, 4, 4, 4, 0> {
  constexpr unsigned alpha() const { return field(alpha_shift, 4); }
  constexpr void set_alpha(unsigned x) { set_field(alpha_shift, 4, x); }
};

static_assert(sizeof(Rgb888) == 3 && sizeof(Rgbx8888) == 4 && sizeof(Rgba8888) == 4);
static_assert(sizeof(Rgb565) == 2 && sizeof(Rgbx5551) == 2 && sizeof(Rgba5551) == 2);
static_assert(sizeof(Rgbx4444) == 2 && sizeof(Rgba4444) == 2);
static_assert(std::is_trivially_copyable_v<Rgb888> && std::is_trivially_copyable_v<Rgba4444>);

// One pixel converted in place: every channel through the table of its widths, alpha through the
// alpha tables or all ones from an opaque source. The destination's x bits keep their value.
template <class Dst, class Src>
Dst& pixel_assign(Dst& dst, const Src& src) {
  dst.set_red(convert_channel<Src::red_bits, Dst::red_bits>(src.red()));
  dst.set_green(convert_channel<Src::green_bits, Dst::green_bits>(src.green()));
  dst.set_blue(convert_channel<Src::blue_bits, Dst::blue_bits>(src.blue()));
  if constexpr (Dst::alpha_bits > 0) {
    if constexpr (Src::alpha_bits > 0)
      dst.set_alpha(convert_alpha<Src::alpha_bits, Dst::alpha_bits>(src.alpha()));
    else
      dst.set_alpha((1u << Dst::alpha_bits) - 1u);
  }
  return dst;
}

template <class P>
P load_pixel(const void* at) {
  P p;
  std::memcpy(static_cast<void*>(&p), at, sizeof(P));
  return p;
}

template <class P>
void store_pixel(void* at, const P& p) {
  std::memcpy(at, static_cast<const void*>(&p), sizeof(P));
}

// True when p equals key in every bit that is not an x bit (bits of key above the pixel's width
// never count).
template <class P>
constexpr bool equals_key(const P& p, std::uint32_t key) {
  return ((p.packed() ^ key) & P::key_mask) == 0;
}

// Calls fn with a value of the pixel type of a colour format code; false for codes outside 1-8.
template <class Fn>
bool dispatch_colour_format(int code, Fn&& fn) {
  switch (code) {
    case format_rgb888: fn(Rgb888{}); return true;
    case format_rgbx8888: fn(Rgbx8888{}); return true;
    case format_rgba8888: fn(Rgba8888{}); return true;
    case format_rgb565: fn(Rgb565{}); return true;
    case format_rgbx5551: fn(Rgbx5551{}); return true;
    case format_rgba5551: fn(Rgba5551{}); return true;
    case format_rgbx4444: fn(Rgbx4444{}); return true;
    case format_rgba4444: fn(Rgba4444{}); return true;
    default: return false;
  }
}

}  // namespace quern::g
