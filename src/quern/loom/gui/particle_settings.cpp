/*
 * Decodes a fixed-layout effect definition into settings. The file reader fetches one block and
 * hands it to the parser, or hands over null when the read fails, so the reset to zero happens in
 * one place for every failure.
 */
#include "src/quern/loom/gui/particle_settings.h"

#include <cstdint>
#include <cstring>

#include "framework/shell/pak_fopen.h"

namespace quern::loom {

namespace {

// Assembled byte by byte, so neither the host's byte order nor the alignment of the address
// matters. The casts keep the shift of the top byte unsigned.
uint32_t word_at(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

float float_at(const unsigned char* bytes, int offset) {
  const uint32_t bits = word_at(bytes + offset);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

bool parse_particle_settings(const unsigned char* bytes, size_t size, ParticleSettings& settings) {
  // The image is set aside across the reset, so it survives a failed parse too.
  std::shared_ptr<Loom::Image> image = std::move(settings.image);
  settings = ParticleSettings();
  settings.image = std::move(image);
  if (!bytes || size < size_t(kParticleDefinitionSize)) return false;
  ParticleSettings& s = settings;
  s.emission = static_cast<int32_t>(word_at(bytes + 4));
  s.lifetime = float_at(bytes, 8);
  s.life_min = float_at(bytes, 12);
  s.life_max = float_at(bytes, 16);
  s.direction = float_at(bytes, 20);
  s.spread = float_at(bytes, 24);
  // The flag is a single byte; the next field starts at 32, and bytes 29 to 31 are not read.
  s.relative = bytes[28] != 0;
  s.speed_min = float_at(bytes, 32);
  s.speed_max = float_at(bytes, 36);
  s.gravity_min = float_at(bytes, 40);
  s.gravity_max = float_at(bytes, 44);
  s.radial_min = float_at(bytes, 48);
  s.radial_max = float_at(bytes, 52);
  s.tangential_min = float_at(bytes, 56);
  s.tangential_max = float_at(bytes, 60);
  s.size_start = float_at(bytes, 64);
  s.size_end = float_at(bytes, 68);
  s.size_variation = float_at(bytes, 72);
  s.spin_start = float_at(bytes, 76);
  s.spin_end = float_at(bytes, 80);
  s.spin_variation = float_at(bytes, 84);
  for (int i = 0; i < 4; ++i) {
    // The start colour fills bytes 88 to 103 and the end colour 104 to 119, so green (i = 1) comes
    // from 92 and 108.
    s.color_start[i] = float_at(bytes, 88 + 4 * i);
    s.color_end[i] = float_at(bytes, 104 + 4 * i);
  }
  s.color_variation = float_at(bytes, 120);
  s.alpha_variation = float_at(bytes, 124);
  return true;
}

bool read_particle_settings(const std::string& path, ParticleSettings& settings) {
  unsigned char bytes[kParticleDefinitionSize];
  int read = 0;
  if (PFILE* file = PakFOpen(path.c_str(), "rb")) {
    // The definition is read as one element, so only a complete block counts as 1. In a longer
    // file the rest is ignored.
    read = PakFRead(bytes, kParticleDefinitionSize, 1, file);
    PakFClose(file);
  }
  return parse_particle_settings(read == 1 ? bytes : nullptr, read == 1 ? sizeof bytes : 0, settings);
}

}  // namespace quern::loom
