// The screens that show a player's name, headless: each name as typed, Zoë and Zoé told apart in
// the farmer list.
#include "game/start_up/player_names_tour.h"

namespace {

using player_names_tour::PlayerNamesTour;

TEST_F(PlayerNamesTour, EachScreenShowsTheNamesAsTyped) { IN_OWN_PROCESS(check(tour(), "headless_")); }

}  // namespace
