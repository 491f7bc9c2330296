// Animation files and sound lists against hand-typed goldens and the build tool's variants;
// bringing an animation to a time, the camera switch, and the play time.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "anim_test_support.h"
#include "animation/animation.h"
#include "animation/animation_writer.h"
#include "framework/media/memory_image.h"
#include "golden_animations.h"
#include "q/exception.h"
#include "support/scratch_folder.h"
#include "tools/a3d/description.h"

namespace {

using anim_test::hex;
using anim_test::Probe;
using anim_test::word;
using quern::io::Stream;
using quern::loom::a3d::Animation;
using quern::loom::a3d::Camera;
using quern::loom::a3d::Object;

using anim_test::failed;

// Bytes as hex in groups of four, so a difference shows where it lies.
std::string hex_dump(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // A space goes before every fourth byte but not before the first, so the text neither starts
    // nor ends with one.
    if (i && i % 4 == 0) text += ' ';
    // Plain char may be signed. Without the cast a byte from 0x80 up would turn negative and index
    // in front of the digits.
    text += digits[static_cast<unsigned char>(bytes[i]) >> 4];
    text += digits[static_cast<unsigned char>(bytes[i]) & 15];
  }
  return text;
}

std::string golden(const std::string& name) {
  // Looks through the list by name. An unknown name throws, so a misspelt golden fails its test at
  // once instead of giving empty bytes to a reader.
  for (const auto& g : anim_golden::goldens())
    if (name == g.name) return g.bytes;
  throw std::invalid_argument(name);
}

// A line that cannot be parsed throws std::runtime_error with its line number, and the exception
// passes through here to the test.
a3d_build::Description describe(const std::string& text) {
  std::istringstream in(text);
  return a3d_build::parse_description(in);
}

// Reads a whole file (header first) into the animation; false when the stream failed.
bool read_file(const std::string& bytes, Animation& animation, bool sound_list = false) {
  // The header comes before the record and must be read first, or the reader would take its bytes
  // for the version.
  anim_test::Input in(bytes);
  in.stream.read_header();
  if (sound_list)
    quern::loom::a3d::read_sound_list(in.stream, animation);
  else
    quern::loom::a3d::read_animation(in.stream, animation);
  // Both conditions count. A reader that stops early leaves the stream good but bytes behind, and
  // one that reads too far uses up everything but fails.
  return !failed(in.stream) && in.left() == 0;
}

std::shared_ptr<Animation> read_description(const std::string& text) {
  auto animation = std::make_shared<Animation>();
  // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
  // value. After a failure the caller gets the animation as far as it was read.
  EXPECT_TRUE(read_file(a3d_build::animation_file(describe(text)), *animation)) << text;
  return animation;
}

TEST(AnimationFile, TheBuildToolReproducesEveryGoldenByteForByte) {
  for (const auto& g : anim_golden::goldens()) {
    const a3d_build::Description d = describe(g.description);
    // The two kinds of file have their own writers, so the golden says which one made it.
    const std::string written = g.sound_list ? a3d_build::sound_list_file(d) : a3d_build::animation_file(d);
    // Dumps are compared instead of raw bytes, so that a failure prints readable text.
    EXPECT_EQ(hex_dump(written), hex_dump(g.bytes)) << g.name;
  }
}

