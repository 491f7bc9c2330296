// The quest screens over the fixture town of xml/quests: the dialog's pages, paging, OK and answer
// column told through the real quest engine to a recording receiver; the choice of sub-quests;
// the select-action popup; the journal over the game's quest manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "framework/media/sys_font.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/progress/quest_manager.h"
#include "game/screens/fh_basic_screen.h"
#include "game/screens/quest_dialog_screen.h"
#include "game/screens/quest_info_screen.h"
#include "game/screens/resource_manager.h"
#include "game/screens/select_action_screen.h"
#include "game/screens/select_quest_dialog_screen.h"
#include "game/support/game_skin_scope.h"
#include "game/support/screen_harness.h"
#include "platform/window/events.h"
#include "src/quern/loom/gui/image_buttons.h"
#include "src/quern/loom/gui/image_spot.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/gui/string_button.h"
#include "src/quern/loom/gui/string_push_button.h"
#include "src/quern/loom/gui/string_spot.h"
#include "src/quern/loom/gui/text_spot.h"
#include "src/quern/loom/gui/text_spot_prop.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/named_sounds.h"
#include "src/quern/loom/properties/property.h"
#include "tests/quern/loom/gui/fixed_font.h"
#include "tests/quern/loom/gui/resource_shelf.h"
#include "tests/quern/loom/quests/recording_quest_events.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
namespace qq = quern::loom::quests;
namespace scancode = platform::window::scancode;
namespace math = quern::math;
using Log = std::vector<std::string>;

// The screen the popups open over.
class TownStandIn : public fh::FHBasicScreen {
 public:
  TownStandIn() : FHBasicScreen("") {}
};

// Reading the nested dialog tells the player about the reward, which an answer of the parent's
// question asks for.
class Receiver : public quests_test::RecordingQuestEvents {
 public:
  // The base call comes first and writes the action to the log. Inserting "informed" then makes
  // the next check of that condition come out true, so a question asked again after "learned"
  // shows one more answer than before.
  void do_action(const qq::Action& action) override {
    RecordingQuestEvents::do_action(action);
    if (action.name == "learned") true_conditions.insert("informed");
  }
};

// Runs the quest screens against real quest data and a skin built from the scratch files. Three
// members record what a test looks at: quests holds the loaded town, receiver logs the actions and
// condition checks, and sounds lists the names of the sounds played. Derived fixtures change the
// skin through prepare_files() or add their own state after this SetUp().
class QuestScreensTest : public game_test::ScreenHarness {
 protected:
  void SetUp() override {
    game_test::ScreenHarness::SetUp();
    // The tests' roll is larger than the front end's, so a page and its answers fit on it.
    std::filesystem::copy_file("data/game/towns/quests/dialog_roll.png", "data/main_menu/dialog_roll.png",
                               std::filesystem::copy_options::overwrite_existing);
    // Kept as members as well as on the shelf, so a test can compare a control's font with the
    // very object registered here.
    answer_font = std::make_shared<Loom::SysFont>(&app(), "Arial", 16, 0, true, false, false);
    text_font = std::make_shared<Loom::SysFont>(&app(), "Arial", 15, 0, false, false, false);
    shelf_->add_font("root/font/answer", answer_font);
    shelf_->add_font("root/font/text", text_font);
    shelf_->add_font("root/quests/font", text_font);
    shelf_->add_font("root/button/normal/font", answer_font);
    // Both arrows need a picture for four states. Normal, active and selected share the arrow
    // itself; only disabled has a picture of its own, which is the same for both sides.
    for (const char* side : {"next", "prev"}) {
      const std::string id = std::string("root/quest_dialog/") + side;
      auto arrow = picture(std::string("data/game/towns/quests/") + side);
      for (const char* state : {"/normal", "/active", "/selected"}) shelf_->add_image(id + state, arrow);
      shelf_->add_image(id + "/disabled", picture("data/game/towns/quests/paging_disabled"));
    }
    // A virtual call from SetUp() reaches the override of a derived fixture, which the same call
    // from the constructor would not.
    prepare_files();
    // As the start-up gives it: popups are centred in it.
    ql::set_screen_size(app().mWidth, app().mHeight);
    shelf_->add_image("root/quest_info_screen/background", picture("data/game/towns/quests/journal"));
    // The scope is given a bare pointer to the shelf and does not own it, so the shelf has to live
    // longer than the scope; TearDown() resets them in that order.
    skins_ = std::make_unique<game_test::GameSkinScope>("xml/quests/skin.xml", "xml/quests/texts.xml",
                                                        "xml/quests/skin.xml", "xml/quests/lang_properties.xml",
                                                        shelf_.get());
    quests.load_xml("xml/quests/quests.xml");
    // The observer captures this fixture, so TearDown() has to take it away before the fixture is
    // destroyed. The name alone is kept; the other two arguments are ignored.
    ql::set_sound_play_observer([this](const std::string& name, bool, int) { sounds.push_back(name); });
    app().screen_system()->push(boost::make_shared<TownStandIn>());
    step(3);
  }

