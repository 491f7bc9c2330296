/*
 * Plays songs through the shared FMOD table, keyed by the caller's id. Loading puts either a
 * module or a sample into mSongs; each later call looks the song up and branches on mModule, and
 * an unknown id does nothing. Sample songs use their id as the FMOD channel number, while tracker
 * songs are driven through their module handle. Fades are only recorded by FadeIn and FadeOut;
 * Update has to be called repeatedly to move the volume and stop a song that has faded. Volumes
 * reach FMOD through SendVolume_, which combines the song's volume with the overall one.
 */
#include "framework/media/fmod_music_interface.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/media/fmod_instance.h"
#include "framework/media/trunc_int.h"
#include "framework/shell/path_utils.h"
#include "platform/fs.h"
#include "q/guest_run.h"

namespace Loom {

namespace {

// WAVE files are little-endian, so the low byte goes first whatever the host's order: 0x1234 is
// written as 34 12.
void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// The 44-byte header of a PCM WAVE file holding `length` bytes.
std::vector<uint8_t> WaveHeader(uint32_t channels, uint32_t rate, uint32_t bits, uint32_t length) {
  // Bytes for one sample across all channels: 16 bits and 2 channels give 4, so at 44100 Hz the
  // byte rate written below is 176400.
  const uint32_t blockAlign = bits * channels / 8;
  std::vector<uint8_t> h;
  PutTag(h, "RIFF");
  // The RIFF size leaves out its own tag and size field, 8 bytes, so it is the 44-byte header less
  // 8, plus the data.
  PutU32(h, length + 36);
  PutTag(h, "WAVE");
  PutTag(h, "fmt ");
  // The format block is 16 bytes long, and format code 1 stands for uncompressed PCM.
  PutU32(h, 16);
  PutU16(h, 1);
  PutU16(h, channels);
  PutU32(h, rate);
  PutU32(h, rate * blockAlign);
  PutU16(h, blockAlign);
  PutU16(h, bits);
  PutTag(h, "data");
  PutU32(h, length);
  return h;
}

int LoopMode(bool loop) { return loop ? FSOUND_LOOP_NORMAL : FSOUND_LOOP_OFF; }

}  // namespace

FModMusicInterface::FModMusicInterface(HWND) { mFMod = AcquireFModInstance(); }

FModMusicInterface::~FModMusicInterface() { ReleaseFModInstance(); }

FModMusicInterface::Song* FModMusicInterface::Find_(int id) { return FindSongIn(mSongs, id); }

const FModMusicInterface::Song* FModMusicInterface::FindSong(int id) const { return FindSongIn(mSongs, id); }

bool FModMusicInterface::LoadMusic(int id, const std::string& path) {
  // The id keeps the song it has; FMOD could never free a second one.
  if (mSongs.count(id)) return false;
  FMUSIC_MODULE* module = mFMod->FMUSIC_LoadSong(path.c_str());
  if (!module) return false;
  Song song;
  song.mModule = module;
  mSongs.emplace(id, song);
  return true;
}

FSOUND_SAMPLE* FModMusicInterface::LoadCachedSample_(const std::string& path) {
  const std::string cachePath = GetSharedDataFolder() + "cached\\" + GetFileNamePart(path, true) + ".wav";
  // The cache is shared with the player's own run: a guest run (a screen saver) only reads it.
  const bool keepsCache = !quern::guest_run();
  // The folder must exist before the fopen below can create the file in it.
  if (keepsCache) MakeDirectories(GetDirectoryPart(cachePath, false));
  if (FSOUND_SAMPLE* cached = mFMod->FSOUND_Sample_Load(FSOUND_FREE, cachePath.c_str(), 0, 0)) return cached;

  FSOUND_SAMPLE* sample = mFMod->FSOUND_Sample_Load(FSOUND_FREE, (path + ".ogg").c_str(), 0, 0);
  if (!sample) return nullptr;
  const unsigned int mode = mFMod->FSOUND_Sample_GetMode(sample);
  int rate = 0;
  mFMod->FSOUND_Sample_GetDefaults(sample, &rate, nullptr, nullptr, nullptr);
  const uint32_t channels = (mode & FSOUND_MONO) ? 1 : 2;
  const uint32_t bits = (mode & FSOUND_8BITS) ? 8 : 16;
  // FMOD counts length in samples, while locking and the WAVE header need bytes: 1000 samples of
  // 16-bit stereo make 4000 bytes.
  const uint32_t length = mFMod->FSOUND_Sample_GetLength(sample) * (bits * channels / 8);
  void* part1 = nullptr;
  void* part2 = nullptr;
  unsigned int length1 = 0, length2 = 0;
  if (mFMod->FSOUND_Sample_Lock(sample, 0, static_cast<int>(length), &part1, &part2, &length1, &length2)) {
    // A guest run or a file that can't be opened merely skips the write; the decoded sample is
    // still returned. The header is given length1, the same count that is written after it.
    if (FILE* file = keepsCache ? platform::fs::fopen(cachePath.c_str(), "wb") : nullptr) {
      const std::vector<uint8_t> header = WaveHeader(channels, static_cast<uint32_t>(rate), bits, length1);
      std::fwrite(header.data(), 1, header.size(), file);
      std::fwrite(part1, 1, length1, file);
      std::fclose(file);
    }
    mFMod->FSOUND_Sample_Unlock(sample, part1, part2, length1, length2);
  }
  return sample;
}

bool FModMusicInterface::LoadMusicCached(int id, const std::string& path, bool loopFlag) {
  if (mSongs.count(id)) return false;
  FSOUND_SAMPLE* sample = LoadCachedSample_(path);
  if (!sample) return false;
  Song song;
  song.mSample = sample;
  song.mLoop = loopFlag;
  mSongs.emplace(id, song);
  return true;
}

// Builds a third sample holding the intro's PCM followed by the loop's, then frees both sources.
// Only the joined sample is kept in mSongs.
bool FModMusicInterface::LoadMusicIntroLoop(int id, const std::string& intro, const std::string& loop,
                                            bool loopFlag) {
  if (mSongs.count(id)) return false;
  FSOUND_SAMPLE* introSample = LoadCachedSample_(intro);
  FSOUND_SAMPLE* loopSample = introSample ? LoadCachedSample_(loop) : nullptr;
  // What was loaded is given back on every way out.
  auto freeSources = [&] {
    if (introSample) mFMod->FSOUND_Sample_Free(introSample);
    if (loopSample) mFMod->FSOUND_Sample_Free(loopSample);
  };
  if (!loopSample) {
    freeSources();
    return false;
  }
  int introRate = 0, loopRate = 0;
  mFMod->FSOUND_Sample_GetDefaults(introSample, &introRate, nullptr, nullptr, nullptr);
  mFMod->FSOUND_Sample_GetDefaults(loopSample, &loopRate, nullptr, nullptr, nullptr);
  const unsigned int mode = mFMod->FSOUND_Sample_GetMode(introSample);
  // The PCM is joined byte for byte without conversion, and the joined sample has a single rate
  // and mode, so parts that differ can't be combined.
  if (introRate != loopRate || mode != mFMod->FSOUND_Sample_GetMode(loopSample)) {
    freeSources();
    return false;
  }

  const int introLength = static_cast<int>(mFMod->FSOUND_Sample_GetLength(introSample));
  const int loopLength = static_cast<int>(mFMod->FSOUND_Sample_GetLength(loopSample));
  FSOUND_SAMPLE* joined = mFMod->FSOUND_Sample_Alloc(FSOUND_FREE, introLength + loopLength, mode | FSOUND_LOOP_NORMAL,
                                                     introRate, 255, 128, 0);
  if (!joined) {
    freeSources();
    return false;
  }
  const int bytesPerSample = ((mode & FSOUND_MONO) ? 1 : 2) * ((mode & FSOUND_8BITS) ? 1 : 2);
  void* to1 = nullptr;
  void* to2 = nullptr;
  unsigned int toLength1 = 0, toLength2 = 0;
  if (mFMod->FSOUND_Sample_Lock(joined, 0, (introLength + loopLength) * bytesPerSample, &to1, &to2, &toLength1,
                                &toLength2)) {
    unsigned int at = 0;
    for (FSOUND_SAMPLE* part : {introSample, loopSample}) {
      const int bytes = (part == introSample ? introLength : loopLength) * bytesPerSample;
      void* from1 = nullptr;
      void* from2 = nullptr;
      unsigned int fromLength1 = 0, fromLength2 = 0;
      if (mFMod->FSOUND_Sample_Lock(part, 0, bytes, &from1, &from2, &fromLength1, &fromLength2)) {
        // The copy is limited to the room left in the destination, in case FMOD locked less than
        // was asked for.
        const unsigned int n = std::min(fromLength1, toLength1 - at);
        std::memcpy(static_cast<uint8_t*>(to1) + at, from1, n);
        mFMod->FSOUND_Sample_Unlock(part, from1, from2, fromLength1, fromLength2);
      }
      // Moves on by the part's full size even when its lock failed, so the loop part still begins
      // at introLength, where the loop point is set.
      at += static_cast<unsigned int>(bytes);
    }
    mFMod->FSOUND_Sample_Unlock(joined, to1, to2, toLength1, toLength2);
  }
  freeSources();
  // The loop's end is its last sample, not its length.
  mFMod->FSOUND_Sample_SetLoopPoints(joined, introLength, introLength + loopLength - 1);

  Song song;
  song.mSample = joined;
  song.mLoop = loopFlag;
  mSongs.emplace(id, song);
  return true;
}

void FModMusicInterface::SendVolume_(int id, const Song& song) {
  if (song.mModule) {
    mFMod->FMUSIC_SetMasterVolume(song.mModule, TruncToInt(song.mVolume * mVolume * mModuleVolumeScale));
  } else {
    mFMod->FSOUND_SetVolume(id, TruncToInt(song.mVolume * mVolume * mSampleVolumeScale));
  }
}

void FModMusicInterface::Stop_(int id, const Song& song) {
  if (song.mModule) mFMod->FMUSIC_StopSong(song.mModule);
  else mFMod->FSOUND_StopSound(id);
}

// Starts at the song's volume limit and cancels a running fade. Offset and noLoop apply to tracker
// songs only; a sample song loops as chosen when it was loaded.
void FModMusicInterface::PlayMusic(int id, int offset, bool noLoop) {
  Song* song = Find_(id);
  if (!song) return;
  song->mVolume = song->mVolumeLimit;
  song->mFadeStep = 0;
  if (song->mModule) {
    SendVolume_(id, *song);
    mFMod->FMUSIC_SetLooping(song->mModule, static_cast<signed char>(LoopMode(!noLoop)));
    mFMod->FMUSIC_PlaySong(song->mModule);
    mFMod->FMUSIC_SetOrder(song->mModule, offset);
  } else {
    mFMod->FSOUND_PlaySound(id, song->mSample);
    // Loop mode and volume belong to the channel, so they are sent once PlaySound has put the
    // sample on it.
    mFMod->FSOUND_SetLoopMode(id, LoopMode(song->mLoop));
    SendVolume_(id, *song);
  }
}

// Keeps the current mVolume as the starting point, so a song that is partly faded out rises from
// where it is. A song already playing is not restarted, and for tracker songs an offset of -1
// leaves the position alone.
void FModMusicInterface::FadeIn(int id, int offset, double speed, bool noLoop) {
  Song* song = Find_(id);
  if (!song) return;
  song->mFadeStep = speed;
  if (song->mModule) {
    SendVolume_(id, *song);
    mFMod->FMUSIC_SetLooping(song->mModule, static_cast<signed char>(LoopMode(!noLoop)));
    if (!mFMod->FMUSIC_IsPlaying(song->mModule)) mFMod->FMUSIC_PlaySong(song->mModule);
    if (offset != -1) mFMod->FMUSIC_SetOrder(song->mModule, offset);
  } else {
    if (!mFMod->FSOUND_IsPlaying(id)) {
      mFMod->FSOUND_PlaySound(id, song->mSample);
      mFMod->FSOUND_SetLoopMode(id, LoopMode(song->mLoop));
    }
    SendVolume_(id, *song);
  }
}

void FModMusicInterface::StopMusic(int id) {
  Song* song = Find_(id);
  if (!song) return;
  // Zero here makes a later FadeIn start from silence; PlayMusic sets the volume again itself.
  song->mVolume = 0;
  Stop_(id, *song);
}

void FModMusicInterface::PauseMusic(int id) {
  Song* song = Find_(id);
  if (!song) return;
  if (song->mModule) mFMod->FMUSIC_SetPaused(song->mModule, 1);
  else mFMod->FSOUND_SetPaused(id, 1);
}

void FModMusicInterface::ResumeMusic(int id) {
  Song* song = Find_(id);
  if (!song) return;
  if (song->mModule) mFMod->FMUSIC_SetPaused(song->mModule, 0);
  else mFMod->FSOUND_SetPaused(id, 0);
}

void FModMusicInterface::StopAllMusic() {
  for (auto& entry : mSongs) StopMusic(entry.first);
}

// Only stores the negative step and what to do at the end; the volume changes in Update. A speed
// of 0 means no fade, because Update skips songs whose step is 0.
void FModMusicInterface::FadeOut(int id, bool stopWhenFaded, double speed) {
  Song* song = Find_(id);
  if (!song) return;
  song->mFadeStep = -speed;
  song->mStopWhenFaded = stopWhenFaded;
}

void FModMusicInterface::FadeOutAll(bool stopWhenFaded, double speed) {
  if (!mSongs.empty()) FadeOut(mSongs.begin()->first, stopWhenFaded, speed);
}

// Leaves the fade step untouched, so a fade in progress is not cancelled by setting a volume.
void FModMusicInterface::SetSongVolume(int id, double volume) {
  Song* song = Find_(id);
  if (!song) return;
  song->mVolume = volume;
  SendVolume_(id, *song);
}

bool FModMusicInterface::IsPlaying(int id) {
  Song* song = Find_(id);
  if (!song) return false;
  // A sample song plays on its own channel; it has no module to ask.
  if (!song->mModule) return mFMod->FSOUND_IsPlaying(id) != 0;
  return mFMod->FMUSIC_IsPlaying(song->mModule) != 0;
}

// Songs loaded later pick up the stored value when they are started, through SendVolume_.
void FModMusicInterface::SetVolume(double volume) {
  mVolume = volume;
  for (auto& entry : mSongs) SendVolume_(entry.first, entry.second);
}

void FModMusicInterface::Update() {
  for (auto& entry : mSongs) {
    Song& song = entry.second;
    if (song.mFadeStep == 0) continue;
    // StepFade's answer decides whether the song is stopped. The volume is sent either way, so
    // FMOD also gets the final value of the fade.
    if (song.StepFade()) Stop_(entry.first, song);
    SendVolume_(entry.first, song);
  }
}

}  // namespace Loom
