/*
 * Finds the screen system to push screens through: a pointer put in place wins, and the current
 * application is asked only while that pointer is null.
 */
#include "game/screens/screen_system_access.h"

#include "framework/shell/loom_app_base.h"
#include "src/quern/loom/app.h"

namespace quern::fern_hollow {
namespace {

quern::loom::ScreenSystem*& screen_system_in_place() {
  static quern::loom::ScreenSystem* system = nullptr;
  return system;
}

}  // namespace

quern::loom::ScreenSystem* screen_system() {
  if (quern::loom::ScreenSystem* placed = screen_system_in_place()) return placed;
  // A null CurrentApp also casts to null, so both cases return null.
  auto* app = dynamic_cast<quern::loom::App*>(Loom::CurrentApp);
  return app ? app->screen_system() : nullptr;
}

void set_screen_system(quern::loom::ScreenSystem* system) { screen_system_in_place() = system; }

}  // namespace quern::fern_hollow
