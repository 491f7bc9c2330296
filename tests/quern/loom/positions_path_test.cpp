// Positions paths read from mask images, their geometry and stored form, and motions along them.
#include "src/quern/loom/positions_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/media/memory_image.h"
#include "framework/raster/triangle_rasterizer.h"
#include "q/exception.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"

namespace {

using quern::loom::PositionsPath;
using quern::loom::PositionsPathMotion;
using Point = quern::math::Point2<int>;

// A width x height mask, transparent black but for the given pixels.
struct Marked {
  int x, y;
  uint32_t colour;
};
std::unique_ptr<Loom::MemoryImage> mask(int width, int height, const std::vector<Marked>& marked) {
  std::vector<uint32_t> bits(size_t(width) * height, 0);
  for (const Marked& m : marked) bits[size_t(m.y) * width + m.x] = m.colour;
  auto image = std::make_unique<Loom::MemoryImage>();
  image->SetBits(bits.data(), width, height, true);
  return image;
}

std::vector<Point> points(const PositionsPath& path) {
  std::vector<Point> out;
  for (int i = 0; i < path.count(); ++i) out.push_back(path.position(unsigned(i)));
  return out;
}

class PositionsPathTest : public ::testing::Test {
 protected:
  void SetUp() override { TriangleRasterizer::InitDrawTable(); }
};

TEST_F(PositionsPathTest, AMaskGivesItsMarkedPixelsInColourOrderOrElseInScanOrder) {
  // Scan order: (4, 0) colour 3, (1, 1) colour 1, (0, 2) colour 2.
  const uint32_t c1 = 0xFF000001, c2 = 0xFF000002, c3 = 0xFF000003;
  auto sorted = mask(5, 3, {{4, 0, c3}, {1, 1, c1}, {0, 2, c2}});
  PositionsPath path(sorted.get());
  EXPECT_EQ(points(path), (std::vector<Point>{{1, 1}, {0, 2}, {4, 0}}));

  auto one_colour = mask(5, 3, {{3, 0, c2}, {4, 0, c2}, {0, 2, c2}, {2, 1, c2}});
  path.load(one_colour.get());
  EXPECT_EQ(points(path), (std::vector<Point>{{3, 0}, {4, 0}, {2, 1}, {0, 2}}));

  // Colours compare as unsigned: an opaque one goes after a half-transparent one. Equal ones
  // keep their scan order under the sort.
  auto wide = mask(4, 1, {{0, 0, 0xFF000001}, {1, 0, 0x80000002}, {2, 0, 0xFF000001}, {3, 0, 0x80000002}});
  path.load(wide.get());
  EXPECT_EQ(points(path), (std::vector<Point>{{1, 0}, {3, 0}, {0, 0}, {2, 0}}));

  // A comparator of the caller's: largest colour first.
  path.load(sorted.get(), [](const PositionsPath::PixelPoint& a, const PositionsPath::PixelPoint& b) {
    return a.colour > b.colour;
  });
  EXPECT_EQ(points(path), (std::vector<Point>{{4, 0}, {0, 2}, {1, 1}}));

  path.load(static_cast<Loom::Image*>(nullptr));
  EXPECT_EQ(path.count(), 3);
}

TEST_F(PositionsPathTest, GeometryMirrorsAcrossTheMaskAndRoundsHalvesUp) {
  auto image = mask(10, 6, {{0, 0, 0xFF000001}, {9, 5, 0xFF000002}});
  PositionsPath path(image.get());
  path.mirror_horizontally();
  EXPECT_EQ(points(path), (std::vector<Point>{{9, 0}, {0, 5}}));
  path.mirror_vertically();
  EXPECT_EQ(points(path), (std::vector<Point>{{9, 5}, {0, 0}}));
  EXPECT_TRUE(path.inside(Point(0, 0), {9, 5}));
  EXPECT_FALSE(path.inside(Point(1, 0), {9, 5}));
  EXPECT_TRUE(PositionsPath().inside(Point(5, 5), {0, 0}));

  PositionsPath turned;
  turned.add_point(Point(10, 0));
  turned.rotate(float(M_PI / 2), Point(0, 0));
  EXPECT_EQ(points(turned), (std::vector<Point>{{0, 10}}));

  // 5 + 0.5 * (-3) = 3.5 stores 4; 5 + 0.5 * 3 = 6.5 stores 7; a negative value truncates
  // toward zero: -1.5 + 0.5 gives -1.
  PositionsPath scaled;
  const Point added[] = {{2, 8}, {-8, 5}};
  scaled.add_points(added, 2);
  scaled.scale(0.5f, 0.5f, Point(5, 5));
  EXPECT_EQ(points(scaled), (std::vector<Point>{{4, 7}, {-1, 5}}));
  scaled.translate({10, -5});
  scaled.prepend_point(Point(1, 1));
  EXPECT_EQ(points(scaled), (std::vector<Point>{{1, 1}, {14, 2}, {9, 0}}));

  PositionsPath copy(scaled);
  copy.add_point(Point(0, 0));
  EXPECT_EQ(scaled.count(), 3);
  copy = path;
  EXPECT_EQ(points(copy), points(path));
}

TEST_F(PositionsPathTest, APositionPastTheEndThrowsItsText) {
  PositionsPath path;
  path.add_point(Point(1, 2));
  EXPECT_EQ(path.position(0), Point(1, 2));
  try {
    path.position(1);
    FAIL() << "no throw";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Attempt to take non-existent positions-path's position");
    EXPECT_STREQ(quern::last_throw_site.file, "src/quern/loom/PositionsPath");
    EXPECT_STREQ(quern::last_throw_site.function, "quern::loom::PositionsPath::position");
  }
}

std::string bytes_of(const std::vector<int32_t>& words) {
  return std::string(reinterpret_cast<const char*>(words.data()), words.size() * 4);
}

TEST_F(PositionsPathTest, TheStoredFormIsVersionSizeAndThePoints) {
  auto image = mask(10, 6, {{2, 3, 0xFF000001}, {7, 1, 0xFF000002}});
  PositionsPath path(image.get());
  std::stringbuf sink(std::ios::out | std::ios::binary);
  {
    quern::io::OStream out(&sink);
    path.write(out);
  }
  EXPECT_EQ(sink.str(), bytes_of({0, 10, 6, 2, 2, 3, 7, 1}));

  // What write produces reads back whole, the size included (the mirror shows it).
  std::stringbuf written(sink.str(), std::ios::in | std::ios::binary);
  quern::io::IStream back(&written);
  PositionsPath again;
  again.read(back);
  EXPECT_TRUE(back.good());
  EXPECT_EQ(points(again), points(path));
  again.mirror_horizontally();
  EXPECT_EQ(points(again), (std::vector<Point>{{7, 3}, {2, 1}}));

  // The count marker -2 announces the real count in the next word; the size comes back too,
  // as the mirror shows.
  std::stringbuf typed(bytes_of({0, 10, 6, -2, 2, 2, 3, 7, 1}), std::ios::in | std::ios::binary);
  quern::io::IStream in(&typed);
  PositionsPath read;
  read.read(in);
  EXPECT_TRUE(in.good());
  read.mirror_horizontally();
  EXPECT_EQ(points(read), (std::vector<Point>{{7, 3}, {2, 1}}));

  // A count far beyond the bytes left fails the read without reserving for it.
  std::stringbuf short_of(bytes_of({0, 10, 6, 0x7FFFFFF0, 2, 3}), std::ios::in | std::ios::binary);
  quern::io::IStream broken(&short_of);
  PositionsPath partial;
  partial.read(broken);
  EXPECT_FALSE(broken.good());
  EXPECT_LE(partial.count(), 2);
}

// Two points 100 apart along x.
PositionsPath segment() {
  PositionsPath path;
  path.add_point(Point(0, 0));
  path.add_point(Point(100, 0));
  return path;
}

TEST_F(PositionsPathTest, AMotionStopsExactlyOnTheLastPoint) {
  const PositionsPath path = segment();
  PositionsPathMotion motion(&path);
  EXPECT_TRUE(motion.finished());
  motion.update(1);
  EXPECT_EQ(motion.position().x, 0.0f);
  motion.set_speed(500);
  motion.start(false);
  EXPECT_FALSE(motion.finished());
  motion.update(0.1f);
  EXPECT_FLOAT_EQ(motion.position().x, 50.0f);
  EXPECT_FLOAT_EQ(motion.progress(), 0.5f);
  motion.update(0.2f);
  EXPECT_EQ(motion.position().x, 100.0f);
  EXPECT_EQ(motion.position().y, 0.0f);
  EXPECT_TRUE(motion.finished());
  EXPECT_EQ(motion.progress(), 1.0f);

  // In reverse from the last point; no speed, no movement.
  motion.start(true);
  EXPECT_TRUE(motion.reversed());
  EXPECT_EQ(motion.position().x, 100.0f);
  motion.set_speed(0);
  motion.update(0.1f);
  EXPECT_EQ(motion.position().x, 100.0f);
  motion.set_speed(500);
  motion.update(0.05f);
  EXPECT_FLOAT_EQ(motion.position().x, 75.0f);
  motion.finish();
  EXPECT_TRUE(motion.finished());
  EXPECT_EQ(motion.progress(), 1.0f);
}

TEST_F(PositionsPathTest, TimeLeftAtACornerCarriesIntoTheNextSegment) {
  PositionsPath path = segment();
  path.add_point(Point(100, 50));
  PositionsPathMotion motion(&path);
  motion.set_speed(100);
  motion.start(false);
  motion.update(1.2f);
  EXPECT_FLOAT_EQ(motion.position().x, 100.0f);
  EXPECT_NEAR(motion.position().y, 20.0f, 1e-4);
  EXPECT_FALSE(motion.finished());
}

TEST_F(PositionsPathTest, ALoopWrapsToTheFirstPointAndItsProgressPassesOne) {
  const PositionsPath path = segment();
  PositionsPathMotion motion(&path);
  motion.set_speed(500);
  motion.set_loop(true);
  motion.start(false);
  // 150 along: to the end, then back along the closing segment to 50.
  motion.update(0.3f);
  EXPECT_FALSE(motion.finished());
  EXPECT_NEAR(motion.position().x, 50.0f, 1e-3);
  EXPECT_NEAR(motion.progress(), 1.5f, 1e-5);
}

TEST_F(PositionsPathTest, OnePointFinishesAtOnceAndNoPointNeverStarts) {
  PositionsPath path;
  path.add_point(Point(7, 8));
  PositionsPathMotion motion(&path);
  motion.start(false);
  EXPECT_FALSE(motion.finished());
  EXPECT_EQ(motion.progress(), 0.0f);
  motion.update(0.1f);
  EXPECT_TRUE(motion.finished());
  EXPECT_EQ(motion.position().x, 7.0f);
  EXPECT_EQ(motion.position().y, 8.0f);
  EXPECT_EQ(motion.progress(), 1.0f);

  // Looping over a path of no length stays on its point instead of turning for ever.
  motion.set_loop(true);
  motion.start(false);
  motion.update(0.1f);
  EXPECT_FALSE(motion.finished());
  EXPECT_EQ(motion.position().y, 8.0f);

  const PositionsPath empty;
  PositionsPathMotion none(&empty);
  none.start(false);
  EXPECT_TRUE(none.finished());
  none.update(1);
  EXPECT_TRUE(none.finished());
}

}  // namespace
