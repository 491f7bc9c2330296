/*
 * Drives Graphics with small drawing calls and checks what reaches the destination image. The
 * destination is a recording image that logs its calls as text, so the tests mostly compare lists
 * of lines giving position, source rectangle and colour or clip. Constructing a Graphics over the
 * destination logs begin_draw first, so a test filters that line out, clears the log after
 * construction or counts it in its indexes. The expected numbers follow from the 100 x 80
 * destination, the 10 x 10 source and the translation, clip or scale the test sets.
 */
#include "framework/media/graphics.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "framework/media/d3d_seams.h"
#include "framework/media/font.h"
#include "framework/shell/transform.h"
#include "support/recording_image.h"

using Loom::Color;
using Loom::Graphics;
using Loom::Rect;
using test_support::RecordingImage;
using Lines = std::vector<std::string>;

namespace {

// Holds the two images. The tests create their own Graphics, because construction and destruction
// are themselves logged.
class GraphicsTest : public ::testing::Test {
protected:
  GraphicsTest() : dest(100, 80, "dest"), src(10, 10, "src") {}

  // The calls after construction.
  Lines Drawn() {
    // Only begin_draw is removed, so this is meant to be called while the Graphics is still alive;
    // afterwards the list would also hold end_draw.
    Lines out;
    for (const auto& l : dest.log)
      if (l != "begin_draw") out.push_back(l);
    return out;
  }