TEST(AnimationFile, VersionZeroHoldsOnlyObjectsAndKeepsTheDrawingPathAndLoop) {
  // The animation is filled with values first. Reading into a used object has to clear what the
  // file does not carry, and a fresh object could not show that.
  Animation a;
  a.render_untransformed = true;
  a.loop = true;
  a.fog.set_enabled(true);
  a.extra_values[0] = 5;
  a.scene_time = 3;
  a.sounds.push_back(std::make_shared<Animation::SoundInfo>());
  ASSERT_TRUE(read_file(golden("a3d_v0"), a));

  ASSERT_EQ(a.objects.size(), 1u);
  const Object& o = *a.objects[0];
  EXPECT_EQ(o.name(), "bg");
  EXPECT_EQ(o.material().diffuse_map().texture_name(), "sky");
  // A quad is two triangles of three indices each.
  EXPECT_EQ(o.mesh().indices().size(), 6u);
  EXPECT_TRUE(a.named_transformations.empty());
  EXPECT_TRUE(a.cameras.empty());
  EXPECT_FALSE(a.camera_switch);
  EXPECT_FALSE(a.fog.enabled());
  EXPECT_EQ(a.extra_values[0], -1);
  EXPECT_EQ(a.extra_values[1], -1);
  EXPECT_TRUE(a.sounds.empty());
  // Back to the value from before any pose. Had the 3 stayed, a later set_time(3) would count as a
  // repeat and skip its update.
  EXPECT_EQ(a.scene_time, -1.0f);
  // The drawing path and the loop flag are the two values set above that survive, since a version
  // 0 file says nothing about them and the reader leaves them alone.
  EXPECT_TRUE(a.render_untransformed);
  EXPECT_TRUE(a.loop);
}

TEST(AnimationFile, VersionTwoNamesItsOneCameraAndSwitchesToItAtZero) {
  Animation a;
  ASSERT_TRUE(read_file(golden("a3d_v2"), a));
  ASSERT_EQ(a.cameras.size(), 1u);
  // Checked with count before the lookup, because operator[] on a map would add a missing name as
  // an empty entry.
  ASSERT_EQ(a.cameras.count("camera_1"), 1u);
  const Camera& camera = *a.cameras["camera_1"];
  EXPECT_EQ(camera.viewport().right, 800.0f);
  EXPECT_EQ(camera.far_plane(), 1000.0f);
  ASSERT_TRUE(a.camera_switch);
  ASSERT_EQ(a.camera_switch->keys().size(), 1u);
  // The file holds a bare camera, so the reader makes up both the name and a switch with a single
  // key at 0 that points to it.
  EXPECT_EQ(a.camera_switch->keys().begin()->value, "camera_1");
  EXPECT_EQ(a.camera_switch->keys().begin()->time, 0.0f);
  EXPECT_EQ(a.camera_switch->start_time(), 0.0f);
  EXPECT_EQ(a.camera_switch->end_time(), 0.0f);

  // It stays current at every time.
  for (float t : {0.0f, 2.5f, -4.0f, 100.0f}) {
    // One key covers all times: those before it, such as -4, take the first key, and those after
    // it hold the last.
    a.set_time(t);
    EXPECT_EQ(a.current_camera, &camera) << t;
  }

  // Without the camera the bool is 0: no camera and no switch.
  const std::shared_ptr<Animation> bare = read_description("animation 2\n");
  EXPECT_TRUE(bare->cameras.empty());
  EXPECT_FALSE(bare->camera_switch);
}

TEST(AnimationFile, VersionSevenReadsCamerasSwitchDrawingPathExtraValuesAndFog) {
  // A copy of the golden, whose version word is overwritten in each round while the rest stays as
  // it is.
  std::string bytes = golden("a3d_v7");
  for (int32_t version : {7, 9}) {
    // A later version reads as 7.
    bytes.replace(21, 4, word(static_cast<uint32_t>(version)));
    // A fresh animation for each version, so that the second round cannot pass on values left by
    // the first.
    Animation a;
    ASSERT_TRUE(read_file(bytes, a)) << version;
    ASSERT_EQ(a.cameras.count("cam"), 1u);
    ASSERT_TRUE(a.camera_switch);
    EXPECT_EQ(a.camera_switch->keys().begin()->value, "cam");
    EXPECT_TRUE(a.render_untransformed);
    EXPECT_EQ(a.extra_values[0], 3);
    EXPECT_EQ(a.extra_values[1], 4);
    EXPECT_TRUE(a.fog.enabled());
    EXPECT_EQ(a.fog.density(), 0.5f);
    EXPECT_EQ(a.fog.color().ToInt(), 0xFF8040C0u);
    // Reading does not choose a camera. The switch is looked up when a time is set, so until then
    // there is none.
    EXPECT_EQ(a.current_camera, nullptr);
    a.set_time(0);
    EXPECT_EQ(a.current_camera, a.cameras["cam"].get());
  }
}

