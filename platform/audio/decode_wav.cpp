/*
 * Walks the chunks of a WAVE block until its samples are found, and also picks a decoder by
 * signature and loads whole files.
 */
#include <cstring>

#include "platform/audio/decode.h"
#include "platform/fs.h"

namespace platform {
namespace audio {

namespace {
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
}  // namespace

PcmPtr decode_wav(const uint8_t* data, size_t size) {
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return nullptr;
  auto pcm = std::make_shared<Pcm>();
  bool have_format = false;
  size_t at = 12;
  while (at + 8 <= size) {
    const uint8_t* id = data + at;
    const uint32_t length = le32(data + at + 4);
    const size_t body = at + 8;
    // The loop condition guarantees body <= size, so this cannot wrap.
    const size_t avail = size - body;
    if (std::memcmp(id, "fmt ", 4) == 0) {
      if (length < 16 || avail < 16) return nullptr;
      const uint16_t tag = le16(data + body);
      pcm->channels = le16(data + body + 2);
      pcm->rate = le32(data + body + 4);
      pcm->bits = le16(data + body + 14);
      if (tag != 1 || (pcm->channels != 1 && pcm->channels != 2) || (pcm->bits != 8 && pcm->bits != 16) ||
          pcm->rate == 0)
        return nullptr;
      have_format = true;
    } else if (std::memcmp(id, "data", 4) == 0) {
      // The format has to come first, as the frame size used below is derived from it.
      if (!have_format) return nullptr;
      // A truncated file keeps what it holds, in whole frames.
      size_t n = length < avail ? length : avail;
      // With 4 bytes a frame, 10 bytes become 8.
      n -= n % pcm->block_align();
      pcm->bytes.assign(data + body, data + body + n);
      return pcm;
    }
    if (length > avail) break;
    // Chunks are padded to an even length: a 5-byte chunk whose body starts at 20 puts the next
    // header at 26. The check above keeps this sum close to size, so it cannot run away on a huge
    // length.
    at = body + length + (length & 1u);
  }
  return nullptr;
}

PcmPtr decode_any(const uint8_t* data, size_t size) {
  if (size >= 4 && std::memcmp(data, "RIFF", 4) == 0) return decode_wav(data, size);
  if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) return decode_ogg(data, size);
  return decode_mp3(data, size);
}

// On a read error the bytes read so far stay in the string and the result is false; if the file
// does not open, the string is left as it was.
bool read_whole_file(const std::string& path, std::string* bytes) {
  FILE* f = fs::fopen(path.c_str(), "rb");
  if (!f) return false;
  bytes->clear();
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes->append(chunk, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace audio
}  // namespace platform
