// The select user, new user and new-or-continue screens on the real game application, with a
// real game session and users list over scratch profiles: automatic login, the player list's
// order, deleting after a question, the name rules of a new player, typed non-ASCII names, the
// new-or-continue answers, and reviewed frames of the two player screens.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "game/farm/list_box_control.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/high_scores.h"
#include "game/progress/user.h"
#include "game/progress/users_list.h"
#include "game/screens/farm_screen_system.h"
#include "game/screens/global_map_screen.h"
#include "game/screens/new_or_continue_game_screen.h"
#include "game/screens/new_user_screen.h"
#include "game/screens/options.h"
#include "game/screens/select_user_screen.h"
#include "platform/window/events.h"
#include "platform/window/headless.h"
#include "platform/text.h"
#include "player_screens_fixture.h"
#include "src/quern/loom/gui/edit_box.h"
#include "src/quern/loom/gui/string_button.h"
#include "support/disk_trace.h"

namespace {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;
namespace sc = platform::window::scancode;
namespace pw = platform::window;

// A full-window screen the popups stand on, as the main menu does.
class Backdrop : public ql::BasicScreen {
 public:
  // The backdrop has no behaviour of its own. Tests recognise it by its type, on top of the stack
  // once the popups over it have closed.
  Backdrop() : BasicScreen("", new ql::ScreenControl("", this)) { control()->set_dimensions({800, 600}); }
};

// With the backdrop at the bottom, a stack of size 1 means that the popups have closed, and an
// empty stack that something popped once too often.
class PlayerScreens : public player_screens::PlayerScreensTest {
 protected:
  void SetUp() override {
    PlayerScreensTest::SetUp();
    // The step after the push lets the screen system carry it out before a test opens its first
    // popup.
    screens().push(boost::make_shared<Backdrop>());
    step();
  }

