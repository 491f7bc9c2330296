/*
 * Converts the application's frame time from milliseconds to seconds, so a 16 ms step gives 0.016.
 */
#include "game/screens/frame_step.h"

#include <cstdint>

#include "game/progress/game_session.h"
#include "game/screens/app.h"

namespace quern::fern_hollow {

float frame_step_seconds(const GameSession& session) {
  App* app = session.app();
  return app ? static_cast<float>(static_cast<uint64_t>(app->frame_time_ms())) / 1000.0f : 0.0f;
}

}  // namespace quern::fern_hollow
