// Manifests declare images and fonts by id in groups; the manager keeps the first error with its
// line and file, loads and releases groups by reference count, and shares fonts by path.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "framework/imagecodecs/image_codecs.h"
#include "framework/media/dsound_manager.h"
#include "framework/media/image_font.h"
#include "framework/media/memory_image.h"
#include "framework/media/resource_manager.h"
#include "framework/media/resource_types.h"
#include "framework/media/shared_image_cache.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/recording_services.h"
#include "tests/framework/media/counting_resources.h"
#include "support/scratch_folder.h"

namespace {

// Loads only the names it was given and keeps the base volume and pan it was told.
class NamedSounds : public Loom::DSoundManager {
public:
  // Stands in for a sound device: what the manager asks for is recorded in the maps below and
  // nothing is played.
  NamedSounds() : DSoundManager(nullptr, false) {}
  // Any path containing "missing" fails and leaves no record, so a manifest picks the outcome
  // through the file name it gives.
  bool LoadSound(unsigned int id, const std::string& name) override {
    if (name.find("missing") != std::string::npos) return false;
    loaded[id] = name;
    return true;
  }
  void ReleaseSound(unsigned int id) override { loaded.erase(id); }
  // Records only ids it is called for, so a missing entry tells a test that the manager never set
  // a volume for that sound.
  bool SetDefaultVolume(unsigned int id, double volume) override {
    volumes[id] = volume;
    return true;
  }
  bool SetDefaultPan(unsigned int id, int pan) override {
    pans[id] = pan;
    return true;
  }
  // Counts upward and never hands an id out again, even after ReleaseSound, so ids follow the
  // order in which sounds ask for them.
  int FindFreeSoundId() override { return next++; }

  std::map<unsigned, std::string> loaded;
  std::map<unsigned, double> volumes;
  std::map<unsigned, int> pans;
  int next = 3;
};

// Lets a test put NamedSounds in as the application's sound manager and still reach its records.
class SoundApp : public Loom::LoomAppBase {
public:
  NamedSounds* UseSounds() {
    // The raw pointer is taken before the move because the application becomes the owner; it stays
    // valid only while the application keeps this sound manager.
    auto sounds = std::make_unique<NamedSounds>();
    NamedSounds* raw = sounds.get();
    mSoundManager = std::move(sounds);
    return raw;
  }
};

// Gives each test a manager over an application whose images and fonts come from an in-memory
// shelf. A path not put on the shelf counts as a missing file, so tests stage success or failure
// without real media.
class ResourceManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    app_test::InstallRecordingServices();
    // Must be set before CreateResourceManager, since shelf_ gets its value only when this factory
    // runs. The lambda captures the fixture, so it must not be called once the fixture is gone.
    Loom::GetAppServiceFactories().makersResourceManager = [this] {
      auto shelf = std::make_unique<media_test::CountingResources>();
      // Non-owning: the caller of the factory takes the shelf, and the fixture keeps this pointer
      // to fill it and read its lookup counts.
      shelf_ = shelf.get();
      return shelf;
    };
    app_ = std::make_unique<SoundApp>();
    app_->CreateResourceManager();
    app_->mPurgeImageBits = false;
    manager_ = std::make_unique<Loom::ResourceManager>(app_.get());
  }
  void TearDown() override {
    // The manager was built on a raw pointer to the application, so it goes first; the services go
    // last because the application was created on top of them.
    manager_.reset();
    app_.reset();
    app_test::RemoveServices();
  }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = folder_ / name;
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned. Binary mode keeps the line ends exactly as written.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // The body goes inside the root element, starting on line 2.
  bool Parse(const std::string& body, std::string* path = nullptr) {
    const std::string file = Write("resources.xml", "<ResourceManifest>\n" + body + "</ResourceManifest>\n");
    // Filled in before parsing, so a test that expects failure can still build the error text that
    // names the file.
    if (path) *path = file;
    return manager_->ParseManifestFile(file);
  }
  // The name must match the path the manager will ask for, default prefix included. The shelf
  // shares ownership, so the returned pointer lasts as long as the shelf keeps its entry.
  Loom::MemoryImage* AddImage(const std::string& name) {
    auto image = std::make_shared<Loom::MemoryImage>(app_.get());
    shelf_->images[name] = image;
    return image.get();
  }
  // Gives null for an unknown id. Tests that dereference the result directly rely on the manifest
  // having declared that id.
  Loom::ResourceManager::ImageRes* ImageRecord(const std::string& id) {
    auto it = manager_->GetImages().find(id);
    return it == manager_->GetImages().end() ? nullptr : static_cast<Loom::ResourceManager::ImageRes*>(it->second);
  }

  test_support::ScratchFolder folder_;
  media_test::CountingResources* shelf_ = nullptr;
  std::unique_ptr<SoundApp> app_;
  std::unique_ptr<Loom::ResourceManager> manager_;
};

