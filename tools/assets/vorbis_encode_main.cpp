// fh_vorbis_encode <in.wav> <out.ogg>: 16-bit PCM WAVE to Ogg Vorbis. The stream serial number is
// fixed, so the same samples always give the same bytes.
#include <vorbis/vorbisenc.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorbis_encode_main {

struct Pcm {
  int channels = 0;
  long rate = 0;
  std::vector<int16_t> samples;  // interleaved
};

// The top byte is made unsigned before its shift, since 0x80 or more shifted by 24 would overflow
// an int.
uint32_t ReadLe32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Walks the RIFF chunks after the 12-byte file header and returns at the first data chunk. The
// format chunk must come before it; chunks of other kinds are skipped.
Pcm ReadWave(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    throw std::runtime_error(path + " is not a WAVE file");
  Pcm pcm;
  bool have_format = false;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = ReadLe32(&bytes[at + 4]);
    const size_t body = at + 8;
    // Checked before the body is touched, because the reads below index the bytes directly.
    if (body + size > bytes.size()) throw std::runtime_error(path + ": chunk runs past the end");
    if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16) {
      if (ReadLe16(&bytes[body]) != 1 || ReadLe16(&bytes[body + 14]) != 16)
        throw std::runtime_error(path + ": only 16-bit PCM is read");
      pcm.channels = ReadLe16(&bytes[body + 2]);
      pcm.rate = static_cast<long>(ReadLe32(&bytes[body + 4]));
      // Other channel counts are not refused here but when the data chunk arrives. A Pcm that is
      // returned therefore has one or two channels, which Encode needs because it divides by that
      // count.
      have_format = pcm.channels == 1 || pcm.channels == 2;
    } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
      if (!have_format) throw std::runtime_error(path + ": data before a usable format");
      // The division drops an odd last byte.
      pcm.samples.resize(size / 2);
      for (size_t i = 0; i < pcm.samples.size(); ++i)
        pcm.samples[i] = static_cast<int16_t>(ReadLe16(&bytes[body + 2 * i]));
      return pcm;
    }
    // Chunks are padded to an even length that their size field leaves out: a 5-byte chunk at
    // offset 12 puts the next one at 12 + 8 + 5 + 1 = 26.
    at = body + size + (size & 1);
  }
  throw std::runtime_error(path + ": no data chunk");
}

// Without flush, pages leave only when libogg considers them full enough, which keeps the
// container overhead low. With flush, whatever is queued is forced out.
void WritePages(ogg_stream_state& stream, std::FILE* out, bool flush) {
  ogg_page page;
  while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
    std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), out);
    std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), out);
  }
}

void Encode(const Pcm& pcm, std::FILE* out) {
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, pcm.channels, pcm.rate, 0.3f) != 0)
    throw std::runtime_error("the encoder refuses this rate and channel count");
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 0x46480001);

  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &header_comment);
  ogg_stream_packetin(&stream, &header_code);
  // Vorbis audio has to begin on a fresh page, so the three header packets are flushed before any
  // sound is added.
  WritePages(stream, out, true);

  const size_t frames = pcm.samples.size() / static_cast<size_t>(pcm.channels);
  const size_t chunk = 4096;
  for (size_t done = 0;;) {
    // 10000 frames go in as 4096, 4096 and 1808, followed by a count of 0 that ends the stream.
    const size_t count = std::min(chunk, frames - done);
    if (count > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
      // Splits the interleaved samples into one array per channel and scales them to the range
      // from -1 up to just below 1.
      for (size_t i = 0; i < count; ++i)
        for (int c = 0; c < pcm.channels; ++c)
          buffer[c][i] = pcm.samples[(done + i) * static_cast<size_t>(pcm.channels) + static_cast<size_t>(c)] / 32768.0f;
    }
    // Writing zero frames tells the encoder that the input has ended. The loop below must still
    // run after that to collect the last packets, so the break comes after it.
    vorbis_analysis_wrote(&dsp, static_cast<int>(count));
    done += count;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        WritePages(stream, out, false);
      }
    }
    if (count == 0) break;
  }
  WritePages(stream, out, true);
  // The info is cleared last because the dsp state refers to it.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
}

}  // namespace vorbis_encode_main

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fh_vorbis_encode <in.wav> <out.ogg>\n");
    return 2;
  }
  try {
    const vorbis_encode_main::Pcm pcm = vorbis_encode_main::ReadWave(argv[1]);
    // Encoding under a temporary name and renaming after a successful close keeps a half-written
    // file from appearing under the output name.
    const std::string tmp = std::string(argv[2]) + ".tmp";
    std::FILE* out = std::fopen(tmp.c_str(), "wb");
    if (!out) throw std::runtime_error("cannot write " + tmp);
    vorbis_encode_main::Encode(pcm, out);
    if (std::fclose(out) != 0 || std::rename(tmp.c_str(), argv[2]) != 0)
      throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fh_vorbis_encode: %s\n", e.what());
    return 1;
  }
  return 0;
}
