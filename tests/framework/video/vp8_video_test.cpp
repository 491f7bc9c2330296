/*
 * Encodes small IVF clips of solid colours into a scratch folder, plays them through the VP8
 * stream and image classes, and compares decoded pixels, timing and state with the expected
 * values. The colour table runs parallel to the encoded frames, so the index ColourOf returns is
 * also the number of the frame on show, and -1 means a mixed or unexpected picture. Other tests
 * skip the codec: they probe the YUV tables directly, or convert a hand-built frame so that exact
 * pixels can be compared. Time is passed in through SetTime, so no test waits for playback.
 */
#include <gtest/gtest.h>

#include <vpx/vpx_image.h>

#include <vector>

#include "framework/media/vp8_stream.h"
#include "framework/media/vp8_video_image.h"
#include "ivf_encoder.h"
#include "platform/yuv_tables.h"
#include "q/exception.h"
#include "video_fixture.h"

namespace {

using ivf_fixture::Yuv;
using video_test::ColourOf;
using video_test::kWhite;
using video_test::PixelAt;
using video_test::Rgba;

// Black, white, red, blue in BT.601 studio range.
const std::vector<Yuv> kVp8Frames = {{16, 128, 128}, {235, 128, 128}, {81, 90, 240}, {41, 240, 110}};
// Entry k is the RGB form of kVp8Frames[k]; keep both lists in the same order and length, since
// the tests read the matching index as a frame number.
const Rgba kVp8Colours[] = {{0, 0, 0, 255}, {255, 255, 255, 255}, {255, 0, 0, 255}, {0, 0, 255, 255}};
// Grey frames for an alpha video: alpha is the blue each would show.
const std::vector<Yuv> kMask = {{16, 128, 128}, {126, 128, 128}, {235, 128, 128}, {126, 128, 128}};
// Entry k belongs to kMask[k]. With neutral chroma the blue is the luma stretched from 16..235 to
// 0..255: for Y 126, (126 - 16) * 255 / 219 is about 128.
const int kMaskAlpha[] = {0, 128, 255, 128};

// One frame lasts 1/15 s rather than 1/30 because the stream plays a header rate of 30 at half
// speed, as the timing test pins down.
constexpr float kFd = 1.0f / 15.0f;  // rate 30, scale 1

class Vp8Video : public video_test::VideoTest {
protected:
  std::string Clip(const std::string& name = "clip.ivf") { return Put(name, ivf_fixture::encode(kVp8Frames)); }

