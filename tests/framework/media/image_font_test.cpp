// Image fonts over small descriptors: layer choice, scaled strips, metrics, widths, kerning and
// the order-bucketed drawing.
#include "framework/media/image_font.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "font_fixture.h"
#include "framework/media/font_data.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"

using Loom::Color;
using Loom::ImageFont;
using Loom::Rect;
using Lines = std::vector<std::string>;
using test_support::RecordingImage;

namespace {

class ImageFontTest : public font_test::FontFixture {
protected:
  void SetUp() override {
    FontFixture::SetUp();
    strip = Register(folder / "strip.png", 40, 20);
    shadow = Register(folder / "shadow.png", 40, 20);
  }

  // The font of the descriptor; it must load.
  std::unique_ptr<ImageFont> Load(const std::wstring& text) {
    auto font = std::make_unique<ImageFont>(app.get(), WriteDescriptor(text));
    EXPECT_TRUE(font->mFontData->mInitialized);
    EXPECT_EQ(platform::message_box_log().size(), 0u);
    return font;
  }

  // The blits the text's drawing made on a fresh screen.
  Lines Draw(ImageFont& font, const std::wstring& text, const Color& color, int* width = nullptr,
             std::list<Rect>* drawn = nullptr) {
    RecordingImage screen(400, 300, "screen");
    Loom::Graphics g(&screen);
    font.DrawStringEx(&g, 100, 50, text, color, g.GetClipRect(), drawn, width);
    EXPECT_EQ(g.GetColor(), Color(0, 0, 0, 255));
    EXPECT_FALSE(g.GetTintImages());
    Lines blits;
    boxes.clear();
    for (const std::string& line : screen.log) {
      if (line.compare(0, 4, "Blit") == 0) blits.push_back(line);
      if (line.compare(0, 8, "DrawRect") == 0) boxes.push_back(line);
    }
    return blits;
  }

  // The colour and draw mode of a logged blit.
  static std::string Tail(const std::string& line) { return line.substr(line.find(" rgba")); }

  std::string Name(const char* file) { return folder / file; }

  RecordingImage* strip = nullptr;
  RecordingImage* shadow = nullptr;
  Lines boxes;  // the outlines the last drawing made
};

// A face made for 12 points, A and B on the strip.
const wchar_t kTwelvePoint[] =
    L"SetDefaultPointSize 18;\n"
    L"CreateLayer Main;\n"
    L"LayerSetImage Main 'strip.png';\n"
    L"LayerSetPointSize Main 12;\n"
    L"LayerSetImageMap Main ('A' 'B') ((0 0 10 8) (10 0 6 12));\n"
    L"LayerSetDefaultHeight Main 14;\n"
    L"LayerSetCharWidths Main ('A' 'B') (10 6);\n"
    L"LayerSetCharOffsets Main ('A') ((2 -4));\n"
    L"LayerSetAscent Main 10;\n"
    L"LayerSetAscentPadding Main 2;\n"
    L"LayerSetLineSpacingOffset Main 4;\n"
    L"LayerSetOffset Main (1 3);\n"
    L"LayerSetSpacing Main 2;\n";

TEST_F(ImageFontTest, ALayerForTwelvePointsIsScaledByOneAndAHalfAtEighteen) {
  auto font = Load(kTwelvePoint);
  EXPECT_EQ(font->GetPointSize(), 18);
  ASSERT_EQ(font->mActiveLayers.size(), 1u);
  const Loom::ActiveFontLayer& active = font->mActiveLayers.front();
  EXPECT_TRUE(active.mScaled);
  // Every entry of block 0 has its place; the empty ones take no room.
  auto* made = dynamic_cast<Loom::MemoryImage*>(active.mImage.get());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetWidth(), 24);
  EXPECT_EQ(made->GetHeight(), 18);
  EXPECT_TRUE(made->mPalletized);
  EXPECT_EQ(active.mRectBlocks[0][L'A'], Rect(0, 0, 15, 12));
  EXPECT_EQ(active.mRectBlocks[0][L'B'], Rect(15, 0, 9, 18));
  EXPECT_EQ(active.mRectBlocks[0][L'C'], Rect(24, 0, 0, 0));

