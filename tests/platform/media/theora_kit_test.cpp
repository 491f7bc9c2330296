/*
 * Plays short clips through the Theora library and checks which frame appears at which clock time.
 * Each of the six frames has its own flat colour, so the decoded pixels alone prove which frame
 * was shown, apart from the number it reports. The clock moves only when a test calls update, so
 * the timing does not depend on the machine's speed. The usual path is to make a clip, move the
 * clock, take the next frame, compare its colour, pop it and destroy the clip. The last test uses
 * a worker thread and therefore waits for frames to be ready.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "ogv_encoder.h"
#include "theora/theora_kit.h"
#include "support/wait.h"

namespace {

using ogv_fixture::MemorySource;

// Six frames at 10 per second; BT.601 studio range: black, white, red, green, blue, grey.
const std::vector<ogv_fixture::Colour> kFrames = {{16, 128, 128}, {235, 128, 128}, {81, 90, 240},
                                                  {145, 54, 34},  {41, 240, 110},  {126, 128, 128}};
struct Rgb {
  int r, g, b;
};
// The same order as kFrames, so an index here is also a frame number.
const Rgb kExpected[] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}};
constexpr int kTolerance = 6;  // the encoder is lossy, even at its best quality

// Which of the six colours every pixel of the frame shows (-1 when they differ or none fits).
int colour_of(TheoraVideoClip* clip, TheoraVideoFrame* frame) {
  if (!frame) return -1;
  const unsigned char* p = frame->getBuffer();
  int found = -1;
  for (int y = 0; y < clip->getHeight(); ++y) {
    for (int x = 0; x < clip->getWidth(); ++x) {
      // The stride counts pixels, not bytes, hence the factor of 4. The bytes of a pixel are blue,
      // green, red, alpha.
      const unsigned char* px = p + (static_cast<size_t>(y) * clip->getStride() + x) * 4;
      if (px[3] != 255) return -1;
      int match = -1;
      // At most one colour can match: any two of them differ by at least 127 in some channel, far
      // more than the tolerance.
      for (int k = 0; k < 6; ++k) {
        if (std::abs(px[2] - kExpected[k].r) <= kTolerance && std::abs(px[1] - kExpected[k].g) <= kTolerance &&
            std::abs(px[0] - kExpected[k].b) <= kTolerance) {
          match = k;
        }
      }
      // The first pixel sets the answer and each later one must agree, so a single stray pixel
      // makes the whole frame fail.
      if (match < 0 || (found >= 0 && match != found)) return -1;
      found = match;
    }
  }
  return found;
}

class TheoraKit : public ::testing::Test {
 protected:
  // With a stride of 0 the clip is expected to use the picture's width, 30; a larger one pads each
  // row.
  TheoraVideoClip* make_clip(int stride = 0, bool audio = false) {
    ogv_fixture::Options options;
    options.with_audio = audio;
    return manager.createVideoClip(new MemorySource(ogv_fixture::encode(kFrames, options)), 5, 0, stride);
  }
  TheoraVideoManager manager{0};  // decodes on the test's thread
};

TEST_F(TheoraKit, ClipsKnowTheirSizeFrameCountAndTiming) {
  TheoraVideoClip* clip = make_clip();
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->getWidth(), 30);
  EXPECT_EQ(clip->getHeight(), 20);
  EXPECT_EQ(clip->getStride(), 30);
  EXPECT_EQ(clip->getNumFrames(), 6);
  // Six frames at 10 per second last 0.6 seconds.
  EXPECT_FLOAT_EQ(clip->getDuration(), 0.6f);
  EXPECT_FLOAT_EQ(clip->getTimingCount(), 100.0f);
  EXPECT_EQ(clip->getQueueSize(), 6);  // never longer than the video
  EXPECT_EQ(clip->getName(), "memory.ogv");
  EXPECT_EQ(TheoraVideoManager::getSingletonPtr(), &manager);
  manager.destroyVideoClip(clip);
}

TEST_F(TheoraKit, FramesComeInOrderAsTheClockReachesThem) {
  // The second round puts a Vorbis track in the same file; its pages must not disturb the order or
  // timing of the frames.
  for (bool audio : {false, true}) {
    SCOPED_TRACE(audio ? "with a Vorbis track" : "video only");
    TheoraVideoClip* clip = make_clip(0, audio);
    ASSERT_NE(clip, nullptr);
    for (int k = 0; k < 6; ++k) {
      TheoraVideoFrame* f = clip->getNextFrame();
      ASSERT_NE(f, nullptr) << k;
      EXPECT_EQ(f->getFrameNumber(), k);
      EXPECT_FLOAT_EQ(f->getTimeToDisplay(), 0.1f * k);
      EXPECT_EQ(colour_of(clip, f), k);
      clip->popFrame();
      // The clock still stands at 0.1 * k, while frame k + 1 is due 0.1 seconds later. After frame
      // 5 there is none left.
      EXPECT_EQ(clip->getNextFrame(), nullptr);  // the next one is not due yet
      clip->update(0.1f);
    }
    EXPECT_TRUE(clip->isDone());
    EXPECT_EQ(clip->getNumReadyFrames(), 0);
    manager.destroyVideoClip(clip);
  }
}

TEST_F(TheoraKit, LateFramesAreSkippedToTheOneDue) {
  TheoraVideoClip* clip = make_clip();
  // At 0.35 seconds frame 3, due at 0.3, is the latest one due, as frame 4 waits for 0.4. Frames 0
  // to 2 are passed over.
  clip->update(0.35f);
  TheoraVideoFrame* f = clip->getNextFrame();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->getFrameNumber(), 3);
  EXPECT_EQ(colour_of(clip, f), 3);
  manager.destroyVideoClip(clip);
}

TEST_F(TheoraKit, AlphaModeIsWhiteWithLumaInAlpha) {
  TheoraVideoClip* clip = make_clip(/*stride=*/40);
  clip->update(0.1f);  // the white frame
  // The mode changes after the clip was made, and the frame taken next must already follow it.
  clip->setOutputMode(3);
  TheoraVideoFrame* f = clip->getNextFrame();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->getFrameNumber(), 1);
  const unsigned char* p = f->getBuffer();
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 30; ++x) {
      // Rows are 40 pixels apart though only 30 are shown, so a clip that ignored the stride would
      // fail from the second row on.
      const unsigned char* px = p + (y * 40 + x) * 4;
      ASSERT_EQ(px[0], 255);
      ASSERT_EQ(px[1], 255);
      ASSERT_EQ(px[2], 255);
      // Luma 235, studio white, becomes full alpha, less what the lossy encoder may take off.
      ASSERT_GE(px[3], 255 - kTolerance);
    }
  }
  clip->popFrame();
  clip->seek(0.0f);  // the black frame: luma 16 is transparent
  f = clip->getNextFrame();
  ASSERT_NE(f, nullptr);
  EXPECT_LE(f->getBuffer()[3], kTolerance);
  // Back to colour: the same frame is converted again.
  clip->setOutputMode(5);
  EXPECT_EQ(colour_of(clip, clip->getNextFrame()), 0);
  manager.destroyVideoClip(clip);
}

