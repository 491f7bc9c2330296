/*
 * Drives the JPEG 2000 codec as a caller would: loads the module by name, looks up its entries,
 * opens an image from memory or from a named file, decodes it and checks pixels or error codes.
 * The inputs are made on the spot by j2k_fixture::encode, whose lossless output lets samples be
 * compared exactly. Calls run open, query, decode, close, and last_error is read after a failure.
 * Codec must outlive each use of its function pointers, since it frees the module when destroyed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "j2k/j2k_codec.h"
#include "j2k_encoder.h"
#include "platform/media.h"
#include "platform/modules.h"
#include "support/scratch_folder.h"

namespace {

using j2k_fixture::Colour;
using j2k_fixture::Plane;

// The caller's file: bytes read through the seek and read callbacks, as a pak file would be.
struct MemoryFile {
  std::vector<uint8_t> bytes;
  size_t position = 0;
};
int seek_cb(void* handle, int offset) {
  auto* f = static_cast<MemoryFile*>(handle);
  // Held to the end of the data, so that the subtraction in read_cb cannot wrap below zero.
  f->position = std::min<size_t>(static_cast<size_t>(offset), f->bytes.size());
  return 0;
}
int read_cb(void* buffer, int size, void* handle) {
  auto* f = static_cast<MemoryFile*>(handle);
  // Near the end fewer bytes than asked are copied; at the end the result is 0.
  const size_t n = std::min<size_t>(static_cast<size_t>(size), f->bytes.size() - f->position);
  std::memcpy(buffer, f->bytes.data() + f->position, n);
  f->position += n;
  return static_cast<int>(n);
}
// Nothing to release: each MemoryFile is a local of the code that opens it.
void nothing_cb(void*) {}
const j2k::Callbacks kCallbacks{&seek_cb, &read_cb, &nothing_cb};

// The codec as a caller sees it: every entry found by name in the loaded library.
struct Codec {
  // When the module does not load, all the entries stay null and complete() returns false, which
  // stops the test in SetUp.
  Codec() {
    module = LoadLibraryA("j2k-codec.dll");
    if (!module) return;
    get_version = reinterpret_cast<j2k::GetVersionFunc>(GetProcAddress(module, j2k::kGetVersion));
    open_custom = reinterpret_cast<j2k::OpenCustomFunc>(GetProcAddress(module, j2k::kOpenCustom));
    open_file = reinterpret_cast<j2k::OpenFileFunc>(GetProcAddress(module, j2k::kOpenFile));
    close = reinterpret_cast<j2k::CloseFunc>(GetProcAddress(module, j2k::kClose));
    get_info = reinterpret_cast<j2k::GetInfoFunc>(GetProcAddress(module, j2k::kGetInfo));
    get_resolution = reinterpret_cast<j2k::GetResolutionDimensionsFunc>(
        GetProcAddress(module, j2k::kGetResolutionDimensions));
    decode = reinterpret_cast<j2k::DecodeFunc>(GetProcAddress(module, j2k::kDecode));
    last_error = reinterpret_cast<j2k::GetLastErrorFunc>(GetProcAddress(module, j2k::kGetLastError));
    error_text = reinterpret_cast<j2k::GetErrorStrFunc>(GetProcAddress(module, j2k::kGetErrorStr));
  }
  ~Codec() {
    if (module) FreeLibrary(module);
  }
  bool complete() const {
    return get_version && open_custom && open_file && close && get_info && get_resolution && decode && last_error &&
           error_text;
  }
  HMODULE module = nullptr;
  j2k::GetVersionFunc get_version = nullptr;
  j2k::OpenCustomFunc open_custom = nullptr;
  j2k::OpenFileFunc open_file = nullptr;
  j2k::CloseFunc close = nullptr;
  j2k::GetInfoFunc get_info = nullptr;
  j2k::GetResolutionDimensionsFunc get_resolution = nullptr;
  j2k::DecodeFunc decode = nullptr;
  j2k::GetLastErrorFunc last_error = nullptr;
  j2k::GetErrorStrFunc error_text = nullptr;
};

struct Bgra {
  uint8_t b, g, r, a;
  bool operator==(const Bgra& o) const { return b == o.b && g == o.g && r == o.r && a == o.a; }
};
std::ostream& operator<<(std::ostream& os, const Bgra& p) {
  // The int conversions matter: a uint8_t would be streamed as a character.
  return os << "(b" << int(p.b) << " g" << int(p.g) << " r" << int(p.r) << " a" << int(p.a) << ")";
}

// Filler written before decoding, so that bytes the codec should leave alone can be recognised
// afterwards.
constexpr uint8_t kPad = 0xA5;

// Decodes as the image reader does, at a pitch padded by 12 bytes; the padding must survive.
std::vector<Bgra> decode_padded(Codec& codec, const std::vector<uint8_t>& file, int* width, int* height) {
  MemoryFile f{file};
  void* image = codec.open_custom(&f, &kCallbacks);
  EXPECT_NE(image, nullptr) << codec.error_text(codec.last_error());
  if (!image) return {};
  int components = 0;
  EXPECT_EQ(codec.get_info(image, width, height, &components), 0);
  // Level 0 is the full size; it overwrites the values from get_info, and the buffer is sized from
  // it.
  EXPECT_EQ(codec.get_resolution(image, 0, width, height), 0);
  // For a 5 x 3 image the pitch is 5 * 4 + 12 = 32 and the size 96.
  int pitch = *width * 4 + 12;
  int size = pitch * *height;
  std::vector<uint8_t> buffer(static_cast<size_t>(size), kPad);
  unsigned char* p = buffer.data();
  EXPECT_EQ(codec.decode(image, &p, &size, "bpp=4,rl=0", &pitch), 0) << codec.error_text(codec.last_error());
  codec.close(image);
  std::vector<Bgra> pixels;
  for (int y = 0; y < *height; ++y) {
    const uint8_t* row = buffer.data() + y * pitch;
    for (int x = 0; x < *width; ++x) pixels.push_back(Bgra{row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]});
    // For width 5 these are bytes 20 to 31 of each row.
    for (int i = *width * 4; i < pitch; ++i) EXPECT_EQ(row[i], kPad) << "row " << y;
  }
  return pixels;
}

class J2kCodec : public ::testing::Test {
 protected:
  // A fatal check here keeps the test body from calling through a null pointer.
  void SetUp() override { ASSERT_TRUE(codec.complete()); }
  Codec codec;
};

TEST_F(J2kCodec, VersionIsTheOneCallersRequire) { EXPECT_GE(codec.get_version(), 0x120000); }

TEST_F(J2kCodec, RgbAndGreyDecodeExactlyFromCodestreamsAndJp2Files) {
  // 5 x 3, odd on purpose: each sample differs.
  Plane r, g, b, grey;
  // The formulas stay within 8 bits: at i = 14 red is 238, green 73 and grey 231, while blue wraps
  // by the modulo.
  for (int i = 0; i < 15; ++i) {
    r.samples.push_back(i * 17);
    g.samples.push_back(255 - i * 13);
    b.samples.push_back((i * 37) % 256);
    grey.samples.push_back(i * 16 + 7);
  }
  for (bool jp2 : {false, true}) {
    SCOPED_TRACE(jp2 ? "jp2" : "codestream");
    int w = 0, h = 0;
    const auto rgb = decode_padded(codec, j2k_fixture::encode(5, 3, {r, g, b}, Colour::srgb, jp2), &w, &h);
    ASSERT_EQ(w, 5);
    ASSERT_EQ(h, 3);
    ASSERT_EQ(rgb.size(), 15u);
    for (int i = 0; i < 15; ++i) {
      // Output order is B, G, R, A; the source has no alpha plane, so alpha must come out as 255.
      EXPECT_EQ(rgb[i], (Bgra{uint8_t(b.samples[i]), uint8_t(g.samples[i]), uint8_t(r.samples[i]), 255})) << i;
    }
    const auto mono = decode_padded(codec, j2k_fixture::encode(5, 3, {grey}, Colour::grey, jp2), &w, &h);
    ASSERT_EQ(mono.size(), 15u);
    for (int i = 0; i < 15; ++i) {
      const uint8_t v = uint8_t(grey.samples[i]);
      EXPECT_EQ(mono[i], (Bgra{v, v, v, 255})) << i;
    }
  }
}

TEST_F(J2kCodec, SubsampledChromaIsRepeatedAndConvertedFromYCbCr) {
  // 4 x 4 luma, 2 x 2 chroma (4:2:0). The top-left chroma sample is a strong red, the others
  // neutral. Full-range BT.601: Y 76, Cb 85, Cr 255 gives R 76 + 1.402 x 127 = 254.05,
  // G 76 + 0.344136 x 43 - 0.714136 x 127 = 0.10, B 76 - 1.772 x 43 = -0.20.
  Plane y, cb, cr;
  // The condition picks pixels 0, 1, 4 and 5, the 2 x 2 block under the first chroma sample.
  // Elsewhere luma 100 with neutral chroma 128 gives grey 100.
  for (int i = 0; i < 16; ++i) y.samples.push_back(i < 8 && i % 4 < 2 ? 76 : 100);
  cb.dx = cb.dy = cr.dx = cr.dy = 2;
  cb.samples = {85, 128, 128, 128};
  cr.samples = {255, 128, 128, 128};
  for (bool jp2 : {false, true}) {
    SCOPED_TRACE(jp2 ? "jp2 (sYCC)" : "codestream (unspecified, subsampled)");
    int w = 0, h = 0;
    // The bare codestream is encoded with no colour space named, and its subsampled planes must be
    // taken as YCbCr all the same.
    const auto px = decode_padded(codec, j2k_fixture::encode(4, 4, {y, cb, cr}, jp2 ? Colour::sycc : Colour::unspecified, jp2),
                                  &w, &h);
    ASSERT_EQ(px.size(), 16u);
    for (int i = 0; i < 16; ++i) {
      const bool red = i < 8 && i % 4 < 2;
      // The computed values are rounded and held to 0..255: 254.05 becomes 254 and -0.20 becomes
      // 0.
      EXPECT_EQ(px[i], red ? (Bgra{0, 0, 254, 255}) : (Bgra{100, 100, 100, 255})) << i;
    }
  }
}

TEST_F(J2kCodec, ResolutionLevelsHalveTheSizeRoundingUp) {
  Plane grey;
  grey.samples.assign(15, 9);
  MemoryFile f{j2k_fixture::encode(5, 3, {grey}, Colour::grey, false)};
  void* image = codec.open_custom(&f, &kCallbacks);
  ASSERT_NE(image, nullptr);
  int w = 0, h = 0;
  // Halving rounds up: 5 gives 3 and 3 gives 2.
  EXPECT_EQ(codec.get_resolution(image, 1, &w, &h), 0);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  // At level 1 the picture is 3 x 2, with bpp=3 rows of B, G, R.
  int pitch = 9, size = 18;
  std::vector<uint8_t> out(18, kPad);
  unsigned char* p = out.data();
  ASSERT_EQ(codec.decode(image, &p, &size, "bpp=3,rl=1", &pitch), 0);
  // A flat picture stays flat when reduced, so all 18 bytes must be 9; a leftover 0xA5 would mean
  // a byte was not written.
  EXPECT_EQ(out, std::vector<uint8_t>(18, 9));
  codec.close(image);
}

TEST_F(J2kCodec, BadInputReportsErrors) {
  Plane r, g, b;
  for (int i = 0; i < 64; ++i) {
    r.samples.push_back(i * 3);
    g.samples.push_back(i);
    b.samples.push_back(255 - i);
  }
  const auto file = j2k_fixture::encode(8, 8, {r, g, b}, Colour::srgb, true);
  ASSERT_GT(file.size(), 100u);

  // Not JPEG 2000 at all.
  MemoryFile junk{std::vector<uint8_t>(64, 'x')};
  EXPECT_EQ(codec.open_custom(&junk, &kCallbacks), nullptr);
  EXPECT_EQ(codec.last_error(), j2k::kNotJpeg2000);

  // Truncated: the header reads but the data ends early.
  MemoryFile cut{std::vector<uint8_t>(file.begin(), file.end() - 40)};
  void* image = codec.open_custom(&cut, &kCallbacks);
  // The cut may be noticed at opening or only at decoding. Both are accepted, provided the error
  // is kCorruptData.
  if (image) {
    std::vector<uint8_t> out(8 * 8 * 4);
    unsigned char* p = out.data();
    // Exactly enough for 8 x 8 at four bytes, so the failure cannot come from the buffer.
    int size = 256, pitch = 32;
    EXPECT_NE(codec.decode(image, &p, &size, "bpp=4,rl=0", &pitch), 0);
    codec.close(image);
  }
  // Read after close, so closing an image must not reset the error.
  EXPECT_EQ(codec.last_error(), j2k::kCorruptData);
  EXPECT_STRNE(codec.error_text(codec.last_error()), "");

  // A buffer or pitch too small, and an option the codec does not know.
  struct Case {
    int size, pitch;
    const char* options;
    int error;
  };
  // An 8 x 8 picture at four bytes needs a pitch of 32 and 32 * 8 = 256 bytes. The first row is 4
  // bytes short in pitch, the second one byte short in size; the last two have room enough and
  // fail on the option alone.
  const Case cases[] = {
      {256, 28, "bpp=4,rl=0", j2k::kBufferTooSmall},
      {255, 32, "bpp=4,rl=0", j2k::kBufferTooSmall},
      {256, 32, "bpp=2", j2k::kBadOption},
      {256, 32, "quality=4", j2k::kBadOption},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    MemoryFile f{file};
    image = codec.open_custom(&f, &kCallbacks);
    ASSERT_NE(image, nullptr);
    // Larger than any size claimed in the cases, so a codec that ignored the limits would still
    // write inside the vector.
    std::vector<uint8_t> out(512);
    unsigned char* p = out.data();
    int size = c.size, pitch = c.pitch;
    EXPECT_EQ(codec.decode(image, &p, &size, c.options, &pitch), c.error);
    EXPECT_EQ(codec.last_error(), c.error);
    codec.close(image);
  }
}

TEST_F(J2kCodec, FilesOpenByNameThroughThePathRule) {
  test_support::ScratchFolder folder;
  Plane grey;
  grey.samples = {1, 2, 3, 4};
  const auto bytes = j2k_fixture::encode(2, 2, {grey}, Colour::grey, true);
  FILE* f = std::fopen((folder / "Pic.JP2").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  // Differs from the file on disk in case and uses a backslash, so it opens only if the codec
  // resolves names by the platform's path rule.
  void* image = codec.open_file((folder.path() + "\\pic.jp2").c_str());
  ASSERT_NE(image, nullptr);
  int w = 0, h = 0, c = 0;
  EXPECT_EQ(codec.get_info(image, &w, &h, &c), 0);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(c, 1);
  codec.close(image);
  EXPECT_EQ(codec.open_file((folder / "missing.jp2").c_str()), nullptr);
  EXPECT_EQ(codec.last_error(), j2k::kCannotOpenFile);
}

TEST(J2kCodecSwitch, TheModuleCanBeMadeAbsent) {
  ASSERT_TRUE(platform::media::j2k_codec_present());
  platform::media::set_j2k_codec_present(false);
  EXPECT_EQ(LoadLibraryA("j2k-codec.dll"), nullptr);
  // The switch outlives the test, so it must be turned back on for whatever loads the codec next.
  platform::media::set_j2k_codec_present(true);
  HMODULE h = LoadLibraryA("j2k-codec.dll");
  EXPECT_NE(h, nullptr);
  // The name carries the 32-bit stdcall suffix: decode takes five arguments of four bytes, hence
  // @20.
  EXPECT_NE(GetProcAddress(h, "_J2K_Decode@20"), nullptr);
  FreeLibrary(h);
}

}  // namespace
