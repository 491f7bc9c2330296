// The string button: its look from its own property set and its style's, the per-state fonts
// and colours, the label from the skin, the back image's hit test, the cached pressed and
// rotated rendering, the caret cleanup, and one button drawn in each state.
#include "src/quern/loom/gui/string_button.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/media/sys_font.h"
#include "framework/raster/triangle_rasterizer.h"
#include "framework/shell/app_services.h"
#include "src/quern/loom/gui/control_impl.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/properties/property_manager.h"
#include "src/quern/loom/properties/property_view.h"
#include "src/quern/loom/property_managers.h"
#include "support/memory_image_pixels.h"
#include "tests/platform/d3d9/golden.h"
#include "tests/quern/loom/controls/button_fixture.h"
#include "tests/quern/loom/controls/one_image_files.h"
#include "tests/quern/loom/gui/fixed_font.h"

namespace control_test {
namespace {

namespace ql = quern::loom;
using editor_test::Point;
using editor_test::Size;
using test_support::FixedFont;

// Each state gets a recording font of its own, so the font that logged a draw tells which state
// the button was in. Property sets are left to the tests: one that needs them calls properties()
// before it makes its button, so that they are there when the button looks for its path.
class StringButtonTest : public ButtonTest {
 protected:
  void SetUp() override {
    ButtonTest::SetUp();
    shelf.add_font("font.normal", normal_font);
    shelf.add_font("font.active", active_font);
    shelf.add_font("font.disabled", disabled_font);
    // The factory table outlives the fixture while this lambda holds its this pointer, which is
    // why TearDown() has to put nullptr back. It is filled before CreateResourceManager() runs, so
    // that the manager made there can serve the back image.
    Loom::GetAppServiceFactories().makersResourceManager = [this] {
      return std::make_unique<OneImageFiles>(back_path(), back);
    };
    app->CreateResourceManager();
  }
  // Undoes SetUp() backwards: the resource manager goes while the application still exists, and
  // the base fixture is taken down last.
  void TearDown() override {
    app->DeleteResourceManager();
    Loom::GetAppServiceFactories().makersResourceManager = nullptr;
    ButtonTest::TearDown();
  }

  // One string serves twice, as the path OneImageFiles answers to and as the back_image value a
  // test writes into a property set. The two have to match for the image to be found.
  std::string back_path() const { return folder / "back.png"; }
  // The language manager's file, its sets written as elements under the root.
  void properties(const std::string& sets) {
    // May be called again within a test: each call rewrites lang.xml and registers it under the
    // same id, as the align test does for every word.
    selecter.register_property_manager(ql::kLangPropertyManagerId,
                                       xml_test::write_bytes(folder / "lang.xml", "<root>" + sets + "</root>"));
  }
  // Callers use the result without a null check, so the set has to exist. Making a button for a
  // path can create a set the file does not have, as with root/menu/given.
  static quern::properties::Properties* set(const std::string& name) {
    return ql::lang_property_manager()->find_properties(name);
  }

  // What the label's fonts drew for one drawing of the button: font, text and colour.
  Log drawn(ql::StringButton& b) {
    // Old draws are dropped first, so the result covers this one drawing. An empty log means that
    // no font was asked to draw, which is how the tests recognise a label copied from its cached
    // rendering.
    for (FixedFont* f : fonts()) f->draws.clear();
    Loom::MemoryImage image(app.get());
    image.Create(b.dimensions().width, b.dimensions().height);
    {
      Loom::Graphics g(&image);
      b.draw_at(&g, 0, 0);
    }
    Log out;
    // These names pair by index with fonts(), so both orders must change together. Lines come out
    // grouped by font in this order, not in the order of drawing.
    const char* names[] = {"normal", "active", "disabled"};
    for (int i = 0; i < 3; ++i) {
      for (const std::string& line : fonts()[i]->draws) {
        // "x,y 'text' r,g,b,a clip ..." without the pen position and the clip.
        const size_t from = line.find(' ') + 1;
        // For "0,9 'Go' 10,20,30,255 clip 0,0,61,21" from is 4 and " clip" is found at 21, so the
        // 17 characters between give "normal 'Go' 10,20,30,255". A label that itself contains "
        // clip" would be cut short.
        out.push_back(std::string(names[i]) + " " + line.substr(from, line.find(" clip") - from));
      }
    }
    return out;
  }
  std::vector<FixedFont*> fonts() { return {normal_font.get(), active_font.get(), disabled_font.get()}; }
  std::unique_ptr<ql::StringButton> make(const std::string& path, const std::string& label_key = "") {
    // The button has no parent. Its widget is added to the widget manager so that move(), press()
    // and release() can reach it, and buttons that tests construct directly skip that step.
    auto b = std::make_unique<ql::StringButton>(nullptr, path, label_key);
    widgets().AddWidget(b->widget());
    return b;
  }