  EXPECT_EQ(font->GetAscent(), 15);
  EXPECT_EQ(font->GetAscentPadding(), 3);
  EXPECT_EQ(font->GetHeight(), 21);
  EXPECT_EQ(font->GetLineSpacingOffset(), 6);
  EXPECT_EQ(font->CharWidth(L'A'), 15);
  // B after A: 9 plus the spacing 2 scaled to 3.
  EXPECT_EQ(font->StringWidth(L"AB"), 15 + 12);

  int width = 0;
  std::list<Rect> drawn;
  // A at 100 + (2 + 1) x 1.5 and 50 - (10 + 4 - 3) x 1.5; B at 100 + 15 + 3 + 1.
  EXPECT_EQ(Draw(*font, L"AB", Color(255, 255, 255), &width, &drawn),
            (Lines{"Blit ? 104,34 src 0,0,15,12 rgba(255,255,255,255)", "Blit ? 119,40 src 15,0,9,18 rgba(255,255,255,255)"}));
  EXPECT_EQ(width, 27);
  EXPECT_EQ(drawn, (std::list<Rect>{Rect(104, 34, 15, 12), Rect(119, 40, 9, 18)}));
}

TEST_F(ImageFontTest, AScaledStripIsFilteredFromTheLayerImage) {
  // A 2 x 2 glyph of greys 0, 200 over 100, 40 enlarged by 1.5 to 3 x 3: interpolated at the
  // half-way samples with weights 128 and 129 across and 128 down, then laid opaque over the clear
  // strip (a channel c becomes c x 255 >> 8).
  auto glyphs = std::make_shared<Loom::MemoryImage>(app.get());
  const std::vector<uint32_t> pixels = {0xFF000000u, 0xFFC8C8C8u, 0xFF646464u, 0xFF282828u};
  glyphs->SetBits(pixels.data(), 2, 2, true);
  shelf.images[folder / "glyphs.png"] = glyphs;
  auto font = Load(L"SetDefaultPointSize 18;\nCreateLayer Main;\nLayerSetImage Main 'glyphs.png';\n"
                   L"LayerSetPointSize Main 12;\nLayerSetImageMap Main ('A') ((0 0 2 2));\n"
                   L"LayerSetCharWidths Main ('A') (2);\n");
  ASSERT_EQ(font->CharWidth(L'A'), 3);
  auto* made = dynamic_cast<Loom::MemoryImage*>(font->mActiveLayers.front().mImage.get());
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(made->GetWidth(), 3);
  ASSERT_EQ(made->GetHeight(), 3);
  // The strip keeps only its palette form.
  ASSERT_TRUE(made->mPalette && made->mPaletteIndices);
  std::vector<uint32_t> pixels9;
  for (int i = 0; i < 9; ++i) pixels9.push_back(made->mPalette[made->mPaletteIndices[i]]);
  EXPECT_EQ(pixels9,
            (std::vector<uint32_t>{0xFF000000u, 0xFF636363u, 0xFFC7C7C7u, 0xFF313131u, 0xFF545454u, 0xFF777777u,
                                   0xFF636363u, 0xFF454545u, 0xFF272727u}));
  // Memory images leave their application before it goes.
  shelf.images.clear();
}