  // The screen is returned even when it closed itself during the two steps, as it does after an
  // automatic login. The shared pointer keeps it alive, so a test can still compare it with the
  // top of the stack.
  boost::shared_ptr<fh::SelectUserScreen> open_select_user(bool automatic_login) {
    auto screen = boost::make_shared<fh::SelectUserScreen>(session.get(), automatic_login);
    screens().push_popup(screen);
    step(2);
    return screen;
  }
  // Goes through the window's input instead of calling a handler, so a covered or misplaced button
  // makes the test fail. A control at (100, 50) of 40 by 20 pixels is clicked at (120, 60).
  void click_on(ql::Control& control) {
    const quern::math::Point2<int> at = control.absolute_position();
    const quern::math::Dimensions2<int> size = control.dimensions();
    click(at.x + size.width / 2, at.y + size.height / 2);
  }
  std::vector<std::wstring> lines(fh::ListBoxControl& list) {
    std::vector<std::wstring> out;
    for (int i = 0; i < list.line_count(); ++i) out.push_back(list.line(i));
    return out;
  }
  // Stands "(none)" in for a missing user, whose name could not be read; the login cases below use
  // the same text as an expected value.
  std::string current_user() { return session->has_user() ? session->user()->name() : "(none)"; }
};

TEST_F(PlayerScreens, WithNoPlayerTheNewUserScreenOpensAtOnceAndCancelLeavesAnEmptyList) {
  auto select = open_select_user(true);
  ASSERT_NE(top<fh::NewUserScreen>(), nullptr);
  key(sc::Escape);
  step();
  // Comparing with the pointer kept from the start shows that Escape uncovered the same select
  // screen and did not open a new one.
  EXPECT_EQ(top<fh::SelectUserScreen>(), select);
  EXPECT_EQ(select->list().line_count(), 0);
  EXPECT_FALSE(select->ok_button().is_enabled());
  EXPECT_FALSE(select->delete_button().is_enabled());
  EXPECT_FALSE(session->has_user());
}

TEST_F(PlayerScreens, AutomaticLoginTakesTheOnlyPlayerOrTheLastOneStillKnown) {
  struct Case {
    std::vector<std::string> players;
    std::string last;
    std::string logged_in;  // "(none)": the screen stays open with no line selected
  };
  // A single player is logged in whatever the last name is, even the unknown "bob". With several
  // players the last name decides, and when it matches none of them, as "gone" does, nobody is
  // logged in.
  const Case cases[] = {
      {{"ann"}, "", "ann"},
      {{"ann"}, "bob", "ann"},
      {{"ann", "bob", "carl"}, "bob", "bob"},
      {{"ann", "bob"}, "gone", "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged_in + " after " + c.last);
    // The old session goes before its folder is cleared and the new one is made after, so no
    // player of the previous case is still known to the users list.
    session.reset();
    clear_profiles();
    session = std::make_unique<fh::GameSession>(&app());
    for (const std::string& name : c.players) add_player(name);
    // The last name is stored without having to belong to a player, which is what the "bob" and
    // "gone" cases depend on.
    session->users().set_last_user(c.last);

    auto select = open_select_user(true);
    step();
    EXPECT_EQ(current_user(), c.logged_in);
    if (c.logged_in == "(none)") {
      EXPECT_EQ(top<fh::SelectUserScreen>(), select);
      EXPECT_EQ(select->list().selected_index(), -1);
      EXPECT_FALSE(select->ok_button().is_enabled());
      // Without a login the screen stays open, so the test has to pop it for the stack check at
      // the end of the pass.
      screens().pop_top();
      step();
    } else {
      EXPECT_EQ(top<Backdrop>() != nullptr, true) << "the screen closed itself";
      // The login itself records the player: in the second case the last name changes from "bob"
      // to "ann".
      EXPECT_EQ(session->users().last_user(), c.logged_in);
    }
    // An assertion that stops the test, because a leftover screen would make the following cases
    // fail for the wrong reason.
    ASSERT_EQ(stack().size(), 1u);
  }
}

TEST_F(PlayerScreens, NamesAreListedInByteOrderWithTheLastPlayerSelectedAndOkLogsIn) {
  for (const char* name : {"ann", "Bob", "carl"}) add_player(name);
  session->users().set_last_user("carl");
  auto select = open_select_user(false);
  // Capitals come before small letters in byte order: 'B' is 0x42 and 'a' is 0x61, so "Bob"
  // precedes "ann" and "carl" ends up at index 2.
  EXPECT_EQ(lines(select->list()), (std::vector<std::wstring>{L"Bob", L"ann", L"carl"}));
  EXPECT_EQ(select->list().selected_index(), 2);
  EXPECT_FALSE(session->has_user()) << "no login without the automatic one";

  select->list().set_selected_index(0);
  step();
  ASSERT_TRUE(select->ok_button().is_enabled());
  click_on(select->ok_button());
  step();
  EXPECT_EQ(current_user(), "Bob");
  EXPECT_EQ(session->users().last_user(), "Bob");
  // Logging in does more than set the user: the session has a game file for that player
  // afterwards.
  EXPECT_NE(session->game_file(), nullptr);
  EXPECT_EQ(stack().size(), 1u);
}

// Both ways of confirming lead to a login and a close. If both closes were carried out, the second
// would take the backdrop away and leave the stack empty.
TEST_F(PlayerScreens, ADoubleClickAndOkInOneFrameLogInOnce) {
  for (const char* name : {"ann", "bob"}) add_player(name);
  auto select = open_select_user(false);
  select->list().set_selected_index(1);
  step();
  // The double click's handler runs, then the OK click is handled in the same frame.
  select->list().on_item_double_clicked(1);
  click_on(select->ok_button());
  step(2);
  EXPECT_EQ(current_user(), "bob");
  ASSERT_EQ(stack().size(), 1u) << "one pop: the screen below stays";
  EXPECT_NE(top<Backdrop>(), nullptr);
}

TEST_F(PlayerScreens, DeletingAsksFirstNoKeepsEverythingAndYesRemovesThePlayersFolder) {
  for (const char* name : {"ann", "bob"}) add_player(name);
  // Taken before the deletion, because player_folder loads the player by name and that is no
  // longer possible once the record is gone.
  const std::string ann_folder = player_folder("ann");
  ASSERT_TRUE(std::filesystem::is_directory(ann_folder));
  auto select = open_select_user(false);
  select->list().set_selected_index(0);
  step();

  click_on(select->delete_button());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]->button_set, fh::kMessageYesNo);
  EXPECT_EQ(boxes[0]->text, L"Remove ann?");
  EXPECT_NE(top<player_screens::QuestionBox>(), nullptr);
  // A player made meanwhile shows that the list is not filled again after the answer.
  session->users().create_user("dora");
  // The key goes to the question box on top, whose on_escape answers No and pops it; the select
  // screen below must stay open.
  key(sc::Escape);
  step();
  EXPECT_EQ(top<fh::SelectUserScreen>(), select);
  // "dora" is known to the users list but not shown here: the answer No left the rows as they
  // were.
  EXPECT_EQ(lines(select->list()), (std::vector<std::wstring>{L"ann", L"bob"}));
  EXPECT_TRUE(std::filesystem::is_directory(ann_folder));
  EXPECT_EQ(session->users().names(), (std::set<std::string>{"ann", "bob", "dora"}));

