/*
 * Plays a list of tracks one after another, fading each in and the one before it out. The owner
 * loads a list, calls play and then keeps calling update, which notices when the current track has
 * ended and starts the next. A replaced track moves to the fading list, and its id stays there
 * until the track is silent and can be unloaded.
 */
#include "src/quern/loom/music_player.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <list>
#include <vector>

#include "framework/media/dsound_manager.h"
#include "framework/shell/loom_app_base.h"
#include "framework/shell/pak_fopen.h"
#include "framework/shell/pak_store.h"
#include "platform/crt.h"
#include "q/scope_profiler.h"
#include "src/quern/loom/music.h"

namespace quern::loom {

class MusicPlayer_Impl_ {
 public:
  bool playing = false;
  bool paused = false;
  // 0 plays in list order and wraps around, 1 picks at random, and other values start no track.
  int32_t mode = 0;
  std::vector<std::string> play_list;
  // A music id, while current_index is a position in play_list; -1 means none in both.
  int32_t current_track = -1;
  int32_t current_index = -1;
  std::list<int> fading_tracks;
  double fade_in_speed = 0.002;
  double fade_out_speed = 0.002;
  std::string play_list_file;
  // Random order draws from its own generator: tracks end on the sound device's clock, so their
  // picks must leave the game's numbers alone for a demo to replay. play in random order seeds
  // it with one of them.
  uint32_t random_state = 1;

  int next_random() {
    // Unsigned arithmetic wraps at 32 bits by definition. From state 1 the new state is 2745024,
    // whose upper half gives 41; results lie between 0 and 32767.
    random_state = random_state * 214013u + 2531011u;
    return static_cast<int>((random_state >> 16) & 0x7FFF);
  }
  void start_next_track();
  void unload_silent_fading_tracks();
};

namespace {

bool sound_ready() {
  Loom::SoundManager* manager = Loom::CurrentApp ? Loom::CurrentApp->GetSoundManager() : nullptr;
  return manager && manager->IsReady();
}

// The pak interface's line reader, or the run-time's on a file opened in text mode.
char* read_line(char* buffer, int size, PFILE* file) {
  if (PakStore* store = GetPakStore()) return store->FGetS(buffer, size, file);
  return file->file ? fgets(buffer, size, file->file) : nullptr;
}

}  // namespace

void MusicPlayer_Impl_::start_next_track() {
  // Without a ready sound device nothing changes, so the current track and index are kept.
  if (!sound_ready()) return;
  if (current_track != -1) {
    fade_out_music(current_track, true, fade_out_speed);
    fading_tracks.push_back(current_track);
    current_track = -1;
  }
  if (play_list.empty()) return;
  const int count = static_cast<int>(play_list.size());
  if (mode == 1) {
    // The empty-list test above keeps count from being zero here.
    current_index = next_random() % count;
  } else if (mode == 0) {
    // With three tracks the index runs -1, 0, 1, 2, 0. Testing with >= also restarts at 0 when a
    // shorter list was loaded meanwhile.
    current_index = current_index == -1 || current_index >= count - 1 ? 0 : current_index + 1;
  } else {
    return;
  }
  current_track = load_music(play_list[current_index]);
  // Each track plays once; update notices its end.
  if (current_track != -1) fade_in_music(current_track, 0, fade_in_speed, true);
}

void MusicPlayer_Impl_::unload_silent_fading_tracks() {
  for (auto it = fading_tracks.begin(); it != fading_tracks.end();) {
    // Tracks on this list were told to stop when silent, so one that no longer plays has finished
    // its fade.
    if (is_music_playing(*it)) {
      ++it;
      continue;
    }
    unload_music(*it);
    it = fading_tracks.erase(it);
  }
}

MusicPlayer::MusicPlayer() : impl_(new MusicPlayer_Impl_) {}

MusicPlayer::~MusicPlayer() {
  if (impl_->current_track != -1) {
    stop_music(impl_->current_track);
    // Joining the list lets the sweep below unload the stopped track too.
    impl_->fading_tracks.push_back(impl_->current_track);
  }
  impl_->unload_silent_fading_tracks();
  delete impl_;
}

bool MusicPlayer::load_play_list(const std::string& file_name) {
  PFILE* file = PakFOpen(file_name.c_str(), "r");
  // A file that cannot be opened leaves the previous list and its name in place.
  if (!file) return false;
  impl_->play_list_file = file_name;
  impl_->play_list.clear();
  char line[1024];
  while (read_line(line, sizeof line, file)) {
    size_t length = std::strlen(line);
    if (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) --length;
    impl_->play_list.emplace_back(line, length);
  }
  PakFClose(file);
  return true;
}

// Calling this during playback moves on to another track, since the current one is faded out
// first.
void MusicPlayer::play() {
  impl_->playing = true;
  // Only random order draws a seed, so playing in list order takes nothing from the shared
  // generator.
  if (impl_->mode == 1) impl_->random_state = static_cast<uint32_t>(platform::crt::rand());
  impl_->start_next_track();
}

void MusicPlayer::stop() {
  ScopeProfiler profile("MusicPlayer::stop()");
  impl_->playing = false;
  if (impl_->current_track != -1) {
    fade_out_music(impl_->current_track, true, impl_->fade_out_speed);
    impl_->fading_tracks.push_back(impl_->current_track);
    impl_->current_track = -1;
  }
  // After this reset, playing in list order begins again at the first entry.
  impl_->current_index = -1;
}

void MusicPlayer::update() {
  ScopeProfiler profile("MusicPlayer::update()");
  // The paused test keeps a paused track from being taken for one that has ended.
  if (!impl_->playing || impl_->current_track == -1 || impl_->paused) return;
  impl_->unload_silent_fading_tracks();
  if (!is_music_playing(impl_->current_track)) impl_->start_next_track();
}

void MusicPlayer::next() { impl_->start_next_track(); }

void MusicPlayer::pause() {
  impl_->paused = true;
  pause_all_music();
}

void MusicPlayer::resume() {
  impl_->paused = false;
  resume_all_music();
}

bool MusicPlayer::is_playing() const { return impl_->playing; }
bool MusicPlayer::is_paused() const { return impl_->paused; }
int MusicPlayer::mode() const { return impl_->mode; }
// Takes effect when the next track is chosen; the current one plays on.
void MusicPlayer::set_mode(int mode) { impl_->mode = mode; }
void MusicPlayer::set_fade_in_speed(double speed) { impl_->fade_in_speed = speed; }
void MusicPlayer::set_fade_out_speed(double speed) { impl_->fade_out_speed = speed; }
const std::string& MusicPlayer::play_list_file() const { return impl_->play_list_file; }

}  // namespace quern::loom
