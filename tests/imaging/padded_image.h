/*
 * The pixels and their guards live in one byte vector, which allocate_pixels lays out and lock_
 * points into, so a lock's bits hold only until that vector is reassigned. Tests set up and read
 * pixels with put, at and fill_all, which go to the bytes directly and leave the lock records
 * alone. After an operation, guards_intact tells whether anything was written past a row or past
 * the last row.
 */
#pragma once
// A test image whose rows are followed by guard bytes and whose locks are recorded; it can also
// answer every lock without pixels, as a Direct3D surface does while its device is lost.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "q/g/image.h"
#include "q/g/pel_fmt.h"
#include "q/g/pixel_format.h"

namespace imaging_test {

class PaddedImage : public quern::g::Image {
 public:
  static constexpr int guard = 8;
  static constexpr std::uint8_t guard_byte = 0xA5;

  struct LockRecord {
    quern::g::Rect rect;
    int mode;
  };

  PaddedImage(int width, int height, const quern::g::PelFmt& format) { create(width, height, format); }

  std::unique_ptr<quern::g::Image> clone() const override {
    auto copy = std::make_unique<PaddedImage>(width(), height(), format());
    // Equal size and format give the same pitch, so the bytes fit as they are, guards included.
    // The lock records, the unlock count and no_pixels start afresh in the copy.
    copy->bytes_ = bytes_;
    return copy;
  }
  void allocate_pixels() override {
    // Three pixels of 3 bytes give a pitch of 9 + 8 = 17, so code that takes the pitch to be width
    // times pixel size lands in the guards.
    pitch_ = quern::g::bytes_per_pixel(format().code()) * width() + guard;
    // The whole buffer starts as guard bytes, with one more run after the last row; the loop then
    // zeroes just the pixels.
    bytes_.assign(static_cast<std::size_t>(pitch_) * height() + guard, guard_byte);
    for (int y = 0; y < height(); ++y)
      std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(y) * pitch_, pitch_ - guard, 0);
  }
  void free_pixels() override { bytes_.clear(); }
  void lock_(Lock& lock, const quern::g::Rect* r, int mode) override {
    lock.rect = r ? *r : rect();
    lock.mode = mode;
    // Recorded before the checks below, so locks that get no pixels or throw are listed too.
    locks.push_back({lock.rect, mode});
    if (no_pixels) {
      lock.bits = nullptr;
      lock.pitch = 0;
      return;
    }
    const quern::g::Rect& at = lock.rect;
    // A rectangle without area passes wherever it lies.
    if (at.has_area() && (at.left < 0 || at.top < 0 || at.right > width() || at.bottom > height()))
      throw std::out_of_range("lock rectangle outside the image");
    lock.pitch = pitch_;
    // The bits point at the rectangle's top left pixel, not the image's. The max calls keep a
    // rectangle without area but with a negative origin from pointing before the buffer.
    lock.bits = bytes_.data() + static_cast<std::ptrdiff_t>(std::max(at.top, 0)) * pitch_ +
                std::max(at.left, 0) * quern::g::bytes_per_pixel(format().code());
  }
  void unlock_(Lock&) override { ++unlocks; }

  void put(int x, int y, std::uint32_t v) {
    const int size = quern::g::bytes_per_pixel(format().code());
    // Low byte first: 0xC86432 in a 3-byte format is stored as 32 64 C8. Bits of v beyond the
    // pixel size are dropped.
    for (int i = 0; i < size; ++i) bytes_[offset(x, y) + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  std::uint32_t at(int x, int y) const {
    const int size = quern::g::bytes_per_pixel(format().code());
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i) v |= static_cast<std::uint32_t>(bytes_[offset(x, y) + i]) << (8 * i);
    return v;
  }
  // Rows top to bottom.
  std::vector<std::uint32_t> all() const {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < height(); ++y)
      for (int x = 0; x < width(); ++x) out.push_back(at(x, y));
    return out;
  }
  void fill_all(std::uint32_t v) {
    for (int y = 0; y < height(); ++y)
      for (int x = 0; x < width(); ++x) put(x, y, v);
  }
  bool guards_intact() const {
    // The extra round at y == height() checks the run behind the last row.
    for (int y = 0; y <= height(); ++y) {
      const std::size_t start = y < height() ? static_cast<std::size_t>(y) * pitch_ + pitch_ - guard
                                             : static_cast<std::size_t>(height()) * pitch_;
      for (int i = 0; i < guard; ++i)
        if (bytes_[start + i] != guard_byte) return false;
    }
    return true;
  }

  std::vector<LockRecord> locks;
  int unlocks = 0;
  bool no_pixels = false;

 private:
  // Does no range check; x and y must lie inside the image.
  std::size_t offset(int x, int y) const {
    return static_cast<std::size_t>(y) * pitch_ + static_cast<std::size_t>(x) * quern::g::bytes_per_pixel(format().code());
  }

  std::vector<std::uint8_t> bytes_;
  int pitch_ = 0;
};

}  // namespace imaging_test
