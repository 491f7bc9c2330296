// The readers decoded by our own code, on bytes written out by hand: TGA, and GIF with its LZW
// data, interlacing, transparency and hostile files (run under AddressSanitizer).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "codec_fixtures.h"
#include "framework/imagecodecs/image_codecs.h"
#include "support/scratch_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ImagePtr = std::unique_ptr<ImageCodecs::Image>;

using codec_fixture::PixelsOf;

class HandMadeFiles : public ::testing::Test {
 protected:
  std::string Put(const std::string& name, const Bytes& bytes) {
    const std::string path = folder / name;
    codec_fixture::WriteFile(path, bytes);
    return path;
  }
  ImagePtr Tga(const Bytes& bytes) { return ImagePtr(ImageCodecs::ReadTGA(Put("t.tga", bytes))); }
  ImagePtr Gif(const Bytes& bytes) { return ImagePtr(ImageCodecs::ReadGIF(Put("g.gif", bytes))); }

  test_support::ScratchFolder folder{"image-codecs"};
};

// ---- TGA ----

Bytes TgaHeader(int width, int height, int depth) {
  return {0,     0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8),
          static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(depth), 8};
}

TEST_F(HandMadeFiles, Tga32BitTurnsBottomUpRowsTopDownKeepingAlpha) {
  Bytes file = TgaHeader(2, 3, 32);
  // File rows, bottom row first: blue, green, red, alpha.
  const Bytes data = {0x01, 0x02, 0x03, 0x00, 0x04, 0x05, 0x06, 0x80,   // image row 2
                      0x11, 0x12, 0x13, 0x40, 0x14, 0x15, 0x16, 0xFF,   // image row 1
                      0x21, 0x22, 0x23, 0x7F, 0x24, 0x25, 0x26, 0x01};  // image row 0
  file.insert(file.end(), data.begin(), data.end());
  ImagePtr image = Tga(file);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetWidth(), 2);
  EXPECT_EQ(image->GetHeight(), 3);
  EXPECT_EQ(PixelsOf(*image), (std::vector<uint32_t>{0x7F232221, 0x01262524, 0x40131211, 0xFF161514, 0x00030201,
                                                     0x80060504}));
}

TEST_F(HandMadeFiles, TgaOtherDepthsAndShortHeadersGiveNull) {
  Bytes rgb = TgaHeader(1, 1, 24);
  rgb.insert(rgb.end(), {1, 2, 3});
  EXPECT_FALSE(Tga(rgb));
  Bytes shortHeader = TgaHeader(1, 1, 32);
  shortHeader.pop_back();
  EXPECT_FALSE(Tga(shortHeader));
  EXPECT_FALSE(Tga({}));
  EXPECT_FALSE(ImageCodecs::ReadTGA(folder / "missing.tga"));
}