  // Undoes SetUp() from the outside in: first the observer that points to this fixture, then the
  // screens while their skin still exists, then the skin while its shelf still exists, and the
  // fonts after the shelf that shared them. The harness goes last, since the steps before it still
  // use app().
  void TearDown() override {
    ql::set_sound_play_observer({});
    screens_clear_();
    skins_.reset();
    shelf_.reset();
    answer_font.reset();
    text_font.reset();
    game_test::ScreenHarness::TearDown();
  }

  // Changes to the scratch copy of the fixture root before the skins read it.
  virtual void prepare_files() {}
  test_support::ResourceShelf& shelf() { return *shelf_; }

  // Goes through the resource manager's "quests" group. Tests compare a control's image with the
  // result of a second call, so they depend on the same path giving the same image object again.
  static std::shared_ptr<Loom::Image> picture(const std::string& path) {
    return fh::ResourceManager::instance()->get_image("quests", path);
  }
  // Takes the place of the font SetUp() registered under this id. Call it before opening a dialog,
  // so that the answers are measured with the new font.
  void use_answer_font(const std::shared_ptr<Loom::Font>& font) { shelf_->add_font("root/font/answer", font); }

  // Looks in the "harvest" quest alone, so a sub-quest used by these tests has to be part of that
  // quest in the fixture file.
  qq::SubQuest* sub_quest(const std::string& name) { return quests.find("harvest")->find_sub_quest(name); }

  // Pushes the dialog as a popup and runs 40 steps before handing it over. The returned pointer
  // keeps the screen alive after it leaves the stack, which is what lets a test ask is_attached()
  // or read its pages once it has closed.
  boost::shared_ptr<fh::QuestDialogScreen> open_dialog(const std::string& name) {
    auto screen = boost::make_shared<fh::QuestDialogScreen>(&app(), sub_quest(name), receiver);
    app().screen_system()->push_popup(screen);
    step(40);
    return screen;
  }

  // Counts since the last forget(), as that empties the list of sounds; a test that turns two
  // pages without forgetting sees 2.
  long turned_pages() const { return std::count(sounds.begin(), sounds.end(), "data/sounds/turn-page"); }
  // Only what the screen did from here on.
  void forget() {
    receiver.log.clear();
    sounds.clear();
  }

  // Gives the answers' texts in the order of the page's controls, leaving out controls that are
  // not push buttons.
  static std::vector<std::wstring> texts(const fh::QuestDialogScreen::DialogPage& page) {
    std::vector<std::wstring> out;
    for (const auto& control : page.buttons()) {
      if (auto* answer = dynamic_cast<ql::StringPushButton*>(control.get())) out.push_back(answer->text());
    }
    return out;
  }
  // Finds an answer by its exact text, filter included if the screen has one. A reference cannot
  // stand for "none", so a missing answer throws, and GoogleTest reports that as a failure of the
  // test.
  static ql::StringPushButton& answer(const fh::QuestDialogScreen::DialogPage& page, const std::wstring& text) {
    for (const auto& control : page.buttons()) {
      if (auto* button = dynamic_cast<ql::StringPushButton*>(control.get()); button && button->text() == text)
        return *button;
    }
    throw std::out_of_range("no such answer");
  }
  // Null unless the page has exactly one control and that control is a string button, so a
  // question with several answers has no OK. Being present does not mean being shown: a page
  // before the last entry has an OK that is not visible, so tests check both.
  static ql::StringButton* ok(const fh::QuestDialogScreen::DialogPage& page) {
    return page.buttons().size() == 1 ? dynamic_cast<ql::StringButton*>(page.buttons()[0].get()) : nullptr;
  }
  // Clicked the way the player does: through the display.
  void click_on(ql::Control& control) {
    // The absolute position is used because a click is given in window coordinates, and the middle
    // is hit: a 200 by 30 button at 300; 250 is clicked at 400; 265.
    const math::Point2<int> at = control.absolute_position();
    const math::Dimensions2<int> size = control.dimensions();
    click(at.x + size.width / 2, at.y + size.height / 2);
    step(3);
  }

