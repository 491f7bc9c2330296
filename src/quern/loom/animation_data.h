#pragma once
// Frame tables of the skins' sprite animations: where each frame's cut lies in the image and
// where it is drawn inside the frame box. Either read from the "<image>_anim.dat" file beside
// the image (frames trimmed to their visible part) or cut from the image as a plain grid.
#include <cstdint>
#include <string>
#include <vector>

#include "q/math/dimensions2.h"

namespace Loom {
class Image;
}

namespace quern {
namespace io {
class IStream;
}

namespace loom {

// One frame: the place of the cut inside the frame box, then the cut's rectangle in the image
// (right and bottom exclusive).
struct AnimationFrame {
  int32_t offset_x = 0;
  int32_t offset_y = 0;
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  bool operator==(const AnimationFrame& o) const {
    return offset_x == o.offset_x && offset_y == o.offset_y && left == o.left && top == o.top && right == o.right &&
           bottom == o.bottom;
  }
};
static_assert(sizeof(AnimationFrame) == 24, "a frame record is six 32-bit ints");

class AnimationData {
 public:
  virtual ~AnimationData() = default;
  virtual int frame_count() = 0;
  virtual const math::Dimensions2<int>& frame_dimensions() = 0;
  // An index at or past the count gives a record of zeros.
  virtual const AnimationFrame& frame(unsigned index) = 0;

 protected:
  // The record at the index, or the shared record of zeros past the end.
  static const AnimationFrame& frame_in_(const std::vector<AnimationFrame>& frames, unsigned index);
};

// Frames read from an "_anim.dat" file.
class AnimationOptimizedData : public AnimationData {
 public:
  AnimationOptimizedData() = default;

  int frame_count() override { return static_cast<int>(frames.size()); }
  const math::Dimensions2<int>& frame_dimensions() override { return frame_size; }
  const AnimationFrame& frame(unsigned index) override { return frame_in_(frames, index); }

  // False when no file is there (in the archives or on disk) or it cannot be opened, and when
  // the file ends or breaks before its table does; the frames read up to there stay.
  bool load(const std::string& path);
  // Writes the table in the file's layout; false when the file could not take it.
  bool save(const std::string& path) const;

  std::vector<AnimationFrame> frames;
  math::Dimensions2<int> frame_size;

 private:
  bool read_(io::IStream& in);
};

// Frames cut from the image as a grid, running down each column before the next one.
class AnimationRegularData : public AnimationData {
 public:
  // The image's size and its numbers of cel columns and rows.
  explicit AnimationRegularData(const Loom::Image& image);
  // Image size (width, height) and grid (columns, rows); a grid side of 0 counts as 1.
  AnimationRegularData(const math::Dimensions2<int>& image_size, const math::Dimensions2<int>& grid);

  int frame_count() override { return static_cast<int>(frames.size()); }
  const math::Dimensions2<int>& frame_dimensions() override { return frame_size; }
  const AnimationFrame& frame(unsigned index) override { return frame_in_(frames, index); }

  std::vector<AnimationFrame> frames;
  math::Dimensions2<int> frame_size;

 private:
  void cut_(const math::Dimensions2<int>& image_size, const math::Dimensions2<int>& grid);
};

}  // namespace loom
}  // namespace quern
