// Loading animations from files written by the build tool, on disk and inside a pak: the texture
// folder, the sound list beside the file with the variant files of every entry, the missing,
// damaged and changed files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "animation/animation_load.h"
#include "framework/media/image.h"
#include "framework/media/dsound_manager.h"
#include "framework/shell/pak_ifstream.h"
#include "framework/shell/pak_store.h"
#include "platform/audio/sound_fixtures.h"
#include "platform/testing/audio.h"
#include "q/io/failure.h"
#include "q/scope_profiler.h"
#include "quern/loom/loom_app_fixture.h"
#include "quern/profile_tree.h"
#include "quern/quern_test_support.h"
#include "tests/animation/a3d_files.h"
#include "tools/pak/pak_writer.h"

namespace {

using quern::loom::a3d::Animation;

// The application as the game makes it, in the test's folder.
class LoadingApp : public app_test::OrderApp {
 public:
  // MP3 sounds are decoded by the FMOD music back-end.
  LoadingApp() { mFModMusic = true; }
  // Reports the change as done without making it, so the relative paths below keep pointing into
  // the test's folder.
  bool OverrideChangeDirectory(const std::string&) override { return true; }
};

// Notes every image asked for and hands out the ones it was given.
class RecordingLoader : public quern::loom::a3d::AnimationLoaderBase {
 public:
  std::shared_ptr<Loom::Image> load_image(const std::string& path) override {
    // Noted before the lookup, so a test also sees the requests that end in null.
    asked.push_back(path);
    const auto found = images.find(path);
    return found == images.end() ? nullptr : found->second;
  }
  std::vector<std::string> asked;
  std::map<std::string, std::shared_ptr<Loom::Image>> images;
};

// Silent 16-bit mono: a sample takes two bytes, so wav(3) shows up as 6 in length_bytes().
std::string wav(int samples) { return audio_fixtures::wav16(std::vector<int16_t>(samples, 0), 1, 22050); }

// Whether the process holds a descriptor on a file whose path ends with the name.
bool holds_file(const std::string& name) {
  const std::filesystem::path descriptors("/proc/self/fd");
  for (const auto& entry : std::filesystem::directory_iterator(descriptors)) {
    std::error_code error;
    // A descriptor can vanish between the listing and this call; the error code lets the loop skip
    // it instead of throwing.
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    // Only the tail is compared, and the length is checked first so the subtraction cannot wrap.
    // With its leading slash "/cut.a3d" matches that file in any folder, but not "uncut.a3d".
    if (!error && target.size() >= name.size() && target.compare(target.size() - name.size(), name.size(), name) == 0)
      return true;
  }
  return false;
}

// Runs the application over a freshly reset audio platform in the test's own folder. The write
// helpers turn a name into a full path under that folder, while the load calls use the same name
// relative to it.
class AnimationLoadTest : public app_test::LoomAppTest {
 protected:
  void SetUp() override {
    LoomAppTest::SetUp();
    platform::testing::audio::reset();
    app_ = std::make_unique<LoadingApp>();
    app_->SetUpApp();
  }
  // Undoes SetUp in reverse: the application goes before the pak store and the audio platform that
  // it may have been using.
  void TearDown() override {
    app_.reset();
    store_.reset();
    platform::testing::audio::reset();
    LoomAppTest::TearDown();
  }

  std::string path(const std::string& name) const { return cwd_.folder() / name; }
  // Missing parent folders are made first, so a test can name a file at any depth.
  void write(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
    audio_fixtures::write_file(path(name), bytes);
  }
  // The base carries no extension; the .a3d is always written, the .snd beside it only when the
  // description lists sounds.
  void write_animation(const std::string& description, const std::string& base) {
    std::filesystem::create_directories(std::filesystem::path(path(base)).parent_path());
    anim_test::write_animation(description, path(base));
  }
  std::string read(const std::string& name) { return quern_test::read_bytes(path(name)); }
  // Builds a pak from the entries, writes it to disk and registers it by path. The store is
  // reached through GetPakStore() whether it was there already or is made here. A failed assertion
  // leaves only this helper, and the calling test goes on.
  void register_pak(const std::vector<PakSource>& entries) {
    // The application may have published the process's interface already.
    if (!GetPakStore()) store_ = std::make_unique<PakStore>();
    const std::vector<uint8_t> image = BuildPakImage(entries);
    write("test.pak", std::string(image.begin(), image.end()));
    ASSERT_TRUE(GetPakStore()->RegisterPakFile(path("test.pak")));
  }
  Loom::DSoundManager& sounds() { return *app_->GetSoundManager(); }
  int length_bytes(const std::shared_ptr<int>& id) { return sounds().GetSoundLengthBytes(*id); }

