#pragma once
// The staged game as a player runs it, in a scratch folder: a copy of its run folder whose main
// menu comes up at once, and the player's own folders beside it.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "support/scratch_folder.h"

namespace test_support {

// Copies the run folder to `run` and makes the folders of player_environment in `scratch`.
inline void stage_game(const ScratchFolder& scratch, const std::string& run) {
  namespace fs = std::filesystem;
  fs::copy(FH_GAME_DIR, run, fs::copy_options::recursive);
  // No logos, no loading bar, no patches: the game's window comes up at once.
  std::ofstream(run + "/config/config.cfg.xml")
      << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n  <debug show_load_progress=\"false\"/>\n"
         "  <game use_patches=\"false\"/>\n</root>\n";
  for (const char* folder : {"home", "data", "config", "state", "run", "tmp"}) fs::create_directories(scratch / folder);
  fs::permissions(scratch / "run", fs::perms::owner_all, fs::perm_options::replace);
}

// The game's folders in `scratch` (home, data, settings, state, runtime, temporary) and its
// sound off, over the test's own environment.
inline std::map<std::string, std::string> player_environment(const ScratchFolder& scratch) {
  return {{"HOME", scratch / "home"},
          {"XDG_DATA_HOME", scratch / "data"},
          {"XDG_CONFIG_HOME", scratch / "config"},
          {"XDG_STATE_HOME", scratch / "state"},
          {"XDG_RUNTIME_DIR", scratch / "run"},
          {"TMPDIR", scratch / "tmp"},
          {"SDL_AUDIODRIVER", "dummy"}};
}

}  // namespace test_support
