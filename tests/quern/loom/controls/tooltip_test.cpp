// Tooltips: the nine pieces cut from a 30 x 30 frame image by the border properties and placed
// for the tooltip's size, padding and mirroring, the cursor placement, text tooltips, and the
// screen system showing the tooltip of the control under a resting cursor.
#include "src/quern/loom/gui/tooltip.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "animation/animation.h"
#include "framework/media/asset_misses.h"
#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/media/sys_font.h"
#include "framework/raster/triangle_rasterizer.h"
#include "platform/clock.h"
#include "platform/window/events.h"
#include "platform/window/headless.h"
#include "quern/profile_tree.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/events.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/gui/statics.h"
#include "src/quern/loom/gui/text_spot.h"
#include "src/quern/loom/gui/text_tooltip.h"
#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/properties/property_manager.h"
#include "support/memory_image_pixels.h"
#include "tests/platform/d3d9/golden.h"
#include "tests/quern/loom/editor/editor_fixture.h"
#include "tests/quern/loom/gui/fixed_font.h"
#include "tests/quern/loom/gui/resource_shelf.h"
#include "win32/messages.h"

namespace control_test {
namespace {

namespace ql = quern::loom;
using editor_test::Point;
using editor_test::Size;

// A speech-bubble frame: rounded corners except the square lower left one, which carries a green
// leaf, so a mirrored frame shows which way it turned.
std::shared_ptr<Loom::MemoryImage> bubble_frame() {
  // The image is 30 x 30 so that a border of 10 on each side cuts it into nine equal squares.
  auto image = std::make_shared<Loom::MemoryImage>(nullptr);
  image->Create(30, 30);
  image->mHasAlpha = true;
  uint32_t* bits = image->GetBits();
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) {
      // (cx, cy) is the nearest point of the inner square from 6 to 23. In a corner it is the
      // centre of the rounding; along a side one of the two equals the pixel's own coordinate, and
      // inside both do.
      const int cx = x < 6 ? 6 : (x > 23 ? 23 : x);
      const int cy = y < 6 ? 6 : (y > 23 ? 23 : y);
      const bool square = x < 6 && y > 23;
      // The distance is measured to the middle of the pixel, hence the half, which counts only on
      // an axis where the pixel lies outside the inner square. Pixel (0, 0) gives hypot(-5.5,
      // -5.5), about 7.8, and is cut away; (0, 15) gives 5.5 and becomes outline.
      const float d = square ? 0.0f : std::hypot(x - cx + (x < 6 ? 0.5f : -0.5f) * (cx != x),
                                                 y - cy + (y < 6 ? 0.5f : -0.5f) * (cy != y));
      const bool edge = x < 2 || y < 2 || x > 27 || y > 27;
      uint32_t pixel = 0xFFFCF2D8u;
      // Beyond 6 the pixel is transparent and from 4 to 6 it is outline. The square corner has
      // distance 0 throughout, so its outline comes from the edge test instead.
      if (d > 6.0f) pixel = 0;
      else if (d > 4.0f || (edge && (square || d == 0.0f))) pixel = 0xFF603C1Eu;
      // The leaf is a triangle that narrows downwards: row 21 has seven pixels, x 2 to 8, and row
      // 27 has just x 2. It is painted last, over the fill.
      if (x >= 2 && x < 9 && y >= 21 && y < 28 && x - 2 <= 27 - y) pixel = 0xFF4C9A3Cu;
      bits[y * 30 + x] = pixel;
    }
  }
  // The pixels were written straight into the buffer, so the image has to be told that they
  // changed.
  image->MarkBitsChanged();
  return image;
}

// Counts what the tracking tells it.
class CountingTooltip : public ql::Tooltip {
 public:
  CountingTooltip(int* closed, const Size& content) : Tooltip("root/tip", ql::kCommonPropertyManagerId), closed_(closed) {
    auto inner = boost::make_shared<ql::Control>();
    // The content gets its size before set_content(), which lays the tooltip out from it: 60 x 10
    // inside padding of 10 makes a tooltip of 80 x 30.
    inner->set_dimensions(content);
    set_content(inner);
  }
  void on_tooltip_closed() override { ++*closed_; }

 private:
  // Points to the test's own counter and is not owned.
  int* closed_;
};

// A control that offers its tooltip only while the cursor is over it, as buttons do.
class HoverOnlyControl : public ql::Control {
 public:
  // The flag follows mouse moves, not hovers, so a hover without a move before it finds no tooltip
  // here.
  boost::shared_ptr<ql::Control> tooltip() override {
    return widget()->mIsOver ? Control::tooltip() : boost::shared_ptr<ql::Control>();
  }
};

