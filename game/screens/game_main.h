#pragma once
// The game's main function: brings the system up in a fixed order, runs the framework's loop
// and takes everything down again in a fixed order.
#include <functional>
#include <memory>

#include "win32/base.h"

namespace quern::fern_hollow {

class App;

// The icon resource of the executable that the window's class icons show.
constexpr int kAppIconResource = 102;

// The status returned after a run that reported an error, or whose window could not be made.
constexpr int kGameMainFailed = 1;

// Runs the start-up, the loop and the shut-down; 0 after a normal end.
int game_main(HINSTANCE instance);

// The same with the application object made by make_app (a derived application that drives the
// loop in tests); each start-up and shut-down step's name goes to observe as the step begins.
using AppMaker = std::function<std::unique_ptr<App>()>;
using StepObserver = std::function<void(const char* step)>;
int game_main(HINSTANCE instance, const AppMaker& make_app, const StepObserver& observe);

// Called once a frame after the screens have been calculated: the first time the main menu is
// on top, the time since game_main began goes to the log as "start-up: N ms".
void note_start_up_progress();

}  // namespace quern::fern_hollow
