// DirectSound as the sound manager drives it: start-up with the primary buffer, the format it
// reads back, whole-buffer locks, and the failure switches and registry entries tests rely on.
#include "platform/audio/audio_fixture.h"
#include "platform/modules.h"

namespace {

namespace ta = platform::testing::audio;

// Checks the DirectSound contract at the interface level: result codes, output pointers, formats,
// lock regions and object lifetimes. Most tests take a device and a filled buffer from the base
// fixture; those that make creation or the priority level fail load the library by hand, because
// the fixture's helper expects success. Failure switches are set before the call they affect, and
// the live-object and call counters show what that call left behind. Whatever is stored in dsound_
// and device_ is released by the base TearDown.
class DsoundTest : public AudioTest {};

TEST_F(DsoundTest, PrimaryBufferTakesTheFormatAtPriorityLevel) {
  device(DSSCL_PRIORITY);
  // A primary buffer is requested with no size and no format; the format is set later through
  // SetFormat.
  DSBUFFERDESC desc{20, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(device_->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
  // The fields depend on each other: 2 channels of 16 bits make a block of 4 bytes, and 44100
  // blocks a second make 176400 bytes.
  WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  EXPECT_EQ(primary->SetFormat(&f), DS_OK);
  // Raw bytes with two to spare, prefilled with 0xCC, so that the layout can be compared byte for
  // byte and a write beyond 18 bytes would show.
  uint8_t bytes[20];
  std::memset(bytes, 0xCC, sizeof bytes);
  DWORD written = 0;
  ASSERT_EQ(primary->GetFormat(reinterpret_cast<WAVEFORMATEX*>(bytes), 18, &written), DS_OK);
  EXPECT_EQ(written, 18u);
  const uint8_t expected[18] = {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes, expected, 18), 0);
  EXPECT_EQ(bytes[18], 0xCC);  // nothing past the 18 bytes asked for
  // A buffer outlives the device's last outside reference.
  device_->Release();
  // TearDown releases any device_ that is not null, so keeping the pointer would release the same
  // reference twice.
  device_ = nullptr;
  // The primary buffer holds the device alive; releasing the buffer below brings the count to 0.
  EXPECT_EQ(ta::live_sound_devices(), 1);
  EXPECT_EQ(primary->SetFormat(&f), DS_OK);
  primary->Release();
  EXPECT_EQ(ta::live_sound_devices(), 0);
}

// Reads the format of a mono 16-bit buffer back: a block is 1 × 2 = 2 bytes and the byte rate is
// 22050 × 2 = 44100. The written count is optional and passed as null.
TEST_F(DsoundTest, SecondaryFormatReadsBackWithItsDerivedFields) {
  device();
  IDirectSoundBuffer* b = buffer(std::vector<int16_t>(100, 0), 1, 22050);
  WAVEFORMATEX f{};
  ASSERT_EQ(b->GetFormat(&f, sizeof f, nullptr), DS_OK);
  EXPECT_EQ(f.nChannels, 1);
  EXPECT_EQ(f.nSamplesPerSec, 22050u);
  EXPECT_EQ(f.nBlockAlign, 2);
  EXPECT_EQ(f.nAvgBytesPerSec, 44100u);
  b->Release();
}

// The buffer is circular, so a lock that runs past the end comes back as two regions.
TEST_F(DsoundTest, LockSplitsAtTheEndOfTheBuffer) {
  device();
  IDirectSoundBuffer* b = buffer(std::vector<int16_t>(50, 0), 1, 44100);  // 100 bytes
  void *p1, *p2;
  DWORD n1, n2;
  // 80 + 40 is 120 in a 100-byte buffer: 20 bytes remain up to the end and the other 20 start
  // again at offset 0. That is why p1 lies 80 bytes after p2.
  ASSERT_EQ(b->Lock(80, 40, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 20u);
  EXPECT_EQ(n2, 20u);
  EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(p2), 80);
  EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  // The same wrapping range without anywhere to put the second region is refused, not shortened.
  EXPECT_EQ(b->Lock(80, 40, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
  // A lock may wrap but may not be longer than the buffer itself.
  EXPECT_EQ(b->Lock(0, 101, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  // With this flag the byte count is ignored, so 0 still locks all 100 bytes, in one region.
  ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
  EXPECT_EQ(n1, 100u);
  EXPECT_EQ(p2, nullptr);
  b->Release();
}

// Separates three kinds of refusal: a format that is not PCM, a size of zero, and a control that
// is absent or out of range.
TEST_F(DsoundTest, BadBufferRequestsAreRefused) {
  device();
  WAVEFORMATEX adpcm{2, 1, 22050, 11025, 512, 4, 0};
  DSBUFFERDESC desc{20, 0x80EA, 1024, 0, &adpcm};
  // Starts as a non-null marker, so the null check below proves that the failed call cleared the
  // output.
  IDirectSoundBuffer* b = reinterpret_cast<IDirectSoundBuffer*>(1);
  EXPECT_EQ(device_->CreateSoundBuffer(&desc, &b, nullptr), DSERR_BADFORMAT);
  EXPECT_EQ(b, nullptr);
  WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
  desc.lpwfxFormat = &pcm;
  desc.dwBufferBytes = 0;
  EXPECT_EQ(device_->CreateSoundBuffer(&desc, &b, nullptr), DSERR_INVALIDPARAM);
  // Controls the buffer was not made with are unavailable.
  desc.dwFlags = DSBCAPS_STATIC;
  desc.dwBufferBytes = 64;
  ASSERT_EQ(device_->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
  // -100, 100 and 100 are all within range, so these refusals come from the missing control flags
  // and not from the values.
  EXPECT_EQ(b->SetVolume(-100), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(b->SetPan(100), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(b->SetFrequency(100), DSERR_CONTROLUNAVAIL);
  b->Release();
  b = buffer(std::vector<int16_t>(10, 0), 1, 44100);
  // The fixture's buffer does have the controls, so here it is the range that fails: volume may
  // not exceed 0, pan ends at -10000, and 100 is the lowest frequency.
  EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetPan(-10001), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetFrequency(99), DSERR_INVALIDPARAM);
  b->Release();
}

// Follows a caller that is denied the priority level and falls back to the normal one: the primary
// buffer can still be created, but its format cannot be changed.
TEST_F(DsoundTest, PrioritySwitchLeavesTheNormalLevelWithoutAPrimaryFormat) {
  ta::fail_priority_level(DSERR_ALLOCATED);
  dsound_ = LoadLibraryA("dsound.dll");
  auto create = reinterpret_cast<LPDIRECTSOUNDCREATE>(GetProcAddress(dsound_, "DirectSoundCreate"));
  ASSERT_EQ(create(nullptr, &device_, nullptr), DS_OK);
  EXPECT_EQ(device_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DSERR_ALLOCATED);
  EXPECT_EQ(device_->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
  DSBUFFERDESC desc{20, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(device_->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
  WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  EXPECT_EQ(primary->SetFormat(&f), DSERR_PRIOLEVELNEEDED);
  primary->Release();
}

// Makes duplication fail with each code in turn, then switches the failure off and checks that
// duplication works again.
TEST_F(DsoundTest, DuplicateSwitchAnswersEachCode) {
  device();
  IDirectSoundBuffer* b = buffer(std::vector<int16_t>(10, 0), 1, 44100);
  for (HRESULT code : {DSERR_INVALIDPARAM, DSERR_OUTOFMEMORY, DSERR_ALLOCATED, DSERR_UNINITIALIZED,
                       DSERR_INVALIDCALL}) {
    ta::fail_duplicate(code);
    // Begins as a valid pointer so that a failing call is seen to overwrite it with null.
    IDirectSoundBuffer* dup = b;
    EXPECT_EQ(device_->DuplicateSoundBuffer(b, &dup), code);
    EXPECT_EQ(dup, nullptr);
  }
  EXPECT_EQ(static_cast<uint32_t>(DSERR_INVALIDPARAM), 0x80070057u);
  EXPECT_EQ(static_cast<uint32_t>(DSERR_OUTOFMEMORY), 0x8007000Eu);
  // S_OK turns the switch off again.
  ta::fail_duplicate(S_OK);
  IDirectSoundBuffer* dup = nullptr;
  ASSERT_EQ(device_->DuplicateSoundBuffer(b, &dup), DS_OK);
  // The original and the one good duplicate; the five failed attempts left no buffer behind.
  EXPECT_EQ(ta::live_sound_buffers(), 2);
  dup->Release();
  b->Release();
  EXPECT_EQ(ta::live_sound_buffers(), 0);
  // Failed calls count too: five refusals and one success.
  EXPECT_EQ(ta::calls("IDirectSound::DuplicateSoundBuffer"), 6u);
}

// A failed creation must clear the caller's pointer, preset here to a non-null marker, and leave
// no device counted as live.
TEST_F(DsoundTest, CreateSwitchLeavesNoDevice) {
  ta::fail_create(DSERR_NODRIVER);
  dsound_ = LoadLibraryA("dsound.dll");
  auto create = reinterpret_cast<LPDIRECTSOUNDCREATE>(GetProcAddress(dsound_, "DirectSoundCreate"));
  IDirectSound* ds = reinterpret_cast<IDirectSound*>(1);
  EXPECT_EQ(create(nullptr, &ds, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(ds, nullptr);
  EXPECT_EQ(ta::live_sound_devices(), 0);
}

// Takes an export and then the whole module out of the registry, and checks that a reset restores
// both. The names must be spelled as callers pass them to LoadLibrary.
TEST_F(DsoundTest, RegistryEntriesCanBeTakenAwayAndComeBackOnReset) {
  struct Case {
    const char* library;
    const char* export_name;
  };
  const Case cases[] = {
      {"dsound.dll", "DirectSoundCreate"},
      {".\\bass.dll", "BASS_Free"},
      {"fmod.dll", "_FSOUND_SetBufferSize@4"},
  };
  for (const Case& c : cases) {
    HMODULE h = LoadLibraryA(c.library);
    ASSERT_NE(h, nullptr) << c.library;
    EXPECT_NE(GetProcAddress(h, c.export_name), nullptr) << c.export_name;
    ASSERT_TRUE(platform::remove_module_export(c.library, c.export_name));
    // The removal shows through the handle that is already open, with no need to load the library
    // again.
    EXPECT_EQ(GetProcAddress(h, c.export_name), nullptr) << c.export_name;
    FreeLibrary(h);
    ASSERT_TRUE(platform::unregister_module(c.library));
    EXPECT_EQ(LoadLibraryA(c.library), nullptr) << c.library;
    // Run inside the loop so that the next case starts from a full registry.
    ta::reset();
    h = LoadLibraryA(c.library);
    ASSERT_NE(h, nullptr) << c.library;
    EXPECT_NE(GetProcAddress(h, c.export_name), nullptr) << c.export_name;
    FreeLibrary(h);
  }
}

}  // namespace
