// The animation playback object: its clock and the sound triggers on the null sink through a
// set-up application, the placement chain against matrices worked out by hand, and real pixels
// of mirrored draws and point queries.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "animation/animation_playback.h"
#include "described_animation.h"
#include "framework/media/dsound_manager.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/raster/triangle_rasterizer.h"
#include "framework/shell/random.h"
#include "platform/audio/sound_fixtures.h"
#include "platform/crt.h"
#include "platform/testing/audio.h"
#include "quern/loom/loom_app_fixture.h"
#include "src/quern/loom/named_sounds.h"

namespace {

using quern::loom::a3d::Animation;
using quern::loom::a3d::AnimationRender;
using Vector3f = quern::math::Vector3<float>;

// One second of play time from a keyed named track; looping when asked.
std::shared_ptr<Animation> one_second(bool loop) {
  // Both keys hold the same position; only their times, 0 and 1, matter here.
  auto a = anim_test::described_animation("named n\nposition 0 0 0 0\nposition 1 0 0 0\n", nullptr);
  a->loop = loop;
  return a;
}

// Stays in the test's folder, where the sounds are written.
class PlaybackApp : public app_test::OrderApp {
 public:
  bool OverrideChangeDirectory(const std::string&) override { return true; }
};

// Sounds are attached by hand instead of through a .snd file: add() writes a WAV, loads it and
// puts its id into the animation, and names() reads back what a playback has started.
class PlaybackSounds : public app_test::LoomAppTest {
 protected:
  void SetUp() override {
    LoomAppTest::SetUp();
    platform::testing::audio::reset();
    app_ = std::make_unique<PlaybackApp>();
    app_->SetUpApp();
    // Both generators are seeded because a playback draws from each: the framework's in update(),
    // the C library's in set_time().
    Loom::SeedRandom(7);
    platform::crt::srand(7);
  }
  void TearDown() override {
    app_.reset();
    platform::testing::audio::reset();
    LoomAppTest::TearDown();
  }

  // A sound of that many seconds at 22050 Hz, loaded; silent unless a level is given.
  std::shared_ptr<int> sound_of(const std::string& name, float seconds, int16_t level = 0) {
    const std::string file = cwd_.folder() / (name + ".wav");
    audio_fixtures::write_file(file,
                               audio_fixtures::wav16(std::vector<int16_t>(int(seconds * 22050), level), 1, 22050));
    const int id = quern::loom::load_sound(name, false);
    EXPECT_GE(id, 0) << name;
    return std::make_shared<int>(id);
  }
  // The default of 1.5 seconds outlasts the one-second animation. With a stop of 0 the sound is
  // not cut.
  std::shared_ptr<Animation::SoundInfo> add(Animation& a, const std::string& name, float start, float seconds = 1.5f,
                                            bool looping = false, float stop = 0) {
    auto s = std::make_shared<Animation::SoundInfo>();
    s->name = name;
    s->start = start;
    s->looping = looping;
    s->stop = stop;
    s->ids.push_back(sound_of(name, seconds));
    a.sounds.push_back(s);
    return s;
  }
  // Lists the started sounds in order. The playback refers to them weakly, so an entry whose sound
  // is gone reads "?". Each handle is also expected to be playing, so a call checks more than the
  // names.
  static std::vector<std::string> names(const AnimationRender& r) {
    std::vector<std::string> out;
    for (const auto& p : r.playing_sounds) {
      const auto s = p.sound.lock();
      out.push_back(s ? s->name : "?");
      EXPECT_TRUE(quern::loom::is_sound_playing(p.handle)) << out.back();
    }
    return out;
  }

  Loom::DSoundManager& sounds() { return *app_->GetSoundManager(); }