  std::unique_ptr<LoadingApp> app_;
  std::unique_ptr<PakStore> store_;
};

// Four entries: "hit" with numbered variants, "boom" with only its plain file, "Wind_Loop" stored
// as neither looping nor fading, and "ghost" without any file.
constexpr char kScene[] =
    "object bg\nquad 0 0 4 4 sky\nsounds 3\n"
    "sound hit 0.5\nsound boom 1\nsound Wind_Loop 0 0 0 0\nsound ghost 2\n";

// What one entry of a loaded sound list should look like.
struct SoundCase {
  const char* name;
  std::vector<int> lengths;  // bytes of the sounds found, in order
  // One flag covers looping and fade_in, which are expected to agree. For Wind_Loop both come out
  // set although the description stores zeros.
  bool looping_and_fading;
};

// Compares the loaded sounds with the cases in order. The length function is passed in because the
// sound manager belongs to the fixture, out of reach of a free function. The sizes are asserted
// first, so the index below stays in range for both lists.
void expect_sounds(const Animation& animation, const std::vector<SoundCase>& cases,
                   const std::function<int(const std::shared_ptr<int>&)>& length) {
  ASSERT_EQ(animation.sounds.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Animation::SoundInfo& sound = *animation.sounds[i];
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(sound.name, cases[i].name);
    EXPECT_EQ(sound.looping, cases[i].looping_and_fading);
    EXPECT_EQ(sound.fade_in, cases[i].looping_and_fading);
    std::vector<int> lengths;
    for (const std::shared_ptr<int>& id : sound.ids) {
      // Fatal, so the helper returns before a null id is dereferenced.
      ASSERT_NE(id, nullptr);
      EXPECT_GE(*id, 0);
      lengths.push_back(length(id));
    }
    EXPECT_EQ(lengths, cases[i].lengths);
  }
}

TEST_F(AnimationLoadTest, EveryEntryOfTheSoundListFindsItsVariantFilesBesideTheAnimation) {
  write_animation(kScene, "data/anims/scene");
  // The numbering runs 0, 1, 3: the search takes hit_0 and hit_1 and stops at the absent hit_2.
  write("data/anims/hit_0.wav", wav(3));
  write("data/anims/hit_1.ogg", audio_fixtures::ogg(std::vector<int16_t>(400, 0), 1, 22050));
  write("data/anims/hit_3.wav", wav(9));  // after the gap: never found
  write("data/anims/boom.mp3", audio_fixtures::mp3(std::vector<int16_t>(1152, 0), 1, 22050));
  write("data/anims/Wind_Loop.wav", wav(5));

  const std::shared_ptr<Animation> scene = quern::loom::a3d::load_animation("data/anims/scene.a3d", 2);
  ASSERT_NE(scene, nullptr);
  // The decoded size of a compressed file is not known in advance, so it is read back and only
  // required to be positive. With at(), a variant that was not found throws instead of reading
  // past the end.
  const int ogg_bytes = length_bytes(scene->sounds[0]->ids.at(1));
  const int mp3_bytes = length_bytes(scene->sounds[1]->ids.at(0));
  EXPECT_GT(ogg_bytes, 0);
  EXPECT_GT(mp3_bytes, 0);
  // hit_0 has 3 samples and gives 6 bytes, Wind_Loop has 5 and gives 10. The 18 bytes of hit_3
  // must not appear.
  expect_sounds(*scene,
                {{"hit", {6, ogg_bytes}, false}, {"boom", {mp3_bytes}, false}, {"Wind_Loop", {10}, true},
                 {"ghost", {}, false}},
                [this](const std::shared_ptr<int>& id) { return length_bytes(id); });
  EXPECT_FLOAT_EQ(scene->sounds[0]->start, 0.5f);

  // The entry without a file left the silent placeholder under its plain name, which the sound
  // manager loads from now on.
  EXPECT_EQ(read("data/anims/ghost.wav").size(), 50u);
  EXPECT_FALSE(std::filesystem::exists(path("data/anims/ghost_0.wav")));
  // Asked for with backslashes and no extension, the name still leads to the placeholder checked
  // above.
  EXPECT_GE(sounds().LoadSoundByName("data\\anims\\ghost"), 0);
}

// Names that hold a NUL byte, are empty, or leave the animation's folder are refused with a log
// line: the search for their variants ends at once, and no placeholder lands outside the folder.
TEST_F(AnimationLoadTest, SoundNamesThatLeaveTheFolderOrHoldNoNameAreRefused) {
  // Eight entries with ordinary names; the first seven are renamed below, and "hit" stays as the
  // valid one that must still load.
  std::istringstream in("object bg\nquad 0 0 4 4 sky\nsounds 3\nsound a 0\nsound b 0\nsound c 0\nsound d 0\n"
                        "sound e 0\nsound f 0\nsound g 0\nsound hit 0\n");
  a3d_build::Description description = a3d_build::parse_description(in);
  // The explicit length of 4 keeps the NUL in the string; as plain literals the first two would
  // shrink to "" and "hit". "voices/../../deep" goes one folder down and two up, so it ends
  // outside although it does not start with dots.
  const std::vector<std::string> refused = {std::string("\0hit", 4), std::string("hit\0", 4), "",
                                            "../up", "voices/../../deep", "/abs", "C:drive"};
  for (size_t i = 0; i < refused.size(); ++i) description.animation->sounds[i]->name = refused[i];
  // Both files are built from the changed description, since the fixture's write_animation() takes
  // only text and would parse the old names again.
  write("data/anims/scene.a3d", a3d_build::animation_file(description));
  write("data/anims/scene.snd", a3d_build::sound_list_file(description));
  // Serves the valid entry, and would also be found by a NUL name if the NUL were dropped or ended
  // the name.
  write("data/anims/hit_0.wav", wav(3));
  write("data/up_0.wav", wav(3));  // what "../up" would find

  std::shared_ptr<Animation> scene;
  const std::string log = quern_test::main_log_text_of([&] { scene = quern::loom::a3d::load_animation("data/anims/scene.a3d", 2); });
  ASSERT_NE(scene, nullptr);
  // Each refused name is refused before any search, and no search ran into its variant limit.
  size_t refusals = 0;
  // Each search resumes one character after the last match, so every refusal line is counted once.
  for (size_t at = log.find("\" refused: "); at != std::string::npos; at = log.find("\" refused: ", at + 1)) ++refusals;
  EXPECT_EQ(refusals, refused.size()) << log;
  EXPECT_EQ(log.find("variants; the rest are not looked for"), std::string::npos) << log;
  // A refused entry stays in the list without ids, so the positions still match those in refused
  // and the valid entry is the last of eight.
  ASSERT_EQ(scene->sounds.size(), refused.size() + 1);
  for (size_t i = 0; i < refused.size(); ++i) EXPECT_TRUE(scene->sounds[i]->ids.empty()) << i;
  EXPECT_EQ(scene->sounds.back()->ids.size(), 1u);
  EXPECT_NE(log.find("sound \"../up\" refused"), std::string::npos) << log;
  // The NUL is expected as a question mark in the log.
  EXPECT_NE(log.find("sound \"?hit\" refused"), std::string::npos) << log;

  // The only files are the ones written here; nothing appeared above the animation's folder.
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(cwd_.folder().path()))
    if (entry.is_regular_file() && entry.path().extension() == ".wav")
      files.push_back(std::filesystem::relative(entry.path(), cwd_.folder().path()).string());
  // Directory iteration has no defined order, so the names are sorted before they are compared.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"data/anims/hit_0.wav", "data/up_0.wav"}));
  // An absolute name would put its placeholder outside the folder walked above, so it is looked
  // for separately.
  EXPECT_FALSE(std::filesystem::exists("/abs.wav"));
}

