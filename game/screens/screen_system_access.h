#pragma once
// The screen system the game pushes its screens through: the current application's, unless one
// was put in its place (a test's recording system, which needs no window or resource manager).
namespace quern::loom {
class ScreenSystem;
}

namespace quern::fern_hollow {

// Null when there is neither a system put in place nor a current application of the makers' kind.
quern::loom::ScreenSystem* screen_system();
// Null gives the application's own again; the caller keeps ownership.
void set_screen_system(quern::loom::ScreenSystem* system);

}  // namespace quern::fern_hollow