  // A new image, opened and set to time t.
  std::unique_ptr<Loom::VP8VideoImage> At(const std::string& path, float t, int state = 1) {
    // State 1 plays once and 3 loops. The state is set before the first SetTime because that call
    // already decides whether reaching the end stops or restarts.
    auto image = std::make_unique<Loom::VP8VideoImage>();
    image->SetState(state);
    image->Open(path);
    image->SetTime(t);
    return image;
  }
};

// Below 1000 the expected duration is 2 * scale / rate: 30 and 1 give 1/15, 15 and 3 give 6/15.
// From 1000 up, or with a zero in either field, it is 1/30 whatever the other field holds.
TEST_F(Vp8Video, TimingFollowsTheHeaderRateAndScale) {
  struct Case {
    const char* what;
    uint32_t rate, scale;
    bool countZero;
    float frameDuration;
  } cases[] = {
      {"rate 30: half the rate", 30, 1, false, 1.0f / 15},
      {"rate 1000 and above: 30 per second", 1000, 1, false, 1.0f / 30},
      {"large rate, any scale", 90000, 7, false, 1.0f / 30},
      {"odd rate: scale doubled", 25, 1, false, 2.0f / 25},
      {"odd rate with scale 3", 15, 3, false, 6.0f / 15},
      {"rate 0: 30 per second", 0, 1, false, 1.0f / 30},
      {"scale 0: 30 per second", 30, 0, false, 1.0f / 30},
      {"frame count 0: frames counted", 30, 1, true, 1.0f / 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = ivf_fixture::encode(kVp8Frames);
    ivf_fixture::set_rate(file, c.rate, c.scale);
    // With no count in the header the total must come from the file itself, yet the duration still
    // has to equal four frames.
    if (c.countZero) ivf_fixture::set_frame_count(file, 0);
    Loom::VP8Stream stream(Put("timing.ivf", file));
    EXPECT_FLOAT_EQ(stream.GetFrameDuration(), c.frameDuration);
    EXPECT_FLOAT_EQ(stream.GetDuration(), c.frameDuration * 4);
    EXPECT_EQ(stream.GetWidth(), 16);
    EXPECT_EQ(stream.GetHeight(), 16);
    // Counting leaves the stream at its first frame.
    int frames = 0;
    while (stream.DecodeNextFrame()) ++frames;
    EXPECT_EQ(frames, 4);
  }
}

TEST_F(Vp8Video, FilesThatAreNotIvfRaiseThePathAndAFixedText) {
  // An IVF file header is 32 bytes, so 31 leaves it one byte short although its magic is intact.
  const std::string header = ivf_fixture::encode(kVp8Frames).substr(0, 31);
  std::string wrongMagic = ivf_fixture::encode(kVp8Frames);
  wrongMagic[0] = 'X';
  for (const std::string& path : {Put("text.ivf", "not a video at all, just text"), Put("short.ivf", header),
                                  Put("magic.ivf", wrongMagic), scratch / "missing.ivf"}) {
    try {
      Loom::VP8VideoImage image;
      image.Open(path);
      // Reached only when Open did not throw; without it a wrongly accepted file would pass the
      // test silently.
      ADD_FAILURE() << path << " opened";
    } catch (const quern::Exception& e) {
      EXPECT_EQ(std::string(e.what()), path + " is not an IVF file.");
    }
  }
}

// The last two rows lie outside studio range and exercise the clamp: with Y, U and V all 0, red
// and blue fall below 0 and are held there, while green rises to 135 because low chroma adds to
// it.
TEST_F(Vp8Video, YuvTablesFollowBt601StudioRange) {
  const platform::media::YuvTables& t = platform::media::yuv_tables();
  struct Case {
    int y, u, v, r, g, b;
  } cases[] = {{16, 128, 128, 0, 0, 0}, {235, 128, 128, 255, 255, 255}, {81, 90, 240, 255, 0, 0},
               {126, 128, 128, 128, 128, 128}, {0, 0, 0, 0, 135, 0}, {255, 255, 255, 255, 126, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "," << c.u << "," << c.v);
    EXPECT_EQ(t.red(c.y, c.v), c.r);
    EXPECT_EQ(t.green(c.y, c.u, c.v), c.g);
    EXPECT_EQ(t.blue(c.y, c.u), c.b);
  }
  // The clamp covers every luma plus offset; its ends are the formula's, clamped.
  EXPECT_EQ(t.L(platform::media::YuvTables::kClipMin), 0);
  EXPECT_EQ(t.L(platform::media::YuvTables::kClipMax), 255);
  EXPECT_EQ(t.u_to_b[0], -222);
  EXPECT_EQ(t.u_to_b[255], 220);
}

// A 5x2 frame of hand-set planes: pixels 0-1 and 2-3 share chroma, pixel 4 takes its own.
struct HandFrame {
  // Width 5 is odd, so chroma needs three columns, the last serving one pixel. Two luma rows share
  // the single chroma row.
  uint8_t y[2][5] = {{16, 235, 81, 81, 126}, {235, 235, 235, 235, 235}};
  uint8_t u[1][3] = {{128, 90, 240}};
  uint8_t v[1][3] = {{128, 240, 110}};
  vpx_image_t img{};
  HandFrame() {
    // The wrap assumes planes laid one after another in a single buffer. These are separate
    // arrays, so each plane pointer and stride is replaced below. The pointers lead into this
    // object, so a copy would still refer to the original's arrays.
    vpx_img_wrap(&img, VPX_IMG_FMT_I420, 5, 2, 1, &y[0][0]);
    img.planes[VPX_PLANE_Y] = &y[0][0];
    img.planes[VPX_PLANE_U] = &u[0][0];
    img.planes[VPX_PLANE_V] = &v[0][0];
    img.stride[VPX_PLANE_Y] = 5;
    img.stride[VPX_PLANE_U] = img.stride[VPX_PLANE_V] = 3;
  }
};

TEST_F(Vp8Video, ConversionWritesColourOrAlphaOnlyInPairsAndInsideTheImage) {
  HandFrame frame;
  // Filled with alpha 0x7F and colour 0x102030, so a conversion that touches the channel it should
  // leave alone shows up.
  struct Loose : Loom::MemoryImage {
    Loose(int w, int h) : MemoryImage(nullptr) {
      Create(w, h);
      for (int i = 0; i < w * h; ++i) GetBits()[i] = 0x7F102030u;
    }
  };
  {
    Loose image(5, 2);
    Loom::copy_to_texture(&frame.img, &image);
    const platform::media::YuvTables& t = platform::media::yuv_tables();
    // Chroma column of each pixel, x / 2: pixel 4 uses column 2 alone.
    const int chroma[5] = {0, 0, 1, 1, 2};
    for (int x = 0; x < 5; ++x) {
      const int u = frame.u[0][chroma[x]], v = frame.v[0][chroma[x]], l = frame.y[0][x];
      const Rgba p = PixelAt(image, x, 0);
      EXPECT_EQ(p.r, t.red(l, v)) << x;
      EXPECT_EQ(p.g, t.green(l, u, v)) << x;
      EXPECT_EQ(p.b, t.blue(l, u)) << x;
      EXPECT_EQ(p.a, 0x7F) << x;  // left as it was
    }
    EXPECT_EQ(PixelAt(image, 0, 0).r, 0);
    EXPECT_EQ(PixelAt(image, 1, 0).r, 255);
    EXPECT_EQ(PixelAt(image, 2, 0).r, 255);  // (81, 90, 240) is red
    EXPECT_EQ(PixelAt(image, 2, 0).g, 0);
  }
  {
    Loose image(5, 2);
    Loom::copy_to_texture_alpha_mode(&frame.img, &image);
    const platform::media::YuvTables& t = platform::media::yuv_tables();
    EXPECT_EQ(image.GetBits()[0], 0x00102030u);  // Y 16: alpha 0, colour kept
    EXPECT_EQ(image.GetBits()[1], 0xFF102030u);
    // Alpha is the blue the pixel would show, not its luma alone, so the chroma counts: pixel 3
    // has Y 81 and U 90.
    EXPECT_EQ(image.GetBits()[3] >> 24, uint32_t(t.blue(81, 90)));
    // Word 9 is row 1, x 4 (1 * 5 + 4): Y 235 with U 240 from the shared chroma row.
    EXPECT_EQ(image.GetBits()[9] >> 24, uint32_t(t.blue(235, 240)));
  }
  {
    // A frame larger than the image writes only the image's pixels; the guard word stays.
    Loose image(3, 1);
    Loom::copy_to_texture(&frame.img, &image);
    Loom::copy_to_texture_alpha_mode(&frame.img, &image);
    // A 3 by 1 image has words 0 to 2, so word 3 is the guard just behind the pixels.
    EXPECT_EQ(image.GetBits()[3], Loom::MemoryImage::kGuardWord);
    EXPECT_EQ(PixelAt(image, 2, 0).r, 255);
  }
}

TEST_F(Vp8Video, FrameKShowsFromKTimesTheFrameDuration) {
  const std::string path = Clip();
  for (int k = 1; k < 4; ++k) {
    SCOPED_TRACE(k);
    // Two milliseconds before the boundary the previous frame must still show. Each check uses a
    // new image, so no earlier position can influence it.
    EXPECT_EQ(ColourOf(*At(path, k * kFd - 0.002f), kVp8Colours), k - 1);
    EXPECT_EQ(ColourOf(*At(path, k * kFd), kVp8Colours), k);
  }
  EXPECT_EQ(ColourOf(*At(path, 0.0f), kVp8Colours), 0);
}

TEST_F(Vp8Video, OpenMakesAnOpaqueWhiteImageOfTheVideoSize) {
  Loom::VP8VideoImage image;
  image.Open(Clip());
  EXPECT_EQ(image.GetWidth(), 16);
  EXPECT_EQ(image.GetHeight(), 16);
  EXPECT_FLOAT_EQ(image.GetDuration(), 4 * kFd);
  // No SetTime has run yet, so this is the blank image and not the clip's first frame, which is
  // black.
  EXPECT_EQ(ColourOf(image, kWhite), 0);
  EXPECT_EQ(image.mPath, scratch / "clip.ivf");
}

TEST_F(Vp8Video, PlayingOnceStopsOnTheLastFrameAndLoopingStartsAgain) {
  const std::string path = Clip();
  auto once = At(path, 5 * kFd);
  // Time 5 frames lies past the 4-frame end: the state drops to 0 and frame 3 remains.
  EXPECT_EQ(once->GetState(), 0);
  EXPECT_EQ(ColourOf(*once, kVp8Colours), 3);
  once->SetTime(6 * kFd);  // stays put
  EXPECT_EQ(ColourOf(*once, kVp8Colours), 3);

  auto looping = At(path, 4 * kFd + 0.01f, 3);
  EXPECT_EQ(looping->GetState(), 3);
  EXPECT_EQ(ColourOf(*looping, kVp8Colours), 0);
  EXPECT_EQ(looping->GetFramesRead(), 1);
  // The 0.01 s of overshoot is dropped: the restart begins at position 0, and one frame has been
  // read since.
  EXPECT_FLOAT_EQ(looping->GetStreamPosition(), 0.0f);
  // Plain playback moves on from the restart.
  looping->SetTime(4 * kFd + 0.01f + 1.5f * kFd);
  EXPECT_EQ(ColourOf(*looping, kVp8Colours), 1);
}

TEST_F(Vp8Video, SettingAnEarlierTimeReopensAndDecodesForward) {
  auto image = At(Clip(), 3.5f * kFd);
  EXPECT_EQ(ColourOf(*image, kVp8Colours), 3);
  image->SetTime(1.5f * kFd);
  // Frames 0 and 1 only: the count starts over with the reopening instead of adding to the four
  // read before.
  EXPECT_EQ(image->GetFramesRead(), 2);
  EXPECT_EQ(ColourOf(*image, kVp8Colours), 1);
  // Before the start: back to the first frame.
  image->SetTime(-1.0f);
  image->SetTime(0.2f * kFd);
  EXPECT_EQ(ColourOf(*image, kVp8Colours), 0);
}

TEST_F(Vp8Video, CatchingUpDecodesEveryFrameButTimesAndConvertsOnlyTheDueOne) {
  // Declared before the publisher and the image, so it is destroyed last, after the image is gone
  // and the previous store is back in place.
  video_test::SlowStore store;
  video_test::PublishedStore published(&store);
  ASSERT_TRUE(published.ok());
  Loom::VP8VideoImage image;
  image.Open(Clip());
  const int changes = image.mChangeCount;
  // Set after Open, so that the reads made while opening take no virtual time.
  store.readMs = 3;  // a frame header and its data: 6 ms a frame
  app->mVideoTime = 0;
  image.SetTime(3.5f * kFd);
  EXPECT_EQ(image.GetFramesRead(), 4);
  EXPECT_EQ(ColourOf(image, kVp8Colours), 3);  // right only when frames 1 and 2 were decoded too
  // Four frames took 24 ms of reading, but only the 6 ms of the frame that was due are counted.
  EXPECT_EQ(app->mVideoTime, 6);
  EXPECT_EQ(image.mChangeCount, changes + 1);  // one conversion
  // Nothing new is due: nothing decoded, nothing converted.
  image.SetTime(3.6f * kFd);
  EXPECT_EQ(app->mVideoTime, 6);
  EXPECT_EQ(image.mChangeCount, changes + 1);
}

TEST_F(Vp8Video, AnUnderscoreNeighbourSuppliesTheAlpha) {
  const std::string path = Clip();
  for (int k = 0; k < 4; ++k) EXPECT_EQ(ColourOf(*At(path, (k + 0.5f) * kFd), kVp8Colours, 255), k) << "no neighbour";

  // Written only after the loop above, which needs the clip without a neighbour. The images below
  // are new, so they open with the mask present.
  Put("_clip.ivf", ivf_fixture::encode(kMask));
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    auto image = At(path, (k + 0.5f) * kFd);
    EXPECT_EQ(ColourOf(*image, kVp8Colours, kMaskAlpha[k]), k);
  }
}

TEST_F(Vp8Video, AnAlphaOnlyVideoLeavesTheColourWhite) {
  const std::string path = Put("mask.ivf", ivf_fixture::encode(kMask));
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    Loom::VP8VideoImage image;
    // Set before Open, so the video is opened as a mask from the start.
    image.SetAlphaOnly(true);
    image.Open(path);
    image.SetTime((k + 0.5f) * kFd);
    // The 0 is the index in kWhite, not a frame number; the frame is told by the alpha, here
    // within 2.
    EXPECT_EQ(ColourOf(image, kWhite, kMaskAlpha[k], 2), 0);
  }
}

