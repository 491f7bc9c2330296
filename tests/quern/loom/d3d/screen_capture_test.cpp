// The framework's widgets captured into render targets, the capture copied into an image of the
// application's size, and an image drawn through a 4 x 4 matrix, on the Direct3D stand-in and
// into memory images.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "drawing_fixture.h"
#include "framework/d3d/rt_image.h"
#include "framework/raster/triangle_rasterizer.h"
#include "framework/shell/widget_manager.h"
#include "q/exception.h"
#include "q/math/matrix3.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/utils.h"
#include "tests/quern/loom/gui/thrown_text.h"
#include "tests/support/memory_image_pixels.h"
#include "tests/support/triangle_image.h"

namespace d3d_interface_test {
namespace {

namespace ql = quern::loom;
using Loom::Color;

// A top-level control: a fill, and an image at (4, 4) when it has one.
class FillControl : public ql::Control {
 public:
  FillControl(const Color& colour, Loom::Image* image) : colour_(colour), image_(image) {}

 protected:
  void on_draw(Loom::Graphics* g) override {
    g->SetColor(colour_);
    g->FillRect(0, 0, dimensions().width, dimensions().height);
    if (image_) g->DrawImage(image_, 4, 4);
  }

 private:
  Color colour_;
  // Not owned: the image has to outlive the control, and null leaves only the fill.
  Loom::Image* image_;
};

class ScreenCaptureTest : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    OpenScreen();
    // The captures take no manager argument, so the tests put their controls into the
    // application's own one.
    widgets_ = dynamic_cast<Loom::WidgetManager*>(app_->GetWidgetManager());
    ASSERT_NE(widgets_, nullptr);
    image_ = ExactImage(app_.get(), 64, 64);
  }
  // The controls leave the manager and the images go before the application.
  void TearDown() override {
    // Each control keeps a bare pointer to its image, so image_ may only be reset once the
    // controls are gone.
    controls_.clear();
    image_.reset();
    DrawingTest::TearDown();
  }

  // Position and size are set before the widget joins the manager. The vector holds pointers, so
  // its growth never moves a control whose widget is already registered.
  void add(const Color& colour, int x, int y, int width, int height, Loom::Image* image = nullptr) {
    controls_.push_back(std::make_unique<FillControl>(colour, image));
    controls_.back()->set_position({x, y});
    controls_.back()->set_dimensions({width, height});
    widgets_->AddWidget(controls_.back()->widget());
  }
  // A backdrop over the whole application, a control with an image and a translucent one.
  void scene() {
    add(Color(40, 70, 100), 0, 0, 800, 600);
    add(Color(220, 180, 40), 100, 80, 200, 150, image_.get());
    // Alpha 128 makes the result depend on drawing order. This control overlaps the second one for
    // x from 250 to 299 and y from 180 to 229, where all three layers blend.
    add(Color(30, 160, 90, 128), 250, 180, 300, 200);
  }

  Loom::WidgetManager* widgets_ = nullptr;
  std::unique_ptr<Loom::MemoryImage> image_;
  std::vector<std::unique_ptr<FillControl>> controls_;
};

TEST_F(ScreenCaptureTest, TheCaptureOfTheWidgetsShowsTheFrame) {
  scene();
  {
    Loom::Graphics g(d3d_->GetScreen());
    widgets_->DrawTopLevelWidgets(&g);
  }
  const td::Pixels frame = BackBuffer();
  EXPECT_TRUE(MatchesGolden("widgets_frame", frame));

  const std::shared_ptr<Loom::RTImage> capture = ql::capture_widgets();
  // The target is larger than the 800 x 600 application: 1024 is the smallest power of two that
  // holds either side.
  ASSERT_EQ(capture->GetWidth(), 1024);
  ASSERT_EQ(capture->GetHeight(), 1024);
  const td::Pixels captured = test_support::pixels_of(*capture);
  // Setting the top byte of the frame's pixel leaves its own alpha out of the comparison, while
  // the captured pixel must be fully opaque and equal in colour.
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) ASSERT_EQ(captured.at(x, y), frame.at(x, y) | 0xFF000000u) << x << "," << y;
  // Beyond the application the target stays transparent black.
  EXPECT_EQ(captured.at(900, 100), 0u);
  EXPECT_EQ(captured.at(100, 700), 0u);

  const std::shared_ptr<Loom::RTImage> app_size = ql::capture_widgets_app_size();
  EXPECT_EQ(app_size->GetWidth(), 800);
  EXPECT_EQ(app_size->GetHeight(), 600);
  // (260, 190) lies where all three controls overlap, so a missing or misplaced layer would show
  // in this one pixel.
  EXPECT_EQ(test_support::pixels_of(*app_size).at(260, 190), captured.at(260, 190));
}

TEST_F(ScreenCaptureTest, CaptureScreenFillsAnImageOfTheApplicationsSizeOnly) {
  scene();
  Loom::MemoryImage wrong(app_.get());
  // One row short, so a check of the width alone would let it through.
  wrong.Create(800, 599);
  EXPECT_EQ(test_support::thrown_text([&] { ql::capture_screen(&wrong); }),
            "Attempt to capture the screen in the invalid size of the image");
  EXPECT_STREQ(quern::last_throw_site.file, "..\\src\\quern\\loom\\utils");
  EXPECT_STREQ(quern::last_throw_site.function, "quern::loom::capture_screen");

  Loom::MemoryImage target(app_.get());
  target.Create(800, 600);
  ql::capture_screen(&target);
  const td::Pixels copied = test_support::pixels_of(target);
  EXPECT_TRUE(MatchesGolden("screen_copy", copied));
  // The copy blends the opaque capture in, which may take one off a channel.
  const td::Pixels captured = test_support::pixels_of(*ql::capture_widgets());
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x)
      for (int shift = 0; shift < 32; shift += 8) {
        // The shift binds tighter than the mask, so each pass isolates one byte: 0xFFDCB428 at
        // shift 8 gives 0xB4. As ints, the two can be subtracted below zero before abs.
        const int a = int(copied.at(x, y) >> shift & 0xFF), b = int(captured.at(x, y) >> shift & 0xFF);
        ASSERT_LE(std::abs(a - b), 1) << x << "," << y;
      }
}

