#pragma once
// The makers of the quest screens a town opens (game/screens/town_popup_makers.h): the game
// application installs them for its lifetime.
namespace quern::fern_hollow {

void install_quest_screen_makers();
void remove_quest_screen_makers();

}  // namespace quern::fern_hollow