  std::shared_ptr<FixedFont> normal_font = std::make_shared<FixedFont>();
  std::shared_ptr<FixedFont> active_font = std::make_shared<FixedFont>();
  std::shared_ptr<FixedFont> disabled_font = std::make_shared<FixedFont>();
  // The function picks out the transparent pixels, here the 5 by 5 top left corner with x and y
  // from 0 to 4. The image is 40 by 20, smaller than the buttons that wear it, so tests can also
  // probe beyond its edge.
  std::shared_ptr<Loom::MemoryImage> back = mask(40, 20, [](int x, int y) { return x < 5 && y < 5; });
};

// A fragment without a root element: properties() adds the root, which makes the paths
// root/styles/full and so on. The three styles name all the fonts, only the normal one, and none.
constexpr char kStyles[] =
    R"(<styles>
  <full normal_font="font.normal" active_font="font.active" disabled_font="font.disabled"
        normal_color="10; 20; 30; 255" active_color="40; 50; 60; 255" disabled_color="70; 80; 90; 128"/>
  <plain normal_font="font.normal" normal_color="1; 2; 3; 255"/>
  <bare normal_color="1; 2; 3; 255"/>
</styles>)";

TEST_F(StringButtonTest, EachStateDrawsWithItsFontAndColourAndTheSelectedStateWithTheActiveOnes) {
  properties(std::string(kStyles) +
             R"(<menu><full button_style="root/styles/full" position="20; 20" dimensions="60; 20"/>
                      <plain button_style="root/styles/plain" position="20; 20" dimensions="60; 20"/></menu>)");
  make_skin("<root/>");
  struct Case {
    const char* path;
    Log states[4];  // normal, active, pressed, disabled
  } cases[] = {
      {"root/menu/full",
       {{"normal 'Go' 10,20,30,255"},
        {"active 'Go' 40,50,60,255"},
        {"active 'Go' 40,50,60,255"},
        {"disabled 'Go' 70,80,90,128"}}},
      // Only the normal font is named: every state draws with it. The colours not set keep
      // their default white.
      {"root/menu/plain",
       {{"normal 'Go' 1,2,3,255"},
        {"normal 'Go' 255,255,255,255"},
        {"normal 'Go' 255,255,255,255"},
        {"normal 'Go' 255,255,255,255"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The case before left the mouse at (30, 30), inside the button's rectangle from (20, 20) to
    // (80, 40). Moving it out first makes the later move an entry into the new button.
    move(0, 0);
    auto b = make(c.path);
    b->set_text(L"Go");
    // At scale 1 a pressed label is drawn directly by its font, so no cached rendering takes part
    // in these checks.
    b->set_on_select_scale(1);
    EXPECT_EQ(drawn(*b), c.states[0]);
    move(30, 30);
    EXPECT_EQ(drawn(*b), c.states[1]);
    press(30, 30);
    EXPECT_EQ(drawn(*b), c.states[2]);
    // The mouse is still down here, so the disabled look also has to win over the pressed one.
    b->disable();
    EXPECT_EQ(drawn(*b), c.states[3]);
  }

  // Edits of the style reach every button of it at once.
  auto b = make("root/menu/full");
  // The mouse still rests inside this button's rectangle, but no move follows its making, so it is
  // expected to draw in the normal state.
  b->set_text(L"Go");
  set("root/styles/full")->property("normal_color")->set_value("5; 6; 7; 8");
  EXPECT_EQ(drawn(*b), Log{"normal 'Go' 5,6,7,8"});
}

TEST_F(StringButtonTest, AStyleWithoutFontsDrawsTheBackImageOnly) {
  properties(std::string(kStyles) +
             R"(<menu><bare button_style="root/styles/bare" dimensions="60; 20" back_image=")" + back_path() +
             R"("/></menu>)");
  make_skin("<root/>");
  auto b = make("root/menu/bare");
  b->set_text(L"Go");
  EXPECT_EQ(drawn(*b), Log{});
  Loom::MemoryImage image(app.get());
  // The checks rely on a new image starting out transparent: alpha 0 then means that nothing was
  // drawn at that pixel.
  image.Create(60, 20);
  {
    Loom::Graphics g(&image);
    b->draw_at(&g, 0, 0);
  }
  EXPECT_EQ(image.GetPixel(10, 10).mAlpha, 255) << "the back image at (0, 0)";
  EXPECT_EQ(image.GetPixel(2, 2).mAlpha, 0) << "its transparent corner";
  EXPECT_EQ(image.GetPixel(45, 10).mAlpha, 0) << "beyond its own width";

  // Clearing the property clears the image.
  set("root/menu/bare")->property("back_image")->set_value("");
  EXPECT_TRUE(b->hit_test({45, 10}));
}

TEST_F(StringButtonTest, AlignWordsPlaceTheLineAndAnUnknownOneOnlyIsStored) {
  make_skin("<root/>");
  // The fixed font is 10 pixels wide per character, so "Go" takes 20. In a 100-pixel label the
  // centred line starts at (100 - 20) / 2 = 40 and the right-aligned one at 100 - 20 = 80. The
  // words are case-sensitive: "Center" falls back to the left like any unknown one.
  struct Case {
    const char* align;
    int x;  // where the 20-pixel line starts in the 100-pixel label
    bool auto_resize;
  } cases[] = {{"left", 0, true}, {"center", 40, false}, {"right", 80, true}, {"middle", 0, true}, {"Center", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    properties(std::string(kStyles) + R"(<menu><a button_style="root/styles/plain" dimensions="100; 20" align=")" +
               c.align + R"("/></menu>)");
    auto b = make("root/menu/a");
    b->set_text(L"Go");
    // Called for what it leaves in normal_font->draws, since the returned log has lost the pen
    // position that is needed here.
    drawn(*b);
    ASSERT_EQ(normal_font->draws.size(), 1u);
    EXPECT_EQ(normal_font->draws[0].substr(0, normal_font->draws[0].find(',')), std::to_string(c.x));
    EXPECT_EQ(b->align_value(), c.align);
    // Of the words tried, only "center" turns the automatic resizing off.
    EXPECT_EQ(b->auto_resize(), c.auto_resize);
  }
  // An unknown word after a known one keeps the known alignment.
  properties(std::string(kStyles) + R"(<menu><a button_style="root/styles/plain" dimensions="100; 20"/></menu>)");
  // The set has no align attribute, so both words arrive as edits of a living button. The first
  // moves the line to 80, and the second changes the stored word but not the line.
  auto b = make("root/menu/a");
  b->set_text(L"Go");
  set("root/menu/a")->property("align")->set_value("right");
  set("root/menu/a")->property("align")->set_value("middle");
  drawn(*b);
  EXPECT_EQ(normal_font->draws[0].substr(0, 3), "80,");
  EXPECT_EQ(b->align_value(), "middle");
}

TEST_F(StringButtonTest, TheLabelComesFromTheNodesAttributeAndALabelKeyOverridesIt) {
  make_skin("<root/>", R"(<root><menu><play label="Play"/><quit/></menu><texts><start>Start</start><bye>Bye</bye></texts></root>)");
  properties(kStyles);
  // The temporary button lives until the end of the statement, so its text can still be compared.
  EXPECT_EQ(make("root/menu/play")->text(), L"Play");
  EXPECT_EQ(make("root/menu/play", "root/texts/start")->text(), L"Start");
  EXPECT_EQ(make("root/menu/quit")->text(), L"");
  // With four arguments the third is the path of a style, not a label key. The text therefore
  // comes from the node's own label attribute and label_key() stays empty.
  ql::StringButton styled(nullptr, "root/menu/play", "root/styles/plain", nullptr);
  EXPECT_EQ(styled.text(), L"Play");
  EXPECT_EQ(styled.label_key(), "");
  // A key set later replaces the text at once, without a new button.
  styled.set_label_key("root/texts/bye");
  EXPECT_EQ(styled.text(), L"Bye");
  EXPECT_EQ(styled.label_key(), "root/texts/bye");
}

TEST_F(StringButtonTest, TheBackImageHitTestMissesOnItsTransparentPixelsAndBeyondItsOwnSize) {
  make_skin("<root/>");
  properties(R"(<menu><m dimensions="60; 30" use_by_mask="true" position="10; 10"/>
                      <r dimensions="60; 30" position="10; 10"/></menu>)");
  auto masked = make("root/menu/m");
  auto rect = make("root/menu/r");
  ASSERT_TRUE(masked->use_by_mask());
  ASSERT_EQ(masked->absolute_position(), (Point{10, 10}));
  // Without a back image the control's own rectangle decides, mask or not.
  EXPECT_TRUE(masked->hit_test({12, 12}));
  masked->set_back_image(back);
  rect->set_back_image(back);
  // Points are in window coordinates and the buttons stand at (10, 10), so (12, 12) is image pixel
  // (2, 2), (55, 20) is column 45 of an image 40 wide, and (30, 35) is row 25 of one 20 high. The
  // right edge is 10 + 60 = 70 and no longer belongs to the button.
  const struct {
    Point p;
    bool masked;
    bool rect;
  } points[] = {
      {{12, 12}, false, true},  // the image's transparent corner
      {{30, 20}, true, true},
      {{55, 20}, false, true},  // inside the button, beyond the 40-pixel image
      {{30, 35}, false, true},  // below the 20-pixel image
      {{70, 20}, false, false},  // the right edge is outside
      {{9, 20}, false, false},
  };
  for (const auto& c : points) {
    SCOPED_TRACE(std::to_string(c.p.x) + "," + std::to_string(c.p.y));
    EXPECT_EQ(masked->hit_test(c.p), c.masked);
    EXPECT_EQ(rect->hit_test(c.p), c.rect);
  }
  // A press on the transparent pixel does not select.
  rect->hide();
  // The other button covers the same rectangle and was hidden so that it cannot take these
  // presses.
  press(12, 12);
  EXPECT_FALSE(masked->is_selected());
  press(30, 20);
  EXPECT_TRUE(masked->is_selected());
}

TEST_F(StringButtonTest, StateHooksPlayNoSoundAndCallNoActivationButClicksWork) {
  make_skin("<root/>");
  properties(R"(<menu><s dimensions="60; 30"/></menu>)");
  auto b = make("root/menu/s");
  Log heard;
  // All the hooks write to one log, and the exact comparison at the end fails on any sound name,
  // "on" or "off" as well as on clicks in the wrong order.
  b->set_sound_player([&](const std::string& name) { heard.push_back(name); });
  b->set_on_activation([&](bool on) { heard.push_back(on ? "on" : "off"); });
  b->set_on_click([&] { heard.push_back("click"); });
  b->set_on_double_click([&] { heard.push_back("double click"); });
  press(10, 10);
  release(10, 10);
  // The last argument is the click count: 2 makes this a double click, which is expected to add no
  // second "click".
  widgets().MouseDown(10, 10, 2);
  // Leaving the button is one more state change that could have called the activation hook.
  move(100, 100);
  EXPECT_EQ(heard, (Log{"click", "double click"}));
  // The style's sound template is still handed to the button.
  EXPECT_EQ(set("root/menu/s")->property("sound_path")->value(), "data/sounds/buttons/simple_button_%state%");
}

TEST_F(StringButtonTest, PressedOrRotatedTheLabelIsRenderedOnceUntilTheStateOrAlignmentChanges) {
  make_skin("<root/>");
  properties(std::string(kStyles) + R"(<menu><p button_style="root/styles/plain" dimensions="60; 20"/></menu>)");
  auto b = make("root/menu/p");
  b->set_text(L"Go");
  // Scale 1 and no angle: the spot draws itself every time.
  b->set_on_select_scale(1);
  press(10, 10);
  EXPECT_EQ(drawn(*b).size(), 1u);
  EXPECT_EQ(drawn(*b).size(), 1u);
  release(10, 10);

  b->set_on_select_scale(0.95f);
  press(10, 10);
  // The first drawing at this scale renders the label through its font and keeps the result, and
  // the next one copies it without touching the font.
  EXPECT_EQ(drawn(*b), Log{"normal 'Go' 255,255,255,255"});
  EXPECT_EQ(drawn(*b), Log{}) << "drawn from the cached rendering";
  // A text, font or colour change keeps the rendering while the state stays.
  b->set_text(L"Stop");
  // The cache is deliberately stale here: "Stop" is set but not drawn until an alignment edit
  // drops the rendering.
  EXPECT_EQ(drawn(*b), Log{});
  set("root/menu/p")->property("rect_alignment_ver")->set_value("center");
  EXPECT_EQ(drawn(*b), Log{"normal 'Stop' 255,255,255,255"});
  set("root/menu/p")->property("rect_alignment_hor")->set_value("right");
  EXPECT_EQ(drawn(*b).size(), 1u);
  EXPECT_EQ(drawn(*b).size(), 0u);

  // Released, hovered: drawn directly; an angle renders through the cache again.
  release(10, 10);
  // The mouse is still over the button after the release, and without an angle the hovered label
  // needs no cache.
  EXPECT_EQ(drawn(*b).size(), 1u);
  set("root/menu/p")->property("angle")->set_value("0.5");
  EXPECT_EQ(drawn(*b).size(), 1u);
  EXPECT_EQ(drawn(*b).size(), 0u);
  // Moving off takes the button from hovered to normal, and that alone is enough to render the
  // turned label anew.
  move(100, 100);
  EXPECT_EQ(drawn(*b).size(), 1u) << "a state change dropped it";
}

TEST_F(StringButtonTest, OwnPropertiesSizeTheButtonAndItsLabelAndTheEditorSeesTheControl) {
  make_skin("<root/>");
  // Created before the button, since the selecters looked up at the end of the test are registered
  // for the button's path.
  quern::loom::create_value_selecter_registry();
  properties(R"(<menu><d dimensions="70; 25" back_offset="3; 4" position="5; 6"/></menu>)");
  ql::Control frame;
  frame.set_position({100, 50});
  ql::StringButton b(&frame, "root/menu/d", "");
  EXPECT_EQ(b.dimensions(), (Size{70, 25}));
  EXPECT_EQ(b.back_offset(), (Point{3, 4}));
  EXPECT_EQ(b.name(), "root/menu/d");
  // The parent's (100, 50) plus the button's own (5, 6).
  EXPECT_EQ(b.window_position(), (Point{105, 56}));
  EXPECT_FALSE(b.is_shown_in_editor()) << "under no screen";
  // The holder's own rectangle is the stored one; moving it moves the control.
  ql::RectanglePropertyHolderBase& holder = b;
  // Read through the holder, the position is relative to the parent, without the (100, 50) that
  // window_position() adds.
  EXPECT_EQ(holder.position(), (Point{5, 6}));
  holder.set_position({7, 8});
  EXPECT_EQ(b.position(), (Point{7, 8}));
  set("root/menu/d")->property("dimensions")->set_value("80; 30");
  EXPECT_EQ(b.dimensions(), (Size{80, 30}));

  // The alignment properties offer their words in the editor.
  const struct {
    const char* property;
    std::vector<std::string> items;
  } choices[] = {{"align", {"left", "center", "right"}},
                 {"rect_alignment_hor", {"left", "center", "right"}},
                 {"rect_alignment_ver", {"top", "center", "bottom"}}};
  for (const auto& c : choices) {
    auto* list = dynamic_cast<quern::properties::StringListPropertyValueSelecter*>(
        ql::find_value_selecter("root/menu/d", c.property));
    // Null stands for two failures, no selecter under that property or one of another type, and
    // the loop below needs a real list.
    ASSERT_NE(list, nullptr) << c.property;
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i));
    EXPECT_EQ(items, c.items);
    EXPECT_FALSE(list->flag_1() || list->flag_2() || list->flag_3());
  }
}

TEST_F(StringButtonTest, WithoutAPropertyManagerTheDefaultsApplyAndNothingIsRegistered) {
  make_skin("<root/>");
  // With the manager gone the button finds no set to read or create, so what the checks below see
  // are its built-in defaults.
  selecter.unregister_property_manager(ql::kLangPropertyManagerId);
  ql::StringButton b(nullptr, "root/menu/lost", "");
  EXPECT_EQ(b.properties(), nullptr);
  EXPECT_EQ(b.dimensions(), (Size{50, 50}));
  EXPECT_EQ(b.align_value(), "left");
  EXPECT_TRUE(b.auto_resize());
  // No style can name a font here, so the fonts are handed over directly.
  b.set_normal_font(normal_font);
  b.set_text(L"Go");
  EXPECT_EQ(drawn(b), Log{"normal 'Go' 255,255,255,255"});
  b.set_active_font(active_font);
  b.set_selected(true);
  // The first selected drawing still reaches the font because it fills the cache. The default
  // scale is not 1, so the second one finds the rendering ready.
  EXPECT_EQ(drawn(b), Log{"active 'Go' 255,255,255,255"});
  EXPECT_EQ(drawn(b), Log{}) << "pressed: through the cached rendering at the default scale";
}

// Names the fonts it is asked for, and hands over none.
class NamingLoader : public ql::StringButtonFontLoader {
 public:
  // The log is borrowed and has to outlive the loader. The button goes to the base class, and the
  // overrides below never touch it.
  NamingLoader(ql::StringButton& b, Log* log) : StringButtonFontLoader(b), log_(log) {}
  void load_normal_font(const std::string& name) override { log_->push_back("normal " + name); }
  void load_active_font(const std::string& name) override { log_->push_back("active " + name); }
  void load_disabled_font(const std::string& name) override { log_->push_back("disabled " + name); }