  qq::QuestMap quests;
  Receiver receiver;
  Log sounds;
  std::shared_ptr<Loom::Font> answer_font;
  std::shared_ptr<Loom::Font> text_font;

 private:
  void screens_clear_() {
    app().screen_system()->clear();
    step();
  }

  // Made together with the fixture, so SetUp() can fill it at once. It is declared before skins_,
  // and members are destroyed in reverse order, so the skin scope goes first even if TearDown()
  // did not reset it.
  std::unique_ptr<test_support::ResourceShelf> shelf_ = std::make_unique<test_support::ResourceShelf>();
  std::unique_ptr<game_test::GameSkinScope> skins_;
};

// ---- the quest dialog

TEST_F(QuestScreensTest, AOneEntryDialogHidesPagingShowsOkAtOnceAndOkRunsTheSubQuestOnce) {
  auto screen = open_dialog("lonely");
  auto& page = screen->root_page();
  EXPECT_FALSE(page.next_button().is_visible());
  EXPECT_FALSE(page.prev_button().is_visible());
  // An ASSERT and not an EXPECT, since the following lines dereference the pointer.
  ASSERT_NE(ok(page), nullptr);
  EXPECT_TRUE(ok(page)->is_visible());
  EXPECT_EQ(ok(page)->text(), L"OK");
  EXPECT_EQ(page.text().text_spot()->text(), L"Just one word: water in the morning.");
  // Opening the dialog may have left entries in the log; after this the comparison below covers
  // the click alone.
  forget();
  click_on(*ok(page));
  step(5);
  EXPECT_EQ(receiver.log, Log{"action lonely_done"});
  EXPECT_FALSE(screen->is_attached());
  EXPECT_NE(top<TownStandIn>(), nullptr);
}

// The "greeting" dialog has two entries, the farmer's at index 0 and the mayor's at index 1, so a
// single click on next reaches the last one.
TEST_F(QuestScreensTest, PhrasesPageForwardAndBackWithTheTurnPageSoundAndOkOnlyOnTheLast) {
  auto screen = open_dialog("greeting");
  auto& page = screen->root_page();
  EXPECT_TRUE(page.next_button().is_visible());
  EXPECT_TRUE(page.next_button().is_enabled());
  EXPECT_FALSE(page.prev_button().is_enabled());
  ASSERT_NE(ok(page), nullptr);
  EXPECT_FALSE(ok(page)->is_visible());
  EXPECT_EQ(page.talker().image(), picture("data/game/towns/quests/talkers/farmer"));
  EXPECT_EQ(page.talker().dimensions(), (math::Dimensions2<int>(96, 96)));

  forget();
  click_on(page.next_button());
  EXPECT_EQ(turned_pages(), 1);
  EXPECT_EQ(page.index(), 1);
  EXPECT_EQ(page.talker().image(), picture("data/game/towns/quests/talkers/mayor"));
  EXPECT_FALSE(page.next_button().is_enabled());
  EXPECT_TRUE(page.prev_button().is_enabled());
  // Asked for again after the page has turned instead of keeping the earlier pointer, so the test
  // does not depend on the button outliving the turn.
  ASSERT_NE(ok(page), nullptr);
  EXPECT_TRUE(ok(page)->is_visible());
  step(10);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "quest_dialog_last_phrase"));

  click_on(page.prev_button());
  // The total since forget(): one turn forward and one back.
  EXPECT_EQ(turned_pages(), 2);
  EXPECT_EQ(page.index(), 0);
  EXPECT_FALSE(ok(page)->is_visible());
  // Paging runs no action and asks for no condition; only the end of the dialog would reach the
  // receiver.
  EXPECT_TRUE(receiver.log.empty());
  EXPECT_TRUE(screen->is_attached());
}