// The property sets give each path its own border case, while the skins supply fonts, colours and
// texts. The screen system works on the same widget manager the tests send mouse events to, so a
// hover sent there ends in system->tooltip().
class TooltipTest : public editor_test::EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    TriangleRasterizer::InitDrawTable();
    // "tip" has border and padding of 10 all round, "rounded" has fractions and no padding, "thin"
    // has a left border of 0, and "wide" has side borders that together, 40, exceed the image's
    // 30.
    selecter.register_property_manager(ql::kCommonPropertyManagerId,
                                       xml_test::write_bytes(folder / "common.xml", R"(<root>
  <tip><border left="10" top="10" right="10" bottom="10"/><padding left="10" top="10" right="10" bottom="10"/></tip>
  <rounded><border left="7.6" top="2.4" right="0.5" bottom="3"/></rounded>
  <thin><border left="0" top="10" right="10" bottom="10"/></thin>
  <wide><border left="20" top="10" right="20" bottom="10"/></wide>
</root>)"));
    // The paths share one image object, so a test can compare a piece's texture with frame by
    // pointer.
    for (const char* id : {"root/tip", "root/rounded", "root/thin", "root/wide"}) shelf.add_image(id, frame);
    shelf.add_font("root/tip/font", skin_font);
    ql::set_common_skin_file(xml_test::write_bytes(folder / "common_skin.xml", "<root/>").c_str());
    ql::set_skin_file(
        xml_test::write_bytes(folder / "skin.xml", R"(<root><tip><text color="40,30,20,255"/></tip></root>)").c_str());
    ql::set_language_file(xml_test::write_bytes(folder / "texts.xml", R"(<root>
  <tip><text>Water the seedlings</text></tip>
  <hint>Stored hint</hint>
</root>)").c_str());
    ql::set_language_id("en");
    ql::create_common_skin(&shelf);
    ql::create_skin(&shelf);
    system = std::make_unique<ql::ScreenSystem>(&widgets(), nullptr);
  }
  // The owners and the screen system, which may still hold a shown tooltip, go before the skins
  // and before the base fixture takes its part down.
  void TearDown() override {
    owners.clear();
    system.reset();
    ql::delete_skin();
    ql::delete_common_skin();
    ql::set_skin_file("");
    ql::set_common_skin_file("");
    ql::set_language_file("");
    ql::set_language_id("");
    EditorTest::TearDown();
  }

  // An element with attributes is a set of its own, so the left border is property "left" of the
  // set "root/tip/border". An unknown set gives null, and callers use the result unchecked.
  static quern::properties::Property* common_property(const std::string& set, const std::string& name) {
    quern::properties::Properties* found = ql::common_property_manager()->find_properties(set);
    return found ? found->property(name) : nullptr;
  }
  static boost::shared_ptr<ql::Control> box(const Size& size) {
    auto c = boost::make_shared<ql::Control>();
    c->set_dimensions(size);
    return c;
  }
  // A control at the top level of the widget manager, kept alive by the test.
  boost::shared_ptr<ql::Control> owner(Point at, Size size) {
    auto c = boost::make_shared<ql::Control>();
    c->set_position(at);
    c->set_dimensions(size);
    widgets().AddWidget(c->widget());
    // The manager is given a bare widget pointer, so this list keeps the control alive until
    // TearDown even when the test drops the returned pointer.
    owners.push_back(c);
    return c;
  }
  std::shared_ptr<Loom::MemoryImage> canvas(int width, int height) {
    auto image = std::make_shared<Loom::MemoryImage>(app.get());
    image->Create(width, height);
    Loom::Graphics g(image.get());
    // The canvas is filled with an opaque colour, so the transparent corners of a frame show as
    // background in the golden image.
    g.SetColor(Loom::Color(118, 168, 84, 255));
    g.FillRect(0, 0, width, height);
    return image;
  }

  std::shared_ptr<Loom::MemoryImage> frame = bubble_frame();
  std::shared_ptr<test_support::FixedFont> skin_font = std::make_shared<test_support::FixedFont>();
  test_support::ResourceShelf shelf;
  std::unique_ptr<ql::ScreenSystem> system;
  std::vector<boost::shared_ptr<ql::Control>> owners;
};

// ---- the frame

