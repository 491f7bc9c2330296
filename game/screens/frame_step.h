#pragma once
// The length of the application's current update step in seconds: the step of the game's screens
// that run timers and animations once per update.
namespace quern::fern_hollow {

class GameSession;

// 0 while the session has no application.
float frame_step_seconds(const GameSession& session);

}  // namespace quern::fern_hollow
