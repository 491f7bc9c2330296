#pragma once
// Music through the application's music interface. Every loaded track gets a new id from one
// process-wide counter; without an application or a music interface nothing loads or plays.
#include <string>

namespace quern::loom {

// -1 when the track cannot be loaded.
int load_music(const std::string& file_name);
void unload_music(int id);
void play_music(int id, int offset, bool no_loop);
void stop_music(int id);
void pause_all_music();
void resume_all_music();
bool is_music_playing(int id);
void fade_in_music(int id, int offset, double speed, bool no_loop);
void fade_out_music(int id, bool stop_when_silent, double speed);

}  // namespace quern::loom