TEST_F(TooltipTest, TheNinePiecesAreCutFromTheFrameImageByTheBorder) {
  ql::Tooltip tip("root/tip", ql::kCommonPropertyManagerId);
  EXPECT_TRUE(tip.widget()->mHasTransparencies);
  EXPECT_EQ(tip.border_right(), 10.0f);
  const std::shared_ptr<ql::a3d::Animation>& pieces = tip.frame_animation();
  ASSERT_TRUE(pieces);
  struct Expected {
    const char* name;
    float x, y, w, h;
  };
  // Rectangles are in image pixels. The order matters, as other tests index the pieces by it: the
  // four sides, then the centre at 4, then the corners.
  const Expected table[] = {{"left", 0, 10, 10, 10},     {"top", 10, 0, 10, 10},        {"right", 20, 10, 10, 10},
                            {"bottom", 10, 20, 10, 10},  {"center", 10, 10, 10, 10},    {"left_top", 0, 0, 10, 10},
                            {"right_top", 20, 0, 10, 10}, {"left_bottom", 0, 20, 10, 10}, {"right_bottom", 20, 20, 10, 10}};
  ASSERT_EQ(pieces->objects.size(), 9u);
  for (size_t i = 0; i < 9; ++i) {
    const Expected& e = table[i];
    const ql::a3d::Object& piece = *pieces->objects[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(piece.name(), e.name);
    EXPECT_EQ(piece.geometry_kind(), ql::a3d::static_mesh);
    EXPECT_EQ(piece.material().alpha(), 1.0f);
    EXPECT_TRUE(piece.material().two_sided());
    EXPECT_EQ(piece.material().diffuse_color(), Loom::Color(255, 255, 255, 255));
    EXPECT_EQ(piece.material().diffuse_map().texture(), frame);
    EXPECT_TRUE(piece.material().diffuse_map().texture_matrix().is_identity());
    // The mesh carries the image's top edge at its lower y, so a scale of -1 turns the piece
    // upright in a space where y points up. Drawing keeps this sign when it stretches a piece.
    EXPECT_EQ(piece.transform().scale()->y, -1.0f);
    const auto& v = piece.mesh().vertices();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(piece.mesh().indices().size(), 6u);
    // Each mesh is centred on the origin, so the position set when drawing is the centre of the
    // piece and scaling stretches it evenly to both sides.
    EXPECT_EQ(v[0].position.x, -e.w / 2);
    EXPECT_EQ(v[0].position.y, -e.h / 2);
    EXPECT_EQ(v[3].position.x, e.w / 2);
    EXPECT_EQ(v[3].position.y, e.h / 2);
    EXPECT_FLOAT_EQ(v[0].uv.x, e.x / 30);
    EXPECT_FLOAT_EQ(v[0].uv.y, e.y / 30);
    EXPECT_FLOAT_EQ(v[3].uv.x, (e.x + e.w) / 30);
    EXPECT_FLOAT_EQ(v[3].uv.y, (e.y + e.h) / 30);
    EXPECT_EQ(v[0].color, 0xFFFFFFFFu);
  }

  // A 0 x 0 content inside padding 10 and border 10.
  tip.set_content(box({0, 0}));
  // Padding is measured from the tooltip's edge and not added to the border: 0 + 10 + 10 = 20, not
  // 40.
  EXPECT_EQ(tip.dimensions(), (Size{20, 20}));
  EXPECT_EQ(tip.content()->position(), (Point{10, 10}));
  EXPECT_EQ(tip.padded_content_size(), (Size{20, 20}));
  EXPECT_EQ(tip.content()->parent(), &tip);
}

TEST_F(TooltipTest, PaddingDefaultsToTheRoundedBorderAndSizeNeverFallsBelowTheBorders) {
  ql::Tooltip tip("root/rounded", ql::kCommonPropertyManagerId);
  EXPECT_EQ(tip.border_left(), 7.6f);
  // Each side is rounded by itself: 7.6 to 8, 2.4 to 2, and the half in 0.5 up to 1. Left and
  // right then add up to 9, top and bottom to 5.
  EXPECT_EQ((std::vector<int>{tip.padding_left(), tip.padding_top(), tip.padding_right(), tip.padding_bottom()}),
            (std::vector<int>{8, 2, 1, 3}));
  EXPECT_EQ(tip.padded_content_size(), (Size{9, 5}));
  tip.set_content(box({0, 0}));
  // The borders' rounded sums, 8 and 5, win over the padding's 9 and 5.
  EXPECT_EQ(tip.dimensions(), (Size{9, 5}));
  // Now the content decides: 40 + 8 + 1 = 49 wide and 1 + 2 + 3 = 6 high.
  tip.set_content(box({40, 1}));
  EXPECT_EQ(tip.dimensions(), (Size{49, 6}));
}

TEST_F(TooltipTest, DrawingPlacesThePiecesForTheSizeAndAnUnchangedDrawReusesTheChunks) {
  ql::Tooltip tip("root/tip", box({60, 10}), ql::kCommonPropertyManagerId);
  ASSERT_EQ(tip.dimensions(), (Size{80, 30}));
  auto image = canvas(100, 50);
  Loom::Graphics g(image.get());
  tip.draw_at(&g, 0, 0);
  EXPECT_TRUE(quern_test::profiled_under("Tooltip::on_draw", "a3d::Animation::render"));

  // Centres and scales in the tooltip's pixels: corners stay 10 x 10, edges stretch.
  struct Placed {
    float cx, cy, sx, sy;
  };
  // The order is that of the pieces. The top edge spans 80 - 10 - 10 = 60 pixels from a piece 10
  // wide, hence scale 6 and centre 40. The middle row is 30 - 20 = 10 high, so nothing stretches
  // vertically.
  const Placed table[] = {{5, 15, 1, 1},  {40, 5, 6, 1},  {75, 15, 1, 1},  {40, 25, 6, 1}, {40, 15, 6, 1},
                          {5, 5, 1, 1},   {75, 5, 1, 1},  {5, 25, 1, 1},   {75, 25, 1, 1}};
  // This is a copy of the pointer, not a reference. It keeps the old animation alive after the
  // pieces are cut again, so the comparison at the end is between two live objects.
  const std::shared_ptr<ql::a3d::Animation> pieces = tip.frame_animation();
  for (size_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(pieces->objects[i]->name());
    const auto& t = pieces->objects[i]->transform();
    EXPECT_FLOAT_EQ(t.position().x, table[i].cx);
    // The tooltip's y grows downwards and the animation's upwards, so the position is negated.
    EXPECT_FLOAT_EQ(t.position().y, -table[i].cy);
    EXPECT_FLOAT_EQ(t.scale()->x, table[i].sx);
    EXPECT_FLOAT_EQ(t.scale()->y, -table[i].sy);
  }

  // The second draw draws from the same chunks; a new content size places the pieces again.
  ASSERT_EQ(pieces->render_chunks.size(), 9u);
  const ql::a3d::Animation::RenderChunk* built = pieces->render_chunks[4].get();
  tip.draw_at(&g, 0, 0);
  EXPECT_EQ(pieces->render_chunks[4].get(), built);
  // Only the content is resized; the tooltip finds out while drawing. It becomes 70 + 20 = 90
  // wide, and the centre piece has to cover 70 pixels, a scale of 7.
  tip.content()->set_dimensions({70, 10});
  tip.draw_at(&g, 0, 0);
  EXPECT_EQ(tip.dimensions(), (Size{90, 30}));
  EXPECT_NE(pieces->render_chunks[4].get(), built);
  EXPECT_FLOAT_EQ(pieces->objects[4]->transform().scale()->x, 7.0f);
  built = pieces->render_chunks[4].get();
  tip.draw_at(&g, 0, 0);
  EXPECT_EQ(pieces->render_chunks[4].get(), built);

  // A new border value cuts the pieces again at the next draw.
  common_property("root/tip/border", "left")->set_value("5");
  // The border value itself is current at once; it is the cutting that waits for a draw.
  EXPECT_EQ(tip.border_left(), 5.0f);
  EXPECT_EQ(tip.frame_animation(), pieces) << "not before the draw";
  tip.draw_at(&g, 0, 0);
  ASSERT_NE(tip.frame_animation(), pieces);
  // The left piece is now 5 pixels wide, so its mesh reaches from -2.5 to 2.5.
  EXPECT_EQ(tip.frame_animation()->objects[0]->mesh().vertices()[3].position.x, 2.5f);
}

TEST_F(TooltipTest, PiecesWithoutAreaAreSkippedNeverScaledByInfinity) {
  for (const char* path : {"root/thin", "root/wide"}) {
    SCOPED_TRACE(path);
    ql::Tooltip tip(path, box({30, 30}), ql::kCommonPropertyManagerId);
    auto image = canvas(120, 60);
    Loom::Graphics g(image.get());
    tip.draw_at(&g, 0, 0);
    std::vector<std::string> skipped;
    for (const auto& piece : tip.frame_animation()->objects) {
      const auto& t = piece->transform();
      // The scale is the wanted size over the piece's own size, so a width of 0 would divide by
      // zero. Even the skipped pieces must keep finite transforms.
      EXPECT_TRUE(std::isfinite(t.position().x) && std::isfinite(t.position().y) && std::isfinite(t.scale()->x) &&
                  std::isfinite(t.scale()->y))
          << piece->name();
      if (piece->visibility() == 0) skipped.push_back(piece->name());
    }
    // A border of 0 leaves the left column without width; borders wider than the image leave
    // the middle column so.
    EXPECT_EQ(skipped, std::string(path) == "root/thin"
                           ? (std::vector<std::string>{"left", "left_top", "left_bottom"})
                           : (std::vector<std::string>{"top", "bottom", "center"}));
    // Hidden pieces get no chunk: nine less the three of one column leaves six.
    EXPECT_EQ(tip.frame_animation()->render_chunks.size(), 6u);
  }
}

TEST_F(TooltipTest, WithoutAFrameImageNothingIsDrawnAndTheContentIsLaidOutOnce) {
  ql::Tooltip tip("root/bare", ql::kCommonPropertyManagerId);
  EXPECT_FALSE(tip.frame_animation());
  tip.set_content(box({60, 10}));
  EXPECT_EQ(tip.dimensions(), (Size{60, 10}));
  tip.content()->set_dimensions({70, 12});
  auto image = canvas(100, 50);
  // The pixels are copied before the draw so that even a single one touched by a frameless tooltip
  // would show.
  const std::vector<uint32_t> before(image->GetBits(), image->GetBits() + 100 * 50);
  Loom::Graphics g(image.get());
  tip.draw_at(&g, 0, 0);
  EXPECT_EQ(std::vector<uint32_t>(image->GetBits(), image->GetBits() + 100 * 50), before);
  EXPECT_EQ(tip.dimensions(), (Size{60, 10})) << "kept: a size change is followed only with a frame";
}

TEST_F(TooltipTest, AnEmptySkinPathLooksUpNoFrame) {
  std::vector<std::string> misses;
  Loom::SetAssetMissObserver([&](Loom::AssetMissKind, const std::string& key) { misses.push_back(key); });
  ql::Tooltip catcher("", ql::kCommonPropertyManagerId);
  { ql::Tooltip bare("root/bare", ql::kCommonPropertyManagerId); }
  // The observer refers to the local misses, so it is removed before that goes out of scope and
  // before later lookups could add to the list.
  Loom::SetAssetMissObserver(nullptr);
  EXPECT_FALSE(catcher.frame_animation());
  // The bare path is looked up and missed; the empty one is never asked for.
  EXPECT_EQ(misses, std::vector<std::string>{"root/bare"});
}

TEST_F(TooltipTest, MirroringSwapsThePaddingAndPropertiesLandAcrossTheAxis) {
  ql::Tooltip tip("root/tip", box({20, 5}), ql::kCommonPropertyManagerId);
  // The values differ on every changed side, so a swap is visible in the list, which runs left,
  // top, right, bottom.
  common_property("root/tip/padding", "left")->set_value("3");
  common_property("root/tip/padding", "top")->set_value("4");
  const auto paddings = [&] {
    return std::vector<int>{tip.padding_left(), tip.padding_top(), tip.padding_right(), tip.padding_bottom()};
  };
  ASSERT_EQ(paddings(), (std::vector<int>{3, 4, 10, 10}));

  tip.mirror_horizontally();
  EXPECT_TRUE(tip.is_mirrored_horizontally());
  EXPECT_EQ(paddings(), (std::vector<int>{10, 4, 3, 10}));
  EXPECT_EQ(tip.content()->position(), (Point{10, 4})) << "laid out again at once";
  // While mirrored, the stored left padding is the frame's right one.
  common_property("root/tip/padding", "left")->set_value("5");
  EXPECT_EQ(paddings(), (std::vector<int>{10, 4, 5, 10}));
  tip.mirror_horizontally();
  EXPECT_FALSE(tip.is_mirrored_horizontally());
  EXPECT_EQ(paddings(), (std::vector<int>{5, 4, 10, 10}));

  tip.mirror_vertically();
  common_property("root/tip/padding", "bottom")->set_value("6");
  // Mirroring turned top 4 and bottom 10 into 10 and 4. The stored bottom padding now belongs to
  // the top, so the 6 replaces the 10 there.
  EXPECT_EQ(paddings(), (std::vector<int>{5, 6, 10, 4}));
  tip.mirror_vertically();
  EXPECT_EQ(paddings(), (std::vector<int>{5, 4, 10, 6}));
  EXPECT_FALSE(tip.is_mirrored_vertically());
}

TEST_F(TooltipTest, CursorAndAnchorPlacement) {
  app->mWidth = 800;
  struct Case {
    int x, y;
    Size size;
    Point offset;
    Point expected;
  };
  // For the first row x is 400 - 100 / 2 = 350 and y is 300 - 50 + 2 = 252, so the lowest two rows
  // reach the cursor. In the third, 790 - 50 = 740 is held back to 800 - 100 = 700. In the last,
  // 101 / 2 counts as 50, and the offset gives 400 - 50 - 3 = 347 and 252 - 4 = 248.
  const Case cases[] = {
      {400, 300, {100, 50}, {0, 0}, {350, 252}},  // above the cursor, centred on it
      {5, 300, {100, 50}, {0, 0}, {0, 252}},      // not past the left edge
      {790, 300, {100, 50}, {0, 0}, {700, 252}},  // nor past the application's right edge
      {400, 30, {100, 50}, {0, 0}, {350, 0}},     // nor above the top
      {400, 300, {101, 50}, {3, 4}, {347, 248}},  // half an odd width truncated; the offset moves back
  };
  for (const Case& c : cases) {
    ql::Tooltip tip("root/tip", ql::kCommonPropertyManagerId);
    tip.set_dimensions(c.size);
    tip.set_anchor_offset(c.offset);
    ql::Tooltip::place_near_cursor(&tip, c.x, c.y);
    EXPECT_EQ(tip.position(), c.expected) << c.x << "," << c.y;
  }

  ql::Tooltip tip("root/tip", ql::kCommonPropertyManagerId);
  tip.set_dimensions({100, 50});
  // Plain, the anchor lies on the bottom edge, 8 pixels in from the right: 300 + 8 - 100 = 208 and
  // 200 - 50 = 150. Mirrored horizontally it is 8 in from the left, 300 - 8 = 292; mirrored
  // vertically it lies on the top edge, y 200.
  tip.place_at_anchor({300, 200}, 8);
  EXPECT_EQ(tip.position(), (Point{208, 150}));
  tip.mirror_horizontally();
  tip.place_at_anchor({300, 200}, 8);
  EXPECT_EQ(tip.position(), (Point{292, 150}));
  tip.mirror_vertically();
  tip.place_at_anchor({300, 200}, 8);
  EXPECT_EQ(tip.position(), (Point{292, 200}));
}

TEST_F(TooltipTest, ADestroyedTooltipLeavesTheTopOnlyWhenItIsTheTopWidget) {
  auto shown = boost::make_shared<ql::Tooltip>("root/tip", ql::kCommonPropertyManagerId);
  EXPECT_FALSE(shown->is_top_widget());
  widgets().SetTopWidget(shown->widget());
  EXPECT_TRUE(shown->is_top_widget());
  {
    // Another tooltip attached below does not take the shown one away.
    ql::Tooltip other("root/tip", ql::kCommonPropertyManagerId);
    widgets().AddWidget(other.widget());
    EXPECT_FALSE(other.is_top_widget());
  }
  EXPECT_EQ(widgets().GetTopWidget(), shown->widget());
  // This drops the last reference, so the destructor has to take the widget out of the manager,
  // which would otherwise keep a dangling pointer.
  shown.reset();
  EXPECT_EQ(widgets().GetTopWidget(), nullptr);
  EXPECT_TRUE(widgets().GetChildren().empty());

  ql::Tooltip again("root/tip", ql::kCommonPropertyManagerId);
  widgets().SetTopWidget(again.widget());
  // Here the tooltip lives on: it can leave the top, and the manager, without being destroyed.
  again.remove_top_widget();
  EXPECT_EQ(again.widget()->GetManager(), nullptr);
}

// ---- text tooltips

TEST_F(TooltipTest, TextTooltipsShowTheSkinTextALanguagePathsTextOrTheTextItself) {
  const auto empty = ql::make_text_tooltip("root/tip", L"");
  EXPECT_EQ(empty->text(), L"Water the seedlings");
  const auto path = ql::make_text_tooltip("root/tip", L"root/hint");
  EXPECT_EQ(path->text(), L"Stored hint");
  const auto plain = ql::make_text_tooltip("root/tip", L"Feed the hens");
  EXPECT_EQ(plain->text(), L"Feed the hens");

  // The cast gives null when the content is not a static text, so it is checked once before the
  // results are used directly.
  auto text_of = [](ql::TextTooltip& t) { return boost::dynamic_pointer_cast<ql::StaticText>(t.content()); };
  ASSERT_TRUE(text_of(*plain));
  EXPECT_EQ(text_of(*plain)->text_spot().font(), skin_font);
  EXPECT_EQ(text_of(*plain)->text_spot().color(), Loom::Color(40, 30, 20, 255));
  auto given = std::make_shared<test_support::FixedFont>(8);
  // A font given by the caller takes the place of the one found under "root/tip/font".
  const auto with_font = ql::make_text_tooltip("root/tip", given, L"Feed the hens");
  EXPECT_EQ(text_of(*with_font)->text_spot().font(), given);
  // The properties live in the common manager.
  EXPECT_NE(ql::common_property_manager()->find_properties("root/tip/padding"), nullptr);
}

TEST_F(TooltipTest, TextTooltipsWrapAtAThirdOfTheApplicationAndKeepTheirTextPadding) {
  // The width is set before the tooltip is made, as the wrapping limit comes from it: 640 / 3 is
  // 213. The 19 characters at 10 pixels each need 190.
  app->mWidth = 640;
  const auto tip = ql::make_text_tooltip("root/tip", L"Water the seedlings");
  const boost::shared_ptr<ql::Control> text = tip->content();
  // 190 pixels fit in 213.
  EXPECT_EQ(text->dimensions(), (Size{190, 12}));
  EXPECT_EQ(text->position(), (Point{10, 10}));
  EXPECT_EQ(tip->dimensions(), (Size{210, 32}));

  // At 100 pixels the text breaks into "Water the" and "seedlings", nine characters or 90 pixels
  // each, in two lines of 12.
  tip->set_max_width(100);
  EXPECT_EQ(text->dimensions(), (Size{90, 24}));
  EXPECT_EQ(tip->dimensions(), (Size{110, 44}));

  // Text padding comes on top of the frame's: the text starts at 10 + 1 and 10 + 2, and the size
  // is 90 + 4 + 20 = 114 by 24 + 6 + 20 = 50.
  tip->set_text_padding(1, 2, 3, 4);
  EXPECT_EQ(text->position(), (Point{11, 12}));
  EXPECT_EQ(tip->dimensions(), (Size{114, 50}));
  auto image = canvas(120, 60);
  Loom::Graphics g(image.get());
  tip->draw_at(&g, 0, 0);
  tip->draw_at(&g, 0, 0);
  EXPECT_EQ(text->position(), (Point{11, 12})) << "drawing keeps the text padding";
  EXPECT_EQ(tip->dimensions(), (Size{114, 50}));

  // A new text lays the tooltip out at once and keeps both paddings: 30 + 4 + 20 = 54 and 12 + 6 +
  // 20 = 38.
  tip->set_text(L"Sow");
  EXPECT_EQ(text->dimensions(), (Size{30, 12}));
  EXPECT_EQ(tip->dimensions(), (Size{54, 38}));
}

TEST_F(TooltipTest, AClickOnATextTooltipCallsItsFunctionWhenNothingHandledThePress) {
  const auto tip = ql::make_text_tooltip("root/tip", L"Feed the hens");
  int clicks = 0;
  tip->set_on_click([&] { ++clicks; });
  system->show_tooltip_at(tip, 200, 200);
  // The tooltip was placed relative to the cursor, so the clicks below aim at where it really
  // stands.
  const Point at = tip->absolute_position();

  widgets().MouseMove(at.x + 5, at.y + 5);
  widgets().MouseDown(at.x + 5, at.y + 5, 1);
  widgets().MouseUp(at.x + 5, at.y + 5, 1);
  EXPECT_EQ(clicks, 1);

  // Only left presses are wanted; a press some control handled first is left alone.
  ql::SelectPressEvent press(system->input());
  EXPECT_TRUE(tip->filter_event(press).accepted());
  EXPECT_FALSE(tip->filter_event(ql::SelectReleaseEvent(system->input())).accepted());
  ql::Control other;
  // Marking the press as handled by another control keeps the function from being called, and the
  // result does not claim the press either. The count checked below is still 1.
  press.set_handled_by(&other);
  EXPECT_FALSE(tip->handle_event(press).handled());
  // Without a function the press is not handled.
  tip->set_on_click({});
  EXPECT_FALSE(tip->handle_event(ql::SelectPressEvent(system->input())).handled());
  EXPECT_EQ(clicks, 1);

  // A press off the tooltip: the framework drops it from the top, and nothing is called.
  tip->set_on_click([&] { ++clicks; });
  widgets().MouseDown(5, 5, 1);
  widgets().MouseUp(5, 5, 1);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(widgets().GetTopWidget(), nullptr);
}

TEST_F(TooltipTest, ATextTooltipPlainAndMirroredBothWays) {
  auto font = std::make_shared<Loom::SysFont>(app.get(), "Arial", 12, 0, false, false, false);
  auto image = canvas(390, 90);
  Loom::Graphics g(image.get());
  int x = 10;
  // 0 is the plain tooltip, 1 the one mirrored horizontally, 2 the one mirrored vertically. They
  // stand side by side, each moved on by the width of the one before plus 20.
  for (int mirror = 0; mirror < 3; ++mirror) {
    ql::TextTooltip tip("root/tip", font, L"Water the seedlings before noon");
    tip.set_max_width(90);
    if (mirror == 1) tip.mirror_horizontally();
    if (mirror == 2) tip.mirror_vertically();
    tip.draw_at(&g, x, 10);
    x += tip.dimensions().width + 20;
  }
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_CONTROL_GOLDENS, "text_tooltips", test_support::pixels_of(*image), false));
}