TEST_F(AnimationLoadTest, AnAnimationInsideAPakFindsItsSoundsAndTexturesThere) {
  // The two files are made in memory only, so that nothing but the pak can supply them.
  const std::string a3d = anim_test::animation_bytes(kScene);
  std::istringstream in(kScene);
  const std::string snd = a3d_build::sound_list_file(a3d_build::parse_description(in));
  // The entries are named with backslashes while the load below asks with forward slashes; both
  // must meet at the same entry.
  register_pak({{"packed\\scene.a3d", {0, 0}, a3d},
                {"packed\\scene.snd", {0, 0}, snd},
                {"packed\\hit_0.wav", {0, 0}, wav(4)},
                {"packed\\hit_1.wav", {0, 0}, wav(2)},
                {"packed\\boom.wav", {0, 0}, wav(7)},
                {"packed\\Wind_Loop_0.wav", {0, 0}, wav(6)}});
  // With no such folder on disk, whatever the load finds came from the pak.
  ASSERT_FALSE(std::filesystem::exists(path("packed")));

  RecordingLoader loader;
  Animation scene;
  ASSERT_TRUE(quern::loom::a3d::load(scene, "packed/scene.a3d", 2, loader));
  EXPECT_EQ(loader.asked, std::vector<std::string>{"packed/sky"});
  // Two bytes a sample again: 4 and 2 samples give 8 and 4, 7 give 14, 6 give 12. Here Wind_Loop
  // is found through its numbered file rather than a plain one.
  expect_sounds(scene,
                {{"hit", {8, 4}, false}, {"boom", {14}, false}, {"Wind_Loop", {12}, true}, {"ghost", {}, false}},
                [this](const std::shared_ptr<int>& id) { return length_bytes(id); });
}

