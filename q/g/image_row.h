#pragma once
// The memory-backed image: height rows of pitch bytes, top to bottom. A lock points straight into
// the buffer, so it costs no copy and no allocation.
#include <cstdint>
#include <memory>

#include "q/g/image.h"

namespace quern::g {

class ImageRow : public Image {
 public:
  // Empty until create(width, height, format).
  ImageRow() = default;
  ~ImageRow() override;

  // Carries the pixels exactly, key pixels included; the key itself is not carried.
  std::unique_ptr<Image> clone() const override;
  // New pixels start zeroed.
  void allocate_pixels() override;
  // Also drops the colour key.
  void free_pixels() override;
  // The mode is ignored. A rectangle with area must lie inside the image (std::out_of_range
  // otherwise); an empty one locks no pixel.
  void lock_(Lock& lock, const Rect* rect, int mode) override;
  void unlock_(Lock& lock) override;

  std::uint8_t* pixels() { return pixels_.get(); }
  const std::uint8_t* pixels() const { return pixels_.get(); }
  int pitch() const { return pitch_; }
  bool owns_pixels() const { return pixels_ != nullptr; }

 private:
  // The pixels start on a cache line, so that the rows' 32-byte loads and stores split none
  // where the pitch allows; they are freed as they were allocated.
  struct AlignedFree {
    void operator()(std::uint8_t* p) const;
  };
  std::unique_ptr<std::uint8_t[], AlignedFree> pixels_;
  int pitch_ = 0;
};

}  // namespace quern::g