TEST(AnimationFile, ReadingAgainChoosesTheCameraAgain) {
  Animation a;
  ASSERT_TRUE(read_file(golden("a3d_v7"), a));
  // Makes the camera of the first reading current. The second reading replaces the cameras, so
  // this pointer must not be carried over to them.
  a.set_time(0);
  ASSERT_NE(a.current_camera, nullptr);
  // The switch names the same camera as before the reading: it is looked up anew.
  ASSERT_TRUE(read_file(golden("a3d_v7"), a));
  EXPECT_EQ(a.current_camera, nullptr);
  a.set_time(0);
  EXPECT_EQ(a.current_camera, a.cameras["cam"].get());
}

TEST(AnimationFile, VersionsThreeAndSixWithoutWhatTheyDoNotCarry) {
  // A null switch: cameras, but none ever current.
  const std::shared_ptr<Animation> three = read_description("animation 3\ncamera a\n");
  EXPECT_EQ(three->cameras.size(), 1u);
  EXPECT_FALSE(three->camera_switch);
  // Without a switch nothing picks a camera, even though the animation has one and a time is set.
  three->set_time(1);
  EXPECT_EQ(three->current_camera, nullptr);

  // Extra values, and the fog disabled even when the animation had one.
  auto six = std::make_shared<Animation>();
  // Fog is on beforehand and the description even has a fog line, but a version 6 file does not
  // carry it. The reader must therefore turn the fog off, not leave it as it was.
  six->fog.set_enabled(true);
  ASSERT_TRUE(read_file(a3d_build::animation_file(describe("animation 6\nextra 7 -8\nfog 1 FFFFFFFF\n")), *six));
  EXPECT_EQ(six->extra_values[0], 7);
  EXPECT_EQ(six->extra_values[1], -8);
  EXPECT_FALSE(six->fog.enabled());
}

TEST(AnimationFile, SharedCamerasAndTracksStayShared) {
  Animation written;
  Animation::CameraPtr camera(new Camera);
  // One camera under two names. A writer that stored it twice would give equal cameras on reading,
  // but not the same one.
  written.cameras["a"] = camera;
  written.cameras["b"] = camera;
  std::stringbuf sink(std::ios::out | std::ios::binary);
  quern::io::OStream out(&sink);
  // read_file starts with the header, so one has to be written ahead of the record.
  out.write_header();
  quern::loom::a3d::write_animation(out, written, 7);

  Animation a;
  ASSERT_TRUE(read_file(sink.str(), a));
  ASSERT_EQ(a.cameras.size(), 2u);
  // Addresses are compared, not contents: a change made through one name must show under the
  // other.
  EXPECT_EQ(a.cameras["a"].get(), a.cameras["b"].get());

  const std::shared_ptr<Animation> shared = read_description(
      "object one\nposition 0 0 0 0\nposition 2 4 0 0\nobject two\nshare_transform one\nobject three\n"
      "position 0 1 1 1\n");
  ASSERT_EQ(shared->objects.size(), 3u);
  const auto& track = shared->objects[0]->transform().position_track();
  ASSERT_TRUE(track);
  EXPECT_EQ(track->keys().size(), 2u);
  // The second object has no keys of its own and points to the very track of the first. The third
  // has its own keys and so a track of its own.
  EXPECT_EQ(shared->objects[1]->transform().position_track().get(), track.get());
  EXPECT_NE(shared->objects[2]->transform().position_track().get(), track.get());
}

