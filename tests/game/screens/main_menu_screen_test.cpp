// The main menu over the real game session and scratch profiles: the player check at each
// activation, the change-user label, the end of a game left through its menu, the change of
// player, the exit, and the background that lives only while the menu can be seen.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "framework/media/font.h"
#include "framework/media/image.h"
#include "front_end_screen_test.h"
#include "game/progress/profile_bytes.h"
#include "game/progress/common_param.h"
#include "game/progress/game.h"
#include "game/progress/game_file.h"
#include "game/progress/game_session.h"
#include "game/progress/unsaved_play.h"
#include "game/progress/high_scores.h"
#include "game/progress/player_notices.h"
#include "game/progress/profile_files.h"
#include "game/progress/user.h"
#include "game/progress/users_list.h"
#include "game/screens/fh_basic_screen.h"
#include "game/screens/main_menu_screen.h"
#include "game/screens/message_screen.h"
#include "game/screens/paths.h"
#include "game/screens/screen_makers.h"
#include "platform/include/platform/message_box.h"
#include "platform/window/headless.h"
#include "q/text.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/statics.h"
#include "src/quern/loom/gui/string_button.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
namespace fh = quern::fern_hollow;

std::string forward_slashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// Stands in for the user selection: a popup that notes how it was asked for.
class PickerScreen : public fh::FHBasicScreen {
 public:
  explicit PickerScreen(bool automatic_login) : FHBasicScreen(""), automatic_login(automatic_login) {}
  bool automatic_login;
};

// A full screen over the menu.
class CoverScreen : public fh::FHBasicScreen {
 public:
  CoverScreen() : FHBasicScreen("") {}
};

// A screen that pops itself when its work is done, like a loading screen.
class LeavingScreen : public fh::FHBasicScreen {
 public:
  LeavingScreen() : FHBasicScreen("") {}
  bool leaves_by_itself() const override { return true; }
};

class MainMenuScreenTest : public game_test::FrontEndScreenTest {
 protected:
  void SetUp() override {
    game_test::FrontEndScreenTest::SetUp();
    fh::CommonParam::reset_instance();
    fh::set_publisher_folder("MainMenuScreenTest");
    fh::reset_game_paths();
    clear_profiles();
    fh::select_user_screen_maker().install([this](fh::GameSession& session, bool automatic_login) {
      EXPECT_EQ(&session, session_.get());
      pickers_.push_back(boost::make_shared<PickerScreen>(automatic_login));
      return pickers_.back();
    });
    fh::global_map_screen_maker().install(
        [](fh::GameSession&) { return boost::make_shared<quern::screens::Screen>(); });
    session_ = std::make_unique<fh::GameSession>(&app());
  }
  void TearDown() override {
    fh::release_main_menu();
    pickers_.clear();
    session_.reset();
    fh::select_user_screen_maker().remove();
    fh::global_map_screen_maker().remove();
    fh::HighScores::reset_tables();
    fh::GameSession::reset_language_id();
    fh::CommonParam::reset_instance();
    clear_profiles();
    game_test::FrontEndScreenTest::TearDown();
  }
  std::shared_ptr<fh::User> log_in(const std::string& name) {
    std::shared_ptr<fh::User> user = session_->users().create_user(name);
    session_->set_user(user);
    return user;
  }
  // Ann's game, saved once, then a save that failed (something stands where its new file goes);
  // the saved game's path.
  std::string play_a_game_whose_next_save_fails() {
    log_in("Ann");
    session_->start("adventure", true);
    session_->save();
    const std::string saved = forward_slashes(session_->game_file()->path("adventure"));
    std::filesystem::create_directories(saved + ".tmp");
    session_->save();
    return saved;
  }
  // The current farmer's new game, richer by 105 coins, ended while something stands where its
  // file goes: the game's path and its money.
  std::pair<std::string, int32_t> play_a_new_game_that_cannot_be_saved() {
    session_->start("adventure", true);
    session_->game()->add_money(105);
    const int32_t money = session_->game()->money();
    const std::string game = forward_slashes(session_->game_file()->path("adventure"));
    std::filesystem::create_directories(game + ".tmp");
    session_->end_game();
    return {game, money};
  }
  // Ends the run, Cancel answering every box: how many asked to try a save again.
  int boxes_asking_to_retry_at_the_end() {
    int asked = 0;
    platform::set_message_box_backend([&asked](const platform::MessageBoxRequest& request) {
      if ((request.type & MB_TYPEMASK) == MB_RETRYCANCEL) ++asked;
      return IDCANCEL;
    });
    session_.reset();
    platform::set_message_box_backend(nullptr);
    return asked;
  }
  boost::shared_ptr<fh::MainMenuScreen> show_menu() {
    fh::show_main_menu(*session_);
    step(3);
    return fh::main_menu();
  }

