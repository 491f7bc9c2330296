#pragma once
// A polyline of integer points, built by hand or read from a mask image whose marked pixels'
// colours give their order, and a motion that carries a position along it at a speed.
#include <boost/function.hpp>
#include <memory>
#include <vector>

#include "q/math/dimensions2.h"
#include "q/math/point2.h"
#include "q/math/vector2.h"

namespace Loom {
class Image;
class MemoryImage;
}  // namespace Loom

namespace quern::io {
class IStream;
class OStream;
}  // namespace quern::io

namespace quern::loom {

class PositionsPath {
 public:
  struct PixelPoint {
    unsigned colour;  // 32-bit ARGB
    int x;
    int y;
  };
  // True when the first goes before the second.
  using Comparator = boost::function<bool(const PixelPoint&, const PixelPoint&)>;
  // Smallest colour first, compared as unsigned numbers.
  static bool by_colour(const PixelPoint& a, const PixelPoint& b) { return a.colour < b.colour; }

  PositionsPath();
  explicit PositionsPath(Loom::MemoryImage* image);
  PositionsPath(Loom::MemoryImage* image, const Comparator& comparator);
  PositionsPath(const PositionsPath& other);
  PositionsPath& operator=(const PositionsPath& other);
  ~PositionsPath();

  // The image's non-zero pixels, read as 32-bit ARGB; when their colours differ they are
  // ordered by the comparator, equal ones keeping scan order. Nothing for a null image.
  void load(Loom::Image* image, const Comparator& comparator = by_colour);
  void load(const std::shared_ptr<Loom::Image>& image, const Comparator& comparator = by_colour);

  void add_point(const math::Point2<int>& point);
  void add_points(const math::Point2<int>* first, int count);
  void prepend_point(const math::Point2<int>& point);
  int count() const;
  bool empty() const;
  // Throws for an index not below count().
  const math::Point2<int>& position(unsigned index) const;
  // Every point within the rectangle, edges included; true for an empty path.
  bool inside(const math::Point2<int>& corner, const math::Dimensions2<int>& size) const;
  // Across the image the path was read from: x becomes width - x - 1 (y likewise).
  void mirror_horizontally();
  void mirror_vertically();
  void translate(const math::Vector2<int>& offset);
  // Both compute in float and round halves up by truncating value + 0.5.
  void rotate(float angle, const math::Point2<int>& centre);
  void scale(float sx, float sy, const math::Point2<int>& centre);

  // A version word 0, width, height, then the points as a sequence of (x, y).
  void write(io::OStream& out) const;
  void read(io::IStream& in);

 private:
  struct Record;
  std::unique_ptr<Record> m_;
};

// Moves along a path it does not own at a speed in path units per second, carrying the time
// left at each corner into the next segment, and never past the last point.
class PositionsPathMotion {
 public:
  explicit PositionsPathMotion(const PositionsPath* path);
  ~PositionsPathMotion();
  PositionsPathMotion(const PositionsPathMotion&) = delete;
  PositionsPathMotion& operator=(const PositionsPathMotion&) = delete;

  // From the first point, or the last one in reverse. An empty path leaves it finished.
  void start(bool reverse);
  void update(float elapsed);
  void finish();
  void set_speed(float speed);
  float speed() const;
  void set_loop(bool loop);
  math::Point2<float> position() const;
  bool finished() const;
  bool reversed() const;
  // Distance travelled over the path's length; past 1 while looping. A path of no length
  // gives 1 once finished, else 0.
  float progress() const;

 private:
  struct Record;
  // The point after the current one; -1 at an end without looping.
  int next_index_() const;
  bool begin_segment_();
  // Places the position in the current segment; the time left past its end.
  float place_();

  std::unique_ptr<Record> m_;
};

}  // namespace quern::loom
