// The modal question box: which buttons it shows, which answer each key and button gives, that
// the answer is heard while the box is still on top, and its picture and fade-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

#include <boost/make_shared.hpp>

#include "framework/media/image.h"
#include "front_end_screen_test.h"
#include "game/screens/message_screen.h"
#include "game/screens/resource_manager.h"
#include "platform/window/events.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_button.h"

namespace {

namespace fh = quern::fern_hollow;
namespace scancode = platform::window::scancode;
using Box = fh::MessageScreen;

// The screen the boxes are asked over; with the stack empty the program would end.
class AskingScreen : public fh::FHBasicScreen {
 public:
  AskingScreen() : FHBasicScreen("") {}
};

// Fixture for tests that ask questions over another screen. Boxes come from make_box(), which only
// constructs them, so tests that read buttons, texts or sizes never touch the screen stack. Tests
// that need a live box pass it on to push() or push_popup().
class MessageScreenTest : public game_test::FrontEndScreenTest {
 protected:
  // The base SetUp runs first because the lines after it already use app() and its screen stack.
  // The asking screen pushed here stays underneath when a box closes.
  void SetUp() override {
    game_test::FrontEndScreenTest::SetUp();
    app().screen_system()->push(boost::make_shared<AskingScreen>());
    step(3);
  }
  // The button set is a plain int, so a test can also pass a number that names no set. Passing {}
  // for on_answer gives an empty function.
  boost::shared_ptr<Box> make_box(int button_set, Box::OnAnswer on_answer) {
    return boost::make_shared<Box>(&app(), button_set, L"Plant the seeds?", on_answer);
  }
  // Puts the box on top and runs 40 steps before input is sent. The final check makes sure that
  // keys sent afterwards meet this box and not the screen below it.
  void push(const boost::shared_ptr<Box>& box) {
    app().screen_system()->push_popup(box);
    step(40);
    ASSERT_EQ(top<Box>(), box);
  }
};

// The boxes are never pushed: visibility and labels must already be right when the constructor
// returns.
TEST_F(MessageScreenTest, EachButtonSetShowsItsButtonsWithTheirLabels) {
  auto ok_box = make_box(Box::ok_only, {});
  EXPECT_TRUE(ok_box->ok_button().is_visible());
  EXPECT_FALSE(ok_box->yes_button().is_visible());
  EXPECT_FALSE(ok_box->no_button().is_visible());
  auto question = make_box(Box::yes_no, {});
  EXPECT_FALSE(question->ok_button().is_visible());
  EXPECT_TRUE(question->yes_button().is_visible());
  EXPECT_TRUE(question->no_button().is_visible());
  // A label is set even on a button that the set hides, as the hidden OK button of the yes/no box
  // shows.
  EXPECT_EQ(question->ok_button().text(), L"OK");
  EXPECT_EQ(question->yes_button().text(), L"Yes");
  EXPECT_EQ(question->no_button().text(), L"No");
  auto three = make_box(Box::yes_no_back, {});
  EXPECT_FALSE(three->ok_button().is_visible());
  for (quern::loom::StringButton* button : {&three->yes_button(), &three->no_button(), &three->back_button()})
    EXPECT_TRUE(button->is_visible());
  EXPECT_EQ(three->back_button().text(), L"Back");
  // The sets named for what their buttons do.
  auto failed = make_box(Box::try_again_ok, {});
  EXPECT_FALSE(failed->ok_button().is_visible());
  // These sets reuse the yes and no buttons under other labels. Here "OK" is the text of the no
  // button, while the real ok button stays hidden, so choosing "OK" is answered with Box::no.
  EXPECT_EQ(failed->yes_button().text(), L"Try again");
  EXPECT_EQ(failed->no_button().text(), L"OK");
  EXPECT_FALSE(failed->back_button().is_visible());
  auto unsaved = make_box(Box::try_again_dont_save_back, {});
  EXPECT_EQ(unsaved->yes_button().text(), L"Try again");
  EXPECT_EQ(unsaved->no_button().text(), L"Don't save");
  EXPECT_TRUE(unsaved->back_button().is_visible());
}

TEST_F(MessageScreenTest, TheBoxsTextIsItsOwnAndLeavesTheLanguageTextsAlone) {
  auto box = make_box(Box::ok_only, {});
  EXPECT_EQ(box->text(), L"Plant the seeds?");
  // Checked after construction, since building the box is what must leave the skin without a
  // "common" entry.
  EXPECT_FALSE(quern::loom::skin().exist("common")) << "no empty text written for the box";
}

TEST_F(MessageScreenTest, AnswersOfTheKeysAndButtonsAreHeardOnTopThenTheBoxCloses) {
  enum Input { ok_button, yes_button, no_button, back_button, enter, escape };
  struct Case {
    int button_set;
    Input input;
    Box::ButtonType answer;
  };
  // Enter gives yes wherever there is a yes button, otherwise ok. Escape gives the most cautious
  // answer the set has: back if present, then no, then ok. For try_again_ok that is Box::no, the
  // button labelled "OK".
  const Case cases[] = {
      {Box::ok_only, ok_button, Box::ok},   {Box::ok_only, enter, Box::ok},      {Box::ok_only, escape, Box::ok},
      {Box::yes_no, yes_button, Box::yes},  {Box::yes_no, no_button, Box::no},   {Box::yes_no, enter, Box::yes},
      {Box::yes_no, escape, Box::no},       {Box::yes_no_back, yes_button, Box::yes},
      {Box::yes_no_back, no_button, Box::no}, {Box::yes_no_back, back_button, Box::back},
      {Box::yes_no_back, enter, Box::yes},  {Box::yes_no_back, escape, Box::back},
      {Box::try_again_ok, enter, Box::yes}, {Box::try_again_ok, escape, Box::no},
      {Box::try_again_dont_save_back, no_button, Box::no}, {Box::try_again_dont_save_back, escape, Box::back},
  };
  for (const Case& c : cases) {
    // The input is printed as its enum number, so "input 4" in a failure means enter and "input 5"
    // means escape.
    SCOPED_TRACE(testing::Message() << "set " << c.button_set << ", input " << c.input);
    std::vector<Box::ButtonType> answers;
    bool on_top_when_heard = false;
    // Declared before it is assigned because the lambda compares against it when the answer
    // arrives. Capturing by reference also keeps the callback from owning the box that holds it.
    boost::shared_ptr<Box> box;
    box = make_box(c.button_set, [&](Box::ButtonType answer) {
      answers.push_back(answer);
      on_top_when_heard = top<Box>() == box;
    });
    push(box);
    switch (c.input) {
      case ok_button: box->ok_button().set_selected(true); break;
      case yes_button: box->yes_button().set_selected(true); break;
      case no_button: box->no_button().set_selected(true); break;
      case back_button: box->back_button().set_selected(true); break;
      case enter: key(scancode::Return); break;
      case escape: key(scancode::Escape); break;
    }
    step(5);
    // Exactly one answer is required, so both a lost and a doubled one fail. It must be an ASSERT
    // because answers[0] is read next.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], c.answer);
    EXPECT_TRUE(on_top_when_heard);
    // By now the box must be gone, although the callback still saw it on top: the answer comes
    // first, the closing after it.
    EXPECT_NE(top<Box>(), box);
    EXPECT_FALSE(box->is_attached());
  }
}

TEST_F(MessageScreenTest, AnEmptyAnswerFunctionOnlyCloses) {
  auto box = make_box(Box::ok_only, {});
  push(box);
  key(scancode::Return);
  step(5);
  EXPECT_FALSE(box->is_attached());
}

// Uses try and catch instead of EXPECT_THROW so that the message can be compared as well as the
// type. An exception of another type is not caught here and fails the test.
TEST_F(MessageScreenTest, AnUnknownButtonSetIsAStandardError) {
  try {
    make_box(5, {});
    ADD_FAILURE() << "made";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "unknown button set type");
  }
}