TEST_F(HandMadeFiles, ShortTgaLeavesTheRowsItLacksZero) {
  Bytes file = TgaHeader(2, 3, 32);
  // One whole bottom row and one pixel and a half of the next.
  file.insert(file.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
  ImagePtr image = Tga(file);
  ASSERT_TRUE(image);
  EXPECT_EQ(PixelsOf(*image), (std::vector<uint32_t>{0, 0, 0x0C0B0A09, 0, 0x04030201, 0x08070605}));
}

// One 3 by 2 picture in the layouts other tools write by default: rows from the top, an
// identification field, a colour map before the pixels, run-length packets (also across a row's
// end) and pixels from the right. Each reads as the same pixels.
TEST_F(HandMadeFiles, TgaLayoutsOfOtherToolsGiveTheSamePixels) {
  const uint32_t a = 0x80112233, b = 0xFF445566, c = 0x01778899, d = 0x00AABBCC;
  const std::vector<uint32_t> picture = {a, a, b,   // top row
                                         b, c, d};  // bottom row
  auto pixels = [](std::initializer_list<uint32_t> list) {
    Bytes out;
    for (uint32_t p : list)
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(p >> (8 * i)));
    return out;
  };
  auto run = [&](int count, uint32_t p) {
    Bytes out = {static_cast<uint8_t>(0x80 | (count - 1))};
    const Bytes bytes = pixels({p});
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
  };
  auto raw = [&](std::initializer_list<uint32_t> list) {
    Bytes out = {static_cast<uint8_t>(list.size() - 1)};
    const Bytes bytes = pixels(list);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
  };
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
  };
  // Image type, identification length, colour map (type, length, entry bits), descriptor.
  auto header = [](int type, int idLength, int mapType, int mapLength, int mapBits, int descriptor) {
    Bytes h = TgaHeader(3, 2, 32);
    h[0] = static_cast<uint8_t>(idLength);
    h[1] = static_cast<uint8_t>(mapType);
    h[2] = static_cast<uint8_t>(type);
    h[5] = static_cast<uint8_t>(mapLength);
    h[7] = static_cast<uint8_t>(mapBits);
    h[17] = static_cast<uint8_t>(descriptor);
    return h;
  };
  const Bytes bottomUp = pixels({b, c, d, a, a, b});
  const Bytes topDown = pixels({a, a, b, b, c, d});
  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"raw, bottom row first", join({header(2, 0, 0, 0, 0, 8), bottomUp})},
      {"raw, top row first", join({header(2, 0, 0, 0, 0, 0x28), topDown})},
      {"raw with an identification field", join({header(2, 5, 0, 0, 0, 8), Bytes{'h', 'e', 'l', 'l', 'o'}, bottomUp})},
      {"raw with a colour map of three 24-bit entries",
       join({header(2, 2, 1, 3, 24, 8), Bytes{'i', 'd'}, Bytes(9, 0x5A), bottomUp})},
      {"a colour map length without a map is no map", join({header(2, 0, 0, 3, 24, 8), bottomUp})},
      {"raw, pixels from the right", join({header(2, 0, 0, 0, 0, 0x18), pixels({d, c, b, b, a, a})})},
      {"run-length, bottom row first", join({header(10, 0, 0, 0, 0, 8), raw({b, c, d}), run(2, a), raw({b})})},
      {"run-length across a row's end, top row first",
       join({header(10, 3, 0, 0, 0, 0x28), Bytes{1, 2, 3}, run(2, a), run(2, b), raw({c, d})})},
      {"run-length, a packet longer than the picture", join({header(10, 0, 0, 0, 0, 0x28), run(2, a), run(2, b), raw({c, d, a, a})})},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ImagePtr image = Tga(k.file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 3);
    EXPECT_EQ(image->GetHeight(), 2);
    EXPECT_EQ(PixelsOf(*image), picture);
  }

  // A run-length file cut short: the pixels it holds and zero after them (bottom row first).
  ImagePtr cut = Tga(join({header(10, 0, 0, 0, 0, 8), raw({b, c, d}), Bytes{0x81, 0x33}}));
  ASSERT_TRUE(cut);
  EXPECT_EQ(PixelsOf(*cut), (std::vector<uint32_t>{0, 0, 0, b, c, d}));

  // Colour-mapped, grey, empty and other compressed types are refused, not read as pixels.
  for (int type : {0, 1, 3, 9, 11, 32}) {
    SCOPED_TRACE(type);
    EXPECT_FALSE(Tga(join({header(type, 0, 0, 0, 0, 8), bottomUp})));
  }
}

// ---- GIF ----

