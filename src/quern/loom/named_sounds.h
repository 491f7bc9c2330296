#pragma once
// Sound effects by path ("data/sounds/no_water", with or without extension): loaded on first use
// through the application's sound manager, counted per sound id, and played under small handles
// (1, 2, 3 ...; 0 means no sound). Loading and releasing may run on loader threads; playing and
// the handle calls belong to the main thread.
#include <functional>
#include <string>

namespace quern::loom {

// The sound id, -1 when it cannot be loaded. A name that failed is not tried again unless forced;
// forcing writes a silent placeholder for a missing sound and tries once more.
int load_sound(const std::string& name, bool force);
// Drops one reference; the last one frees the sound. -1 is ignored.
void release_sound(int id);

// Each play keeps a reference to the sound for good. 0 when nothing plays.
int play_sound(const std::string& name, bool looping, bool force);
int play_sound_id(int id, bool looping);
void stop_sound(int handle);

// Told of every play_sound request after it ran, played or not (handle 0), so tests can see
// what the game asked to hear. An empty function removes the observer.
using SoundPlayObserver = std::function<void(const std::string& name, bool looping, int handle)>;
void set_sound_play_observer(SoundPlayObserver observer);

// Unknown handles are ignored; the query answers false for them.
void set_sound_position(int handle, float position);
void fade_out_sound(int handle, bool stop_when_silent, double speed);
// From silence, at the speed per update.
void fade_in_sound(int handle, double speed);
bool is_sound_playing(int handle);
// Stops every handle and forgets it. Handles of a sound manager that has gone are forgotten
// without this, at the next call after the manager changed.
void release_sound_handles();

// Percent of full volume, applied as the application's effects or music volume.
void set_sound_volume(int percent);
void set_music_volume(int percent);

float sound_length(int id);
// 0 for -1.
int sound_length_bytes(int id);

// Writes a 50-byte silent WAV as "<name without extension>.wav" when no file of that name
// exists yet; fails silently. A guest run writes none.
void write_silent_wav(const std::string& name);

// The name with backslashes and without its extension, as the sound manager knows sounds.
std::string sound_base_name(const std::string& name);

}  // namespace quern::loom