  std::unique_ptr<fh::GameSession> session_;
  std::vector<boost::shared_ptr<PickerScreen>> pickers_;
};

TEST_F(MainMenuScreenTest, TheButtonsAndTheLogoAreBuiltFromTheSkin) {
  log_in("Ann");
  auto menu = show_menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(top<fh::MainMenuScreen>(), menu);
  EXPECT_EQ(menu->adventure_button().text(), L"Adventure");
  EXPECT_EQ(menu->options_button().text(), L"Options");
  EXPECT_EQ(menu->highscores_button().text(), L"High scores");
  EXPECT_EQ(menu->exit_button().text(), L"Exit");
  EXPECT_EQ(menu->version_button().text(), L"1.028");
  EXPECT_EQ(menu->logo().dimensions().width, 240);
  EXPECT_EQ(menu->logo().dimensions().height, 80);
  EXPECT_EQ(menu->control_dimensions().width, app().mWidth);
  EXPECT_EQ(menu->control_dimensions().height, app().mHeight);
}

TEST_F(MainMenuScreenTest, WithAPlayerTheChangeUserLabelGreetsThemOnTwoLines) {
  log_in("Ann");
  auto menu = show_menu();
  EXPECT_TRUE(pickers_.empty());
  EXPECT_TRUE(menu->change_user_button().is_visible());
  EXPECT_EQ(menu->change_user_button().text(), L"Welcome, Ann!\nNot Ann? Click here");
  step(5);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "main_menu_fixture"));
}

// Eight pixels a character: a change-of-farmer button 230 wide takes 25 of them on a line once
// the plank's rounded ends are left clear.
class LabelWidthFont : public Loom::Font {
 public:
  LabelWidthFont() {
    mHeight = 14;
    mAscent = 11;
  }
  int StringWidth(const std::wstring& text) override { return 8 * static_cast<int>(text.size()); }
  void DrawString(Loom::Graphics*, int, int, const std::wstring&, const Loom::Color&, const Loom::Rect&) override {}
  Loom::Font* Clone() override { return new LabelWidthFont(*this); }
};

// A name too wide for a line is cut short with "..." in both lines alike, before a space, so
// the label keeps its two lines; a name that just fits stays whole.
TEST_F(MainMenuScreenTest, ANameTooWideForTheChangeUserLabelIsCutShortInBothLines) {
  const struct {
    const char* name;
    const wchar_t* label;
  } cases[] = {
      {"Annie Bellweather", L"Welcome, Annie...!\nNot Annie...? Click here"},
      {"Bartholomew", L"Welcome, Bartho...!\nNot Bartho...? Click here"},
      {"Anneliese", L"Welcome, Anneliese!\nNot Anneliese? Click here"},
  };
  log_in("Ann");
  auto menu = show_menu();
  menu->change_user_button().set_normal_font(std::make_shared<LabelWidthFont>());
  menu->change_user_button().set_dimensions({230, 40});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_in(c.name);
    // The label is made as the menu comes back on top.
    auto cover = boost::make_shared<CoverScreen>();
    app().screen_system()->push(cover);
    step(3);
    cover->pop();
    step(3);
    EXPECT_EQ(menu->change_user_button().text(), c.label);
  }
}