TEST_F(ResourceManagerTest, ManifestErrorsCarryTheirLineAndFile) {
  struct Case {
    const char* body;
    std::string text;
    int line;
  };
  const Case cases[] = {
      {"<Resources id=\"g\">\n<Image path=\"a.png\"/>\n<Image path=\"b/a.png\"/>\n</Resources>\n",
       "Resource already defined.", 4},
      {"<Resources id=\"g\">\n<Image id=\"x\"/>\n</Resources>\n", "No path specified.", 3},
      {"<Resources>\n</Resources>\n", "No id specified.", 2},
      {"<Stuff id=\"g\">\n</Stuff>\n", "Invalid Section 'Stuff'", 2},
      {"<Resources id=\"g\">\n<Widget path=\"a\"/>\n</Resources>\n", "Invalid Section 'Widget'", 3},
      {"<Resources id=\"g\">\n<Image path=\"a.png\" anim=\"bounce\"/>\n</Resources>\n", "Invalid animation type.", 3},
      {"<Resources id=\"g\">\n<Font path=\"!sys:Arial\"/>\n</Resources>\n", "SysFont needs point size", 3},
      {"<Resources id=\"g\">\n<Font path=\"!sys:Arial\" size=\"0\"/>\n</Resources>\n", "SysFont needs point size", 3},
      {"<Resources id=\"g\">\n<Image path=\"a.png\">\n<Image path=\"b.png\"/>\n</Image>\n</Resources>\n",
       "Unexpected element found.", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // A manager that has failed once keeps its first error, so each case needs a new one.
    manager_ = std::make_unique<Loom::ResourceManager>(app_.get());
    std::string path;
    EXPECT_FALSE(Parse(c.body, &path));
    EXPECT_EQ(manager_->GetErrorText(), c.text + " on Line " + std::to_string(c.line) + " in File '" + path + "'");
  }

  manager_ = std::make_unique<Loom::ResourceManager>(app_.get());
  EXPECT_FALSE(manager_->ParseManifestFile(folder_ / "missing.xml"));
  // rfind with position 0 compares only the start of the text, so whatever follows the path is
  // left open.
  EXPECT_EQ(manager_->GetErrorText().rfind("Resource file not found: " + (folder_ / "missing.xml"), 0), 0u);
}

// A wrong root tag is reported but does not stop the reading: the group inside is still declared,
// and its image gets the id "a" from a.png.
TEST_F(ResourceManagerTest, WrongRootStillReadsTheGroupsButFails) {
  const std::string file = Write("bad.xml", "<Manifest>\n<Resources id=\"g\">\n<Image path=\"a.png\"/>\n</Resources>\n");
  EXPECT_FALSE(manager_->ParseManifestFile(file));
  EXPECT_EQ(manager_->GetErrorText().rfind("Expecting ResourceManifest tag", 0), 0u);
  EXPECT_NE(ImageRecord("a"), nullptr);
}

TEST_F(ResourceManagerTest, AnimationTypesAndCels) {
  ASSERT_TRUE(Parse("<Resources id=\"g\">\n"
                    "<Image id=\"loop\" path=\"a.png\" anim=\"LOOP\" rows=\"2\" cols=\"5\" framedelay=\"7\"/>\n"
                    "<Image id=\"still\" path=\"b.png\" alphacolor=\"ff00ff\" noalpha=\"\"/>\n"
                    "<Image id=\"mapped\" path=\"c.png\" anim=\"once\" cols=\"3\" framemap=\"2, 1,0\"/>\n"
                    "</Resources>\n"))
      << manager_->GetErrorText();
  const Loom::CelAnimation& loop = ImageRecord("loop")->mAnimation;
  EXPECT_EQ(loop.mAnimationType, Loom::CelAnimation::kLoop);
  // The cel count is the 5 columns, not rows times columns (10), and the total time follows from
  // it: 5 cels x 7 = 35.
  EXPECT_EQ(loop.mCelCount, 5);
  EXPECT_EQ(loop.mFrameDelay, 7);
  EXPECT_EQ(loop.mTotalTime, 35);
  // The spaces in "2, 1,0" are uneven on purpose of the check: the list must parse the same with
  // or without them.
  EXPECT_EQ(ImageRecord("mapped")->mAnimation.mFrameMap, (std::vector<int>{2, 1, 0}));
  auto* still = ImageRecord("still");
  EXPECT_EQ(still->mAnimation.mAnimationType, Loom::CelAnimation::kNone);
  // The attribute is read as hexadecimal without a prefix, and no alpha byte is added on top.
  EXPECT_EQ(still->mAlphaColor, 0xFF00FFu);
  EXPECT_FALSE(still->mAutoFindAlpha);

  // The image takes its own copy of the animation and the cel layout.
  Loom::MemoryImage* image = AddImage("a.png");
  // Every image of the group has to be on the shelf, or LoadGroup would fail before the copied
  // animation could be checked.
  AddImage("b.png");
  AddImage("c.png");
  ASSERT_TRUE(manager_->LoadGroup("g")) << manager_->GetErrorText();
  ASSERT_NE(image->mCelAnimation, nullptr);
  EXPECT_EQ(image->mCelAnimation->mCelCount, 5);
  EXPECT_EQ(image->mCelRows, 2);
  EXPECT_EQ(image->mCelColumns, 5);
}

// SetDefaults appears only in group "one", yet its path and id prefixes also apply to group "two".
TEST_F(ResourceManagerTest, DefaultsPrefixPathsAndIdsForLaterGroups) {
  ASSERT_TRUE(Parse("<Resources id=\"one\">\n<SetDefaults path=\"gfx/\" idprefix=\"IMG_\"/>\n"
                    "<Image path=\"a.png\"/>\n<Image path=\"!program\" id=\"p\"/>\n</Resources>\n"
                    "<Resources id=\"two\">\n<Image path=\"sub\\b.png\"/>\n</Resources>\n"));
  ASSERT_NE(ImageRecord("IMG_a"), nullptr);
  EXPECT_EQ(ImageRecord("IMG_a")->mPath, "gfx/a.png");
  EXPECT_EQ(ImageRecord("IMG_a")->mGroup, "one");
  // The id prefix applies to a program image, but the path prefix does not.
  EXPECT_EQ(ImageRecord("IMG_p")->mPath, "!program");
  EXPECT_TRUE(ImageRecord("IMG_p")->mFromProgram);
  ASSERT_NE(ImageRecord("IMG_b"), nullptr);
  // The prefix is simply put in front and the backslash is kept, while the id is still cut after
  // it: "sub\b.png" gives "b", hence IMG_b.
  EXPECT_EQ(ImageRecord("IMG_b")->mPath, "gfx/sub\\b.png");
  // Group "one" declares two images yet counts 1, whereas the count on the next line covers the
  // images of both groups.
  EXPECT_EQ(manager_->CountGroupEntries("one"), 1);
  EXPECT_EQ(manager_->CountGroupEntries(""), 3);

  // A program image is never loaded, so asking for it throws.
  AddImage("gfx/a.png");
  // Succeeds although the shelf holds nothing for the program image, and finds the group although
  // its name is in another case.
  EXPECT_TRUE(manager_->LoadGroup("ONE"));
  EXPECT_THROW(manager_->GetImageOrThrow("IMG_p"), Loom::ResourceManagerException);
}

// Loads and releases are counted per group: two loads need two releases before the images are let
// go, and group names match in any case.
TEST_F(ResourceManagerTest, GroupsStayLoadedUntilReleasedAsOftenAsBegun) {
  ASSERT_TRUE(Parse("<Resources id=\"Menu\">\n<Image id=\"a\" path=\"a.png\"/>\n</Resources>\n"));
  AddImage("a.png");
  EXPECT_FALSE(manager_->IsGroupLoaded("menu"));
  ASSERT_TRUE(manager_->LoadGroup("Menu"));
  ASSERT_TRUE(manager_->LoadGroup("Menu"));
  // The second load only raises the count; the shelf was asked for the file once.
  EXPECT_EQ(shelf_->lookups["a.png"], 1);
  EXPECT_TRUE(manager_->IsGroupLoaded("MENU"));
  EXPECT_NE(manager_->GetImageOrThrow("a"), nullptr);

  manager_->ReleaseGroup("Menu");
  EXPECT_TRUE(manager_->IsGroupLoaded("Menu"));
  EXPECT_NE(manager_->FindImage("a"), nullptr);
  manager_->ReleaseGroup("Menu");
  EXPECT_FALSE(manager_->IsGroupLoaded("Menu"));
  // FindImage reports only what is loaded now, while FetchImage below loads the record if it has
  // to.
  EXPECT_EQ(manager_->FindImage("a"), nullptr);

  // Released records load again on demand.
  EXPECT_NE(manager_->FetchImage("a"), nullptr);
  // The count going from 1 to 2 shows that the release really dropped the image from the record
  // and that the fetch went back to the shelf.
  EXPECT_EQ(shelf_->lookups["a.png"], 2);
}

TEST_F(ResourceManagerTest, MissingObjectsFailTheLoadAndTheGetters) {
  ASSERT_TRUE(Parse("<Resources id=\"g\">\n<Image id=\"a\" path=\"a.png\"/>\n</Resources>\n"));
  // Nothing was put on the shelf, so the declared image cannot be found.
  EXPECT_FALSE(manager_->LoadGroup("g"));
  EXPECT_EQ(manager_->GetErrorText(), "Failed to load image: a.png");
  EXPECT_EQ(manager_->FetchImage("a"), nullptr);
  // An undeclared id gives null just as a failed load does, so callers cannot tell the two apart
  // from the result.
  EXPECT_EQ(manager_->FetchImage("nothing"), nullptr);

  // The first error stays in what the getter throws.
  try {
    // "f" is not declared either, but the error kept from the image load takes the place of a
    // message about the font.
    manager_->GetFontOrThrow("f");
    FAIL();
  } catch (const Loom::ResourceManagerException& e) {
    EXPECT_EQ(e.mText, "Failed to load image: a.png");
  }
  // Called for its side effect: starting a group load clears the kept error, so the next getter
  // throws its own message.
  manager_->LoadGroup("other");
  try {
    manager_->GetSoundOrThrow("s");
    FAIL();
  } catch (const Loom::ResourceManagerException& e) {
    EXPECT_EQ(e.mText, "Sound resource not found: s");
  }
}

TEST_F(ResourceManagerTest, AFailedParseStaysFailedUntilAGroupLoad) {
  EXPECT_FALSE(Parse("<Resources>\n</Resources>\n"));
  const std::string valid = Write("valid.xml", "<ResourceManifest>\n<Resources id=\"g\">\n</Resources>\n</ResourceManifest>\n");
  // The file is well formed; the call fails only because the error from the first parse is still
  // held. The new manager at the end of the test reads the same file without trouble.
  EXPECT_FALSE(manager_->ParseManifestFile(valid));
  EXPECT_EQ(manager_->GetErrorText().rfind("No id specified.", 0), 0u);
  EXPECT_TRUE(manager_->LoadGroup("g"));
  EXPECT_EQ(manager_->GetErrorText(), "");
  manager_ = std::make_unique<Loom::ResourceManager>(app_.get());
  EXPECT_TRUE(manager_->ParseManifestFile(valid));
}

// Paths that differ only in case and slash direction name the same font. A reference is looked up
// by id, not by file name, so "TITLE" finds nothing: that font's ids are "one" and "two".
TEST_F(ResourceManagerTest, FontsShareByPathAndByReference) {
  ASSERT_TRUE(Parse("<Resources id=\"g\">\n"
                    "<Font id=\"one\" path=\"Fonts\\Title.txt\"/>\n"
                    "<Font id=\"two\" path=\"fonts/title.TXT\" tags=\"big, red\"/>\n"
                    "<Font id=\"alias\" path=\"!ref:one\"/>\n"
                    "<Font id=\"lost\" path=\"!ref:TITLE\"/>\n"
                    "</Resources>\n"));
  auto font = std::make_shared<Loom::ImageFont>(new Loom::MemoryImage(app_.get()));
  shelf_->fonts["Fonts\\Title.txt"] = font;

  // One bad reference fails the whole load, yet the fonts that did resolve stay available.
  EXPECT_FALSE(manager_->LoadGroup("g"));
  EXPECT_EQ(manager_->GetErrorText(), "Ref font not found: TITLE");
  EXPECT_EQ(manager_->FindFont("one"), font);
  EXPECT_EQ(manager_->FindFont("two"), font);
  EXPECT_EQ(manager_->FindFont("alias"), font);
  EXPECT_EQ(manager_->FindFont("lost"), nullptr);
  // The map has one entry per name asked for, so the second spelling of the path never reached the
  // shelf.
  EXPECT_EQ(shelf_->lookups.size(), 1u);
  EXPECT_EQ(manager_->GetFontOrThrow("two"), font);
}

TEST_F(ResourceManagerTest, SoundsTakeFreeIdsWithTheirVolumeAndPan) {
  // The manager already exists from SetUp, so it has to find the sound manager through the
  // application when it loads, not when it is built.
  NamedSounds* sounds = app_->UseSounds();
  ASSERT_TRUE(Parse("<Resources id=\"g\">\n<Sound path=\"click.ogg\" volume=\"0.25\" pan=\"-30\"/>\n"
                    "<Sound id=\"plain\" path=\"plain.ogg\"/>\n</Resources>\n"
                    "<Resources id=\"h\">\n<Sound id=\"gone\" path=\"missing.ogg\"/>\n</Resources>\n"));
  ASSERT_TRUE(manager_->LoadGroup("g")) << manager_->GetErrorText();
  EXPECT_EQ(manager_->GetSoundOrThrow("click"), 3);
  EXPECT_EQ(manager_->GetSoundOrThrow("plain"), 4);
  // Only id 3 appears, because "plain" has no volume or pan in the manifest and none is set for
  // it. 0.25 is exact in binary, so comparing the maps for equality is sound.
  EXPECT_EQ(sounds->volumes, (std::map<unsigned, double>{{3, 0.25}}));
  EXPECT_EQ(sounds->pans, (std::map<unsigned, int>{{3, -30}}));
  manager_->ReleaseGroup("g");
  EXPECT_TRUE(sounds->loaded.empty());
  // A released sound loses its id, so the getter throws instead of returning a stale number.
  EXPECT_THROW(manager_->GetSoundOrThrow("click"), Loom::ResourceManagerException);

  EXPECT_FALSE(manager_->LoadGroup("h"));
  EXPECT_EQ(manager_->GetErrorText(), "Failed to load sound: missing.ogg");
}

// Through the makers' resource layer: image files become memory images, missing ones fail.
TEST(ResourceManagerFiles, LoadsImagesThroughTheResourceLayer) {
  app_test::InstallRecordingServices();
  Loom::GetAppServiceFactories().makersResourceManager = [] { return std::make_unique<Loom::MakersResourceManager>(); };
  // Declared outside the inner block, so the files stay until the manager and the application are
  // gone.
  test_support::ScratchFolder folder;
  {
    Loom::LoomAppBase app;
    app.CreateResourceManager();
    app.RegisterResourceLoaders();
    ImageCodecs::Image picture;
    uint32_t* bits = picture.Allocate(6, 2);
    // 6 x 2 = 12 pixels, all the same opaque colour.
    for (int i = 0; i < 12; ++i) bits[i] = 0xFF102030;
    ASSERT_TRUE(ImageCodecs::WritePNG(folder / "a.png", picture));
    // Written with CRLF line ends. The folder set as default path in group "g" carries over to
    // "h", which is why the error for b.png names its full path.
    std::ofstream(folder / "res.xml", std::ios::binary)
        << "<ResourceManifest>\r\n<Resources id=\"g\">\r\n<SetDefaults path=\"" << folder.path()
        << "\"/>\r\n<Image path=\"a.png\" cols=\"3\"/>\r\n</Resources>\r\n<Resources id=\"h\">\r\n"
        << "<Image path=\"b.png\"/>\r\n</Resources>\r\n</ResourceManifest>\r\n";
    Loom::ResourceManager manager(&app);
    ASSERT_TRUE(manager.ParseManifestFile(folder / "res.xml")) << manager.GetErrorText();
    ASSERT_TRUE(manager.LoadGroup("g")) << manager.GetErrorText();
    // With 3 columns declared, the width of 6 makes each cel 2 pixels wide.
    std::shared_ptr<Loom::Image> image = manager.GetImageOrThrow("a");
    EXPECT_EQ(image->GetWidth(), 6);
    EXPECT_EQ(image->mCelColumns, 3);
    EXPECT_FALSE(manager.LoadGroup("h"));
    EXPECT_EQ(manager.GetErrorText(), "Failed to load image: " + (folder / "b.png"));
  }
  // The cache outlives this test, so it is emptied once the block above has let go of its images
  // and before the services are removed.
  Loom::SharedImageCache::Get().Clear();
  app_test::RemoveServices();
}

}  // namespace