TEST_F(MessageScreenTest, TheDialogPictureSizesTheBox) {
  auto box = make_box(Box::ok_only, {});
  auto dialog = fh::ResourceManager::instance()->get_image("common", "data/main_menu/dialog_roll");
  // Without this stop, a missing picture would let the next comparison pass with null on both
  // sides.
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(box->control()->background_image(), dialog);
  EXPECT_EQ(box->control_dimensions().width, 320);
  EXPECT_EQ(box->control_dimensions().height, 180);
}

TEST_F(MessageScreenTest, WithoutTheDialogPictureTheBoxKeepsItsSkinSize) {
  // The picture has to be gone before the box is built, because the size and background are read
  // straight after construction.
  std::filesystem::remove("data/main_menu/dialog_roll.png");
  auto box = make_box(Box::ok_only, {});
  // A bare screen built from the same skin path supplies the expected size, so the test holds no
  // skin numbers of its own.
  fh::FHBasicScreen plain("root/message_screen");
  EXPECT_EQ(box->control()->background_image(), nullptr);
  EXPECT_EQ(box->control_dimensions().width, plain.control_dimensions().width);
  EXPECT_EQ(box->control_dimensions().height, plain.control_dimensions().height);
}

TEST_F(MessageScreenTest, TheBoxFadesInCentredOverTheScreenBelow) {
  auto box = make_box(Box::yes_no, {});
  app().screen_system()->push_popup(box);
  // The stored picture is compared with the state after these 40 steps, so another count may show
  // a different image.
  step(40);
  const auto position = box->control()->absolute_position();
  // The 320 by 180 size is that of the dialog picture. In an 800 by 600 window the box would start
  // at x 240 and y 210.
  EXPECT_EQ(position.x, (app().mWidth - 320) / 2);
  EXPECT_EQ(position.y, (app().mHeight - 180) / 2);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "message_box_yes_no"));
  key(scancode::Escape);
  step(3);
  EXPECT_FALSE(box->is_attached());
}

}  // namespace