// A still screen is drawn every update, but the window gets only the frames that differ.
TEST_F(MainMenuScreenTest, AStillMenuIsPresentedOnceOverManyUpdates) {
  log_in("Ann");
  show_menu();
  step();
  const uint64_t presented = platform::window::headless::frames_presented();
  const int draws = app().mDrawCount;
  step(120);
  EXPECT_GE(app().mDrawCount - draws, 100);
  EXPECT_EQ(platform::window::headless::frames_presented(), presented);
  EXPECT_TRUE(frame_matches(FH_SCREENS_GOLDENS, "main_menu_fixture"));
}

TEST_F(MainMenuScreenTest, WithoutAPlayerTheUserSelectionComesFirstWithAutomaticLogin) {
  auto menu = show_menu();
  ASSERT_EQ(pickers_.size(), 1u);
  EXPECT_TRUE(pickers_[0]->automatic_login);
  EXPECT_EQ(top<PickerScreen>(), pickers_[0]);
  EXPECT_TRUE(pickers_[0]->is_popup());
  EXPECT_FALSE(menu->change_user_button().is_visible());
  EXPECT_EQ(menu->select_user_screen(), pickers_[0]);

  // The selection closes with a player chosen: the menu greets them and forgets the selection.
  session_->set_user(session_->users().create_user("Bo"));
  pickers_[0]->pop();
  step(3);
  EXPECT_EQ(menu->select_user_screen(), nullptr);
  EXPECT_EQ(pickers_.size(), 1u);
  EXPECT_EQ(menu->change_user_button().text(), L"Welcome, Bo!\nNot Bo? Click here");
}

TEST_F(MainMenuScreenTest, AGameLeftThroughItsMenuIsSavedAndEndedOnce) {
  log_in("Ann");
  session_->start("adventure", true);
  ASSERT_NE(session_->game(), nullptr);
  const std::string saved = forward_slashes(session_->game_file()->path("adventure"));
  fs::remove(saved);
  session_->set_leave_game_requested(true);
  show_menu();
  EXPECT_FALSE(session_->leave_game_requested());
  EXPECT_EQ(session_->game(), nullptr);
  EXPECT_TRUE(fs::exists(saved));

  // Another activation finds no request and ends nothing more.
  fs::remove(saved);
  auto cover = boost::make_shared<CoverScreen>();
  app().screen_system()->push(cover);
  step(3);
  cover->pop();
  step(3);
  EXPECT_FALSE(fs::exists(saved));
}

TEST_F(MainMenuScreenTest, ChangeUserSavesThePlayerAndOpensTheSelectionWithoutAutomaticLogin) {
  std::shared_ptr<fh::User> ann = log_in("Ann");
  auto menu = show_menu();
  const std::string user_file = forward_slashes(fh::profiles_folder() + "/" + ann->folder() + "/user.dat");
  fs::remove(user_file);
  menu->change_user_button().set_selected(true);
  step(3);
  EXPECT_TRUE(fs::exists(user_file));
  EXPECT_FALSE(session_->has_user());
  ASSERT_EQ(pickers_.size(), 1u);
  EXPECT_FALSE(pickers_[0]->automatic_login);
  EXPECT_EQ(top<PickerScreen>(), pickers_[0]);
}

TEST_F(MainMenuScreenTest, ExitPopsTheMenuAndTheProgramEnds) {
  log_in("Ann");
  auto menu = show_menu();
  EXPECT_FALSE(app().should_quit());
  menu->exit_button().set_selected(true);
  step(2);
  EXPECT_TRUE(stack().empty());
  EXPECT_TRUE(app().should_quit());
}

