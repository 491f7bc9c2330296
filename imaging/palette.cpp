/*
 * Holds a table of packed colours in one pixel format and looks entries up, converts them or finds
 * the nearest to a given colour. converted() keeps the whole table in the last requested format; a
 * cache_code_ of 0 marks that cache as stale, so whatever changes the entries must reset it.
 */
#include "q/g/palette.h"

#include <algorithm>
#include <stdexcept>

#include "q/g/convert_pixel.h"
#include "q/g/pixel_format.h"

namespace quern::g {

namespace {

constexpr unsigned index_values = 256;
// A squared distance, equal to 100 steps in a single channel.
constexpr unsigned no_match_distance = 10000;

void store_packed(std::uint8_t* at, std::uint32_t packed, int size) {
  for (int i = 0; i < size; ++i) at[i] = static_cast<std::uint8_t>(packed >> (8 * i));
}

}  // namespace

Palette::Palette(int code, unsigned count) : code_(code), count_(count) {
  if (!is_known_format(code)) throw std::invalid_argument("unknown palette format code");
  entries_.assign(static_cast<std::size_t>(count) * bytes_per_pixel(code), 0);
}

Palette& Palette::assign(const Palette& other) {
  if (&other == this) return *this;
  code_ = other.code_;
  count_ = other.count_;
  cache_code_ = 0;
  entries_ = other.entries_;
  return *this;
}

int Palette::entry_size() const { return bytes_per_pixel(code_); }

// Does no range check; callers must have compared index with count_.
const std::uint8_t* Palette::entry_(unsigned index) const {
  return entries_.data() + static_cast<std::size_t>(index) * entry_size();
}

void Palette::set_entry(unsigned index, std::uint32_t packed) {
  if (index >= count_) throw std::out_of_range("palette index past the last entry");
  store_packed(entries_.data() + static_cast<std::size_t>(index) * entry_size(), packed, entry_size());
  // The cache was built from the old entry.
  cache_code_ = 0;
}

// Entries lie in memory as blue, green, red, so the outer two are swapped. out[3] is written only
// for format_rgba8888 or when everything is zeroed.
std::uint8_t* Palette::entry_rgba(std::uint8_t out[4], int index) const {
  const bool inside = index >= 0 && static_cast<unsigned>(index) < count_;
  if (inside && (code_ == format_rgbx8888 || code_ == format_rgba8888)) {
    const std::uint8_t* e = entry_(static_cast<unsigned>(index));
    out[0] = e[2];
    out[1] = e[1];
    out[2] = e[0];
    if (code_ == format_rgba8888) out[3] = e[3];
  } else {
    std::fill(out, out + 4, 0);
  }
  return out;
}

std::uint32_t Palette::convert_entry(unsigned index, int dst_code) const {
  if (index >= count_) return 0;
  return convert_pixel_of(code_, entry_(index), dst_code);
}

const std::uint8_t* Palette::converted(int dst_code) {
  if (!is_known_format(dst_code)) throw std::invalid_argument("unknown pixel format code");
  if (dst_code == cache_code_) return cache_.data();
  const int size = bytes_per_pixel(dst_code);
  cache_code_ = dst_code;
  // At least 256 entries, so that any index byte can be looked up unchecked: 16 entries of 2 bytes
  // still take 512 bytes, the last 480 zero.
  cache_.assign(static_cast<std::size_t>(std::max(count_, index_values)) * size, 0);
  for (unsigned i = 0; i < count_; ++i)
    store_packed(cache_.data() + static_cast<std::size_t>(i) * size, convert_entry(i, dst_code), size);
  return cache_.data();
}

// Ties keep the lower index. Index 0 is returned when no entry is closer than no_match_distance:
// one channel off by 100 gives 10000, which no longer counts.
unsigned Palette::nearest_index(const std::uint8_t bgr[3]) const {
  unsigned best = 0;
  unsigned best_distance = no_match_distance;
  for (unsigned i = 0; i < count_; ++i) {
    const std::uint8_t* e = entry_(i);
    std::uint32_t colour = 0;
    if (code_ == format_rgb888 || code_ == format_rgbx8888 || code_ == format_rgba8888)
      colour = e[0] | e[1] << 8 | e[2] << 16;
    else if (is_colour_format(code_))
      colour = convert_pixel_of(code_, e, format_rgbx8888);
    const int db = static_cast<int>(colour & 0xFF) - bgr[0];
    const int dg = static_cast<int>(colour >> 8 & 0xFF) - bgr[1];
    const int dr = static_cast<int>(colour >> 16 & 0xFF) - bgr[2];
    const unsigned distance = static_cast<unsigned>(db * db + dg * dg + dr * dr);
    if (distance == 0) return i;
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

}  // namespace quern::g
