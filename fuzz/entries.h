#pragma once
// The readers of outside bytes, each behind one entry that takes a byte string: the fuzz
// targets, the replay driver and the seed writer share this table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Loom {
class DSoundManager;
}

namespace fuzz {

struct Target {
  const char* name;
  // Reads the bytes as the target's input; true when they read without a complaint. Must
  // not leak, crash or hang on any input.
  bool (*run)(const uint8_t* data, size_t size);
  // A few inputs made by the project's own writers.
  std::vector<std::string> (*seeds)();
};

const std::vector<Target>& targets();
const Target* find_target(const std::string& name);

// A folder of its own for the files the entries write, made on first use.
const std::string& scratch_folder();

// Whether the bytes hold an image header anywhere that asks the JPEG, WebP or JPEG 2000 decoders
// for a picture so large that filling it only measures them.
bool claims_large_picture(const uint8_t* data, size_t size);

// A sound manager with a device, made on first use and kept for the whole run.
Loom::DSoundManager& sound_manager();

}  // namespace fuzz
