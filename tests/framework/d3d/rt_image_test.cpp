// The render-target image: drawing into its texture from transparent black, the read-back
// locks, what end_draw puts back, letting the texture go and making it again, and the fader's
// factory.
#include <gtest/gtest.h>

#include "drawing_fixture.h"
#include "framework/d3d/rt_image.h"
#include "framework/media/d3d_seams.h"
#include "q/g/d3d/device.h"

namespace d3d_interface_test {
namespace {

using Loom::Color;
using Loom::Graphics;
using Loom::Rect;
using Loom::RTImage;

class RTImageTest : public DrawingTest {
protected:
  // The image is bound to the fixture's interface, so it has to be destroyed before the
  // application is.
  std::unique_ptr<RTImage> Target(int width, int height) {
    auto image = std::make_unique<RTImage>(app_.get(), d3d_);
    image->Create(width, height);
    return image;
  }
  // The Graphics ends on return, so each call is one complete draw, and the pixels can be read
  // back straight after it.
  static void Fill(RTImage& image, const Rect& rect, const Color& color) {
    Graphics g(&image);
    g.SetColor(color);
    g.FillRect(rect);
  }
};

TEST_F(RTImageTest, EveryDrawStartsFromTransparentBlack) {
  OpenScreen();
  auto image = Target(32, 32);
  EXPECT_TRUE(image->GetPremultipliedAlpha());
  ASSERT_TRUE(image->IsValid());
  Fill(*image, Rect(0, 0, 8, 8), Color(255, 0, 0));
  const uint32_t* bits = image->GetBits();
  EXPECT_EQ(bits[0], 0xFFFF0000u);
  // Pixel (20, 20) lies outside the first fill and inside the second, which covers 16 to 23 both
  // ways.
  EXPECT_EQ(bits[20 * 32 + 20], 0u);
  Fill(*image, Rect(16, 16, 8, 8), Color(0, 0, 255));
  // The pixels are asked for again, since it is GetBits that brings the new drawing back from the
  // texture.
  bits = image->GetBits();
  EXPECT_EQ(bits[0], 0u);
  EXPECT_EQ(bits[20 * 32 + 20], 0xFF0000FFu);
}

TEST_F(RTImageTest, AfterCleanupTheImageIsUnbackedUntilItsNextDraw) {
  OpenScreen();
  auto image = Target(16, 16);
  Fill(*image, Rect(0, 0, 16, 16), Color(0, 255, 0));
  image->cleanup();
  EXPECT_FALSE(image->IsValid());
  // Letting the texture go keeps the size, which is what allows the next draw to make it again.
  EXPECT_EQ(image->GetWidth(), 16);
  Fill(*image, Rect(0, 0, 4, 4), Color(255, 255, 0));
  EXPECT_TRUE(image->IsValid());
  const uint32_t* bits = image->GetBits();
  EXPECT_EQ(bits[0], 0xFFFFFF00u);
  // The old green covered this corner; zero shows that the new texture did not inherit it.
  EXPECT_EQ(bits[15 * 16 + 15], 0u);
}

TEST_F(RTImageTest, ALockReadsBackTheRectangleAndWritingThroughItChangesNothingDrawn) {
  OpenScreen();
  auto image = Target(32, 32);
  Fill(*image, Rect(5, 5, 10, 10), Color(0, 0, 255));
  {
    Loom::Image::Lock lock(image.get(), Rect(5, 5, 10, 10), 2);
    ASSERT_NE(lock.mBits, nullptr);
    // The pitch is in bytes and spans at least a full image row, although only 10 pixels per row
    // were asked for.
    EXPECT_GE(lock.mPitch, 32 * 4);
    EXPECT_EQ(lock.mBits[0], 0xFF0000FFu);
    // mBits points at the rectangle's own corner, so row 9 here is image row 14 and index 9 is
    // column 14. The step is made on bytes because the pitch counts bytes.
    const auto* lastRow = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(lock.mBits) +
                                                            9 * lock.mPitch);
    EXPECT_EQ(lastRow[9], 0xFF0000FFu);
    EXPECT_EQ(lastRow[10], 0u);  // (15, 14) lies outside the fill
    for (int y = 0; y < 10; ++y)
      reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(lock.mBits) + y * lock.mPitch)[0] = 0xFFFF0000u;
  }
  td::clear_journal();
  {
    Graphics g(d3d_->GetScreen());
    g.DrawImage(image.get(), 0, 0);
  }
  // The red written through the lock reaches neither the texture nor later pixel reads: both still
  // show the blue fill.
  EXPECT_EQ(BackBuffer().at(5, 5) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(image->do_get_pixel(5, 5).ToInt(), 0xFF0000FFu);
}

TEST_F(RTImageTest, AFailedReadBackLeavesTheMemoryBitsAsTheyWere) {
  OpenScreen();
  auto image = Target(8, 8);
  Fill(*image, Rect(0, 0, 8, 8), Color(0, 255, 0));
  // This read fills the memory copy with green, the content the failing read below must leave
  // alone.
  ASSERT_EQ(image->GetBits()[0], 0xFF00FF00u);
  Fill(*image, Rect(0, 0, 8, 8), Color(255, 0, 0));
  // The failure applies to the next surface lock; the read after it succeeds again.
  td::inject("Surface.LockRect", D3DERR_INVALIDCALL);
  const uint32_t* bits = image->GetBits();
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(bits[0], 0xFF00FF00u);
  // The failed read did not mark the memory copy as current, so this call tries again and gets the
  // red.
  EXPECT_EQ(image->GetBits()[0], 0xFFFF0000u);
}

TEST_F(RTImageTest, EndDrawPutsBackTheTargetsViewportAndBlendStates) {
  OpenScreen();
  auto image = Target(16, 16);
  quern::g::d3d::Device& device = *d3d_->GetDevice();
  IDirect3DDevice9* raw = device.d3d_device();
  IDirect3DSurface9* targetBefore = nullptr;
  IDirect3DSurface9* depthBefore = nullptr;
  // Both getters add a reference to the surface they return, so every pointer taken here is
  // released at the end.
  raw->GetRenderTarget(0, &targetBefore);
  raw->GetDepthStencilSurface(&depthBefore);
  D3DVIEWPORT9 viewportBefore = {};
  device.get_viewport(viewportBefore);
  const D3DRENDERSTATETYPE states[] = {D3DRS_SEPARATEALPHABLENDENABLE, D3DRS_BLENDOPALPHA, D3DRS_BLENDOP};
  DWORD before[3];
  for (int i = 0; i < 3; ++i) before[i] = device.render_state(states[i]);

  // Called directly instead of through a Graphics, so that the device can be inspected in the
  // middle of a draw.
  image->begin_draw();
  IDirect3DSurface9* during = nullptr;
  raw->GetRenderTarget(0, &during);
  EXPECT_NE(during, targetBefore);
  // Alpha is blended apart from colour and takes the larger of source and target, so drawing
  // something translucent does not lower the alpha already there.
  EXPECT_EQ(device.render_state(D3DRS_BLENDOPALPHA), DWORD(D3DBLENDOP_MAX));
  EXPECT_EQ(device.render_state(D3DRS_SEPARATEALPHABLENDENABLE), DWORD(TRUE));
  image->end_draw();

  IDirect3DSurface9* targetAfter = nullptr;
  IDirect3DSurface9* depthAfter = nullptr;
  raw->GetRenderTarget(0, &targetAfter);
  raw->GetDepthStencilSurface(&depthAfter);
  EXPECT_EQ(targetAfter, targetBefore);
  EXPECT_EQ(depthAfter, depthBefore);
  D3DVIEWPORT9 viewportAfter = {};
  device.get_viewport(viewportAfter);
  EXPECT_EQ(viewportAfter.Width, viewportBefore.Width);
  EXPECT_EQ(viewportAfter.Height, viewportBefore.Height);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(device.render_state(states[i]), before[i]) << i;
  // A device may have no depth surface, which leaves a null pointer.
  for (IDirect3DSurface9* s : {targetBefore, depthBefore, during, targetAfter, depthAfter})
    if (s) s->Release();
}

TEST_F(RTImageTest, CreateWithoutADeviceKeepsTheOldSizeUnbacked) {
  // Make alone opens no window and no device, so Create has nothing to make a texture with and the
  // width stays 0.
  Make(td::Profile{});
  RTImage image(app_.get(), d3d_);
  image.Create(40, 30);
  EXPECT_EQ(image.GetWidth(), 0);
  EXPECT_FALSE(image.IsValid());
}

TEST_F(RTImageTest, TheFaderFactoryMakesRenderTargetImagesOnTheInterface) {
  OpenScreen();
  std::shared_ptr<Loom::Image> image = Loom::MakeRenderTargetImage();
  // The factory takes no arguments and returns the base type; the cast and the interface check
  // show that it found the fixture's interface by itself.
  auto* target = dynamic_cast<RTImage*>(image.get());
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->mD3DInterface, d3d_);
  target->Create(8, 8);
  EXPECT_TRUE(target->IsValid());
}

