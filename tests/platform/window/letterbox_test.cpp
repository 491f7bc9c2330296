// A frame in a window of another shape keeps its shape, centred between bars, and a point of the
// window names the frame pixel shown under it; the bars lie outside the frame.
#include "platform/window/letterbox.h"

#include <gtest/gtest.h>

namespace {

using platform::window::frame_point;
using platform::window::letterbox;
using platform::window::output_point;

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

TEST(Letterbox, AWindowPointNamesTheFramePixelUnderItAndTheBarsLieOutsideTheFrame) {
  struct Case {
    int x, y, fw, fh, ow, oh;
    POINT at;
  };
  const Case cases[] = {
      {40, 30, 800, 600, 800, 600, {40, 30}},          // same size: as it is
      {-5, 700, 800, 600, 800, 600, {-5, 700}},        // and outside too (a captured drag)
      {640, 512, 800, 600, 1280, 1024, {400, 300}},    // the centre stays the centre
      {0, 32, 800, 600, 1280, 1024, {0, 0}},           // the picture's first pixel
      {1279, 991, 800, 600, 1280, 1024, {799, 599}},   // and its last
      {1279, 992, 800, 600, 1280, 1024, {799, 600}},   // the bar below: past the bottom
      {10, 5, 800, 600, 1280, 1024, {6, -17}},         // the bar above: above the top
      {239, 540, 800, 600, 1920, 1080, {-1, 300}},     // left of the picture: left of the frame
      {1680, 540, 800, 600, 1920, 1080, {800, 300}},   // right of it: right of the frame
      {1000, 540, 800, 600, 1920, 1080, {422, 300}},   // pillars: x shifted and scaled
      {601, 500, 800, 600, 1024, 700, {476, 428}},     // a window widened and made taller by hand
      {44, 350, 800, 600, 1024, 700, {-1, 300}},       // its left bar
      {45, 350, 800, 600, 1024, 700, {0, 300}},        // the picture's left edge
      {977, 350, 800, 600, 1024, 700, {799, 300}},     // its right edge
      {978, 350, 800, 600, 1024, 700, {800, 300}},     // the right bar
      {250, 12, 800, 600, 500, 400, {400, 0}},         // smaller than the frame: top edge
      {250, 11, 800, 600, 500, 400, {400, -2}},        // the bar above it
      {639, 539, 800, 600, 640, 600, {798, 598}},      // narrower: the last pixel shown
      {0, 540, 800, 600, 640, 600, {0, 600}},          // and the bar below it
      {1399, 899, 800, 600, 1600, 900, {799, 599}},    // 16:9 window: the last pixel shown
      {1400, 450, 800, 600, 1600, 900, {800, 300}},    // the bar right of it
      {640, 1000, 1280, 960, 1280, 1024, {640, 968}},  // full screen on 5:4: the bar below the picture
  };
  for (const Case& c : cases) {
    const POINT p = frame_point(c.x, c.y, c.fw, c.fh, c.ow, c.oh);
    EXPECT_EQ(p.x, c.at.x) << c.x << "," << c.y << " in " << c.ow << "x" << c.oh;
    EXPECT_EQ(p.y, c.at.y) << c.x << "," << c.y << " in " << c.ow << "x" << c.oh;
  }
}

// Moving the pointer to a frame pixel puts it where that pixel shows: the point maps back to the
// same pixel wherever the picture is drawn at least as large as the frame, and to a neighbour
// where it is drawn smaller.
TEST(Letterbox, AFramePixelShowsAtAnOutputPointThatNamesItAgain) {
  struct Size {
    int ow, oh;
  };
  for (const Size s : {Size{800, 600}, Size{1024, 700}, Size{1600, 900}, Size{1280, 1024}, Size{801, 601},
                       Size{1920, 1080}, Size{500, 400}, Size{640, 600}}) {
    const RECT box = letterbox(800, 600, s.ow, s.oh);
    const bool larger = box.right - box.left >= 800;
    for (int f = -3; f < 803; ++f) {
      const POINT o = output_point(f, f * 3 / 4, 800, 600, s.ow, s.oh);
      const POINT back = frame_point(o.x, o.y, 800, 600, s.ow, s.oh);
      if (larger) {
        ASSERT_EQ(back.x, f) << s.ow << "x" << s.oh;
        ASSERT_EQ(back.y, f * 3 / 4) << s.ow << "x" << s.oh;
      } else {
        ASSERT_NEAR(back.x, f, 1) << s.ow << "x" << s.oh;
        ASSERT_NEAR(back.y, f * 3 / 4, 1) << s.ow << "x" << s.oh;
      }
      if (f >= 0 && f < 800) {
        EXPECT_TRUE(o.x >= box.left && o.x < box.right) << f << " in " << s.ow << "x" << s.oh;
      }
    }
  }
}

}  // namespace
