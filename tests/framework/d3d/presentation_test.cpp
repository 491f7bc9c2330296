// Frame presentation: the screen image's render texture stretched and letterboxed, presentations
// without drawing, the cursor drawer, and recovery from a lost device.
#include <gtest/gtest.h>

#include "../../quern/quern_test_support.h"
#include "drawing_fixture.h"
#include "framework/media/cursor_drawer.h"
#include "q/g/d3d/device.h"
#include "q/log.h"

namespace d3d_interface_test {
namespace {

using Loom::Color;
using Loom::Graphics;

std::string MainLog() {
  // Buffered lines have to reach the file first, because the text is read back from disk.
  quern::main_log_stream()->flush();
  return quern_test::read_bytes(quern_test::linux_path(quern::main_log_stream()->buffer()->opened_path()));
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
  // twice in "aaa".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class PresentationTest : public DrawingTest {
protected:
  // Counts as one drawn frame of the application. The Graphics is gone when this returns, so the
  // caller presents with no context open.
  void DrawFrame(const Color& color) {
    ++app_->mDrawCount;
    Graphics g(d3d_->GetScreen());
    g.SetColor(color);
    g.FillRect(0, 0, 800, 600);
  }
};

TEST_F(PresentationTest, AScreenOfTheClientSizeDrawsStraightIntoTheBackBuffer) {
  OpenScreen();
  DrawFrame(Color(0, 0, 255));
  // The logical size of 800 x 600 equals the client size, so no render texture is needed and
  // nothing has to be stretched.
  EXPECT_EQ(d3d_->GetScreen()->mRenderTexture, nullptr);
  EXPECT_TRUE(d3d_->PresentFrame(nullptr));
  EXPECT_EQ(td::calls("StretchRect"), 0u);
  EXPECT_EQ(td::calls("EndScene"), 1u);
  EXPECT_EQ(LastFrame().pixels[0] & 0xFFFFFF, 0x0000FFu);
}

TEST_F(PresentationTest, AScreenOfAnotherShapeIsStretchedBetweenBlackBars) {
  OpenScreen(1280, 720);
  // 800 x 600 scaled to a height of 720 is 960 wide, which leaves 1280 - 960 = 320 columns, 160 on
  // each side.
  ASSERT_EQ(d3d_->mPresentRect.x, 160);
  ASSERT_EQ(d3d_->mPresentRect.width, 960);
  // Something left in the back buffer must not show in the bars.
  d3d_->GetDevice()->clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 0, 1.0f);
  // The bars are cleared after a present, so it takes a second frame to show them black.
  for (int frame = 0; frame < 2; ++frame) {
    DrawFrame(Color(255, 255, 255));
    ASSERT_NE(d3d_->GetScreen()->mRenderTexture, nullptr);
    d3d_->PresentFrame(nullptr);
  }
  EXPECT_EQ(td::calls("StretchRect"), 2u);
  const auto frame = LastFrame();
  ASSERT_EQ(frame.width, 1280);
  const auto at = [&](int x, int y) { return frame.pixels[size_t(y) * 1280 + x] & 0xFFFFFF; };
  // The image fills columns 160 to 1119; the checks sit on both sides of each edge.
  EXPECT_EQ(at(159, 0), 0u);
  EXPECT_EQ(at(160, 0), 0xFFFFFFu);
  EXPECT_EQ(at(1119, 719), 0xFFFFFFu);
  EXPECT_EQ(at(1120, 360), 0u);
  // The bars are cleared after the present, left then right.
  EXPECT_EQ(td::calls("Clear"), 3u);
}

TEST_F(PresentationTest, APresentationWithoutDrawingIsLoggedAndEndsNoScene) {
  OpenScreen();
  DrawFrame(Color(1, 2, 3));
  d3d_->PresentFrame(nullptr);
  // The log may already hold such lines from earlier presentations, so the test compares the count
  // before and after.
  const size_t before = Count(MainLog(), "Flush without drawing");
  const uint64_t scenes = td::calls("EndScene");
  EXPECT_TRUE(d3d_->PresentFrame(nullptr));
  EXPECT_EQ(Count(MainLog(), "Flush without drawing"), before + 1);
  EXPECT_EQ(td::calls("EndScene"), scenes);
  // The empty presentation still reaches Present; it only skips ending a scene.
  EXPECT_EQ(td::calls("Present"), 2u);
}

TEST_F(PresentationTest, TheCursorImageLandsCentredOnTheCursor) {
  OpenScreen();
  auto cursor = MakeImage(app_.get(), 9, 9, [](int, int) { return 0xFFFF0000u; });
  std::shared_ptr<Loom::Image> shared(std::move(cursor));
  EXPECT_TRUE(d3d_->UseCursorImage(shared));
  d3d_->MoveCursor(100, 50);
  DrawFrame(Color(0, 0, 0));
  d3d_->PresentFrame(nullptr);
  const auto frame = LastFrame();
  const auto at = [&](int x, int y) { return frame.pixels[size_t(y) * frame.width + x] & 0xFFFFFF; };
  // A 9 x 9 image centred on (100, 50) reaches 4 pixels each way: columns 96 to 104 and rows 46 to
  // 54.
  EXPECT_EQ(at(96, 46), 0xFF0000u);
  EXPECT_EQ(at(104, 54), 0xFF0000u);
  EXPECT_EQ(at(95, 50), 0u);
  EXPECT_EQ(at(105, 50), 0u);
  EXPECT_EQ(at(100, 45), 0u);
  // Installing the drawer that is already in place changes nothing and reports false.
  EXPECT_FALSE(d3d_->InstallCursorDrawer(d3d_->mCursor));
  EXPECT_TRUE(d3d_->ClearCursorImage());
}

// Keeps the arguments of each call in order, so the test can compare them after the presentations.
class RecordingDrawer : public Loom::BaseCursorDrawer {
public:
  void Update(float elapsed) override { updates.push_back(elapsed); }
  void Draw(Graphics*, int x, int y) override { positions.push_back({x, y}); }
  std::vector<float> updates;
  std::vector<std::pair<int, int>> positions;
};

TEST_F(PresentationTest, TheCursorDrawerRunsOnTheTimeBetweenPresentations) {
  OpenScreen();
  auto drawer = std::make_shared<RecordingDrawer>();
  EXPECT_TRUE(d3d_->InstallCursorDrawer(drawer));
  d3d_->MoveCursor(7, 9);
  d3d_->PresentFrame(nullptr);
  platform::clock::advance_ms(250);
  d3d_->PresentFrame(nullptr);
  ASSERT_EQ(drawer->updates.size(), 2u);
  // Elapsed time is in seconds, so 250 ms gives 0.25. The first update has no earlier presentation
  // in this test to measure from and is left unchecked.
  EXPECT_FLOAT_EQ(drawer->updates[1], 0.25f);
  EXPECT_EQ(drawer->positions.back(), std::make_pair(7, 9));
}

TEST_F(PresentationTest, ALostDeviceRecoversAndTheNextFrameEqualsTheGolden) {
  OpenScreen();
  auto image = MakeImage(app_.get(), 64, 48, [](int x, int y) { return 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8; });
  // Draws the image once at its own size and once stretched, 64 to 256 across and 48 to 96 down,
  // so the golden covers both paths.
  const auto draw = [&] {
    ++app_->mDrawCount;
    Graphics g(d3d_->GetScreen());
    g.SetColor(Color(40, 80, 40));
    g.FillRect(0, 0, 800, 600);
    g.DrawImage(image.get(), 100, 100);
    g.DrawImage(image.get(), Loom::Rect(300, 200, 256, 96), Loom::Rect(0, 0, 64, 48));
  };
  draw();
  d3d_->PresentFrame(nullptr);
  EXPECT_TRUE(MatchesGolden("lost_device_frame", FromFrame(LastFrame())));
  td::lose_device(1);
  // Recovery may use up some of these frames, so only the last one is compared, with the same
  // golden as before the loss.
  for (int i = 0; i < 3; ++i) {
    draw();
    d3d_->PresentFrame(nullptr);
  }
  EXPECT_GE(td::calls("Reset"), 1u);
  EXPECT_TRUE(MatchesGolden("lost_device_frame", FromFrame(LastFrame())));
}

}  // namespace
}  // namespace d3d_interface_test