TEST_F(RTImageTest, ACapturedFrameSurvivesADeviceLoss) {
  OpenScreen();
  auto image = Target(64, 48);
  const auto frame = [&] {
    ++app_->mDrawCount;
    // The image is finished before the screen's context opens, so the two targets are not drawn on
    // at the same time. The fill leaves a transparent margin, through which the screen's colour
    // must show.
    Fill(*image, Rect(8, 8, 32, 24), Color(200, 120, 40));
    Graphics g(d3d_->GetScreen());
    g.SetColor(Color(20, 40, 80));
    g.FillRect(0, 0, 800, 600);
    g.DrawImage(image.get(), 100, 100);
  };
  frame();
  d3d_->PresentFrame(nullptr);
  EXPECT_TRUE(MatchesGolden("render_target_capture", FromFrame(LastFrame())));
  td::lose_device(1);
  // Each frame draws the image again, so its content does not depend on what the lost texture
  // held.
  for (int i = 0; i < 3; ++i) {
    frame();
    d3d_->PresentFrame(nullptr);
  }
  EXPECT_GE(td::calls("Reset"), 1u);
  EXPECT_TRUE(image->IsValid());
  EXPECT_TRUE(MatchesGolden("render_target_capture", FromFrame(LastFrame())));
}

}  // namespace
}  // namespace d3d_interface_test
