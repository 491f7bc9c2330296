#pragma once
// Tracker music (MOD, S3M, XM, IT and the rest libopenmpt reads) rendered live into the mix.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/mixer.h"

struct openmpt_module;

namespace platform {
namespace audio {

class ModuleVoice : public Voice {
 public:
  // Null when the data is no module libopenmpt can read.
  static std::unique_ptr<ModuleVoice> load(const void* data, size_t size);
  ~ModuleVoice() override;
  ModuleVoice(const ModuleVoice&) = delete;
  ModuleVoice& operator=(const ModuleVoice&) = delete;

  // Starts from the current position; `restart` goes back to the first order first.
  void play(bool restart);
  void stop();
  void set_paused(bool paused);
  void set_looping(bool looping);
  bool playing();  // started and not at the song's end (paused counts)
  bool paused();
  void set_order(int order);
  int order();
  int row();
  int orders();
  double length_seconds();
  void set_gain(float gain);  // linear

  bool active() const override { return playing_ && !paused_; }
  void mix(float* out, size_t frames) override;

 private:
  explicit ModuleVoice(openmpt_module* m);
  openmpt_module* module_;
  std::vector<float> scratch_;
  float gain_ = 1.0f;
  bool playing_ = false, paused_ = false, looping_ = false;
};

}  // namespace audio
}  // namespace platform