TEST_F(ImageFontTest, MetricsChangeOnlyWhenTheLayersAreRebuilt) {
  auto font = Load(kTwelvePoint);
  font->SetPointSize(24);
  EXPECT_EQ(font->GetAscent(), 15);
  EXPECT_EQ(font->GetHeight(), 21);
  EXPECT_EQ(font->CharWidth(L'A'), 20);
  EXPECT_EQ(font->GetAscent(), 20);
  EXPECT_EQ(font->mActiveLayers.front().mImage->GetWidth(), 32);

  // At its own size and scale 1 the layer draws from its image.
  font->SetPointSize(12);
  EXPECT_EQ(font->CharWidth(L'A'), 10);
  EXPECT_EQ(font->mActiveLayers.front().mImage.get(), strip);
  EXPECT_FALSE(font->mActiveLayers.front().mScaled);
  EXPECT_EQ(Draw(*font, L"A", Color(1, 2, 3)), (Lines{"Blit " + Name("strip.png") + " 103,39 src 0,0,10,8" +
                                                      " rgba(1,2,3,255)"}));

  font->SetScale(2.0);
  EXPECT_EQ(font->CharWidth(L'A'), 20);
  EXPECT_EQ(font->mActiveLayers.front().mRectBlocks[0][L'A'], Rect(0, 0, 20, 16));
  font->SetScale(1.0);
  EXPECT_EQ(font->CharWidth(L'A'), 10);
  EXPECT_EQ(font->mActiveLayers.front().mImage.get(), strip);
}

TEST_F(ImageFontTest, LayersFollowPointSizesAndTags) {
  auto font = Load(
      L"CreateLayer Plain;\nLayerSetImage Plain 'strip.png';\nLayerSetCharWidths Plain ('A') (5);\n"
      L"LayerExcludeTags Plain ('small');\n"
      L"CreateLayer Bold;\nLayerSetImage Bold 'strip.png';\nLayerSetCharWidths Bold ('A') (7);\n"
      L"LayerRequireTags Bold ('bold');\n"
      L"CreateLayer Big;\nLayerSetImage Big 'strip.png';\nLayerSetCharWidths Big ('A') (9);\n"
      L"LayerPointRange Big 10 -1;\n");
  struct Case {
    int size;
    const char* add;
    size_t layers;
    int width;  // the widest layer's
  };
  for (const Case& c : {Case{0, nullptr, 1, 5}, Case{10, nullptr, 2, 9}, Case{500, nullptr, 2, 9},
                        Case{9, "bold", 2, 7}, Case{9, "SMALL", 1, 7}}) {
    font->SetPointSize(c.size);
    if (c.add) {
      EXPECT_TRUE(font->AddTag(c.add));
    }
    EXPECT_EQ(font->CharWidth(L'A'), c.width) << c.size;
    EXPECT_EQ(font->mActiveLayers.size(), c.layers) << c.size;
  }
  // Tags compare upper-cased, in any spelling.
  EXPECT_TRUE(font->HasTag("BOLD"));
  EXPECT_FALSE(font->AddTag("Bold"));
  EXPECT_TRUE(font->RemoveTag("Small"));
  EXPECT_TRUE(font->RemoveTag("bOLD"));
  EXPECT_FALSE(font->RemoveTag("bold"));
  EXPECT_EQ(font->CharWidth(L'A'), 5);
  EXPECT_EQ(font->mTags, std::vector<std::wstring>{});
}

TEST_F(ImageFontTest, LowerOrdersDrawFirstAcrossTheWholeText) {
  auto font = Load(
      L"CreateLayer Shadow;\nLayerSetImage Shadow 'shadow.png';\nLayerSetBaseOrder Shadow -1;\n"
      L"LayerSetImageMap Shadow ('A' 'B' 'C') ((0 0 4 4) (4 0 4 4) (8 0 4 4));\n"
      L"LayerSetCharWidths Shadow ('A' 'B' 'C') (4 4 4);\n"
      L"LayerSetColorMult Shadow (2 0 0 0.5);\nLayerSetColorAdd Shadow (0 0 0.2 0);\nLayerSetDrawMode Shadow 1;\n"
      L"CreateLayer Face;\nLayerSetImage Face 'strip.png';\n"
      L"LayerSetImageMap Face ('A' 'B' 'C') ((0 0 5 5) (5 0 5 5) (10 0 5 5));\n"
      L"LayerSetCharWidths Face ('A' 'B' 'C') (5 5 5);\n"
      L"LayerSetCharOrders Face ('C') (300);\n");
  std::list<Rect> drawn;
  // Red 510 x 200 / 255 = 400 gives 255; alpha 127 x 100 / 255 = 49; blue 0 + 51.
  EXPECT_EQ(Draw(*font, L"CAB", Color(200, 100, 50, 100), nullptr, &drawn),
            (Lines{"Blit " + Name("shadow.png") + " 100,50 src 8,0,4,4 rgba(255,0,51,49) m1",
                   "Blit " + Name("shadow.png") + " 105,50 src 0,0,4,4 rgba(255,0,51,49) m1",
                   "Blit " + Name("shadow.png") + " 110,50 src 4,0,4,4 rgba(255,0,51,49) m1",
                   "Blit " + Name("strip.png") + " 105,50 src 0,0,5,5 rgba(200,100,50,100)",
                   "Blit " + Name("strip.png") + " 110,50 src 5,0,5,5 rgba(200,100,50,100)",
                   // Order 300 lands in the last bucket.
                   "Blit " + Name("strip.png") + " 100,50 src 10,0,5,5 rgba(200,100,50,100)"}));
  // Queued character by character, layer by layer.
  EXPECT_EQ(drawn, (std::list<Rect>{Rect(100, 50, 4, 4), Rect(100, 50, 5, 5), Rect(105, 50, 4, 4),
                                    Rect(105, 50, 5, 5), Rect(110, 50, 4, 4), Rect(110, 50, 5, 5)}));
}