TEST_F(ScreenCaptureTest, AControlRenderedIntoARenderTarget) {
  // This control is never added to the manager; rendering has to work without one and leave it
  // unattached afterwards.
  FillControl control(Color(220, 180, 40), image_.get());
  control.set_dimensions({80, 70});
  const std::shared_ptr<Loom::RTImage> target = ql::render_control_rt(&control);
  ASSERT_TRUE(target);
  EXPECT_EQ(target->GetWidth(), 80);
  const td::Pixels pixels = test_support::pixels_of(*target);
  // The fill colour as alpha, red, green, blue: 220, 180, 40 is DC, B4, 28.
  EXPECT_EQ(pixels.at(0, 0), 0xFFDCB428u);
  // The control draws its image at (4, 4), so image pixel (10, 20) appears at (14, 24).
  EXPECT_EQ(pixels.at(4 + 10, 4 + 20), Pattern(10, 20));
  EXPECT_EQ(control.widget()->GetManager(), nullptr);

  // A control with no area yields a null pointer rather than an empty target.
  control.set_dimensions({80, 0});
  EXPECT_FALSE(ql::render_control_rt(&control));
}

// Twice the size, half a radian of turn, moved into view, with x leaning into the distance
// through w.
quern::math::Matrix4 leaning_turn() {
  quern::math::Matrix4 m;
  m.scale(quern::math::Vector4<float>(2, 2, 1, 1));
  m.rotate(quern::math::Matrix3(quern::math::Vector3<float>(0, 0, 1), 0.5f));
  m.translate(60, 30, 0);
  // Written last, so the earlier steps don't transform it. Across the 48 pixel wide source, w runs
  // from 1 to 1 + 48 * 0.002 = 1.096, shrinking the far side.
  m(0, 3) = 0.002f;
  return m;
}

TEST_F(ScreenCaptureTest, AnImageThroughAMatrixOnTheScreenAndInMemory) {
  const Loom::Rect source(8, 4, 48, 40);
  {
    Loom::Graphics g(d3d_->GetScreen());
    g.SetColor(Color(30, 60, 90));
    g.FillRect(0, 0, 800, 600);
    ql::draw_image_transform(&g, image_.get(), source, leaning_turn());
  }
  EXPECT_TRUE(MatchesGolden("image_transform_screen", BackBuffer()));

  // The draw table is set up before any triangle goes into a memory image.
  TriangleRasterizer::InitDrawTable();
  Loom::MemoryImage memory(app_.get());
  memory.Create(240, 180);
  {
    Loom::Graphics g(&memory);
    g.SetColor(Color(30, 60, 90));
    g.FillRect(0, 0, 240, 180);
    ql::draw_image_transform(&g, image_.get(), source, leaning_turn());
  }
  EXPECT_TRUE(MatchesGolden("image_transform_memory", test_support::pixels_of(memory)));
}

TEST_F(ScreenCaptureTest, TheMatrixTrianglesShareADiagonalAndDivideByW) {
  // The target records the triangles it is handed, so vertices can be checked directly instead of
  // through pixels.
  test_support::TriangleImage target(100, 100);
  Loom::Graphics g(&target);
  // Translated by (10, 20, 0) and every w doubled: the corners land at half their places.
  quern::math::Matrix4 m;
  m.translate(10, 20, 0);
  m.scale(quern::math::Vector4<float>(1, 1, 1, 2));
  ql::draw_image_transform(&g, image_.get(), Loom::Rect(8, 4, 48, 40), m);
  // This has to stop the test on failure, because the loop below indexes both triangles.
  ASSERT_EQ(target.triangles.size(), 2u);
  struct Corner {
    float x, y, u, v;
  };
  // Screen position, then texture position. For the third corner, x is (48 + 10) / 2 = 29 and y is
  // (40 + 20) / 2 = 30; u is (8 + 48) / 64 = 0.875 and v is (4 + 40) / 64 = 0.6875.
  const Corner corners[4] = {{5, 10, 0.125f, 0.0625f},
                             {29, 10, 0.875f, 0.0625f},
                             {29, 30, 0.875f, 0.6875f},
                             {5, 30, 0.125f, 0.6875f}};
  // Both triangles start at corner 0 and use corner 2, which makes that diagonal their common
  // edge.
  const int order[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (int t = 0; t < 2; ++t)
    for (int i = 0; i < 3; ++i) {
      const Loom::TriVertex& v = target.triangles[t][i];
      const Corner& c = corners[order[t][i]];
      // Vertices arrive half a pixel up and to the left of the computed corner, so 5 becomes 4.5.
      EXPECT_FLOAT_EQ(v.x, c.x - 0.5f) << t << "," << i;
      EXPECT_FLOAT_EQ(v.y, c.y - 0.5f) << t << "," << i;
      EXPECT_FLOAT_EQ(v.u, c.u);
      EXPECT_FLOAT_EQ(v.v, c.v);
      // The reciprocal of w, which is 2 at every corner here.
      EXPECT_FLOAT_EQ(v.rhw, 0.5f);
      // No colour was set on g, so the vertices carry opaque white.
      EXPECT_EQ(v.color, 0xFFFFFFFFu);
    }
}

}  // namespace
}  // namespace d3d_interface_test
