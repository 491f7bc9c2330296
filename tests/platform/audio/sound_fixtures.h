#pragma once
// Sound files made in code for the audio tests: WAVE written byte by byte, Ogg through
// libvorbisenc, MP3 through libmp3lame, and a four-channel MOD written byte by byte.
#include <cstdint>
#include <string>
#include <vector>

namespace audio_fixtures {

// Interleaved 16-bit frames of a sine: `frames` frames, `channels` channels (the right channel
// a fifth above the left), amplitude as a fraction of full scale.
std::vector<int16_t> sine(int frames, int channels, int rate, double hz, double amplitude);

std::string wav16(const std::vector<int16_t>& samples, int channels, int rate);
std::string wav8(const std::vector<uint8_t>& samples, int channels, int rate);
std::string ogg(const std::vector<int16_t>& samples, int channels, int rate);
std::string mp3(const std::vector<int16_t>& samples, int channels, int rate);

// Two orders of 64 rows: order 0 plays a looped square-wave sample at period 428, order 1 at
// period 214 (an octave up). Speed 6, tempo 125: 7.68 s an order.
std::string mod();

void write_file(const std::string& path, const std::string& bytes);

// Zero crossings of one channel of interleaved stereo output.
int zero_crossings(const std::vector<int16_t>& stereo, int channel, size_t from_frame, size_t frames);

}  // namespace audio_fixtures
