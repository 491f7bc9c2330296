// Seeds of the entries in game_entries.cpp, made by the project's own writers and fixtures.
#include <fstream>
#include <iterator>
#include <sstream>

#include "framework/shell/pak_store.h"
#include "framework/imagecodecs/image_codecs.h"
#include "framework/shell/crash_report_app.h"
#include "framework/shell/loom_app_base.h"
#include "fuzz/entries.h"
#include "fuzz/game_entries.h"
#include "fuzz/seeds.h"
#include "tests/platform/audio/sound_fixtures.h"
#include "tests/platform/media/ogv_encoder.h"
#include "tools/a3d/description.h"
#include "win32/messages.h"

namespace fuzz {

namespace {

// A file that can't be opened reads as an empty string rather than an error, so a caller can't
// tell it from an empty file.
std::string game_seed_file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Low byte first, whatever the host's byte order: 0x0102 is appended as 02 01 00 00.
void game_seed_le32(std::string* s, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) s->push_back(static_cast<char>(v >> shift));
}

// A 5 by 3 picture whose blue bytes count up, written by the project's writers.
std::string written_picture(bool png) {
  ImageCodecs::Image image;
  uint32_t* bits = image.Allocate(5, 3);
  // The product reaches 0x10B0AEE at i = 14, past the low 24 bits, but bit 24 is already set in
  // the mask, so every pixel stays opaque. Blue climbs from 0 to 0xEE in steps of 0x11 without a
  // carry.
  for (int i = 0; i < 15; ++i) bits[i] = 0xFF000000u | (i * 0x00131711u);
  const std::string path = scratch_folder() + (png ? "/game_seed.png" : "/game_seed.jpg");
  if (!(png ? ImageCodecs::WritePNG(path, image) : ImageCodecs::WriteJPEG(path, image, 90))) return {};
  return game_seed_file_bytes(path);
}

// The same size as a run-length TGA with an identification field, rows from the top.
std::string run_length_tga() {
  // The length is explicit because the header holds zero bytes, which would otherwise end the
  // string early. Its first byte, 3, is the length of the identification field appended next, and
  // octal 12 is type 10, run-length true colour.
  std::string tga("\3\0\12\0\0\0\0\0\0\0\0\0\5\0\3\0\x20\x28", 18);
  tga += "abc";
  // Three runs of five, each row one colour, the last packet raw.
  tga += std::string("\x84\x10\x20\x30\xFF", 5);
  // The top bit of 0x84 marks a run and the low bits hold the count less one, so one 4-byte pixel
  // covers a row of five.
  tga += std::string("\x84\x40\x50\x60\x80", 5);
  // With the top bit clear, 0x04 announces five literal pixels; their alpha goes 0, 40, 80, 120,
  // 160.
  tga += std::string("\x04", 1);
  for (int i = 0; i < 5; ++i) tga += std::string("\x70\x71\x72", 3) + static_cast<char>(i * 40);
  return tga;
}

std::string image_pak_input(int colour_kind, int alpha_kind, bool prefix_alpha, const std::string& colour,
                            const std::string& alpha) {
  // The colour kind fills bits 0-2 and the alpha kind bits 3-5, so each must stay below 8: kinds 3
  // and 2 without the prefix give 0x13.
  std::string input(1, static_cast<char>(colour_kind | (alpha_kind << 3) | (prefix_alpha ? 0x40 : 0)));
  // Only the colour part has a length, 16 bits with the low byte first, so it must stay under
  // 65536 bytes; the alpha part is whatever follows it.
  input += static_cast<char>(colour.size() & 0xFF);
  input += static_cast<char>(colour.size() >> 8);
  return input + colour + alpha;
}

// An animation file and its sound list from a description, behind the length of the first.
std::string a3d_folder_input(const std::string& description) {
  std::istringstream in(description);
  const a3d_build::Description parsed = a3d_build::parse_description(in);
  const std::string a3d = a3d_build::animation_file(parsed);
  std::string input;
  game_seed_le32(&input, static_cast<uint32_t>(a3d.size()));
  // A negative sound version leaves the sound list out, and the input then ends with the
  // animation.
  return input + a3d + (parsed.sound_version >= 0 ? a3d_build::sound_list_file(parsed) : std::string());
}

// Records a short session the way the application records one and writes its demo file.
class SeedDemoApp : public Loom::LoomAppBase {
public:
  std::string Record() {
    mProductVersion = kFuzzDemoVersion;
    mDemoFileName = scratch_folder() + "/game_seed.dmo";
    mDemoMarkers.emplace_back("start", 0);
    mDemoBlocks["registry"] = {1, 2, 3};
    mDemoConfigValues["app/@dt"] = "0.032";
    mRecording = true;
    mUpdateCount = 3;
    MSG msg = {};
    msg.message = WM_MOUSEMOVE;
    // The same MSG serves every message below, so this position stays in lParam for the later ones
    // too.
    msg.lParam = MAKELPARAM(120, 80);
    RecordDemoMessage(msg);
    msg.message = WM_LBUTTONDOWN;
    RecordDemoMessage(msg);
    mUpdateCount = 9;
    msg.message = WM_LBUTTONUP;
    RecordDemoMessage(msg);
    msg.message = WM_KEYDOWN;
    msg.wParam = 'A';
    RecordDemoMessage(msg);
    msg.message = WM_CHAR;
    // This character code doesn't fit in one byte, unlike the 'A' before it.
    msg.wParam = 0x263A;
    RecordDemoMessage(msg);
    msg.message = WM_MOUSEWHEEL;
    // The wheel distance sits in the high word; 120 is one notch.
    msg.wParam = MAKEWPARAM(0, 120);
    RecordDemoMessage(msg);
    mUpdateCount = 40;
    Loom::Buffer buffer;
    buffer.WriteString("fuzz");
    RecordOrReplayBuffer(buffer);
    mUpdateCount = 41;
    WriteDemoFile();
    mRecording = false;
    return game_seed_file_bytes(mDemoFileName);
  }
};

}  // namespace