// Packs LZW codes of the given widths least significant bit first, in data sub-blocks.
struct Code {
  int value;
  int width;
};
Bytes PackCodes(const std::vector<Code>& codes) {
  Bytes packed;
  uint32_t acc = 0;
  int bits = 0;
  for (const Code& c : codes) {
    acc |= static_cast<uint32_t>(c.value) << bits;
    bits += c.width;
    while (bits >= 8) {
      packed.push_back(static_cast<uint8_t>(acc));
      acc >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) packed.push_back(static_cast<uint8_t>(acc));
  Bytes blocks;
  for (size_t i = 0; i < packed.size(); i += 255) {
    const size_t n = std::min<size_t>(255, packed.size() - i);
    blocks.push_back(static_cast<uint8_t>(n));
    blocks.insert(blocks.end(), packed.begin() + i, packed.begin() + i + n);
  }
  blocks.push_back(0);
  return blocks;
}

// Indices coded with a clear code before every pair, so every code keeps the first width.
Bytes CodeInPairs(const std::vector<int>& indices, int minCodeSize) {
  const int clear = 1 << minCodeSize;
  const int width = minCodeSize + 1;
  std::vector<Code> codes;
  for (size_t i = 0; i < indices.size(); ++i) {
    if (i % 2 == 0) codes.push_back({clear, width});
    codes.push_back({indices[i], width});
  }
  codes.push_back({clear + 1, width});
  Bytes data = {static_cast<uint8_t>(minCodeSize)};
  const Bytes blocks = PackCodes(codes);
  data.insert(data.end(), blocks.begin(), blocks.end());
  return data;
}

Bytes Word(int v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }

// "GIF89a", a screen with a global table of 2^(bits) grey-ramp colours (index i: red i, green
// 2i, blue 3i), then `middle` (extensions), an image descriptor and the image data.
Bytes GifFile(int width, int height, int tableBits, const Bytes& middle, uint8_t imageFlags, const Bytes& data,
              bool trailer = true) {
  Bytes f = {'G', 'I', 'F', '8', '9', 'a'};
  const Bytes w = Word(width), h = Word(height);
  f.insert(f.end(), w.begin(), w.end());
  f.insert(f.end(), h.begin(), h.end());
  f.push_back(static_cast<uint8_t>(0x80 | (tableBits - 1)));
  f.push_back(0);
  f.push_back(0);
  for (int i = 0; i < (1 << tableBits); ++i) {
    f.push_back(static_cast<uint8_t>(i));
    f.push_back(static_cast<uint8_t>(2 * i));
    f.push_back(static_cast<uint8_t>(3 * i));
  }
  f.insert(f.end(), middle.begin(), middle.end());
  f.push_back(',');
  const Bytes zero = Word(0);
  f.insert(f.end(), zero.begin(), zero.end());
  f.insert(f.end(), zero.begin(), zero.end());
  f.insert(f.end(), w.begin(), w.end());
  f.insert(f.end(), h.begin(), h.end());
  f.push_back(imageFlags);
  f.insert(f.end(), data.begin(), data.end());
  if (trailer) f.push_back(';');
  return f;
}

uint32_t Grey(int i) { return 0xFF000000u | (i << 16) | (((2 * i) & 0xFF) << 8) | ((3 * i) & 0xFF); }

TEST_F(HandMadeFiles, GifLzwGrowsItsCodeSizeAndRepeatsTheLastString) {
  struct Case {
    const char* what;
    Bytes data;
    std::vector<int> indices;
  };
  // Worked out by hand. Codes: clear 4, end 5; widths 3 until entry 7 is added, then 4.
  const std::vector<Case> cases = {
      // clear, 0, 6 (not yet known: "0" + "0"), 7 ("00" + "0"), end
      {"repeats", {2, 2, 0x84, 0x5F, 0}, {0, 0, 0, 0, 0, 0}},
      // clear, 1, 2, 6 ("12"), 7 ("21"), end
      {"chains", {2, 3, 0x8C, 0x7C, 0x05, 0}, {1, 2, 1, 2, 2, 1}},
  };
  for (const Case& c : cases) {
    ImagePtr image = Gif(GifFile(3, 2, 2, {}, 0, c.data));
    ASSERT_TRUE(image) << c.what;
    std::vector<uint32_t> expected;
    for (int i : c.indices) expected.push_back(Grey(i));
    EXPECT_EQ(PixelsOf(*image), expected) << c.what;
  }
}

TEST_F(HandMadeFiles, GifTransparentIndexGivesZeroPixelsAndLocalTablesWin) {
  // Graphic control: flags 1 (transparent), delay 0, index 5.
  const Bytes control = {'!', 0xF9, 4, 0x01, 0, 0, 5, 0};
  const Bytes comment = {'!', 0xFE, 3, 'h', 'i', '!', 0};
  const Bytes app = {'!', 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
  Bytes middle = comment;
  middle.insert(middle.end(), app.begin(), app.end());
  middle.insert(middle.end(), control.begin(), control.end());
  const std::vector<int> indices = {5, 1, 5, 7, 0, 5};
  ImagePtr image = Gif(GifFile(3, 2, 3, middle, 0, CodeInPairs(indices, 3)));
  ASSERT_TRUE(image);
  EXPECT_EQ(PixelsOf(*image), (std::vector<uint32_t>{0, Grey(1), 0, Grey(7), Grey(0), 0}));

  // Without the transparency bit the index stays a colour.
  Bytes opaque = {'!', 0xF9, 4, 0x00, 0, 0, 5, 0};
  image = Gif(GifFile(3, 2, 3, opaque, 0, CodeInPairs(indices, 3)));
  ASSERT_TRUE(image);
  EXPECT_EQ(PixelsOf(*image)[0], Grey(5));

  // A local table of 2 entries replaces the global one; indices past it read as 0.
  Bytes local = {0x80, 10, 20, 30, 40, 50, 60};
  Bytes file = GifFile(2, 2, 3, {}, 0x80, {});
  file.pop_back();  // trailer
  file.pop_back();  // flags
  file.insert(file.end(), local.begin(), local.end());
  const Bytes data = CodeInPairs({0, 1, 2, 1}, 2);
  file.insert(file.end(), data.begin(), data.end());
  image = Gif(file);
  ASSERT_TRUE(image);
  EXPECT_EQ(PixelsOf(*image), (std::vector<uint32_t>{0xFF0A141E, 0xFF28323C, 0, 0xFF28323C}));
}

TEST_F(HandMadeFiles, InterlacedGifFillsRowsPassByPass) {
  struct Case {
    int height;
    std::vector<int> rowOrder;
  };
  const std::vector<Case> cases = {
      {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
      {3, {0, 2, 1}},
      {1, {0}},
  };
  for (const Case& c : cases) {
    // One pixel a row, coded in file order as 0, 1, 2, ...
    std::vector<int> indices;
    for (int i = 0; i < c.height; ++i) indices.push_back(i);
    ImagePtr image = Gif(GifFile(1, c.height, 4, {}, 0x40, CodeInPairs(indices, 4)));
    ASSERT_TRUE(image) << c.height;
    const std::vector<uint32_t> pixels = PixelsOf(*image);
    for (int i = 0; i < c.height; ++i) EXPECT_EQ(pixels[c.rowOrder[i]], Grey(i)) << "height " << c.height << " step " << i;
  }
}

TEST_F(HandMadeFiles, GifWithoutAnImageGivesNull) {
  const Bytes control = {'!', 0xF9, 4, 0x01, 0, 0, 5, 0};
  Bytes onlyExtensions = {'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0, 0, 0};
  onlyExtensions.insert(onlyExtensions.end(), control.begin(), control.end());
  onlyExtensions.push_back(';');
  EXPECT_FALSE(Gif(onlyExtensions));
  onlyExtensions.pop_back();  // no trailer: the end of the file
  EXPECT_FALSE(Gif(onlyExtensions));
  EXPECT_FALSE(Gif({'G', 'I', 'F', '9', '0', 'a', 1, 0, 1, 0, 0, 0, 0, ';'}));
  EXPECT_FALSE(Gif({'G', 'I', 'F'}));
}

TEST_F(HandMadeFiles, HostileGifsAreReadSafely) {
  const Bytes pair = CodeInPairs({1, 2}, 2);
  struct Case {
    const char* what;
    Bytes file;
    bool image;                      // a result at all
    std::vector<uint32_t> expected;  // when there is one
  };
  std::vector<Case> cases = {
      {"code size 12", GifFile(2, 1, 2, {}, 0, {12, 1, 0, 0}), false, {}},
      {"code size 1", GifFile(2, 1, 2, {}, 0, {1, 1, 0, 0}), false, {}},
      {"code size 0", GifFile(2, 1, 2, {}, 0, {0, 1, 0, 0}), false, {}},
      {"negative width", GifFile(0x8000, 1, 2, {}, 0, pair), false, {}},
      {"negative height", GifFile(2, 0xFFFF, 2, {}, 0, pair), false, {}},
      {"zero height", GifFile(2, 0, 2, {}, 0, pair), false, {}},
      {"no data after the descriptor", GifFile(2, 1, 2, {}, 0, {}, false), false, {}},
      {"data ends at once", GifFile(2, 1, 2, {}, 0, {2, 0}), true, {0, 0}},
      {"cut inside a sub-block", GifFile(4, 1, 2, {}, 0, {2, 200, 0x0C}, false), true, {Grey(1), 0, 0, 0}},
      // clear, then 6, which is no root
      {"first code not a root", GifFile(2, 1, 2, {}, 0, {2, 1, 0x34, 0}), true, {0, 0}},
      // clear, 1, then 7, beyond the next free code 6
      {"code past the table", GifFile(2, 1, 2, {}, 0, {2, 2, 0xCC, 0x01, 0}), true, {Grey(1), 0}},
      // clear, 3 with only two colours
      {"index past the palette", GifFile(2, 1, 1, {}, 0, CodeInPairs({3, 1}, 2)), true, {0, Grey(1)}},
      {"more pixels than codes", GifFile(3, 2, 2, {}, 0, pair), true, {Grey(1), Grey(2), 0, 0, 0, 0}},
      // A graphic control block too short to hold a transparent index sets none.
      {"short graphic control", GifFile(2, 1, 3, {'!', 0xF9, 2, 0x01, 5, 0}, 0, CodeInPairs({5, 1}, 3)), true,
       {Grey(5), Grey(1)}},
  };
  // A table filled to 4096 entries by ever longer runs: chains as deep as the table allows,
  // then decoding stops. Root 0, then each code one past the last entry (the repeat case).
  {
    std::vector<Code> codes = {{256, 9}, {0, 9}};
    int width = 9;
    for (int next = 258; next < 4096; ++next) {
      codes.push_back({next, width});
      if (next + 1 == (1 << width) && width < 12) ++width;
    }
    codes.push_back({0, 12});  // the table is full: decoding stops here
    Bytes data = {8};
    const Bytes blocks = PackCodes(codes);
    data.insert(data.end(), blocks.begin(), blocks.end());
    // Runs 1, 2, ..., 3839 long: 7,370,880 pixels before the table is full.
    const int width2 = 4000, height2 = 1900;
    ImagePtr image = Gif(GifFile(width2, height2, 8, {}, 0, data));
    ASSERT_TRUE(image);
    const uint32_t* bits = image->GetBits();
    const size_t decoded = 3839ull * 3840 / 2;
    EXPECT_EQ(bits[0], Grey(0));
    EXPECT_EQ(bits[decoded - 1], Grey(0));
    EXPECT_EQ(bits[decoded], 0u);
    EXPECT_EQ(bits[static_cast<size_t>(width2) * height2 - 1], 0u);
  }
  for (const Case& c : cases) {
    ImagePtr image = Gif(c.file);
    ASSERT_EQ(image != nullptr, c.image) << c.what;
    if (image) {
      EXPECT_EQ(PixelsOf(*image), c.expected) << c.what;
    }
  }
}

}  // namespace
