// Static texts loading from the skin or from their property set, the typewriter, and static
// images finding their picture by skin node or resource id.
#include "src/quern/loom/gui/statics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "framework/media/resource_manager.h"
#include "framework/media/sys_font.h"
#include "framework/shell/app_services.h"
#include "src/quern/loom/gui/image_spot.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/gui/text_reveal.h"
#include "src/quern/loom/gui/text_spot.h"
#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property.h"
#include "support/recording_image.h"
#include "support/memory_image_pixels.h"
#include "tests/platform/d3d9/golden.h"
#include "tests/quern/loom/controls/one_image_files.h"
#include "tests/quern/loom/editor/editor_fixture.h"
#include "tests/quern/loom/gui/fixed_font.h"
#include "tests/quern/loom/gui/resource_shelf.h"

namespace control_test {
namespace {

using editor_test::Point;
using editor_test::Size;
namespace ql = quern::loom;

class StaticsTest : public editor_test::EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    shelf.add_font("font.caption", caption_font);
    shelf.add_font("root/byid/font", id_font);
    shelf.add_image("root/logo", logo);
    ql::set_skin_file(xml_test::write_bytes(folder / "skin.xml", R"(<root>
  <caption color="10,20,30,255"><font id="font.caption"/></caption>
  <byid dimensions="50,20" color="1,2,3"/>
  <lost dimensions="50,20" color="4,5,6"><font id="font.none"/></lost>
  <stone path="stone.png"/>
</root>)").c_str());
    // The application finds the image files by their path under the data folder.
    Loom::GetAppServiceFactories().makersResourceManager = [this] {
      return std::make_unique<OneImageFiles>(folder / "stone.png", stone);
    };
    app->CreateResourceManager();
    saved_data_folder = ql::data_folder();
    ql::set_data_folder(folder.path() + "/");
    ql::set_language_file(
        xml_test::write_bytes(folder / "texts.xml", "<root><caption>Good morning</caption></root>").c_str());
    ql::set_language_id("en");
    ql::create_skin(&shelf);
  }
  void TearDown() override {
    ql::set_static_text_property_mode(false);
    ql::delete_skin();
    ql::set_skin_file("");
    ql::set_language_file("");
    ql::set_language_id("");
    ql::set_data_folder(saved_data_folder);
    app->DeleteResourceManager();
    Loom::GetAppServiceFactories().makersResourceManager = nullptr;
    EditorTest::TearDown();
  }