  std::unique_ptr<PlaybackApp> app_;
};

TEST_F(PlaybackSounds, ALoopingAnimationTriggersInBothWrappedWindows) {
  const auto a = one_second(true);
  add(*a, "late", 0.97f);
  add(*a, "middle", 0.5f);
  add(*a, "early", 0.02f);
  AnimationRender r;
  r.set_animation(a);
  // Keeps the jump below from starting anything. It does not silence update(), which still
  // triggers sounds further down.
  r.sounds_enabled = false;
  r.set_time(0.95f);
  EXPECT_TRUE(r.playing_sounds.empty());
  // Going from 0.95 to 1.05 covers 0.95 to 1 and, after the wrap, 0 to 0.05. "late" at 0.97 and
  // "early" at 0.02 fall inside, "middle" at 0.5 does not.
  r.update(0.1f);
  // The clock is not wrapped with the window. The sum is written out so that the same float
  // addition gives an exactly equal value.
  EXPECT_EQ(r.time(), 0.95f + 0.1f);
  EXPECT_EQ(names(r), (std::vector<std::string>{"late", "early"}));
}

TEST_F(PlaybackSounds, TheLowerBoundFiresTheUpperWaitsAndAStopCutsTheListedSound) {
  const auto a = one_second(false);
  add(*a, "at_zero", 0, 1.5f, false, 0.55f);
  add(*a, "at_half", 0.5f);
  AnimationRender r;
  r.set_animation(a);
  // The window runs from 0 up to but not including 0.5, so "at_zero" starts and "at_half" has to
  // wait.
  r.update(0.5f);
  EXPECT_EQ(names(r), (std::vector<std::string>{"at_zero"}));
  const int first = r.playing_sounds[0].handle;
  // From 0.5 to 0.6: "at_half" starts on the lower bound, and the stop at 0.55 cuts "at_zero".
  r.update(0.1f);
  // The cut sound keeps its entry in the list, so the new one is at index 1.
  ASSERT_EQ(r.playing_sounds.size(), 2u);
  EXPECT_FALSE(quern::loom::is_sound_playing(first));
  EXPECT_TRUE(quern::loom::is_sound_playing(r.playing_sounds[1].handle));
}

TEST_F(PlaybackSounds, ALoopingSoundIsNotStartedAgainWhileListed) {
  const auto a = one_second(true);
  add(*a, "wind", 0.1f, 0.5f, true);
  add(*a, "tick", 0.1f, 0.5f);
  AnimationRender r;
  r.set_animation(a);
  r.update(0.2f);
  // From 0.2 to 1.2 the start at 0.1 comes round again at 1.1. "wind" loops and is still listed,
  // so it is left alone; "tick" gets a second entry.
  r.update(1.0f);
  EXPECT_EQ(names(r), (std::vector<std::string>{"wind", "tick", "tick"}));
  // Without an animation only the clock runs.
  AnimationRender empty;
  empty.update(0.25f);
  EXPECT_EQ(empty.time(), 0.25f);
  // With no animation the play time is 0, and the playback counts as finished.
  EXPECT_TRUE(empty.is_finished());
  EXPECT_EQ(empty.play_time(), 0.0f);
}

TEST_F(PlaybackSounds, SetTimeRestartsOnlyWhatStillPlaysThere) {
  const auto a = one_second(false);
  // "long" covers 1.0 to 2.5 and "short" 1.0 to 1.8, while "later" begins at 2.5. At 2.0 only
  // "long" is in progress.
  add(*a, "long", 1.0f, 1.5f);
  add(*a, "short", 1.0f, 0.8f);
  add(*a, "later", 2.5f, 1.5f);
  AnimationRender r;
  r.set_animation(a);
  r.update(1.2f);
  ASSERT_EQ(r.playing_sounds.size(), 2u);
  const int before = r.playing_sounds[0].handle;
  r.set_time(2.0f);
  // A jump stops the old handle and starts the sound anew, even for one that goes on playing.
  EXPECT_FALSE(quern::loom::is_sound_playing(before));
  EXPECT_EQ(names(r), (std::vector<std::string>{"long"}));
  EXPECT_EQ(r.time(), 2.0f);
  const int restarted = r.playing_sounds[0].handle;
  // With sounds disabled a jump still stops what was playing and starts nothing in its place.
  r.sounds_enabled = false;
  r.set_time(2.0f);
  EXPECT_TRUE(r.playing_sounds.empty());
  EXPECT_FALSE(quern::loom::is_sound_playing(restarted));
}

TEST_F(PlaybackSounds, UpdatesPickAVariantWithTheFrameworksGeneratorAndJumpsWithTheCLibrarys) {
  const auto a = one_second(false);
  // Variant 0 cannot play (no handle), variant 1 can: the handle tells which was picked.
  const auto s = add(*a, "pick", 0.1f);
  s->ids.insert(s->ids.begin(), std::make_shared<int>(-1));
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    Loom::SeededRandomGuard scope;
    Loom::SeedRandom(seed);
    // Takes the draw that the playback is going to make; the same seed is then set again so that
    // update() gets that very number. With two variants an odd draw means the second.
    const bool second = Loom::Rand() % 2 == 1;
    Loom::SeedRandom(seed);
    platform::crt::srand(seed);
    AnimationRender r;
    r.set_animation(a);
    r.update(0.2f);
    // The entry is listed even when the chosen variant could not play; only its handle tells the
    // difference.
    ASSERT_EQ(r.playing_sounds.size(), 1u);
    EXPECT_EQ(r.playing_sounds[0].handle > 0, second) << seed;

    platform::crt::srand(seed);
    const bool jump_second = platform::crt::rand() % 2 == 1;
    platform::crt::srand(seed);
    // The framework's generator gets a different seed, so the jump is not fed the sequence used
    // for the update.
    Loom::SeedRandom(seed + 100);
    r.set_time(0.5f);
    // Variant 0 has no length, so it has ended at 0.5 and is not restarted.
    EXPECT_EQ(r.playing_sounds.size(), jump_second ? 1u : 0u) << seed;
  }
}

