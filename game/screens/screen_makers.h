#pragma once
// The screens the farm and the game progress open, as far as they use them, and the makers the
// screens install.
#include <functional>
#include <string>

#include <boost/shared_ptr.hpp>

#include "game/screens/maker.h"
#include "game/screens/new_or_continue_game_screen.h"
#include "q/math/point2.h"
#include "src/quern/loom/gui/screen.h"

namespace Loom {
class LoomAppBase;
}
namespace quern::loom {
class App;
}

namespace quern::fern_hollow {

class GameSession;

// The tutorial balloon of one topic, pushed as a popup (game/screens/tutorial_screen.h).
class TutorialScreen;

// The map of the locations a game starts on (game/screens/global_map_screen.h).
class GlobalMapScreen;

using TutorialScreenMaker = Maker<boost::shared_ptr<TutorialScreen>(GameSession&, const std::string& topic)>;
// Any screen that pops itself and then answers with the choice; the game's own is installed by
// install_player_screen_makers().
using NewOrContinueGameScreenMaker =
    Maker<boost::shared_ptr<quern::screens::Screen>(quern::loom::App&, NewOrContinueGameScreen::Farm,
                                                    NewOrContinueGameScreen::Callback)>;
// The game's question box: button set 0 shows OK, 1 Yes and No; the answer is 0 for OK, 1 for
// Yes and 2 for No, given while the box is still the top screen, which then pops itself.
using MessageScreenMaker = Maker<boost::shared_ptr<quern::screens::Screen>(
    Loom::LoomAppBase*, int button_set, const std::wstring& text, std::function<void(int answer)>)>;
constexpr int kMessageYesNo = 1;
// Yes and No over Back.
constexpr int kMessageYesNoBack = 2;
// The same, named Try again, Don't save and Back.
constexpr int kMessageTryAgainDontSaveBack = 4;
constexpr int kMessageAnswerYes = 1;
constexpr int kMessageAnswerNo = 2;
constexpr int kMessageAnswerBack = 3;
// The game application installs one that makes a GlobalMapScreen.
using GlobalMapScreenMaker = Maker<boost::shared_ptr<quern::screens::Screen>(GameSession&)>;
// The town screen of the game's current location, pushed by the global map. The town calls
// start_farm_day when its shop starts a day (the map then pushes the day's game screen and moves
// the game to the next day) and drop_game_screen once that day's screen has closed.
using TownScreenMaker = Maker<boost::shared_ptr<quern::screens::Screen>(
    GameSession&, std::function<void()> start_farm_day, std::function<void()> drop_game_screen)>;
// Takes up, in a screen the town maker made, the day of a game saved on a farm entered from the
// town: the map rebuilds the town under the day's game screen, and the day's end brings the town
// back as after any day it started.
using TownDayResumer = Maker<void(quern::screens::Screen& town_screen)>;

TutorialScreenMaker& tutorial_screen_maker();
NewOrContinueGameScreenMaker& new_or_continue_game_screen_maker();
GlobalMapScreenMaker& global_map_screen_maker();
TownScreenMaker& town_screen_maker();
TownDayResumer& town_day_resumer();
MessageScreenMaker& message_screen_maker();

// The new-or-continue, message, select-user and downloaded-patches makers make the game's own
// screens; the game application installs them for its lifetime.
void install_player_screen_makers();
void remove_player_screen_makers();

}  // namespace quern::fern_hollow