  select->list().set_selected_index(0);
  step();
  click_on(select->delete_button());
  ASSERT_EQ(boxes.size(), 2u);
  boxes[1]->answer(fh::kMessageAnswerYes);
  step(2);
  // "dora" is still missing from the rows, so Yes took out the deleted player's row instead of
  // filling the list again.
  EXPECT_EQ(lines(select->list()), (std::vector<std::wstring>{L"bob"}));
  EXPECT_FALSE(std::filesystem::exists(ann_folder));
  EXPECT_EQ(session->users().names(), (std::set<std::string>{"bob", "dora"}));
  EXPECT_FALSE(session->has_user());

  // A folder that cannot be moved aside keeps its farmer, in the list too.
  const std::string bob_folder = player_folder("bob");
  {
    // The trace lives in its own block, so renames fail during this one deletion and work again
    // for the checks and the teardown.
    test_support::DiskTrace trace;
    // Matches on the last part of the path with its leading slash. The search for '/' works
    // because player_folder has turned the backslashes round.
    trace.fail_renames_of(bob_folder.substr(bob_folder.rfind('/')));
    select->list().set_selected_index(0);
    step();
    click_on(select->delete_button());
    ASSERT_EQ(boxes.size(), 3u);
    boxes[2]->answer(fh::kMessageAnswerYes);
    step(2);
  }
  // The row may go only after the folder has been moved aside. Were it removed first, the list
  // would hide a player who still exists on disk.
  EXPECT_EQ(lines(select->list()), (std::vector<std::wstring>{L"bob"}));
  EXPECT_TRUE(std::filesystem::is_directory(bob_folder));
  EXPECT_TRUE(session->users().names().count("bob"));
}

TEST_F(PlayerScreens, TheNewUserScreenAcceptsOnlyANameWithALetterThatNoPlayerHas) {
  add_player("Ann");
  auto screen = boost::make_shared<fh::NewUserScreen>(&screens(), session.get());
  screens().push_popup(screen);
  step(2);
  struct Case {
    std::wstring name;
    bool ok;
  };
  // Names are compared exactly: beside "Ann", a difference in case or two leading spaces makes a
  // new name. An empty name and one of spaces alone are refused.
  const Case cases[] = {
      {L"", false}, {L"   ", false}, {L"Ann", false}, {L"ann", true}, {L"ANN", true}, {L"  Ann", true},
  };
  for (const Case& c : cases) {
    // The button is read one step after the text changes, so the screen has had time to judge the
    // new name.
    screen->edit().set_text(c.name);
    step();
    EXPECT_EQ(screen->ok_button().is_enabled(), c.ok) << "\"" << platform::wide_to_utf8(c.name) << "\"";
  }

  screen->edit().set_text(L"   ");
  step();
  key(sc::Return);
  step();
  EXPECT_EQ(top<fh::NewUserScreen>(), screen) << "Enter does nothing while OK is disabled";
  EXPECT_EQ(session->users().names().size(), 1u);

  screen->edit().set_text(L"  Ann");
  step();
  key(sc::Return);
  step();
  EXPECT_EQ(stack().size(), 1u);
  EXPECT_EQ(current_user(), "  Ann") << "the spaces stay part of the name";
  EXPECT_EQ(session->users().names(), (std::set<std::string>{"  Ann", "Ann"}));
  EXPECT_TRUE(std::filesystem::is_directory(player_folder("  Ann")));
  int folders = 0;
  // The folders are counted because the set of names could not show a player made twice: equal
  // names fall together there. The parent of a player's folder is the profiles folder, and plain
  // files in it are skipped.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(player_folder("Ann")).parent_path()))
    folders += entry.is_directory() ? 1 : 0;
  EXPECT_EQ(folders, 2) << "Enter reaching the edit box and the screen makes one player";
}