TEST_F(TheoraKit, SeekDropsTheQueueAndStartsAtTheFrameOfThatTime) {
  TheoraVideoClip* clip = make_clip();
  // Frame 4 would be due at 0.45; the seek has to forget that and bring frame 2 back.
  clip->update(0.45f);
  clip->seek(0.2f);
  EXPECT_FLOAT_EQ(clip->getTimer()->getTime(), 0.2f);
  // Without auto restart the queue stops at the last frame, so only four can be ready.
  EXPECT_EQ(clip->getNumReadyFrames(), 4);  // frames 2 to 5
  TheoraVideoFrame* f = clip->getNextFrame();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->getFrameNumber(), 2);
  EXPECT_EQ(colour_of(clip, f), 2);
  // Backwards too.
  clip->seek(0.05f);
  // 0.05 seconds lies within frame 0, which lasts until 0.1, so the seek lands on the frame being
  // shown at that time.
  f = clip->getNextFrame();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->getFrameNumber(), 0);
  manager.destroyVideoClip(clip);
}

TEST_F(TheoraKit, AutoRestartLoopsFromFrameZeroAndKeepsTheQueueFull) {
  TheoraVideoClip* clip = make_clip();
  clip->setAutoRestart(true);
  EXPECT_EQ(clip->getNumReadyFrames(), 6);
  // Frame 5 is due from 0.5, so it is the one shown, and popping it leaves room for frames of the
  // next round.
  clip->update(0.55f);
  EXPECT_EQ(clip->getNextFrame()->getFrameNumber(), 5);
  clip->popFrame();
  EXPECT_EQ(clip->getNumReadyFrames(), 6);  // refilled from the start
  clip->update(0.1f);                        // past the end: the clock wraps to 0.05
  // 0.55 + 0.1 = 0.65, and 0.65 less the duration of 0.6 is 0.05.
  EXPECT_NEAR(clip->getTimer()->getTime(), 0.05f, 1e-5);
  TheoraVideoFrame* f = clip->getNextFrame();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->getFrameNumber(), 0);
  EXPECT_EQ(colour_of(clip, f), 0);
  EXPECT_FALSE(clip->isDone());
  manager.destroyVideoClip(clip);
}