TEST_F(Vp8Video, ALargerAlphaVideoWritesOnlyInsideTheImage) {
  const std::string path = Clip();
  ivf_fixture::Options big;
  big.width = big.height = 32;
  Put("_clip.ivf", ivf_fixture::encode(kMask, big));
  auto image = At(path, 2.5f * kFd);
  EXPECT_EQ(image->GetWidth(), 16);
  EXPECT_EQ(ColourOf(*image, kVp8Colours, 255), 2);
  // The 32 by 32 mask has four times the image's pixels; word 256 is the first one behind the 16
  // by 16 image.
  EXPECT_EQ(image->GetBits()[16 * 16], Loom::MemoryImage::kGuardWord);
}

TEST_F(Vp8Video, FrameSizesPastTheEndOfTheFileAreCut) {
  std::string file = ivf_fixture::encode(kVp8Frames);
  const std::vector<size_t> frames = ivf_fixture::frame_offsets(file);
  ASSERT_EQ(frames.size(), 4u);
  // A zero count makes the stream find its frames by walking the sizes, which is where a bad size
  // matters.
  ivf_fixture::set_frame_count(file, 0);
  // Values at the edges of 32-bit arithmetic: adding the 12-byte frame header to 0xFFFFFFF4 wraps
  // to 0, and the other two are the largest positive and the most negative signed numbers.
  for (uint32_t size : {0xFFFFFFF4u, 0x7FFFFFFFu, 0x80000000u}) {
    SCOPED_TRACE(size);
    std::string bad = file;
    ivf_fixture::set_u32(bad, frames[2], size);
    const std::string path = Put("cut.ivf", bad);
    Loom::VP8Stream stream(path);
    // Frame 2 swallows the rest of the file.
    EXPECT_FLOAT_EQ(stream.GetDuration(), 3 * kFd);
    auto image = At(path, 10 * kFd);
    // Time 10 frames is past the shortened end, so playback stops after the cut frame, which still
    // counts as read.
    EXPECT_EQ(image->GetState(), 0);
    EXPECT_EQ(image->GetFramesRead(), 3);
  }
}

TEST_F(Vp8Video, AVideoWithoutFramesEndsAtOnceEvenWhenLooping) {
  // Exactly the 32-byte file header: valid enough to open, with no frame behind it.
  const std::string header = ivf_fixture::encode(kVp8Frames).substr(0, 32);
  std::string empty = header;
  ivf_fixture::set_frame_count(empty, 0);
  const std::string path = Put("empty.ivf", empty);
  // Looping is the risky case: a restart finds no frame either, so it must give up instead of
  // restarting forever.
  for (int state : {1, 3}) {
    auto image = At(path, 0.0f, state);
    image->SetTime(1.0f);
    EXPECT_EQ(image->GetFramesRead(), 0);
    EXPECT_EQ(ColourOf(*image, kWhite), 0);
  }
}

}  // namespace