TEST_F(PlayerScreens, TypingStopsAt180PixelsAndANonAsciiNameRoundTrips) {
  // With no players and automatic login on, the new user screen comes up by itself over the select
  // screen, so no button is clicked here.
  auto select = open_select_user(true);
  auto screen = top<fh::NewUserScreen>();
  ASSERT_NE(screen, nullptr);
  type("abcdefghijklmnopqrstuvwxyz");
  // The block font makes the limit exact: 22 letters take 176 pixels and 23 would take 184, so
  // typing stops after 'v', the 22nd letter.
  EXPECT_EQ(screen->edit().text(), L"abcdefghijklmnopqrstuv") << "22 cells of 8 pixels fit in 180, 23 do not";

  screen->edit().set_text(L"");
  type("\xD0\x81\xD0\xB6\xD0\xB8\xD0\xBA");  // a four-letter Cyrillic name
  step();
  click_on(screen->ok_button());
  // Several steps, because two screens close one after the other: first the name box, then the
  // select screen under it.
  step(3);
  EXPECT_EQ(stack().size(), 1u) << "the select user screen closes after the new player logged in";
  EXPECT_EQ(current_user(), "\xA8\xE6\xE8\xEA") << "stored as windows-1251 bytes";
  EXPECT_EQ(session->users().last_user(), "\xA8\xE6\xE8\xEA");

  // Logs the player out but leaves the last name in the users list, which is why the list opens
  // below with row 0 selected.
  session->set_user(nullptr);
  auto again = open_select_user(false);
  EXPECT_EQ(lines(again->list()), (std::vector<std::wstring>{L"\x0401\x0436\x0438\x043A"}));
  EXPECT_EQ(again->list().selected_index(), 0);
}

// A letter the code page lacks reaches the box as typed (never a '?' from the narrow message
// fetch) and is stored as the layer's escape for it: what the list shows is what was typed, and
// two such names stay two players.
TEST_F(PlayerScreens, TypedLettersBeyondTheCodePageAreKeptAndListedAsTyped) {
  struct Case {
    const char* typed;  // UTF-8, as the keyboard sends it
    std::wstring shown;
    std::string stored;
  };
  // The escape is the byte 0x98 and four hex digits of the letter's code, so U+00EB becomes 0x98
  // followed by "00EB". The literals are split after \x98 because a hex escape would otherwise
  // swallow the digits behind it. The first two names differ in their last letter alone and would
  // become one player if that letter were lost.
  const Case cases[] = {
      {"Zo\xC3\xAB", L"Zo\x00EB", "Zo\x98" "00EB"},
      {"Zo\xC3\xA9", L"Zo\x00E9", "Zo\x98" "00E9"},
      {"J\xC3\xBCrgen", L"J\x00FCrgen", "J\x98" "00FCrgen"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", L"\x65E5\x672C", "\x98" "65E5\x98" "672C"},
  };
  std::set<std::string> stored;
  for (const Case& c : cases) {
    session->set_user(nullptr);
    // Automatic login stays off: in the second pass it would log in the one player made so far and
    // close the screen before the new button could be clicked.
    auto select = open_select_user(false);
    click_on(select->new_button());
    step(2);
    auto screen = top<fh::NewUserScreen>();
    ASSERT_NE(screen, nullptr) << c.typed;
    type(c.typed);
    EXPECT_EQ(screen->edit().text(), c.shown) << c.typed;
    ASSERT_TRUE(screen->ok_button().is_enabled()) << c.typed << ": no earlier name is the same";
    click_on(screen->ok_button());
    step(3);
    EXPECT_EQ(current_user(), c.stored) << c.typed;
    stored.insert(c.stored);
  }
  EXPECT_EQ(session->users().names(), stored);

  session->set_user(nullptr);
  // A second list, built apart from the session's, has to get the names from disk, so this checks
  // the saved file and not what the session holds in memory.
  const fh::UsersList reread;
  EXPECT_EQ(reread.names(), stored) << "users.id holds the same bytes";
  auto again = open_select_user(false);
  // Sets are compared because this test is about the letters of the names; the order of the rows
  // is checked elsewhere.
  std::set<std::wstring> listed;
  for (const std::wstring& line : lines(again->list())) listed.insert(line);
  std::set<std::wstring> typed;
  for (const Case& c : cases) typed.insert(c.shown);
  EXPECT_EQ(listed, typed);
}

TEST_F(PlayerScreens, FramesOfThePlayerListAndTheNameBox) {
  for (const char* name : {"ann", "bob"}) add_player(name);
  session->users().set_last_user("bob");
  auto select = open_select_user(false);
  step(3);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "select_user_two_players"));

  click_on(select->new_button());
  // Beside the existing "ann" this spelling counts as a new name, so the reviewed frame shows the
  // OK button enabled.
  type("Ann");
  step(3);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "new_user_typed_name"));
}

