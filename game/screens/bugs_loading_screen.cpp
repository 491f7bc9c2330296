/*
 * Loads the pictures of a set of bug kinds on a worker thread while a progress view animates on
 * the main thread. The constructor plans the work and starts the worker; updates then move the
 * view towards the worker's progress, install the pictures in the game's caches once the worker
 * has ended, and pop the screen when the bar has caught up. The work list has no lock: the main
 * thread uses it only before the worker starts and after loader_ended_ reads true. A shared slot
 * and flag let other code find the screen and ask whether it is up.
 */
#include "game/screens/bugs_loading_screen.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "framework/media/graphics.h"
#include "framework/media/image.h"
#include "framework/media/memory_image.h"
#include "game/farm/bug.h"
#include "game/farm/farm.h"
#include "game/progress/game.h"
#include "game/progress/game_session.h"
#include "game/screens/app.h"
#include "game/screens/loading_screen.h"
#include "game/screens/resource_manager.h"
#include "q/placeholder_map.h"
#include "src/quern/loom/gui/animation_spot.h"
#include "src/quern/loom/gui/screen_control.h"
#include "src/quern/loom/gui/screen_stack.h"
#include "src/quern/loom/gui/screen_system.h"
#include "src/quern/loom/gui/skin.h"
#include "src/quern/loom/gui/string_spot.h"
#include "src/quern/loom/utils.h"

