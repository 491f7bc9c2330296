// Texts bound to the language document and to property sets: their properties, the reveal and
// typing on screen through the visual holders editor with keys, the clipboard and the history.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/media/graphics.h"
#include "platform/window/headless.h"
#include "src/quern/loom/app_config_values.h"
#include "src/quern/loom/config_registry.h"
#include "src/quern/loom/control_property_holders.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/font_loader.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/gui/text_spot_prop.h"
#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/properties/property_view.h"
#include "support/recording_image.h"
#include "tests/quern/loom/editor/editor_fixture.h"
#include "tests/quern/loom/gui/fixed_font.h"
#include "tests/quern/loom/gui/resource_shelf.h"

namespace control_test {
namespace {

namespace ql = quern::loom;
namespace qp = quern::properties;

// This path names the text in the language document. The control's property set has a different
// name, "root/price", so the two can be changed apart from each other.
constexpr char kPath[] = "root/shop/price";
constexpr int kCtrl = 17, kShift = 16;
enum Key { kBackspace = 8, kReturn = 13, kEnd = 35, kHome = 36, kLeft = 37, kRight = 39, kDelete = 46 };

// The switch is kept in the application's configuration, outside the fixture, so SetUp turns it on
// and TearDown turns it off again. A test that wants it off does so before editing begins.
void set_can_edit_text(bool on) {
  ql::app_config().set_bool("debug/@can_edit_text", on);
  ql::config_can_edit_text.register_default();
}

// The text lives in the skin's language document, not in the object under test, and the caret is
// an underscore written into that text. Tests read language_text() to see both at once: "ab_" is
// the text ab with the caret at 2.
class TextSpotPropTest : public editor_test::EditorTest {
 protected:
  // In the raw string below, the price is the six characters a, b, backslash, n, c, d; no line
  // break is stored. The file names and the language id are set before create_skin(), which is
  // given nothing but the shelf.
  void SetUp() override {
    EditorTest::SetUp();
    shelf.add_font("font.caption", caption_font);
    ql::set_skin_file(xml_test::write_bytes(folder / "skin.xml", "<root/>").c_str());
    ql::set_language_file(xml_test::write_bytes(folder / "texts.xml", R"(<root><shop>
  <price>ab\ncd</price><label hint="x"/><other>second</other>
</shop></root>)")
                              .c_str());
    ql::set_language_id("en");
    ql::create_skin(&shelf);
    set_can_edit_text(true);
  }
  // The spot goes first: if it is still being edited, its destruction takes the caret out of the
  // language text, and that text belongs to the skin deleted below. The font selecter is static in
  // TextSpotProp, so it would otherwise reach the next test.
  void TearDown() override {
    prop.reset();
    set_can_edit_text(false);
    ql::TextSpotProp::set_font_value_selecter(nullptr);
    ql::delete_skin();
    ql::set_skin_file("");
    ql::set_language_file("");
    ql::set_language_id("");
    EditorTest::TearDown();
  }

  // Property sets of the language manager, where the text's look lives.
  void look(const std::string& attributes) {
    // The element price under root answers to the set name "root/price" that make() passes.
    // Callers write the attributes before make(), so the new object starts with them.
    selecter.register_property_manager(ql::kLangPropertyManagerId,
                                       xml_test::write_bytes(folder / "lang.xml", "<root><price " + attributes + "/></root>"));
  }
  ql::TextSpotProp& make(const std::string& path = kPath) {
    // The new object is built before the assignment destroys the old one, so both exist for a
    // moment. A reference returned by an earlier call dangles afterwards.
    prop = std::make_unique<ql::TextSpotProp>(&owner, "root/price", path, ql::kCommonPropertyManagerId,
                                              ql::kLangPropertyManagerId);
    return *prop;
  }
  // The language text, then selecting the spot in the editor's edit mode; a caret position given
  // beforehand is where the caret goes.
  ql::TextSpotProp& edit(const std::wstring& text, int caret = -1) {
    // Leaving comes before the write, so an earlier session takes its caret out of its own text
    // and not out of the new one. The loop over cases depends on this, because it never leaves
    // edit mode itself.
    editor.leave();
    ql::skin().set_value(kPath, text);
    make();
    // The position is given before enter(), which puts the caret in. With -1 it goes to the end:
    // edit(L"ab", 1) gives "a_b" and edit(L"ab") gives "ab_".
    prop->set_caret_position(caret);
    select({prop->spot_holder()});
    editor.enter();
    return *prop;
  }
  static std::wstring language_text() { return ql::skin().text(kPath); }
  void press_with(int modifier, int key) {
    hold(modifier, true);
    press(key);
    hold(modifier, false);
  }