// Escape and Enter answer OK where the page shows it, once however often the key comes; a page
// whose OK waits for the last entry, and a question on the first page or a nested one (a one-answer
// question too), keep the dialog: the key neither picks an answer nor leaves without one.
TEST_F(QuestScreensTest, EscapeAndEnterPressTheOkShownAndNothingElse) {
  for (uint32_t code : {scancode::Escape, scancode::Return}) {
    SCOPED_TRACE(code);
    auto screen = open_dialog("lonely");
    forget();
    key(code);
    // The second press must find nothing left to answer: the log still has to hold a single
    // "lonely_done".
    key(code);
    step(5);
    EXPECT_EQ(receiver.log, Log{"action lonely_done"});
    EXPECT_FALSE(screen->is_attached());
    EXPECT_NE(top<TownStandIn>(), nullptr);
  }
  for (uint32_t code : {scancode::Escape, scancode::Return}) {
    SCOPED_TRACE(code);
    auto paging = open_dialog("greeting");
    forget();
    key(code);
    step(5);
    EXPECT_EQ(top<fh::QuestDialogScreen>(), paging);
    EXPECT_TRUE(receiver.log.empty());
    // The key left the dialog open, so it is taken off by hand, and the next one opens over the
    // town again.
    app().screen_system()->pop_top();
    step(3);

    auto asking = open_dialog("choice");
    // Entry 0 of "choice" is a phrase and entry 1 is the question, so one turn brings up the
    // answers.
    click_on(asking->root_page().next_button());
    forget();
    key(code);
    key(code);
    step(5);
    EXPECT_EQ(top<fh::QuestDialogScreen>(), asking);
    EXPECT_TRUE(receiver.log.empty());
    EXPECT_EQ(asking->root_page().child(), nullptr);
    click_on(answer(asking->root_page(), L"Tell me more first"));
    ASSERT_NE(asking->root_page().child(), nullptr);
    click_on(asking->root_page().child()->next_button());
    forget();
    key(code);
    step(5);
    EXPECT_EQ(top<fh::QuestDialogScreen>(), asking);
    EXPECT_TRUE(receiver.log.empty());
    app().screen_system()->pop_top();
    step(3);
  }
}

TEST_F(QuestScreensTest, AQuestionShowsOnlyItsActiveAnswersAskedOfTheReceiver) {
  auto screen = open_dialog("choice");
  auto& page = screen->root_page();
  forget();
  click_on(page.next_button());
  EXPECT_EQ(page.text().text_spot()->text(), L"Will you grow ten daisies for the fair?");
  EXPECT_EQ(texts(page), (std::vector<std::wstring>{L"Yes, gladly!", L"Tell me more first", L"Maybe later"}));
  // Turning to the question asks about its conditional answers once each. Neither condition holds
  // yet, so three answers remain; "informed" can become true later through the action "learned".
  EXPECT_EQ(receiver.log, (Log{"check informed", "check never"}));
  step(10);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "quest_dialog_question_three_answers"));
}

TEST_F(QuestScreensTest, OnTheRootPageAnAnswerWithoutADialogRunsItsActionsThenTheSubQuestsAndPops) {
  // The log lists the answer's own action before the sub-quest's closing one, and the comparison
  // is exact, so a changed order or a repeated action fails.
  struct Case {
    std::wstring answer;
    Log log;
  };
  // An answer whose dialog has no entries counts as one without a dialog.
  const Case cases[] = {{L"Yes, gladly!", {"action agreed", "action choice_done"}},
                        {L"Maybe later", {"action postponed", "action choice_done"}}};
  for (const Case& c : cases) {
    // Copying wide characters into a narrow string one by one works here because these answers are
    // plain ASCII.
    SCOPED_TRACE(std::string(c.answer.begin(), c.answer.end()));
    // Opened anew for each case, because an answer without a dialog closes the screen.
    auto screen = open_dialog("choice");
    click_on(screen->root_page().next_button());
    forget();
    click_on(answer(screen->root_page(), c.answer));
    step(5);
    EXPECT_EQ(receiver.log, c.log);
    EXPECT_FALSE(screen->is_attached());
    EXPECT_EQ(screen->root_page().child(), nullptr);
  }
}