TEST(AnimationFile, ANameGivenTwiceKeepsTheLaterTransformation) {
  // The record is written by hand, field by field, because the map in an animation cannot hold one
  // name twice and so the normal writer could not produce this file.
  quern::g::TransformationController first, second;
  second.set_position(quern::math::Vector3<float>(5, 6, 7));
  std::stringbuf sink(std::ios::out | std::ios::binary);
  quern::io::OStream out(&sink);
  out.write_header();
  // The order of the writes below is the layout of a version 1 record: version, number of objects,
  // number of named transformations, then name and transformation in pairs.
  const int32_t version = 1, count = 2;
  const uint32_t objects = 0;
  out.write_int32(&version);
  out.write_int32(&objects);
  out.write_int32(&count);
  out.write_string("n");
  first.write(out);
  out.write_string("n");
  second.write(out);
  const std::string bytes = sink.str();
  Animation a;
  ASSERT_TRUE(read_file(bytes, a));
  ASSERT_EQ(a.named_transformations.size(), 1u);
  // 5 comes from the second transformation; the first was written with no position set.
  EXPECT_EQ(a.named_transformations["n"].position().x, 5.0f);
}

TEST(AnimationFile, AnObjectWhoseRecordFailsStaysAndTheStreamsExceptionReachesTheCaller) {
  const std::string whole = golden("a3d_v0");
  // Cuts the last 30 bytes off a file with one object, so the data ends inside that object's
  // record.
  anim_test::Input in(whole.substr(0, whole.size() - 30));
  in.stream.read_header();
  // With these bits set the stream throws when it fails, instead of just noting the failure. The
  // reader has to let that exception through.
  in.stream.set_exceptions(Stream::bad | Stream::fail);
  Animation a;
  EXPECT_THROW(quern::loom::a3d::read_animation(in.stream, a), quern::Exception);
  // The object joins the list before its record is read, so it is still there after the throw,
  // with the empty name it was made with.
  ASSERT_EQ(a.objects.size(), 1u);
  EXPECT_EQ(a.objects[0]->name(), "");

  // A count far beyond the data stops at the first object that does not arrive.
  anim_test::Input huge(anim_golden::header() + hex("00000000 FFFFFFFF"));
  // No exceptions are asked for on this stream, so the reader's loop has to look at the stream's
  // state itself; following the count alone would go on making objects.
  huge.stream.read_header();
  Animation b;
  quern::loom::a3d::read_animation(huge.stream, b);
  EXPECT_TRUE(failed(huge.stream));
  EXPECT_EQ(b.objects.size(), 1u);
}

TEST(BuildTool, WritesTheSoundListOnlyWhenAskedAndNamesTheLineItCannotTake) {
  test_support::ScratchFolder folder("a3d-build");
  // The path is given without an extension. The tool adds .a3d for the animation and .snd for the
  // sound list.
  a3d_build::write_files(describe("object bg\nquad 0 0 2 1 sky\nsounds 3\nsound hit 1\n"), folder / "scene");
  a3d_build::write_files(describe("animation 0\n"), folder / "plain");
  Animation a;
  ASSERT_TRUE(read_file(test_support::ReadWholeFile(folder / "scene.a3d"), a));
  // Read into the same animation as the scene. The check below that the object is still there
  // shows that a sound list leaves the objects alone.
  ASSERT_TRUE(read_file(test_support::ReadWholeFile(folder / "scene.snd"), a, true));
  EXPECT_EQ(a.objects.size(), 1u);
  ASSERT_EQ(a.sounds.size(), 1u);
  EXPECT_EQ(a.sounds[0]->start, 1.0f);
  EXPECT_TRUE(std::filesystem::exists(folder / "plain.a3d"));
  EXPECT_FALSE(std::filesystem::exists(folder / "plain.snd"));

  const struct {
    const char* text;
    const char* message;
  } errors[] = {
      {"# fine\nbogus 1\n", "line 2: unknown command 'bogus'"},
      {"quad 0 0 1 1 sky\n", "line 1: 'quad' needs an object"},
      {"object o\nalpha 1\n", "line 2: wrong number of fields for 'alpha'"},
      {"object o\nalpha x 1\n", "line 2: not a number: 'x'"},
      {"animation 8\n", "line 1: animation versions run from 0 to 7"},
      {"fog 1 FFF\n", "line 1: a fog colour is eight hex digits"},
      {"object o\nshare_transform p\n", "line 2: no earlier object named 'p'"},
  };
  for (const auto& e : errors) {
    try {
      describe(e.text);
      // Reached when describe did not throw, which would otherwise pass unnoticed.
      ADD_FAILURE() << e.text;
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), e.message);
    }
  }
  // The folder named missing does not exist and the tool does not create it, so writing has to
  // fail with an error.
  EXPECT_THROW(a3d_build::write_files(describe(""), folder / "missing/x"), std::runtime_error);
}