  std::shared_ptr<test_support::FixedFont> caption_font = std::make_shared<test_support::FixedFont>();
  test_support::ResourceShelf shelf;
  ql::Control owner;
  std::unique_ptr<ql::TextSpotProp> prop;
};

// Each row starts editing with the caret at a position (-1: the end) and presses its keys; a
// backslash followed by "n" is one character for moving and deleting.
TEST_F(TextSpotPropTest, EditorKeysAroundTheCaret) {
  // The expected text contains the caret, while expected_caret counts the characters before it.
  // For "abcd" at 1, Delete takes the b and gives "a_cd", then Backspace takes the a and gives
  // "_cd" with the caret at 0.
  struct Case {
    std::wstring text;
    int caret;
    std::vector<int> keys;
    std::wstring expected;
    int expected_caret;
  } cases[] = {
      {L"abc", -1, {}, L"abc_", 3},
      {L"ab\\n", -1, {kBackspace}, L"ab_", 2},
      {L"ab\\ncd", 4, {kLeft}, L"ab_\\ncd", 2},
      {L"ab\\ncd", 2, {kRight}, L"ab\\n_cd", 4},
      {L"ab\\ncd", 2, {kDelete}, L"ab_cd", 2},
      {L"abcd", 1, {kDelete, kBackspace}, L"_cd", 0},
      {L"\\n", 2, {kLeft, kRight}, L"\\n_", 2},
      {L"abc", 1, {kHome}, L"_abc", 0},
      {L"abc", 1, {kEnd}, L"abc_", 3},
      {L"ab", 1, {kReturn}, L"a\n_b", 2},
      {L"abc", 2, {kRight, kRight, kRight}, L"abc_", 3},
      // Nothing to move or erase at the ends; other keys change nothing.
      {L"abc", 0, {kBackspace, kLeft}, L"_abc", 0},
      {L"abc", -1, {kDelete, kRight, 65}, L"abc_", 3},
      // A position set from outside past the text goes to its end.
      {L"abc", 50, {}, L"abc_", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text) + " at " + std::to_string(c.caret));
    ql::TextSpotProp& p = edit(c.text, c.caret);
    for (int key : c.keys) press(key);
    EXPECT_EQ(language_text(), c.expected);
    EXPECT_EQ(p.caret_position(), c.expected_caret);
    EXPECT_TRUE(p.caret_inserted());
  }
}

TEST_F(TextSpotPropTest, TypedCharactersGoBeforeTheCaretAndLeavingTakesTheCaretOut) {
  ql::TextSpotProp& p = edit(L"ad", 1);
  widgets().KeyChar(L'b');
  widgets().KeyChar(L'c');
  // Backspace and Return act through their keys; Escape and Tab type nothing.
  for (wchar_t control : {8, 13, 27, 9}) widgets().KeyChar(control);
  // KeyChar delivers characters without key presses, so the 8 sent above erases nothing and the 13
  // adds no line break. From "a_d" only b and c have gone in.
  EXPECT_EQ(language_text(), L"abc_d");
  EXPECT_EQ(p.text_spot()->text(), L"abc_d") << "every step shows the text";
  hold(kCtrl, true);
  widgets().KeyChar(L'x');
  hold(kCtrl, false);
  EXPECT_EQ(language_text(), L"abc_d") << "nothing is typed while Ctrl is held";

  editor.leave();
  EXPECT_EQ(language_text(), L"abcd");
  // The position is forgotten together with the caret. Had it stayed at 3, entering again would
  // give "abc_d" instead of "abcd_".
  EXPECT_EQ(p.caret_position(), -1);
  EXPECT_FALSE(p.caret_inserted());
  editor.enter();
  EXPECT_EQ(language_text(), L"abcd_") << "a new session starts at the end";
}

TEST_F(TextSpotPropTest, CtrlVInsertsTheClipboardText) {
  ql::TextSpotProp& p = edit(L"ab", 1);
  // The clipboard is not part of the fixture, so it is emptied here in case something was put
  // there earlier.
  platform::window::headless::clear_clipboard();
  press_with(kCtrl, 'V');
  EXPECT_EQ(language_text(), L"a_b");
  EXPECT_FALSE(p.history().can_undo()) << "an empty clipboard records nothing";

  // The literal is split because a hex escape takes in every hex digit that follows: "\xAC1" would
  // be one escape, not a byte and the digit 1. The wide literals below are split for the same
  // reason.
  platform::window::headless::set_clipboard_text("x\xE2\x82\xAC" "1");  // UTF-8 of "x€1"
  press_with(kCtrl, 'V');
  EXPECT_EQ(language_text(), L"ax\x20AC" L"1_b");
  // The caret moves by characters, not bytes: the clipboard's five bytes become three characters,
  // so it goes from 1 to 4.
  EXPECT_EQ(p.caret_position(), 4);
  press_with(kCtrl, 'v');
  EXPECT_EQ(language_text(), L"ax\x20AC" L"1x\x20AC" L"1_b");
  press('V');
  EXPECT_EQ(language_text(), L"ax\x20AC" L"1x\x20AC" L"1_b") << "V alone pastes nothing";
}

TEST_F(TextSpotPropTest, CtrlZRestoresTheTextBeforeTheChangeAndCtrlShiftZGivesItAgain) {
  ql::TextSpotProp& p = edit(L"abc", 1);
  widgets().KeyChar(L'x');
  ASSERT_EQ(language_text(), L"ax_bc");
  press_with(kCtrl, 'Z');
  EXPECT_EQ(language_text(), L"abc_") << "the caret goes to the end";
  EXPECT_EQ(p.caret_position(), 3);

  hold(kCtrl, true);
  hold(kShift, true);
  press('Z');
  hold(kShift, false);
  hold(kCtrl, false);
  EXPECT_EQ(language_text(), L"abc_");

  // Two changes go back one at a time.
  press(kBackspace);
  // Backspace has made "ab_" of "abc_", and Return adds a real line break, not the two-character
  // escape. These are the two changes taken back below.
  press(kReturn);
  ASSERT_EQ(language_text(), L"ab\n_");
  press_with(kCtrl, 'z');
  EXPECT_EQ(language_text(), L"ab_");
  press_with(kCtrl, 'z');
  EXPECT_EQ(language_text(), L"abc_");
  // This undo uses up the entry recorded by the redo. The text stays the same, so it is can_undo()
  // turning false that shows the step was taken.
  press_with(kCtrl, 'z');
  EXPECT_EQ(language_text(), L"abc_") << "the redone text was undoable too";
  EXPECT_FALSE(p.history().can_undo());
  // An undo that restores something sends the caret to the end. Moving it to the start first makes
  // an undo with an empty history visible as one that leaves "_abc" alone.
  press(kHome);
  press_with(kCtrl, 'Z');
  EXPECT_EQ(language_text(), L"_abc") << "nothing left to undo";
}

TEST_F(TextSpotPropTest, TheCaretNeverOutlivesTheObject) {
  edit(L"abc", 1);
  // The object is destroyed in the middle of a session, while the document holds "a_bc". Its
  // destruction has to take the underscore out, as no later step would.
  prop.reset();
  EXPECT_EQ(language_text(), L"abc");

  // Set from outside past the text while it is in.
  ql::TextSpotProp& p = edit(L"abc");
  p.set_caret_position(50);
  press(kBackspace);
  EXPECT_EQ(language_text(), L"ab_");
  // The position is again past the end when the object goes, so taking the caret out must find it
  // at 2 in "ab_" and not at 50.
  p.set_caret_position(50);
  prop.reset();
  EXPECT_EQ(language_text(), L"ab");
}

TEST_F(TextSpotPropTest, AnotherPathTakesTheCaretAlong) {
  ql::TextSpotProp& p = edit(L"abc", 1);
  // Changing the path ends the typing on the old text. The caret is not put into the new one,
  // which is why the spot shows "second" without an underscore.
  p.set_text_path("root/shop/other");
  EXPECT_EQ(language_text(), L"abc");
  EXPECT_EQ(p.caret_position(), -1);
  EXPECT_FALSE(p.caret_inserted());
  EXPECT_EQ(p.text_spot()->text(), L"second");

  p.set_text_path_quiet(kPath);
  EXPECT_EQ(p.text_path(), kPath);
  EXPECT_EQ(p.text_spot()->text(), L"abc");
}

TEST_F(TextSpotPropTest, WithoutTheSwitchTextsAreNotTyped) {
  // This comes before edit(), so the session starts without a caret: the text has no underscore in
  // it, and neither Home nor the typed x reaches it.
  set_can_edit_text(false);
  edit(L"abc", 1);
  press(kHome);
  widgets().KeyChar(L'x');
  EXPECT_EQ(language_text(), L"abc");
}

TEST_F(TextSpotPropTest, AMissingPathIsWrittenEmpty) {
  EXPECT_EQ(make("root/shop/absent").text_spot()->text(), L"");
  EXPECT_TRUE(ql::skin().exist("root/shop/absent"));
  // The label element exists but has only the attribute hint. The missing tip is created with its
  // name, without the @, as its value.
  EXPECT_EQ(make("root/shop/label/@tip").text_spot()->text(), L"tip") << "an attribute takes its own name";
  EXPECT_EQ(ql::skin().text("root/shop/label/@tip"), L"tip");
  EXPECT_EQ(make("").text_spot()->text(), L"");
}

TEST_F(TextSpotPropTest, PropertiesGiveFontColourAndAlignments) {
  look(R"(font="font.caption" color="1; 2; 3" align="center")");
  ql::TextSpotProp& p = make();
  const std::shared_ptr<ql::TextSpot>& spot = p.text_spot();
  spot->set_dimensions({100, 40});
  EXPECT_EQ(spot->font(), caption_font);
  EXPECT_EQ(spot->color(), Loom::Color(1, 2, 3, 255));
  EXPECT_EQ(spot->text(), L"ab\ncd") << "the escape becomes a line break";
  // Where the first line is drawn.
  test_support::RecordingImage screen(200, 100, "screen");
  Loom::Graphics g(&screen);
  // Each recorded draw begins with "x,y" and a space, so cutting at the first space leaves the
  // position. The list is cleared first so that entry 0 belongs to this draw.
  auto first_line_at = [&] {
    caption_font->draws.clear();
    spot->draw(&g);
    return caption_font->draws.empty() ? "" : caption_font->draws[0].substr(0, caption_font->draws[0].find(' '));
  };
  EXPECT_EQ(first_line_at(), "40,9") << "centred: (100 - 20) / 2";

  qp::Properties* set = p.text_holder()->properties();
  set->property("align")->set_value("sideways");
  EXPECT_EQ(first_line_at(), "40,9") << "another word keeps the alignment";
  set->property("align")->set_value("right");
  // The first line, "ab", is 20 wide, so aligned right in 100 it starts at 100 - 20 = 80.
  EXPECT_EQ(first_line_at(), "80,9");
  set->property("font")->set_value("font.none");
  EXPECT_EQ(spot->font(), caption_font) << "a name without a font changes nothing";

  // The block alignments live with the rectangle.
  EXPECT_EQ(p.spot_holder()->properties()->property("rect_alignment_hor")->value(), "left");
  EXPECT_EQ(p.spot_holder()->properties()->property("rect_alignment_ver")->value(), "top");
  EXPECT_EQ(set->property("rect_alignment_hor"), nullptr);
}

TEST_F(TextSpotPropTest, TheEditorOffersChoicesForTheAlignmentsAndTheFont) {
  // The registry and the font selecter are both in place before make(), because the choices looked
  // up below are those of the object made here.
  ql::create_value_selecter_registry();
  auto fonts = qp::make_strings_container_selecter("font.caption", false, false, false);
  ql::TextSpotProp::set_font_value_selecter(fonts);
  make();
  // A name without a selecter, or with one that is not a list, gives an empty string, so a missing
  // registration fails the comparison instead of crashing.
  auto choices = [](const char* name) {
    auto* list = dynamic_cast<qp::StringListPropertyValueSelecter*>(ql::find_value_selecter("root/price", name));
    std::string joined;
    for (int i = 0; list && i < list->count(); ++i) joined += std::string(i ? ";" : "") + list->item(i);
    return joined;
  };
  EXPECT_EQ(choices("align"), "left;center;right");
  EXPECT_EQ(choices("rect_alignment_hor"), "left;center;right");
  EXPECT_EQ(choices("rect_alignment_ver"), "top;center;bottom");
  EXPECT_EQ(ql::find_value_selecter("root/price", "font"), fonts.get());
  ql::value_selecter_registry()->clear();
}

TEST_F(TextSpotPropTest, FontsAreResourcesFirstAndTheLastAnswerIsKept) {
  std::shared_ptr<ql::FontLoader> loader = ql::make_universal_font_loader();
  EXPECT_EQ(loader->load("font.caption"), caption_font);
  // The shelf now holds another font under the same name, so the next load tells a kept answer
  // from a new lookup.
  shelf.add_font("font.caption", std::make_shared<test_support::FixedFont>());
  EXPECT_EQ(loader->load("font.caption"), caption_font) << "the same name is not looked up again";
  // A failed load is kept as the last answer too and pushes out "font.caption", so the load after
  // it looks on the shelf again and finds the new font.
  EXPECT_EQ(loader->load("fonts/none.ttf"), nullptr);
  EXPECT_NE(loader->load("font.caption"), caption_font);
}

// Two characters every 0.1 s: after a quarter second four show, and the next two are half way in.
TEST_F(TextSpotPropTest, TheRevealShowsCharactersStepByStep) {
  ql::skin().set_value(kPath, L"abcdefghij");
  look(R"(font="font.caption" chars_per_time="2" time_appear="0.1")");
  ql::TextSpotProp& p = make();
  EXPECT_EQ(p.chars_per_time(), 2);
  EXPECT_FLOAT_EQ(p.time_appear(), 0.1f);
  p.text_spot()->set_dimensions({300, 20});

  p.restart_reveal();
  // 0.25 s holds two whole steps of 0.1 s, so 2 * 2 = 4 characters show. The 0.05 s left over is
  // half a step, hence the fraction 0.5.
  p.update_reveal(0.25f);
  EXPECT_EQ(p.shown_chars(), 4);
  EXPECT_FLOAT_EQ(p.reveal_fraction(), 0.5f);
  EXPECT_FALSE(p.reveal_finished());
  test_support::RecordingImage screen(400, 100, "screen");
  Loom::Graphics g(&screen);
  p.text_spot()->draw(&g);
  // The part fading in is a draw of its own: it starts after four characters of 10 pixels, at x
  // 40, with alpha 255 * 0.5 cut to 127.
  EXPECT_EQ(caption_font->draws, (std::vector<std::string>{"0,9 'abcd' 0,0,0,255 clip 0,0,301,21",
                                                            "40,9 'ef' 0,0,0,127 clip 0,0,301,21"}));
  // The time adds up to 0.55 s, which is five whole steps and so all ten characters.
  p.update_reveal(0.3f);
  EXPECT_TRUE(p.reveal_finished());

  // A new path starts over; a time of 0 switches it off.
  ql::skin().set_value("root/shop/other", L"other");
  p.set_text_path("root/shop/other");
  EXPECT_EQ(p.shown_chars(), 0);
  p.set_reveal(2, 0.0f);
  p.update_reveal(1.0f);
  EXPECT_EQ(p.shown_chars(), 0);
  // A negative time, or one too short to wait for (as "time_appear" may be edited by hand), has
  // the whole text at the first update.
  for (const float step : {-0.1f, 1e-10f}) {
    // With 1e-10 s, one sixtieth of a second holds about 170 million steps, and with -0.1 s the
    // division gives a negative count. Both must still end in a finished reveal.
    p.set_reveal(2, step);
    p.restart_reveal();
    EXPECT_FALSE(p.reveal_finished());
    p.update_reveal(1.0f / 60);
    EXPECT_TRUE(p.reveal_finished()) << step;
    // The comparison is "at least", since the number of shown characters may run past the length
    // of the text.
    EXPECT_GE(p.text_spot()->shown_chars(), int(p.text_spot()->text().size()));
  }
}

}  // namespace
}  // namespace control_test
