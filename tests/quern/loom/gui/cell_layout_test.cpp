// Tables typed by hand: measuring attached spots and controls, merging cells by name, widening
// blocks and placing contents inside their cells.
#include "src/quern/loom/gui/cell_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "q/math/dimensions2.h"
#include "q/math/point2.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/spot.h"
#include "support/scratch_folder.h"
#include "support/memory_image_pixels.h"
#include "tests/platform/d3d9/golden.h"
#include "tests/quern/loom/xml_files.h"

namespace {

namespace ql = quern::loom;
using Size = quern::math::Dimensions2<int>;
using Point = quern::math::Point2<int>;

// Content of a fixed size. at() gives its top-left corner, which is (0, 0) until a layout places
// it.
class Box : public ql::BasicSpot {
 public:
  Box(int width, int height) { set_dimensions({width, height}); }
  Point at() const { return {rectangle().left, rectangle().top}; }
};

class CellLayoutTest : public ::testing::Test {
 protected:
  // Every table gets a file of its own: the documents are read once per process.
  std::string table(const std::string& rows, const std::string& attributes = "") {
    const std::string name = folder / ("table" + std::to_string(++files_) + ".xml");
    return xml_test::write_bytes(name, "<root><shop><table" + attributes + ">" + rows + "</table></shop></root>");
  }

  test_support::ScratchFolder folder;