// Builds the screen directly with its saved mode and a callback that records the answers, so these
// tests need neither a player nor a saved game.
class NewOrContinue : public PlayerScreens {
 protected:
  void SetUp() override {
    PlayerScreens::SetUp();
    screen = boost::make_shared<fh::NewOrContinueGameScreen>(
        &app(), fh::NewOrContinueGameScreen::saved, [this](fh::NewOrContinueGameScreen::Result result) {
          // The pop is queued before the answer: the screen is still on the stack.
          EXPECT_NE(top<fh::NewOrContinueGameScreen>(), nullptr);
          results.push_back(result);
        });
    screens().push_popup(screen);
    step(30);
  }
  // The fixture's own pointer is dropped first. Otherwise the screen would outlive the stack's
  // clearing and still be there when the base teardown takes the skin and its fonts away.
  void TearDown() override {
    screen.reset();
    PlayerScreens::TearDown();
  }

  // Kept by the fixture so that the same screen object can be pushed again after it has closed.
  boost::shared_ptr<fh::NewOrContinueGameScreen> screen;
  std::vector<fh::NewOrContinueGameScreen::Result> results;
};

TEST_F(NewOrContinue, ContinueReturnAndEscapeReportAtOnceAndClose) {
  struct Case {
    const char* action;
    fh::NewOrContinueGameScreen::Result result;
  };
  for (const Case c : {Case{"continue", fh::NewOrContinueGameScreen::continue_game},
                       Case{"return", fh::NewOrContinueGameScreen::cancel},
                       Case{"escape", fh::NewOrContinueGameScreen::cancel}}) {
    SCOPED_TRACE(c.action);
    results.clear();
    // The first pass uses the screen that SetUp pushed; later passes find just the backdrop and
    // push the closed screen again.
    if (stack().size() == 1) {
      screens().push_popup(screen);
      step(30);
    }
    // Made a std::string so that == compares the text; between two char pointers it would compare
    // addresses.
    const std::string action = c.action;
    if (action == "continue") click_on(screen->continue_button());
    if (action == "return") click_on(screen->return_button());
    if (action == "escape") key(sc::Escape);
    step();
    // Comparing the whole vector also catches a second report, which a look at the last result
    // would miss.
    EXPECT_EQ(results, std::vector<fh::NewOrContinueGameScreen::Result>{c.result});
    EXPECT_EQ(stack().size(), 1u);
  }
}

