// The string push button: its look from a style path, the four renderings made again by every
// setter, the control sized to its text, the image each state shows, and the four renderings of
// one label.
#include "src/quern/loom/gui/string_push_button.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/media/sys_font.h"
#include "framework/raster/triangle_rasterizer.h"
#include "src/quern/loom/gui/control_impl.h"
#include "support/memory_image_pixels.h"
#include "tests/platform/d3d9/golden.h"
#include "tests/quern/loom/controls/button_fixture.h"
#include "tests/quern/loom/gui/fixed_font.h"
#include "tests/quern/loom/gui/thrown_text.h"

namespace control_test {
namespace {

namespace ql = quern::loom;
using editor_test::Point;
using editor_test::Size;
using test_support::FixedFont;

constexpr char kSkin[] = R"(<root>
  <menu><sow position="30,40"/><plain position="5,5"/></menu>
  <styles>
    <green on_select_scale="0.8"><normal color="1,2,3"/><active color="4,5,6"/><disabled color="7,8,9"/></green>
    <bare/>
    <none/>
  </styles>
  <own on_select_scale="0.5"><normal color="11,12,13"/></own>
</root>)";
constexpr char kTexts[] = R"(<root>
  <menu><sow label="Sow"/><plain/></menu>
  <labels><harvest label="Harvest"/></labels>
  <own>Own</own>
</root>)";

class StringPushButtonTest : public ButtonTest {
 protected:
  void SetUp() override {
    ButtonTest::SetUp();
    shelf.add_font("root/styles/green/font", font);
    shelf.add_font("root/styles/green/active_font", active_font);
    shelf.add_font("root/styles/bare/font", font);
    shelf.add_font("root/own/font", font);
    make_skin(kSkin, kTexts);
    // Without a language property manager the skin's own positions and colours are read: a
    // named control's property set would otherwise stand in front of them.
    selecter.unregister_property_manager(ql::kLangPropertyManagerId);
  }
  // What the fonts drew since the last call: font, text and colour.
  Log drawn() {
    Log out;
    for (auto& [name, f] : {std::pair<const char*, FixedFont*>{"font", font.get()}, {"active", active_font.get()}}) {
      for (const std::string& line : f->draws) out.push_back(std::string(name) + " " + line);
      f->draws.clear();
    }
    return out;
  }

  std::shared_ptr<FixedFont> font = std::make_shared<FixedFont>(10, 12, 9);
  std::shared_ptr<FixedFont> active_font = std::make_shared<FixedFont>(10, 12, 9);
};

TEST_F(StringPushButtonTest, ThePlacedStyleSetsEachKeyThroughItsSetterAndTheLabelLast) {
  ql::StringPushButton b(nullptr, "root/menu/sow", "root/styles/green");
  EXPECT_TRUE(b.is_editable());
  EXPECT_EQ(b.position(), (Point{30, 40}));
  EXPECT_EQ(b.text(), L"Sow");
  EXPECT_EQ(b.dimensions(), (Size{30, 12}));
  EXPECT_EQ(b.current_image(), b.normal_image());
  drawn();
  // One render: normal and disabled with the font, active with its own, at x 0 on the ascent;
  // without a selected font the pressed look is a copy of the active one.
  b.set_on_select_scale(0.8f);
  EXPECT_EQ(drawn(), (Log{"font 0,9 'Sow' 1,2,3,255 clip 0,0,0,0", "font 0,9 'Sow' 7,8,9,255 clip 0,0,0,0",
                          "active 0,9 'Sow' 4,5,6,255 clip 0,0,0,0"}));
  b.set_selected_font(font);
  EXPECT_EQ(drawn(), (Log{"font 0,9 'Sow' 1,2,3,255 clip 0,0,0,0", "font 0,9 'Sow' 7,8,9,255 clip 0,0,0,0",
                          "font 0,9 'Sow' 255,255,255,255 clip 0,0,0,0", "active 0,9 'Sow' 4,5,6,255 clip 0,0,0,0"}));

  // The label of another node.
  ql::StringPushButton labelled(nullptr, "root/menu/sow", "root/styles/bare", "root/labels/harvest");
  EXPECT_EQ(labelled.text(), L"Harvest");
  EXPECT_EQ(labelled.dimensions(), (Size{70, 12}));

  // The style keys at the skin path itself, the label its element text.
  ql::StringPushButton own(nullptr, "root/own");
  EXPECT_EQ(own.text(), L"Own");
  EXPECT_EQ(own.name(), "root/own");
  drawn();
  own.set_active_color(Loom::Color(0, 0, 0, 255));
  EXPECT_EQ(drawn().front(), "font 0,9 'Own' 11,12,13,255 clip 0,0,0,0");
}

