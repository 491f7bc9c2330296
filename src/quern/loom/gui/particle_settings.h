#pragma once
// The parameters of a particle effect and the 128-byte definition file ("*.psi") they come
// from. Floats are 32-bit IEEE, the emission a 32-bit int, all little-endian.
#include <memory>
#include <string>

namespace Loom {
class Image;
}

namespace quern::loom {

struct ParticleSettings {
  std::shared_ptr<Loom::Image> image;
  int emission = 0;            // particles per second
  float lifetime = 0;          // emitter seconds; -1 endless
  float life_min = 0, life_max = 0;
  float direction = 0, spread = 0;  // radians
  bool relative = false;       // direction follows the emitter's movement
  float speed_min = 0, speed_max = 0;
  float gravity_min = 0, gravity_max = 0;
  float radial_min = 0, radial_max = 0;
  float tangential_min = 0, tangential_max = 0;
  float size_start = 0, size_end = 0, size_variation = 0;
  float spin_start = 0, spin_end = 0, spin_variation = 0;
  float color_start[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  float color_end[4] = {0, 0, 0, 0};
  float color_variation = 0;
  float alpha_variation = 0;
};

constexpr int kParticleDefinitionSize = 128;

// Fills `settings` from the definition's bytes after its ignored first word; the image is left
// alone. False, with every field 0 (an effect that emits nothing), when fewer than 128 bytes.
bool parse_particle_settings(const unsigned char* bytes, size_t size, ParticleSettings& settings);

// The same from a file, read through the pak interface when one is published, else from disk.
// A missing or short file gives false and the all-zero settings.
bool read_particle_settings(const std::string& path, ParticleSettings& settings);

}  // namespace quern::loom