TEST_F(MainMenuScreenTest, TheBackgroundLivesOnlyWhileTheMenuIsSeen) {
  log_in("Ann");
  auto menu = show_menu();
  ASSERT_NE(menu->background(), nullptr);
  EXPECT_EQ(menu->control()->background_image(), menu->background());

  auto cover = boost::make_shared<CoverScreen>();
  app().screen_system()->push(cover);
  step(3);
  EXPECT_EQ(menu->background(), nullptr);
  EXPECT_EQ(menu->control()->background_image(), nullptr);

  cover->pop();
  step(3);
  ASSERT_NE(menu->background(), nullptr);
  EXPECT_EQ(menu->background()->GetWidth(), 800);
}

// A damaged file is never lost, whatever lies in the way of its copy: once the game has handled
// it and the new game was saved, its bytes are in the data home, every older copy keeps its own,
// and the box names the file that holds them (and no copy that was not made).
TEST_F(MainMenuScreenTest, ADamagedFilesBytesStayInTheDataHomeWhereTheBoxSays) {
  using profile_bytes::le32;
  using profile_bytes::str;
  const std::string header = profile_bytes::header();
  const std::string profiles = forward_slashes(fh::profiles_folder());
  enum InTheWay { nothing, older_copy, folder, every_name };
  struct Case {
    const char* what;
    std::string file;  // under the profiles folder
    InTheWay in_the_way;
    bool file_is_folder;
    std::string kept_as;            // where the bytes are, under the profiles folder
    std::vector<std::string> told;  // "%p%" for the profiles folder
  };
  const std::string game = "0/adventure.game";
  const std::string back = "\nBack: Player 1.";
  const Case cases[] = {
      {"a save with an older copy", game, older_copy, false, game + ".damaged.2",
       {"Kept as %p%/" + game + ".damaged.2."}},
      {"a save with a folder in the way", game, folder, false, game + ".damaged.2",
       {"Kept as %p%/" + game + ".damaged.2."}},
      {"a save with every name taken", game, every_name, false, game,
       {"Stays at %p%/" + game + "; not saved there.", "Not saved over %p%/" + game + "."}},
      {"a list with an older copy", "users.id", older_copy, false, "users.id.damaged.2",
       {"The list was damaged; a copy is %p%/users.id.damaged.2." + back}},
      {"a list with a folder in the way", "users.id", folder, false, "users.id.damaged.2",
       {"The list was damaged; a copy is %p%/users.id.damaged.2." + back}},
      {"a list with every name taken", "users.id", every_name, false, "users.id",
       {"The list stays at %p%/users.id." + back}},
      {"a list that is a folder", "users.id", nothing, true, "users.id", {"The list stays at %p%/users.id." + back}},
      {"a record with an older copy", "0/user.dat", older_copy, false, "0/user.dat.damaged.2",
       {"Record kept as %p%/0/user.dat.damaged.2."}},
      {"a record with a folder in the way", "0/user.dat", folder, false, "0/user.dat.damaged.2",
       {"Record kept as %p%/0/user.dat.damaged.2."}},
      {"a record with every name taken", "0/user.dat", every_name, false, "0/user.dat",
       {"Record stays at %p%/0/user.dat."}},
  };
  const std::string damaged = header + le32(4) + le32(-3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    session_.reset();
    clear_profiles();
    // Ann in folder 0 with her record; then the damaged file and what lies in the way of its copy.
    profile_bytes::write_file(profiles + "/users.id", header + le32(1) + le32(1) + str("Ann") + str("0"));
    profile_bytes::write_file(profiles + "/0/user.dat", header + le32(0) + le32(1) + str("seen_map"));
    const std::string file = profiles + "/" + c.file;
    if (c.file_is_folder) {
      fs::remove(file);
      profile_bytes::write_file(file + "/inside", damaged);
    } else {
      profile_bytes::write_file(file, damaged);
    }
    std::map<std::string, std::string> others;
    const int taken = c.in_the_way == every_name ? fh::kDamagedNames : c.in_the_way == older_copy ? 1 : 0;
    for (int n = 1; n <= taken; ++n) others[fh::damaged_name(file, n)] = "older copy " + std::to_string(n);
    if (c.in_the_way == folder) others[fh::damaged_name(file, 1) + "/inside"] = "in a folder in the way";
    for (const auto& other : others) profile_bytes::write_file(other.first, other.second);

    session_ = std::make_unique<fh::GameSession>(&app());
    ASSERT_EQ(session_->users().names().size(), 1u);
    session_->set_user(session_->users().load_user(*session_->users().names().begin()));
    ASSERT_TRUE(session_->has_user());
    // The damaged save through the continue button, else a new game.
    session_->start("adventure", c.file != game);
    ASSERT_NE(session_->game(), nullptr);
    session_->end_game();
    const std::deque<std::wstring> told = session_->notices().waiting_texts();
    session_.reset();

    const std::string where = profiles + "/" + c.kept_as;
    EXPECT_EQ(test_support::ReadWholeFile(c.file_is_folder ? where + "/inside" : where), damaged);
    for (const auto& other : others) EXPECT_EQ(test_support::ReadWholeFile(other.first), other.second);
    std::vector<std::wstring> expected;
    for (std::string text : c.told) {
      text.replace(text.find("%p%"), 3, profiles);
      expected.push_back(quern::to_wstring(text));
    }
    EXPECT_EQ(std::vector<std::wstring>(told.begin(), told.end()), expected);
  }
}