// Whether the null sink hears anything now.
bool audible() {
  // One nonzero sample is enough, so silence at the start of a fade can be told from a sound that
  // has risen.
  for (int16_t sample : platform::testing::audio::render(64))
    if (sample != 0) return true;
  return false;
}

TEST_F(PlaybackSounds, FadesRunAtEightThousandthsAnUpdate) {
  const auto a = one_second(false);
  const auto soft = add(*a, "soft", 0);
  soft->fade_in = true;
  // Replaces the silent file from add(): audible() needs samples that are not zero.
  soft->ids[0] = sound_of("soft_loud", 1.5f, 8000);
  // Fades advance with the sound manager's Update(), not with the playback's clock.
  auto fades = [this](int updates) {
    for (int i = 0; i < updates; ++i) sounds().Update();
  };
  // Kept outside the block so the sound can be followed after the playback is destroyed.
  int handle = 0;
  {
    AnimationRender r;
    r.set_animation(a);
    r.update(0.1f);
    ASSERT_EQ(r.playing_sounds.size(), 1u);
    handle = r.playing_sounds[0].handle;
    EXPECT_FALSE(audible());
    // At 0.008 an update, full volume takes 125 updates, so 130 complete the fade.
    fades(130);
    EXPECT_TRUE(audible());
    // A jump starts again from silence too.
    r.set_time(0.2f);
    ASSERT_EQ(r.playing_sounds.size(), 1u);
    EXPECT_FALSE(quern::loom::is_sound_playing(handle));
    handle = r.playing_sounds[0].handle;
    EXPECT_FALSE(audible());
    fades(130);
    EXPECT_TRUE(audible());
  }
  // From full volume down by 0.008 an update: still there after 120, gone after 130.
  fades(120);
  // 120 updates take away 0.96 and leave 0.04; the ten below go past the 125th, where nothing is
  // left.
  EXPECT_TRUE(quern::loom::is_sound_playing(handle));
  fades(10);
  EXPECT_FALSE(quern::loom::is_sound_playing(handle));
}

TEST_F(PlaybackSounds, StoppingEmptiesTheListAndTheDestructorLetsSoundsFade) {
  const auto a = one_second(false);
  add(*a, "hum", 0, 1.5f);
  int handle = 0;
  {
    AnimationRender r;
    r.set_animation(a);
    r.update(0.1f);
    r.stop_sounds(0);
    EXPECT_TRUE(r.playing_sounds.empty());
    // Going back to 0 and updating again lists "hum" once, not twice.
    r.set_time(0);
    r.update(0.1f);
    ASSERT_EQ(r.playing_sounds.size(), 1u);
    handle = r.playing_sounds[0].handle;
  }
  // Fading, not cut.
  EXPECT_TRUE(quern::loom::is_sound_playing(handle));
}

