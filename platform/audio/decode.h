#pragma once
// Decoders from memory into PCM: WAVE (PCM, 8 or 16 bits), Ogg Vorbis (libvorbisfile) and MPEG
// audio (libmpg123). Each returns null when the data is not its format or is damaged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/audio/pcm.h"

namespace platform {
namespace audio {

PcmPtr decode_wav(const uint8_t* data, size_t size);
PcmPtr decode_ogg(const uint8_t* data, size_t size);
PcmPtr decode_mp3(const uint8_t* data, size_t size);
// By the data's own signature: "RIFF" is WAVE, "OggS" Ogg, anything else is tried as MPEG audio.
PcmPtr decode_any(const uint8_t* data, size_t size);

// A whole file read through the path rule; false when it cannot be opened or read.
bool read_whole_file(const std::string& path, std::string* bytes);

}  // namespace audio
}  // namespace platform