// ---- tracking

TEST_F(TooltipTest, Resting_on_a_control_shows_its_tooltip_above_the_cursor_until_the_cursor_leaves_it) {
  int closed = 0;
  auto tip = boost::make_shared<CountingTooltip>(&closed, Size{60, 10});
  owner({50, 50}, {200, 100})->set_tooltip(tip);

  widgets().MouseMove(120, 90);
  widgets().MouseHover(120, 90);
  EXPECT_EQ(system->tooltip(), tip);
  EXPECT_TRUE(tip->is_top_widget());
  // The tooltip is 80 x 30, so x is 120 - 40 = 80 and y is 90 - 30 + 2 = 62. It covers rows 62 to
  // 91, and the cursor at row 90 is already inside.
  EXPECT_EQ(tip->position(), (Point{80, 62}));

  // Inside its lowest rows it stays, also when the cursor rests there.
  widgets().MouseMove(121, 91);
  widgets().MouseHover(121, 91);
  EXPECT_EQ(system->tooltip(), tip);
  EXPECT_EQ(closed, 0);

  // Row 95 is below the tooltip though still over its owner. The move alone closes it, without
  // waiting for another hover.
  widgets().MouseMove(120, 95);
  EXPECT_EQ(system->tooltip(), nullptr);
  EXPECT_EQ(widgets().GetTopWidget(), nullptr);
  EXPECT_EQ(tip->widget()->GetManager(), nullptr);
  EXPECT_EQ(closed, 1);
  widgets().MouseMove(10, 10);
  widgets().MouseHover(10, 10);
  EXPECT_EQ(closed, 1);

  // Resting somewhere without a tooltip closes a shown one.
  widgets().MouseHover(100, 100);
  ASSERT_EQ(system->tooltip(), tip);
  widgets().MouseHover(400, 400);
  EXPECT_EQ(system->tooltip(), nullptr);
  EXPECT_EQ(closed, 2);
}