  std::shared_ptr<test_support::FixedFont> caption_font = std::make_shared<test_support::FixedFont>();
  std::shared_ptr<test_support::FixedFont> id_font = std::make_shared<test_support::FixedFont>();
  std::shared_ptr<test_support::RecordingImage> logo = std::make_shared<test_support::RecordingImage>(100, 60, "logo");
  std::shared_ptr<test_support::RecordingImage> stone = std::make_shared<test_support::RecordingImage>(12, 8, "stone");
  test_support::ResourceShelf shelf;
  std::string saved_data_folder;
};

TEST_F(StaticsTest, SkinModeTakesSizeTextFontAndColourFromTheSkin) {
  // The skin's sizes come from the control's own property set first, which its name makes.
  selecter.register_property_manager(
      ql::kLangPropertyManagerId, xml_test::write_bytes(folder / "lang.xml", "<root><caption dimensions=\"120; 40\"/></root>"));
  ql::Control frame;
  ql::StaticText caption(&frame, "root/caption");
  EXPECT_EQ(caption.parent(), &frame);
  EXPECT_EQ(caption.dimensions(), (Size{120, 40}));
  EXPECT_EQ(caption.text_spot().dimensions(), (Size{120, 40}));
  EXPECT_EQ(caption.text(), L"Good morning");
  EXPECT_EQ(caption.text_spot().font(), caption_font);
  EXPECT_EQ(caption.text_spot().color(), Loom::Color(10, 20, 30, 255));

  // Without a font node the path itself is the font's id.
  ql::StaticText by_id("root/byid");
  EXPECT_EQ(by_id.text_spot().font(), id_font);

  // A font id no resource has keeps the font as it was; the colour still comes.
  ql::StaticText lost("root/lost");
  EXPECT_EQ(lost.text_spot().font(), nullptr);
  EXPECT_EQ(lost.text_spot().color(), Loom::Color(4, 5, 6, 255));

  ql::StaticText unnamed("");
  EXPECT_EQ(unnamed.property_holder(), nullptr);
  EXPECT_EQ(unnamed.text(), L"");
  EXPECT_EQ(unnamed.dimensions(), (Size{0, 0}));
  EXPECT_FALSE(unnamed.is_editable());
}

TEST_F(StaticsTest, PropertyModeReadsFontColourAndSizeFromTheSet) {
  selecter.register_property_manager(
      ql::kLangPropertyManagerId,
      xml_test::write_bytes(folder / "lang.xml",
                            "<root><caption dimensions=\"70; 30\" font=\"font.caption\" color=\"1; 2; 3\"/></root>"));
  ql::set_static_text_property_mode(true);
  ql::StaticText caption("root/caption");
  EXPECT_EQ(caption.dimensions(), (Size{70, 30}));
  EXPECT_EQ(caption.text_spot().dimensions(), (Size{70, 30}));
  EXPECT_EQ(caption.text_spot().font(), caption_font);
  EXPECT_EQ(caption.text_spot().color(), Loom::Color(1, 2, 3, 255));
  EXPECT_EQ(caption.text(), L"") << "callers set the text";

  // Edits reach the spot.
  quern::properties::Properties* set = ql::lang_property_manager()->find_properties("root/caption");
  ASSERT_NE(set, nullptr);
  set->property("color")->set_value("9; 8; 7; 6");
  EXPECT_EQ(caption.text_spot().color(), Loom::Color(9, 8, 7, 6));
  set->property("font")->set_value("root/byid/font");
  EXPECT_EQ(caption.text_spot().font(), id_font);

  // A new set gets the defaults.
  ql::StaticText fresh("root/fresh");
  EXPECT_EQ(fresh.text_spot().font(), nullptr);
  EXPECT_EQ(fresh.text_spot().color(), Loom::Color(0, 0, 0, 255));
  ASSERT_NE(ql::lang_property_manager()->find_properties("root/fresh"), nullptr);
  EXPECT_EQ(ql::lang_property_manager()->find_properties("root/fresh")->property("color")->value(), "0; 0; 0; 255");
}

TEST_F(StaticsTest, FitToTextSizesTheControlToTheWrappedBlock) {
  ql::StaticText text;
  text.set_font(caption_font);
  text.set_dimensions({45, 10});
  text.set_text(L"aa bb cc");
  text.fit_to_text();
  EXPECT_EQ(text.dimensions(), (Size{20, 36}));
  EXPECT_EQ(text.text_spot().dimensions(), (Size{20, 36}));
}

TEST_F(StaticsTest, TheTypewriterStepsOnlyPastEachFullStep) {
  auto font = std::make_shared<test_support::FixedFont>();
  ql::StaticText text;
  text.set_font(font);
  text.set_dimensions({300, 20});
  text.set_text(L"abcdefghij");
  EXPECT_EQ(text.text_spot().shown_chars(), 10) << "without the typewriter the text shows whole";
  text.update_typewriter(1.0f);
  EXPECT_EQ(text.shown_characters(), 0);

  test_support::RecordingImage screen(400, 100, "screen");
  Loom::Graphics g(&screen);
  auto drawn = [&](float seconds) {
    text.restart_typewriter();
    text.update_typewriter(seconds);
    font->draws.clear();
    text.draw_at(&g, 0, 0);
    return font->draws;
  };
  text.set_typewriter(2, 0.1f);
  EXPECT_EQ(text.text_spot().shown_chars(), 0);
  // A quarter second: two steps, half of the third; exactly one step time is not yet a step.
  EXPECT_EQ(drawn(0.25f), (std::vector<std::string>{"0,9 'abcd' 0,0,0,255 clip 0,0,301,21",
                                                    "40,9 'ef' 0,0,0,127 clip 0,0,301,21"}));
  EXPECT_EQ(text.shown_characters(), 4);
  EXPECT_EQ(drawn(0.1f), (std::vector<std::string>{"0,9 'ab' 0,0,0,255 clip 0,0,301,21"}));
  EXPECT_EQ(text.shown_characters(), 0);
  EXPECT_FALSE(text.typewriter_finished());
  text.update_typewriter(0.95f);
  EXPECT_TRUE(text.typewriter_finished());

  // A new text starts over; showing all ends it.
  text.set_text(L"xyz");
  EXPECT_EQ(text.shown_characters(), 0);
  EXPECT_EQ(text.text_spot().shown_chars(), 0);
  text.show_all_text();
  EXPECT_EQ(text.shown_characters(), 3);
  EXPECT_EQ(text.text_spot().shown_chars(), 3);
  EXPECT_TRUE(text.typewriter_finished());

  // A step time of 0 turns it off.
  text.set_typewriter(2, 0.0f);
  text.set_text(L"abc");
  EXPECT_EQ(text.text_spot().shown_chars(), 3);
}

// A step too short to wait for (or none at all) shows the whole text in the first update, at
// once: the steps are counted in one go, not one by one.
TEST_F(StaticsTest, TheTypewriterFinishesAtOnceWithoutAStepToWaitFor) {
  for (const float step : {1e-10f, 1e-8f, 1e-30f, -1.0f, -0.1f}) {
    SCOPED_TRACE(step);
    ql::StaticText text;
    text.set_text(L"abcdefghij");
    text.set_typewriter(2, step);
    EXPECT_EQ(text.text_spot().shown_chars(), 0);
    text.update_typewriter(1.0f / 60);
    EXPECT_TRUE(text.typewriter_finished());
    EXPECT_GE(text.text_spot().shown_chars(), 10);
    // Later updates, however long, neither overflow the count nor hide anything.
    for (float seconds : {1.0f / 60, 1.0f, 1000.0f}) text.update_typewriter(seconds);
    EXPECT_TRUE(text.typewriter_finished());
    EXPECT_GE(text.text_spot().shown_chars(), 10);
  }
  // The engine under the typewriter, stepped by 0 (which the controls take as off).
  ql::TextSpot spot;
  spot.set_text(L"abcdefghij");
  ql::TextReveal reveal;
  reveal.chars_per_step = 2;
  reveal.restart(spot);
  reveal.advance(spot, 1.0f / 60);
  EXPECT_EQ(spot.shown_chars(), 10);
  EXPECT_TRUE(reveal.finished(spot));
}

// Counting the steps at once reveals what stepping one by one does, frame by frame. Where an
// update ends exactly on a step the two may differ by that step taken or left at a full fade,
// which shows the same characters: so the characters shown in full plus the fading ones times
// their fade are compared.
TEST_F(StaticsTest, TheTypewriterRevealsWhatSteppingOneByOneDoes) {
  struct Stepper {
    int shown = 0;
    float elapsed = 0;
    float fraction = 0;
    void advance(float step, int chars, float seconds) {
      elapsed += seconds;
      while (step < elapsed) {
        elapsed -= step;
        shown += chars;
      }
      fraction = elapsed / step;
    }
  };
  const std::vector<float> frames60(240, 1.0f / 60);
  const std::vector<float> mixed{0.25f, 0.1f, 0.016f, 0.5f, 0.033f, 0.0f, 0.2f, 1.0f, 0.004f};
  for (const float step : {0.1f, 0.05f, 0.03f, 1.0f / 60, 0.2f, 0.0125f}) {
    for (const auto* frames : {&frames60, &mixed}) {
      ql::TextSpot spot;
      spot.set_text(std::wstring(400, L'x'));
      ql::TextReveal reveal;
      reveal.chars_per_step = 3;
      reveal.seconds_per_step = step;
      reveal.restart(spot);
      Stepper expected;
      for (size_t i = 0; i < frames->size(); ++i) {
        reveal.advance(spot, (*frames)[i]);
        expected.advance(step, 3, (*frames)[i]);
        ASSERT_NEAR(reveal.shown + 3 * reveal.fraction, expected.shown + 3 * expected.fraction, 1e-3)
            << "step " << step << " frame " << i;
        ASSERT_GE(reveal.fraction, 0);
        ASSERT_LE(reveal.fraction, 1);
        ASSERT_EQ(spot.shown_chars(), reveal.shown);
      }
    }
  }
}

TEST_F(StaticsTest, StaticImagesFindTheirPictureAndKeepTheirSize) {
  ql::StaticImage image("root/logo", ql::kLangPropertyManagerId);
  EXPECT_TRUE(image.is_editable());
  EXPECT_EQ(image.path(), "root/logo");
  EXPECT_EQ(image.image_dimensions(), (Size{100, 60}));

  // The spot follows the control's size: a narrow control shows the image's left part.
  image.set_dimensions({40, 200});
  test_support::RecordingImage screen(400, 300, "screen");
  Loom::Graphics g(&screen);
  image.draw_at(&g, 5, 6);
  EXPECT_EQ(screen.log, (std::vector<std::string>{"begin_draw", "Blit logo 5,6 src 0,0,40,60 rgba(255,255,255,255)"}));

  image.set_path("root/nothing");
  EXPECT_EQ(image.image_dimensions(), (Size{0, 0}));
  EXPECT_EQ(image.dimensions(), (Size{40, 200}));
  image.set_image(nullptr);
  EXPECT_EQ(image.dimensions(), (Size{40, 200}));
  image.set_image(std::make_shared<test_support::RecordingImage>(30, 20, "small"));
  EXPECT_EQ(image.dimensions(), (Size{30, 20}));
  image.set_path("root/logo");
  EXPECT_EQ(image.image_dimensions(), (Size{100, 60}));
  EXPECT_EQ(image.dimensions(), (Size{30, 20}));
  // A skin node's "path" comes before the resource of that id.
  image.set_path("root/stone");
  EXPECT_EQ(image.image_dimensions(), (Size{12, 8}));
  EXPECT_EQ(image.dimensions(), (Size{30, 20}));

  ql::Control frame;
  ql::StaticImage unnamed(&frame);
  EXPECT_EQ(unnamed.property_holder(), nullptr);
  EXPECT_EQ(unnamed.image_dimensions(), (Size{0, 0}));
}

// A filled panel with a tinted picture of its own in the corner.
class Panel : public ql::Control {
 public:
  ql::ImageSpot badge;