// A screen that goes away from under a still cursor leaves the menu's buttons as a move of the
// cursor would: the one under it hovered at once.
TEST_F(MainMenuScreenTest, AButtonUnderAStillCursorShowsItsHoverWhenTheScreenAboveLeaves) {
  log_in("Ann");
  auto menu = show_menu();
  const std::vector<quern::loom::StringButton*> buttons = {&menu->adventure_button(), &menu->options_button(),
                                                           &menu->highscores_button(), &menu->exit_button(),
                                                           &menu->change_user_button()};
  const auto hovered = [&] {
    std::vector<bool> out;
    for (quern::loom::StringButton* b : buttons) out.push_back(b->is_active());
    return out;
  };
  const auto at = menu->adventure_button().absolute_position();
  const auto size = menu->adventure_button().dimensions();
  auto cover = boost::make_shared<CoverScreen>();
  app().screen_system()->push(cover);
  step(3);
  move(at.x + size.width / 2, at.y + size.height / 2);
  ASSERT_EQ(hovered(), std::vector<bool>(buttons.size(), false)) << "the cover holds the cursor";

  cover->pop();
  step(3);
  const std::vector<bool> still = hovered();
  move(0, 0);
  move(at.x + size.width / 2, at.y + size.height / 2);
  EXPECT_EQ(still, hovered()) << "as a move would leave them";
  EXPECT_NE(still, std::vector<bool>(buttons.size(), false));
}

// What went wrong with the player's files is told in the game's box as the menu comes on top,
// one notice at a time and each once: a damaged list of players (whose lost player came back
// from their folder), then a save that failed.
// A notice counts as told once a frame showed its box fully, or the player answered it. A box
// taken off the screens before that gives the notice back: it comes again at the next showing,
// and at the end of the run it goes to the system's box.
TEST_F(MainMenuScreenTest, ANoticeWhoseBoxLeftUnseenComesAgain) {
  const std::string saved = play_a_game_whose_next_save_fails();
  const std::wstring words = L"Not saved in " + quern::to_wstring(forward_slashes(fh::profiles_folder()) + "/0") + L".";
  auto menu = show_menu();
  auto box = top<fh::MessageScreen>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), words);
  EXPECT_FALSE(box->seen()) << "still fading in";
  // Popped unseen: the menu, on top again, shows it again.
  app().screen_system()->pop_top();
  step(3);
  auto again = top<fh::MessageScreen>();
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, box);
  EXPECT_EQ(again->text(), words);
  for (int n = 0; n < 100 && !again->seen(); ++n) step();
  EXPECT_TRUE(again->seen());
  // Seen, then gone without an answer: told all the same.
  app().screen_system()->pop_top();
  step(3);
  session_->show_notices();
  step(3);
  EXPECT_EQ(top<fh::MessageScreen>(), nullptr);

  // Unseen when the run ends: the system's box tells it.
  session_->notices().add_every_time("test", L"Still to tell.");
  session_->show_notices();
  step(3);
  ASSERT_NE(top<fh::MessageScreen>(), nullptr);
  platform::clear_message_box_log();
  std::filesystem::remove_all(saved + ".tmp");
  session_->set_user(nullptr);
  session_.reset();
  const std::vector<platform::MessageBoxRecord> boxes = platform::message_box_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].request.text, "Still to tell.");
  app().screen_system()->clear();
  step();
}