// fixtures/bell.scene, turned into its two files by a3d_build when the tests were built.
TEST_F(AnimationLoadTest, ADescriptionBuiltAtBuildTimeLoadsWithItsSoundList) {
  for (const char* extension : {".a3d", ".snd"})
    write(std::string("data/anims/bell") + extension,
          quern_test::read_bytes(std::string(FH_A3D_BUILT_DIR) + "/bell" + extension));
  // Five samples, hence the 10 bytes expected for "ring" below.
  write("data/anims/ring.wav", wav(5));

  RecordingLoader loader;
  Animation bell;
  ASSERT_TRUE(quern::loom::a3d::load(bell, "data/anims/bell.a3d", 0, loader));
  EXPECT_EQ(loader.asked, std::vector<std::string>{"data/anims/bell"});
  // The object's name, the loop flag, the two seconds and the sound's start at 0.5 come from the
  // built description, so a change to bell.scene has to be followed here.
  ASSERT_EQ(bell.objects.size(), 1u);
  EXPECT_EQ(bell.objects[0]->name(), "bell");
  EXPECT_TRUE(bell.loop);
  EXPECT_FLOAT_EQ(bell.play_time(), 2.0f);
  expect_sounds(bell, {{"ring", {10}, false}}, [this](const std::shared_ptr<int>& id) { return length_bytes(id); });
  EXPECT_FLOAT_EQ(bell.sounds[0]->start, 0.5f);
}

