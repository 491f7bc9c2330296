/*
 * Decodes an MPEG stream held in memory to 16-bit PCM through libmpg123's feed interface: the
 * first decode call hands over the whole input, and further calls without input drain the decoder
 * until it fails, finishes or asks for more.
 */
#include <mpg123.h>

#include <mutex>

#include "platform/audio/decode.h"

namespace platform {
namespace audio {

PcmPtr decode_mp3(const uint8_t* data, size_t size) {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
  int err = 0;
  mpg123_handle* h = mpg123_new(nullptr, &err);
  if (!h) return nullptr;
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  PcmPtr pcm;
  if (mpg123_open_feed(h) == MPG123_OK) {
    // Every rate and channel count the stream brings, always as signed 16-bit.
    mpg123_format_none(h);
    const long* rates;
    size_t nrates;
    mpg123_rates(&rates, &nrates);
    for (size_t i = 0; i < nrates; ++i) mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    auto out = std::make_shared<Pcm>();
    unsigned char chunk[32768];
    size_t done = 0;
    int r = mpg123_decode(h, data, size, chunk, sizeof chunk, &done);
    bool format_known = false;
    for (;;) {
      if (r == MPG123_NEW_FORMAT) {
        long rate;
        int channels, encoding;
        mpg123_getformat(h, &rate, &channels, &encoding);
        out->rate = static_cast<uint32_t>(rate);
        out->channels = static_cast<uint16_t>(channels);
        out->bits = 16;
        format_known = true;
      }
      out->bytes.insert(out->bytes.end(), chunk, chunk + done);
      if (r == MPG123_ERR || r == MPG123_NEED_MORE || r == MPG123_DONE) break;
      r = mpg123_decode(h, nullptr, 0, chunk, sizeof chunk, &done);
    }
    // Running out of input is the normal end here, not an error. A stream in which no format was
    // ever announced gives null.
    if (format_known && r != MPG123_ERR && !out->bytes.empty()) {
      // Drops a partial frame at the end: with 4 bytes a frame, 4098 bytes become 4096.
      out->bytes.resize(out->bytes.size() - out->bytes.size() % out->block_align());
      pcm = out;
    }
  }
  mpg123_delete(h);
  return pcm;
}

}  // namespace audio
}  // namespace platform