// A failed save's box seen and then taken away unanswered (the window closed under it) has told its
// notice: the next failure is told again, and at the run's end that is the box asking to try again.
TEST_F(MainMenuScreenTest, AFailedSavesBoxSeenThenTakenAwayHoldsBackNoLaterFailure) {
  const std::string saved = play_a_game_whose_next_save_fails();
  show_menu();
  auto box = top<fh::MessageScreen>();
  ASSERT_NE(box, nullptr);
  for (int n = 0; n < 100 && !box->seen(); ++n) step();
  ASSERT_TRUE(box->seen());
  app().screen_system()->clear();
  step();
  std::vector<std::string> asked;
  platform::set_message_box_backend([&asked](const platform::MessageBoxRequest& request) {
    if ((request.type & MB_TYPEMASK) != MB_RETRYCANCEL) return IDOK;
    asked.push_back(request.text);
    return IDCANCEL;
  });
  session_.reset();
  platform::set_message_box_backend(nullptr);
  std::filesystem::remove_all(saved + ".tmp");
  ASSERT_EQ(asked.size(), 1u) << "the run ended with the day untold and no Retry";
  EXPECT_EQ(asked[0], "Not saved in " + forward_slashes(fh::profiles_folder()) + "/0.\nRetry or lose the day.");
}

// Change farmer with a game that cannot be saved asks first, over the menu; Don't save lets the game
// go as its words say: the farmer list comes with no failed save's box, nothing is kept or saved,
// and the run's end asks nothing and leaves no mark for the next run.
TEST_F(MainMenuScreenTest, ChangeFarmerAsksFirstAndDontSaveLetsTheUnsavedGameGo) {
  const std::string saved = play_a_game_whose_next_save_fails();
  const std::string before = test_support::ReadWholeFile(saved);
  // The whole folder cannot be written: her record fails too, so a save after Don't save would be
  // told.
  const std::string record = forward_slashes(fh::profiles_folder()) + "/0/user.dat";
  std::filesystem::create_directories(record + ".tmp");
  session_->end_game();
  ASSERT_NE(session_->game(), nullptr);
  auto menu = show_menu();
  auto box = top<fh::MessageScreen>();
  ASSERT_NE(box, nullptr);
  box->answer(fh::MessageScreen::no);
  step(3);
  menu->change_user_button().set_selected(true);
  step(3);
  auto question = top<fh::MessageScreen>();
  ASSERT_NE(question, nullptr) << "the farmer list came unasked";
  EXPECT_EQ(question->button_set(), fh::MessageScreen::try_again_dont_save_back);
  EXPECT_EQ(question->no_button().text(), L"Don't save");
  EXPECT_EQ(question->text(),
            L"Ann's farm is not saved in " + quern::to_wstring(forward_slashes(fh::profiles_folder()) + "/0") + L".");
  EXPECT_TRUE(pickers_.empty());
  question->answer(fh::MessageScreen::no);
  step(3);
  EXPECT_EQ(top<fh::MessageScreen>(), nullptr) << "Don't save saved again, and told its failure";
  ASSERT_EQ(pickers_.size(), 1u);
  EXPECT_EQ(top<PickerScreen>(), pickers_[0]);
  EXPECT_FALSE(session_->has_user());
  EXPECT_FALSE(session_->unsaved().any());
  EXPECT_EQ(test_support::ReadWholeFile(saved), before);
  EXPECT_EQ(boxes_asking_to_retry_at_the_end(), 0);
  std::filesystem::remove_all(saved + ".tmp");
  std::filesystem::remove_all(record + ".tmp");
  EXPECT_FALSE(fh::UnsavedPlay().run_ended_unsaved("0"));
}