TEST_F(NewOrContinue, NoOrEscapeToTheQuestionKeepsTheScreenAndYesReportsANewGameOnce) {
  click_on(screen->new_game_button());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0]->text, L"Start afresh?");
  EXPECT_EQ(boxes[0]->button_set, fh::kMessageYesNo);
  boxes[0]->answer(fh::kMessageAnswerNo);
  step(2);
  EXPECT_EQ(top<fh::NewOrContinueGameScreen>(), screen);
  // The fixture's boxes vector still holds the box, so a null here means that the screen let go of
  // it, not that the box was destroyed.
  EXPECT_EQ(screen->confirmation(), nullptr) << "the box is dropped once it has gone";

  click_on(screen->new_game_button());
  ASSERT_EQ(boxes.size(), 2u);
  key(sc::Escape);
  step(2);
  EXPECT_EQ(top<fh::NewOrContinueGameScreen>(), screen) << "Escape answered the box, not this screen";
  EXPECT_TRUE(results.empty());

  click_on(screen->new_game_button());
  ASSERT_EQ(boxes.size(), 3u);
  boxes[2]->answer(fh::kMessageAnswerYes);
  EXPECT_TRUE(results.empty()) << "nothing happens while the box is on top";
  // Yes is only noted while the box is open. The screen reports the new game and closes in the
  // steps after the box has been popped.
  step(3);
  EXPECT_EQ(results, std::vector<fh::NewOrContinueGameScreen::Result>{fh::NewOrContinueGameScreen::new_game});
  EXPECT_EQ(stack().size(), 1u);
  // Opening the same object again shows that the earlier Yes is not remembered: the count of
  // results stays at 1.
  screens().push_popup(screen);
  step(3);
  EXPECT_EQ(results.size(), 1u) << "the next activation reports nothing more";
}

TEST_F(PlayerScreens, WithASavedGameTheSessionAsksOnThisScreenAndContinuesIt) {
  // This state is shared by the whole program and not owned by the session, so it is reset before
  // the test and again at its end.
  fh::CommonParam::reset_instance();
  // The continued game would open its map over the backdrop.
  fh::remove_global_map_screen_maker();
  add_player("ann");
  session->set_user(session->users().load_user("ann"));
  session->start("adventure", true);
  session->game()->add_money(25);
  // Read back after the 25 are added, so the check does not depend on how much money a new game
  // starts with.
  const int32_t money = session->game()->money();
  session->save();
  // Ends the running game after saving, so a game found later can only have come from the
  // session's answer to the question.
  session->end_game();
  ASSERT_EQ(session->game(), nullptr);

  session->new_or_continue("adventure");
  step(30);
  auto choice = top<fh::NewOrContinueGameScreen>();
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(session->game(), nullptr) << "nothing starts before the answer";
  click_on(choice->continue_button());
  step();
  ASSERT_NE(session->game(), nullptr);
  // The saved amount with its extra 25 tells the continued game from a freshly started one.
  EXPECT_EQ(session->game()->money(), money);
  EXPECT_EQ(top<Backdrop>() != nullptr, true);
  fh::HighScores::reset_tables();
  fh::CommonParam::reset_instance();
}

// With the game's own cursor pictures on, the name box still shows the text beam: the system's
// cursor comes back over it, since no picture of the game's stands for a text cursor.
TEST_F(PlayerScreens, OverTheNameBoxTheTextBeamShowsInPlaceOfTheGamesPicture) {
  // The option lives in the user configuration, which the later tests of this program read.
  const bool option_before = fh::custom_cursor_option();
  fh::set_custom_cursor_option(true);
  // Setting the option stores the choice; this call makes the running application act on it.
  app().apply_custom_cursor_option();
  auto screen = boost::make_shared<fh::NewUserScreen>(&screens(), session.get());
  screens().push_popup(screen);
  step(2);
  const POINT box = screen->edit().GetAbsolutePosition();
  move(box.x + screen->edit().mWidth / 2, box.y + screen->edit().mHeight / 2);
  step();
  EXPECT_EQ(app().GetCursorKind(), 3);
  EXPECT_TRUE(screens().system_cursor_shown());

  // Thirty pixels above the box's top edge at the same x, so leaving the box is the one thing that
  // changes.
  move(box.x + screen->edit().mWidth / 2, box.y - 30);
  step();
  EXPECT_NE(app().GetCursorKind(), 3);
  EXPECT_FALSE(screens().system_cursor_shown()) << "the game's picture again off the box";
  // The pictures are switched off in the application first; the stored option then gets its
  // earlier value back without being applied.
  fh::set_custom_cursor_option(false);
  app().apply_custom_cursor_option();
  fh::set_custom_cursor_option(option_before);
}

}  // namespace
