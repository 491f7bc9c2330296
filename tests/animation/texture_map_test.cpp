// Texture maps: records typed by hand, frames, sprite quads and video textures.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "anim_test_support.h"
#include "animation/map.h"
#include "framework/media/memory_image.h"
#include "framework/media/theora_video_image.h"
#include "framework/media/vp8_video_image.h"
#include "ivf_encoder.h"
#include "ogv_encoder.h"
#include "support/scratch_folder.h"

namespace {

using anim_test::hex;
using anim_test::Input;
using quern::loom::a3d::AnimationLoaderBase;
using quern::loom::a3d::ChunkVertex;
using quern::loom::a3d::Map;
using quern::loom::a3d::MapVideoTextureController;

// Each call makes a separate image, so tests can compare pointers to see which one a map shows.
std::shared_ptr<Loom::Image> image_of(int width, int height) {
  auto image = std::make_shared<Loom::MemoryImage>();
  image->Create(width, height);
  return image;
}

// Keeps every image it hands out, so tests can compare against held and no address is reused while
// the loader lives. Each path is recorded as the texture cache asks for it.
class Loader : public AnimationLoaderBase {
 public:
  std::shared_ptr<Loom::Image> load_image(const std::string& path) override {
    paths.push_back(path);
    auto image = image_of(8, 8);
    held.push_back(image);
    return image;
  }
  std::vector<std::string> paths;
  std::vector<std::shared_ptr<Loom::Image>> held;
};

TEST(MapRecord, VersionZeroWrapsBothWaysWithNameOnlyFrames) {
  Input in(hex("00000000 | 03000000 616263 | 02000000 01000000 78 02000000 797A | 00000000"));
  Map map;
  // Version 0 stores no wrap flags. Starting from false shows that reading sets both to true
  // instead of leaving them as they were.
  map.set_wrap(false, false);
  quern::loom::a3d::read_map(in.stream, map);
  ASSERT_FALSE((in.stream.state() & quern::io::Stream::fail));
  EXPECT_EQ(in.left(), 0u);
  EXPECT_EQ(map.texture_name(), "abc");
  EXPECT_TRUE(map.wrap_u());
  EXPECT_TRUE(map.wrap_v());
  ASSERT_EQ(map.frames().size(), 2u);
  EXPECT_EQ(map.frames()[1].name, "yz");
  // Frames of version 0 are only a length and a name, so coordinates and size stay zero.
  EXPECT_EQ(map.frames()[1].uv[2], 0.0f);
  EXPECT_EQ(map.frames()[1].size[0], 0);
}

TEST(MapRecord, FramesWithTheMarkerCountAndTheDroppedBytesOfFrameVersionOne) {
  // version 2, no texture name, count -2 then 2; frame version 1 carries 16 dropped bytes.
  Input in(hex("02000000 | 00000000 | FEFFFFFF 02000000 |"
               " 01000000 01000000 61 | 00000000 00000000 0000803F 0000003F | 10000000 08000000 | 03000000 FCFFFFFF |"
               " 11111111 22222222 33333333 44444444 |"
               " 02000000 01000000 62 | 00000000 00000000 00000000 00000000 | 00000000 00000000 | 00000000 00000000 |"
               " 00 01 | 00000000"));
  Map map;
  quern::loom::a3d::read_map(in.stream, map);
  ASSERT_FALSE((in.stream.state() & quern::io::Stream::fail));
  EXPECT_EQ(in.left(), 0u);
  ASSERT_EQ(map.frames().size(), 2u);
  // The first frame has version 1, the second version 2. After its name, a frame stores four
  // floats of texture coordinates, then size and position as integers; FCFFFFFF is -4.
  const Map::Frame& a = map.frames()[0];
  EXPECT_EQ(a.name, "a");
  EXPECT_EQ(a.uv[2], 1.0f);
  EXPECT_EQ(a.uv[3], 0.5f);
  EXPECT_EQ(a.size[0], 16);
  EXPECT_EQ(a.size[1], 8);
  EXPECT_EQ(a.position[0], 3);
  EXPECT_EQ(a.position[1], -4);
  // If the 16 bytes after the first frame's position were not skipped, this frame would start in
  // the middle of them.
  EXPECT_EQ(map.frames()[1].name, "b");
  // The two single bytes near the end are the wrap flags, u first: 00 and 01.
  EXPECT_FALSE(map.wrap_u());
  EXPECT_TRUE(map.wrap_v());
}

// The stored count is 2147483647 and the data ends right after it, so the count must not be used
// to reserve memory before any frame has been read.
TEST(MapRecord, FrameCountBeyondTheDataFailsWithoutAllocating) {
  Input in(hex("02000000 00000000 FFFFFF7F"));
  Map map;
  // A frame from before the read must be gone afterwards, even though the read fails.
  map.add_frame("old");
  quern::loom::a3d::read_map(in.stream, map);
  EXPECT_TRUE((in.stream.state() & quern::io::Stream::fail));
  EXPECT_TRUE(map.frames().empty());
}

TEST(Map, ThreeFramesLoadThreeImagesAndSetFrameShowsThem) {
  Map map;
  for (const char* name : {"f0.png", "F1.png", "f2"}) map.add_frame(name);
  Loader loader;
  // A folder name no other test uses keeps the texture cache from answering with an image loaded
  // elsewhere, which would leave paths incomplete.
  map.load_texture(loader, "nowhere-frames", 2);
  ASSERT_EQ(map.frame_images().size(), 3u);
  EXPECT_EQ(loader.paths, (std::vector<std::string>{"nowhere-frames/f0", "nowhere-frames/f1", "nowhere-frames/f2"}));
  // Loading leaves the first frame showing.
  EXPECT_EQ(map.texture(), map.frame_images()[0]);
  map.set_frame(2);
  EXPECT_EQ(map.texture(), map.frame_images()[2]);
  EXPECT_EQ(map.current_frame(), 2);
  // An index the frames do not have shows nothing rather than reading past them.
  map.set_frame(3);
  EXPECT_FALSE(map.texture());
  map.set_frame(-1);
  EXPECT_FALSE(map.texture());
}

// A name without an extension matches on the stem, while one with an extension must match that
// too: "LEAF" and "leaf.PNG" fit "Leaf.png", "leaf.jpg" does not.
TEST(Map, ReplaceTextureIgnoresCaseAndExtensionAndRefusesFrames) {
  Map map;
  map.set_texture_name("Leaf.png");
  auto image = image_of(2, 2);
  EXPECT_TRUE(map.replace_texture("LEAF", image));
  EXPECT_EQ(map.texture(), image);
  // A null image is accepted and clears the texture; the result tells only whether the name
  // matched.
  EXPECT_TRUE(map.replace_texture("leaf.PNG", nullptr));
  EXPECT_FALSE(map.replace_texture("leaf.jpg", image));
  // Still empty, so the refused call did not store its image.
  EXPECT_FALSE(map.texture());
  map.add_frame("leaf");
  // The name fits, but a map with frames takes its texture from them.
  EXPECT_FALSE(map.replace_texture("leaf", image));
}

TEST(Map, SpriteQuadOfUnsizedAndSizedFrames) {
  Map map;
  map.add_frame("sprite");
  map.add_frame("sized");
  map.frames()[1].uv[0] = 0.25f;
  map.frames()[1].uv[1] = 0.5f;
  map.frames()[1].uv[2] = 0.75f;
  map.frames()[1].uv[3] = 1.0f;
  map.frames()[1].size[0] = 10;
  map.frames()[1].size[1] = 6;
  map.frames()[1].position[0] = 100;
  map.frames()[1].position[1] = 50;
  struct FixedLoader : AnimationLoaderBase {
    // The same 64 by 32 image for each frame, which fixes the size the quads are computed from.
    std::shared_ptr<Loom::Image> image = image_of(64, 32);
    std::shared_ptr<Loom::Image> load_image(const std::string&) override { return image; }
  } loader;
  map.load_texture(loader, "nowhere-sprite", 2);

  ChunkVertex v[6];
  ASSERT_TRUE(map.sprite_quad(v));
  // Two triangles sharing the diagonal from bottom left to top right, so vertices 4 and 5 repeat 2
  // and 1. A frame without a size covers the whole image, centred on the origin: 64 / 2 = 32 and
  // 32 / 2 = 16. y points up while v runs down.
  const float expected[6][4] = {{-32, 16, 0, 0}, {32, 16, 1, 0}, {-32, -16, 0, 1},
                                {32, -16, 1, 1}, {-32, -16, 0, 1}, {32, 16, 1, 0}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(v[i].x, expected[i][0]) << i;
    EXPECT_EQ(v[i].y, expected[i][1]) << i;
    EXPECT_EQ(v[i].u, expected[i][2]) << i;
    EXPECT_EQ(v[i].v, expected[i][3]) << i;
    EXPECT_EQ(v[i].second_u, v[i].u);
    EXPECT_EQ(v[i].second_v, v[i].v);
    EXPECT_EQ(v[i].z, 0.0f);
    EXPECT_EQ(v[i].rhw, 1.0f);
    EXPECT_EQ(v[i].color, 0u);
  }

  // Sized: left 95, top 47, right 95 + 0.5 * 64, bottom 47 + 0.5 * 32.
  map.set_frame(1);
  ASSERT_TRUE(map.sprite_quad(v));
  // The position is the centre of the sized frame: 100 - 10 / 2 = 95 and 50 - 6 / 2 = 47. The
  // extent comes from the texture coordinates and the image instead: (0.75 - 0.25) * 64 = 32, so
  // the right edge is 127.
  EXPECT_EQ(v[0].x, 95.0f);
  // y is negated here, so the top at 47 becomes -47 and the bottom at 63 becomes -63.
  EXPECT_EQ(v[0].y, -47.0f);
  EXPECT_EQ(v[3].x, 127.0f);
  EXPECT_EQ(v[3].y, -63.0f);
  EXPECT_EQ(v[0].u, 0.25f);
  EXPECT_EQ(v[3].v, 1.0f);

  map.set_frame(2);
  // No such frame, so no texture and no quad.
  EXPECT_FALSE(map.sprite_quad(v));
}

// Writes real encoded videos into a scratch folder, so that the map finds and opens them as files.
// Each test gets a new folder and loader.
class VideoMap : public ::testing::Test {
 protected:
  void write(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // map opens it.
    std::ofstream(folder.path() + "/" + name, std::ios::binary) << bytes;
  }
  void write_ogv(const std::string& name) {
    const std::vector<uint8_t> bytes = ogv_fixture::encode({{80, 128, 128}, {120, 100, 150}, {160, 128, 128}});
    write(name, std::string(bytes.begin(), bytes.end()));
  }
  void write_ivf(const std::string& name) { write(name, ivf_fixture::encode({{80, 128, 128}, {120, 128, 128}})); }
  int video_controllers(const Map& map) {
    int n = 0;
    // The cast leaves other kinds of controller out of the count; each comparison adds 0 or 1.
    for (const auto& c : map.controllers()) n += dynamic_cast<MapVideoTextureController*>(c.get()) != nullptr;
    return n;
  }

