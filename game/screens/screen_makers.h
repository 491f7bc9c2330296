#pragma once
// The screens the farm and the game progress open, as far as they use them, and the makers the
// screens install.
#include <functional>
#include <string>

#include <boost/shared_ptr.hpp>

#include "game/screens/maker.h"
#include "q/math/point2.h"
#include "src/quern/loom/gui/screen.h"

namespace quern::loom {
class App;
}

namespace quern::fern_hollow {

class GameSession;

// The tutorial balloon of one topic, pushed as a popup (game/screens/tutorial_screen.h).
class TutorialScreen;

// Asks whether to continue the saved game or start a new one, pops itself, then answers.
class NewOrContinueGameScreen : public quern::screens::Screen {
 public:
  enum Result { new_game = 0, continue_game = 1, cancel = 2 };
  using Callback = std::function<void(Result)>;
};

// The map of the locations a game starts on.
class GlobalMapScreen : public quern::screens::Screen {};

using TutorialScreenMaker = Maker<boost::shared_ptr<TutorialScreen>(GameSession&, const std::string& topic)>;
using NewOrContinueGameScreenMaker =
    Maker<boost::shared_ptr<NewOrContinueGameScreen>(quern::loom::App&, NewOrContinueGameScreen::Callback)>;
using GlobalMapScreenMaker = Maker<boost::shared_ptr<GlobalMapScreen>(GameSession&)>;

TutorialScreenMaker& tutorial_screen_maker();
NewOrContinueGameScreenMaker& new_or_continue_game_screen_maker();
GlobalMapScreenMaker& global_map_screen_maker();

}  // namespace quern::fern_hollow