namespace quern::fern_hollow {

namespace bugs_loading_screen_detail {

boost::shared_ptr<bugs_loading::LS>& screen_slot() {
  static boost::shared_ptr<bugs_loading::LS> screen;
  return screen;
}

std::atomic<bool>& shown_flag() {
  static std::atomic<bool> shown{false};
  return shown;
}

}  // namespace bugs_loading_screen_detail

namespace bugs_loading {

LS::LS(GameSession& session, const std::set<std::string>& kinds)
    : FHBasicScreen(std::string()),
      session_(&session),
      step_(static_cast<float>(static_cast<uint64_t>(session.app()->frame_time_ms())) / 1000.0f),
      view_(session.app(), session.app()->mWidth, session.app()->mHeight) {
  App* app = session.app();
  control()->set_dimensions(math::Dimensions2<int>(app->mWidth, app->mHeight));
  loader_.kinds = kinds;
  loader_.resources = ResourceManager::instance_shared();
  Game* game = session.game();
  loader_.farm = game ? game->current_farm().get() : nullptr;

  plan(&loader_);
  try {
    thread_ = std::thread([this] {
      loader_thread(&loader_);
      loader_ended_.store(true);
    });
  } catch (const std::system_error&) {
    // Without a thread the kinds load here, rather than the day waiting for ever.
    loaded_in_place_ = true;
    loader_thread(&loader_);
    loader_ended_.store(true);
  }
}

// The worker uses members through a raw this, so it must have finished before they are destroyed.
// Destroying a std::thread that is still joinable would also end the program.
LS::~LS() {
  loader_.stop.store(true);
  if (thread_.joinable()) thread_.join();
}

// A kind whose sets are all cached still gets an entry, with an empty animation list: the worker
// loads nothing for it but counts it in the progress. Without a game there is no cache to ask, so
// all its sets are planned.
void LS::plan(Loader* loader) {
  loader->work.clear();
  Game* game = loader->farm ? loader->farm->game() : nullptr;
  for (const std::string& type : loader->kinds) {
    Bug bug(loader->farm);
    bug.set_type(type);
    // Sets the game's caches hold already are not loaded again.
    std::vector<std::string> animations;
    for (const std::string& animation : bug.animation_kinds())
      if (!game || !game->bug_animation_cache(animation).has_type(type)) animations.push_back(animation);
    loader->work.push_back(Kind{type, bug.animation_folder(), std::move(animations), {}});
  }
}

int32_t LS::loader_thread(Loader* loader) {
  // Pictures only: the skin's loads hold their own lock while the main thread draws.
  int32_t result = 0;
  int count = 0;
  const float total = static_cast<float>(loader->work.size());
  for (Kind& kind : loader->work) {
    // Equal sizes mean nothing is left to load, as for a fully cached kind where both are 0.
    if (kind.pictures.size() != kind.animations.size()) {
      try {
        // Collected in a local and moved into the kind only when complete, so a throw half-way
        // leaves the sizes unequal and install() skips the kind.
        std::vector<BugAnimationSelecter::Images> pictures;
        for (const std::string& animation : kind.animations)
          pictures.push_back(BugAnimationSelecter::load_images(animation, kind.folder));
        kind.pictures = std::move(pictures);
      } catch (...) {
        result = -1;
      }
    }
    // A failed kind counts too: with 4 kinds, the second stores 2 / 4 = 0.5 whether or not it
    // loaded.
    ++count;
    loader->progress.store(static_cast<float>(count) / total);
    if (loader->stop.load()) return result;
  }
  // With an empty work list the loop stores nothing, so this line alone lets the bar fill and the
  // screen leave.
  loader->progress.store(1.0f);
  return result;
}

void LS::install(Loader* loader) {
  Game* game = loader->farm ? loader->farm->game() : nullptr;
  if (!game) return;
  for (Kind& kind : loader->work) {
    if (kind.pictures.size() != kind.animations.size()) continue;
    for (size_t i = 0; i < kind.animations.size(); ++i)
      game->bug_animation_cache(kind.animations[i]).adopt(kind.type, std::move(kind.pictures[i]));
    // The pictures were moved out above; with the list empty, a second call would skip this kind.
    kind.pictures.clear();
  }
}

void LS::load() {
  quern::loom::set_loading_mode(true);
  FHBasicScreen::load();
}

void LS::unload() {
  quern::loom::set_loading_mode(false);
  FHBasicScreen::unload();
}

void LS::on_deactivated() {
  FHBasicScreen::on_deactivated();
  auto& slot = bugs_loading_screen_detail::screen_slot();
  // Clears only its own entry, since a later show may already have put another screen in the slot.
  if (slot.get() == this) slot.reset();
}

void LS::on_calculate() {
  view_.advance(step_, loader_.progress.load(), approach_time_);
  control()->mark_dirty();
  FHBasicScreen::on_calculate();
  // Runs once. The flag is the last thing the worker sets, so the join hardly waits, and the
  // caches are filled on the main thread.
  if (!installed_ && loader_ended_.load()) {
    installed_ = true;
    if (thread_.joinable()) thread_.join();
    install(&loader_);
  }
  // Waits for the drawn bar as well as the worker. The install above comes first, so the caches
  // are filled before the screen is popped.
  if (!leaving_ && loader_ended_.load() && view_.shown_progress() > 0.9999f) {
    leaving_ = true;
    if (auto* system = screen_system()) system->pop_top();
    bugs_loading_screen_detail::shown_flag().store(false);
  }
}

// The target is the worker's real progress, so a click cannot carry the bar past what has been
// loaded.
void LS::on_click() { view_.jump_to(loader_.progress.load()); }

void LS::on_draw(Loom::Graphics* g) { view_.draw(g); }

}  // namespace bugs_loading

void show_bugs_loading_screen(GameSession& session, const std::set<std::string>& kinds) {
  auto screen = boost::shared_ptr<bugs_loading::LS>(new bugs_loading::LS(session, kinds));
  bugs_loading_screen_detail::screen_slot() = screen;
  if (auto* system = session.app()->screen_system()) system->push_popup(screen);
  bugs_loading_screen_detail::shown_flag().store(true);
}

bool is_bugs_loading_shown() { return bugs_loading_screen_detail::shown_flag().load(); }

boost::shared_ptr<bugs_loading::LS> bugs_loading_screen() { return bugs_loading_screen_detail::screen_slot(); }

// If the slot holds the last reference, this reset runs the destructor, which waits for the kind
// being loaded.
void release_bugs_loading_screen() {
  bugs_loading_screen_detail::screen_slot().reset();
  bugs_loading_screen_detail::shown_flag().store(false);
}

}  // namespace quern::fern_hollow