TEST_F(TooltipTest, TheTopMostControlWithATooltipWinsAndNoneIsShownForUnavailableOwners) {
  int closed = 0;
  auto outer_tip = boost::make_shared<CountingTooltip>(&closed, Size{10, 10});
  auto inner_tip = boost::make_shared<CountingTooltip>(&closed, Size{10, 10});
  auto parent = owner({0, 0}, {300, 300});
  parent->set_tooltip(outer_tip);
  ql::Control inner(parent.get(), "", ql::kLangPropertyManagerId);
  inner.set_position({100, 100});
  inner.set_dimensions({100, 100});
  inner.set_tooltip(inner_tip);
  // Above the inner control, hit but without a tooltip of its own.
  ql::Control cover(parent.get(), "", ql::kLangPropertyManagerId);
  cover.set_position({150, 150});
  cover.set_dimensions({100, 100});

  // A tooltip left from the previous call is closed first, so the answer comes from this hover
  // alone.
  const auto shown_at = [&](int x, int y) {
    system->close_tooltip();
    widgets().MouseHover(x, y);
    const boost::shared_ptr<ql::Control> t = system->tooltip();
    return t == inner_tip ? "inner" : t == outer_tip ? "outer" : t ? "other" : "none";
  };
  // The point lies in all three controls. The cover is on top but has nothing to offer, so the
  // search goes on to the inner one. At (260, 260) just the parent is hit, as the cover ends at
  // 249.
  EXPECT_STREQ(shown_at(160, 160), "inner");
  EXPECT_STREQ(shown_at(50, 50), "outer");
  EXPECT_STREQ(shown_at(260, 260), "outer");

  inner.disable();
  EXPECT_STREQ(shown_at(120, 120), "outer");
  inner.set_enabled(true);
  inner.hide();
  EXPECT_STREQ(shown_at(120, 120), "outer");
  inner.set_visible(true);
  // The inner control is enabled and visible again by now, so the result shows that a disabled
  // parent silences its children too.
  parent->disable();
  EXPECT_STREQ(shown_at(120, 120), "none");
  parent->set_enabled(true);
  parent->hide();
  EXPECT_STREQ(shown_at(120, 120), "none");
  parent->set_visible(true);

  // Nothing in the property editor's edit mode.
  editor.enter();
  EXPECT_STREQ(shown_at(120, 120), "none");
  editor.leave();
  EXPECT_STREQ(shown_at(120, 120), "inner");
}

