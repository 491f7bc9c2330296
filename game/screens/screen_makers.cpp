#include "game/screens/screen_makers.h"

namespace quern::fern_hollow {

TutorialScreenMaker& tutorial_screen_maker() {
  static TutorialScreenMaker maker;
  return maker;
}

NewOrContinueGameScreenMaker& new_or_continue_game_screen_maker() {
  static NewOrContinueGameScreenMaker maker;
  return maker;
}

GlobalMapScreenMaker& global_map_screen_maker() {
  static GlobalMapScreenMaker maker;
  return maker;
}

}  // namespace quern::fern_hollow
