#pragma once
// Colour collectors: they add up samples of one pixel format on its raw channel fields (in units
// of 1/65536 of a field step) and hand back the mean rounded down. The keyed ("Void") collectors
// leave key pixels out and give a key pixel's weight to its partner.
#include <cstdint>

#include "q/g/pixel_types.h"

namespace quern::g {

template <class F, bool Alpha, bool Keyed>
class ColourCollector_ {
  static_assert(Alpha == (F::alpha_bits > 0), "RGBA collectors are for the formats with alpha");

 public:
  using Pixel = F;
  static constexpr bool leaves_key_out = Keyed;
  static constexpr std::int64_t one = 65536;

  // The key is kept by the keyed collectors only.
  explicit ColourCollector_(const F& key) : key_(key) {}
  virtual ~ColourCollector_() = default;

  void add_pixel(const F& p) {
    if constexpr (Keyed) {
      if (is_key_(p)) return;
    }
    std::int64_t v[4];
    fields_(p, v);
    for (int i = 0; i < channels_; ++i) sum_[i] += v[i] * one;
    ++count_;
  }

  // f in 0..65535 is the weight of p1.
  void add_lerp(const F& p0, const F& p1, std::int64_t f) {
    if constexpr (Keyed) {
      const bool k0 = is_key_(p0), k1 = is_key_(p1);
      if (k0 && k1) return;
      if (k0) f = one;
      else if (k1) f = 0;
    }
    std::int64_t a[4], b[4];
    fields_(p0, a);
    fields_(p1, b);
    for (int i = 0; i < channels_; ++i) sum_[i] += a[i] * (one - f) + b[i] * f;
    ++count_;
  }

  // p00 at the sample, p10 one column on, p01 one row on, p11 both.
  void add_bilerp(const F& p00, const F& p10, const F& p01, const F& p11, std::int64_t fx, std::int64_t fy) {
    std::int64_t top_f = fx, bottom_f = fx;
    if constexpr (Keyed) {
      const bool k00 = is_key_(p00), k10 = is_key_(p10), k01 = is_key_(p01), k11 = is_key_(p11);
      const bool top_all_key = k00 && k10;
      if (top_all_key) fy = one;
      else if (k00) top_f = one;
      else if (k10) top_f = 0;
      if (k01 && k11) {
        if (top_all_key) return;
        fy = 0;
      } else if (k01) {
        bottom_f = one;
      } else if (k11) {
        bottom_f = 0;
      }
    }
    std::int64_t a[4], b[4], c[4], d[4];
    fields_(p00, a);
    fields_(p10, b);
    fields_(p01, c);
    fields_(p11, d);
    for (int i = 0; i < channels_; ++i) {
      const std::int64_t top = a[i] * (one - top_f) + b[i] * top_f;
      const std::int64_t bottom = c[i] * (one - bottom_f) + d[i] * bottom_f;
      sum_[i] += (top * (one - fy) + bottom * fy) >> 16;
    }
    ++count_;
  }

  // The mean of every field, rounded down, then a fresh start. A keyed collector without samples
  // gives the key unchanged. Padding bits of the result are 0.
  F take_average() {
    F out{};
    if (count_ == 0) {
      if constexpr (Keyed) out = key_;
      return out;
    }
    std::int64_t v[4];
    for (int i = 0; i < channels_; ++i) v[i] = (sum_[i] / count_) >> 16;
    out.set_red(static_cast<unsigned>(v[0]));
    out.set_green(static_cast<unsigned>(v[1]));
    out.set_blue(static_cast<unsigned>(v[2]));
    if constexpr (Alpha) out.set_alpha(static_cast<unsigned>(v[3]));
    for (auto& s : sum_) s = 0;
    count_ = 0;
    return out;
  }

  std::int32_t count() const { return count_; }

 private:
  static constexpr int channels_ = Alpha ? 4 : 3;

  static void fields_(const F& p, std::int64_t (&v)[4]) {
    v[0] = p.red();
    v[1] = p.green();
    v[2] = p.blue();
    if constexpr (Alpha) v[3] = p.alpha();
    else v[3] = 0;
  }
  bool is_key_(const F& p) const { return equals_key(p, key_.packed()); }

  std::int64_t sum_[4] = {0, 0, 0, 0};
  std::int32_t count_ = 0;
  F key_;
};

template <class F>
class RGBCollector : public ColourCollector_<F, false, false> {
 public:
  using ColourCollector_<F, false, false>::ColourCollector_;
};

template <class F>
class RGBCollectorVoid : public ColourCollector_<F, false, true> {
 public:
  using ColourCollector_<F, false, true>::ColourCollector_;
};

template <class F>
class RGBACollector : public ColourCollector_<F, true, false> {
 public:
  using ColourCollector_<F, true, false>::ColourCollector_;
};

template <class F>
class RGBACollectorVoid : public ColourCollector_<F, true, true> {
 public:
  using ColourCollector_<F, true, true>::ColourCollector_;
};

}  // namespace quern::g