// The point is taken by value because transform_point() changes it in place.
void expect_point(const quern::math::Matrix4& m, Vector3f p, float x, float y) {
  m.transform_point(p);
  EXPECT_NEAR(p.x, x, 1e-4f);
  EXPECT_NEAR(p.y, y, 1e-4f);
}

TEST(PlaybackPlacement, MirrorPivotRotationAndParentsAgainstHandWork) {
  AnimationRender r;
  r.scale = 2;
  r.mirrored = true;
  r.set_position(10, 20);
  quern::math::Matrix4 m;
  r.get_transformation(m);
  // The mirror and the scale turn (1, 1) into (-2, 2); the position then gives 10 - 2 = 8 and 20 +
  // 2 = 22.
  expect_point(m, Vector3f(1, 1, 0), 8, 22);

  AnimationRender turned;
  turned.rotation = 1.5707964f;
  turned.pivot_x = 1;
  turned.set_position(10, 20);
  turned.get_transformation(m);
  // (2, 0) about the pivot (1, 0) a quarter turn is (1, 1), then moved.
  expect_point(m, Vector3f(2, 0, 0), 11, 21);

  // A named point 5 to the right, its y flipped into the drawing space; above it a parent
  // without an animation places by its scale and position alone.
  AnimationRender grandparent;
  grandparent.scale = 3;
  grandparent.set_position(1000, 0);
  AnimationRender parent;
  parent.set_animation(anim_test::described_animation("named hand\nplace 5 0 0\n", nullptr));
  parent.scale = 2;
  parent.set_position(100, 0);
  parent.parent = &grandparent;
  // The grandparent has no animation in which to find this name, so only its scale and position
  // count.
  parent.attach_name = "nothing";
  AnimationRender child;
  child.set_position(1, 1);
  child.parent = &parent;
  child.attach_name = "hand";
  child.get_transformation(m);
  // In x the child's 1 plus the hand's 5 is 6, times 2 plus 100 is 112, times 3 plus 1000 is 1336.
  // In y the child's 1 is flipped to -1, then times 2 and 3 is -6.
  expect_point(m, Vector3f(0, 0, 0), 1336, -6);
}

std::shared_ptr<Loom::MemoryImage> halves() {
  // Left half red, right half blue.
  std::vector<uint32_t> texels(16);
  // i % 4 is the column: 0 and 1 are red, 2 and 3 blue, so a mirrored image differs from a plain
  // one.
  for (int i = 0; i < 16; ++i) texels[i] = (i % 4) < 2 ? 0xFFFF0000u : 0xFF0000FFu;
  auto image = std::make_shared<Loom::MemoryImage>();
  image->SetBits(texels.data(), 4, 4, true);
  return image;
}

TEST(PlaybackPixels, AMirroredDrawIsFlippedAboutItsPosition) {
  // The rasterizer's tables have to exist before the first draw, and no application is set up here
  // to make them.
  TriangleRasterizer::InitDrawTable();
  const auto a = anim_test::described_animation("object a\nquad 0 0 4 4 t\n", halves());
  auto draw = [&](bool mirrored, float x) {
    Loom::MemoryImage dest;
    const std::vector<uint32_t> black(16 * 4, 0xFF000000u);
    dest.SetBits(black.data(), 16, 4, true);
    {
      Loom::Graphics g(&dest);
      g.SetBlendFlag(false);
      // Mirroring reverses the winding of the triangles, so both sides must be drawn.
      g.SetTwoSided(true);
      AnimationRender r;
      r.set_animation(a);
      r.mirrored = mirrored;
      r.set_position(x, 0);
      r.render(g);
    }
    return std::vector<uint32_t>(dest.GetBits(), dest.GetBits() + 16 * 4);
  };
  const std::vector<uint32_t> plain = draw(false, 2), flipped = draw(true, 12);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 16; ++x) {
      // The quad spans [-0.5, 3.5) about its position: the plain one at 2 holds pixels 2 to 5,
      // the flipped one at 12 spans [8.5, 12.5) and holds 9 to 12 in the reverse order.
      const uint32_t expected = (x >= 9 && x <= 12) ? plain[y * 16 + (14 - x)] : 0xFF000000u;
      EXPECT_EQ(flipped[y * 16 + x], expected) << x << "," << y;
    }
  // Columns 2 and 5 of row 1 are the outer pixels of the plain quad. A full channel of 0xFF comes
  // out of the rasterizer as 0xFE.
  EXPECT_EQ(plain[16 + 2], 0xFFFE0000u);
  EXPECT_EQ(plain[16 + 5], 0xFF0000FEu);
}