TEST(SoundList, EveryVersionIntoEntriesAndTheLoopByte) {
  Animation v0;
  ASSERT_TRUE(read_file(golden("snd_v0"), v0, true));
  ASSERT_EQ(v0.sounds.size(), 3u);
  // In order of start time: 0.5, 1 and 2. The names show that this is not the alphabetical order.
  const char* names[] = {"a", "c", "b"};
  const float starts[] = {0.5f, 1.0f, 2.0f};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(v0.sounds[i]->name, names[i]);
    EXPECT_EQ(v0.sounds[i]->start, starts[i]);
    EXPECT_FALSE(v0.sounds[i]->looping || v0.sounds[i]->fade_in);
  }
  // This list leaves the loop flag off, while the version 1 and version 3 lists below turn it on.
  EXPECT_FALSE(v0.loop);

  Animation v1;
  ASSERT_TRUE(read_file(golden("snd_v1"), v1, true));
  ASSERT_EQ(v1.sounds.size(), 2u);
  EXPECT_EQ(v1.sounds[0]->name, "y");
  EXPECT_EQ(v1.sounds[0]->start, 0.25f);
  EXPECT_EQ(v1.sounds[1]->name, "x");
  EXPECT_EQ(v1.sounds[1]->start, 1.5f);
  EXPECT_TRUE(v1.loop);

  Animation v2;
  ASSERT_TRUE(read_file(golden("snd_v2"), v2, true));
  ASSERT_EQ(v2.sounds.size(), 2u);
  EXPECT_EQ(v2.sounds[0]->name, "wind_loop");
  EXPECT_EQ(v2.sounds[0]->start, 0.5f);
  EXPECT_TRUE(v2.sounds[0]->looping && v2.sounds[0]->fade_in);
  EXPECT_EQ(v2.sounds[0]->stop, 0.0f);
  EXPECT_EQ(v2.sounds[1]->stop, 2.0f);

  Animation v3;
  ASSERT_TRUE(read_file(golden("snd_v3"), v3, true));
  ASSERT_EQ(v3.sounds.size(), 2u);
  const Animation::SoundInfo& tick = *v3.sounds[0];
  EXPECT_EQ(tick.name, "tick");
  EXPECT_EQ(tick.start, 0.0f);
  EXPECT_FALSE(tick.looping || tick.fade_in);
  EXPECT_EQ(tick.stop, 0.0f);
  const Animation::SoundInfo& gong = *v3.sounds[1];
  EXPECT_EQ(gong.start, 2.0f);
  EXPECT_EQ(gong.stop, 3.0f);
  EXPECT_TRUE(gong.looping);
  EXPECT_FALSE(gong.fade_in);
  EXPECT_TRUE(v3.loop);
}

