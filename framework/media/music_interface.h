#pragma once
// Music as the application and the layers above play it: songs under ids the caller chooses,
// each with its own volume, volume limit and fade. This class is the back-end used when sound is
// off: every operation does nothing, and nothing loads or plays.
#include <string>

namespace Loom {

class MusicInterface {
public:
  virtual ~MusicInterface() = default;

  virtual bool LoadMusic(int id, const std::string& path) { return false; }
  // An offset of -1 keeps the song's position.
  virtual void PlayMusic(int id, int offset, bool noLoop) {}
  virtual void StopMusic(int id) {}
  virtual void PauseMusic(int id) {}
  virtual void ResumeMusic(int id) {}
  virtual void StopAllMusic() {}
  virtual void UnloadMusic(int id) {}
  virtual void UnloadAllMusic() {}
  virtual void PauseAllMusic() {}
  virtual void ResumeAllMusic() {}
  // The volume moves by `speed` on every Update until it reaches the limit.
  virtual void FadeIn(int id, int offset, double speed, bool noLoop) {}
  // The volume falls by `speed` on every Update until silent; then the song stops when asked.
  virtual void FadeOut(int id, bool stopWhenFaded, double speed) {}
  virtual void FadeOutAll(bool stopWhenFaded, double speed) {}
  // 0 ... 1.
  virtual void SetSongVolume(int id, double volume) {}
  virtual void SetSongVolumeLimit(int id, double limit) {}
  virtual bool IsPlaying(int id) { return false; }
  // The overall music volume, 0 ... 1.
  virtual void SetVolume(double volume) {}
  virtual void SetSongGain(int id, double gain) {}
  // Once per update frame: advances the fades.
  virtual void Update() {}
};

}  // namespace Loom