TEST_F(ImageFontTest, NoColourCharactersKeepTheirOwnColours) {
  const std::wstring layer =
      L"CreateLayer L;\nLayerSetImage L 'strip.png';\n"
      L"LayerSetImageMap L ('a' '*' 'b' ',') ((0 0 2 2) (2 0 2 2) (4 0 2 2) (6 0 2 2));\n"
      L"LayerSetCharWidths L ('a' '*' 'b' ',') (2 2 2 2);\n";
  auto font = Load(layer + L"Define NoColorCharList ('*');\n");
  const Color red(255, 0, 0, 128);
  const Lines wide = Draw(*font, L"a*b", red);
  ASSERT_EQ(wide.size(), 3u);
  EXPECT_EQ(Tail(wide[0]), " rgba(255,0,0,128)");
  EXPECT_EQ(Tail(wide[1]), " rgba(255,255,255,128)");
  EXPECT_EQ(Tail(wide[2]), " rgba(255,0,0,128)");

  // Narrow text gives the same character black.
  RecordingImage screen(100, 100, "screen");
  Loom::Graphics g(&screen);
  int width = 0;
  font->DrawStringExNarrow(&g, 0, 10, "a*b", red, g.GetClipRect(), nullptr, &width);
  ASSERT_EQ(screen.log.size(), 4u);
  EXPECT_EQ(Tail(screen.log[2]), " rgba(0,0,0,128)");
  EXPECT_EQ(width, 6);

  // A comma listed among others survives the separators; as the last value it is lost.
  auto listed = Load(layer + L"Define nocolorcharlist ('a' ',' '*');\n");
  EXPECT_EQ(listed->GetDefine("NOCOLORCHARLIST"), L"(a, ,, *)");
  const Lines commas = Draw(*listed, L"a,b*", red);
  ASSERT_EQ(commas.size(), 4u);
  EXPECT_EQ(Tail(commas[1]), " rgba(255,255,255,128)");
  EXPECT_EQ(Tail(commas[2]), " rgba(255,0,0,128)");
  EXPECT_EQ(Tail(commas[3]), " rgba(255,255,255,128)");
  auto last = Load(layer + L"Define nocolorcharlist ('a' ',');\n");
  EXPECT_EQ(Tail(Draw(*last, L",", red)[0]), " rgba(255,0,0,128)");
  EXPECT_EQ(last->GetDefine("missing"), L"");
}

