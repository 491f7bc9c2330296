#pragma once
// A guest run shares the player's folders with the player's own run (a screen saver started
// beside the game): it writes none of the player's files and keeps none of the files a run keeps
// about itself (its logs, its recording), so it neither overwrites nor moves the running game's.
// Marked once, at the start, before the run's first record.
namespace quern {

void set_guest_run(bool guest);
bool guest_run();

}  // namespace quern