TEST(SoundList, ARepeatedStartKeepsTheFirstAndHugeCountsEndWithTheData) {
  Animation a;
  // Two entries, a and b, with the same start. The first one keeps the place and the second is
  // dropped, yet its bytes are still read, since read_file asks for the data to be used up.
  ASSERT_TRUE(read_file(anim_golden::header() + hex("00000000 02000000 0000803F 01000000 61 0000803F 01000000 62 00"),
                        a, true));
  ASSERT_EQ(a.sounds.size(), 1u);
  EXPECT_EQ(a.sounds[0]->name, "a");

  // Each list announces far more entries than it has bytes for. The reader has to stop when the
  // data runs out and must not keep a half-read entry.
  for (const char* list : {"02000000 FEFFFFFF FFFFFFF0", "03000000 FFFFFF7F", "01000000 FFFFFF7F"}) {
    Animation b;
    EXPECT_FALSE(read_file(anim_golden::header() + hex(list), b, true)) << list;
    EXPECT_TRUE(b.sounds.empty()) << list;
  }
}

// An object that draws: visible, opaque and textured, moving from x 0 at 0 s to x 10 at 2 s.
std::shared_ptr<Object> moving_object(const std::shared_ptr<Animation>& a) {
  // Takes the last object, so the animation must already have at least one. The image needs no
  // contents here; having a texture is enough for the object to count as drawn.
  auto object = a->objects.back();
  auto image = std::make_shared<Loom::MemoryImage>();
  image->Create(4, 4);
  object->material().diffuse_map().set_texture(image);
  return object;
}

TEST(AnimationTime, TheSameTimeTwiceUpdatesOnce) {
  Animation a;
  // This object has no texture and would not draw, yet its controllers are updated all the same.
  // What an undrawn object goes without is its pose, as the next test shows.
  auto object = std::make_shared<Object>();
  boost::shared_ptr<Probe> probe(new Probe);
  object->add_controller(probe);
  a.objects.push_back(object);
  a.set_time(1.5f);
  a.set_time(1.5f);
  // The second call with 1.5 is a repeat and returns without touching the controllers. A different
  // time, below, updates them again.
  EXPECT_EQ(probe->updates, 1);
  EXPECT_EQ(a.scene_time, 1.5f);
  a.set_time(2.0f);
  EXPECT_EQ(probe->updates, 2);
}

TEST(AnimationTime, OnlyVisibleOpaqueTexturedObjectsTakeTheirPose) {
  struct Case {
    const char* what;
    float visibility;
    float alpha;
    bool textured;
    float x;
  };
  const Case cases[] = {{"drawn", 1, 1, true, 5},
                        {"invisible", 0, 1, true, 0},
                        {"transparent", 1, 0, true, 0},
                        {"untextured", 1, 1, false, 0}};
  for (const Case& c : cases) {
    // The track runs from x 0 at 0 s to x 10 at 2 s, so a posed object stands at 5 after 1 s.
    const std::shared_ptr<Animation> a = read_description("object o\nposition 0 0 0 0\nposition 2 10 0 0\n");
    std::shared_ptr<Object> o = c.textured ? moving_object(a) : a->objects.back();
    o->set_visibility(c.visibility);
    o->material().set_alpha(c.alpha);
    a->set_time(1.0f);
    // An object left out keeps the transformation it had, whose x is still 0. The three cases that
    // are not drawn each lack one condition.
    EXPECT_EQ(o->transform().transformation()(3, 0), c.x) << c.what;
  }
}

TEST(AnimationTime, ASwitchKeyNamingAMissingCameraLeavesNoneCurrent) {
  const std::shared_ptr<Animation> a = read_description("camera a\nswitch 0 a\nswitch 1 gone\n");
  // The keys do not blend: from 0 s up to the next key at 1 s the camera stays a.
  a->set_time(0.5f);
  EXPECT_EQ(a->current_camera, a->cameras["a"].get());
  a->set_time(1.5f);
  EXPECT_EQ(a->current_camera, nullptr);
  // The name is kept although no camera carries it, so the state shows what the switch asked for.
  EXPECT_EQ(a->current_camera_name, "gone");
  // Going back in time must look the camera up again and not stay at none.
  a->set_time(0.2f);
  EXPECT_EQ(a->current_camera, a->cameras["a"].get());
}

