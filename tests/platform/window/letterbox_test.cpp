// A frame in a window of another shape keeps its shape, centred between bars, and a point of the
// window names the frame pixel shown under it.
#include "platform/window/letterbox.h"

#include <gtest/gtest.h>

namespace {

using platform::window::frame_point;
using platform::window::letterbox;

TEST(Letterbox, KeepsTheFramesShapeCentredInTheOutput) {
  struct Case {
    int fw, fh, ow, oh;
    RECT box;
  };
  const Case cases[] = {
      {800, 600, 800, 600, {0, 0, 800, 600}},        // same size
      {800, 600, 1600, 1200, {0, 0, 1600, 1200}},    // same shape, larger
      {800, 600, 1280, 1024, {0, 32, 1280, 992}},    // 5:4: bars above and below
      {800, 600, 1920, 1080, {240, 0, 1680, 1080}},  // 16:9: bars at the sides
      {800, 600, 1000, 600, {100, 0, 900, 600}},     // a window widened by hand
      {800, 600, 801, 600, {0, 0, 800, 600}},        // one column over: the bar rounds away
      {4, 3, 1280, 1024, {0, 32, 1280, 992}},        // the shape alone
      {0, 600, 1280, 1024, {0, 0, 1280, 1024}},      // no frame: the whole output
  };
  for (const Case& c : cases) {
    const RECT r = letterbox(c.fw, c.fh, c.ow, c.oh);
    EXPECT_EQ(r.left, c.box.left) << c.fw << "x" << c.fh << " in " << c.ow << "x" << c.oh;
    EXPECT_EQ(r.top, c.box.top) << c.fw << "x" << c.fh << " in " << c.ow << "x" << c.oh;
    EXPECT_EQ(r.right, c.box.right) << c.fw << "x" << c.fh << " in " << c.ow << "x" << c.oh;
    EXPECT_EQ(r.bottom, c.box.bottom) << c.fw << "x" << c.fh << " in " << c.ow << "x" << c.oh;
  }
}

TEST(Letterbox, AWindowPointNamesTheFramePixelUnderIt) {
  struct Case {
    int x, y, fw, fh, ow, oh;
    POINT at;
  };
  const Case cases[] = {
      {40, 30, 800, 600, 800, 600, {40, 30}},         // same size: as it is
      {-5, 700, 800, 600, 800, 600, {-5, 700}},       // and outside too (a captured drag)
      {640, 512, 800, 600, 1280, 1024, {400, 300}},   // the centre stays the centre
      {0, 32, 800, 600, 1280, 1024, {0, 0}},          // the picture's first pixel
      {1279, 991, 800, 600, 1280, 1024, {799, 599}},  // and its last
      {1279, 992, 800, 600, 1280, 1024, {799, 599}},  // the bar below: the bottom edge
      {10, 5, 800, 600, 1280, 1024, {6, 0}},          // the bar above: the top edge
      {239, 540, 800, 600, 1920, 1080, {0, 300}},     // left of the picture: its left edge
      {1000, 540, 800, 600, 1920, 1080, {422, 300}},  // pillars: x shifted and scaled
  };
  for (const Case& c : cases) {
    const POINT p = frame_point(c.x, c.y, c.fw, c.fh, c.ow, c.oh);
    EXPECT_EQ(p.x, c.at.x) << c.x << "," << c.y << " in " << c.ow << "x" << c.oh;
    EXPECT_EQ(p.y, c.at.y) << c.x << "," << c.y << " in " << c.ow << "x" << c.oh;
  }
}

}  // namespace
