#pragma once
// Entries for the readers the game reaches through its own layers (see game_entries.cpp for each
// input's layout).
#include <cstddef>
#include <cstdint>

namespace fuzz {

bool image_pak(const uint8_t* data, size_t size);
bool music_backends(const uint8_t* data, size_t size);
bool theora_video(const uint8_t* data, size_t size);
bool demo_file(const uint8_t* data, size_t size);
bool a3d_folder(const uint8_t* data, size_t size);
bool http_response(const uint8_t* data, size_t size);

// The product version the demo entry's application reports; demo files of another are refused.
extern const char kFuzzDemoVersion[];

}  // namespace fuzz