 private:
  Log* log_;
};

TEST_F(StringButtonTest, AGivenStyleAndLoaderServeTheFirstConstructor) {
  make_skin("<root/>");
  properties(kStyles);
  Log asked;
  // A loader needs a button to refer to and has to exist before the button it is passed to, so a
  // second button stands in.
  ql::StringButton other(nullptr, "root/menu/other", "");
  ql::StringButton b(nullptr, "root/menu/given", "root/styles/full", std::make_shared<NamingLoader>(other, &asked));
  // All three names are asked for while the button is being constructed, each once and in this
  // order.
  EXPECT_EQ(asked, (Log{"normal font.normal", "active font.active", "disabled font.disabled"}));
  // The file holds only the styles, so this set was made for the button, with the given style
  // written into it.
  EXPECT_EQ(set("root/menu/given")->property("button_style")->value(), "root/styles/full");
}

TEST_F(StringButtonTest, TheEditorsCaretCharacterLeavesTheSkinTextWithTheButton) {
  make_skin("<root/>", "<root><texts><start>St|art</start></texts></root>");
  properties(kStyles);
  // "St|art" has six characters with the caret at index 2. Only the caret position that points at
  // it removes it: -1 lies before the text, 6 is just past its end and 40 is far beyond.
  const struct {
    int caret;
    std::wstring left;
  } cases[] = {{2, L"Start"}, {-1, L"St|art"}, {6, L"St|art"}, {40, L"St|art"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caret);
    // The skin outlives each button and the first case changes its text, so every case puts the
    // caret character back.
    ql::skin().set_value("root/texts/start", L"St|art");
    {
      // The inner scope matters: the clean-up happens when the button is destroyed, so it has to
      // be gone before the skin is read.
      ql::StringButton b(nullptr, "root/menu/edit", "root/texts/start");
      b.set_caret_position(c.caret);
      b.set_caret_shown(true);
    }
    EXPECT_EQ(ql::skin().text("root/texts/start"), c.left);
  }
  // Without the caret shown the text stays.
  {
    ql::StringButton b(nullptr, "root/menu/edit", "root/texts/start");
    // The position is right, but the caret was never switched on, so destroying the button must
    // leave the character alone.
    b.set_caret_position(2);
  }
  EXPECT_EQ(ql::skin().text("root/texts/start"), L"St|art");
}

// The picture of a button: a green back image with a darker border.
std::shared_ptr<Loom::MemoryImage> plank(Loom::LoomAppBase* app) {
  auto image = std::make_shared<Loom::MemoryImage>(app);
  image->Create(90, 28);
  Loom::Graphics g(image.get());
  g.SetColor(Loom::Color(46, 96, 38, 255));
  g.FillRect(0, 0, 90, 28);
  g.SetColor(Loom::Color(112, 170, 74, 255));
  // The lighter fill is inset by 2 pixels on each side, 90 - 4 by 28 - 4, which leaves the darker
  // colour as the border.
  g.FillRect(2, 2, 86, 24);
  return image;
}

TEST_F(StringButtonTest, OneButtonInEachStateAndTurned) {
  TriangleRasterizer::InitDrawTable();
  make_skin("<root/>");
  properties(R"(<styles><green normal_color="250; 246; 220; 255" active_color="255; 230; 90; 255" disabled_color="150; 150; 150; 255"/></styles>
                <menu><harvest button_style="root/styles/green" dimensions="90; 28" position="5; 6" align="center"
                      rect_alignment_ver="center"/></menu>)");
  auto b = make("root/menu/harvest");
  // The font goes with the button, before the application.
  auto font = std::make_shared<Loom::SysFont>(app.get(), "Arial", 14, 0, true, false, false);
  // One font for all the states, so that the shots differ by colour, scale and angle and not by
  // typeface.
  b->set_normal_font(font);
  b->set_active_font(font);
  b->set_disabled_font(font);
  b->set_back_image(plank(app.get()));
  b->set_text(L"Harvest");

  Loom::MemoryImage strip(app.get());
  // Room for five shots 100 pixels apart: they start at 5, 105, 205, 305 and 405, and the last
  // 90-pixel button ends at 495.
  strip.Create(500, 40);
  {
    Loom::Graphics g(&strip);
    g.SetColor(Loom::Color(236, 226, 196, 255));
    g.FillRect(0, 0, 500, 40);
  }
  int x = 5;
  // A drawing leaves its clip behind in the context: a new one for each.
  const auto shot = [&] {
    Loom::Graphics g(&strip);
    b->draw_at(&g, x, 6);
    x += 100;
  };
  shot();
  // The mouse goes by the button's own position, (5, 6) with a size of 90 by 28, wherever on the
  // strip it is drawn. So (20, 20) hits it for each shot.
  move(20, 20);
  shot();
  press(20, 20);
  shot();
  // Released and left before it is disabled, so the fourth shot shows the disabled look with no
  // press or hover behind it.
  release(20, 20);
  move(200, 200);
  b->disable();
  shot();
  // Enabled again with the mouse outside, the button is back in its normal state, and the last
  // shot adds only the angle.
  b->set_enabled(true);
  set("root/menu/harvest")->property("angle")->set_value("0.25");
  shot();
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_CONTROL_GOLDENS, "string_button_states", test_support::pixels_of(strip),
                                          false));
}

}  // namespace
}  // namespace control_test
