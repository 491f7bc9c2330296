// Golden scenes of the span-fill routines: every entry of the untextured, plain textured and
// tinted textured kinds in every format group, called directly (the unreachable ones too), must
// equal the independent reference and the digest in golden/manifest.txt; whole clipped strips
// equal the reference's fans. FH_UPDATE_GOLDENS=1 rewrites the manifest's lines of the entries
// drawn; a failure leaves the drawn picture and its difference from the reference as PNG files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/d3d9/png_file.h"
#include "q/crypt/md5.h"
#include "raster_fixture.h"
#include "reference.h"
#include "framework/raster/span_routines.h"

namespace raster_test {
namespace {

using raster_reference::Format;

constexpr int kSide = 32;
constexpr int kPad = 3;  // pixels past each row that no routine may touch
constexpr int kTexture = 8;

std::vector<uint32_t> SceneTexture() {
  static const uint32_t alphas[8] = {0, 8, 9, 128, 239, 240, 241, 255};
  std::vector<uint32_t> texels(kTexture * kTexture);
  for (int y = 0; y < kTexture; ++y) {
    for (int x = 0; x < kTexture; ++x) {
      const uint32_t rgb = uint32_t(x * 36) << 16 | uint32_t(y * 36) << 8 | uint32_t(255 - (x + y) * 16);
      texels[y * kTexture + x] = alphas[(x + 3 * y) % 8] << 24 | rgb;
    }
  }
  return texels;
}

// Destination quadrants with alphas 0, 1, 128 and 255 under a colour ramp.
std::vector<uint8_t> SceneDestination(Format format, int pitch) {
  static const uint32_t alphas[4] = {0, 1, 128, 255};
  std::vector<uint8_t> bytes(size_t(pitch) * kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < pitch / raster_reference::PixelSize(format); ++x) {
      const uint32_t argb = alphas[(x >= 16) + 2 * (y >= 16)] << 24 | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 |
                            uint32_t((x + y) * 4);
      if (raster_reference::PixelSize(format) == 4) {
        std::memcpy(&bytes[y * pitch + x * 4], &argb, 4);
      } else {
        const uint16_t v = uint16_t((x * 2047 + y * 97) & (format == Format::k555 ? 0x7FFF : 0xFFFF));
        std::memcpy(&bytes[y * pitch + x * 2], &v, 2);
      }
    }
  }
  return bytes;
}

// A large triangle, a sliver, fractional vertices, a flat top, coordinates outside the texture.
std::vector<SpanVertex> SceneTriangles() {
  const double t = kTexture;
  const double v[][4] = {
      {0.5, 1.25, -0.1, 0.0},  {31.75, 0.0, 1.2, 0.1},  {9.3, 31.9, 0.3, 1.05},
      {2.0, 4.5, 0.0, 0.0},    {30.0, 5.25, 1.0, 0.1},  {3.5, 6.0, 0.2, 0.9},
      {18.3, 17.7, 0.1, 0.2},  {29.6, 20.15, 0.9, 0.3}, {21.4, 30.85, 0.4, 1.0},
      {4.0, 20.0, 0.0, 0.0},   {14.0, 20.0, 1.0, 0.0},  {6.0, 29.0, 0.5, 1.0},
      {24.5, 2.5, -0.5, -0.25}, {31.0, 9.0, 0.25, 0.5}, {22.0, 12.0, 0.0, 1.5},
  };
  std::vector<SpanVertex> records;
  for (const auto& p : v) records.push_back(Fixed(p[0], p[1], p[2] * t, p[3] * t));
  return records;
}

// The same triangles with vertex colours: alphas 0, 2, 128 and 255 in turn, channels spread.
std::vector<SpanVertex> SceneColouredTriangles() {
  static const int32_t alphas[4] = {0, 2, 128, 255};
  std::vector<SpanVertex> records = SceneTriangles();
  for (size_t i = 0; i < records.size(); ++i) {
    records[i].alpha = alphas[i % 4] << 16;
    records[i].red = int32_t((i * 67 + 30) % 256) << 16;
    records[i].green = int32_t((i * 101 + 200) % 256) << 16;
    records[i].blue = int32_t((i * 29 + 90) % 256) << 16;
  }
  return records;
}

// Tints (alpha, red, green, blue) the tinted entries are drawn under, each on a fresh destination.
const std::vector<SpanTint> kSceneTints = {{255, 255, 128, 0}, {128, 255, 255, 255}, {254, 255, 255, 255}, {0, 255, 255, 255}};

std::string Md5Hex(const std::vector<uint8_t>& bytes) {
  quern::crypt::Md5 md5;
  md5.init();
  md5.update(bytes.data(), unsigned(bytes.size()));
  const unsigned char* digest = md5.finish();
  std::string hex;
  char two[3];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    hex += two;
  }
  return hex;
}