  // As fixture members, the images outlive a Graphics local to a test body, whose destructor still
  // logs end_draw here.
  RecordingImage dest;
  RecordingImage src;
};

TEST_F(GraphicsTest, ConstructionBeginsAndDestructionEnds) {
  {
    Graphics g(&dest);
    EXPECT_EQ(g.GetClipRect(), Rect(0, 0, 100, 80));
    EXPECT_EQ(dest.GetGraphics(), &g);
    EXPECT_FALSE(g.IsScreenDestination());
    EXPECT_EQ(g.GetViewport().right, 100);
    {
      // Copying makes the copy the destination's current context without logging a second
      // begin_draw.
      Graphics copy(g);
      EXPECT_EQ(dest.GetGraphics(), &copy);
    }  // a copy never began, so it does not end
    EXPECT_EQ(dest.log, Lines{"begin_draw"});
  }
  EXPECT_EQ(dest.log, (Lines{"begin_draw", "end_draw"}));
  EXPECT_EQ(dest.GetGraphics(), nullptr);

  // The recording image answered false above; a screen image must answer true, even when built
  // over null.
  Loom::D3dScreenImage screen(nullptr);
  EXPECT_TRUE(Graphics(&screen).IsScreenDestination());
}

// The clip is empty and the drawing calls only have to return. The last one combines a null image
// with the null destination.
TEST_F(GraphicsTest, NullDestinationDrawsNothing) {
  Graphics g(nullptr);
  EXPECT_EQ(g.GetClipRect(), Rect(0, 0, 0, 0));
  g.FillRect(0, 0, 10, 10);
  g.DrawImage(&src, 0, 0);
  g.DrawImage(nullptr, 0, 0);
}

TEST_F(GraphicsTest, TranslationIsTruncatedDifferentlyForFillsAndImages) {
  Graphics g(&dest);
  g.TranslateFloat(0.5f, 0.5f);
  g.FillRect(-1, -1, 4, 4);
  // The image lands at -1 + trunc(0.5) = -1, so the clip removes one row and one column: source
  // 1,1,9,9 drawn at 0,0.
  g.DrawImage(&src, -1, -1);
  // The fill truncates the sum (-0.5 gives 0); the image adds the truncated translation (0).
  EXPECT_EQ(Drawn(), (Lines{"FillRect 0,0,4,4 rgba(0,0,0,255)", "Blit src 0,0 src 1,1,9,9 rgba(255,255,255,255)"}));
}

TEST_F(GraphicsTest, EveryCallRecordsItsContextFirst) {
  Graphics g(&dest);
  Graphics other(g);
  g.FillRect(0, 0, 1, 1);
  other.FillRect(0, 0, 1, 1);
  g.DrawImage(&src, 0, 0);
  // Entry 0 belongs to begin_draw, so the three draws are entries 1 to 3. Two contexts on one
  // destination may be interleaved because a draw first makes its own context current.
  ASSERT_EQ(dest.graphicsAtCall.size(), 4u);
  EXPECT_EQ(dest.graphicsAtCall[1], &g);
  EXPECT_EQ(dest.graphicsAtCall[2], &other);
  EXPECT_EQ(dest.graphicsAtCall[3], &g);
}

TEST_F(GraphicsTest, ClipOnlyShrinks) {
  Graphics g(&dest);
  g.Translate(5, 5);
  g.SetClipRect(0, 0, 20, 20);
  EXPECT_EQ(g.GetClipRect(), Rect(5, 5, 20, 20));
  // A new clip is translated and then intersected with the current one, not with the whole
  // destination, so a huge rectangle cannot widen it.
  g.SetClipRect(-100, -100, 1000, 1000);
  EXPECT_EQ(g.GetClipRect(), Rect(5, 5, 20, 20));
  // Translated to 55,55 this misses the current clip, which ends at 25; a disjoint result becomes
  // the all-zero rectangle.
  g.SetClipRect(50, 50, 5, 5);
  EXPECT_EQ(g.GetClipRect(), Rect(0, 0, 0, 0));
  g.ClearClipRect();
  EXPECT_EQ(g.GetClipRect(), Rect(0, 0, 100, 80));
}

TEST_F(GraphicsTest, FillRectSkipsTransparentButPassesEmptyResults) {
  Graphics g(&dest);
  g.SetColor(Color(1, 2, 3, 0));
  g.FillRect(0, 0, 5, 5);
  g.DrawRect(0, 0, 5, 5);
  EXPECT_TRUE(Drawn().empty());
  g.SetColor(Color(1, 2, 3));
  // An opaque fill wholly outside the 100 x 80 destination still produces a call, with an empty
  // rectangle; only zero alpha suppresses it.
  g.FillRect(200, 200, 5, 5);
  EXPECT_EQ(Drawn(), Lines{"FillRect 0,0,0,0 rgba(1,2,3,255)"});
}

TEST_F(GraphicsTest, DrawRectInsideIsOneCallAcrossTheClipFourFills) {
  Graphics g(&dest);
  g.SetClipRect(0, 0, 50, 50);
  // An outline covers one more column and row than its width and height. The top and bottom edges
  // take the corners, so the sides are 39 - 1 = 38 long.
  g.DrawRect(10, 10, 39, 39);  // the outline covers columns 10 to 49
  EXPECT_EQ(Drawn(), (Lines{"DrawRect 10,10,39,39 rgba(0,0,0,255)", "FillRect 10,10,40,1 rgba(0,0,0,255)",
                            "FillRect 10,49,40,1 rgba(0,0,0,255)", "FillRect 10,11,1,38 rgba(0,0,0,255)",
                            "FillRect 49,11,1,38 rgba(0,0,0,255)"}));
  dest.log.clear();
  // Column 50 lies outside the clip, so no DrawRect is logged, only the four edges clipped one by
  // one: the top is cut from 41 to 40 and the right edge has width 0.
  g.DrawRect(10, 10, 40, 20);  // one column too wide
  EXPECT_EQ(dest.log, (Lines{"FillRect 10,10,40,1 rgba(0,0,0,255)", "FillRect 10,30,40,1 rgba(0,0,0,255)",
                             "FillRect 10,11,1,19 rgba(0,0,0,255)", "FillRect 50,11,0,19 rgba(0,0,0,255)"}));
}

TEST_F(GraphicsTest, ClipLine) {
  Graphics g(&dest);
  g.SetClipRect(0, 0, 10, 10);
  struct Case {
    double in[4];
    bool accepted;
    // The coordinates are passed by reference and changed in place; for a rejected line they must
    // come back as they went in.
    double out[4];
  } cases[] = {
      {{5, 5, 5, 20}, true, {5, 5, 5, 9}},
      {{20, 0, 30, 5}, false, {20, 0, 30, 5}},
      {{-10, 0, 10, 10}, true, {0, 5, 9, 9.5}},
      {{8, 2, 2, 8}, true, {8, 2, 2, 8}},  // swapped to x order, then back by y order
      {{0, -5, 0, -1}, false, {0, -5, 0, -1}},
  };
  for (const auto& c : cases) {
    double x1 = c.in[0], y1 = c.in[1], x2 = c.in[2], y2 = c.in[3];
    EXPECT_EQ(g.ClipLine(x1, y1, x2, y2), c.accepted) << c.in[0] << "," << c.in[1];
    EXPECT_EQ((std::vector<double>{x1, y1, x2, y2}), (std::vector<double>(c.out, c.out + 4)));
  }
  // Drawing applies the same clipping: the first line is shortened to the last row, 9, and the
  // rejected one makes no call.
  g.DrawLine(5, 5, 5, 20);
  g.DrawLine(20, 0, 30, 5);
  EXPECT_EQ(Drawn(), Lines{"DrawLine 5,5,5,9 rgba(0,0,0,255)"});
}

TEST_F(GraphicsTest, ImageColourAndSourceForms) {
  Graphics g(&dest);
  g.SetColor(Color(10, 20, 30, 40));
  // Without tinting the blit is white whatever the current colour. Only 5 columns and 2 rows fit
  // at 95,78.
  g.DrawImage(&src, 95, 78);
  g.SetTintImages(true);
  g.DrawImage(&src, 2, 3, Rect(4, 4, 6, 6));
  g.DrawImage(&src, 2, 3, Rect(5, 0, 6, 6));   // past the right edge: nothing
  g.DrawImage(&src, 2, 3, Rect(-2, 0, 4, 4));  // a negative position is not rejected
  EXPECT_EQ(Drawn(),
            (Lines{"Blit src 95,78 src 0,0,5,2 rgba(255,255,255,255)", "Blit src 2,3 src 4,4,6,6 rgba(10,20,30,40)",
                   "Blit src 2,3 src -2,0,4,4 rgba(10,20,30,40)"}));
}

TEST_F(GraphicsTest, AtlasImagesDrawFromTheirParent) {
  auto atlas = std::make_shared<RecordingImage>(256, 256, "atlas");
  Loom::Image piece;
  const int rect[4] = {100, 50, 10, 10};
  piece.SetAtlasParent(atlas, rect);
  Graphics g(&dest);
  // Clipping and the atlas offset add up: two columns are cut on the left, so the source starts at
  // 100 + 2 = 102 and is 8 wide.
  g.DrawImage(&piece, -2, 0);
  g.DrawImage(&piece, 0, 0, 20, 20);
  g.DrawImageFloat(&piece, 1.5f, 2.5f);
  Loom::Matrix3 m;
  g.DrawImageMatrix(&piece, m, Rect(0, 0, 10, 10), 0, 0);  // the matrix form takes the image as it is
  EXPECT_EQ(Drawn(),
            (Lines{"Blit atlas 0,0 src 102,50,8,10 rgba(255,255,255,255)",
                   "BlitStretched atlas 0,0,20,20 src 100,50,10,10 clip 0,0,100,80",
                   "BlitF atlas 1.5,2.5 src 100,50,10,10 clip 0,0,100,80", "BlitMatrix ? 0,0 src 0,0,10,10 blend"}));
}

TEST_F(GraphicsTest, ScaledIntegerDrawingStretches) {
  Graphics g(&dest);
  g.mScaleX = 1.5f;
  g.mScaleY = 2;
  g.mScaleOrigX = 10;
  // The translation is added before scaling, so it is scaled too: x is 3 + 1 = 4 before the origin
  // is subtracted. The height is 3 * 2 = 6.
  g.Translate(1, 0);
  g.DrawImage(&src, 3, 4, Rect(0, 0, 5, 3));
  // width ceil(7.5) = 8; left = floor((4 - 10) * 1.5) + 10 = 1; top = floor(4 * 2) = 8.
  EXPECT_EQ(Drawn(), Lines{"BlitStretched src 1,8,8,6 src 0,0,5,3 clip 0,0,100,80"});
}

TEST_F(GraphicsTest, MirroredDrawing) {
  Graphics g(&dest);
  g.DrawImageMirror(&src, -3, 5, Rect(0, 0, 10, 4), true);
  // Seven columns drawn from source columns 0 to 6, reversed.
  EXPECT_EQ(Drawn(), Lines{"BlitMirrored src 0,5 src 0,0,7,4"});
  dest.log.clear();
  g.SetClipRect(0, 0, 95, 80);
  g.DrawImageMirror(&src, 90, 5, Rect(0, 0, 10, 4), true);  // cut on the right: source columns 5 to 9
  // A source 11 wide exceeds the 10-pixel image, so no line is expected for this call.
  g.DrawImageMirror(&src, 0, 0, Rect(0, 0, 11, 4), true);
  // Equal sizes give a plain mirrored blit; different sizes need the stretched one, and without
  // mirroring the ordinary stretch.
  g.DrawImageMirror(&src, Rect(1, 2, 10, 4), Rect(0, 0, 10, 4), true);
  g.DrawImageMirror(&src, Rect(1, 2, 20, 8), Rect(0, 0, 10, 4), true);
  g.DrawImageMirror(&src, Rect(1, 2, 20, 8), Rect(0, 0, 10, 4), false);
  EXPECT_EQ(dest.log, (Lines{"BlitMirrored src 90,5 src 5,0,5,4", "BlitMirrored src 1,2 src 0,0,10,4",
                             "BlitStretchedMirrored src 1,2,20,8 src 0,0,10,4",
                             "BlitStretched src 1,2,20,8 src 0,0,10,4 clip 0,0,95,80"}));
}

TEST_F(GraphicsTest, TransformForms) {
  Graphics g(&dest);
  // The position names the image's centre: 20 + 3 - 5 + 0.5 = 18.5 across and 19.5 down. The Ex
  // form draws the same transform at whole pixels.
  Loom::Transform plain;
  plain.Translate(3, 4);
  g.DrawImageTransform(&src, plain, 20, 20);
  g.DrawImageTransformEx(&src, plain, 20.7f, 20);

  // Rotation turns about the image's centre 5,5, and the translation still moves the position: 10
  // + 2 - 5 + 0.5 = 7.5.
  Loom::Transform rotated;
  rotated.Rotate(0.5f);
  rotated.Translate(2, 0);
  g.DrawImageTransform(&src, rotated, 10, 10);

  Loom::Transform flipped;
  flipped.Scale(-1, 1);
  g.DrawImageTransform(&src, flipped, 30, 30);

  // Centring uses the scaled size: 20 pixels wide, so the left edge is 30 - 10 = 20.
  Loom::Transform doubled;
  doubled.Scale(2, 2);
  g.DrawImageTransform(&src, doubled, 30, 30);

  // Rotation combined with scaling takes the matrix path, which receives the position 1,2 without
  // centring.
  Loom::Transform complex;
  complex.Rotate(0.5f);
  complex.Scale(2, 2);
  g.DrawImageTransform(&src, complex, 1, 2);
  EXPECT_EQ(Drawn(), (Lines{"BlitF src 18.5,19.5 src 0,0,10,10 clip 0,0,100,80",
                            "Blit src 19,19 src 0,0,10,10 rgba(255,255,255,255)",  // trunc(20.7 + 3 - 5 + 0.5)
                            "BlitRotated src 7.5,5.5 src 0,0,10,10 a0.5 c5,5", "BlitMirrored src 25,25 src 0,0,10,10",
                            "BlitStretched src 20,20,20,20 src 0,0,10,10 clip 0,0,100,80",
                            "BlitMatrix src 1,2 src 0,0,10,10 blend"}));
}

TEST_F(GraphicsTest, NinePatchTilesItsMiddles) {
  Graphics g(&dest);
  src.mWidth = src.mHeight = 3;  // corners and middles of 1 x 1
  // Dropping begin_draw lets the whole log be compared, order included: corners, top and bottom in
  // pairs, sides in pairs, then the centre column by column.
  dest.log.clear();
  g.DrawNinePatch(Rect(10, 20, 5, 4), &src);
  EXPECT_EQ(dest.log, (Lines{
                          "Blit src 10,20 src 0,0,1,1 rgba(255,255,255,255)",
                          "Blit src 14,20 src 2,0,1,1 rgba(255,255,255,255)",
                          "Blit src 10,23 src 0,2,1,1 rgba(255,255,255,255)",
                          "Blit src 14,23 src 2,2,1,1 rgba(255,255,255,255)",
                          // top and bottom, three 1-pixel middles
                          "Blit src 11,20 src 1,0,1,1 rgba(255,255,255,255)",
                          "Blit src 11,23 src 1,2,1,1 rgba(255,255,255,255)",
                          "Blit src 12,20 src 1,0,1,1 rgba(255,255,255,255)",
                          "Blit src 12,23 src 1,2,1,1 rgba(255,255,255,255)",
                          "Blit src 13,20 src 1,0,1,1 rgba(255,255,255,255)",
                          "Blit src 13,23 src 1,2,1,1 rgba(255,255,255,255)",
                          // left and right, two rows
                          "Blit src 10,21 src 0,1,1,1 rgba(255,255,255,255)",
                          "Blit src 14,21 src 2,1,1,1 rgba(255,255,255,255)",
                          "Blit src 10,22 src 0,1,1,1 rgba(255,255,255,255)",
                          "Blit src 14,22 src 2,1,1,1 rgba(255,255,255,255)",
                          // centre, 3 x 2
                          "Blit src 11,21 src 1,1,1,1 rgba(255,255,255,255)",
                          "Blit src 11,22 src 1,1,1,1 rgba(255,255,255,255)",
                          "Blit src 12,21 src 1,1,1,1 rgba(255,255,255,255)",
                          "Blit src 12,22 src 1,1,1,1 rgba(255,255,255,255)",
                          "Blit src 13,21 src 1,1,1,1 rgba(255,255,255,255)",
                          "Blit src 13,22 src 1,1,1,1 rgba(255,255,255,255)",
                      }));
  // The caller's clip and current context must be the same after the patch as before it.
  EXPECT_EQ(g.GetClipRect(), Rect(0, 0, 100, 80));
  EXPECT_EQ(dest.GetGraphics(), &g);
}

TEST_F(GraphicsTest, NinePatchCutsTheLastRepeatWithTheClip) {
  src.mWidth = 9;
  src.mHeight = 3;  // middles 3 wide
  Graphics g(&dest);
  g.DrawNinePatch(Rect(0, 0, 9, 3), Rect(0, 0, 10, 3), &src);
  // Middle width 10 - 6 = 4 takes two repeats; the second is cut to 1 column at x 6.
  EXPECT_EQ(dest.log[5], "Blit src 3,0 src 3,0,3,1 rgba(255,255,255,255)");
  EXPECT_EQ(dest.log[7], "Blit src 6,0 src 3,0,1,1 rgba(255,255,255,255)");
}

TEST_F(GraphicsTest, StateStack) {
  Graphics g(&dest);
  g.PopState();  // empty: nothing changes
  EXPECT_EQ(g.GetClipRect(), Rect(0, 0, 100, 80));
  g.SetColor(Color(1, 1, 1));
  // The saved state covers translation, clip, colour and draw mode, all of which are changed
  // before the pop.
  g.PushState();
  g.Translate(7, 8);
  g.SetClipRect(0, 0, 10, 10);
  g.SetColor(Color(2, 2, 2));
  g.SetDrawMode(1);
  g.PopState();
  EXPECT_EQ(g.GetTranslateX(), 0);
  EXPECT_EQ(g.GetClipRect(), Rect(0, 0, 100, 80));
  EXPECT_EQ(g.GetColor(), Color(1, 1, 1));
  EXPECT_EQ(g.GetDrawMode(), 0);
  // The one saved state is already used up, so this pop must leave the restored colour alone.
  g.PopState();
  EXPECT_EQ(g.GetColor(), Color(1, 1, 1));
}

TEST_F(GraphicsTest, DrawStringGoesToTheFontUntranslated) {
  struct LoggingFont : Loom::Font {
    void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& c, const Rect& clip) override {
      line = std::to_string(x) + "," + std::to_string(y) + " " + test_support::Str(clip) + " " + test_support::Str(c);
    }
    Font* Clone() override { return new LoggingFont(*this); }
    std::string line;
  };
  auto font = std::make_shared<LoggingFont>();
  Graphics g(&dest);
  g.DrawString(L"none", 1, 1);  // without a font nothing happens
  g.SetFont(font);
  g.Translate(5, 5);
  g.SetClipRect(0, 0, 10, 10);
  // The font gets the position as given, 1,2, while the clip it gets is already in destination
  // coordinates, 5,5,10,10.
  g.DrawString(L"hi", 1, 2);
  EXPECT_EQ(font->line, "1,2 5,5,10,10 rgba(0,0,0,255)");
  // These come from the base font, whose metrics were never set here.
  EXPECT_EQ(font->GetDescent(), 0);
  EXPECT_EQ(font->CharWidthKern(L'A', L'V'), 0);
}

// Converting an out-of-range or NaN double to int with a plain cast is undefined in C++, so the
// results for such values are pinned here.
TEST(GraphicsTruncTest, SaturatesAndTruncatesTowardZero) {
  EXPECT_EQ(Graphics::Trunc(-0.5), 0);
  EXPECT_EQ(Graphics::Trunc(-1.7), -1);
  EXPECT_EQ(Graphics::Trunc(2.9), 2);
  EXPECT_EQ(Graphics::Trunc(1e20), INT_MAX);
  EXPECT_EQ(Graphics::Trunc(-1e20), INT_MIN);
  EXPECT_EQ(Graphics::Trunc(std::nan("")), 0);
}

}  // namespace
