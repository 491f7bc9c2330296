/*
 * Sets up and takes down a game for screen tests. use_skins loads the pictures and hands them to
 * the skin scope, start_game creates a session with a user and a running adventure, and push_base
 * puts a screen on the stack and calls step. The members depend on one another through plain
 * pointers: skins_ is built over resources_, and game_ comes out of session_. TearDown therefore
 * releases them by hand in a fixed order and ends with the base class's own tear-down.
 */
#include "game/support/session_screen_harness.h"

#include "framework/media/resource_manager.h"
#include "game/progress/common_param.h"
#include "game/progress/game_session.h"
#include "game/progress/high_scores.h"
#include "game/progress/user.h"
#include "game/progress/users_list.h"
#include "game/screens/farm_screen_system.h"
#include "game/screens/paths.h"
#include "game/screens/resource_manager.h"
#include "src/quern/loom/gui/basic_screen.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/skin_settings.h"
#include "src/quern/loom/loom_property_holder.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/property_manager_selecter.h"
#include "src/quern/loom/property_managers.h"

namespace game_test {

namespace fh = quern::fern_hollow;
namespace ql = quern::loom;

SessionScreenHarness::SkinSet SessionScreenHarness::skin_set_of(const std::string& folder) {
  return SkinSet{folder + "/resources.xml", folder + "/skin.xml", folder + "/texts.xml", folder + "/skin.xml",
                 folder + "/lang_properties.xml"};
}

::testing::AssertionResult SessionScreenHarness::use_skins(const std::string& publisher, const SkinSet& files) {
  const ::testing::AssertionResult profiles = use_scratch_profiles(publisher);
  if (!profiles) return profiles;
  fh::CommonParam::reset_instance();
  fh::ResourceManager::instance()->clear();
  resources_ = std::make_unique<Loom::ResourceManager>(&app());
  // A manifest that fails to parse ends the condition, so the group is loaded only from a parsed
  // one. Either failure returns before skins_ is built, which is why TearDown tests skins_ for
  // null.
  if (!resources_->ParseManifestFile(files.resources) || !resources_->LoadGroup("Common"))
    return ::testing::AssertionFailure() << "the pictures and fonts of " << files.resources << " did not load";
  skins_ = std::make_unique<GameSkinScope>(files.skin, files.texts, files.common_skin, files.layout, resources_.get());
  ql::set_screen_size(app().mWidth, app().mHeight);
  return ::testing::AssertionSuccess();
}

void SessionScreenHarness::register_property_manager(const std::string& id, const std::string& file) {
  ql::property_manager_selecter()->register_property_manager(id, file);
  property_managers_.push_back(id);
}

void SessionScreenHarness::use_balloon_frame() {
  for (const char* side : {"left", "top", "right", "bottom"}) {
    ql::LoomPropertyHolder frame("root/tutorial/baloon/border", ql::kCommonPropertyManagerId);
    // Setting the value on the returned property gives 6 also where the side was already there
    // with another value.
    frame.find_or_add_property(side, "6", nullptr)->set_value("6");
  }
}

::testing::AssertionResult SessionScreenHarness::start_game() {
  session_ = std::make_unique<fh::GameSession>(&app());
  user_ = session_->users().create_user("ann");
  session_->set_user(user_);
  session_->start("adventure", true);
  // The game is read after start, and game_ is a borrowed pointer: it is null when nothing
  // started, and TearDown clears it together with the session.
  game_ = session_->game();
  if (!game_) return ::testing::AssertionFailure() << "the session started no game";
  return ::testing::AssertionSuccess();
}

void SessionScreenHarness::push_base(const boost::shared_ptr<quern::screens::Screen>& base, bool window_sized) {
  if (window_sized) {
    // A base that is not a BasicScreen fails the cast and is pushed with the size it has.
    if (auto* shown = dynamic_cast<ql::BasicScreen*>(base.get())) shown->control()->set_dimensions({app().mWidth, app().mHeight});
  }
  screens().push(base);
  step();
}

void SessionScreenHarness::clear_screens() {
  screens().clear();
  step();
}

void SessionScreenHarness::TearDown() {
  session_.reset();
  user_.reset();
  game_ = nullptr;
  fh::HighScores::reset_tables();
  fh::CommonParam::reset_instance();
  fh::ResourceManager::instance()->clear();
  if (skins_) {
    // Both image caches are emptied while the skin scope and the picture resources behind it still
    // exist.
    ql::skin().clear_image_cache();
    ql::common_skin().clear_image_cache();
  }
  ql::set_screen_size(0, 0);
  // The cursors' holders live in the property managers that go next.
  app().cursor_manager().set_enabled(false);
  skins_.reset();
  // The common manager, which the game always has, is left empty; the fixture's own ones go.
  for (const std::string& id : property_managers_) {
    if (id == ql::kCommonPropertyManagerId)
      ql::property_manager_selecter()->register_property_manager(id, "");
    else
      ql::property_manager_selecter()->unregister_property_manager(id);
  }
  property_managers_.clear();
  resources_.reset();
  clear_profiles();
  fh::set_publisher_folder("");
  ScreenHarness::TearDown();
}

}  // namespace game_test
