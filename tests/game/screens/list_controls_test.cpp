// The game's progress spot, scroll bar and list box: the bar's reached and previewed parts under
// the glass, the thumb's place on the track, and the list's own scroll bar.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "game/farm/list_box_control.h"
#include "game/farm/progress_spot.h"
#include "game/farm/scroll_bar_control.h"
#include "platform/d3d9/golden.h"
#include "player_screens_fixture.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/control_impl.h"
#include "support/memory_image_pixels.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;

using ListControlsTest = player_screens::PlayerScreensTest;

// One letter per pixel of the bar's middle row: 'w' progress colour (white), 'r' next colour
// (red), 'g' the glass's dark frame, '.' nothing drawn. The tinted blit may lose a step of a
// channel.
std::string bar_row(Loom::MemoryImage& image, int left, int y) {
  std::string row;
  const uint32_t* bits = image.GetBits();
  for (int x = left; x < left + 100; ++x) {
    const uint32_t p = bits[y * image.GetWidth() + x];
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    row += (p & 0xFFFFFFu) == 0 ? '.' : r > 250 && g > 250 && b > 250 ? 'w' : r > 250 && g < 4 && b < 4 ? 'r' : r < 96 && g < 96 && b < 96 ? 'g' : '?';
  }
  return row;
}

TEST_F(ListControlsTest, TheProgressSpotDrawsTheReachedPartThenOnlyTheGainUnderTheGlass) {
  ql::Control owner;
  fh::ProgressSpot spot(&owner, "farming");
  ASSERT_EQ(spot.dimensions(), quern::math::Dimensions2<int>(100, 10)) << "the spot takes the bar picture's size";
  spot.set_position({7, 3});

  struct Case {
    float value, preview;
    int reached, gain;
  };
  const Case cases[] = {
      {0.5f, 0.75f, 50, 25},
      {0.f, 0.3f, 0, 30},  // the preview from the bar's start
      {0.75f, 0.5f, 75, 0},  // a preview below the value shows no gain
      {0.f, 0.f, 0, 0},  // only the glass
      {1.f, 1.f, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " / " << c.preview);
    Loom::MemoryImage image(&app());
    image.Create(120, 20);
    image.Clear();
    {
      Loom::Graphics g(&image);
      g.Translate(2, 1);
      spot.set_value(c.value);
      spot.set_preview(c.preview);
      spot.draw(&g);
    }
    std::string expected = std::string(c.reached, 'w') + std::string(c.gain, 'r');
    expected.resize(100, '.');
    expected.front() = expected.back() = 'g';
    EXPECT_EQ(bar_row(image, 9, 4 + 5), expected);
  }

  spot.set_value(0.25f);
  spot.reset_preview();
  EXPECT_EQ(spot.preview(), 0.25f);
}

TEST_F(ListControlsTest, ProgressSpotGolden) {
  ql::Control owner;
  fh::ProgressSpot spot(&owner, "farming");
  Loom::MemoryImage image(&app());
  image.Create(104, 14);
  image.Clear();
  Loom::Graphics g(&image);
  g.Translate(2, 2);
  spot.set_value(0.5f);
  spot.set_preview(0.75f);
  spot.draw(&g);
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_SCREENS_GOLDENS, "progress_spot_half_and_a_quarter_more",
                                          test_support::pixels_of(image), false));
}

TEST_F(ListControlsTest, TheThumbStandsBelowTheUpButtonByItsShareOfTheScrollableRange) {
  fh::ScrollBarControl bar("root/select_user/list_box/scrollbar");
  EXPECT_EQ(bar.mWidth, 16);
  EXPECT_EQ(bar.mHeight, 150);
  EXPECT_EQ(bar.GetThumbSize(), 30) << "the skin's thumb unless a property sizes it";
  bar.LayoutParts(0, 0, 16, 150);
  // An up button less tall than wide shows that the height is what counts.
  bar.mUpButton->Resize(0, 0, 16, 12);
  bar.set_thumb_size(20);
  const int track = bar.GetTrackSize();
  ASSERT_EQ(track, 150 - 2 * 16);

  struct Case {
    double maximum, page, value;
    int position;
  };
  const Case cases[] = {
      {20, 10, 0, 12},
      {20, 10, 10, 12 + track - 20},  // the last page: the thumb at the end of the track
      {20, 10, 5, 12 + (track - 20) / 2},
      {10, 10, 0, 12},  // nothing to scroll: at the top, no division by zero
      {4, 10, 0, 12},  // a page larger than the lines
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.maximum << " " << c.page << " " << c.value);
    bar.SetMaxValue(c.maximum);
    bar.SetPageSize(c.page);
    bar.mValue = c.value;
    EXPECT_EQ(bar.GetThumbPosition(), c.position);
  }

  bar.set_thumb_size(-1);
  bar.SetMaxValue(20);
  bar.SetPageSize(10);
  EXPECT_EQ(bar.GetThumbSize(), Loom::Graphics::Trunc(track * 10.0 / 20 + 0.5)) << "-1: the framework's thumb";
}

TEST_F(ListControlsTest, TheBarsSizeAndThumbComeFromItsPropertiesElseFromTheSkin) {
  struct Case {
    const char* path;
    int width, height, thumb, offset;
  };
  const Case cases[] = {
      {"root/bars/plain", 16, 100, 30, 0},
      {"root/bars/sized", 18, 90, 20, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    fh::ScrollBarControl bar(c.path);
    EXPECT_EQ(bar.mWidth, c.width);
    EXPECT_EQ(bar.mHeight, c.height);
    EXPECT_EQ(bar.GetThumbSize(), c.thumb);
    EXPECT_EQ(bar.thumb_y_offset(), c.offset);
  }
}

TEST_F(ListControlsTest, TheListBoxScrollsWithTheGamesScrollBarOnceTheLinesOverflow) {
  ql::Control parent;
  fh::ListBoxControl list(parent.widget(), "root/select_user/list_box");
  list.add_line(L"one");
  EXPECT_EQ(list.scroll_bar(), nullptr);
  for (int i = 0; i < 20; ++i) list.add_line(L"line " + std::to_wstring(i));
  ASSERT_NE(list.scroll_bar(), nullptr);
  auto* bar = dynamic_cast<fh::ScrollBarControl*>(list.scroll_bar().get());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->attached_list(), &list);
  EXPECT_EQ(bar->mX, list.mWidth - bar->mWidth) << "attached at the list's right edge";
  EXPECT_EQ(bar->mMaxValue, 21);
}

}  // namespace
