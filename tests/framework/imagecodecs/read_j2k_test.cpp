// JPEG 2000 through the run-time codec module: decoding through the pak file callbacks, and a
// module that is missing, lacks an export or is too old giving null and being freed for good.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "codec_fixtures.h"
#include "framework/imagecodecs/image_codecs.h"
#include "j2k/j2k_codec.h"
#include "platform/media.h"
#include "platform/media/j2k_encoder.h"
#include "platform/modules.h"
#include "support/scratch_folder.h"

namespace {

using ImagePtr = std::unique_ptr<ImageCodecs::Image>;
using j2k_fixture::Colour;
using j2k_fixture::Plane;

using codec_fixture::PixelsOf;

class J2KReader : public ::testing::Test {
 protected:
  void SetUp() override {
    ImageCodecs::FreeJ2KCodec();
    platform::media::set_j2k_codec_present(true);
    Plane grey, alpha;
    for (int i = 0; i < 6; ++i) {
      grey.samples.push_back(i * 40);
      alpha.samples.push_back(255 - i * 50);
    }
    for (bool jp2 : {false, true})
      codec_fixture::WriteFile(folder / (jp2 ? "a.jp2" : "a.j2k"), j2k_fixture::encode(3, 2, {grey, alpha}, Colour::grey, jp2));
  }
  void TearDown() override {
    ImageCodecs::FreeJ2KCodec();
    ImageCodecs::OpaqueJ2KImages = true;
    platform::media::set_j2k_codec_present(true);
  }
  ImagePtr Read(const std::string& name) { return ImagePtr(ImageCodecs::ReadJ2K(folder / name)); }
  static int Loads() { return platform::module_load_count(j2k::kLibraryName); }

  test_support::ScratchFolder folder{"image-j2k"};
};

TEST_F(J2KReader, DecodesCodestreamsAndJp2FilesOpaqueByDefault) {
  ImageCodecs::LoadJ2KCodec();
  EXPECT_EQ(Loads(), 1);
  for (const char* name : {"a.j2k", "a.jp2"}) {
    ImagePtr image = Read(name);
    ASSERT_TRUE(image) << name;
    EXPECT_EQ(image->GetWidth(), 3);
    EXPECT_EQ(image->GetHeight(), 2);
    EXPECT_EQ(PixelsOf(*image), (std::vector<uint32_t>{0xFF000000, 0xFF282828, 0xFF505050, 0xFF787878, 0xFFA0A0A0,
                                                       0xFFC8C8C8}))
        << name;
  }
  // The entry points were looked up on the first read, once.
  platform::remove_module_export(j2k::kLibraryName, j2k::kGetErrorStr);
  EXPECT_TRUE(Read("a.jp2"));
  ImageCodecs::OpaqueJ2KImages = false;
  ImagePtr image = Read("a.j2k");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetBits()[1], 0xCD282828u);
  // The loader reaches it too, by either extension.
  image.reset(ImageCodecs::LoadImageFile(folder / "a", false));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetWidth(), 3);

  EXPECT_FALSE(Read("missing.j2k"));
  codec_fixture::WriteFile(folder / "junk.jp2", {'n', 'o', 't', ' ', 'j', 'p', '2'});
  EXPECT_FALSE(Read("junk.jp2"));
  ImageCodecs::FreeJ2KCodec();
  EXPECT_EQ(Loads(), 0);
  EXPECT_FALSE(Read("a.j2k"));
}

TEST_F(J2KReader, WithoutTheModuleEveryReadGivesNull) {
  platform::media::set_j2k_codec_present(false);
  ImageCodecs::LoadJ2KCodec();
  EXPECT_FALSE(Read("a.j2k"));
  // Registered later, it is still not loaded: only a new load picks it up.
  platform::media::set_j2k_codec_present(true);
  EXPECT_FALSE(Read("a.j2k"));
  ImageCodecs::LoadJ2KCodec();
  EXPECT_TRUE(Read("a.j2k"));
}

int OldVersion() { return 0x11FFFF; }
void* NeverOpened(void*, const j2k::Callbacks*) {
  ADD_FAILURE() << "an unusable module was used";
  return nullptr;
}

TEST_F(J2KReader, AMissingExportOrAnOldVersionFreesTheModuleForGood) {
  struct Case {
    const char* what;
    void (*prepare)();
  };
  const Case cases[] = {
      {"missing export", [] { platform::remove_module_export(j2k::kLibraryName, j2k::kGetErrorStr); }},
      {"old version",
       [] {
         // Every export present, the version just below 1.2.
         std::vector<platform::ModuleExport> exports;
         for (const char* name : {j2k::kOpenFile, j2k::kClose, j2k::kGetInfo, j2k::kGetResolutionDimensions,
                                  j2k::kDecode, j2k::kGetLastError, j2k::kGetErrorStr})
           exports.push_back(platform::module_export(name, &OldVersion));
         exports.push_back(platform::module_export(j2k::kGetVersion, &OldVersion));
         exports.push_back(platform::module_export(j2k::kOpenCustom, &NeverOpened));
         platform::register_module(j2k::kLibraryName, exports);
       }},
  };
  for (const Case& c : cases) {
    platform::media::set_j2k_codec_present(true);
    c.prepare();
    ImageCodecs::LoadJ2KCodec();
    ASSERT_EQ(Loads(), 1) << c.what;
    // A missing file is answered before the module is looked at.
    EXPECT_FALSE(Read("missing.j2k")) << c.what;
    EXPECT_EQ(Loads(), 1) << c.what;
    EXPECT_FALSE(Read("a.j2k")) << c.what;
    EXPECT_EQ(Loads(), 0) << c.what;
    // A sound module in its place changes nothing until the next load.
    platform::media::set_j2k_codec_present(true);
    EXPECT_FALSE(Read("a.j2k")) << c.what;
    ImageCodecs::LoadJ2KCodec();
    EXPECT_TRUE(Read("a.j2k")) << c.what;
    ImageCodecs::FreeJ2KCodec();
  }
}

}  // namespace