std::string ManifestPath() {
  const char* root = std::getenv("FH_SOURCE_DIR");
  return std::string(root ? root : ".") + "/tests/framework/raster/golden/manifest.txt";
}

std::map<int, std::string> ReadManifest() {
  std::map<int, std::string> lines;
  std::ifstream in(ManifestPath());
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    int index = 0;
    std::string format, digest;
    if (fields >> index >> format >> digest) lines[index] = format + " " + digest;
  }
  return lines;
}

// Rewrites the lines of the given entries, keeping every other line, in index order.
void UpdateManifest(const std::map<int, std::string>& drawn) {
  std::map<int, std::string> lines = ReadManifest();
  for (const auto& [index, line] : drawn) lines[index] = line;
  std::ofstream out(ManifestPath());
  for (const auto& [index, line] : lines) out << index << " " << line << "\n";
}

bool UpdatingGoldens() {
  const char* update = std::getenv("FH_UPDATE_GOLDENS");
  return update && *update && std::strcmp(update, "0") != 0;
}

std::vector<uint32_t> AsArgb(Format format, const std::vector<uint8_t>& bytes, int pitch) {
  std::vector<uint32_t> argb(size_t(pitch / raster_reference::PixelSize(format)) * kSide);
  for (size_t i = 0; i < argb.size(); ++i) {
    if (raster_reference::PixelSize(format) == 4) {
      std::memcpy(&argb[i], &bytes[i * 4], 4);
      argb[i] |= 0xFF000000;
    } else {
      uint16_t v;
      std::memcpy(&v, &bytes[i * 2], 2);
      const bool six = format == Format::k565;
      const uint32_t r = (v >> (six ? 11 : 10)) & 0x1F, g = (v >> 5) & (six ? 0x3F : 0x1F), b = v & 0x1F;
      argb[i] = 0xFF000000 | (r << 3) << 16 | (g << (six ? 2 : 3)) << 8 | (b << 3);
    }
  }
  return argb;
}

void WriteFailurePictures(int index, Format format, const std::vector<uint8_t>& actual,
                          const std::vector<uint8_t>& expected, int pitch) {
  const std::string dir = ::testing::TempDir() + "fh_raster_goldens";
  ::mkdir(dir.c_str(), 0755);
  const std::vector<uint32_t> a = AsArgb(format, actual, pitch), e = AsArgb(format, expected, pitch);
  std::vector<uint32_t> difference(a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    // Any differing byte of the pixel shows white; the drawn picture keeps its own bytes.
    const int size = raster_reference::PixelSize(format);
    difference[i] = std::memcmp(&actual[i * size], &expected[i * size], size) ? 0xFFFFFFFF : 0xFF000000;
  }
  const int width = pitch / raster_reference::PixelSize(format);
  const std::string base = dir + "/entry" + std::to_string(index);
  platform::d3d9::write_png(base + ".actual.png", a.data(), width, kSide, false);
  platform::d3d9::write_png(base + ".diff.png", difference.data(), width, kSide, false);
  ADD_FAILURE() << "entry " << index << " differs from the reference: " << base << ".actual.png, " << base
                << ".diff.png";
}