TEST_F(TooltipTest, NothingBelowTheTopScreensRootControlIsSearched) {
  int closed = 0;
  auto tip = boost::make_shared<CountingTooltip>(&closed, Size{10, 10});
  ql::ScreenControl below("", nullptr);
  below.set_dimensions({640, 480});
  ql::Control owner_below(&below, "", ql::kLangPropertyManagerId);
  owner_below.set_dimensions({200, 200});
  owner_below.set_tooltip(tip);
  widgets().AddWidget(below.widget());
  widgets().MouseHover(50, 50);
  // First the ordinary case, so that the missing tooltip later can be put down to the popup.
  ASSERT_EQ(system->tooltip(), tip);
  system->close_tooltip();

  // A popup's root control elsewhere on top: the screen below is no longer searched.
  ql::ScreenControl popup("", nullptr);
  popup.set_position({400, 300});
  popup.set_dimensions({100, 100});
  // The higher z order puts the popup above the screen below, although the two do not meet at the
  // tested point (50, 50).
  popup.widget()->mZOrder = 1;
  widgets().AddWidget(popup.widget());
  widgets().MouseHover(50, 50);
  EXPECT_EQ(system->tooltip(), nullptr);

  // A plain control on top does not stop the search.
  widgets().RemoveWidget(popup.widget());
  // The panel has the same place, size and z order as the popup, so the difference in the result
  // comes from the kind of control.
  ql::Control panel;
  panel.set_position({400, 300});
  panel.set_dimensions({100, 100});
  panel.widget()->mZOrder = 1;
  widgets().AddWidget(panel.widget());
  widgets().MouseHover(50, 50);
  EXPECT_EQ(system->tooltip(), tip);
  system->close_tooltip();
  // These controls are locals of the test while the manager belongs to the fixture, so their
  // widgets are taken out before they are destroyed.
  widgets().RemoveWidget(panel.widget());
  widgets().RemoveWidget(below.widget());
}