TEST_F(QuestScreensTest, AChildPageReturnsToItsParentsQuestionRebuiltWithThePagingStillHidden) {
  auto screen = open_dialog("choice");
  auto& root = screen->root_page();
  click_on(root.next_button());
  ql::StringPushButton& more = answer(root, L"Tell me more first");
  forget();
  click_on(more);
  // The answer's own action runs although it leads to a nested dialog, but "choice_done" is
  // absent: the sub-quest has not ended yet.
  EXPECT_EQ(receiver.log, Log{"action curious"});
  // Going down into a nested page is not a page turn and makes no such sound.
  EXPECT_EQ(turned_pages(), 0);
  fh::QuestDialogScreen::DialogPage* child = root.child();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->parent(), &root);
  EXPECT_EQ(child->index(), 0);
  EXPECT_EQ(child->text().text_spot()->text(), L"The fair is on Sunday and the square looks bare.");
  // The parent is out of sight, its answers too; the child pages on its own.
  EXPECT_FALSE(root.next_button().is_visible());
  EXPECT_FALSE(root.prev_button().is_visible());
  EXPECT_FALSE(root.text().text_spot()->is_visible());
  EXPECT_FALSE(root.talker().is_visible());
  for (const auto& button : root.buttons()) EXPECT_FALSE(button->is_visible());
  EXPECT_TRUE(child->next_button().is_visible());
  ASSERT_NE(ok(*child), nullptr);
  EXPECT_FALSE(ok(*child)->is_visible());

  click_on(child->next_button());
  EXPECT_EQ(texts(*child), std::vector<std::wstring>{L"I see."});
  forget();
  click_on(answer(*child, L"I see."));
  step(5);
  // The order is the point. "learned" runs before the parent asks its conditions again, so
  // "informed" is already true when the answers are rebuilt, and the list grows from three to
  // four.
  EXPECT_EQ(receiver.log, (Log{"action learned", "check informed", "check never"}));
  EXPECT_TRUE(screen->is_attached());
  // The parent comes back to the question it was left at, not to its first phrase.
  EXPECT_EQ(root.index(), 1);
  EXPECT_EQ(texts(root), (std::vector<std::wstring>{L"Yes, gladly!", L"What is in it for me?", L"Tell me more first",
                                                    L"Maybe later"}));
  for (const auto& button : root.buttons()) EXPECT_TRUE(button->is_visible());
  EXPECT_TRUE(root.text().text_spot()->is_visible());
  EXPECT_TRUE(root.talker().is_visible());
  EXPECT_FALSE(root.next_button().is_visible());
  EXPECT_FALSE(root.prev_button().is_visible());
  // The child is still read after the return, so going back to the parent has to hide the nested
  // page without destroying it.
  EXPECT_FALSE(child->text().text_spot()->is_visible());
  EXPECT_FALSE(child->next_button().is_visible());

  // The answer that appeared works as any other on the root page.
  forget();
  click_on(answer(root, L"What is in it for me?"));
  step(5);
  // On the root page the same kind of answer ends the sub-quest, whereas on the nested page it
  // only led back to the parent.
  EXPECT_EQ(receiver.log, (Log{"action asked_reward", "action choice_done"}));
  EXPECT_FALSE(screen->is_attached());
}

TEST_F(QuestScreensTest, TheAnswerColumnEndsTwentyFiveBelowTheDownLinePerGapEachButtonCentred) {
  // Ten pixels a character and 40 pixels high, so the sizes below can be worked out by hand.
  auto font = std::make_shared<test_support::FixedFont>(10, 40, 30);
  use_answer_font(font);
  ql::LoomPropertyHolder layout("root/quest_dialog", false);
  // The property is created if the skin lacks it, and it is set before the dialog opens so that
  // the page is laid out from it.
  layout.find_or_add_property("buttons_down_line", "", nullptr)->set_value("400; 500");
  auto screen = open_dialog("choice");
  auto& page = screen->root_page();
  EXPECT_EQ(page.buttons_down_line(), (math::Point2<int>(400, 500)));
  click_on(page.next_button());
  ASSERT_EQ(page.buttons().size(), 3u);
  // Three buttons of 40 start at 500 - 3 * 40 = 380, and each next top is 40 + 25 = 65 lower: 380,
  // 445, 510. The last one ends at 550, which is the line at 500 plus 25 for each of the two gaps.
  const int tops[] = {380, 445, 510};
  for (size_t i = 0; i < 3; ++i) {
    const ql::Control& button = *page.buttons()[i];
    EXPECT_EQ(button.dimensions().height, 40);
    EXPECT_EQ(button.position().y, tops[i]);
    EXPECT_EQ(button.position().x + button.dimensions().width / 2, 400);
  }
  // "Tell me more first": 18 characters of 10 pixels.
  EXPECT_EQ(page.buttons()[1]->position().x, 310);
}

// The answers stand on the parchment: the data may give them a style of their own; without one
// they take the green buttons' style.
TEST_F(QuestScreensTest, TheAnswersTakeTheStyleTheLayoutNamesAndTheButtonsStyleWithoutOne) {
  use_answer_font(std::make_shared<test_support::FixedFont>(10, 40, 30));
  shelf().add_font("root/font/wide", std::make_shared<test_support::FixedFont>(20, 40, 30));
  // Opens a new dialog on each call, so a style set between two calls is picked up, and pops it
  // again without answering.
  const auto maybe_later_width = [&] {
    auto screen = open_dialog("choice");
    click_on(screen->root_page().next_button());
    const int width = answer(screen->root_page(), L"Maybe later").dimensions().width;
    app().screen_system()->pop_top();
    step(5);
    return width;
  };
  // "Maybe later" has 11 characters: 110 pixels in the buttons' font of 10 a character, and 220 in
  // the wide one of 20.
  EXPECT_EQ(maybe_later_width(), 110) << "the buttons' style";
  ql::LoomPropertyHolder answers("root/button_styles/parchment", false);
  answers.find_or_add_property("normal_font", "", nullptr)->set_value("root/font/wide");
  ql::LoomPropertyHolder layout("root/quest_dialog", false);
  layout.find_or_add_property("answer_style", "", nullptr)->set_value("root/button_styles/parchment");
  EXPECT_EQ(maybe_later_width(), 220) << "their own style";
}

