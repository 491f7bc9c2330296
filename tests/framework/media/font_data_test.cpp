/*
 * Checks how font descriptors turn into defines, layers and per-character data, and what is
 * reported when one is wrong. Most tests write a descriptor through Load, then look at the layers
 * and at the logged message boxes. mInitialized tells whether the file went through;
 * ReadDescriptor returns true even for a file that ended in an error. The boxes pile up in one
 * log, so a test that reads several files has to take them out through Boxes or Reports in
 * between.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "font_fixture.h"
#include "framework/media/font_data.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/recording_services.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "support/recording_image.h"
#include "support/scratch_folder.h"

using Loom::CharData;
using Loom::Color;
using Loom::FontData;
using Loom::FontLayer;
using Loom::Rect;
using Texts = std::vector<std::string>;

namespace {

using font_test::Utf16Le;

class FontDataTest : public font_test::FontFixture {
protected:
  void SetUp() override {
    FontFixture::SetUp();
    // The size matters: 16 by 10 is what the image map rectangles are checked against.
    Register(folder / "strip.png", 16, 10);
  }

  // Writes the descriptor as UTF-16 and reads it; "L" is a layer with the strip as its image
  // unless the text makes its own.
  std::unique_ptr<FontData> Load(const std::wstring& text, bool withLayer = true) {
    const std::string path = folder / "font.txt";
    const std::wstring prefix = withLayer ? L"CreateLayer L;\nLayerSetImage L 'strip.png';\n" : L"";
    std::ofstream(path, std::ios::binary) << Utf16Le(prefix + text);
    auto data = std::make_unique<FontData>();
    EXPECT_TRUE(data->ReadDescriptor(app.get(), path));
    return data;
  }

  // The texts of the boxes shown, with the header cut off when it is this test's.
  std::vector<std::string> Boxes() {
    const std::string header = "Font Descriptor Error in " + (folder / "font.txt") + "\r\n";
    std::vector<std::string> out;
    for (const auto& box : platform::message_box_log()) {
      EXPECT_EQ(box.request.caption, "FATAL ERROR");
      EXPECT_EQ(box.request.type, UINT(MB_OK | MB_ICONERROR));
      std::string text = box.request.text;
      if (text.compare(0, header.size(), header) == 0) text.erase(0, header.size());
      out.push_back(text);
    }
    // Emptying the log here makes each call return only the boxes since the last one.
    platform::clear_message_box_log();
    return out;
  }

  // The report text alone, without where it happened.
  std::vector<std::string> Reports() {
    std::vector<std::string> out = Boxes();
    for (std::string& text : out) text = text.substr(0, text.find(" on Line "));
    return out;
  }

  // The name must be in upper case, as the map's keys are. find is used because operator[] would
  // add an empty entry for a missing layer.
  static FontLayer& Layer(FontData& data, const wchar_t* name) {
    auto it = data.mFontLayerMap.find(name);
    if (it == data.mFontLayerMap.end()) throw std::runtime_error("no layer");
    return *it->second;
  }

};


// The same face in the three encodings.
TEST_F(FontDataTest, FixtureFacesInEveryEncoding) {
  // FH_SOURCE_DIR has to be set, since a std::string can't be made from a null pointer.
  const std::string root = std::string(std::getenv("FH_SOURCE_DIR")) + "/tests/fixtures/fonts/";
  struct Case {
    const char* file;
    wchar_t third;
    const wchar_t* tag;
  };
  // Bytes widen one for one, so the byte form holds Latin-1 letters; upper-casing leaves
  // U+00E6 alone and takes Cyrillic along.
  for (const Case& c : {Case{"face_utf16le.txt", L'\u0416', L"\u0416\u0418\u0420"},
                        Case{"face_utf16be.txt", L'\u0416', L"\u0416\u0418\u0420"},
                        Case{"face_bytes.txt", L'\u00C0', L"\u00E6"}}) {
    SCOPED_TRACE(c.file);
    shelf.lookups.clear();
    Register(root + "strip.png", 16, 10);
    FontData data;
    EXPECT_TRUE(data.ReadDescriptor(app.get(), root + c.file));
    EXPECT_TRUE(data.mInitialized);
    EXPECT_EQ(Boxes(), Texts{});
    EXPECT_EQ(Loom::DescParserW::ValueToText(data.LookupDefine(L"note")), L"'a;b'");
    EXPECT_EQ(data.mDefaultPointSize, 12);
    // One image file, loaded once for both layers.
    EXPECT_EQ(shelf.lookups, (std::map<std::string, int>{{root + "strip.png", 1}}));
    ASSERT_EQ(data.mFontLayerList.size(), 2u);

    FontLayer& main = Layer(data, L"MAIN");
    EXPECT_EQ(main.mImage, shelf.images[root + "strip.png"]);
    const CharData* a = main.FindChar(L'A');
    const CharData* v = main.FindChar(L'V');
    const CharData* third = main.FindChar(c.third);
    ASSERT_TRUE(a && v && third);
    EXPECT_EQ(a->mImageRect, Rect(0, 0, 4, 10));
    EXPECT_EQ(v->mImageRect, Rect(4, 0, 5, 10));
    // The rectangles lie side by side, each starting where the one before ends: 0 + 4 = 4, then 4
    // + 5 = 9.
    EXPECT_EQ(third->mImageRect, Rect(9, 0, 6, 10));
    EXPECT_EQ(a->mWidth, 5);
    EXPECT_EQ(v->mWidth, 6);
    EXPECT_EQ(third->mWidth, 7);
    EXPECT_EQ(a->mOffsetX, 1);
    EXPECT_EQ(a->mOffsetY, -1);
    EXPECT_EQ(a->mKerning, (std::map<wchar_t, int8_t>{{L'V', -2}}));
    EXPECT_EQ(v->mKerning, (std::map<wchar_t, int8_t>{{L'A', -56}}));
    EXPECT_EQ(main.mDefaultHeight, 10);
    EXPECT_EQ(main.mAscent, 8);
    EXPECT_EQ(main.mMinPointSize, 10);
    EXPECT_EQ(main.mMaxPointSize, -1);
    EXPECT_EQ(main.mDrawMode, 1);
    EXPECT_EQ(main.mColorMult, Color(255, 255, 255, 255));

    // A copy of Main with its own changes; Main keeps its values.
    FontLayer& shadow = Layer(data, L"SHADOW");
    EXPECT_EQ(shadow.mImage, main.mImage);
    // The copy shares the image but has character data of its own, so a change to one layer's
    // characters leaves the other's alone.
    ASSERT_NE(shadow.FindChar(L'A'), a);
    EXPECT_EQ(shadow.FindChar(L'A')->mKerning, a->mKerning);
    EXPECT_EQ(shadow.FindChar(c.third)->mWidth, 7);
    EXPECT_EQ(shadow.mColorMult, Color(0, 0, 0, 127));
    EXPECT_EQ(shadow.mOffsetX, 1);
    EXPECT_EQ(shadow.mOffsetY, 1);
    EXPECT_EQ(shadow.mBaseOrder, -1);
    EXPECT_EQ(shadow.mRequiredTags, (std::vector<std::wstring>{L"SHADOW", c.tag}));
    EXPECT_TRUE(main.mRequiredTags.empty());
    EXPECT_EQ(main.mOffsetX, 0);
    EXPECT_EQ(main.mBaseOrder, 0);

    // Read once only.
    EXPECT_FALSE(data.ReadDescriptor(app.get(), root + c.file));
    EXPECT_EQ(data.mFontLayerList.size(), 2u);
  }
}

TEST_F(FontDataTest, DefinesAndSpanRectLists) {
  auto data = Load(
      L"CreateHorzSpanRectList R (0 5 99 20) (3 4 5);\n"
      L"Define BAR (1 'two');\n"
      L"Define foo bar;\n"
      L"Define PLAIN BAZ;\n"
      L"Define Q 'it''s';\n",
      false);
  EXPECT_TRUE(data->mInitialized);
  EXPECT_EQ(Boxes(), Texts{});
  // The 99 in the first rectangle is replaced by the widths 3, 4 and 5, while its y and height go
  // into each result. Each x adds the widths before it: 0, 3, 7.
  EXPECT_EQ(Loom::DescParserW::ValueToText(data->LookupDefine(L"R")), L"((0, 5, 3, 20), (3, 5, 4, 20), (7, 5, 5, 20))");
  EXPECT_EQ(Loom::DescParserW::ValueToText(data->LookupDefine(L"FOO")), L"(1, two)");
  // BAZ names nothing and is kept as plain text. Inside a list, like (Y) below, an unknown name is
  // an error instead.
  EXPECT_EQ(Loom::DescParserW::ValueToText(data->LookupDefine(L"PLAIN")), L"BAZ");
  EXPECT_EQ(Loom::DescParserW::ValueToText(data->LookupDefine(L"Q")), L"'it''s'");

  // A literal or quoted name is a type error; a value naming nothing ends the file with the
  // dereference report only.
  for (const wchar_t* bad : {L"Define 12 x;", L"Define 'x' y;", L"Define (A) y;"}) {
    Load(bad, false);
    EXPECT_EQ(Reports(), Texts{"Invalid Paramater Type"}) << bad;
  }
  auto failed = Load(L"Define X (Y);\nCreateLayer After;", false);
  EXPECT_FALSE(failed->mInitialized);
  EXPECT_EQ(Reports(), Texts{"Unable to Dereference \"Y\""});
  EXPECT_TRUE(failed->mFontLayerList.empty());
}

// Defines built from defines cannot grow without bound.
TEST_F(FontDataTest, DefinesStopGrowing) {
  std::wstring chain = L"Define A0 (1);\n";
  for (int k = 1; k <= 300; ++k) chain += L"Define A" + std::to_wstring(k) + L" (A" + std::to_wstring(k - 1) + L");\n";
  auto deep = Load(chain, false);
  EXPECT_FALSE(deep->mInitialized);
  EXPECT_EQ(Boxes(), Texts{"Lists Nested Too Deeply on Line 258:\r\n\r\nDefine A257 (A256)"});
  EXPECT_EQ(deep->mDefines.size(), 257u);

  std::wstring doubling = L"Define B0 (1 1);\n";
  for (int k = 1; k <= 20; ++k) doubling += L"Define B" + std::to_wstring(k) + L" (B" + std::to_wstring(k - 1) + L" B" + std::to_wstring(k - 1) + L");\n";
  Load(doubling, false);
  // Each define holds the one before twice, so Bk has 2^(k + 1) ones: 32768 in B14, and 65536 in
  // B15, which is refused. The nesting is still shallow here, so the depth limit alone would not
  // stop this growth.
  EXPECT_EQ(Boxes(), Texts{"Value Too Large on Line 16:\r\n\r\nDefine B15 (B14 B14)"});
}

// Each command with a value of the wrong kind: one report, and the file ends there.
TEST_F(FontDataTest, TypeErrorsEndTheFile) {
  // Near misses of what each command takes: draw modes other than 0 and 1, a quoted number or a
  // signed +5 where an integer literal is needed, three colour parts instead of four, three
  // offsets instead of two, and texts of two characters where one is needed.
  const wchar_t* cases[] = {
      L"LayerSetDrawMode L 2",
      L"LayerSetDrawMode L -1",
      L"LayerSetPointSize L '12'",
      L"LayerSetAscent L (1)",
      L"LayerPointRange L 1 x1",
      L"SetDefaultPointSize +5",
      L"LayerSetColorMult L (1 1 1)",
      L"LayerSetOffset L (1 2 3)",
      L"LayerSetCharWidths L ('A' 'BC') (1 2)",
      L"LayerSetCharOffsets L ('A') ((3))",
      L"LayerSetImageMap L ('A') ((1 2 3))",
      L"LayerSetKerningPairs L ('A') (1)",
      L"CreateHorzSpanRectList R (0 0 1) (1)",
      L"CreateLayer (M)",
      L"LayerSetImage L (a)",
  };
  for (const wchar_t* c : cases) {
    auto data = Load(std::wstring(L"Define MYSIZE 12;\n") + c + L";\nCreateLayer After;");
    EXPECT_FALSE(data->mInitialized) << c;
    EXPECT_EQ(Reports(), Texts{"Invalid Paramater Type"}) << c;
    // AFTER would exist if the parser had gone on past the bad command.
    EXPECT_EQ(data->mFontLayerMap.count(L"AFTER"), 0u) << c;
  }
  // A define name is no literal integer.
  Load(L"Define MYSIZE 12;\nLayerSetPointSize L MYSIZE;");
  EXPECT_EQ(Reports(), Texts{"Invalid Paramater Type"});
}

TEST_F(FontDataTest, CommandReports) {
  // The image map case makes its own layer M, because L already has an image from the prefix.
  const std::pair<const wchar_t*, Texts> cases[] = {
      {L"LayerBlink L 1", {"Unknown Command"}},
      {L"CreateLayer", {"Invalid Number of Parameters"}},
      {L"LayerSetAscent L 1 2", {"Invalid Number of Parameters"}},
      {L"LayerSetCharWidths L ('A' 'B') (1)", {"List Size Mismatch"}},
      {L"LayerSetImage L 'none.png'", {"Failed to Load Image"}},
      {L"CreateLayer M;\nLayerSetImageMap M ('A') ((0 0 1 1))", {"Layer image not set"}},
      // Failures inside a resolution show their own box first.
      {L"LayerSetAscent Nobody 3", {"Undefined Layer", "Invalid Paramater Type"}},
      {L"LayerRequireTags L (BOLD)", {"Unable to Dereference \"BOLD\"", "Invalid Paramater Type"}},
      {L"LayerExcludeTags L NOTAGS", {"Unable to Dereference \"NOTAGS\"", "Invalid Paramater Type"}},
      {L"CreateLayerFrom M Nobody", {"Undefined Layer", "Invalid Paramater Type"}},
  };
  for (const auto& c : cases) {
    auto data = Load(std::wstring(c.first) + L";\nCreateLayer After;");
    EXPECT_FALSE(data->mInitialized) << c.first;
    EXPECT_EQ(Reports(), c.second) << c.first;
    EXPECT_EQ(data->mFontLayerMap.count(L"AFTER"), 0u) << c.first;
  }
}

TEST_F(FontDataTest, LayerValues) {
  auto data = Load(
      L"layersetimage l 'strip.png';\n"
      L"LayerSetColorMult L (1 0.5 0 1);\n"
      L"LayerSetColorAdd L (2 -0.5 0.999 0);\n"
      L"LayerRequireTags L ('bold' '\u0436\u0451');\n"
      L"LayerExcludeTags L ('Small');\n"
      L"LayerSetPointSize L 0x10;\n"
      L"LayerSetDefaultHeight L 14;\n"
      L"LayerSetAscentPadding L -2;\n"
      L"LayerSetLineSpacingOffset L 3;\n"
      L"LayerSetSpacing L 1;\n"
      L"LayerSetDrawMode L 0;\n"
      L"LayerSetCharOrders L ('A' 'BC' 'D') (4 5 6);\n");
  // The two-character text marks a type error; the other pairs are set all the same.
  EXPECT_EQ(Reports(), Texts{"Invalid Paramater Type"});
  FontLayer& l = Layer(*data, L"L");
  EXPECT_EQ(l.mColorMult, Color(255, 127, 0, 255));
  // Colour parts are multiplied by 255 and cut towards zero, without clamping: 2 gives 510, -0.5
  // gives -127 and 0.999 gives 254.
  EXPECT_EQ(l.mColorAdd, Color(510, -127, 254, 0));
  EXPECT_EQ(l.mRequiredTags, (std::vector<std::wstring>{L"BOLD", L"\u0416\u0401"}));
  EXPECT_EQ(l.mExcludedTags, (std::vector<std::wstring>{L"SMALL"}));
  EXPECT_EQ(l.mPointSize, 16);
  EXPECT_EQ(l.mDefaultHeight, 14);
  EXPECT_EQ(l.mAscentPadding, -2);
  EXPECT_EQ(l.mLineSpacingOffset, 3);
  EXPECT_EQ(l.mSpacing, 1);
  EXPECT_EQ(l.mDrawMode, 0);
  EXPECT_EQ(l.FindChar(L'A')->mOrder, 4);
  // Values go by position, so D still gets the third one although 'BC' was refused.
  EXPECT_EQ(l.FindChar(L'D')->mOrder, 6);
  EXPECT_EQ(l.FindChar(L'B')->mOrder, 0);
  // The prefix and the first line above both set the strip, yet the shelf is asked for it only
  // once.
  EXPECT_EQ(shelf.lookups[folder / "strip.png"], 1);
}

TEST_F(FontDataTest, KerningNeedsTheFirstCharactersBlock) {
  auto without = Load(L"LayerSetKerningPairs L ('AV' 'x') (-2 1);\nCreateLayer After;");
  // The missing block ends the command quietly, before the bad pair is seen.
  EXPECT_TRUE(without->mInitialized);
  EXPECT_EQ(Reports(), Texts{});
  EXPECT_EQ(Layer(*without, L"L").mBlocks[0], nullptr);

  // The widths come first because they create the blocks for A and U+0416; without them the
  // kerning command would do nothing, as above.
  auto with = Load(
      L"LayerSetCharWidths L ('A' '\u0416') (5 6);\n"
      L"LayerSetKerningPairs L ('AV' '\u0416A' 'A\u0416') (-2 383 -129);\n");
  EXPECT_TRUE(with->mInitialized);
  const FontLayer& l = Layer(*with, L"L");
  // Kerning is stored in eight bits and wraps: 383 - 256 = 127 and -129 + 256 = 127.
  EXPECT_EQ(l.FindChar(L'A')->mKerning, (std::map<wchar_t, int8_t>{{L'V', -2}, {L'\u0416', 127}}));
  EXPECT_EQ(l.FindChar(L'\u0416')->mKerning, (std::map<wchar_t, int8_t>{{L'A', 127}}));
  // V has data because it shares A's block, though no command set it. A pair's kerning is kept
  // with its first character only.
  EXPECT_TRUE(l.FindChar(L'V')->mKerning.empty());
  EXPECT_EQ(l.mBlocks[1], nullptr);
}

TEST_F(FontDataTest, ImageMapBounds) {
  // The strip is 16 by 10.
  auto edge = Load(L"LayerSetCharOffsets L ('B') ((0 3));\nLayerSetImageMap L ('A' 'B') ((10 0 6 10) (0 4 2 6));");
  // Touching the edge is allowed: 10 + 6 = 16 across and 0 + 10 = 10 down.
  EXPECT_TRUE(edge->mInitialized);
  EXPECT_EQ(Layer(*edge, L"L").FindChar(L'A')->mImageRect, Rect(10, 0, 6, 10));
  // The tallest entry counts its offset.
  EXPECT_EQ(Layer(*edge, L"L").mDefaultHeight, 10);

  // The first two go one pixel too far, 11 + 6 = 17 across and 1 + 10 = 11 down. The fourth ends
  // at 20 - 5 = 15, so a check of the right edge alone would pass it, and the last has the largest
  // int as its width.
  for (const wchar_t* rect : {L"(11 0 6 10)", L"(0 1 1 10)", L"(-1 0 1 1)", L"(20 0 -5 10)", L"(0 0 0x7FFFFFFF 1)"}) {
    auto data = Load(std::wstring(L"LayerSetImageMap L ('A') (") + rect + L");\nCreateLayer After;");
    EXPECT_FALSE(data->mInitialized) << rect;
    EXPECT_EQ(Reports(), Texts{"Image rectangle out of bounds"}) << rect;
    EXPECT_EQ(data->mFontLayerMap.count(L"AFTER"), 0u) << rect;
  }
}

TEST_F(FontDataTest, SecondLayerOfANameGoesOn) {
  auto data = Load(L"CreateLayer l;\nCreateLayerFrom L L;\nCreateLayer After;");
  EXPECT_TRUE(data->mInitialized);
  EXPECT_EQ(Reports(), (Texts{"Layer Already Exists", "Layer Already Exists"}));
  // The list takes layers with a repeated name too: L, l, the copy and After make four. The map
  // keeps the first of a name, so looking up L still finds the one from the prefix.
  EXPECT_EQ(data->mFontLayerList.size(), 4u);
  EXPECT_EQ(data->mFontLayerMap.size(), 2u);
  EXPECT_EQ(&Layer(*data, L"L"), &data->mFontLayerList.front());
}

TEST_F(FontDataTest, BoxesNameFileLineAndCommand) {
  Load(L"\n# a comment\nLayerSetDrawMode L\n  2;");
  const std::string header = "Font Descriptor Error in " + (folder / "font.txt") + "\r\n";
  const auto log = platform::message_box_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].request.text, header + "Invalid Paramater Type on Line 5:\r\n\r\nLayerSetDrawMode L\n2");
  EXPECT_EQ(log[0].request.caption, "FATAL ERROR");
  // Called only to empty the log before the next descriptor.
  Boxes();

  // Names compare with Cyrillic case folded; the box carries the command as written.
  Load(L"CreateLayer \u0428\u0440\u0438\u0444\u0442;\nCreateLayer \u0448\u0440\u0438\u0444\u0442;", false);
  EXPECT_EQ(Boxes(), Texts{"Layer Already Exists on Line 2:\r\n\r\nCreateLayer \u0448\u0440\u0438\u0444\u0442"});

  // However long the command, the box holds all of it.
  const std::wstring name(600, L'\u0436');
  Load(L"Unknown" + name + L" 1;", false);
  // U+0436 takes two bytes in UTF-8, so the repeated letter alone fills 1200 bytes of the box.
  EXPECT_EQ(Boxes(), Texts{"Unknown Command on Line 1:\r\n\r\nUnknown" + platform::wide_to_utf8(name) + " 1"});
}

TEST_F(FontDataTest, WithoutAnApplicationNothingIsShown) {
  const std::string path = folder / "font.txt";
  std::ofstream(path, std::ios::binary) << "CreateLayer L;\nLayerSetImage L 'strip.png';";
  FontData data;
  // A null application is accepted and the call still returns true, but the data stays
  // uninitialized and no image is asked for.
  EXPECT_TRUE(data.ReadDescriptor(nullptr, path));
  EXPECT_FALSE(data.mInitialized);
  EXPECT_TRUE(platform::message_box_log().empty());
  EXPECT_EQ(shelf.lookups.size(), 0u);
}

}  // namespace
