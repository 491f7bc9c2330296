/*
 * Checks how cel animations derive their frame map, count and timing, and how the base image class
 * behaves without drawing pixels itself. Animation cases set the input fields, run Compute and
 * read the results from the same object. Image cases mostly compare the calls logged by a
 * RecordingImage, so order and arguments matter as well as returned colours. Atlas cases put that
 * recorder behind a plain image, which shows the translated coordinates. The last case swaps a
 * static hook and puts it back.
 */
#include "framework/media/image.h"

#include <gtest/gtest.h>

#include "support/recording_image.h"

using Loom::CelAnimation;
using Loom::Color;
using Loom::Image;
using Loom::Rect;
using test_support::RecordingImage;

namespace {

// The fields are set before Compute runs because it reads them and writes its results back into
// them.
CelAnimation Computed(int type, int frameDelay, std::vector<int> delays, int count, int begin = 0, int end = 0) {
  CelAnimation a;
  a.mAnimationType = type;
  a.mFrameDelay = frameDelay;
  a.mPerFrameDelays = std::move(delays);
  a.Compute(count, begin, end);
  return a;
}

}  // namespace

TEST(CelAnimationTest, Compute) {
  // The way back leaves out both end cels: three cels give 2 * 3 - 2 = 4 entries, and 4 * 10 = 40.
  auto pingPong3 = Computed(CelAnimation::kPingPong, 10, {}, 3);
  EXPECT_EQ(pingPong3.mFrameMap, (std::vector<int>{0, 1, 2, 1}));
  EXPECT_EQ(pingPong3.mCelCount, 4);
  EXPECT_EQ(pingPong3.mTotalTime, 40);
  EXPECT_TRUE(Computed(CelAnimation::kPingPong, 1, {}, 1).mFrameMap.empty());
  EXPECT_EQ(Computed(CelAnimation::kPingPong, 1, {}, 2).mFrameMap, (std::vector<int>{0, 1}));

  // A frame delay of 0 is raised to 1.
  auto loop = Computed(CelAnimation::kLoop, 0, {}, 4);
  EXPECT_EQ(loop.mFrameDelay, 1);
  EXPECT_EQ(loop.mTotalTime, 4);

  // An explicit 0 and a missing entry both take the frame delay: 50 + 7 + 7 = 64.
  auto delays = Computed(CelAnimation::kLoop, 7, {50, 0}, 3);
  EXPECT_EQ(delays.mPerFrameDelays, (std::vector<int>{50, 7, 7}));
  EXPECT_EQ(delays.mTotalTime, 64);

  // The begin and end delays replace the first and last entries, so the total is 100 + 5 + 200.
  auto ends = Computed(CelAnimation::kOnce, 5, {}, 3, 100, 200);
  EXPECT_EQ(ends.mPerFrameDelays, (std::vector<int>{100, 5, 200}));
  EXPECT_EQ(ends.mTotalTime, 305);

  EXPECT_EQ(Computed(CelAnimation::kNone, 1, {}, -3).mCelCount, 1);
}

TEST(CelAnimationTest, FrameMapSetsTheCountAndIsCutToIt) {
  CelAnimation a;
  a.mFrameMap = {4, 3, 2};
  a.mFrameDelay = 2;
  // The map's three entries win over the count of 9, so the time is 3 * 2.
  a.Compute(9, 0, 0);
  EXPECT_EQ(a.mCelCount, 3);
  EXPECT_EQ(a.mTotalTime, 6);
  EXPECT_EQ(a.mFrameMap, (std::vector<int>{4, 3, 2}));
}

TEST(ImageTest, GetPixelClampsAndReadsThroughAOnePixelLock) {
  RecordingImage img(10, 20);
  img.GivePixels(0);
  // Both coordinates clamp, to column 0 of row 19. The pixel word has alpha in its top byte, while
  // Color takes it last.
  img.pixels[19 * 10 + 0] = 0x80112233u;
  EXPECT_EQ(img.GetPixel(-5, 1000), Color(0x11, 0x22, 0x33, 0x80));
  EXPECT_EQ(img.log, (std::vector<std::string>{"do_get_pixel 0,19", "do_lock 0,19,1,1 m1", "do_unlock"}));

  // Without pixels the lock is released without a call and the colour is all zero.
  RecordingImage bare(4, 4);
  EXPECT_EQ(bare.GetPixel(1, 1), Color(0, 0, 0, 0));
  EXPECT_EQ(bare.log, (std::vector<std::string>{"do_get_pixel 1,1", "do_lock 1,1,1,1 m1"}));
}

