/*
 * Plays songs by id through the shared BASS table, each song being either a stream or tracker
 * music and addressed by whichever handle is nonzero. LoadMusic reads the file through the pak
 * layer and puts the song in the map; the other calls look it up there and do nothing for an
 * unknown id. Fades are only recorded by FadeIn and FadeOut, and Update has to be called regularly
 * to carry them out. The differences between the older and newer library interfaces are settled
 * here, so callers don't see them.
 */
#include "framework/media/bass_music_interface.h"

#include <cctype>

#include "framework/media/bass_instance.h"
#include "framework/media/trunc_int.h"
#include "framework/media/wave_out_volume.h"
#include "framework/shell/pak_fopen.h"

namespace Loom {

namespace {

// The whole file through the pak layer; null when it cannot be opened or read.
std::unique_ptr<uint8_t[]> ReadWholeFile(const std::string& path, uint32_t* size) {
  PFILE* file = PakFOpen(path.c_str(), "rb");
  if (!file) return nullptr;
  PakFSeek(file, 0, 2);
  const LONG length = PakFTell(file);
  PakFSeek(file, 0, 0);
  std::unique_ptr<uint8_t[]> data;
  if (length >= 0) {
    // An empty file still gets one byte, so the result is non-null and differs from a failed read;
    // its size is reported as 0.
    data.reset(new uint8_t[length > 0 ? length : 1]);
    // A short read counts as failure: the buffer is dropped and the caller gets null.
    if (length > 0 && PakFRead(data.get(), 1, length, file) != length) data.reset();
  }
  PakFClose(file);
  *size = static_cast<uint32_t>(length);
  return data;
}

// The text after the last '.', lower-cased; empty without one.
std::string LowerExtension(const std::string& path) {
  // "intro.OGG" gives "ogg", so the comparisons in LoadMusic ignore case.
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return std::string();
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// A tracker position: the order in the low 16 bits, flagged as an order by the top bit of the
// low word and by a high word of all ones.
QWORD OrderPosition(int offset) {
  // Order 3 becomes 0xFFFFFFFF80000003. The mask keeps a larger or negative offset from spilling
  // into the flag bits.
  return (QWORD{0xFFFFFFFFu} << 32) | (0x80000000u | (static_cast<uint32_t>(offset) & 0xFFFFu));
}

int Percent(double value) { return TruncToInt(value * 100); }

}  // namespace

BassMusicInterface::BassMusicInterface(HWND window) {
  mBass = AcquireBassInstance();
  {
    // Starting the library must not change the system's wave volume.
    WaveOutVolume waveOut;
    // Read before the init call and written back after it, so whatever init does to the volume is
    // undone.
    const DWORD wave = waveOut.Get();
    if (mBass->mNewerInterface) {
      mBass->BASS_Init(1, 44100, 0, window, nullptr);
      mBass->BASS_SetConfig(BASS_CONFIG_BUFFER, 2000);
    } else {
      mBass->BASS_InitOld(-1, 44100, 0, window);
    }
    waveOut.Set(wave);
    mBass->BASS_Start();
  }
  mVolumeScale = 40;
  // Chosen once here and passed with every tracker load, as the two interfaces take different
  // flags.
  mMusicLoadFlags = mBass->mNewerInterface ? 0x204 : 0x4;
}

// BASS_Free releases the library's streams and music, and the song map is destroyed only after
// this body, so stream buffers outlive their streams. The table goes last because the calls above
// are made through it.
BassMusicInterface::~BassMusicInterface() {
  mBass->BASS_Stop();
  mBass->BASS_Free();
  ReleaseBassInstance();
}

BassMusicInterface::Song* BassMusicInterface::Find_(int id) { return FindSongIn(mSongs, id); }

const BassMusicInterface::Song* BassMusicInterface::FindSong(int id) const { return FindSongIn(mSongs, id); }

bool BassMusicInterface::LoadMusic(int id, const std::string& path) {
  // The id keeps the song it has; loading another would only leave it without an owner.
  if (mSongs.count(id)) return false;
  uint32_t size = 0;
  std::unique_ptr<uint8_t[]> data = ReadWholeFile(path, &size);
  if (!data) return false;
  Song song;
  const std::string extension = LowerExtension(path);
  if (extension == "wav" || extension == "ogg" || extension == "mp3") {
    // The stream reads from this buffer while it plays, so the buffer may not be freed before the
    // stream.
    song.mStream = mBass->BASS_StreamCreateFile(1, data.get(), 0, size, 0);
    if (song.mStream == 0) return false;
    // Moving the pointer, here and into the map below, leaves the bytes at the address the stream
    // was given. For tracker music the buffer is freed on return.
    song.mStreamData = std::move(data);
  } else {
    // From memory the library cannot tell the data's length: it is passed.
    song.mMusic = mBass->mNewerInterface ? mBass->BASS_MusicLoad(1, data.get(), 0, size, mMusicLoadFlags, 0)
                                         : mBass->BASS_MusicLoadOld(1, data.get(), 0, size, mMusicLoadFlags);
    if (song.mMusic == 0) return false;
  }
  mSongs.emplace(id, std::move(song));
  return true;
}

// The -1 and -101 tell BASS to leave frequency and panning as they are; a volume of 0.5 is sent as
// 50.
void BassMusicInterface::SendVolume_(const Song& song) {
  mBass->BASS_ChannelSetAttributes(song.Handle(), -1, Percent(song.mVolume), -101);
}

// `newerFlags` are dropped on the older interface, which gets the loop flag alone.
void BassMusicInterface::RestartMusic_(const Song& song, int offset, bool noLoop, uint32_t newerFlags) {
  mBass->BASS_ChannelStop(song.mMusic);
  mBass->BASS_ChannelSetPosition(song.mMusic, OrderPosition(offset));
  DWORD flags = noLoop ? 0 : BASS_SAMPLE_LOOP;
  if (mBass->mNewerInterface) flags |= newerFlags;
  mBass->BASS_ChannelSetFlags(song.mMusic, flags);
  mBass->BASS_ChannelPlay(song.mMusic, 0);
}

void BassMusicInterface::PlayStream_(const Song& song, int offset, bool noLoop) {
  mBass->BASS_ChannelSetFlags(song.mStream, noLoop ? 0 : BASS_SAMPLE_LOOP);
  // An offset of -1 carries on from the current position; any other restarts the stream. The
  // position is set after the play call because a restart would rewind it: 0 only restarts, 3000
  // restarts and then moves to 3000.
  mBass->BASS_ChannelPlay(song.mStream, offset != -1 ? 1 : 0);
  if (offset > 0) mBass->BASS_ChannelSetPosition(song.mStream, static_cast<QWORD>(offset));
}

// Starts at the song's volume limit and clears the fade step, so Update leaves the song alone. The
// volume is sent before the channel starts, so nothing is heard at the old level.
void BassMusicInterface::PlayMusic(int id, int offset, bool noLoop) {
  Song* song = Find_(id);
  if (!song) return;
  song->mVolume = song->mVolumeLimit;
  song->mFadeStep = 0;
  song->mStopWhenFaded = noLoop;
  SendVolume_(*song);
  mBass->BASS_ChannelStop(song->Handle());
  if (song->mMusic != 0) RestartMusic_(*song, offset, noLoop, BASS_MUSIC_POSRESET | BASS_MUSIC_RAMP);
  else PlayStream_(*song, offset, noLoop);
}

// Unlike PlayMusic, this keeps the song's current volume and rises from there; after StopMusic
// that is 0.
void BassMusicInterface::FadeIn(int id, int offset, double speed, bool noLoop) {
  Song* song = Find_(id);
  if (!song) return;
  song->mFadeStep = speed;
  song->mStopWhenFaded = noLoop;
  mBass->BASS_ChannelStop(song->Handle());
  SendVolume_(*song);
  if (song->mMusic == 0) {
    PlayStream_(*song, offset, noLoop);
  } else if (offset == -1) {
    mBass->BASS_ChannelPlay(song->mMusic, 1);
  } else {
    RestartMusic_(*song, offset, noLoop, BASS_MUSIC_RAMP);
  }
}

void BassMusicInterface::StopMusic(int id) {
  Song* song = Find_(id);
  if (!song) return;
  // Recorded but not sent: it gives a later FadeIn a silent start, while PlayMusic goes back to
  // the limit.
  song->mVolume = 0;
  mBass->BASS_ChannelStop(song->Handle());
}

void BassMusicInterface::PauseMusic(int id) {
  if (Song* song = Find_(id)) mBass->BASS_ChannelPause(song->Handle());
}

void BassMusicInterface::ResumeMusic(int id) {
  if (Song* song = Find_(id)) mBass->BASS_ChannelPlay(song->Handle(), 0);
}

void BassMusicInterface::StopAllMusic() {
  for (auto& entry : mSongs) StopMusic(entry.first);
}

// Leaves the song's handles in place, so the caller must drop the map entry right after. The
// stream is freed before the memory it plays from.
void BassMusicInterface::FreeSong_(Song& song) {
  if (song.mStream != 0) {
    mBass->BASS_StreamFree(song.mStream);
    song.mStreamData.reset();
  } else {
    mBass->BASS_MusicFree(song.mMusic);
  }
}

void BassMusicInterface::UnloadMusic(int id) {
  Song* song = Find_(id);
  if (!song) return;
  StopMusic(id);
  FreeSong_(*song);
  mSongs.erase(id);
}

void BassMusicInterface::UnloadAllMusic() {
  StopAllMusic();
  for (auto& entry : mSongs) FreeSong_(entry.second);
  mSongs.clear();
}

// Touches only channels that are playing, so stopped songs are not marked as paused and
// ResumeAllMusic won't start them.
void BassMusicInterface::PauseAllMusic() {
  for (auto& entry : mSongs) {
    const uint32_t handle = entry.second.Handle();
    if (mBass->BASS_ChannelIsActive(handle) == BASS_ACTIVE_PLAYING) mBass->BASS_ChannelPause(handle);
  }
}

// Resumes every paused song, including one paused on its own with PauseMusic.
void BassMusicInterface::ResumeAllMusic() {
  for (auto& entry : mSongs) {
    const uint32_t handle = entry.second.Handle();
    if (mBass->BASS_ChannelIsActive(handle) == BASS_ACTIVE_PAUSED) mBass->BASS_ChannelPlay(handle, 0);
  }
}

// `speed` is given as a positive amount and stored negated; the volume doesn't change until Update
// runs.
void BassMusicInterface::FadeOut(int id, bool stopWhenFaded, double speed) {
  Song* song = Find_(id);
  if (!song) return;
  song->mFadeStep = -speed;
  song->mStopWhenFaded = stopWhenFaded;
}

void BassMusicInterface::FadeOutAll(bool stopWhenFaded, double speed) {
  for (auto& entry : mSongs) FadeOut(entry.first, stopWhenFaded, speed);
}

void BassMusicInterface::SetSongVolume(int id, double volume) {
  Song* song = Find_(id);
  if (!song) return;
  song->mVolume = volume;
  SendVolume_(*song);
}

// Lowering the limit pulls a louder song down at once: 0.8 under a limit of 0.5 becomes 0.5.
// Raising it again leaves the song at 0.5.
void BassMusicInterface::SetSongVolumeLimit(int id, double limit) {
  Song* song = Find_(id);
  if (!song) return;
  song->mVolumeLimit = limit;
  if (song->mVolume > limit) song->mVolume = limit;
  SendVolume_(*song);
}

bool BassMusicInterface::IsPlaying(int id) {
  Song* song = Find_(id);
  return song && mBass->BASS_ChannelIsActive(song->Handle()) == BASS_ACTIVE_PLAYING;
}

void BassMusicInterface::SetVolume(double volume) {
  if (mBass->mNewerInterface) {
    const DWORD v = static_cast<DWORD>(Percent(volume));
    // Streams and tracker music have separate global volumes, and songs can be either, so both are
    // set.
    mBass->BASS_SetConfig(BASS_CONFIG_GVOL_STREAM, v);
    mBass->BASS_SetConfig(BASS_CONFIG_GVOL_MUSIC, v);
    return;
  }
  // With the scale of 40, a volume of 0.5 is sent as 20.
  const int v = TruncToInt(mVolumeScale * volume);
  // A library may have only the one overall volume.
  if (mBass->BASS_SetGlobalVolumes) mBass->BASS_SetGlobalVolumes(v, v, v);
  else mBass->BASS_SetVolume(static_cast<DWORD>(v));
}

void BassMusicInterface::SetSongGain(int id, double gain) {
  if (Song* song = Find_(id)) {
    mBass->BASS_MusicSetAttribute(song->Handle(), BASS_MUSIC_ATTRIB_AMPLIFY, static_cast<DWORD>(Percent(gain)));
  }
}

void BassMusicInterface::Update() {
  for (auto& entry : mSongs) {
    Song& song = entry.second;
    if (song.mFadeStep == 0) continue;
    // A true result means the fade is over and the song is to stop; it stays loaded and can be
    // played again.
    if (song.StepFade()) mBass->BASS_ChannelStop(song.Handle());
    SendVolume_(song);
  }
}

}  // namespace Loom