TEST_F(AnimationLoadTest, TexturesComeFromTheAnimationsFolderWithTheGivenMessageMode) {
  // Two animations share the name "tree" in different folders and use different textures, so the
  // requests show which folder was taken.
  write_animation("object a\nquad 0 0 4 4 Sky.png\nobject b\nquad 0 0 4 4 sea\n", "data/anims/tree");
  write_animation("object a\nquad 0 0 4 4 bark\n", "tree");
  auto sky = std::make_shared<Loom::Image>();

  RecordingLoader loader;
  // Only the sky is provided; the sea stays missing and has to be reported in mode 0.
  loader.images["data/anims/sky"] = sky;
  Animation tree;
  std::string log = quern_test::main_log_text_of([&] {
    // Gives the profile a parent of a known name, under which the texture step is looked up
    // afterwards.
    quern::ScopeProfiler scope("texture load test");
    EXPECT_TRUE(quern::loom::a3d::load(tree, "data\\anims\\tree.a3d", 0, loader));
  });
  EXPECT_TRUE(quern_test::profiled_under("texture load test", "Animation::load_textures"));
  // "Sky.png" is asked for in lower case, without its extension and behind the animation's folder,
  // whose backslashes have become slashes. The requests follow the order of the objects.
  EXPECT_EQ(loader.asked, (std::vector<std::string>{"data/anims/sky", "data/anims/sea"}));
  EXPECT_EQ(tree.objects.at(0)->material().diffuse_map().texture(), sky);
  EXPECT_NE(log.find("File :data/anims/sea not found!"), std::string::npos) << log;

  // Without a folder the names stand alone; mode 2 says nothing.
  loader.asked.clear();
  // Loads into the animation that is already filled, which must take over the new content.
  log = quern_test::main_log_text_of([&] { EXPECT_TRUE(quern::loom::a3d::load(tree, "tree.a3d", 2, loader)); });
  EXPECT_EQ(loader.asked, std::vector<std::string>{"bark"});
  EXPECT_EQ(log.find("not found"), std::string::npos) << log;
  EXPECT_TRUE(tree.sounds.empty());
}

TEST_F(AnimationLoadTest, MissingFilesAndAMissingSoundListAreNoFailure) {
  // Without a "sounds" line no .snd is written, so the "loop 1" of this description never reaches
  // the loaded animation.
  write_animation("loop 1\nobject a\nquad 0 0 4 4 none\n", "data/plain");
  Animation plain;
  // Set by hand, to show that a load without a sound list leaves the flag as it was.
  plain.loop = true;
  RecordingLoader loader;
  EXPECT_TRUE(quern::loom::a3d::load(plain, "data/plain.a3d", 2, loader));
  EXPECT_EQ(plain.objects.size(), 1u);
  EXPECT_TRUE(plain.sounds.empty());
  // The loop flag lives in the sound list.
  EXPECT_TRUE(plain.loop);

  Animation missing;
  // A missing file is reported by load() as false and by load_animation() as null, with or without
  // a loader passed in.
  EXPECT_FALSE(quern::loom::a3d::load(missing, "data/none.a3d", 2, loader));
  EXPECT_EQ(quern::loom::a3d::load_animation("data/none.a3d", 2), nullptr);
  EXPECT_EQ(quern::loom::a3d::load_animation("data/none.a3d", 2, loader), nullptr);
  // A folder exists but cannot be opened as a file.
  std::filesystem::create_directories(path("data/folder.a3d"));
  EXPECT_FALSE(quern::loom::a3d::load(missing, "data/folder.a3d", 2, loader));
}

TEST_F(AnimationLoadTest, ADamagedFileThrowsTheStreamsFailureAndClosesIt) {
  const std::string whole = anim_test::animation_bytes("object a\nquad 0 0 4 4 sky\n");
  // Five bytes short, so the read of the animation itself runs out of data.
  write("data/cut.a3d", whole.substr(0, whole.size() - 5));
  write_animation("object a\nquad 0 0 4 4 sky\nsounds 3\nsound hit 0\n", "data/cut_list");
  const std::string list = read("data/cut_list.snd");
  // Here the animation is whole and only its sound list is cut, so the failure comes from the
  // second file.
  write("data/cut_list.snd", list.substr(0, list.size() - 3));

  {
    // Shows that holds_file() does see an open animation; otherwise the checks after the throw
    // could pass without proving anything. The stream closes at the end of the block.
    quern::loom::PakIFStream open_one("data/cut.a3d");
    ASSERT_TRUE(holds_file("/cut.a3d"));
  }
  RecordingLoader loader;
  for (const char* name : {"data/cut.a3d", "data/cut_list.a3d"}) {
    SCOPED_TRACE(name);
    Animation animation;
    EXPECT_THROW(quern::loom::a3d::load(animation, name, 2, loader), quern::io::Failure);
    EXPECT_FALSE(holds_file("/cut.a3d"));
    EXPECT_FALSE(holds_file("/cut_list.snd"));
  }
}