// A second farmer's failed save is theirs, whoever failed before: Ann's record that could not be
// written (her game saved, so Change farmer asks nothing) holds back neither Bob's failure nor his
// game, kept in memory; his box's Try again writes his files and not Ann's, which the run's end
// writes.
TEST_F(MainMenuScreenTest, ASecondFarmersFailedSaveIsKeptAndTriedAgainForThem) {
  const std::string profiles = forward_slashes(fh::profiles_folder());
  log_in("Ann");
  session_->start("adventure", true);
  session_->save();
  const std::string ann_record = profiles + "/0/user.dat";
  std::filesystem::create_directories(ann_record + ".tmp");
  session_->end_game();
  EXPECT_EQ(session_->game(), nullptr);
  auto menu = show_menu();
  auto box = top<fh::MessageScreen>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), L"Ann's record not saved in " + quern::to_wstring(profiles + "/0") + L".");
  box->answer(fh::MessageScreen::no);
  step(3);
  // Change farmer saves Ann first: her record fails again, told over the farmer list.
  menu->change_user_button().set_selected(true);
  step(3);
  ASSERT_EQ(pickers_.size(), 1u) << "asked, though Ann's game is saved";
  box = top<fh::MessageScreen>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), L"Ann's record not saved in " + quern::to_wstring(profiles + "/0") + L".");
  box->answer(fh::MessageScreen::no);
  step(3);
  ASSERT_EQ(top<PickerScreen>(), pickers_[0]);
  // Bob, made as the new-farmer screen makes him.
  std::shared_ptr<fh::User> bob = session_->users().create_user("Bob");
  session_->users().save_user(*bob);
  session_->created_user(bob);
  session_->set_user(bob);
  app().screen_system()->pop_top();
  step(3);
  const auto [bob_game, money] = play_a_new_game_that_cannot_be_saved();
  ASSERT_NE(session_->game(), nullptr) << "Bob's game that could not be saved was dropped";
  EXPECT_TRUE(session_->unsaved().behind(bob->folder(), fh::UnsavedPlay::game));
  for (int n = 0; n < 100 && !top<fh::MessageScreen>(); ++n) step();
  box = top<fh::MessageScreen>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), L"Never saved in " + quern::to_wstring(profiles + "/1") + L".");
  std::filesystem::remove_all(bob_game + ".tmp");
  box->answer(fh::MessageScreen::yes);
  step(3);
  fh::GameFile file(profiles + "/1");
  ASSERT_TRUE(file.load("adventure"));
  EXPECT_EQ(file.game()->money(), money);
  EXPECT_FALSE(session_->unsaved().behind(bob->folder(), fh::UnsavedPlay::game));
  EXPECT_TRUE(session_->unsaved().behind("0", fh::UnsavedPlay::record)) << "Bob's Try again wrote Ann's files";
  std::filesystem::remove_all(ann_record + ".tmp");
  EXPECT_EQ(boxes_asking_to_retry_at_the_end(), 0);
  fh::UsersList users;
  EXPECT_EQ(users.names(), (std::set<std::string>{"Ann", "Bob"}));
}

// A box's Try again writes the farmer it is about, whoever is current when it is answered: Bob's
// box, shown once Ann has taken the session, writes Bob's kept game.
TEST_F(MainMenuScreenTest, TryAgainWritesTheFarmerItsBoxIsAboutWhoeverIsCurrent) {
  log_in("Ann");
  session_->save();
  log_in("Bob");
  const auto [bob_game, money] = play_a_new_game_that_cannot_be_saved();
  // Ann takes the session before the box shows (not through the menu, which would ask).
  session_->set_user(session_->users().load_user("Ann"));
  show_menu();
  auto box = top<fh::MessageScreen>();
  ASSERT_NE(box, nullptr);
  std::filesystem::remove_all(bob_game + ".tmp");
  box->answer(fh::MessageScreen::yes);
  step(3);
  fh::GameFile file(forward_slashes(fh::profiles_folder()) + "/1");
  ASSERT_TRUE(file.load("adventure")) << "Try again wrote the current farmer's files, not Bob's";
  EXPECT_EQ(file.game()->money(), money);
  EXPECT_FALSE(session_->unsaved().any());
}