TEST(ImageTest, AtlasImageForwardsToItsParent) {
  auto parent = std::make_shared<RecordingImage>(64, 64, "atlas");
  parent->GivePixels(0xFF000000u);
  parent->pixels[63 * 64 + 40] = 0xFF0000FFu;
  Image child;
  const int rect[4] = {40, 30, 8, 8};
  child.SetAtlasParent(parent, rect);
  EXPECT_EQ(child.GetWidth(), 8);
  EXPECT_EQ(child.GetHeight(), 8);
  // Less than the 8 * 8 * 4 = 256 bytes its pixels would need, so they are not counted here.
  EXPECT_EQ(child.GetMemorySize(), 88);

  // (0, 0) reads the parent at the atlas origin; clamping is against the parent's size.
  child.GetPixel(0, 0);
  EXPECT_EQ(parent->log.front(), "do_get_pixel 40,30");
  parent->log.clear();
  // Row 30 + 100 = 130 clamps to the parent's last row, 63, well outside the child's own 8 rows.
  EXPECT_EQ(child.GetPixel(0, 100), Color(0, 0, 255, 255));
  EXPECT_EQ(parent->log.front(), "do_get_pixel 40,63");

  parent->log.clear();
  {
    // The lock's origin moves by (40, 30) while its size and mode pass unchanged. The inner scope
    // releases it before the log is compared.
    Image::Lock lock(&child, Rect(1, 2, 3, 4), 2);
    EXPECT_NE(lock.mBits, nullptr);
  }
  EXPECT_EQ(parent->log, (std::vector<std::string>{"do_lock 41,32,3,4 m2", "do_unlock"}));
}

TEST(ImageTest, BaseDrawRectAndFillSpansCallFillRect) {
  RecordingImage img(50, 50);
  // The qualified call runs the base version, whose FillRect calls still reach the recorder. With
  // height 0 the top and bottom rows coincide and the sides get height -1.
  img.Image::DrawRect(Rect(0, 0, 0, 0), Color(1, 2, 3, 4), 1);
  EXPECT_EQ(img.log,
            (std::vector<std::string>{"FillRect 0,0,1,1 rgba(1,2,3,4) m1", "FillRect 0,0,1,1 rgba(1,2,3,4) m1",
                                      "FillRect 0,1,1,-1 rgba(1,2,3,4) m1", "FillRect 0,1,1,-1 rgba(1,2,3,4) m1"}));
  img.log.clear();
  // The outline spans width + 1 by height + 1 pixels. The sides start a row lower and are 4 - 1 =
  // 3 high, so no corner is filled twice.
  img.Image::DrawRect(Rect(5, 6, 10, 4), Color(), 0);
  EXPECT_EQ(img.log,
            (std::vector<std::string>{"FillRect 5,6,11,1 rgba(0,0,0,255)", "FillRect 5,10,11,1 rgba(0,0,0,255)",
                                      "FillRect 5,7,1,3 rgba(0,0,0,255)", "FillRect 15,7,1,3 rgba(0,0,0,255)"}));
  img.log.clear();
  const Loom::Span spans[] = {{3, 1, 4}, {9, 2, 5}};  // y, x, width
  img.Image::FillSpans(spans, 2, Color(), 0);
  EXPECT_EQ(img.log,
            (std::vector<std::string>{"FillRect 1,3,4,1 rgba(0,0,0,255)", "FillRect 2,9,5,1 rgba(0,0,0,255)"}));
}

TEST(ImageTest, MemorySizeCopyAndCachedParentRelease) {
  Image img;
  img.mPath = "gfx/a.png";
  img.mWidth = 3;
  img.mHeight = 2;
  EXPECT_EQ(img.GetMemorySize(), 9 + 24 + 89);
  EXPECT_FALSE(img.FillPolygon(nullptr, 0, Rect(), Color(), 0, 0, 0, false));

  // Static, so the lambda can use it without a capture and still convert to a plain function
  // pointer.
  static std::vector<Image*> released;
  released.clear();  // an earlier run's parents
  auto* const installed = Image::sReleaseCachedImage;
  Image::sReleaseCachedImage = [](Image* parent) { released.push_back(parent); };
  auto parent = std::make_shared<Image>();
  {
    Image child;
    const int rect[4] = {1, 2, 3, 4};
    child.SetAtlasParent(parent, rect);
    child.mCelAnimation = std::make_unique<CelAnimation>();
    child.mCelAnimation->mFrameMap = {1, 2};
    // The copy shares the parent and keeps the size, but its atlas rectangle is empty and its
    // animation is a separate object.
    Image copy(child);
    EXPECT_EQ(copy.GetAtlasParent(), parent);
    EXPECT_EQ(copy.mAtlasRect, Rect());
    EXPECT_EQ(copy.GetWidth(), 3);
    ASSERT_NE(copy.mCelAnimation, nullptr);
    EXPECT_NE(copy.mCelAnimation.get(), child.mCelAnimation.get());
    EXPECT_EQ(copy.mCelAnimation->mFrameMap, (std::vector<int>{1, 2}));
    // Set after copying, so the copy is not flagged and the hook runs once when both images are
    // destroyed.
    child.mCachedParent = true;
  }
  // Only the image whose parent came from the cache gives it back.
  EXPECT_EQ(released, (std::vector<Image*>{parent.get()}));
  Image::sReleaseCachedImage = installed;
}