// Every text of the dialog passes the screen's filter on its way to the player: the game's fills
// in the number of items held.
TEST_F(QuestScreensTest, TheTextsShowAsTheFilterGivesThem) {
  // Changes the loaded quest itself, so it has to happen before the dialog is made from it. Each
  // test loads its own quests, so the change stays here.
  qq::QuestDialogQuestion* question = sub_quest("choice")->dialog()->question(1);
  ASSERT_NE(question, nullptr);
  // The index counts hidden answers too: this one is at 4, yet it appears third on the page while
  // two conditions do not hold.
  question->answer(4)->set_text(L"Not yet: %have_daisy% of 10 daisies.");
  auto screen = boost::make_shared<fh::QuestDialogScreen>(&app(), sub_quest("choice"), receiver, [](const std::wstring& text) {
    std::wstring out = text;
    const std::wstring key = L"%have_daisy%";
    // Starting each search from the beginning still ends, because the "9" put in can never form
    // the key again.
    for (size_t at = out.find(key); at != std::wstring::npos; at = out.find(key)) out.replace(at, key.size(), L"9");
    // The brackets show how often a text was filtered: none would mean it was missed, and a
    // doubled pair that it was filtered twice.
    return L"[" + out + L"]";
  });
  app().screen_system()->push_popup(screen);
  step(40);
  auto& page = screen->root_page();
  EXPECT_EQ(page.text().text_spot()->text(), L"[Ah, the new farmer! I have a favour to ask.]");
  click_on(page.next_button());
  EXPECT_EQ(page.text().text_spot()->text(), L"[Will you grow ten daisies for the fair?]");
  EXPECT_EQ(texts(page), (std::vector<std::wstring>{L"[Yes, gladly!]", L"[Tell me more first]", L"[Not yet: 9 of 10 daisies.]"}));
}

TEST_F(QuestScreensTest, ASubQuestWithoutADialogOffersOnlyOkWhichEndsIt) {
  auto screen = open_dialog("silent");
  auto& page = screen->root_page();
  // With no entries there is no text or talker to show, but the page still offers OK; otherwise
  // the player could not leave, nor would the sub-quest's action run.
  EXPECT_EQ(page.dialog().size(), 0);
  ASSERT_NE(ok(page), nullptr);
  EXPECT_TRUE(ok(page)->is_visible());
  EXPECT_EQ(page.talker().image(), nullptr);
  click_on(*ok(page));
  step(5);
  EXPECT_EQ(receiver.log, Log{"action silent_done"});
  EXPECT_FALSE(screen->is_attached());
}

// ---- the choice of sub-quests

class SelectQuestTest : public QuestScreensTest {
 protected:
  // Offers two sub-quests, which with the return button makes three buttons: indexes 0 and 1
  // choose, and index 2 returns. The pointers come from sub_quest(), so a test can compare the
  // selection with another call to it.
  boost::shared_ptr<fh::SelectQuestDialogScreen> open_choice() {
    fh::QuestManager::SubQuestSet offered{sub_quest("greeting"), sub_quest("choice")};
    auto screen = boost::make_shared<fh::SelectQuestDialogScreen>(&app(), offered);
    app().screen_system()->push_popup(screen);
    step(40);
    return screen;
  }
};

// The column about the centre of the window's middle.
class SelectQuestLayoutTest : public SelectQuestTest {
 protected:
  void prepare_files() override {
    // Replaces the whole skin file, so only these settings are in force. The temporary stream is
    // closed at the end of the statement, so the file is complete before SetUp() makes the skin
    // from it.
    std::ofstream("xml/quests/skin.xml") << "<root><select_quest_screen buttons_styles=\"root/button_styles/normal\" "
                                            "align=\"center\"><center position=\"400; 300\"/>"
                                            "<return button_style=\"root/button_styles/normal\"/>"
                                            "</select_quest_screen></root>";
  }
};