std::vector<std::string> image_pak_seeds() {
  const std::string png = written_picture(true);
  const std::string jpeg = written_picture(false);
  const std::string tga = run_length_tga();
  return {image_pak_input(2, 0, true, png, tga), image_pak_input(3, 2, false, jpeg, png),
          image_pak_input(0, 0, true, tga, tga)};
}

std::vector<std::string> music_backends_seeds() {
  const std::vector<int16_t> tone = audio_fixtures::sine(4410, 2, 22050, 440.0, 0.5);
  // The selector is built with a count because a plain "\0" literal would convert to an empty
  // string and lose the byte.
  return {std::string(1, '\0') + audio_fixtures::wav16(tone, 2, 22050),
          std::string(1, '\1') + audio_fixtures::ogg(tone, 2, 22050),
          std::string(1, '\2') + audio_fixtures::mp3(tone, 2, 22050), std::string(1, '\3') + audio_fixtures::mod()};
}

std::vector<std::string> theora_video_seeds() {
  const std::vector<ogv_fixture::Colour> frames = {{16, 128, 128}, {235, 128, 128}, {81, 90, 240}};
  ogv_fixture::Options with_audio;
  with_audio.with_audio = true;
  // Theora codes whole 16-pixel blocks, so a 17 by 9 picture occupies a 32 by 16 frame and has to
  // be cropped.
  with_audio.width = 17;
  with_audio.height = 9;
  std::vector<std::string> seeds;
  for (const std::vector<uint8_t>& bytes : {ogv_fixture::encode(frames), ogv_fixture::encode(frames, with_audio)})
    seeds.emplace_back(bytes.begin(), bytes.end());
  return seeds;
}

std::vector<std::string> demo_file_seeds() {
  Loom::LoomAppBase* const current = Loom::CurrentApp;
  Loom::CrashReportApp* const reporting = Loom::GetCrashReportApp();
  std::string recorded;
  {
    SeedDemoApp app;
    recorded = app.Record();
  }
  // Restored only after the inner block has destroyed the recording application, so nothing its
  // constructor or destructor did to these two pointers outlasts the call.
  Loom::CurrentApp = current;
  Loom::SetCrashReportApp(reporting);
  // The application took the process's file interface with it; the other entries need one.
  if (!GetPakStore()) gPakStore = new PakStore;
  return {recorded};
}

std::vector<std::string> a3d_folder_seeds() {
  // The adjacent literals join into one text, so each statement needs its own \n to stay apart
  // from the next.
  return {a3d_folder_input("object bg\nquad 0 0 40 30 sky\ncolour 200 100 50\nalpha 0 1\nalpha 2 0.5\n"
                           "object fg\nquad 10 5 8 8 leaf\ndraw_mode 1\nvisibility 0 1\nvisibility 3 0\n"
                           "sounds 3\nsound hit 0.5\nsound Wind_Loop 0 0 0 0\n"),
          a3d_folder_input("untransformed 1\ncamera cam\nviewport 0 0 64 48\nplace 0 -20 0\n"
                           "object box\nquad -1 -1 2 2 box\nplace 0 0 0\nposition 0 0 0 0\nposition 2 1 0 1\n"
                           "sounds 2\nsound birds 0\n")};
}

std::vector<std::string> http_response_seeds() {
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  // The four responses differ in how the body ends: by a stated length, by chunks (5 and 3 bytes,
  // joining to "helloabc", then the zero chunk), by the end of the input, and by a length again
  // under an error status.
  return {std::string(1, '\x40') + ok + "Content-Length: 5\r\n\r\nhello",
          std::string(1, '\x80') + ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n3\r\nabc\r\n0\r\n\r\n",
          std::string(1, '\x10') + ok + "\r\nuntil the close",
          std::string(1, '\x20') + "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnop"};
}

}  // namespace fuzz