TEST_F(TheoraKit, PauseHoldsTheClockAndStopRewinds) {
  TheoraVideoClip* clip = make_clip();
  clip->pause();
  // Time that passes during a pause is dropped, not saved up: after play, a further 0.3 seconds
  // leads to frame 3.
  clip->update(0.3f);
  EXPECT_FLOAT_EQ(clip->getTimer()->getTime(), 0.0f);
  clip->play();
  clip->update(0.3f);
  EXPECT_EQ(clip->getNextFrame()->getFrameNumber(), 3);
  clip->stop();
  EXPECT_TRUE(clip->isPaused());
  EXPECT_FLOAT_EQ(clip->getTimer()->getTime(), 0.0f);
  // A stopped clip still offers its first frame, though its clock does not run.
  EXPECT_EQ(clip->getNextFrame()->getFrameNumber(), 0);
  manager.destroyVideoClip(clip);
}

TEST_F(TheoraKit, SourcesWithoutTheoraMakeNoClip) {
  // A run of equal bytes holds no Ogg page at all.
  EXPECT_EQ(manager.createVideoClip(new MemorySource(std::vector<uint8_t>(1000, 0x55))), nullptr);
  auto bytes = ogv_fixture::encode(kFrames);
  // The first page takes 70 bytes, a 28-byte page header and the 42-byte Theora identification
  // packet, so 60 leave it incomplete.
  bytes.resize(60);  // the first page, cut short
  EXPECT_EQ(manager.createVideoClip(new MemorySource(bytes)), nullptr);
  EXPECT_EQ(manager.createVideoClip(nullptr), nullptr);
}

// Junk before the first page, between pages and after the last one is passed over: the clip
// knows its six frames and shows them in order.
TEST_F(TheoraKit, JunkAroundPagesIsSkipped) {
  const std::vector<uint8_t> clean = ogv_fixture::encode(kFrames);
  const std::vector<uint8_t> junk(37, 0x55);
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < clean.size(); ++i) {
    // The length check keeps memcmp inside the buffer near the end. Junk goes in just ahead of
    // each page's opening mark, so the pages themselves stay whole.
    if (clean.size() - i >= 4 && std::memcmp(&clean[i], "OggS", 4) == 0) bytes.insert(bytes.end(), junk.begin(), junk.end());
    bytes.push_back(clean[i]);
  }
  bytes.insert(bytes.end(), junk.begin(), junk.end());
  TheoraVideoClip* clip = manager.createVideoClip(new MemorySource(bytes), 5, 0, 0);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->getNumFrames(), 6);
  for (int k = 0; k < 6; ++k) {
    TheoraVideoFrame* f = clip->getNextFrame();
    ASSERT_NE(f, nullptr) << k;
    EXPECT_EQ(colour_of(clip, f), k);
    clip->popFrame();
    clip->update(0.1f);
  }
  manager.destroyVideoClip(clip);
}

// One worker decodes ahead while this thread takes frames (run under ThreadSanitizer too).
TEST(TheoraKitWorker, OneWorkerFillsTheQueueAndFollowsSeeks) {
  TheoraVideoManager manager(1);
  EXPECT_EQ(manager.getNumWorkerThreads(), 1);
  // Returns the count itself, so when the wait runs out the failed check shows how many frames
  // there were.
  auto wait_ready = [](TheoraVideoClip* clip, int n) {
    test_support::eventually([&] { return clip->getNumReadyFrames() >= n; });
    return clip->getNumReadyFrames();
  };
  std::vector<TheoraVideoClip*> clips;
  for (int i = 0; i < 2; ++i) {
    // This time a queue of 4 is asked for, shorter than the video, so the worker has to keep
    // refilling it as frames are popped.
    clips.push_back(manager.createVideoClip(new MemorySource(ogv_fixture::encode(kFrames)), 5, 4, 0));
    ASSERT_NE(clips.back(), nullptr);
    // Without the restart the worker would stop after frame 5 and the second round below would
    // find nothing.
    clips.back()->setAutoRestart(true);
  }
  for (TheoraVideoClip* clip : clips) EXPECT_EQ(wait_ready(clip, 4), 4);
  // Play both through twice, frame by frame.
  for (int step = 0; step < 12; ++step) {
    for (TheoraVideoClip* clip : clips) {
      // The worker may be behind, so a frame must be ready before it is asked for; otherwise a
      // null would only mean that the test was too fast.
      ASSERT_GE(wait_ready(clip, 1), 1);
      TheoraVideoFrame* f = clip->getNextFrame();
      ASSERT_NE(f, nullptr) << step;
      // Twelve steps over six frames make two rounds: step 7, for example, shows frame 1 again.
      EXPECT_EQ(f->getFrameNumber(), step % 6);
      EXPECT_EQ(colour_of(clip, f), step % 6);
      clip->popFrame();
      clip->update(0.1f);
    }
  }
  clips[0]->seek(0.4f);
  // Only frames 4 and 5 remain after 0.4 seconds, so four ready frames mean the worker went on
  // from the start of the video.
  EXPECT_EQ(wait_ready(clips[0], 4), 4);
  EXPECT_EQ(clips[0]->getNextFrame()->getFrameNumber(), 4);
  manager.destroyVideoClip(clips[0]);  // the other one stays for the manager to delete
}

}  // namespace
