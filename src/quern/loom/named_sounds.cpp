/*
 * Turns sound names into counted ids, and ids into playing instances addressed by handles. A name
 * is brought to backslashes, looked up without its extension and loaded under one lock, which also
 * guards the reference counts and the set of failed names. Playing asks the current application's
 * manager for an instance and files it in a map under a fresh handle, through which later calls
 * stop, fade or query it. The counts and the instance map are tied to the manager's generation and
 * empty themselves when it changes.
 */
#include "src/quern/loom/named_sounds.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "framework/media/asset_misses.h"
#include "framework/media/sound_manager.h"
#include "framework/shell/loom_app_base.h"
#include "framework/media/dsound_manager.h"
#include "q/critical_section.h"
#include "q/log.h"

namespace quern::loom {
namespace {

// Sound resources load and release on the loader threads while the main thread plays.
quern::CriticalSection& load_lock() {
  static quern::CriticalSection lock;
  return lock;
}

// Used under the load lock. Entries keep their extension, so "a/b.wav" and "a\b.wav" share one,
// while "a\b" has its own.
std::set<std::string>& failed_names() {
  static std::set<std::string> names;
  return names;
}
Loom::SoundManager* sound_manager() {
  return Loom::CurrentApp ? Loom::CurrentApp->GetSoundManager() : nullptr;
}
// 0 while there is no manager.
uint64_t sound_manager_generation() {
  Loom::SoundManager* manager = sound_manager();
  return manager ? manager->GetGeneration() : 0;
}

// Ids and instances belong to the manager that made them. Once the current manager is another
// one (its application went, and a new manager may stand at the old one's address), the old
// manager has deleted them: they are forgotten unread.

// Under the load lock.
std::map<int, int>& reference_counts() {
  static std::map<int, int> counts;
  static uint64_t owner = 0;
  const uint64_t current = sound_manager_generation();
  // Generation 0 counts as a change too: when the application goes, counts kept for generation 3
  // meet 0 and are cleared, so nothing is carried over to the next manager.
  if (current != owner) {
    counts.clear();
    owner = current;
  }
  return counts;
}

// Main thread only.
std::map<int, Loom::SoundInstance*>& playing() {
  static std::map<int, Loom::SoundInstance*> instances;
  static uint64_t owner = 0;
  const uint64_t current = sound_manager_generation();
  if (current != owner) {
    instances.clear();
    owner = current;
  }
  return instances;
}
// Runs on across manager changes, so a handle kept from an old manager does not name a sound of
// the new one.
int next_handle = 0;

SoundPlayObserver& play_observer() {
  static SoundPlayObserver observer;
  return observer;
}

// May return an instance that has finished, since those stay in the map until the next
// play_sound_id.
Loom::SoundInstance* find_instance(int handle) {
  const auto& instances = playing();
  const auto it = instances.find(handle);
  return it == instances.end() ? nullptr : it->second;
}

void drop_finished_instances() {
  auto& instances = playing();
  for (auto it = instances.begin(); it != instances.end();) {
    if (it->second->IsPlaying()) {
      ++it;
      continue;
    }
    // Release comes first, as erase drops the pointer to the instance; erase then gives the next
    // element, so the loop must not step forward itself here.
    it->second->Release();
    it = instances.erase(it);
  }
}

}  // namespace

std::string sound_base_name(const std::string& name) {
  std::string path = name;
  std::replace(path.begin(), path.end(), '/', '\\');
  const size_t slash = path.rfind('\\');
  const size_t file_start = slash == std::string::npos ? 0 : slash + 1;
  // The last dot counts only inside the file name: "data/v1.2/drop" becomes "data\v1.2\drop" with
  // its dot kept, while "data/drop.ogg" becomes "data\drop".
  const size_t dot = path.rfind('.');
  if (dot != std::string::npos && dot >= file_start) path.erase(dot);
  return path;
}

int load_sound(const std::string& name, bool force) {
  quern::ScopedLock lock(load_lock());
  std::string path = name;
  std::replace(path.begin(), path.end(), '/', '\\');
  if (!force && failed_names().count(path)) {
    Loom::ReportAssetMiss(Loom::AssetMissKind::Sound, path);
    return -1;
  }

  Loom::SoundManager* manager = sound_manager();
  const std::string base = sound_base_name(path);
  int id = manager ? manager->LoadSoundByName(base) : -1;
  // The lookup is by base name, so the placeholder, written as that name with .wav, can be found
  // by the second try even when the name asked for had another extension.
  if (id < 0 && force && manager) {
    write_silent_wav(path);
    id = manager->LoadSoundByName(base);
  }
  if (id < 0) {
    Loom::ReportAssetMiss(Loom::AssetMissKind::Sound, path);
    failed_names().insert(path);
    if (force) {
      log_error.record() << "can't load sound: " << path << " num loaded sources: "
                         << (manager ? manager->CountLoadedSounds() : 0) << std::endl;
    }
    return -1;
  }
  ++reference_counts()[id];
  return id;
}

void release_sound(int id) {
  if (id == -1) return;
  quern::ScopedLock lock(load_lock());
  auto& counts = reference_counts();
  // After two loads the count is 2: the first release leaves 1 and returns, the second leaves 0,
  // drops the entry and hands the id back to the manager.
  const int left = --counts[id];
  if (left > 0) return;
  counts.erase(id);
  if (Loom::SoundManager* manager = sound_manager()) manager->ReleaseSound(static_cast<unsigned>(id));
}

int play_sound(const std::string& name, bool looping, bool force) {
  const int id = load_sound(name, force);
  const int handle = id == -1 ? 0 : play_sound_id(id, looping);
  if (play_observer()) play_observer()(name, looping, handle);
  return handle;
}

void set_sound_play_observer(SoundPlayObserver observer) { play_observer() = std::move(observer); }

int play_sound_id(int id, bool looping) {
  drop_finished_instances();
  if (id == -1) return 0;
  Loom::SoundManager* manager = sound_manager();
  Loom::SoundInstance* instance = manager ? manager->CreateInstance(static_cast<unsigned>(id)) : nullptr;
  if (!instance) return 0;
  if (++next_handle == 0) ++next_handle;
  instance->Play(looping, false);
  playing()[next_handle] = instance;
  return next_handle;
}

void stop_sound(int handle) {
  auto& instances = playing();
  const auto it = instances.find(handle);
  if (it == instances.end()) return;
  it->second->Stop();
  it->second->Release();
  instances.erase(it);
}

void release_sound_handles() {
  auto& instances = playing();
  // Entries stay until the loop is over, since erasing inside a range loop would break its
  // iterator.
  for (const auto& [handle, instance] : instances) {
    instance->Stop();
    instance->Release();
  }
  instances.clear();
}

void set_sound_position(int handle, float position) {
  if (Loom::SoundInstance* instance = find_instance(handle)) instance->SetPosition(position);
}

void fade_out_sound(int handle, bool stop_when_silent, double speed) {
  if (Loom::SoundInstance* instance = find_instance(handle)) instance->FadeOut(stop_when_silent, speed, false);
}

void fade_in_sound(int handle, double speed) {
  if (Loom::SoundInstance* instance = find_instance(handle)) instance->FadeIn(speed);
}

bool is_sound_playing(int handle) {
  Loom::SoundInstance* instance = find_instance(handle);
  return instance && instance->IsPlaying();
}

void set_sound_volume(int percent) {
  // Dividing by 100.0 keeps the fraction: 35 gives 0.35, where integer division would give 0.
  if (Loom::CurrentApp) Loom::CurrentApp->SetSfxVolume(percent / 100.0);
}

void set_music_volume(int percent) {
  if (Loom::CurrentApp) Loom::CurrentApp->SetMusicVolume(percent / 100.0);
}

float sound_length(int id) {
  Loom::SoundManager* manager = sound_manager();
  return manager && id != -1 ? manager->GetSoundLength(id) : 0.0f;
}

int sound_length_bytes(int id) {
  Loom::SoundManager* manager = sound_manager();
  return manager && id != -1 ? manager->GetSoundLengthBytes(id) : 0;
}

}  // namespace quern::loom
