/*
 * Maps a mode name to a factory for the starter of that mode. Calling start on the made starter
 * builds the global map screen for a session and pushes it on the screen system. The shared
 * registry fills itself on first use, and the message boxes at the end stand apart from it.
 */
#include "game/progress/game_starter.h"

#include "game/progress/registrations.h"
#include "game/screens/screen_makers.h"
#include "game/screens/screen_system_access.h"
#include "src/quern/loom/gui/screen_system.h"
#include "win32/msgbox.h"

namespace quern::fern_hollow {

void AdventureGameStarter::start(GameSession& session) {
  screen_ = global_map_screen_maker().make(session);
  quern::loom::ScreenSystem* system = screen_system();
  // Without a screen system the screen is still kept, so screen() returns it either way.
  if (screen_ && system) system->push(screen_);
}

GameStarterRegistry& GameStarterRegistry::instance() {
  static GameStarterRegistry* registry = [] {
    auto* made = new GameStarterRegistry;
    made->reset();
    return made;
  }();
  return *registry;
}

void GameStarterRegistry::reset() {
  factories_.clear();
  add(kAdventureMode, [] { return std::make_unique<AdventureGameStarter>(); });
}

void GameStarterRegistry::add(const std::string& mode, Factory factory) { factories_[mode] = std::move(factory); }

std::unique_ptr<GameStarter> GameStarterRegistry::make(const std::string& mode) const {
  auto it = factories_.find(mode);
  // An empty factory counts as unregistered, since calling an empty std::function would throw.
  return it == factories_.end() || !it->second ? nullptr : it->second();
}

namespace {
void show_placeholder_box_(const char* text) { MessageBoxA(nullptr, text, "ipad", MB_OK); }
}  // namespace

void show_support_box() { show_placeholder_box_("This is support"); }
void show_vote_box() { show_placeholder_box_("This is vote"); }
void show_news_box() { show_placeholder_box_("This is news"); }
void show_tell_a_friend_box() { show_placeholder_box_("This is tell a friend"); }

}  // namespace quern::fern_hollow
