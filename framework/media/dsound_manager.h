#pragma once
// The sound manager over DirectSound: 512 sound ids, each a static buffer, and 32 channels of
// playing instances duplicated from them. Without a window or a device it still answers every
// call, silently.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "dsound/dsound.h"
#include "framework/media/sound_manager.h"

namespace Loom {

class DSoundInstance;

class DSoundManager : public SoundManager {
public:
  static constexpr int kMaxSounds = 512;
  static constexpr int kMaxChannels = 32;

  // A null window leaves the manager without a device.
  DSoundManager(HWND window, bool useFModForMp3);
  ~DSoundManager() override;
  DSoundManager(const DSoundManager&) = delete;
  DSoundManager& operator=(const DSoundManager&) = delete;

  bool IsReady() override { return mDevice != nullptr; }
  int LoadSoundByName(const std::string& name) override;
  bool LoadSound(unsigned int id, const std::string& name) override;
  void ReleaseSound(unsigned int id) override;
  float GetSoundLength(int id) override;
  int GetSoundLengthBytes(int id) override;
  void SetVolume(double volume) override;
  bool SetDefaultVolume(unsigned int id, double volume) override;
  bool SetDefaultPan(unsigned int id, int pan) override;
  SoundInstance* CreateInstance(unsigned int id) override;
  void ReleaseSounds() override;
  void ReleaseAllChannels() override;
  double GetMasterVolume() override;
  void SetMasterVolume(double volume) override;
  void Update() override;
  void IdleHook() override {}
  void SetOwnerWindow(HWND window, bool windowed) override;
  void StopAllSounds() override;
  int FindFreeSoundId() override;
  int CountLoadedSounds() override;
  void GetChannelStats(int* total, int* free, int* playing) override;
  virtual const std::string& GetSoundName(unsigned int id);
  virtual bool AddTimedEntry(unsigned int id, bool flag, double value);

  // The loaders behind LoadSound: each fills the id's buffer from one file kind and answers
  // whether it did. Files open through the pak helpers.
  bool LoadWavSound(unsigned int id, const std::string& path);
  bool LoadMp3Sound(unsigned int id, const std::string& path);
  bool LoadOggSound(unsigned int id, const std::string& path);
  bool LoadAuSound(unsigned int id, const std::string& path);
  // Writes the id's sound as a cache file naming its source; the buffer keeps its plain data.
  bool WriteCachedSound(unsigned int id, const std::string& cachePath, const std::string& sourcePath);
  // The last-write time of a file on disk; 0 and false for one that cannot be opened (a file
  // inside a pak archive among them).
  static bool GetFileWriteTime(const std::string& path, FILETIME* time);

  // Every byte of a cache file's sound data is stored combined with this one by exclusive-or.
  static constexpr uint8_t kCacheScramble = 0xA7;

  void SetCacheFolder(const std::string& folder) { mCacheFolder = folder; }
  const std::string& GetCacheFolder() const { return mCacheFolder; }
  double GetEffectsVolume() const { return mEffectsVolume; }

protected:
  // Makes the id's static buffer for PCM in `format` (block align and bytes per second worked
  // out here) and records `length`; the caller fills it. Null when DirectSound refuses.
  IDirectSoundBuffer* CreateSoundBuffer_(unsigned int id, WAVEFORMATEX format, uint32_t length);
  // Releases the id's buffer and keeps its recorded name.
  void DropSoundBuffer_(unsigned int id);
  // Deletes released instances, at most once a second.
  void SweepChannels_(bool force);

  IDirectSoundBuffer* mSoundBuffers[kMaxSounds] = {};
  std::string mSoundNames[kMaxSounds];
  IDirectSoundBuffer* mPrimaryBuffer = nullptr;
  uint32_t mSoundLengths[kMaxSounds] = {};
  double mBaseVolumes[kMaxSounds];
  int32_t mBasePans[kMaxSounds] = {};
  DSoundInstance* mChannels[kMaxChannels] = {};
  double mEffectsVolume = 1.0;
  uint32_t mLastSweepTime = 0;
  std::map<unsigned int, std::pair<bool, double>> mTimedEntries;
  IDirectSound* mDevice = nullptr;
  bool mUseFModForMp3 = false;
  std::string mCacheFolder;
};

}  // namespace Loom