TEST_F(AnimationLoadTest, AReloadReplacesTheContentForEveryHolderAndDropsTheRenderChunks) {
  write_animation("object first\nquad 0 0 4 4 sky\n", "data/tree");
  RecordingLoader loader;
  loader.images["data/sky"] = std::make_shared<Loom::Image>();
  loader.images["data/sky"]->mWidth = loader.images["data/sky"]->mHeight = 4;
  const std::shared_ptr<Animation> tree = quern::loom::a3d::load_animation("data/tree.a3d", 2, loader);
  ASSERT_NE(tree, nullptr);
  // A second owner of the same object. The reload works in place, so this holder must see the new
  // content without being given a new pointer.
  const std::shared_ptr<Animation> holder = tree;
  // Fills both chunk lists; the assertions below make sure there is something for the reload to
  // drop.
  tree->get_render_chunks(0.5f);
  tree->get_render_chunks_ut(0.5f, quern::math::Matrix4());
  ASSERT_FALSE(tree->render_chunks.empty());
  ASSERT_FALSE(tree->render_chunks_ut.empty());

  // The loop flag is stored in the sound list, so the "sounds" line is needed for "loop 1" to
  // arrive.
  write_animation("object second\nquad 0 0 4 4 sea\nobject third\nquad 0 0 4 4 sea\nsounds 3\nloop 1\n",
                  "data/tree");
  ASSERT_TRUE(quern::loom::a3d::reload(*tree, "data/tree.a3d", 2));
  ASSERT_EQ(holder->objects.size(), 2u);
  EXPECT_EQ(holder->objects[0]->name(), "second");
  EXPECT_TRUE(holder->loop);
  EXPECT_TRUE(holder->render_chunks.empty());
  EXPECT_TRUE(holder->render_chunks_ut.empty());
  // The remembered times return to -1 along with the chunks, instead of staying at the 0.5 asked
  // for above.
  EXPECT_EQ(holder->chunks_time, -1.0f);
  EXPECT_EQ(holder->scene_time, -1.0f);

  // With the file gone the reload returns false and keeps the two objects from the last successful
  // one.
  std::filesystem::remove(path("data/tree.a3d"));
  EXPECT_FALSE(quern::loom::a3d::reload(*tree, "data/tree.a3d", 2));
  EXPECT_EQ(holder->objects.size(), 2u);
}

TEST_F(AnimationLoadTest, AnImageIsOfferedToEveryDiffuseMapOfItsName) {
  write_animation("object a\nquad 0 0 4 4 sky\nobject b\nquad 0 0 4 4 sea\nobject c\nquad 0 0 4 4 Sky.png\n",
                  "scene");
  // The loader has no images, so every diffuse map starts without a texture and the load still
  // succeeds.
  RecordingLoader loader;
  Animation scene;
  ASSERT_TRUE(quern::loom::a3d::load(scene, "scene.a3d", 2, loader));
  auto image = std::make_shared<Loom::Image>();
  {
    quern::ScopeProfiler scope("texture offer test");
    // Case and extension do not count: "SKY" reaches both "sky" and "Sky.png", but not "sea".
    EXPECT_TRUE(scene.set_texture("SKY", image));
  }
  EXPECT_TRUE(quern_test::profiled_under("texture offer test", "Animation::set_texture()"));
  EXPECT_EQ(scene.objects[0]->material().diffuse_map().texture(), image);
  EXPECT_EQ(scene.objects[1]->material().diffuse_map().texture(), nullptr);
  EXPECT_EQ(scene.objects[2]->material().diffuse_map().texture(), image);
  // False tells the caller that no map uses the name.
  EXPECT_FALSE(scene.set_texture("cloud", image));

  // The list names the shared image once; the size counts the animation and each object.
  EXPECT_EQ(quern::loom::a3d::textures(scene), std::vector<std::shared_ptr<Loom::Image>>{image});
  size_t size = sizeof(Animation);
  for (const Animation::ObjectPtr& object : scene.objects) size += object->memory_size();
  EXPECT_EQ(scene.memory_size(), size);
}

}  // namespace
