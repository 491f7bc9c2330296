#pragma once
// The game session's test fixture over scratch profiles: the real game application, a screen
// system that records pushes, the choice screen and the map made by stand-ins, and the ways to end
// a run and read what it told the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/progress/common_param.h"
#include "game/progress/game_file.h"
#include "game/progress/game_session.h"
#include "game/progress/high_scores.h"
#include "game/progress/player_notices.h"
#include "game/progress/settings_marks.h"
#include "game/progress/users_list.h"
#include "game/screens/paths.h"
#include "game/screens/screen_system_access.h"
#include "game/support/game_harness.h"
#include "game/support/screen_harness.h"
#include "online/patches_downloader.h"
#include "platform/include/platform/message_box.h"
#include "profile_bytes.h"
#include "win32/msgbox.h"
#include "win32/registry.h"

namespace game_session_test {


namespace fs = std::filesystem;
namespace fh = quern::fern_hollow;
using Choice = fh::NewOrContinueGameScreen;

class ChoiceScreen : public quern::screens::Screen {
 public:
  ChoiceScreen(Choice::Farm farm, Choice::Callback callback) : farm(farm), callback(std::move(callback)) {}
  Choice::Farm farm;
  Choice::Callback callback;
};

class MapScreen : public quern::screens::Screen {};

class AddressDownloader : public quern::loom::patches::PatchesDownloader {
 public:
  explicit AddressDownloader(std::string address) : address(std::move(address)) {}
  std::string address;
};

// The real game application: the session reaches its cursor manager and hands it to the
// choice screen's maker; pushes are recorded by a screen system put in the application's place.
class GameSessionTest : public game_test::ScreenHarness {
 protected:
  // The legacy folder is shared by every publisher: nothing may stay behind in it.
  void SetUp() override {
    game_test::ScreenHarness::SetUp();
    fh::set_screen_system(&recording_);
    app_ = &app();
    fh::CommonParam::reset_instance();
    ASSERT_TRUE(use_scratch_profiles("GameSessionTest"));
    fh::new_or_continue_game_screen_maker().install([this](quern::loom::App& app, Choice::Farm farm,
                                                           Choice::Callback callback) {
      EXPECT_EQ(static_cast<void*>(&app), static_cast<void*>(app_));
      choice_ = boost::shared_ptr<ChoiceScreen>(new ChoiceScreen(farm, std::move(callback)));
      return choice_;
    });
    fh::global_map_screen_maker().install([this](fh::GameSession& session) {
      EXPECT_EQ(&session, session_.get());
      ++maps_made_;
      return boost::shared_ptr<quern::screens::Screen>(new MapScreen);
    });
    session_ = std::make_unique<fh::GameSession>(app_);
  }
  void TearDown() override {
    session_.reset();
    fh::HighScores::reset_tables();
    fh::new_or_continue_game_screen_maker().remove();
    fh::global_map_screen_maker().remove();
    quern::loom::patches::set_patches_downloader_maker(nullptr);
    fh::GameSession::reset_language_id();
    fh::CommonParam::reset_instance();
    clear_profiles();
    // The marks of removals as earlier versions kept them, which a test may lay out.
    RegDeleteKeyA(HKEY_CURRENT_USER, fh::settings_marks_key("RemovedFarmers").c_str());
    fh::set_screen_system(nullptr);
    game_test::ScreenHarness::TearDown();
  }

  std::shared_ptr<fh::User> log_in(const std::string& name) {
    std::shared_ptr<fh::User> user = session_->users().create_user(name);
    session_->set_user(user);
    return user;
  }
  std::string saved_game_path() const { return profile_bytes::slashes(session_->game_file()->path("adventure")); }
  static std::string saved_game_path_of(int folder) {
    return profile_bytes::slashes(fh::profiles_folder() + "/" + std::to_string(folder) + "/adventure.game");
  }
  std::vector<std::string>& pushes() { return recording_.pushes; }
  // Ends the run; each box asking to retry a save (its text, and how many came before it) is
  // answered by answer, any other box by OK. The texts of those that asked.
  std::vector<std::string> end_the_run(const std::function<int(const std::string& text, size_t before)>& answer) {
    std::vector<std::string> asked;
    platform::set_message_box_backend([&](const platform::MessageBoxRequest& box) {
      if ((box.type & MB_TYPEMASK) != MB_RETRYCANCEL) return IDOK;
      asked.push_back(box.text);
      return answer(box.text, asked.size() - 1);
    });
    session_.reset();
    platform::set_message_box_backend(nullptr);
    return asked;
  }
  // The notices given since the last call, as the game's box will show them.
  std::vector<std::wstring> take_notices() {
    const std::deque<std::wstring>& waiting = session_->notices().waiting_texts();
    std::vector<std::wstring> given(waiting.begin() + static_cast<long>(std::min(notices_seen_, waiting.size())),
                                    waiting.end());
    notices_seen_ = waiting.size();
    return given;
  }

  game_test::RecordingScreenSystem recording_;
  fh::App* app_ = nullptr;
  std::unique_ptr<fh::GameSession> session_;
  boost::shared_ptr<ChoiceScreen> choice_;
  int maps_made_ = 0;
  size_t notices_seen_ = 0;
};

// "<caption>|<text>" of every message box shown since the last call.
inline std::vector<std::string> take_boxes() {
  std::vector<std::string> shown;
  for (const platform::MessageBoxRecord& box : platform::message_box_log())
    shown.push_back(box.request.caption + "|" + box.request.text);
  platform::clear_message_box_log();
  return shown;
}

}  // namespace game_session_test
