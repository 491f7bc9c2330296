// What the player hears of failed saves beyond the words of one failure: a box whose failure was
// written while it was up tells it no more, and holds back no later failure; and the words of a
// farmer's record that failed beside a save held back, or kept as a link into another folder.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "game/progress/common_param.h"
#include "game/progress/game_session.h"
#include "game/progress/high_scores.h"
#include "game/progress/player_notices.h"
#include "game/progress/profile_files.h"
#include "game/progress/users_list.h"
#include "game/screens/fh_basic_screen.h"
#include "game/screens/front_end_screen_test.h"
#include "game/screens/message_screen.h"
#include "game/screens/paths.h"
#include "game/screens/screen_makers.h"
#include "game_session_fixture.h"
#include "platform/include/platform/message_box.h"
#include "q/text.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
namespace fh = quern::fern_hollow;

// Whatever screen waits for the player, under the game's box.
class WaitingScreen : public fh::FHBasicScreen {
 public:
  WaitingScreen() : FHBasicScreen("") {}
};

// Ann's session over the front end's screens and texts, where a notice is told in the game's box.
class NoticeBoxTest : public game_test::FrontEndScreenTest {
 protected:
  void SetUp() override {
    FrontEndScreenTest::SetUp();
    fh::CommonParam::reset_instance();
    ASSERT_TRUE(use_scratch_profiles("NoticeBoxTest"));
    fh::global_map_screen_maker().install(
        [](fh::GameSession&) { return boost::make_shared<quern::screens::Screen>(); });
    session_ = std::make_unique<fh::GameSession>(&app());
    app().screen_system()->push(boost::make_shared<WaitingScreen>());
    session_->set_user(session_->users().create_user("Ann"));
    session_->save();
    step(3);
  }
  void TearDown() override {
    mend();
    session_.reset();
    app().screen_system()->clear();
    step();
    fh::global_map_screen_maker().remove();
    fh::HighScores::reset_tables();
    fh::GameSession::reset_language_id();
    fh::CommonParam::reset_instance();
    clear_profiles();
    FrontEndScreenTest::TearDown();
  }

  static std::string home() { return profile_bytes::slashes(fh::profiles_folder()) + "/0"; }
  static std::string record() { return home() + "/user.dat"; }
  static std::wstring words() { return L"Ann's record not saved in " + quern::to_wstring(home()) + L"."; }
  // Ann's record fails to save (something stands where its new file goes): the box telling it, up
  // and still fading in.
  boost::shared_ptr<fh::MessageScreen> fail_and_show() {
    fs::create_directories(record() + ".tmp");
    session_->save();
    step(3);
    auto box = top<fh::MessageScreen>();
    if (box) {
      EXPECT_FALSE(box->seen());
    }
    return box;
  }
  static void mend() { fs::remove_all(record() + ".tmp"); }

  std::unique_ptr<fh::GameSession> session_;
};

// A save that got through while its failure's box was on its way: the box, taken away unseen,
// does not come again, at the next showing nor at the run's end.
TEST_F(NoticeBoxTest, ABoxWhoseSaveWasWrittenSinceDoesNotComeAgain) {
  auto box = fail_and_show();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), words());
  mend();
  session_->save();
  app().screen_system()->pop_top();
  step(3);
  EXPECT_EQ(top<fh::MessageScreen>(), nullptr) << "told though written since";
  EXPECT_FALSE(session_->notices().waiting());

  ASSERT_NE(fail_and_show(), nullptr);
  mend();
  session_->save();
  platform::clear_message_box_log();
  session_.reset();
  EXPECT_EQ(game_session_test::take_boxes(), std::vector<std::string>{}) << "told at the run's end though written";
}