 private:
  int files_ = 0;
};

// Left, top, right, bottom as text. Right and bottom are exclusive: a block ending at 50 touches
// the one that starts at 50.
std::string rect(const ql::CellLayout::CellRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

TEST_F(CellLayoutTest, CellsOfOneNameInARowMakeOneWiderBlock) {
  ql::CellLayout layout(table(R"(<r align="center"><c cn="a"/><c cn="a"/><c cn="b"/></r>
<r><c cn="x"/><c cn="y"/><c cn="z"/></r>)"),
                        "root/shop/table");
  Box a(10, 4), x(20, 6), y(30, 6), z(5, 5);
  layout.attach_spot(&a, "a");
  layout.attach_spot(&x, "x");
  layout.attach_spot(&y, "y");
  layout.attach_spot(&z, "z");
  // The second row sets the column widths 20, 30 and 5. Block a covers the first two, 0 to 50, and
  // its 10 pixels are centred at (50 - 10) / 2 = 20. Cell b has no content and takes its width
  // from z below.
  layout.apply();
  EXPECT_EQ(rect(layout.cell_rect("a")), "0,0,50,4");
  EXPECT_EQ(rect(layout.cell_rect("b")), "50,0,55,4");
  EXPECT_EQ(a.at(), (Point{20, 0})) << "centred within both columns";
  EXPECT_EQ(rect(layout.cell_rect("nobody")), "0,0,0,0");
  // The size is one more than the far corner: 55 + 1 across and 4 + 6 + 1 down.
  EXPECT_EQ(layout.size(), (Size{56, 11}));
}

TEST_F(CellLayoutTest, FirstCellsOfTwoRowsNamedAlikeMakeATallerBlock) {
  ql::CellLayout layout(table(R"(<r><c cn="a"/><c cn="b"/></r><r><c cn="a"/><c cn="c"/></r>)"), "root/shop/table");
  Box b(4, 10), c(4, 12), a(6, 6);
  layout.attach_spot(&a, "a");
  layout.attach_spot(&b, "b");
  layout.attach_spot(&c, "c");
  // b makes the first row 10 high and c the second 12, so a spans 22 although its content needs 6.
  layout.apply();
  EXPECT_EQ(rect(layout.cell_rect("a")), "0,0,6,22");
  EXPECT_EQ(rect(layout.cell_rect("c")), "6,10,10,22");
}

TEST_F(CellLayoutTest, TheEmptyNameMergesLikeAnyOther) {
  ql::CellLayout layout(table(R"(<r><c/><c/><c cn="b"/></r>)"), "root/shop/table");
  Box blank(8, 3), b(5, 3);
  layout.attach_spot(&blank, "");
  layout.attach_spot(&b, "b");
  layout.apply();
  EXPECT_EQ(rect(layout.cell_rect("")), "0,0,8,3");
  EXPECT_EQ(rect(layout.cell_rect("b")), "8,0,13,3");
}

// Row defaults, then the cell's own attributes; placement inside the paddings.
TEST_F(CellLayoutTest, StyleAttributesAndAlignment) {
  // Cell a is 30 wide and 20 high for a content of 4 by 6, unless paddings make the row taller.
  // Right gives 30 - 4 = 26, vcenter (20 - 6) / 2 = 7, bottom 20 - 6 = 14. "center" sets both
  // directions, and a later "top" replaces the vertical one. With a left padding of 10 the centre
  // is 10 + (20 - 4) / 2 = 18. A padding that is not a number counts as 0.
  struct Case {
    const char* row;
    const char* cell;
    Point expected;
  } cases[] = {
      {R"(align="right")", R"(align="vcenter")", {26, 7}},  // keeps the row's horizontal alignment
      {R"(align="center")", R"(align="top")", {13, 0}},
      {R"(align="bottom")", R"(align="unheard")", {0, 14}},  // another word changes nothing
      {R"(padding="2")", R"(padding_left="3" padding="5")", {5, 5}},  // "padding" wins
      {R"(padding_left="4" padding_top="x")", R"(align="right" padding_right="1")", {25, 0}},
      {R"(align="center" padding_left="10")", "", {18, 7}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.row) + " / " + k.cell);
    ql::CellLayout layout(table(std::string("<r ") + k.row + "><c cn=\"a\" " + k.cell +
                                "/><c cn=\"w\"/></r><r><c cn=\"big\"/><c cn=\"v\"/></r>"),
                          "root/shop/table");
    Box a(4, 6), w(2, 20), big(30, 20);
    layout.attach_spot(&a, "a");
    layout.attach_spot(&w, "w");
    layout.attach_spot(&big, "big");
    layout.apply();
    const ql::CellLayout::CellRect r = layout.cell_rect("a");
    // As wide as the cell below and as tall as its neighbour w.
    EXPECT_EQ(r.right - r.left, 30);
    EXPECT_GE(r.bottom - r.top, 20);
    EXPECT_EQ(a.at(), k.expected);
  }
}

TEST_F(CellLayoutTest, ABlockTooNarrowForItsContentGrowsByRoundedUpSteps) {
  ql::CellLayout layout(table(R"(<r><c cn="a"/><c cn="a"/><c cn="n"/></r><r><c cn="x"/><c cn="y"/><c cn="n2"/></r>)"),
                        "root/shop/table");
  Box a(41, 2), x(10, 2), y(20, 2), n(7, 2);
  layout.attach_spot(&a, "a");
  layout.attach_spot(&x, "x");
  layout.attach_spot(&y, "y");
  layout.attach_spot(&n, "n2");
  // a needs 41 pixels but its columns offer 10 + 20 = 30. The missing 11 are shared between two
  // columns, 5.5 rounded up to 6 each, so the block ends at 42, one pixel more than it needs.
  layout.apply();
  EXPECT_EQ(rect(layout.cell_rect("x")), "0,2,16,4") << "the first column's right edge moved by 6";
  EXPECT_EQ(rect(layout.cell_rect("y")), "16,2,42,4") << "the second's by 12";
  EXPECT_EQ(rect(layout.cell_rect("a")), "0,0,42,2");
  // The column after the block keeps its width rather than being overlapped.
  EXPECT_EQ(rect(layout.cell_rect("n2")), "42,2,49,4");
  EXPECT_EQ(n.at(), (Point{42, 2}));
}

TEST_F(CellLayoutTest, PositionIsTheTablesCorner) {
  // Comma, semicolon and blank all separate the two numbers. One number, three numbers or text
  // leave the table at (0, 0).
  struct Case {
    const char* position;
    Point expected;
  } cases[] = {
      {"10,20", {10, 20}}, {"10;20", {10, 20}}, {" 7 8", {7, 8}}, {"1,2,3", {0, 0}}, {"5", {0, 0}}, {"x,y", {0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.position);
    ql::CellLayout layout(table(R"(<r><c cn="a"/></r>)", std::string(" position=\"") + k.position + "\""),
                          "root/shop/table");
    Box a(3, 4);
    layout.attach_spot(&a, "a");
    layout.apply();
    EXPECT_EQ(layout.position(), k.expected);
    EXPECT_EQ(a.at(), k.expected);
    // The size is measured from the origin, not from the table's corner, so the position is part
    // of it.
    EXPECT_EQ(layout.size(), (Size{k.expected.x + 4, k.expected.y + 5}));
  }
}

TEST_F(CellLayoutTest, DestroyingAnUnappliedLayoutStillPlacesTheContent) {
  // The contents are declared before the layout and so outlive it; its destructor still writes a
  // position through an attached pointer.
  ql::Control control;
  control.set_dimensions({10, 10});
  Box spot(4, 4);
  {
    ql::CellLayout layout(table(R"(<r><c cn="pad" padding="3"/><c cn="a" align="right"/></r>)"), "root/shop/table");
    layout.attach_spot(&spot, "pad");
    layout.apply();
    // Attached after apply(), so this control waits for the destructor. The padded cell is 3 + 4 +
    // 3 = 10 wide, which puts the next column at 10. The control fills its column, so aligning
    // right moves it no further.
    layout.attach_control(&control, "a");
  }
  EXPECT_EQ(control.position(), (Point{10, 0}));
}

TEST_F(CellLayoutTest, AMissingFileOrTableLaysOutNothing) {
  Box a(3, 4);
  // Both failures are silent: attaching and applying still work, and the size and the rectangle
  // read as zeros.
  for (const auto& [file, path] : {std::pair<std::string, std::string>{folder / "absent.xml", "root/shop/table"},
                                   {table(R"(<r><c cn="a"/></r>)"), "root/shop/other"}}) {
    ql::CellLayout layout(file, path);
    layout.attach_spot(&a, "a");
    layout.apply();
    EXPECT_EQ(layout.size(), (Size{0, 0}));
    EXPECT_EQ(rect(layout.cell_rect("a")), "0,0,0,0");
  }
}

// Extra cells have no column and are ignored; a short row leaves a hole the others lay out around.
TEST_F(CellLayoutTest, RowsWithMoreOrFewerCellsThanTheFirst) {
  ql::CellLayout layout(table(R"(<r><c cn="a"/><c cn="b"/></r>
<r><c cn="c"/><c cn="d"/><c cn="extra"/></r>
<r><c cn="e"/></r>
<r><c cn="f"/><c cn="g"/></r>)"),
                        "root/shop/table");
  // The first row fixes two columns. e widens the first to 7 and b makes the second 6. The rows
  // are 5, 0, 3 and 9 high, the second being 0 because c and d have no content, so e starts at y 5
  // and g at 8.
  Box a(5, 5), b(6, 5), extra(50, 50), e(7, 3), g(2, 9);
  layout.attach_spot(&a, "a");
  layout.attach_spot(&b, "b");
  layout.attach_spot(&extra, "extra");
  layout.attach_spot(&e, "e");
  layout.attach_spot(&g, "g");
  layout.apply();
  EXPECT_EQ(extra.at(), (Point{0, 0})) << "never placed";
  EXPECT_EQ(rect(layout.cell_rect("extra")), "0,0,0,0");
  EXPECT_EQ(rect(layout.cell_rect("e")), "0,5,7,8");
  EXPECT_EQ(rect(layout.cell_rect("g")), "7,8,13,17");
  EXPECT_EQ(g.at(), (Point{7, 8}));
  EXPECT_EQ(layout.size(), (Size{14, 18}));
}

// A sale table as the shop lays it out: outlines of every named block.
TEST_F(CellLayoutTest, DrawCellsOutlinesAShopTable) {
  ql::CellLayout layout(table(R"(
<row align="vcenter" padding="2">
  <cell cn="item_image" padding="4"/><cell cn="item_name" align="left"/><cell cn="item_count" align="right"/>
  <cell cn="item_price" align="hcenter"/><cell cn="action_1"/>
</row>
<row align="vcenter" padding="2">
  <cell cn="item_image"/><cell cn="item_name"/><cell cn="item_count"/><cell cn="item_price"/><cell cn="action_2"/>
</row>)",
                              R"( position="6,5")"),
                        "root/shop/table");
  ql::Control image, buy, sell;
  image.set_dimensions({24, 24});
  buy.set_dimensions({30, 12});
  sell.set_dimensions({30, 12});
  Box name(70, 10), count(12, 10), price(18, 10);
  layout.attach_control(&image, "item_image");
  layout.attach_spot(&name, "item_name");
  layout.attach_spot(&count, "item_count");
  layout.attach_spot(&price, "item_price");
  layout.attach_control(&buy, "action_1");
  layout.attach_control(&sell, "action_2");
  // The buttons make each row 12 + 2 * 2 = 16 high; the image with its own padding of 4 needs 24 +
  // 8 = 32, just the two rows. The columns are 32, 74, 16, 22 and 34 wide from x 6, so the last
  // begins at 150.
  layout.apply();
  EXPECT_EQ(rect(layout.cell_rect("item_image")), "6,5,38,37");
  EXPECT_EQ(rect(layout.cell_rect("action_2")), "150,21,184,37");
  EXPECT_EQ(buy.position(), (Point{152, 7}));
  // The last padding is left out: 184 - 2 + 1 = 183 and 37 - 2 + 1 = 36.
  EXPECT_EQ(layout.size(), (Size{183, 36}));

  Loom::MemoryImage picture(nullptr);
  picture.Create(200, 44);
  {
    Loom::Graphics g(&picture);
    g.SetColor(Loom::Color(240, 232, 208, 255));
    g.FillRect(0, 0, 200, 44);
    g.SetColor(Loom::Color(40, 60, 120, 255));
    layout.draw_cells(&g);
  }
  const platform::testing::d3d::Pixels pixels = test_support::pixels_of(picture);
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_SKINNED_WIDGETS_GOLDENS, "cell_layout_shop", pixels, false));
}

}  // namespace
