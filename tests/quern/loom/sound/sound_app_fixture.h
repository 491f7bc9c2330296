#pragma once
// A set-up application on the headless display and the virtual clock, with the real sound
// manager and the default music back-end mixing into the null sink, in a scratch current folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "framework/media/dsound_manager.h"
#include "framework/shell/app_fixture.h"
#include "framework/shell/pak_store.h"
#include "platform/audio/sound_fixtures.h"
#include "platform/testing/audio.h"
#include "tools/pak/pak_writer.h"

namespace sound_app_test {

// A mono 16-bit WAV of `samples` silent samples.
inline std::string silent_wav(int samples) {
  const auto le32 = [](uint32_t value) {
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(value >> shift));
    return bytes;
  };
  const uint32_t size = static_cast<uint32_t>(samples * 2);
  return "RIFF" + le32(38 + size) +
         std::string("WAVEfmt \x12\0\0\0\x01\0\x01\0\x22\x56\0\0\x44\xAC\0\0\x02\0\x10\0\x12\0data", 34) +
         le32(size) + std::string(size, '\0');
}

class SoundAppTest : public app_test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    platform::testing::audio::reset();
    app_ = std::make_unique<app_test::TestApp>();
    app_->mStartFolder = cwd_.folder().path();
    configure(*app_);
    app_->SetUpApp();
  }
  void TearDown() override {
    app_.reset();
    platform::testing::audio::reset();
    AppTest::TearDown();
  }
  virtual void configure(app_test::TestApp& app) {}

  Loom::DSoundManager& sounds() { return *app_->GetSoundManager(); }
  Loom::MusicInterface& music() { return *app_->GetMusicInterface(); }
  std::string path(const std::string& name) const { return cwd_.folder() / name; }
  void write(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
    audio_fixtures::write_file(path(name), bytes);
  }
  // An archive in the current folder, registered with the process's pak interface.
  void register_pak(const std::vector<PakSource>& entries) {
    if (!GetPakStore()) store_ = std::make_unique<PakStore>();
    const std::vector<uint8_t> image = BuildPakImage(entries);
    write("test.pak", std::string(image.begin(), image.end()));
    ASSERT_TRUE(GetPakStore()->RegisterPakFile(path("test.pak")));
  }

  app_test::ScratchCurrentFolder cwd_;
  std::unique_ptr<PakStore> store_;
  std::unique_ptr<app_test::TestApp> app_;
};

}  // namespace sound_app_test
