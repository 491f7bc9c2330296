#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/media/pak_theora_file_data_source.h"
#include "framework/media/theora_video_image.h"
#include "platform/media/ogv_encoder.h"
#include "video_fixture.h"
#include "support/wait.h"

namespace {

using ogv_fixture::Colour;
using video_test::ColourOf;
using video_test::kWhite;
using video_test::Rgba;

// Six frames at 10 per second, 30x20: black, white, red, green, blue, grey.
const std::vector<Colour> kFrames = {{16, 128, 128}, {235, 128, 128}, {81, 90, 240},
                                     {145, 54, 34},  {41, 240, 110},  {126, 128, 128}};
const Rgba kColours[] = {{0, 0, 0, 255},   {255, 255, 255, 255}, {255, 0, 0, 255},
                         {0, 255, 0, 255}, {0, 0, 255, 255},     {128, 128, 128, 255}};

// Hands out a few bytes per read; reads from other threads wait while the gate is shut.
class GatedSource : public ogv_fixture::MemorySource {
public:
  using MemorySource::MemorySource;
  int read(void* buffer, int n) override {
    {
      std::unique_lock<std::mutex> l(lock_);
      if (std::this_thread::get_id() != owner_) {
        ++waiting_;
        changed_.notify_all();
        changed_.wait(l, [&] { return open_; });
        --waiting_;
      }
    }
    return MemorySource::read(buffer, std::min(n, 64));
  }
  void Shut() {
    std::lock_guard<std::mutex> l(lock_);
    open_ = false;
  }
  void Open() {
    std::lock_guard<std::mutex> l(lock_);
    open_ = true;
    changed_.notify_all();
  }
  bool WaitForReader() {
    std::unique_lock<std::mutex> l(lock_);
    return changed_.wait_for(l, test_support::kWaitGuard, [&] { return waiting_ > 0; });
  }

private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool open_ = true;
  int waiting_ = 0;
  std::thread::id owner_ = std::this_thread::get_id();
};

class TheoraVideo : public video_test::VideoTest {
protected:
  void SetUp() override {
    VideoTest::SetUp();
    // One process-wide manager with one worker, as the first image would make it.
    if (!TheoraVideoManager::getSingletonPtr()) new TheoraVideoManager(1);
    manager = TheoraVideoManager::getSingletonPtr();
    ASSERT_EQ(manager->getNumWorkerThreads(), 1);
    path = Put("clip.ogv", std::string(reinterpret_cast<const char*>(video().data()), video().size()));
  }
  static const std::vector<uint8_t>& video() {
    static const std::vector<uint8_t> bytes = ogv_fixture::encode(kFrames);
    return bytes;
  }
  // Waits for the worker to fill the clip's queue (or to decode that many frames).
  static bool Filled(TheoraVideoClip* clip, int count = 0) {
    return test_support::eventually(
        [&] { return clip->getNumReadyFrames() >= (count ? count : clip->getQueueSize()); });
  }

