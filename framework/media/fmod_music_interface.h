#pragma once
// Music through FMOD: tracker songs as FMOD modules, and sample songs (an Ogg file decoded once
// into a WAVE cache, or an intro joined to a loop) each on the FMOD channel of its id. FMOD
// itself is started and closed by the sound manager.
#include <map>
#include <string>

#include "fmod/fmod.h"
#include "framework/media/music_interface.h"
#include "framework/media/song_fade.h"
#include "win32/base.h"

namespace Loom {

class FMOD_INSTANCE;

class FModMusicInterface : public MusicInterface {
public:
  struct Song : SongFade {
    FSOUND_SAMPLE* mSample = nullptr;  // sample songs
    FMUSIC_MODULE* mModule = nullptr;  // tracker songs
    bool mLoop = false;  // sample songs: the loop mode they play with
  };

  // The window is not used.
  explicit FModMusicInterface(HWND window);
  ~FModMusicInterface() override;
  FModMusicInterface(const FModMusicInterface&) = delete;
  FModMusicInterface& operator=(const FModMusicInterface&) = delete;

  bool LoadMusic(int id, const std::string& path) override;
  void PlayMusic(int id, int offset, bool noLoop) override;
  void StopMusic(int id) override;
  void PauseMusic(int id) override;
  void ResumeMusic(int id) override;
  void StopAllMusic() override;
  void FadeIn(int id, int offset, double speed, bool noLoop) override;
  void FadeOut(int id, bool stopWhenFaded, double speed) override;
  void FadeOutAll(bool stopWhenFaded, double speed) override;
  void SetSongVolume(int id, double volume) override;
  bool IsPlaying(int id) override;
  void SetVolume(double volume) override;
  void Update() override;

  // One sample song of `intro` followed by `loop` (paths without extension, as for
  // LoadMusicCached), looping over the loop part. Both must share frequency and mode.
  virtual bool LoadMusicIntroLoop(int id, const std::string& intro, const std::string& loop, bool loopFlag);
  // A sample song from `path` + ".ogg", through the music cache.
  virtual bool LoadMusicCached(int id, const std::string& path, bool loopFlag);

  const Song* FindSong(int id) const;

protected:
  // The cache's "cached\<name>.wav" under the shared data folder when it loads, unchanged and
  // never checked against the Ogg file; else `path` + ".ogg", whose PCM then becomes the cache.
  // Null when neither loads.
  FSOUND_SAMPLE* LoadCachedSample_(const std::string& path);
  Song* Find_(int id);
  void SendVolume_(int id, const Song& song);
  void Stop_(int id, const Song& song);

  FMOD_INSTANCE* mFMod = nullptr;
  std::map<int, Song> mSongs;
  double mVolume = 1.0;
  int32_t mModuleVolumeScale = 100;
  int32_t mSampleVolumeScale = 100;
};

}  // namespace Loom
