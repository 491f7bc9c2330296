// The readers the game reaches through its own layers: images by extension with their alpha files
// from a pak, music through both back-ends, Theora video played, demo files replayed, animations
// with their sound lists loaded from a folder and drawn, and HTTP responses from a loopback server.
#include "fuzz/game_entries.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "animation/animation.h"
#include "animation/animation_load.h"
#include "animation/texture_cache.h"
#include "framework/imagecodecs/image_codecs.h"
#include "framework/media/bass_music_interface.h"
#include "framework/media/fmod_music_interface.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/media/theora_video_image.h"
#include "framework/raster/triangle_rasterizer.h"
#include "framework/shell/crash_report_app.h"
#include "framework/shell/http_transfer.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/pak_store.h"
#include "fuzz/entries.h"
#include "platform/testing/audio.h"
#include "q/exception.h"
#include "tests/support/loopback_http.h"
#include "theora/theora_kit.h"
#include "tools/pak/pak_writer.h"

namespace fuzz {

namespace {

std::string game_entry_file(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = scratch_folder() + "/" + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

// Every pixel of a decoded image is readable.
void touch_image_pixels(const ImageCodecs::Image& image) {
  const uint32_t* bits = image.GetBits();
  const size_t count = static_cast<size_t>(image.GetWidth()) * image.GetHeight();
  uint32_t sum = 0;
  for (size_t i = 0; i < count; i += 97) sum += bits[i];
  if (count) sum += bits[count - 1];
  (void)sum;
}

}  // namespace

// Byte 0 picks the colour file's kind (bits 0-2), the alpha file's kind (bits 3-5) and the alpha
// file's name form (bit 6: "_name" in the folder, else "name_"); bytes 1 and 2 give the colour
// file's length; the alpha file is the rest. Both lie in a pak, as the game's images do.
bool image_pak(const uint8_t* data, size_t size) {
  static const bool codec = [] {
    ImageCodecs::LoadJ2KCodec();
    return true;
  }();
  (void)codec;
  if (size < 3) return false;
  static const char* const kinds[] = {".tga", ".gif", ".png", ".jpg", ".webp", ".wep", ".j2k", ".jp2"};
  // Pictures of a billion pixels only measure the decoders: such inputs keep to the readers
  // that fill only what the data reaches.
  const bool large = claims_large_picture(data, size);
  const int colour_kind = large ? (data[0] & 7) % 3 : data[0] & 7;
  const int alpha_kind = large ? ((data[0] >> 3) & 7) % 3 : (data[0] >> 3) & 7;
  const bool prefix_alpha = (data[0] & 0x40) != 0;
  const size_t colour_size = std::min<size_t>(data[1] | (data[2] << 8), size - 3);
  const char* bytes = reinterpret_cast<const char*>(data) + 3;
  const std::string colour_name = std::string("fzimg\\pic") + kinds[colour_kind];
  const std::string alpha_name =
      std::string(prefix_alpha ? "fzimg\\_pic" : "fzimg\\pic_") + kinds[alpha_kind];
  const std::vector<uint8_t> pak = BuildPakImage({{colour_name, {0, 0}, std::string(bytes, colour_size)},
                                                  {alpha_name, {0, 0}, std::string(bytes + colour_size, size - 3 - colour_size)}});
  PakStore own;
  if (!GetPakStore()->RegisterPakFile(game_entry_file("fuzz_images.pak", pak.data(), pak.size()))) return false;
  bool decoded = false;
  for (const std::string& path : {std::string("fzimg/pic") + kinds[colour_kind], std::string("fzimg/pic")}) {
    try {
      std::unique_ptr<ImageCodecs::Image> image(ImageCodecs::LoadImageFile(path, true));
      if (image) {
        touch_image_pixels(*image);
        decoded = true;
      }
    } catch (const std::bad_alloc&) {
    }
  }
  ImageCodecs::ResolveImageFiles("fzimg/pic", true);
  return decoded;
}

// Byte 0 picks the song file's kind; the rest is the file. Loaded, played, faded and mixed
// through both back-ends, as the music player drives them.
bool music_backends(const uint8_t* data, size_t size) {
  if (size < 1) return false;
  static const char* const kinds[] = {".wav", ".ogg", ".mp3", ".mod"};
  const std::string path = game_entry_file(std::string("fuzz_song") + kinds[data[0] & 3], data + 1, size - 1);
  static Loom::BassMusicInterface* const bass = new Loom::BassMusicInterface(reinterpret_cast<HWND>(0x300));
  static Loom::FModMusicInterface* const fmod = new Loom::FModMusicInterface(reinterpret_cast<HWND>(0x300));
  bool loaded = false;
  for (Loom::MusicInterface* music : {static_cast<Loom::MusicInterface*>(bass), static_cast<Loom::MusicInterface*>(fmod)}) {
    if (!music->LoadMusic(1, path)) continue;
    loaded = true;
    music->FadeIn(1, 0, 0.25, false);
    for (int i = 0; i < 3; ++i) {
      music->Update();
      platform::testing::audio::render(2048);
    }
    music->PlayMusic(1, 3, true);
    platform::testing::audio::render(4096);
    music->FadeOut(1, true, 0.5);
    music->Update();
    platform::testing::audio::render(1024);
    music->StopMusic(1);
    music->UnloadMusic(1);
  }
  return loaded;
}

namespace {

// The Theora identification header's frame size in macroblocks, when the bytes hold one.
bool theora_picture_too_large(const uint8_t* data, size_t size) {
  static const char kMark[] = "\x80theora";
  for (size_t i = 0; i + 14 <= size; ++i) {
    if (std::memcmp(data + i, kMark, 7) != 0) continue;
    const uint64_t width = ((data[i + 10] << 8) | data[i + 11]) * 16u;
    const uint64_t height = ((data[i + 12] << 8) | data[i + 13]) * 16u;
    if (width * height > (1u << 20)) return true;
  }
  return false;
}

}  // namespace

// An .ogv file opened as the video texture controller opens it, then played by time, once and
// looping, in colour and as an alpha mask.
bool theora_video(const uint8_t* data, size_t size) {
  // Pictures past a million pixels only measure the allocator.
  if (theora_picture_too_large(data, size)) return false;
  // Decoding on this thread keeps a run repeatable.
  static TheoraVideoManager* const manager =
      TheoraVideoManager::getSingletonPtr() ? TheoraVideoManager::getSingletonPtr() : new TheoraVideoManager(0);
  (void)manager;
  const std::string path = game_entry_file("fuzz.ogv", data, size);
  bool opened = false;
  for (int state : {1, 3}) {
    Loom::TheoraVideoImage image;
    image.SetState(state);
    image.SetAlphaOnly(state == 3);
    image.Open(path);
    if (image.GetDuration() <= 0.0f) continue;
    opened = true;
    image.ApplyState(state);
    for (float t : {0.05f, 0.3f, 0.1f, 0.0f, 2.0f, 1000.0f}) {
      image.SetTime(t);
      image.AdvanceFrames();
    }
  }
  return opened;
}

namespace {

// The application object as far as a demo reaches it: window, screen and shut-down requests are
// only noted.
class FuzzDemoApp : public Loom::LoomAppBase {
public:
  FuzzDemoApp() { mProductVersion = kFuzzDemoVersion; }
  void SwitchScreenMode(bool, bool, bool) override {}
  void Shutdown() override { mShutdown = true; }