TEST(PlayTime, TheLatestEndOfTheRangesWithALength) {
  const std::shared_ptr<Animation> two = read_description(
      "object a\nalpha 0 1\nalpha 4 0\nobject b\nvisibility 1 1\nvisibility 6 0\n");
  // The alpha runs from 0 to 4 s and the visibility, on another object, from 1 to 6 s. The larger
  // end wins across objects and kinds of track.
  EXPECT_EQ(two->play_time(), 6.0f);

  // A single key begins and ends at 2 s. Its range has no length, so it does not count and the
  // result is 0, not 2.
  const std::shared_ptr<Animation> still = read_description("object a\nalpha 2 1\n");
  EXPECT_EQ(still->play_time(), 0.0f);

  Animation empty;
  EXPECT_EQ(empty.play_time(), 0.0f);

  // The end, not the length: 2 s to 5 s plays for 5 s.
  EXPECT_EQ(read_description("object a\nposition 2 0 0 0\nposition 5 1 0 0\n")->play_time(), 5.0f);
}

TEST(PlayTime, EveryPlaceAControllerOrTrackCanSitCounts) {
  // Makes a new probe for each call, with a range set by hand, since a probe has no keys to take
  // one from.
  auto range = [](float begin, float end) {
    boost::shared_ptr<Probe> probe(new Probe);
    probe->set_range_begin(begin);
    probe->set_range_end(end);
    return probe;
  };
  using Place = void (*)(Animation&, const boost::shared_ptr<Probe>&);
  // The lambdas capture nothing and so convert to the plain function pointer. Each one hangs the
  // probe on a different part of the animation.
  const struct {
    const char* where;
    Place place;
  } places[] = {
      {"material", [](Animation& a, const auto& p) { a.objects[0]->material().add_controller(p); }},
      {"diffuse map", [](Animation& a, const auto& p) { a.objects[0]->material().diffuse_map().add_controller(p); }},
      {"second map", [](Animation& a, const auto& p) { a.objects[0]->material().second_map().add_controller(p); }},
      {"object", [](Animation& a, const auto& p) { a.objects[0]->add_controller(p); }},
      {"morph", [](Animation& a, const auto& p) { a.objects[0]->morph().add_controller(p); }},
      {"fog", [](Animation& a, const auto& p) { a.fog.add_controller(p); }},
      {"switched camera", [](Animation& a, const auto& p) { a.cameras["b"]->add_controller(p); }},
  };
  for (const auto& place : places) {
    // Built anew for every place, so that a probe from an earlier round cannot supply the result.
    // The last switch key names b, which is the camera the probe goes on.
    const std::shared_ptr<Animation> a =
        read_description("object o\ncamera a\ncamera b\nswitch 0 b\nswitch 1 a\nswitch 2 b\n");
    // The switch itself runs from its first key to its last.
    EXPECT_EQ(a->play_time(), 2.0f) << place.where;
    // The range ends at 7.5, well after the switch's own 2, so the new result can come from
    // nothing but the probe.
    place.place(*a, range(1, 7.5f));
    EXPECT_EQ(a->play_time(), 7.5f) << place.where;
  }

  // A camera the last switch key does not name does not count.
  const std::shared_ptr<Animation> a = read_description("camera a\ncamera b\nswitch 0 b\n");
  // The range of 9 s sits on camera a while the switch ends on b, so it is left out. The switch
  // has one key and hence no length, which leaves 0.
  a->cameras["a"]->add_controller(range(0, 9));
  EXPECT_EQ(a->play_time(), 0.0f);

  // Nor do named transformations and camera transforms without keys; with keys they do.
  EXPECT_EQ(read_description("named n\nposition 1 0 0 0\nposition 3 0 0 0\n")->play_time(), 3.0f);
  // The switch has a single key here as well, so the 4 s come from the position track of the
  // camera it names.
  EXPECT_EQ(read_description("camera c\nposition 0 0 0 0\nposition 4 0 0 0\nswitch 0 c\n")->play_time(), 4.0f);
}

}  // namespace
