#pragma once
// Music tests on the virtual clock with the audio stand-ins at their start and the null sink
// mixing; song files are made in code in a scratch folder, and the BASS and FMOD exports the
// back-ends drive are spied on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bass/bass.h"
#include "export_spy.h"
#include "fmod/fmod.h"
#include "platform/audio/modules.h"
#include "platform/audio/sound_fixtures.h"
#include "platform/clock.h"
#include "platform/testing/audio.h"
#include "support/scratch_folder.h"

namespace music_test {

// The names are arrays rather than literals in place because SpyExport takes them as template
// arguments, where a string literal is not allowed. Being inline, each is one object with one
// address across all test sources.
inline constexpr char kBassInit[] = "BASS_Init";
inline constexpr char kBassStart[] = "BASS_Start";
inline constexpr char kBassStop[] = "BASS_Stop";
inline constexpr char kBassFree[] = "BASS_Free";
inline constexpr char kBassSetConfig[] = "BASS_SetConfig";
inline constexpr char kBassSetGlobalVolumes[] = "BASS_SetGlobalVolumes";
inline constexpr char kBassSetVolume[] = "BASS_SetVolume";
inline constexpr char kBassChannelStop[] = "BASS_ChannelStop";
inline constexpr char kBassChannelPlay[] = "BASS_ChannelPlay";
inline constexpr char kBassChannelPause[] = "BASS_ChannelPause";
inline constexpr char kBassSetAttributes[] = "BASS_ChannelSetAttributes";
inline constexpr char kBassSetPosition[] = "BASS_ChannelSetPosition";
inline constexpr char kBassSetFlags[] = "BASS_ChannelSetFlags";
inline constexpr char kBassMusicLoad[] = "BASS_MusicLoad";
inline constexpr char kBassMusicFree[] = "BASS_MusicFree";
inline constexpr char kBassMusicSetAttribute[] = "BASS_MusicSetAttribute";
inline constexpr char kBassStreamCreateFile[] = "BASS_StreamCreateFile";
inline constexpr char kBassStreamFree[] = "BASS_StreamFree";

// These names carry the 32-bit stdcall decoration, a leading underscore and the bytes of arguments
// after the @, so they must match to the last character: @8 stands for two 4-byte arguments, @28
// for seven.
inline constexpr char kSetMasterVolume[] = "_FMUSIC_SetMasterVolume@8";
inline constexpr char kSetLooping[] = "_FMUSIC_SetLooping@8";
inline constexpr char kPlaySong[] = "_FMUSIC_PlaySong@4";
inline constexpr char kSetOrder[] = "_FMUSIC_SetOrder@8";
inline constexpr char kStopSong[] = "_FMUSIC_StopSong@4";
// Easily confused with kSoundPaused: this one pauses an FMUSIC song, the other an FSOUND channel.
inline constexpr char kSongPaused[] = "_FMUSIC_SetPaused@8";
inline constexpr char kPlaySound[] = "_FSOUND_PlaySound@8";
inline constexpr char kSetLoopMode[] = "_FSOUND_SetLoopMode@8";
inline constexpr char kSetVolume[] = "_FSOUND_SetVolume@8";
inline constexpr char kStopSound[] = "_FSOUND_StopSound@4";
inline constexpr char kSoundPaused[] = "_FSOUND_SetPaused@8";
inline constexpr char kSetLoopPoints[] = "_FSOUND_Sample_SetLoopPoints@12";
inline constexpr char kSampleAlloc[] = "_FSOUND_Sample_Alloc@28";

// ".\bass.dll" of the newer or the older interface, spied on.
inline void InstallBassSpies(bool newer) {
  // Holds the spies whose function type is the same in both interfaces. The type beside a name
  // must be that export's own, as the name is only text and cannot be checked against it.
  std::vector<platform::ModuleExport> spies = {
      SpyExport<kBassStart, BASS_Start_t>(),
      SpyExport<kBassStop, BASS_Stop_t>(),
      SpyExport<kBassFree, BASS_Free_t>(),
      SpyExport<kBassSetConfig, BASS_SetConfig_t>(),
      SpyExport<kBassSetGlobalVolumes, BASS_SetGlobalVolumes_t>(),
      SpyExport<kBassSetVolume, BASS_SetVolume_t>(),
      SpyExport<kBassChannelStop, BASS_ChannelStop_t>(),
      SpyExport<kBassChannelPlay, BASS_ChannelPlay_t>(),
      SpyExport<kBassChannelPause, BASS_ChannelPause_t>(),
      SpyExport<kBassSetAttributes, BASS_ChannelSetAttributes_t>(),
      SpyExport<kBassSetPosition, BASS_ChannelSetPosition_t>(),
      SpyExport<kBassSetFlags, BASS_ChannelSetFlags_t>(),
      SpyExport<kBassMusicFree, BASS_MusicFree_t>(),
      SpyExport<kBassMusicSetAttribute, BASS_MusicSetAttribute_t>(),
      SpyExport<kBassStreamCreateFile, BASS_StreamCreateFile_t>(),
      SpyExport<kBassStreamFree, BASS_StreamFree_t>(),
  };
  // BASS_Init and BASS_MusicLoad exist under the same names in both interfaces but with different
  // function types, so just one form of each is added. Either way the list ends with 18 spies.
  if (newer) {
    spies.push_back(SpyExport<kBassInit, BASS_Init_t>());
    spies.push_back(SpyExport<kBassMusicLoad, BASS_MusicLoad_t>());
  } else {
    spies.push_back(SpyExport<kBassInit, BASS_InitOld_t>());
    spies.push_back(SpyExport<kBassMusicLoad, BASS_MusicLoadOld_t>());
  }
  // The same flag picks the export list, which keeps the spy types and the functions behind them
  // on one interface.
  InstallSpies("bass.dll", platform::audio::bass_exports(newer), spies);
}

inline void InstallFModSpies() {
  InstallSpies("fmod.dll", platform::audio::fmod_exports(),
               {
                   SpyExport<kSetMasterVolume, FMUSIC_SetMasterVolume_t>(),
                   SpyExport<kSetLooping, FMUSIC_SetLooping_t>(),
                   SpyExport<kPlaySong, FMUSIC_PlaySong_t>(),
                   SpyExport<kSetOrder, FMUSIC_SetOrder_t>(),
                   SpyExport<kStopSong, FMUSIC_StopSong_t>(),
                   SpyExport<kSongPaused, FMUSIC_SetPaused_t>(),
                   SpyExport<kPlaySound, FSOUND_PlaySound_t>(),
                   SpyExport<kSetLoopMode, FSOUND_SetLoopMode_t>(),
                   SpyExport<kSetVolume, FSOUND_SetVolume_t>(),
                   SpyExport<kStopSound, FSOUND_StopSound_t>(),
                   SpyExport<kSoundPaused, FSOUND_SetPaused_t>(),
                   SpyExport<kSetLoopPoints, FSOUND_Sample_SetLoopPoints_t>(),
                   SpyExport<kSampleAlloc, FSOUND_Sample_Alloc_t>(),
               });
}

// Root mean square of one channel of interleaved stereo output, in full-scale units.
inline double Rms(const std::vector<int16_t>& stereo, int channel = 0) {
  double sum = 0;
  // Counts whole left and right pairs, so an odd last sample is ignored. The channel must be 0 or
  // 1; a 2 would read past the end on the last frame.
  const size_t frames = stereo.size() / 2;
  for (size_t i = 0; i < frames; ++i) {
    // Frame 3 of channel 1 is sample 3 * 2 + 1 = 7. Dividing by 32768 maps -32768 to -1.0 and
    // 16384 to 0.5, so a constant 16384 gives a result of 0.5.
    const double v = stereo[i * 2 + channel] / 32768.0;
    sum += v * v;
  }
  // Without the test for zero frames, empty output would divide zero by zero and give NaN, which
  // fails every ordered comparison.
  return frames ? std::sqrt(sum / frames) : 0.0;
}

class MusicTest : public ::testing::Test {
protected:
  // A fixed non-null value in the shape of a window handle; no window is created for it.
  static HWND Window() { return reinterpret_cast<HWND>(0x200); }

  // A derived fixture that overrides SetUp or TearDown has to call these, or state from one test
  // reaches the next. TearDown runs before the members below are destroyed, so the clock and the
  // folder still exist during the last reset.
  void SetUp() override { platform::testing::audio::reset(); }
  void TearDown() override { platform::testing::audio::reset(); }

  // Writes the song into the scratch folder and answers its path.
  std::string Song(const std::string& name, const std::string& bytes) {
    const std::string path = folder_ / name;
    audio_fixtures::write_file(path, bytes);
    return path;
  }

  platform::clock::VirtualScope clock_{1000};
  test_support::ScratchFolder folder_{"music"};
};

}  // namespace music_test