  // Opens the demo file and replays it record by record, jumping over the updates between them.
  bool Replay(const std::string& path) {
    mDemoFileName = path;
    mShutdown = false;
    std::string error;
    if (!OpenDemoFile(&error)) return false;
    mPlaying = true;
    mRecording = false;
    mUpdateCount = 0;
    for (int step = 0; step < 20000 && mPlaying && !mShutdown; ++step) {
      ReplayDemoStep();
      // A record waiting for a later update: go straight there.
      mUpdateCount = mDemoHeaderRead && mLastDemoRecordUpdate > mUpdateCount ? mLastDemoRecordUpdate : mUpdateCount + 1;
      if (step % 16 == 0) {
        // What the game's own loop reads from the demo as it goes.
        Loom::Buffer buffer;
        buffer.WriteString("fuzz");
        RecordOrReplayBuffer(buffer);
      }
    }
    mPlaying = false;
    mShutdown = false;
    return true;
  }
};

}  // namespace

const char kFuzzDemoVersion[] = "1.0.fuzz";

bool demo_file(const uint8_t* data, size_t size) {
  // Made once and kept: another entry's application object stays the current one.
  Loom::LoomAppBase* const current = Loom::CurrentApp;
  Loom::CrashReportApp* const reporting = Loom::GetCrashReportApp();
  static FuzzDemoApp* const app = new FuzzDemoApp;
  Loom::CurrentApp = app;
  Loom::SetCrashReportApp(app);
  const bool replayed = app->Replay(game_entry_file("fuzz.dmo", data, size));
  Loom::CurrentApp = current;
  Loom::SetCrashReportApp(reporting);
  return replayed;
}

namespace {

// Every texture name gives one small image, so every object draws.
class FuzzTextureLoader : public quern::loom::a3d::AnimationLoaderBase {
public:
  std::shared_ptr<Loom::Image> load_image(const std::string&) override {
    static const std::shared_ptr<Loom::MemoryImage> image = [] {
      auto made = std::make_shared<Loom::MemoryImage>();
      std::vector<uint32_t> texels(16 * 16);
      for (size_t i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x010307);
      made->SetBits(texels.data(), 16, 16, true);
      return made;
    }();
    return image;
  }
};

}  // namespace

// Bytes 0-3: the animation file's length (little-endian, cut to what is there); the animation
// file, then its sound list. Both go into a folder of their own, are loaded the game's way and
// drawn at a few times on both paths. Nothing may appear outside that folder.
bool a3d_folder(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  if (size < 4) return false;
  static const bool table = [] {
    TriangleRasterizer::InitDrawTable();
    return true;
  }();
  (void)table;
  const size_t a3d_size = std::min<size_t>(data[0] | (data[1] << 8) | (data[2] << 16) | (uint32_t(data[3]) << 24), size - 4);
  const fs::path around = fs::path(scratch_folder()) / "a3d_around";
  const fs::path folder = around / "scene";
  std::error_code ignored;
  fs::remove_all(around, ignored);
  fs::create_directories(folder, ignored);
  std::ofstream((folder / "fz.a3d").string(), std::ios::binary)
      .write(reinterpret_cast<const char*>(data) + 4, static_cast<std::streamsize>(a3d_size));
  std::ofstream((folder / "fz.snd").string(), std::ios::binary)
      .write(reinterpret_cast<const char*>(data) + 4 + a3d_size, static_cast<std::streamsize>(size - 4 - a3d_size));

  bool loaded = false;
  quern::loom::a3d::Animation animation;
  FuzzTextureLoader loader;
  try {
    loaded = quern::loom::a3d::load(animation, (folder / "fz.a3d").string(), 2, loader);
  } catch (const quern::Exception&) {
    // A damaged file leaves the load with the stream's failure.
  }
  if (loaded) {
    Loom::MemoryImage target;
    std::vector<uint32_t> black(64 * 48, 0xFF000000u);
    target.SetBits(black.data(), 64, 48, true);
    Loom::Graphics g(&target);
    for (bool untransformed : {animation.render_untransformed, !animation.render_untransformed}) {
      animation.render_untransformed = untransformed;
      for (float t : {0.0f, 0.5f, 3.0f})
        animation.render(g, quern::math::Matrix4(), t, 255, 200, 100, 255, -1, -1);
    }
  }
  // Names from the sound list never make the loader write above the animation's folder.
  for (const fs::directory_entry& entry : fs::directory_iterator(around, ignored))
    if (entry.path() != folder) std::abort();
  return loaded;
}

// The bytes as an HTTP response from a server on the loopback address, in two pieces split where
// byte 0 says; the transfer must end within a few seconds. Clean when the server's answer is read.
bool http_response(const uint8_t* data, size_t size) {
  if (size < 1) return false;
  const size_t split = 1 + (size - 1) * data[0] / 256;
  const char* bytes = reinterpret_cast<const char*>(data);
  test_support::LoopbackHttpServer server(
      {{std::string(bytes + 1, split - 1)}, {std::string(bytes + split, size - split)}});
  Loom::HTTPTransfer transfer;
  transfer.SendRequest(server.url("/fuzz"), "GET /fuzz HTTP/1.0\r\nHost: fuzz\r\n\r\n");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  while (transfer.busy && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::microseconds(200));
  // A transfer that never ends is a finding: the server has long closed.
  if (transfer.busy) std::abort();
  // The server's answer, whatever its status, is a clean reading.
  const int result = transfer.result;
  return result == Loom::HTTPTransfer::kFinished || result == Loom::HTTPTransfer::kNotFound ||
         result == Loom::HTTPTransfer::kBadStatus;
}

}  // namespace fuzz
