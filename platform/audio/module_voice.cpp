/*
 * Plays a libopenmpt module as a mixer voice. load() parses the data, the constructor registers
 * the voice, and the mixer then calls mix() while the voice is playing and not paused. Changes
 * that affect the sound mostly take SyncedLock, so frames already due are mixed with the old state
 * first. The mixer lock also protects the module, which mix() reads from the rendering side.
 */
#include "platform/audio/module_voice.h"

#include <libopenmpt/libopenmpt.h>

namespace platform {
namespace audio {

std::unique_ptr<ModuleVoice> ModuleVoice::load(const void* data, size_t size) {
  if (!data || size == 0) return nullptr;
  openmpt_module* m = openmpt_module_create_from_memory2(data, size, openmpt_log_func_silent, nullptr,
                                                         openmpt_error_func_ignore, nullptr, nullptr, nullptr,
                                                         nullptr);
  if (!m) return nullptr;
  return std::unique_ptr<ModuleVoice>(new ModuleVoice(m));
}

ModuleVoice::ModuleVoice(openmpt_module* m) : module_(m) {
  openmpt_module_set_repeat_count(module_, 0);
  Mixer::get().add(this);
}

// Unregistering comes first: until it returns, a render may still be reading from the module.
ModuleVoice::~ModuleVoice() {
  Mixer::get().remove(this);
  openmpt_module_destroy(module_);
}

void ModuleVoice::play(bool restart) {
  SyncedLock g;
  // A song that reached its end starts over, as a replay would.
  if (restart || !playing_) {
    // Without restart, a stopped song resumes where it was, unless it stands at its end.
    if (restart || openmpt_module_get_position_seconds(module_) >= openmpt_module_get_duration_seconds(module_))
      openmpt_module_set_position_order_row(module_, 0, 0);
  }
  playing_ = true;
  paused_ = false;
}

void ModuleVoice::stop() {
  SyncedLock g;
  playing_ = false;
  paused_ = false;
}

void ModuleVoice::set_paused(bool paused) {
  SyncedLock g;
  paused_ = paused;
}

void ModuleVoice::set_looping(bool looping) {
  std::lock_guard<std::recursive_mutex> g(Mixer::get().lock());
  looping_ = looping;
  // libopenmpt takes -1 as repeat forever and 0 as play once.
  openmpt_module_set_repeat_count(module_, looping ? -1 : 0);
}

// Syncing first lets mix() reach a song end that has already passed.
bool ModuleVoice::playing() {
  SyncedLock g;
  return playing_;
}

bool ModuleVoice::paused() {
  std::lock_guard<std::recursive_mutex> g(Mixer::get().lock());
  return playing_ && paused_;
}

void ModuleVoice::set_order(int order) {
  SyncedLock g;
  openmpt_module_set_position_order_row(module_, order, 0);
}

int ModuleVoice::order() {
  SyncedLock g;
  return openmpt_module_get_current_order(module_);
}

int ModuleVoice::row() {
  SyncedLock g;
  return openmpt_module_get_current_row(module_);
}

int ModuleVoice::orders() {
  std::lock_guard<std::recursive_mutex> g(Mixer::get().lock());
  return openmpt_module_get_num_orders(module_);
}

double ModuleVoice::length_seconds() {
  std::lock_guard<std::recursive_mutex> g(Mixer::get().lock());
  return openmpt_module_get_duration_seconds(module_);
}

void ModuleVoice::set_gain(float gain) {
  SyncedLock g;
  gain_ = gain;
}

void ModuleVoice::mix(float* out, size_t frames) {
  if (scratch_.size() < frames * 2) scratch_.resize(frames * 2);
  const size_t got =
      openmpt_module_read_interleaved_float_stereo(module_, static_cast<int32_t>(kOutputRate), frames, scratch_.data());
  for (size_t i = 0; i < got * 2; ++i) out[i] += scratch_[i] * gain_;
  // A short read means the song ended: if 300 of 1024 frames arrive, those are mixed, the rest
  // stays silent and the voice becomes inactive.
  if (got < frames) playing_ = false;
}

}  // namespace audio
}  // namespace platform
