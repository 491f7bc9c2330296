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

namespace {

std::string FontMade(const std::string& name) { return std::string(FH_ASSET_MADE_DIR) + "/" + name; }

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
  ASSERT_GT(advance.at('A'), 0);
  EXPECT_EQ(font.CharWidth(L'A'), advance.at('A'));
  EXPECT_EQ(font.StringWidth(L"Ag"), advance.at('A') + advance.at('g'));
  EXPECT_EQ(font.GetAscent(), ascent);
}

}  // namespace