TEST_F(SelectQuestLayoutTest, OneButtonPerSubQuestThenReturnTouchingEachOtherAboutTheCentre) {
  auto screen = open_choice();
  const auto& buttons = screen->buttons();
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_EQ(buttons[0]->name(), "root/select_quest_screen/answer1");
  EXPECT_EQ(buttons[0]->text(), L"Say hello");
  EXPECT_EQ(buttons[1]->name(), "root/select_quest_screen/answer2");
  EXPECT_EQ(buttons[1]->text(), L"Help the mayor");
  EXPECT_EQ(buttons[2]->name(), "root/select_quest_screen/return");
  EXPECT_EQ(buttons[2]->label_key(), "root/button/return/@label");
  EXPECT_EQ(buttons[0]->align_value(), "center");
  // The heights add up to 30 + 30 + 40 = 100, so the column starts 50 above the centre's 300, at
  // 250, and each button begins where the one before it ends: 280, then 310. Sideways, a width of
  // 200 about 400 starts at 300.
  const int tops[] = {250, 280, 310};
  const int heights[] = {30, 30, 40};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(buttons[i]->dimensions(), (math::Dimensions2<int>(200, heights[i])));
    EXPECT_EQ(buttons[i]->position(), (math::Point2<int>(300, tops[i])));
  }
}

TEST_F(SelectQuestTest, AButtonKeepsItsSubQuestAndReturnKeepsNoneEachClosingTheChoice) {
  auto screen = open_choice();
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "select_quest_two_sub_quests"));
  key(scancode::Escape);
  step(5);
  // Escape neither closes the choice nor selects anything; the player has to press a button.
  EXPECT_TRUE(screen->is_attached());
  EXPECT_EQ(screen->selected_sub_quest(), nullptr);
  click_on(*screen->buttons()[1]);
  step(5);
  EXPECT_EQ(screen->selected_sub_quest(), sub_quest("choice"));
  EXPECT_FALSE(screen->is_attached());

  auto again = open_choice();
  click_on(*again->buttons()[2]);
  step(5);
  // Null is also the value before any choice, so only together with the closed screen below does
  // it show that return was pressed.
  EXPECT_EQ(again->selected_sub_quest(), nullptr);
  EXPECT_FALSE(again->is_attached());
}

// ---- the select-action popup

TEST_F(QuestScreensTest, SelectActionButtonsRunTheirFunctionsAndEscapeCloses) {
  // Put on the shelf before the screen is made, as the skin of SetUp() has no such picture
  // registered.
  shelf().add_image("root/quest_actions/background", picture("data/game/towns/quests/actions_back"));
  fh::GameSession session(&app());
  auto screen = boost::make_shared<fh::SelectActionScreen>(session, "root/quest_actions");
  Log done;
  screen->add_action("root/quest_actions/sell", [&done] { done.push_back("sell"); });
  screen->add_action("root/quest_actions/rest", [&done] { done.push_back("rest"); });
  ASSERT_EQ(screen->actions().size(), 2u);
  ql::StringPushButton& sell = *screen->actions().front();
  ql::StringPushButton& rest = *screen->actions().back();
  EXPECT_EQ(sell.text(), L"Sell the harvest");
  EXPECT_EQ(rest.text(), L"Rest a while");
  // Centred on the skin's x.
  EXPECT_EQ(sell.position(), (math::Point2<int>(150 - sell.dimensions().width / 2, 30)));
  // The second button stands 40 below the first, in the order the actions were added.
  EXPECT_EQ(rest.position(), (math::Point2<int>(150 - rest.dimensions().width / 2, 70)));
  app().screen_system()->push_popup(screen);
  step(40);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "select_action_two_buttons"));
  click_on(rest);
  EXPECT_EQ(done, Log{"rest"});
  // Running an action does not close the popup by itself; here Escape does.
  EXPECT_TRUE(screen->is_attached());
  key(scancode::Escape);
  step(5);
  EXPECT_FALSE(screen->is_attached());
}

// ---- the journal

class QuestInfoTest : public QuestScreensTest {
 protected:
  // The base goes first because it loads the quests. The manager is built over them and the game,
  // and the update then lets the quests report to it, which leaves it with three enabled ones.
  void SetUp() override {
    QuestScreensTest::SetUp();
    game = std::make_unique<fh::Game>();
    manager = std::make_unique<fh::QuestManager>(nullptr, *game, quests);
    quests.update(*manager);
  }
  void TearDown() override {
    // The manager was given references to the game and the quests, so it goes before both.
    manager.reset();
    game.reset();
    QuestScreensTest::TearDown();
  }
  qq::Quest& quest(const std::string& name) { return *quests.find(name); }

