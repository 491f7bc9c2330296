#pragma once
// Same-format resampling of one locked image into another: point sampling, and filtered kernels
// whose destination pixels are the means of bilinear samples gathered by a colour collector.
// Integer arithmetic only: 16.16 positions, 64-bit sums.
#include <cstdint>

#include "q/g/collectors.h"
#include "q/g/image.h"

namespace quern::g {

// How each axis is treated: point sampled, clamped or wrapped (the neighbour after the last
// column or row is the first).
enum ResampleMode : int { nearest = 0, clamp = 1, wrap_u = 2, wrap_v = 3, wrap_uv = 4 };

// The bound of every width and height, source and destination, that a resample takes.
inline constexpr int max_resample_extent = 32767;
constexpr bool resample_extent_fits(int v) { return v >= 1 && v <= max_resample_extent; }

// Every kernel takes (destination pixels, pitch, width, height, source pixels, pitch, width,
// height, key); the key is the source's colour key in its own pixel form, in the low bytes.
// Widths and heights lie in 1..32767 (std::invalid_argument otherwise).

// A byte-for-byte copy of one source pixel per destination pixel; Size bytes per pixel (1-4).
template <int Size>
void resample_nearest(std::uint8_t* dst, int dst_pitch, int dst_width, int dst_height, const std::uint8_t* src,
                      int src_pitch, int src_width, int src_height, std::uint32_t key);

// The filtered kernels, one per axis treatment, instantiated on a collector (which fixes the
// format and whether key pixels are left out).
template <class Collector>
void resample_clamp(std::uint8_t* dst, int dst_pitch, int dst_width, int dst_height, const std::uint8_t* src,
                    int src_pitch, int src_width, int src_height, std::uint32_t key);
template <class Collector>
void resample_wrap_u(std::uint8_t* dst, int dst_pitch, int dst_width, int dst_height, const std::uint8_t* src,
                     int src_pitch, int src_width, int src_height, std::uint32_t key);
template <class Collector>
void resample_wrap_v(std::uint8_t* dst, int dst_pitch, int dst_width, int dst_height, const std::uint8_t* src,
                     int src_pitch, int src_width, int src_height, std::uint32_t key);
template <class Collector>
void resample_wrap_uv(std::uint8_t* dst, int dst_pitch, int dst_width, int dst_height, const std::uint8_t* src,
                      int src_pitch, int src_width, int src_height, std::uint32_t key);

// Pick the kernel by mode (0-4) and format code (1-9) and run it from the source lock into the
// destination lock (width by height pixels). resample_keyed uses the keyed collectors and
// resample_plain the plain ones; format 9 and mode 0 point-sample. Under wrap_uv an Rgba8888 key
// gets alpha 0xFF. Another mode or code, or a lock without pixels, writes nothing.
void resample_keyed(int width, int height, int mode, Image::Lock& dst, Image::Lock& src, std::uint32_t key,
                    int code, const Image& source);
void resample_plain(int width, int height, int mode, Image::Lock& dst, Image::Lock& src, std::uint32_t key,
                    int code, const Image& source);

}  // namespace quern::g