TEST_F(StringPushButtonTest, AMissingStyleFontEndsTheConstruction) {
  EXPECT_EQ(test_support::thrown_text([] { ql::StringPushButton b(nullptr, "root/menu/plain", "root/styles/none"); }),
            "Font resource not found: root/styles/none/font");
  EXPECT_EQ(test_support::thrown_text([] { ql::StringPushButton b(nullptr, "root/menu"); }),
            "Font resource not found: root/menu/font");
  // Without a font nothing renders and the size stays.
  ql::StringPushButton unnamed(nullptr);
  unnamed.set_dimensions({7, 7});
  unnamed.set_text(L"Sow");
  EXPECT_EQ(unnamed.normal_image(), nullptr);
  EXPECT_EQ(unnamed.dimensions(), (Size{7, 7}));
}

TEST_F(StringPushButtonTest, ALongerTextWidensTheControl) {
  ql::StringPushButton b(nullptr, "root/menu/sow", "root/styles/green");
  b.set_text(L"Harvest all");
  EXPECT_EQ(b.dimensions(), (Size{110, 12}));
  EXPECT_EQ(b.normal_image()->GetWidth(), 110);
  EXPECT_EQ(b.selected_image()->GetWidth(), 110);
}

TEST_F(StringPushButtonTest, StatesSwapTheRenderingsAndASetterShowsTheNormalOneUntilTheNextChange) {
  auto b = std::make_unique<ql::StringPushButton>(nullptr, "root/menu/sow", "root/styles/green");
  widgets().AddWidget(b->widget());
  Log sounds;
  b->set_sound_player([&](const std::string& word) { sounds.push_back(word); });
  move(35, 45);
  EXPECT_EQ(b->current_image(), b->active_image());
  EXPECT_EQ(app->GetCursorKind(), 1) << "the button sets the hand itself";
  press(35, 45);
  EXPECT_EQ(b->current_image(), b->selected_image());
  release(35, 45);
  EXPECT_EQ(b->current_image(), b->active_image());
  EXPECT_EQ(sounds, (Log{"activated", "selected", "deselected"})) << "the basic hooks run first";

  b->set_normal_color(Loom::Color(9, 9, 9, 255));
  EXPECT_EQ(b->current_image(), b->normal_image());
  move(36, 45);
  EXPECT_EQ(b->current_image(), b->normal_image()) << "no state change yet";
  move(0, 0);
  move(36, 45);
  EXPECT_EQ(b->current_image(), b->active_image());
  move(0, 0);
  EXPECT_EQ(b->current_image(), b->normal_image());
}

TEST_F(StringPushButtonTest, TheFourRenderingsOfOneLabel) {
  TriangleRasterizer::InitDrawTable();
  ql::StringPushButton b(nullptr);
  b.set_normal_color(Loom::Color(70, 40, 20, 255));
  b.set_active_color(Loom::Color(200, 90, 20, 255));
  b.set_disabled_color(Loom::Color(150, 150, 150, 255));
  b.set_text(L"Plant seeds");
  b.set_font(std::make_shared<Loom::SysFont>(app.get(), "Arial", 16, 0, true, false, false));
  const int w = b.dimensions().width;
  const int h = b.dimensions().height;
  ASSERT_GT(w, 40);

  Loom::MemoryImage strip(nullptr);
  strip.Create(w + 8, 4 * (h + 4));
  {
    Loom::Graphics g(&strip);
    g.SetColor(Loom::Color(236, 226, 196, 255));
    g.FillRect(0, 0, strip.GetWidth(), strip.GetHeight());
  }
  int y = 2;
  for (Loom::MemoryImage* image : {b.normal_image(), b.active_image(), b.selected_image(), b.disabled_image()}) {
    Loom::Graphics g(&strip);
    g.DrawImage(image, 4, y);
    y += h + 4;
  }
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_CONTROL_GOLDENS, "string_push_button_renderings",
                                          test_support::pixels_of(strip), false));

  // A disabled button draws its disabled rendering, as the rendering itself is drawn.
  b.disable();
  Loom::MemoryImage shown(nullptr), expected(nullptr);
  shown.Create(w, h);
  expected.Create(w, h);
  {
    Loom::Graphics g(&shown);
    b.draw_at(&g, 0, 0);
    Loom::Graphics e(&expected);
    e.DrawImage(b.disabled_image(), 0, 0);
  }
  EXPECT_EQ(test_support::pixels_of(shown).argb, test_support::pixels_of(expected).argb);
  b.set_enabled(true);
  Loom::MemoryImage enabled(nullptr);
  enabled.Create(w, h);
  {
    Loom::Graphics g(&enabled);
    b.draw_at(&g, 0, 0);
  }
  EXPECT_NE(test_support::pixels_of(enabled).argb, test_support::pixels_of(expected).argb);
}

}  // namespace
}  // namespace control_test
