/*
 * Puts two steps around the toolkit's root control: the background load before drawing, and a stop
 * for leftover input during a lesson.
 */
#include "game/screens/fh_screen_control.h"

#include "game/screens/fh_basic_screen.h"
#include "game/screens/screen_makers.h"
#include "game/screens/tutorial_screen.h"
#include "src/quern/loom/gui/event_results.h"
#include "src/quern/loom/gui/screen_system.h"

namespace quern::fern_hollow {

FHScreenControl::FHScreenControl(const std::string& skin_path, FHBasicScreen* screen)
    : quern::loom::ScreenControl(skin_path, screen), game_screen_(screen) {}

FHScreenControl::~FHScreenControl() = default;

quern::loom::EventHandleResult FHScreenControl::handle_event(const quern::loom::events::Event& event) {
  quern::loom::EventHandleResult result = quern::loom::ScreenControl::handle_event(event);
  // The base class has gone first, so a result it handled is returned untouched; only leftovers
  // reach the check for a TutorialScreen on top.
  if (result.handled() || !game_screen_) return result;
  // A lesson on top: the game screens below it must not act on what the lesson left alone.
  if (quern::loom::ScreenSystem* system = game_screen_->loom_system())
    if (dynamic_cast<TutorialScreen*>(system->top().get())) result.set_handled(true);
  return result;
}

void FHScreenControl::on_draw(Loom::Graphics* g) {
  // Loading first means a background set here is already in the control for this same drawing.
  if (game_screen_) game_screen_->load_background(g);
  quern::loom::ScreenControl::on_draw(g);
}

}  // namespace quern::fern_hollow
