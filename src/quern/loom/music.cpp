/*
 * Passes music calls on to the current application's music interface, which is looked up again on
 * each call. Without one, commands do nothing and queries return a failure value.
 */
#include "src/quern/loom/music.h"

#include "framework/media/music_interface.h"
#include "framework/shell/loom_app_base.h"

namespace quern::loom {
namespace {

int next_music_id = 0;

Loom::MusicInterface* music() { return Loom::CurrentApp ? Loom::CurrentApp->GetMusicInterface() : nullptr; }

}  // namespace

int load_music(const std::string& file_name) {
  Loom::MusicInterface* backend = music();
  if (!backend || !backend->LoadMusic(next_music_id, file_name)) return -1;
  // The counter advances only after a successful load, so a failed one uses up no id. The first
  // loaded track gets 0.
  return next_music_id++;
}

void unload_music(int id) {
  if (Loom::MusicInterface* backend = music()) backend->UnloadMusic(id);
}

void play_music(int id, int offset, bool no_loop) {
  if (Loom::MusicInterface* backend = music()) backend->PlayMusic(id, offset, no_loop);
}

void stop_music(int id) {
  if (Loom::MusicInterface* backend = music()) backend->StopMusic(id);
}

void pause_all_music() {
  if (Loom::MusicInterface* backend = music()) backend->PauseAllMusic();
}

void resume_all_music() {
  if (Loom::MusicInterface* backend = music()) backend->ResumeAllMusic();
}

// Without a music interface the answer is false, which the music player reads as a track that has
// ended.
bool is_music_playing(int id) {
  Loom::MusicInterface* backend = music();
  return backend && backend->IsPlaying(id);
}

void fade_in_music(int id, int offset, double speed, bool no_loop) {
  if (Loom::MusicInterface* backend = music()) backend->FadeIn(id, offset, speed, no_loop);
}

void fade_out_music(int id, bool stop_when_silent, double speed) {
  if (Loom::MusicInterface* backend = music()) backend->FadeOut(id, stop_when_silent, speed);
}

}  // namespace quern::loom