TEST(PlaybackPixels, GetPixelUndoesOnlyTheMirror) {
  TriangleRasterizer::InitDrawTable();
  AnimationRender r;
  // Without an animation every point reads as 0.
  EXPECT_EQ(r.get_pixel({3, 3}), 0u);
  r.set_animation(anim_test::described_animation("object a\nquad 2 2 4 4 t\n", halves()));
  r.set_position(100, 100);
  r.scale = 3;
  // Position and scale stay: the point is in the animation's own space.
  const uint32_t red = r.get_pixel({2, 3}), blue = r.get_pixel({5, 3});
  EXPECT_GT(red >> 24, 0u);
  EXPECT_GT((red >> 16) & 0xFF, 0xF0u);
  EXPECT_EQ(red & 0xFF, 0u);
  EXPECT_GT(blue & 0xFF, 0xF0u);
  EXPECT_EQ((blue >> 16) & 0xFF, 0u);
  EXPECT_EQ(r.get_pixel({-2, 3}), 0u);
  r.mirrored = true;
  EXPECT_EQ(r.get_pixel({2, 3}), 0u);
  // Mirrored, a point is looked up at its negated x: -2 finds the red from 2 and -5 the blue from
  // 5, while 2 itself now lies outside.
  EXPECT_EQ(r.get_pixel({-2, 3}), red);
  EXPECT_EQ(r.get_pixel({-5, 3}), blue);
}

}  // namespace

namespace {

TEST(PlaybackPixels, TextureOverridesReplaceTheirNamedTexturesWhenDrawn) {
  TriangleRasterizer::InitDrawTable();
  const auto a = anim_test::described_animation("object a\nquad 0 0 2 2 t\nobject b\nquad 2 0 2 2 u\n", halves());
  auto solid = [](uint32_t colour) {
    auto image = std::make_shared<Loom::MemoryImage>();
    const std::vector<uint32_t> texels(4, colour);
    image->SetBits(texels.data(), 2, 2, true);
    return image;
  };
  AnimationRender r;
  r.set_animation(a);
  r.texture_overrides["u"] = solid(0xFF00FF00u);
  // Matches no texture in the animation; its white must not show up anywhere.
  r.texture_overrides["nothing"] = solid(0xFFFFFFFFu);
  Loom::MemoryImage dest;
  const std::vector<uint32_t> black(32, 0xFF000000u);
  dest.SetBits(black.data(), 8, 4, true);
  {
    Loom::Graphics g(&dest);
    g.SetBlendFlag(false);
    r.render(g);
  }
  // "t" keeps the halves (red, then blue); "u" is green.
  const uint32_t* row = dest.GetBits() + 8;
  // Row 1 of an image 8 pixels wide. The four texels across are squeezed into two pixels, leaving
  // one red and one blue.
  EXPECT_EQ(row[0], 0xFFFE0000u);
  EXPECT_EQ(row[1], 0xFF0000FEu);
  EXPECT_EQ(row[2], 0xFF00FE00u);
  EXPECT_EQ(row[3], 0xFF00FE00u);
  // The first pixel past both quads keeps the background.
  EXPECT_EQ(row[4], 0xFF000000u);
}

}  // namespace