// Draws the scene through an entry and through the reference, once on a fresh destination for
// each tint (once with no tint for the untinted entries), and checks the pictures against each
// other and, one after another as one digest, against the manifest. Returns the manifest line.
std::string CheckEntry(int index, const std::vector<SpanVertex>& triangles, const SpanTexture& texture,
                       const std::map<int, std::string>& manifest) {
  SCOPED_TRACE(index);
  const raster_reference::Routine routine = raster_reference::RoutineOf(index);
  const int pitch = (kSide + kPad) * raster_reference::PixelSize(routine.format);
  std::vector<const SpanTint*> tints = {nullptr};
  if (routine.tint) {
    tints.clear();
    for (const SpanTint& tint : kSceneTints) tints.push_back(&tint);
  }
  EXPECT_NE(SpanFillTable[index], nullptr);
  if (!SpanFillTable[index]) return {};
  std::vector<uint8_t> all, untouched;
  for (const SpanTint* tint : tints) {
    std::vector<uint8_t> actual = SceneDestination(routine.format, pitch);
    std::vector<uint8_t> expected = actual;
    untouched.insert(untouched.end(), actual.begin(), actual.end());
    // Untextured routines are given no texture: they must not read it.
    const SpanTexture* given = routine.textured ? &texture : nullptr;
    for (size_t t = 0; t < triangles.size(); t += 3) {
      SpanFillTable[index](&triangles[t], actual.data(), pitch, given, tint);
      raster_reference::FillTriangle(routine, &triangles[t], expected.data(), pitch, texture, tint);
    }
    if (actual != expected) WriteFailurePictures(index, routine.format, actual, expected, pitch);
    all.insert(all.end(), actual.begin(), actual.end());
  }
  EXPECT_NE(all, untouched);
  const std::string line = std::string(raster_reference::FormatName(routine.format)) + " " + Md5Hex(all);
  const auto it = manifest.find(index);
  EXPECT_TRUE(it != manifest.end() && it->second == line) << "drawn: " << index << " " << line;
  return line;
}

TEST_F(RasterTest, TexturedEntriesEqualTheReferenceAndTheManifest) {
  const std::vector<uint32_t> texels = SceneTexture();
  const SpanTexture texture = {texels.data(), kTexture, kTexture * kTexture};
  const std::vector<SpanVertex> triangles = SceneTriangles();
  const std::map<int, std::string> manifest = ReadManifest();
  std::map<int, std::string> drawn;
  for (int group : {kGroup8888, kGroup888, kGroup565, kGroup555}) {
    for (int kind : {16, 17, 24, 25}) drawn[group | kind] = CheckEntry(group | kind, triangles, texture, manifest);
  }
  if (UpdatingGoldens()) UpdateManifest(drawn);
}

// Vertex colours on every triangle (the plain textured entries do not read them).
TEST_F(RasterTest, VertexColouredAndTintedEntriesEqualTheReferenceAndTheManifest) {
  const std::vector<uint32_t> texels = SceneTexture();
  const SpanTexture texture = {texels.data(), kTexture, kTexture * kTexture};
  const std::vector<SpanVertex> triangles = SceneColouredTriangles();
  const std::map<int, std::string> manifest = ReadManifest();
  std::map<int, std::string> drawn;
  for (int group : {kGroup8888, kGroup888, kGroup565, kGroup555}) {
    for (int kind : {4, 5, 6, 7, 12, 13, 14, 15, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29, 30, 31}) {
      drawn[group | kind] = CheckEntry(group | kind, triangles, texture, manifest);
    }
  }
  if (UpdatingGoldens()) UpdateManifest(drawn);
}

// Every entry that draws has its line; the others are the empty routine.
TEST_F(RasterTest, ManifestCoversEveryDrawingEntry) {
  const std::map<int, std::string> manifest = ReadManifest();
  for (int index = 0; index < 128; ++index) {
    const raster_reference::Routine routine = raster_reference::RoutineOf(index);
    const bool draws = routine.textured || routine.vertexColours;
    EXPECT_EQ(manifest.count(index), draws ? 1u : 0u) << index;
    EXPECT_EQ(SpanFillTable[index] == TriangleRasterizer::EmptySpans, !draws) << index;
  }
}