  TheoraVideoManager* manager = nullptr;
  std::string path;
};

TEST_F(TheoraVideo, OpenMakesAClipOfTheVideoSizeOnTheSharedManager) {
  Loom::TheoraVideoImage image;
  image.Open(path);
  ASSERT_NE(image.GetClip(), nullptr);
  EXPECT_EQ(image.GetWidth(), 30);
  EXPECT_EQ(image.GetHeight(), 20);
  EXPECT_FLOAT_EQ(image.GetDuration(), 0.6f);
  EXPECT_EQ(image.GetClip()->getOutputMode(), 5);
  EXPECT_FALSE(image.GetClip()->getAutoRestart());
  EXPECT_EQ(image.GetClip()->getName(), path);
  EXPECT_EQ(TheoraVideoManager::getSingletonPtr(), manager);

  Loom::TheoraVideoImage looping;
  looping.SetState(3);
  looping.Open(path);
  ASSERT_NE(looping.GetClip(), nullptr);
  EXPECT_TRUE(looping.GetClip()->getAutoRestart());
  looping.Close();
  EXPECT_EQ(looping.GetClip(), nullptr);
}

TEST_F(TheoraVideo, AMissingFileThrowsItsPathAsText) {
  const std::string missing = scratch / "missing.ogv";
  Loom::TheoraVideoImage image;
  try {
    image.Open(missing);
    ADD_FAILURE() << "opened";
  } catch (const std::string& text) {
    EXPECT_EQ(text, "Can't open video file: " + missing);
  }
  EXPECT_EQ(image.GetClip(), nullptr);

  // A file the kit cannot play leaves the image without a clip.
  Loom::TheoraVideoImage notVideo;
  notVideo.Open(Put("text.ogv", "not a video"));
  EXPECT_EQ(notVideo.GetClip(), nullptr);
  notVideo.SetTime(0.5f);
  notVideo.AdvanceFrames();
}

TEST_F(TheoraVideo, TheDataSourceReadsThroughThePakLayer) {
  Loom::PakTheoraFileDataSource source(path);
  EXPECT_EQ(source.size(), int64_t(video().size()));
  EXPECT_EQ(source.description(), path);
  char head[4] = {};
  EXPECT_EQ(source.read(head, 4), 4);
  EXPECT_EQ(std::string(head, 4), "OggS");
  EXPECT_EQ(source.position(), 4);
  source.seek(1);
  EXPECT_EQ(source.read(head, 3), 3);
  EXPECT_EQ(std::string(head, 3), "ggS");
}

TEST_F(TheoraVideo, NothingShowsBelowHalfTheQueueThenFramesComeInOrder) {
  // The one worker is kept busy with another clip, so this image's queue stays empty.
  // The gate shuts before the clip exists: shut afterwards, the worker could fill the blocker's
  // whole queue first and never read again.
  auto* blockerSource = new GatedSource(video(), "blocker.ogv");
  blockerSource->Shut();
  TheoraVideoClip* blocker = manager->createVideoClip(blockerSource, 5, 0, 0);
  ASSERT_NE(blocker, nullptr);
  ASSERT_TRUE(blockerSource->WaitForReader());

  Loom::TheoraVideoImage image;
  image.Open(path);
  ASSERT_NE(image.GetClip(), nullptr);
  EXPECT_EQ(image.GetClip()->getQueueSize(), 6);
  image.SetTime(0.05f);
  image.AdvanceFrames();
  EXPECT_FALSE(image.IsReady());
  EXPECT_EQ(image.GetBits()[0], 0u);  // nothing copied

  blockerSource->Open();
  ASSERT_TRUE(Filled(image.GetClip()));
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    image.SetTime(k * 0.1f + 0.05f);
    EXPECT_TRUE(image.IsReady());
    EXPECT_EQ(ColourOf(image, kColours), k);
  }
  manager->destroyVideoClip(blocker);
}

TEST_F(TheoraVideo, AlphaOnlyTakesTheLumaAsAlphaAndGoingBackSeeks) {
  Loom::TheoraVideoImage image;
  image.SetAlphaOnly(true);
  image.Open(path);
  ASSERT_NE(image.GetClip(), nullptr);
  ASSERT_TRUE(Filled(image.GetClip()));
  image.SetTime(0.15f);
  EXPECT_EQ(ColourOf(image, kWhite, 255), 0);  // frame 1 is white: luma 235
  image.SetTime(0.55f);
  EXPECT_EQ(ColourOf(image, kWhite, 128), 0);  // frame 5 is grey
  EXPECT_EQ(image.GetClip()->getOutputMode(), 3);

  // Back to the start: the video is opened again and the first frame shows.
  image.SetAlphaOnly(false);
  image.SetTime(0.0f);
  ASSERT_NE(image.GetClip(), nullptr);
  // Frame 0 shows now or at the next step, as soon as the worker has it.
  ASSERT_TRUE(Filled(image.GetClip(), 5));
  image.SetTime(0.01f);
  EXPECT_EQ(ColourOf(image, kColours), 0);
}

TEST_F(TheoraVideo, ApplyStatePassesThePlayStateToTheClip) {
  Loom::TheoraVideoImage image;
  image.Open(path);
  TheoraVideoClip* clip = image.GetClip();
  ASSERT_NE(clip, nullptr);
  image.ApplyState(2);
  EXPECT_TRUE(clip->isPaused());
  image.ApplyState(3);
  EXPECT_FALSE(clip->isPaused());
  EXPECT_TRUE(clip->getAutoRestart());
  image.ApplyState(1);
  EXPECT_FALSE(clip->getAutoRestart());
  image.ApplyState(7);
  EXPECT_FALSE(clip->isPaused());
  clip->update(0.3f);
  image.ApplyState(0);
  EXPECT_TRUE(clip->isPaused());
  EXPECT_FLOAT_EQ(clip->getTimer()->getTime(), 0.0f);
}

}  // namespace
