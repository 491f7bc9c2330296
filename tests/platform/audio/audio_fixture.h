#pragma once
// A test on the virtual clock with the audio layer back at its start, and DirectSound reached
// the way callers reach it: LoadLibrary("dsound.dll") and "DirectSoundCreate".
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dsound/dsound.h"
#include "platform/clock.h"
#include "platform/testing/audio.h"
#include "win32/modules.h"

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::testing::audio::reset(); }
  void TearDown() override {
    if (device_) device_->Release();
    if (dsound_) FreeLibrary(dsound_);
    platform::testing::audio::reset();
  }

  IDirectSound* device(DWORD level = DSSCL_PRIORITY) {
    dsound_ = LoadLibraryA("dsound.dll");
    EXPECT_NE(dsound_, nullptr);
    auto create = reinterpret_cast<LPDIRECTSOUNDCREATE>(GetProcAddress(dsound_, "DirectSoundCreate"));
    EXPECT_NE(create, nullptr);
    EXPECT_EQ(create(nullptr, &device_, nullptr), DS_OK);
    EXPECT_EQ(device_->SetCooperativeLevel(nullptr, level), DS_OK);
    return device_;
  }

  // A static secondary buffer as the sound loader makes it, filled with `samples`.
  IDirectSoundBuffer* buffer(const std::vector<int16_t>& samples, int channels, DWORD rate) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = static_cast<WORD>(channels);
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = 16;
    f.nBlockAlign = static_cast<WORD>(channels * 2);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    DSBUFFERDESC desc{20, 0x80EA, static_cast<DWORD>(samples.size() * 2), 0, &f};
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(device_->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
    void* p1;
    DWORD n1;
    EXPECT_EQ(b->Lock(0, desc.dwBufferBytes, &p1, &n1, nullptr, nullptr, 0), DS_OK);
    std::memcpy(p1, samples.data(), n1);
    EXPECT_EQ(b->Unlock(p1, n1, nullptr, 0), DS_OK);
    return b;
  }

  platform::clock::VirtualScope clock_;
  HMODULE dsound_ = nullptr;
  IDirectSound* device_ = nullptr;
};