// Whole strips through the entry: clipped to a rectangle inside the destination, the polygons
// drawn as fans, in the two formats of the memory image's callers. Tinted vertex colours show
// every triangle of a fan tinted once from the polygon's own colours.
TEST_F(RasterTest, ClippedStripsEqualTheReferenceFans) {
  std::vector<uint32_t> texels = SceneTexture();
  TextureImage translucent(texels, kTexture, kTexture);
  for (uint32_t& t : texels) t |= 0xFF000000;
  TextureImage opaque(texels, kTexture, kTexture);
  const StripVertex strip[4] = {{-6, 8, 0, 0.2f, 0xFF20C0A0},
                                {20, -5, 1, 0, 0xC8F08010},
                                {6, 36, 0, 1, 0x80406080},
                                {40, 20.5f, 1, 1, 0xFAFFFF00}};
  const Loom::Rect clip(3, 2, 24, 26);
  const Loom::Color white(255, 255, 255, 255), tint(200, 150, 100, 250);
  struct Case {
    TextureImage* texture;
    bool bilinear;
    bool vertexColours;
    Loom::Color colour;
    int format;
    int entry;
  } cases[] = {{&opaque, false, false, white, 0x8888, 16},     {&translucent, false, false, white, 0x888, 56},
               {&translucent, true, false, white, 0x8888, 25}, {&opaque, true, false, white, 0x888, 57},
               {nullptr, false, true, white, 0x888, 36},       {nullptr, false, true, tint, 0x8888, 6},
               {&opaque, false, false, tint, 0x8888, 18},      {&translucent, true, false, tint, 0x888, 59},
               {&opaque, false, true, white, 0x8888, 20},      {&translucent, false, true, white, 0x888, 60},
               {&opaque, true, true, white, 0x8888, 29},       {&opaque, false, true, tint, 0x888, 54},
               {&translucent, false, true, tint, 0x8888, 30},  {&translucent, true, true, tint, 0x888, 63}};
  int largest = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const raster_reference::Routine routine = raster_reference::RoutineOf(c.entry);
    const int pitch = (kSide + kPad) * 4;
    std::vector<uint8_t> actual = SceneDestination(routine.format, pitch);
    std::vector<uint8_t> expected = actual;
    DrawStrip(strip, 4, c.texture, c.colour, 0, clip, actual.data(), pitch, c.format, c.bilinear, c.vertexColours);
    EXPECT_NE(actual, expected);

    const SpanTexture texture = {c.texture ? c.texture->GetBits() : nullptr, kTexture, kTexture * kTexture};
    const SpanTint spanTint = {c.colour.mAlpha, c.colour.mRed, c.colour.mGreen, c.colour.mBlue};
    for (int t = 0; t < 2; ++t) {
      ClipList polygon;
      const int n = ClipToRect(strip[t], strip[t + 1 + (t & 1)], strip[t + 2 - (t & 1)], polygon, 3, 26, 2, 27);
      largest = std::max(largest, n);
      std::vector<SpanVertex> records;
      for (int i = 0; i < n; ++i) {
        const StripVertex& v = *polygon[i];
        SpanVertex r = {};
        r.x = int32_t(v.x * 65536.0f);
        r.y = int32_t(v.y * 65536.0f);
        if (c.texture) {
          r.u = int32_t(v.u * float(kTexture) * 65536.0f);
          r.v = int32_t(v.v * float(kTexture) * 65536.0f);
        }
        if (c.vertexColours) {
          r.alpha = int32_t(v.colour >> 24) << 16;
          r.red = int32_t((v.colour >> 16) & 0xFF) << 16;
          r.green = int32_t((v.colour >> 8) & 0xFF) << 16;
          r.blue = int32_t(v.colour & 0xFF) << 16;
        }
        records.push_back(r);
      }
      for (int k = 2; k < n; ++k) {
        const SpanVertex fan[3] = {records[0], records[k - 1], records[k]};
        raster_reference::FillTriangle(routine, fan, expected.data(), pitch, texture, &spanTint);
      }
    }
    if (actual != expected) WriteFailurePictures(c.entry, routine.format, actual, expected, pitch);
    // Nothing lands outside the clip: rows 2 to 27, columns 3 to 26.
    const std::vector<uint8_t> before = SceneDestination(routine.format, pitch);
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide + kPad; ++x) {
        if (y >= 2 && y <= 27 && x >= 3 && x <= 26) continue;
        ASSERT_EQ(std::memcmp(&actual[y * pitch + x * 4], &before[y * pitch + x * 4], 4), 0) << x << "," << y;
      }
    }
  }
  EXPECT_GE(largest, 5);
}

}  // namespace
}  // namespace raster_test