  std::unique_ptr<fh::Game> game;
  std::unique_ptr<fh::QuestManager> manager;
};

TEST_F(QuestInfoTest, NoEnabledQuestWithADetailShowsNoLine) {
  // Makes sure the empty journal below comes from the missing details and not from a lack of
  // enabled quests.
  ASSERT_EQ(manager->enabled_quests().size(), 3u);
  fh::QuestInfoScreen screen(&app(), *manager);
  EXPECT_TRUE(screen.lines().empty());
}

// A saved game may name a quest the town's file no longer has.
TEST_F(QuestInfoTest, AnEnabledQuestTheFileNoLongerHasShowsNoLine) {
  qq::Quest gone(&quests, "gone");
  // Given a detail so that the lack of one cannot be the reason for its missing line.
  gone.set_detail(L"Lost");
  manager->on_quest_enabled(&gone);
  // A quest the file does have, to show that the unknown name is skipped and the rest of the list
  // still appears.
  quest("well").set_detail(L"Find water");
  fh::QuestInfoScreen screen(&app(), *manager);
  ASSERT_EQ(screen.lines().size(), 1u);
  EXPECT_EQ(screen.lines().front()->text(), L"Dig a well -> Find water");
}

TEST_F(QuestInfoTest, LinesStackWithoutGapsFinishedQuestsInBlue) {
  const std::list<std::string>& enabled = manager->enabled_quests();
  // The lines follow the order of the enabled quests, so "fence" has to come first for front() and
  // back() below to mean the right quests.
  ASSERT_EQ(enabled.front(), "fence");
  ASSERT_TRUE(std::find(enabled.begin(), enabled.end(), "harvest") != enabled.end());
  quest("fence").set_detail(L"Posts mended");
  // A status of 1 counts as finished here and turns the line blue; "harvest" keeps its status and
  // stays black.
  quest("fence").set_status(1);
  quest("harvest").set_detail(L"Water the meadow");
  auto screen = boost::make_shared<fh::QuestInfoScreen>(&app(), *manager);
  ASSERT_EQ(screen->lines().size(), 2u);
  const ql::StringSpot& done = *screen->lines().front();
  const ql::StringSpot& open = *screen->lines().back();
  EXPECT_EQ(done.text(), L"Mend the fence -> Posts mended");
  EXPECT_EQ(done.color(), Loom::Color(0, 0, 255));
  EXPECT_EQ(done.rectangle().left, 0);
  EXPECT_EQ(done.rectangle().top, 0);
  EXPECT_EQ(done.dimensions(), done.text_size());
  EXPECT_EQ(open.text(), L"Harvest help -> Water the meadow");
  EXPECT_EQ(open.color(), Loom::Color(0, 0, 0));
  // No gap: the second line's top is exactly the first line's height, as the first starts at 0.
  EXPECT_EQ(open.rectangle().top, done.dimensions().height);
  EXPECT_EQ(open.font(), text_font);

  app().screen_system()->push_popup(screen);
  step(40);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "quest_info_done_and_open"));
}

TEST_F(QuestInfoTest, EscapeAndEnterCloseTheJournal) {
  // No quest has a detail here, so the journal is empty, and both keys must close it all the same.
  for (uint32_t code : {scancode::Escape, scancode::Return}) {
    auto screen = boost::make_shared<fh::QuestInfoScreen>(&app(), *manager);
    app().screen_system()->push_popup(screen);
    step(40);
    key(code);
    step(5);
    EXPECT_FALSE(screen->is_attached()) << code;
  }
}

TEST_F(QuestInfoTest, WithoutItsFontTheJournalFailsWithTheSkinsError) {
  test_support::ResourceShelf bare;
  // The skin is global, so the one from SetUp() has to go before another is made over the shelf
  // without fonts.
  ql::delete_skin();
  ql::create_skin(&bare);
  try {
    fh::QuestInfoScreen screen(&app(), *manager);
    // Reached only if the constructor did not throw.
    ADD_FAILURE() << "made";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Font resource not found: root/quests/font"), std::string::npos) << e.what();
  }
  // Must happen before the local shelf goes out of scope, as the skin was made over it. A skin
  // over the full shelf is then put back, so that TearDown() finds one in place as after any other
  // test.
  ql::delete_skin();
  ql::create_skin(&shelf());
}

}  // namespace
