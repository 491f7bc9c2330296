// The manager: channels and their sweep, ids, start-up with and without a device, FMOD's table
// and its failures, a failed duplication, and the master volume.
#include <cstring>

#include "framework/media/fmod_instance.h"
#include "framework/shell/path_utils.h"
#include "framework/shell/sound_lock.h"
#include "platform/message_box.h"
#include "platform/modules.h"
#include "sound_fixture.h"
#include "win32/debug.h"

namespace sound_test {
namespace {

using platform::testing::audio::calls;

TEST_F(SoundTest, ThirtyTwoLiveInstancesFillTheChannelsAndAFinishedOneFreesItsChannel) {
  TestManager& m = Make();
  ASSERT_TRUE(m.PutLevel(0, 1000, 10.0));
  ASSERT_TRUE(m.PutLevel(1, 1000, 0.2));
  // One short one-shot that releases itself, and 31 long ones.
  Loom::SoundInstance* shortOne = m.CreateInstance(1);
  ASSERT_TRUE(shortOne->Play(false, true));
  for (int i = 1; i < 32; ++i) {
    Loom::SoundInstance* instance = m.CreateInstance(0);
    ASSERT_NE(instance, nullptr) << i;
    ASSERT_TRUE(instance->Play(false, true));
  }
  EXPECT_EQ(m.CreateInstance(0), nullptr);
  // Nothing playing is stolen, however long it has played.
  platform::clock::advance_ms(150);
  EXPECT_EQ(m.CreateInstance(0), nullptr);

  platform::clock::advance_ms(1000);
  EXPECT_EQ(m.Channel(0), shortOne);
  Loom::SoundInstance* next = m.CreateInstance(0);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(m.Channel(0), next);
  int total = 0, free = 0, playing = 0;
  m.GetChannelStats(&total, &free, &playing);
  EXPECT_EQ(total, 32);
  EXPECT_EQ(free, 0);
  EXPECT_EQ(playing, 31);

  // The manager owns every buffer, duplicate and the device.
  m.ReleaseAllChannels();
  EXPECT_EQ(platform::testing::audio::live_sound_buffers(), 3);  // two sounds and the primary
  manager_.reset();
  EXPECT_EQ(platform::testing::audio::live_sound_buffers(), 0);
  EXPECT_EQ(platform::testing::audio::live_sound_devices(), 0);
}

// Released instances are all collected at most once a second, by unsigned tick differences; in
// between, the channel search collects only the one it takes.
TEST_F(SoundTest, TheSweepRunsOnceASecondAcrossTheTickWrap) {
  platform::clock::set_virtual(0xFFFFFE0Cull);
  Restart();
  TestManager& m = Make();
  ASSERT_TRUE(m.PutLevel(0, 1000, 0.1));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(m.CreateInstance(0)->Play(false, true));  // this sweeps
  const int buffers = platform::testing::audio::live_sound_buffers();
  platform::clock::advance_ms(200);
  ASSERT_NE(m.CreateInstance(0), nullptr);  // takes channel 0 only
  EXPECT_EQ(platform::testing::audio::live_sound_buffers(), buffers);
  EXPECT_NE(m.Channel(1), nullptr);
  EXPECT_NE(m.Channel(2), nullptr);

  platform::clock::advance_ms(900);  // the tick count wraps to 0xE8, 1100 ms after the sweep
  ASSERT_NE(m.CreateInstance(0), nullptr);
  EXPECT_EQ(platform::testing::audio::live_sound_buffers(), buffers - 1);
  EXPECT_NE(m.Channel(0), nullptr);
  EXPECT_NE(m.Channel(1), nullptr);  // the new one
  EXPECT_EQ(m.Channel(2), nullptr);
}

TEST_F(SoundTest, StopAllSoundsKeepsAutoReleaseSoTheSweepCollects) {
  TestManager& m = Make();
  ASSERT_TRUE(m.PutLevel(0, 1000, 1.0));
  Loom::SoundInstance* a = m.CreateInstance(0);
  Loom::SoundInstance* b = m.CreateInstance(0);
  Loom::SoundInstance* kept = m.CreateInstance(0);
  ASSERT_TRUE(a->Play(true, true));
  ASSERT_TRUE(b->Play(false, true));
  ASSERT_TRUE(kept->Play(false, true));
  kept->Stop();  // its own Stop clears auto-release
  m.StopAllSounds();
  EXPECT_FALSE(a->IsPlaying());
  EXPECT_FALSE(b->IsPlaying());
  int total = 0, free = 0, playing = 0;
  m.GetChannelStats(&total, &free, &playing);
  EXPECT_EQ(free, 31);
  EXPECT_EQ(playing, 0);
  EXPECT_EQ(m.Channel(2), kept);
}

TEST_F(SoundTest, IdsOutsideTheTableOrWithoutSoundAnswerNothing) {
  TestManager& m = Make();
  EXPECT_EQ(m.CreateInstance(512), nullptr);
  EXPECT_EQ(m.CreateInstance(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(m.CreateInstance(4), nullptr);  // no buffer
  EXPECT_FALSE(m.SetDefaultVolume(512, 0.5));
  EXPECT_FALSE(m.SetDefaultPan(512, 1));
  EXPECT_FALSE(m.AddTimedEntry(512, true, 1.0));
  EXPECT_TRUE(m.AddTimedEntry(511, true, 1.0));
  EXPECT_FALSE(m.LoadSound(512, "x"));
  EXPECT_EQ(m.GetSoundName(512), "");
  for (int id : {-1, 512, 100000}) {
    EXPECT_EQ(m.GetSoundLength(id), 0.0f) << id;
    EXPECT_EQ(m.GetSoundLengthBytes(id), 0) << id;
  }
  EXPECT_EQ(m.GetSoundLength(4), 0.0f);

  EXPECT_EQ(m.FindFreeSoundId(), 0);
  ASSERT_TRUE(m.PutLevel(0, 1, 0.01));
  ASSERT_TRUE(m.PutLevel(2, 1, 0.01));
  EXPECT_EQ(m.FindFreeSoundId(), 1);
  EXPECT_EQ(m.CountLoadedSounds(), 2);
}

TEST_F(SoundTest, NamesOutliveReleasedSoundsAndMatchOnlyLoadedOnes) {
  TestManager& m = Make();
  // No file has that name, so the load fails but records the name.
  EXPECT_FALSE(m.LoadSound(7, "data/sounds/bell"));
  EXPECT_EQ(m.GetSoundName(7), "data/sounds/bell");
  EXPECT_EQ(m.LoadSoundByName("data/sounds/bell"), -1);  // a failed name is not a loaded sound
  ASSERT_TRUE(m.PutLevel(7, 1, 0.01));
  EXPECT_EQ(m.LoadSoundByName("data/sounds/bell"), 7);

  m.ReleaseSounds();
  EXPECT_EQ(m.CountLoadedSounds(), 0);
  EXPECT_EQ(m.GetSoundName(7), "data/sounds/bell");
  ASSERT_TRUE(m.PutLevel(7, 1, 0.01));
  m.ReleaseSound(7);
  EXPECT_EQ(m.GetSoundName(7), "");
}

TEST_F(SoundTest, LoadingByNameReentersTheSoundLockFromAnotherHolder) {
  TestManager& m = Make();
  // The loader's release takes the lock its caller holds already.
  quern::ScopedLock held(Loom::gSoundLock);
  EXPECT_EQ(m.LoadSoundByName("data/sounds/none"), -1);
  EXPECT_EQ(m.GetSoundName(511), "data/sounds/none");  // the highest free id was tried
}

TEST_F(SoundTest, StartUpMakesThePrimaryBufferIn44100Stereo16) {
  Loom::SetSharedDataFolder("C:\\Shared\\Acme\\Game\\");
  TestManager& m = Make();
  EXPECT_TRUE(m.IsReady());
  EXPECT_EQ(m.GetCacheFolder(), "C:\\Shared\\Acme\\Game\\cached");
  ASSERT_NE(m.Primary(), nullptr);
  uint8_t bytes[18] = {};
  DWORD written = 0;
  ASSERT_EQ(m.Primary()->GetFormat(reinterpret_cast<WAVEFORMATEX*>(bytes), 18, &written), DS_OK);
  const uint8_t expected[18] = {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0, 0, 0};
  EXPECT_EQ(written, 18u);
  EXPECT_EQ(std::memcmp(bytes, expected, 18), 0);
  EXPECT_EQ(calls("IDirectSound::SetCooperativeLevel"), 1u);
  EXPECT_EQ(calls("_FSOUND_Init@12"), 0u);
  Loom::SetSharedDataFolder("");
}

TEST_F(SoundTest, WithoutPriorityTheDeviceRunsNormalWithoutPrimaryBuffer) {
  platform::testing::audio::fail_priority_level(DSERR_GENERIC);
  TestManager& m = Make();
  EXPECT_TRUE(m.IsReady());
  EXPECT_EQ(m.Primary(), nullptr);
  EXPECT_EQ(calls("IDirectSound::SetCooperativeLevel"), 2u);
  EXPECT_EQ(calls("IDirectSound::CreateSoundBuffer"), 0u);
  // Sounds still play.
  ASSERT_TRUE(m.PutLevel(0, 1000, 0.1));
  Loom::SoundInstance* instance = m.CreateInstance(0);
  ASSERT_TRUE(instance->Play(false, false));
  EXPECT_TRUE(instance->IsPlaying());
}

// No window, no "dsound.dll", no export, or a failing DirectSoundCreate: everything answers,
// silently.
TEST_F(SoundTest, WithoutADeviceEverythingWorksSilently) {
  const std::function<HWND()> setups[] = {
      [] { return HWND(nullptr); },
      [] {
        platform::testing::audio::fail_create(DSERR_NODRIVER);
        return Window();
      },
      [] {
        platform::remove_module_export("dsound.dll", "DirectSoundCreate");
        return Window();
      },
  };
  for (const auto& setup : setups) {
    Restart();
    const HWND window = setup();
    ASSERT_EQ(Make(Window()).IsReady(), window == nullptr);  // only the window was missing
    TestManager& m = Make(window);
    EXPECT_FALSE(m.IsReady());
    EXPECT_EQ(m.Primary(), nullptr);
    EXPECT_TRUE(m.LoadSound(3, "data/sounds/bell"));
    EXPECT_EQ(m.GetSoundName(3), "");
    EXPECT_EQ(m.CountLoadedSounds(), 0);
    Loom::SoundInstance* instance = m.CreateInstance(3);
    ASSERT_NE(instance, nullptr);
    EXPECT_FALSE(instance->Play(false, true));
    EXPECT_FALSE(instance->IsPlaying());
    EXPECT_EQ(instance->GetLength(), 0.0f);
    instance->SetPitch(3);
    instance->FadeIn(0.5);
    m.Update();
    EXPECT_EQ(instance->GetVolume(), 0.5);
    const uint64_t levels = calls("IDirectSound::SetCooperativeLevel");
    m.SetOwnerWindow(Window(), true);
    EXPECT_EQ(calls("IDirectSound::SetCooperativeLevel"), levels);
    // It ended at once, so it is collected.
    int total = 0, free = 0, playing = 0;
    m.GetChannelStats(&total, &free, &playing);
    EXPECT_EQ(free, 32);
    manager_.reset();
  }
  // Without "dsound.dll" the application holds no handle.
  Restart();
  platform::unregister_module("dsound.dll");
  app_ = std::make_unique<Loom::LoomAppBase>();
  EXPECT_EQ(app_->GetDSoundModule(), nullptr);
  EXPECT_FALSE(Make().IsReady());
}

TEST_F(SoundTest, AFailedDuplicationIsLoggedAndGivesNoInstance) {
  TestManager& m = Make();
  ASSERT_TRUE(m.PutLevel(0, 1000, 0.1));
  struct Case {
    HRESULT result;
    const char* text;
  };
  const Case cases[] = {
      {DSERR_INVALIDPARAM, "DSERR_INVALIDPARAM"}, {DSERR_OUTOFMEMORY, "DSERR_OUTOFMEMORY"},
      {DSERR_ALLOCATED, "DSERR_ALLOCATED"},       {DSERR_UNINITIALIZED, "DSERR_UNINITIALIZED"},
      {DSERR_INVALIDCALL, "DSERR_INVALIDCALL"},   {DSERR_BUFFERLOST, "0x88780096"},
  };
  platform::debug::capture_output(true);
  platform::clear_message_box_log();
  for (const Case& c : cases) {
    platform::testing::audio::fail_duplicate(c.result);
    EXPECT_EQ(m.CreateInstance(0), nullptr);
    EXPECT_EQ(platform::debug::take_output(), std::string("DuplicateSoundBuffer failed: ") + c.text + "\n");
  }
  platform::debug::capture_output(false);
  EXPECT_TRUE(platform::message_box_log().empty());
  // The program goes on, and so does the sound once duplication works again.
  platform::testing::audio::fail_duplicate(S_OK);
  EXPECT_NE(m.CreateInstance(0), nullptr);
  int total = 0, free = 0, playing = 0;
  m.GetChannelStats(&total, &free, &playing);
  EXPECT_EQ(free, 31);
}

TEST_F(SoundTest, MasterVolumeIsTheWaveOutVolume) {
  TestManager& m = Make(nullptr);
  EXPECT_EQ(m.GetMasterVolume(), 1.0);
  m.SetMasterVolume(0.5);
  EXPECT_EQ(platform::testing::audio::master_volume(), 32767u);
  EXPECT_EQ(m.GetMasterVolume(), 32767 / 65535.0);
  m.SetMasterVolume(2.0);
  EXPECT_EQ(platform::testing::audio::master_volume(), 65535u);
  m.SetMasterVolume(-1.0);
  EXPECT_EQ(platform::testing::audio::master_volume(), 0u);
}

TEST_F(SoundTest, FModIsSetUpOnceAndSharedByItsUsers) {
  TestManager& first = Make(Window(), true);
  EXPECT_EQ(calls("_FSOUND_SetHWND@4"), 1u);
  EXPECT_EQ(calls("_FSOUND_SetBufferSize@4"), 1u);
  EXPECT_EQ(calls("_FSOUND_Init@12"), 1u);
  ASSERT_NE(Loom::gFModInstance, nullptr);
  EXPECT_EQ(Loom::gFModUseCount.load(), 1);
  Loom::FMOD_INSTANCE* table = Loom::gFModInstance;
  {
    TestManager second(Window(), true);
    EXPECT_EQ(Loom::gFModInstance, table);
    EXPECT_EQ(Loom::gFModUseCount.load(), 2);
  }
  EXPECT_EQ(Loom::gFModInstance, table);
  EXPECT_EQ(platform::module_load_count("fmod.dll"), 1);
  (void)first;
  manager_.reset();
  EXPECT_EQ(Loom::gFModInstance, nullptr);
  EXPECT_EQ(Loom::gFModUseCount.load(), 0);
  EXPECT_EQ(calls("_FSOUND_Close@0"), 2u);
  EXPECT_EQ(platform::module_load_count("fmod.dll"), 0);
  // Without a device FMOD is not touched.
  Make(nullptr, true);
  EXPECT_EQ(Loom::gFModInstance, nullptr);
}

// A missing or incomplete library shows its box and ends the program, which then reports a
// failure; the first missing export in table order is named.
TEST_F(SoundTest, AMissingFModLibraryOrExportEndsWithItsBox) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::unregister_module("fmod.dll");
        TestManager m(Window(), true);
      },
      ::testing::ExitedWithCode(1), "message box \"Error\" \\(type 0x00000010\\) ---\nCan't find fmod\\.dll\\.\n");
  EXPECT_EXIT(
      {
        platform::remove_module_export("fmod.dll", "_FMUSIC_IsPlaying@4");
        platform::remove_module_export("fmod.dll", "_FSOUND_Sample_Lock@28");
        TestManager m(Window(), true);
      },
      ::testing::ExitedWithCode(1),
      "message box \"Error\" \\(type 0x00000010\\) ---\n\"_FSOUND_Sample_Lock@28\" function not found in fmod\\.dll\n");
}

}  // namespace
}  // namespace sound_test
