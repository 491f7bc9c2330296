/*
 * Checks synthesized sounds first as bytes and then through the sound manager. The first test
 * decodes the header and samples of beep.wav by hand with the little-endian readers below. The
 * second loads three sounds by name and compares their format and length with the expected values.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "framework/sound/sound_fixture.h"
#include "support/scratch_folder.h"

namespace {

// Each byte passes through uint8_t because a signed char of 0x80 or more would fill the higher
// bits with ones. The top byte is widened before its shift so that it cannot overflow an int.
uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 | static_cast<uint8_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t Le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

std::string SynthMade(const std::string& name) { return std::string(FH_ASSET_MADE_DIR) + "/" + name; }

// The recipe asks for 0.2 s at 22050 Hz, mono: 4410 samples, loud but never clipped.
TEST(SynthWave, HeaderLengthAndPeak) {
  const std::string wav = test_support::ReadWholeFile(SynthMade("beep.wav"));
  // A 44-byte header and 8820 bytes of samples make 8864, so the RIFF size field below must hold
  // 8856. This has to be an ASSERT, since the later reads rely on the length.
  ASSERT_EQ(wav.size(), 44u + 4410 * 2);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(Le32(wav, 4), wav.size() - 8);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(Le32(wav, 16), 16u);
  EXPECT_EQ(Le16(wav, 20), 1);      // PCM
  EXPECT_EQ(Le16(wav, 22), 1);      // mono
  EXPECT_EQ(Le32(wav, 24), 22050u);
  EXPECT_EQ(Le32(wav, 28), 44100u);  // bytes a second
  EXPECT_EQ(Le16(wav, 32), 2);      // block
  EXPECT_EQ(Le16(wav, 34), 16);
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(Le32(wav, 40), 4410u * 2);
  int peak = 0;
  // The cast back to int16_t restores the sign: 0xFFFF counts as -1, not as 65535.
  for (size_t at = 44; at < wav.size(); at += 2) peak = std::max(peak, std::abs(static_cast<int16_t>(Le16(wav, at))));
  EXPECT_GT(peak, 16000);
  EXPECT_LE(peak, 29164);  // 0.89 of full scale
}

class SynthDecode : public sound_test::SoundTest {
 protected:
  test_support::ScratchFolder scratch_{"fh-synth"};
};

// Both loading paths take what the synthesizer makes, at the length its recipe gives.
TEST_F(SynthDecode, EffectsAndTunesLoadAtTheirLength) {
  struct Case {
    const char* name;
    DWORD rate;
    int frames;
  };
  // Frames are rate times seconds: 11025 at 22050 Hz is half a second, and 44100 at 11025 Hz is
  // four.
  const Case cases[] = {{"beep", 22050, 4410}, {"chirp", 22050, 11025}, {"ditty", 11025, 2 * 2 * 11025}};
  sound_test::TestManager& manager = Make();
  manager.SetCacheFolder(scratch_.path() + "/cached");
  unsigned id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(manager.LoadSound(id, SynthMade(c.name)));
    const WAVEFORMATEX format = manager.Format(id);
    EXPECT_EQ(format.nChannels, 1);
    EXPECT_EQ(format.nSamplesPerSec, c.rate);
    EXPECT_EQ(format.wBitsPerSample, 16);
    // Mono 16-bit sound takes two bytes a frame, so half the byte length is the frame count.
    EXPECT_NEAR(manager.GetSoundLengthBytes(id) / 2, c.frames, 1);
    ++id;
  }
}

}  // namespace