// Notices wait while a screen that leaves by itself is on top (the box would go with it), and come
// once it has gone.
TEST_F(MainMenuScreenTest, NoBoxOverAScreenThatLeavesByItself) {
  log_in("Ann");
  show_menu();
  auto leaving = boost::make_shared<LeavingScreen>();
  app().screen_system()->push(leaving);
  step(3);
  session_->notices().add_every_time("test", L"Still to tell.");
  step(5);
  EXPECT_EQ(top<LeavingScreen>(), leaving);
  app().screen_system()->pop_top();
  step(3);
  auto box = top<fh::MessageScreen>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), L"Still to tell.");
  box->answer(fh::MessageScreen::ok);
  step(3);
}

TEST_F(MainMenuScreenTest, ADamagedListIsToldOnceAndAFailedSaveEachTimeInTheGamesBox) {
  session_.reset();
  const std::string profiles = forward_slashes(fh::profiles_folder());
  using profile_bytes::le32;
  using profile_bytes::str;
  const std::string header = profile_bytes::header();
  std::filesystem::create_directories(profiles + "/0");
  std::filesystem::create_directories(profiles + "/1");
  for (const char* folder : {"/0/user.dat", "/1/user.dat"})
    std::ofstream(profiles + folder, std::ios::binary) << header << le32(0) << le32(0);
  std::ofstream(profiles + "/users.id", std::ios::binary)
      << header << le32(2) << le32(2) << str("Ann") << str("0") << str("Bob") << str("0");
  session_ = std::make_unique<fh::GameSession>(&app());
  ASSERT_EQ(session_->users().names(), (std::set<std::string>{"Ann", "Player 2"}));

  auto menu = show_menu();
  auto box = top<fh::MessageScreen>();
  ASSERT_NE(box, nullptr) << "the notice over the player selection";
  EXPECT_EQ(box->text(), L"The list was damaged; a copy is " + quern::to_wstring(profiles + "/users.id.damaged") +
                            L".\nBack: Player 2.\nLeft out: Bob.");
  box->answer(fh::MessageScreen::ok);
  step(3);
  EXPECT_EQ(top<fh::MessageScreen>(), nullptr);

  // A save that fails: told when the menu next comes on top, once for the failures before it.
  session_->set_user(session_->users().load_user("Ann"));
  session_->start("adventure", true);
  session_->save();
  const std::string saved = forward_slashes(session_->game_file()->path("adventure"));
  std::filesystem::create_directories(saved + ".tmp");
  session_->save();
  session_->save();
  pickers_.clear();
  fh::show_main_menu(*session_);
  step(3);
  box = top<fh::MessageScreen>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), L"Not saved in " + quern::to_wstring(profiles + "/0") + L".");
  EXPECT_EQ(box->yes_button().text(), L"Try again");
  box->answer(fh::MessageScreen::no);
  step(3);
  EXPECT_EQ(top<fh::MessageScreen>(), nullptr) << "one box for the failures before it";
  // A failure after the player answered is told again; Try again saves once the folder is mended.
  session_->save();
  fh::show_main_menu(*session_);
  step(3);
  box = top<fh::MessageScreen>();
  ASSERT_NE(box, nullptr) << "a later failure went untold";
  std::filesystem::remove_all(saved + ".tmp");
  box->answer(fh::MessageScreen::yes);
  step(3);
  EXPECT_EQ(top<fh::MessageScreen>(), nullptr);
  EXPECT_FALSE(session_->unsaved().any());
  EXPECT_TRUE(std::filesystem::exists(saved));
}

}  // namespace