  test_support::ScratchFolder folder{"texmap"};
  Loader loader;
};

// Deleting one file at a time moves the search to its next choice. Each step uses a new map, so
// nothing carries over from the previous load.
TEST_F(VideoMap, OgvIsPreferredOverIvfThenIvfThenTheCachedImage) {
  write_ogv("water.ogv");
  write_ivf("water.ivf");
  Map map;
  map.set_texture_name("water.png");
  map.load_texture(loader, folder.path() + "/", 2);
  EXPECT_EQ(map.video_name(), "water.ogv");
  // The extension goes once a video is found, while video_name keeps the full file name.
  EXPECT_EQ(map.texture_name(), "water");
  EXPECT_TRUE(dynamic_cast<Loom::TheoraVideoImage*>(map.texture().get()));
  // With a video present the image loader is not asked at all.
  EXPECT_TRUE(loader.paths.empty());

  std::filesystem::remove(folder.path() + "/water.ogv");
  Map vp8;
  vp8.set_texture_name("water.png");
  vp8.load_texture(loader, folder.path() + "/", 2);
  EXPECT_EQ(vp8.video_name(), "water.ivf");
  EXPECT_TRUE(dynamic_cast<Loom::VP8VideoImage*>(vp8.texture().get()));

  std::filesystem::remove(folder.path() + "/water.ivf");
  Map plain;
  plain.set_texture_name("water.png");
  plain.load_texture(loader, folder.path() + "/", 2);
  EXPECT_TRUE(plain.video_name().empty());
  // The first request of the whole test, made only after both videos are gone.
  ASSERT_EQ(loader.paths.size(), 1u);
  EXPECT_EQ(plain.texture(), loader.held[0]);
  EXPECT_EQ(video_controllers(plain), 0);
}

TEST_F(VideoMap, LoopVideoPlaysLoopingWithOneRepeatControllerOverItsDuration) {
  // The name ends in _loop, and the video plays looping; "wave" in the next test does not.
  write_ogv("fire_loop.ogv");
  Map map;
  map.set_texture_name("fire_loop.png");
  map.load_texture(loader, folder.path() + "/", 2);
  auto* video = dynamic_cast<Loom::VideoImage*>(map.texture().get());
  ASSERT_TRUE(video);
  EXPECT_EQ(video->GetState(), Loom::VideoImage::kPlayLooping);
  ASSERT_EQ(video_controllers(map), 1);
  const auto& controller = *map.controllers().front();
  EXPECT_EQ(controller.loop_mode(), quern::g::Controller::repeat);
  EXPECT_EQ(controller.range_begin(), 0.0f);
  // The range covers one pass of the video, so repeat starts it again at its end.
  EXPECT_EQ(controller.range_end(), video->GetDuration());
  EXPECT_GT(video->GetDuration(), 0.0f);

  map.load_texture(loader, folder.path() + "/", 2);
  // Loading again must replace the controller, not add a second one beside it.
  EXPECT_EQ(video_controllers(map), 1);

  // The controller hands the animation's time to the (new) video.
  auto* reloaded = dynamic_cast<Loom::VideoImage*>(map.texture().get());
  map.update(0.2f);
  // A controller still tied to the first video would leave the reloaded one's time unchanged.
  EXPECT_FLOAT_EQ(reloaded->GetTime(), 0.2f);
}

TEST_F(VideoMap, PlainVideoClamps) {
  write_ivf("wave.ivf");
  Map map;
  map.set_texture_name("wave");
  map.load_texture(loader, folder.path() + "/", 2);
  // Guards front() below. A video that does not loop still needs its controller to receive the
  // time.
  ASSERT_EQ(video_controllers(map), 1);
  EXPECT_EQ(map.controllers().front()->loop_mode(), quern::g::Controller::clamp);
  EXPECT_NE(dynamic_cast<Loom::VideoImage*>(map.texture().get())->GetState(), Loom::VideoImage::kPlayLooping);
}

}  // namespace
