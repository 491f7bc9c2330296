// Instances: the volume rule, pan, pitch, position, fades, and what the null sink hears.
#include <cmath>
#include <cstdlib>

#include "sound_fixture.h"

namespace sound_test {
namespace {

LONG BufferVolume(Loom::DSoundInstance* instance) {
  LONG volume = 1;
  EXPECT_EQ(instance->GetSoundBuffer()->GetVolume(&volume), DS_OK);
  return volume;
}

TEST(SoundVolumeRule, LinearVolumeToMillibels) {
  struct Case {
    double volume;
    LONG millibels;
  };
  const Case cases[] = {
      {1.0, 0},        {0.0431, -2000}, {0.0430, -10000}, {0.0, -10000},
      {0.5, -605},     {0.25, -1138},   {0.125, -1569},
      {-0.5, -10000},  // a negative product counts as silence
  };
  for (const Case& c : cases) EXPECT_EQ(Loom::DSoundInstance::VolumeToMillibels(c.volume), c.millibels) << c.volume;
}

TEST(SoundVolumeRule, PitchInSemitonesHeldWithinRange) {
  EXPECT_EQ(Loom::DSoundInstance::PitchedFrequency(22050, 12), 44100u);
  EXPECT_EQ(Loom::DSoundInstance::PitchedFrequency(44100, -12), 22049u);  // 22049.99... truncated
  EXPECT_EQ(Loom::DSoundInstance::PitchedFrequency(44100, 1), 46722u);  // truncated, not rounded
  EXPECT_EQ(Loom::DSoundInstance::PitchedFrequency(44100, -200), 100u);
  EXPECT_EQ(Loom::DSoundInstance::PitchedFrequency(44100, 100), 100000u);
}

TEST_F(SoundTest, InstanceVolumeMultipliesBaseAndEffectsVolumes) {
  TestManager& m = Make();
  ASSERT_TRUE(m.PutLevel(3, 1000, 0.5));
  m.SetDefaultVolume(3, 0.5);
  Loom::DSoundInstance* instance = Instance(3);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(BufferVolume(instance), -605);
  instance->SetVolume(0.5);
  EXPECT_EQ(BufferVolume(instance), -1138);
  m.SetVolume(0.5);  // re-applied to live instances
  EXPECT_EQ(BufferVolume(instance), -1569);
  m.SetVolume(0.0);
  EXPECT_EQ(BufferVolume(instance), -10000);
}

TEST_F(SoundTest, PanAddsTheBasePanAndPitchFollowsTheCreationFrequency) {
  TestManager& m = Make();
  ASSERT_TRUE(m.Put(0, std::vector<int16_t>(22050, 0), 1, 22050));
  m.SetDefaultPan(0, 300);
  Loom::DSoundInstance* instance = Instance(0);
  ASSERT_NE(instance, nullptr);
  IDirectSoundBuffer* buffer = instance->GetSoundBuffer();
  LONG pan = 0;
  buffer->GetPan(&pan);
  EXPECT_EQ(pan, 300);
  instance->SetPan(-1000);
  buffer->GetPan(&pan);
  EXPECT_EQ(pan, -700);

  DWORD frequency = 0;
  instance->SetPitch(12);
  buffer->GetFrequency(&frequency);
  EXPECT_EQ(frequency, 44100u);
  // From the frequency read at creation, not from the last pitch.
  instance->SetPitch(-12);
  buffer->GetFrequency(&frequency);
  EXPECT_EQ(frequency, 11024u);
}

TEST_F(SoundTest, PositionAndLengthAreInSeconds) {
  TestManager& m = Make();
  ASSERT_TRUE(m.PutLevel(1, 0, 1.0));
  EXPECT_FLOAT_EQ(m.GetSoundLength(1), 1.0f);
  EXPECT_EQ(m.GetSoundLengthBytes(1), 176400);
  Loom::DSoundInstance* instance = Instance(1);
  EXPECT_FLOAT_EQ(instance->GetLength(), 1.0f);
  EXPECT_EQ(instance->GetLengthBytes(), 176400);
  instance->SetPosition(0.5f);
  DWORD play = 0;
  instance->GetSoundBuffer()->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 88200u);
}

TEST_F(SoundTest, FadeInEndsAtTheBaseVolume) {
  TestManager& m = Make();
  ASSERT_TRUE(m.PutLevel(0, 1000, 0.1));
  struct Case {
    double base;
    int updates;
  };
  for (const Case c : {Case{1.0, 100}, Case{0.5, 50}}) {
    Loom::SoundInstance* instance = m.CreateInstance(0);
    instance->SetDefaultVolume(c.base);
    instance->FadeIn(0.01);
    EXPECT_EQ(instance->GetVolume(), 0.0);
    for (int i = 1; i < c.updates; ++i) m.Update();
    EXPECT_LT(instance->GetVolume(), c.base) << c.base;
    m.Update();
    EXPECT_EQ(instance->GetVolume(), c.base) << c.base;
    // The fade is over: nothing moves any more.
    for (int i = 0; i < 10; ++i) m.Update();
    EXPECT_EQ(instance->GetVolume(), c.base);
    instance->Release();
  }
}

TEST_F(SoundTest, FadeOutWithStopStopsOnTheUpdateThatGoesBelowZero) {
  TestManager& m = Make();
  ASSERT_TRUE(m.PutLevel(0, 1000, 0.1));
  Loom::DSoundInstance* instance = Instance(0);
  ASSERT_TRUE(instance->Play(true, false));
  instance->FadeOut(true, 0.01, false);
  int updates = 0;
  double before = instance->GetVolume();
  while (instance->IsPlaying() && updates < 200) {
    before = instance->GetVolume();
    m.Update();
    ++updates;
    EXPECT_EQ(BufferVolume(instance), Loom::DSoundInstance::VolumeToMillibels(instance->GetVolume()));
  }
  EXPECT_GE(updates, 100);
  EXPECT_LE(updates, 101);
  // The update before still had a volume of 0 or more; the stopping one is held at 0.
  EXPECT_GE(before, 0.0);
  EXPECT_LT(before - 0.01, 0.0);
  EXPECT_EQ(instance->GetVolume(), 0.0);

  // Without the stop flag the sound goes on silently.
  ASSERT_TRUE(instance->Play(true, false));
  instance->SetVolume(0.05);
  instance->FadeOut(false, 0.01, false);
  for (int i = 0; i < 10; ++i) m.Update();
  EXPECT_TRUE(instance->IsPlaying());
  EXPECT_EQ(instance->GetVolume(), 0.0);
}

// A steady level played at volume 0.5 comes out of the mix at 10^(-605/2000) of it.
TEST_F(SoundTest, ThePlayedSoundIsHeardAtTheGainOfTheVolumeRule) {
  TestManager& m = Make();
  ASSERT_TRUE(m.PutLevel(0, 10000, 0.5));
  Loom::SoundInstance* instance = m.CreateInstance(0);
  instance->SetVolume(0.5);
  ASSERT_TRUE(instance->Play(false, true));
  const std::vector<int16_t> mixed = platform::testing::audio::render(1000);
  ASSERT_EQ(mixed.size(), 2000u);
  const double expected = 10000 * std::pow(10.0, -605 / 2000.0);
  for (size_t i = 0; i < mixed.size(); i += 97) EXPECT_NEAR(mixed[i], expected, 1.0) << i;

  // A pan to the right lowers the left channel by the pan in hundredths of a decibel.
  instance->SetPan(2000);
  const std::vector<int16_t> panned = platform::testing::audio::render(10);
  EXPECT_NEAR(panned[0], expected * 0.1, 1.0);
  EXPECT_NEAR(panned[1], expected, 1.0);

  // Half a second on, it has ended.
  platform::clock::advance_ms(600);
  EXPECT_FALSE(instance->IsPlaying());
  const std::vector<int16_t> after = platform::testing::audio::render(10);
  for (int16_t sample : after) EXPECT_EQ(sample, 0);
}

}  // namespace
}  // namespace sound_test