 protected:
  void on_draw(Loom::Graphics* g) override {
    g->SetColor(Loom::Color(236, 226, 196, 255));
    g->FillRect(0, 0, dimensions().width, dimensions().height);
    badge.draw(g);
  }
};

std::shared_ptr<Loom::MemoryImage> checker(Loom::LoomAppBase* app, int size) {
  auto image = std::make_shared<Loom::MemoryImage>(app);
  image->Create(size, size);
  Loom::Graphics g(image.get());
  for (int y = 0; y < size; y += 8)
    for (int x = 0; x < size; x += 8) {
      g.SetColor((x + y) / 8 % 2 ? Loom::Color(250, 250, 250, 255) : Loom::Color(60, 120, 200, 255));
      g.FillRect(x, y, 8, 8);
    }
  return image;
}

TEST_F(StaticsTest, APanelWithAHalfRevealedCaptionAndPictures) {
  auto font = std::make_shared<Loom::SysFont>(app.get(), "Arial", 12, 0, false, false, false);
  Panel panel;
  panel.set_dimensions({220, 110});
  panel.badge.set_image(checker(app.get(), 24));
  panel.badge.set_rectangle(190, 6, 214, 30);
  panel.badge.set_color(Loom::Color(240, 80, 40, 255));

  ql::StaticText caption(&panel);
  caption.set_position({10, 10});
  caption.set_dimensions({150, 90});
  caption.set_font(font);
  caption.set_color(Loom::Color(70, 40, 20, 255));
  caption.text_spot().set_align(1);
  caption.set_text(L"The hens laid\\nseven eggs before the rooster woke up");
  caption.text_spot().set_shown_chars(int(caption.text().size()) / 2);
  caption.text_spot().set_appearing_chars(6, 0.4f);

  ql::StaticImage picture(&panel);
  picture.set_image(checker(app.get(), 32));
  picture.set_position({176, 60});
  picture.set_scale(0.75f);

  Loom::MemoryImage image(app.get());
  image.Create(220, 110);
  {
    Loom::Graphics g(&image);
    panel.draw_at(&g, 0, 0);
  }
  const platform::testing::d3d::Pixels pixels = test_support::pixels_of(image);
  EXPECT_TRUE(d3d9_golden::matches_golden(FH_CONTROL_GOLDENS, "statics_panel", pixels, false));
  EXPECT_GT(caption.text_spot().line_count(), 1);
}

}  // namespace
}  // namespace control_test