TEST_F(ImageFontTest, KerningSpacingAndTheNarrowForms) {
  auto font = Load(
      L"CreateLayer L;\nLayerSetImage L 'strip.png';\nLayerSetSpacing L 1;\n"
      L"LayerSetCharWidths L ('A' 'V' '\u00E1') (8 7 3);\n"
      L"LayerSetKerningPairs L ('AV') (-2);\n");
  EXPECT_EQ(font->StringWidth(L"AV"), 8 + 7 + 1 - 2);
  EXPECT_EQ(font->StringWidth(L"VA"), 8 + 7 + 1);
  EXPECT_EQ(font->StringWidth(L"A"), font->CharWidth(L'A'));
  EXPECT_EQ(font->CharWidthKern(L'V', L'A'), 7 - 2 + 1);
  EXPECT_EQ(font->StringWidthNarrow("AV"), 14);
  // A byte is its own code in block 0, not a windows-1251 letter.
  EXPECT_EQ(font->CharWidthNarrow('\xE1'), 3);
  EXPECT_EQ(font->CharWidthKernNarrow('V', 'A'), 6);

  int width = 0;
  Draw(*font, L"AV", Color(0, 0, 0), &width);
  EXPECT_EQ(width, 14);
}

TEST_F(ImageFontTest, ALetterNoLayerHasAPictureForShowsAStandInNeverAnotherLetter) {
  auto font = Load(
      L"CreateLayer Latin;\nLayerSetImage Latin 'strip.png';\n"
      L"LayerSetImageMap Latin ('A' 'n') ((0 0 6 6) (6 0 5 6));\nLayerSetCharWidths Latin ('A' 'n') (6 5);\n"
      L"LayerSetAscent Latin 6;\n"
      L"CreateLayer Cyrillic;\nLayerSetImage Cyrillic 'shadow.png';\n"
      L"LayerSetImageMap Cyrillic ('\u0416') ((0 0 9 9));\nLayerSetCharWidths Cyrillic ('\u0416') (9);\n");
  // A letter one layer has: drawn, the other layer adding block 0's (empty) entry of its low byte.
  EXPECT_EQ(font->CharWidth(L'\u0416'), 9);
  EXPECT_EQ(font->CharWidth(L'A'), 6);
  // U+0441 has no picture in any layer: block 0's 'A' (its low byte) would name another letter.
  // It takes an "n"'s width and is outlined in the text's colour; so are letters beyond 16 bits
  // and the bytes above ASCII of narrow text that block 0 leaves empty.
  for (wchar_t missing : {wchar_t(0x0441), wchar_t(0x1F600), wchar_t(0x7FFFFFFF), wchar_t(0xE9)}) {
    SCOPED_TRACE(int(missing));
    EXPECT_EQ(font->CharWidth(missing), 5);
    std::list<Rect> drawn;
    int width = -1;
    EXPECT_EQ(Draw(*font, std::wstring(1, missing) + L"A", Color(10, 20, 30), &width, &drawn),
              Lines{"Blit " + Name("strip.png") + " 105,44 src 0,0,6,6 rgba(10,20,30,255)"});
    EXPECT_EQ(width, 11);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("rgba(10,20,30,255)"), std::string::npos) << boxes[0];
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn.front(), Rect(101, 46, 3, 4));
  }
  EXPECT_EQ(font->StringWidth(L"\u0441A"), 11);
  EXPECT_EQ(font->CharWidthNarrow('\xE9'), 5);
  // Control characters and ASCII are the font's as they stand.
  EXPECT_EQ(font->CharWidth(L'\t'), 0);
}

TEST_F(ImageFontTest, AtMost4096GlyphsInOneDrawing) {
  auto font = Load(
      L"CreateLayer Back;\nLayerSetImage Back 'strip.png';\nLayerSetImageMap Back ('A') ((0 0 3 3));\n"
      L"LayerSetCharWidths Back ('A') (3);\n"
      L"CreateLayer Front;\nLayerSetImage Front 'strip.png';\nLayerSetImageMap Front ('A') ((0 0 3 3));\n"
      L"LayerSetCharWidths Front ('A') (2);\n");
  int width = 0;
  // 2048 characters fill the pool; the rest are neither queued nor advanced over. (The screen
  // clips most of them.)
  std::list<Rect> drawn;
  Draw(*font, std::wstring(3000, L'A'), Color(0, 0, 0), &width, &drawn);
  EXPECT_EQ(drawn.size(), 4096u);
  EXPECT_EQ(drawn.back(), Rect(100 + 2047 * 3, 50, 3, 3));
  EXPECT_EQ(width, 2048 * 3);
  // The next drawing starts with an empty pool.
  EXPECT_EQ(Draw(*font, L"AA", Color(0, 0, 0), &width).size(), 4u);
  EXPECT_EQ(width, 6);
}