// Written while its box was up, then failing again: the new failure is told, in a box of its own
// once the first has gone.
TEST_F(NoticeBoxTest, AFailureAgainAfterItsBoxWasWrittenIsToldAgain) {
  auto box = fail_and_show();
  ASSERT_NE(box, nullptr);
  mend();
  session_->save();
  fs::create_directories(record() + ".tmp");
  session_->save();
  EXPECT_EQ(session_->notices().waiting_texts(), std::deque<std::wstring>{words()});
  app().screen_system()->pop_top();
  step(3);
  auto again = top<fh::MessageScreen>();
  ASSERT_NE(again, nullptr) << "the later failure went untold";
  EXPECT_NE(again, box);
  EXPECT_EQ(again->text(), words());
}

// A save held back over an unreadable game names the file it kept: Ann's record failing beside it
// is told there, without its folder again; one kept as a link, in the folder the link leads into.
TEST_F(NoticeBoxTest, ARecordFailingBesideASaveHeldBackIsToldThere) {
  const std::string game = home() + "/adventure.game";
  profile_bytes::write_file(game, std::string("\3\0\0\0\x40\0\0\0adv", 11));
  for (int n = 1; n <= fh::kDamagedNames; ++n) profile_bytes::write_file(fh::damaged_name(game, n), "older");
  session_->start("adventure", false);
  ASSERT_NE(session_->game(), nullptr);
  test_support::ScratchFolder outside;
  const std::string gone = fs::canonical(outside.path()).string() + "/dotfiles";
  fs::create_directories(record() + ".tmp");
  session_->save();
  const std::wstring held_back = L"Not saved over " + quern::to_wstring(game) + L".";
  EXPECT_EQ(session_->notices().waiting_texts().back(), held_back + L"\nAnn's record not saved there either.");
  mend();
  fs::remove(record());
  fs::create_symlink(gone + "/user.dat", record());
  session_->save();
  EXPECT_EQ(session_->notices().waiting_texts().back(),
            held_back + L"\nAnn's record not saved in " + quern::to_wstring(gone) + L" either.");
  fs::remove(record());
}

class LinkedFileTest : public game_session_test::GameSessionTest {};

// A farmer's file kept as a link fails in the folder it leads into, which the words name: the
// record's own line beside the farm's when only one of them is the link, one sentence when both
// lead into the same folder.
TEST_F(LinkedFileTest, AFileKeptAsALinkIsToldInTheFolderItLeadsInto) {
  test_support::ScratchFolder outside;
  const std::string gone = fs::canonical(outside.path()).string() + "/dotfiles";
  const std::string home = profile_bytes::slashes(fh::profiles_folder() + "/0");
  const std::wstring g = quern::to_wstring(gone), h = quern::to_wstring(home);
  struct Case {
    const char* what;
    bool game_linked;    // else something stands where its new file goes
    bool record_linked;  // likewise
    std::wstring told;
  };
  const Case cases[] = {
      {"the record a link", false, true,
       L"The game could not be saved in " + h + L". It has not been saved before.\nann's record failed in " + g +
           L" too."},
      {"the farm a link", true, false,
       L"The game could not be saved in " + g + L". Your last save stays as it was.\nann's record failed in " + h +
           L" too."},
      {"both links", true, true,
       L"The game and ann's farmer record could not be saved in " + g + L". Your last save stays as it was."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_in("ann");
    session_->start("adventure", true);
    fs::create_directories(home);
    for (const auto& [file, linked] :
         {std::pair{"adventure.game", c.game_linked}, std::pair{"user.dat", c.record_linked}}) {
      const std::string path = home + "/" + file;
      fs::remove(path);
      if (linked) {
        fs::create_symlink(gone + "/" + file, path);
      } else {
        fs::create_directories(path + ".tmp");
      }
    }
    take_notices();
    session_->save();
    EXPECT_EQ(take_notices(), std::vector<std::wstring>{c.told});
    end_the_run([](const std::string&, size_t) { return IDCANCEL; });
    clear_profiles();
    session_ = std::make_unique<fh::GameSession>(app_);
    notices_seen_ = 0;
  }
}

}  // namespace
