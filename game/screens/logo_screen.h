#pragma once
// The first screen of a start that shows its loading: up to three logos (pictures or 3D scenes)
// one after the other, then the loading screen.
#include <boost/shared_ptr.hpp>

namespace quern::loom {
class LogoFaderScreen;
}

namespace quern::fern_hollow {

class GameSession;

// Builds the logo screen, keeps it process-wide (releasing the previous one) and queues its push
// on the application's screen system.
void show_logo_screen(GameSession& session);
// The kept screen; emptied when it is deactivated.
boost::shared_ptr<quern::loom::LogoFaderScreen> logo_screen();
// Shut-down drops the kept screen.
void release_logo_screen();

}  // namespace quern::fern_hollow
