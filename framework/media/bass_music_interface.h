#pragma once
// Music through BASS: Ogg, MP3 and WAVE songs as streams from memory, everything else as tracker
// music. The default music back-end.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "framework/media/music_interface.h"
#include "framework/media/song_fade.h"
#include "win32/base.h"

namespace Loom {

class BASS_INSTANCE;

class BassMusicInterface : public MusicInterface {
public:
  struct Song : SongFade {
    uint32_t mMusic = 0;   // tracker music; 0 for a stream
    uint32_t mStream = 0;  // 0 for tracker music
    // A stream plays from the whole file in memory, which lives as long as the stream.
    std::unique_ptr<uint8_t[]> mStreamData;

    uint32_t Handle() const { return mMusic != 0 ? mMusic : mStream; }
  };

  // Starts the library for the window; see BASS_INSTANCE for the failures that end the program.
  explicit BassMusicInterface(HWND window);
  ~BassMusicInterface() override;
  BassMusicInterface(const BassMusicInterface&) = delete;
  BassMusicInterface& operator=(const BassMusicInterface&) = delete;

  bool LoadMusic(int id, const std::string& path) override;
  void PlayMusic(int id, int offset, bool noLoop) override;
  void StopMusic(int id) override;
  void PauseMusic(int id) override;
  void ResumeMusic(int id) override;
  void StopAllMusic() override;
  void UnloadMusic(int id) override;
  void UnloadAllMusic() override;
  void PauseAllMusic() override;
  void ResumeAllMusic() override;
  void FadeIn(int id, int offset, double speed, bool noLoop) override;
  void FadeOut(int id, bool stopWhenFaded, double speed) override;
  void FadeOutAll(bool stopWhenFaded, double speed) override;
  void SetSongVolume(int id, double volume) override;
  void SetSongVolumeLimit(int id, double limit) override;
  bool IsPlaying(int id) override;
  void SetVolume(double volume) override;
  void SetSongGain(int id, double gain) override;
  void Update() override;

  const Song* FindSong(int id) const;

protected:
  Song* Find_(int id);
  void SendVolume_(const Song& song);
  // Tracker music to `offset`'s order with the loop flags, from a stopped channel.
  void RestartMusic_(const Song& song, int offset, bool noLoop, uint32_t newerFlags);
  void PlayStream_(const Song& song, int offset, bool noLoop);
  void FreeSong_(Song& song);

  BASS_INSTANCE* mBass = nullptr;
  std::map<int, Song> mSongs;
  int32_t mVolumeScale = 40;  // the older interface's global volumes at full music volume
  uint32_t mMusicLoadFlags = 0;
};

}  // namespace Loom