TEST_F(TooltipTest, AButtonLikeControlOffersItsTooltipOnlyWhileHovered) {
  int closed = 0;
  auto tip = boost::make_shared<CountingTooltip>(&closed, Size{10, 10});
  HoverOnlyControl button;
  button.set_position({20, 20});
  button.set_dimensions({100, 40});
  button.set_tooltip(tip);
  widgets().AddWidget(button.widget());
  // No move has come before this hover, so the control does not yet count as hovered.
  widgets().MouseHover(50, 30);
  EXPECT_EQ(system->tooltip(), nullptr);
  widgets().MouseMove(50, 30);
  widgets().MouseHover(50, 30);
  EXPECT_EQ(system->tooltip(), tip);
  system->close_tooltip();
  widgets().RemoveWidget(button.widget());
}

TEST_F(TooltipTest, ShowAndCloseCommandsAndATopWidgetTheFrameworkDropped) {
  int closed = 0;
  auto tip = boost::make_shared<CountingTooltip>(&closed, Size{60, 10});
  tip->set_position({7, 8});
  ql::Control stale;
  // Something else already holds the top, so showing the tooltip also has to detach it.
  widgets().SetTopWidget(stale.widget());

  // Shown now, where it stands, in place of the old top widget.
  system->show_tooltip(tip);
  EXPECT_TRUE(tip->is_top_widget());
  EXPECT_EQ(stale.widget()->GetManager(), nullptr);
  EXPECT_EQ(tip->position(), (Point{7, 8}));
  system->close_tooltip();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(widgets().GetTopWidget(), nullptr);
  // Closing with nothing shown does nothing; the tooltip is not told a second time.
  system->close_tooltip();
  EXPECT_EQ(closed, 1);

  // A press outside makes the framework drop the top widget: the next rest forgets the tooltip
  // without closing it again.
  system->show_tooltip(tip);
  // The tooltip stands at (7, 8) and is 80 x 30, so this press is well outside it.
  widgets().MouseDown(300, 300, 1);
  widgets().MouseUp(300, 300, 1);
  EXPECT_EQ(widgets().GetTopWidget(), nullptr);
  widgets().MouseHover(300, 300);
  EXPECT_EQ(system->tooltip(), nullptr);
  EXPECT_EQ(closed, 1);
}

TEST_F(TooltipTest, AHoverFromTheDisplayShowsTheTooltip) {
  using namespace platform::window;
  route_display_to_app();
  int closed = 0;
  auto tip = boost::make_shared<CountingTooltip>(&closed, Size{60, 10});
  owner({50, 50}, {200, 100})->set_tooltip(tip);

  headless::push(mouse_move(main_window, 120, 90));
  pump_display();
  EXPECT_EQ(system->tooltip(), nullptr);
  // The hover comes from time passing without a move, and the test's clock stands still until
  // advanced. The first pump therefore shows nothing and the second one does.
  platform::clock::advance_ms(1000);
  pump_display();
  EXPECT_EQ(system->tooltip(), tip);
  EXPECT_EQ(tip->position(), (Point{80, 62}));

  // (120, 120) is still over the owner, which reaches down to row 149, but below the tooltip,
  // whose last row is 91.
  headless::push(mouse_move(main_window, 120, 120));
  pump_display();
  EXPECT_EQ(system->tooltip(), nullptr);
  EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace control_test