TEST_F(ImageFontTest, CopiesShareTheDataAndReloadReadsItAgain) {
  const std::string path = WriteDescriptor(kTwelvePoint);
  auto font = std::make_unique<ImageFont>(app.get(), path);
  // 537 + the path + 1172 for the one active layer.
  EXPECT_EQ(font->GetMemorySize(), 537 + int(path.size()) + 1172);
  font->AddTag("x");
  std::unique_ptr<Loom::Font> copy(font->Clone());
  auto& clone = static_cast<ImageFont&>(*copy);
  EXPECT_EQ(clone.mFontData, font->mFontData);
  EXPECT_EQ(font->mFontData->mRefCount, 2);
  EXPECT_TRUE(clone.HasTag("X"));
  font.reset();
  EXPECT_EQ(clone.mFontData->mRefCount, 1);
  EXPECT_EQ(clone.CharWidth(L'A'), 15);

  WriteDescriptor(std::wstring(kTwelvePoint) + L"LayerSetCharWidths Main ('A') (4);\n");
  clone.Reload();
  EXPECT_EQ(clone.CharWidth(L'A'), 6);
  EXPECT_TRUE(clone.HasTag("x"));
  EXPECT_EQ(clone.mFontData->mRefCount, 1);
}

TEST_F(ImageFontTest, AFontWhoseDescriptorFailedMeasuresAndDrawsNothing) {
  auto font = std::make_unique<ImageFont>(app.get(), WriteDescriptor(L"CreateLayer L;\nBogus;\n"));
  EXPECT_FALSE(font->mFontData->mInitialized);
  EXPECT_EQ(font->mActiveLayers.size(), 0u);
  EXPECT_EQ(font->StringWidth(L"abc"), 0);
  int width = -1;
  EXPECT_EQ(Draw(*font, L"abc", Color(0, 0, 0), &width), Lines{});
  EXPECT_EQ(width, 0);
}

TEST_F(ImageFontTest, AFontOverOneImage) {
  auto* image = new RecordingImage(30, 12, "glyphs");
  ImageFont font(image);
  EXPECT_FALSE(font.mPrepared);
  Loom::FontLayer& layer = font.mFontData->mFontLayerList.front();
  EXPECT_EQ(font.mFontData->mFontLayerMap.at(L""), &layer);
  EXPECT_EQ(layer.mAscent, 12);
  EXPECT_EQ(layer.mDefaultHeight, 12);
  layer.GetChar(L'x')->mWidth = 4;
  layer.GetChar(L'x')->mImageRect = Rect(3, 0, 4, 12);
  EXPECT_EQ(font.CharWidth(L'x'), 4);
  EXPECT_EQ(font.GetHeight(), 12);
  EXPECT_EQ(font.GetDescent(), 0);
  // Drawn at the baseline less the ascent.
  EXPECT_EQ(Draw(font, L"x", Color(9, 9, 9)), Lines{"Blit glyphs 100,38 src 3,0,4,12 rgba(9,9,9,255)"});
}

// The base font's own rules, for fonts that override only the width of a text.
TEST(FontBase, DerivedMetricsAndWidths) {
  struct Counting : Loom::Font {
    int StringWidth(const std::wstring& text) override { return 3 * int(text.size()) + 1; }
    Font* Clone() override { return new Counting(*this); }
  } font;
  font.mAscent = 10;
  font.mHeight = 14;
  font.mLineSpacingOffset = -2;
  EXPECT_EQ(font.GetDescent(), 4);
  EXPECT_EQ(font.GetLineSpacing(), 12);
  EXPECT_EQ(font.CharWidth(L'x'), 4);
  EXPECT_EQ(font.CharWidthKern(L'x', L'A'), 4);
  EXPECT_EQ(font.GetMemorySize(), 20);
}

}  // namespace
