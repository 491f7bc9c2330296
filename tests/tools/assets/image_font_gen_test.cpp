/*
 * Loads the generated label font through its descriptor and checks it two ways. The first test
 * registers the strips by size alone and compares widths and ascent with the numbers in
 * label.metrics. The second puts decoded strips on the fixture's shelf, draws "Ag" and compares
 * the canvas with a golden picture. Both tests supply the edge and face strips before they
 * construct the ImageFont.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "framework/imagecodecs/image_codecs.h"
#include "framework/media/font_data.h"
#include "framework/media/image_font.h"
#include "framework/media/font_fixture.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "platform/d3d9/golden.h"
#include "support/memory_image_pixels.h"

namespace {

std::string FontMade(const std::string& name) { return std::string(FH_ASSET_MADE_DIR) + "/" + name; }

// Keeps the first number as the ascent, skips the second labelled number, then reads pairs of
// character code and advance until extraction fails. A file that does not open gives an empty map,
// and the caller's at('A') then throws.
std::map<int, int> Advances(int* ascent) {
  std::ifstream in(FontMade("label.metrics"));
  std::map<int, int> out;
  std::string word;
  int value = 0;
  in >> word >> *ascent >> word >> value;
  for (int code, advance; in >> code >> advance;) out[code] = advance;
  return out;
}

class GeneratedFont : public font_test::FontFixture {};

// The generated descriptor loads with both layers and measures as the generator's metrics say.
TEST_F(GeneratedFont, LoadsAndMeasuresAsItsMetricsSay) {
  for (const char* strip : {"label_edge.png", "label_face.png"}) {
    std::unique_ptr<ImageCodecs::Image> png(ImageCodecs::ReadPNG(FontMade(strip)));
    ASSERT_TRUE(png) << strip;
    Register(FontMade(strip), png->GetWidth(), png->GetHeight());
  }
  Loom::ImageFont font(app.get(), FontMade("label.txt"));
  ASSERT_TRUE(font.mFontData->mInitialized);
  int ascent = 0;
  const std::map<int, int> advance = Advances(&ascent);
  // A zero advance in the metrics would let the width comparison pass with nothing measured.
  ASSERT_GT(advance.at('A'), 0);
  EXPECT_EQ(font.CharWidth(L'A'), advance.at('A'));
  // The expected width is the plain sum of the two advances, so any kerning between the letters
  // would fail here.
  EXPECT_EQ(font.StringWidth(L"Ag"), advance.at('A') + advance.at('g'));
  EXPECT_EQ(font.GetAscent(), ascent);
}

// The strips decoded into memory images, so the font draws real pixels.
TEST_F(GeneratedFont, DrawsAgIntoAMemoryImageAsItsGolden) {
  for (const char* strip : {"label_edge.png", "label_face.png"}) {
    std::unique_ptr<ImageCodecs::Image> png(ImageCodecs::ReadPNG(FontMade(strip)));
    ASSERT_TRUE(png) << strip;
    auto image = std::make_shared<Loom::MemoryImage>();
    image->SetBits(png->GetBits(), png->GetWidth(), png->GetHeight(), true);
    shelf.images[FontMade(strip)] = image;
  }
  auto font = std::make_shared<Loom::ImageFont>(app.get(), FontMade("label.txt"));
  ASSERT_TRUE(font->mFontData->mInitialized);
  Loom::MemoryImage canvas;
  canvas.Create(48, 28);
  {
    Loom::Graphics g(&canvas);
    g.SetColor(Loom::Color(96, 140, 200));
    g.FillRect(0, 0, 48, 28);
    g.SetFont(font);
    g.SetColor(Loom::Color(255, 255, 255));
    // The y passed is a margin of 4 plus the ascent, so it follows the font's own metrics.
    g.DrawString(L"Ag", 6, 4 + font->GetAscent());
  }
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_ASSET_GOLDENS, "label_ag", test_support::pixels_of(canvas), false));
  shelf.images.clear();
}

}  // namespace
