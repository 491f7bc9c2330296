#pragma once
// The colour table of 8-bit index pixels, with a cache of its entries converted to one other
// format. The cache changes on reads: one palette must not be read by two threads at once.
#include <cstdint>
#include <vector>

namespace quern::g {

class Palette {
 public:
  Palette() = default;
  // count zeroed entries of format code (0-12); throws std::invalid_argument for another code.
  Palette(int code, unsigned count);
  Palette(const Palette& other) { assign(other); }
  Palette& operator=(const Palette& other) { return assign(other); }
  ~Palette() = default;

  // Copies code, count and entries; the cache is invalidated.
  Palette& assign(const Palette& other);

  int code() const { return code_; }
  unsigned count() const { return count_; }
  int entry_size() const;
  // count * entry_size() bytes, entry i at i * entry_size(). Entries change only through
  // set_entry, which keeps the converted cache honest.
  const std::uint8_t* entries() const { return entries_.data(); }
  // Entry index stored as its packed value (the entry's low bytes_per_pixel bytes); throws
  // std::out_of_range past the last entry.
  void set_entry(unsigned index, std::uint32_t packed);

  // R, G, B (and A for code 3) into out[0..3], the order of a Direct3D palette entry; code 2
  // leaves out[3] as it was; other codes and indexes past the end give four zero bytes.
  std::uint8_t* entry_rgba(std::uint8_t out[4], int index) const;
  // Entry index converted to dst_code; 0 for a palette code outside 1-8 or an index past the end.
  std::uint32_t convert_entry(unsigned index, int dst_code) const;
  // All entries converted to dst_code, bytes_per_pixel(dst_code) bytes each, cached until another
  // code is asked for. The table always covers the 256 values of an index byte: slots past count
  // are zero. Throws std::invalid_argument for a code outside 0-12.
  const std::uint8_t* converted(int dst_code);
  // The earliest entry nearest to a colour given as bytes B, G, R; 0 when none comes within a
  // squared distance below 10000.
  unsigned nearest_index(const std::uint8_t bgr[3]) const;

  int cache_code() const { return cache_code_; }

 private:
  const std::uint8_t* entry_(unsigned index) const;

  int code_ = 0;
  unsigned count_ = 0;
  std::vector<std::uint8_t> entries_;
  std::vector<std::uint8_t> cache_;
  int cache_code_ = 0;
};

}  // namespace quern::g
