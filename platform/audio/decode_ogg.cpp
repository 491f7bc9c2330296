/*
 * Decodes Ogg Vorbis held in memory to 16-bit PCM: callbacks over a cursor let libvorbisfile read
 * and seek the block as if it were a file, and samples are then pulled chunk by chunk.
 */
#include <vorbis/vorbisfile.h>

#include <cstring>

#include "platform/audio/decode.h"

namespace platform {
namespace audio {

namespace {

struct Memory {
  const uint8_t* data;
  size_t size;
  size_t at;
};

size_t read_(void* into, size_t size, size_t count, void* source) {
  Memory* m = static_cast<Memory*>(source);
  size_t n = size * count;
  // Cuts the request to what is left: at 90 of 100 bytes, a request for 32 copies 10, and at the
  // end the 0 returned means end of file.
  if (n > m->size - m->at) n = m->size - m->at;
  std::memcpy(into, m->data + m->at, n);
  m->at += n;
  return size ? n / size : 0;
}

int seek_(void* source, ogg_int64_t offset, int whence) {
  Memory* m = static_cast<Memory*>(source);
  ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m->at)
                                                                   : static_cast<ogg_int64_t>(m->size);
  const ogg_int64_t to = base + offset;
  if (to < 0 || to > static_cast<ogg_int64_t>(m->size)) return -1;
  m->at = static_cast<size_t>(to);
  return 0;
}

long tell_(void* source) { return static_cast<long>(static_cast<Memory*>(source)->at); }

}  // namespace

PcmPtr decode_ogg(const uint8_t* data, size_t size) {
  Memory m{data, size, 0};
  OggVorbis_File vf;
  // The null entry is the close callback: the caller keeps ownership of the bytes, so ov_clear has
  // nothing to close.
  const ov_callbacks callbacks{read_, seek_, nullptr, tell_};
  if (ov_open_callbacks(&m, &vf, nullptr, 0, callbacks) < 0) return nullptr;
  PcmPtr pcm;
  const vorbis_info* info = ov_info(&vf, -1);
  if (info && (info->channels == 1 || info->channels == 2) && info->rate > 0) {
    pcm = std::make_shared<Pcm>();
    pcm->channels = static_cast<uint16_t>(info->channels);
    pcm->bits = 16;
    pcm->rate = static_cast<uint32_t>(info->rate);
    const ogg_int64_t total = ov_pcm_total(&vf, -1);
    if (total > 0) pcm->bytes.reserve(static_cast<size_t>(total) * pcm->block_align());
    char chunk[16384];
    int section = 0;
    long got;
    // The arguments 0, 2, 1 ask for little-endian, two-byte, signed samples, which matches the 16
    // bits set above.
    while ((got = ov_read(&vf, chunk, sizeof chunk, 0, 2, 1, &section)) > 0)
      pcm->bytes.insert(pcm->bytes.end(), chunk, chunk + got);
    if (got < 0 && got != OV_HOLE) pcm = nullptr;
  }
  ov_clear(&vf);
  return pcm;
}

}  // namespace audio
}  // namespace platform
