#pragma once
// The screen test bed with a player in a game: the screens' pictures, fonts and skins of one
// fixture folder, a session whose player "ann" has started an adventure, and a plain screen at
// the bottom of the stack (the application ends with an empty stack). The tear-down lets go of
// all of it in the order the game needs, after the fixture has let go of its own screens.
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "game/support/game_skin_scope.h"
#include "game/support/screen_harness.h"

namespace Loom {
class ResourceManager;
}
namespace quern::fern_hollow {
class Game;
class GameSession;
class User;
}  // namespace quern::fern_hollow
namespace quern::screens {
class Screen;
}

namespace game_test {

class SessionScreenHarness : public ScreenHarness {
 protected:
  struct SkinSet {
    // With its group "Common".
    std::string resources;
    std::string skin;
    std::string texts;
    std::string common_skin;
    std::string layout;
  };
  // A fixture folder's files: "resources.xml", "skin.xml" as the language and the common skin,
  // "texts.xml" and "lang_properties.xml".
  static SkinSet skin_set_of(const std::string& folder);
  // The pictures, fonts and skins, the player folders under the publisher in scratch, fresh common
  // parameters and picture cache, and the skins' screen size the window's.
  ::testing::AssertionResult use_skins(const std::string& publisher, const SkinSet& files);
  ::testing::AssertionResult use_skins(const std::string& publisher, const std::string& folder) {
    return use_skins(publisher, skin_set_of(folder));
  }
  // A property manager of the fixture's own, let go by the tear-down.
  void register_property_manager(const std::string& id, const std::string& file);
  // The tutorial balloon picture's frame, as the game's common properties give it.
  static void use_balloon_frame();
  // The session's player "ann" on a new adventure.
  ::testing::AssertionResult start_game();
  // Pushed first, sized to the window unless told otherwise.
  void push_base(const boost::shared_ptr<quern::screens::Screen>& base, bool window_sized = true);
  // Pops every screen; the fixture then lets go of its own and calls TearDown.
  void clear_screens();
  void TearDown() override;

  std::unique_ptr<Loom::ResourceManager> resources_;
  std::unique_ptr<GameSkinScope> skins_;
  std::unique_ptr<quern::fern_hollow::GameSession> session_;
  std::shared_ptr<quern::fern_hollow::User> user_;
  quern::fern_hollow::Game* game_ = nullptr;

 private:
  std::vector<std::string> property_managers_;
};

}  // namespace game_test
