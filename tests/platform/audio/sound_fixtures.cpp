/*
 * Builds small sound files in memory, so tests can decode known signals. The usual path starts
 * with a generated sine, goes through one of the WAVE, Ogg or MP3 encoders, and comes back as a
 * byte string that can be written to disk; the MOD module needs no input. Sample vectors are
 * interleaved, so each encoder divides their size by the channel count or trusts the header to
 * describe them. The crossing counter works at the other end, estimating pitch from decoded stereo
 * output. Library setup failures and failed writes are thrown as runtime errors.
 */
#include "platform/audio/sound_fixtures.h"

#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace audio_fixtures {

namespace {

// Little-endian, as RIFF requires whatever the host's byte order. Bits above the low 16 are
// dropped.
void put16(std::string* s, uint32_t v) {
  s->push_back(static_cast<char>(v & 0xFF));
  s->push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string* s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}
// High byte first, the order MOD headers use for their 16-bit fields: 64 becomes 00 40.
void put16be(std::string* s, uint32_t v) {
  s->push_back(static_cast<char>((v >> 8) & 0xFF));
  s->push_back(static_cast<char>(v & 0xFF));
}

// Puts the 44-byte header of a PCM file before the raw sample bytes. `bits` only describes the
// data; the caller must already have laid it out that way, with channels interleaved.
std::string wav_(const char* data, size_t bytes, int channels, int rate, int bits) {
  std::string s = "RIFF";
  // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for the
  // data chunk's header make 36, plus the samples.
  put32(&s, static_cast<uint32_t>(36 + bytes));
  s += "WAVEfmt ";
  put32(&s, 16);
  // Format tag 1 is uncompressed PCM, which goes with the 16-byte format chunk announced just
  // before.
  put16(&s, 1);
  put16(&s, static_cast<uint32_t>(channels));
  put32(&s, static_cast<uint32_t>(rate));
  // Bytes per second, then bytes per frame: 44100 Hz stereo at 16 bits gives 176400 and 4.
  put32(&s, static_cast<uint32_t>(rate * channels * bits / 8));
  put16(&s, static_cast<uint32_t>(channels * bits / 8));
  put16(&s, static_cast<uint32_t>(bits));
  s += "data";
  put32(&s, static_cast<uint32_t>(bytes));
  s.append(data, bytes);
  return s;
}

}  // namespace

// Each sample is computed from its frame index, not from a running phase, so rounding errors don't
// build up over long signals. Amplitude should stay within 1.0, where the peak is 32767; more
// would not fit the 16-bit sample.
std::vector<int16_t> sine(int frames, int channels, int rate, double hz, double amplitude) {
  std::vector<int16_t> out;
  out.reserve(static_cast<size_t>(frames) * channels);
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      // The different pitch on the second channel lets a test notice swapped or merged channels:
      // 440 Hz on the left comes with 660 Hz on the right.
      const double f = c == 0 ? hz : hz * 1.5;
      out.push_back(static_cast<int16_t>(std::lround(amplitude * 32767.0 * std::sin(2 * M_PI * f * i / rate))));
    }
  }
  return out;
}

std::string wav16(const std::vector<int16_t>& samples, int channels, int rate) {
  std::string data;
  // Serialised sample by sample to fix the byte order: -2 is written as FE FF.
  for (int16_t v : samples) put16(&data, static_cast<uint16_t>(v));
  return wav_(data.data(), data.size(), channels, rate, 16);
}

// Eight-bit WAVE samples are unsigned with silence at 128, so the bytes can go in as they are.
std::string wav8(const std::vector<uint8_t>& samples, int channels, int rate) {
  return wav_(reinterpret_cast<const char*>(samples.data()), samples.size(), channels, rate, 8);
}

// Encodes at variable bitrate in three stages: the header packets, then PCM in blocks of up to
// 1024 frames, then an end marker that drains the encoder. Samples that don't fill a last whole
// frame are left out.
std::string ogg(const std::vector<int16_t>& samples, int channels, int rate) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, 0.6f) != 0) throw std::runtime_error("vorbis_encode_init_vbr");
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  // A fixed serial number serves because the file holds a single logical stream.
  ogg_stream_init(&os, 1);
  std::string out;
  ogg_page og;
  ogg_packet op, header_comm, header_code;
  vorbis_analysis_headerout(&vd, &vc, &op, &header_comm, &header_code);
  ogg_stream_packetin(&os, &op);
  ogg_stream_packetin(&os, &header_comm);
  ogg_stream_packetin(&os, &header_code);
  // Flushing forces the headers out even though their page is not full. Vorbis needs the first
  // audio packet to begin on a fresh page.
  while (ogg_stream_flush(&os, &og) != 0) {
    out.append(reinterpret_cast<char*>(og.header), og.header_len);
    out.append(reinterpret_cast<char*>(og.body), og.body_len);
  }
  const size_t frames = samples.size() / channels;
  size_t at = 0;
  bool eos = false;
  while (!eos) {
    const size_t n = std::min<size_t>(1024, frames - at);
    // Writing zero frames tells the encoder that the input has ended. It then marks its last
    // packet, and the page carrying that mark is what stops the outer loop. Empty input takes this
    // branch at once and still gives a complete stream.
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      // The encoder wants one float array per channel, so the interleaved samples are split up and
      // scaled: -32768 becomes -1.0 and 16384 becomes 0.5.
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) buffer[c][i] = samples[(at + i) * channels + c] / 32768.0f;
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      at += n;
    }
    // One write may complete no block or several, so everything ready is drained before more input
    // goes in. Each block passes through the bitrate manager, which hands back the finished
    // packets.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og) != 0) {
          out.append(reinterpret_cast<char*>(og.header), og.header_len);
          out.append(reinterpret_cast<char*>(og.body), og.body_len);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
  }
  // Torn down in reverse of setup: the block and the analysis state refer to the stream info, so
  // that goes last.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

// Encodes at 192 kbit/s without resampling, since input and output rates are the same. The result
// is the encoded body, then the flushed remainder, with the first frame rewritten at the end.
std::string mp3(const std::vector<int16_t>& samples, int channels, int rate) {
  lame_global_flags* lame = lame_init();
  lame_set_num_channels(lame, channels);
  lame_set_in_samplerate(lame, rate);
  lame_set_out_samplerate(lame, rate);
  lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
  lame_set_brate(lame, 192);
  lame_set_quality(lame, 5);
  // Makes LAME reserve the first frame for its info tag, which is filled in once encoding is over.
  lame_set_bWriteVbrTag(lame, 1);
  if (lame_init_params(lame) < 0) throw std::runtime_error("lame_init_params");
  const int frames = static_cast<int>(samples.size() / channels);
  // LAME's worst case is 1.25 bytes a sample plus 7200; the rest is extra room. One second at
  // 44100 Hz gives 55125 + 7200 + 16384 = 78709 bytes.
  std::vector<unsigned char> buf(static_cast<size_t>(1.25 * frames + 7200) + 16384);
  std::string out;
  int n;
  if (channels == 2) {
    n = lame_encode_buffer_interleaved(lame, const_cast<short*>(samples.data()), frames, buf.data(),
                                       static_cast<int>(buf.size()));
  } else {
    // With one channel there is no right side to read, so the same samples are passed for both.
    n = lame_encode_buffer(lame, samples.data(), samples.data(), frames, buf.data(), static_cast<int>(buf.size()));
  }
  if (n < 0) throw std::runtime_error("lame_encode_buffer");
  out.append(reinterpret_cast<char*>(buf.data()), n);
  // The buffer can be reused because the first output has already been copied. The flush pads and
  // emits the samples LAME still holds back.
  n = lame_encode_flush(lame, buf.data(), static_cast<int>(buf.size()));
  out.append(reinterpret_cast<char*>(buf.data()), n);
  // The encoder-delay tag goes in the first frame, so the decoder can drop the padding.
  std::vector<unsigned char> tag(8192);
  // Asked for only after the flush, when the totals are known. The tag overwrites the reserved
  // frame byte for byte, so the audio behind it doesn't move.
  const size_t tag_size = lame_get_lametag_frame(lame, tag.data(), tag.size());
  if (tag_size > 0 && tag_size <= out.size()) out.replace(0, tag_size, reinterpret_cast<char*>(tag.data()), tag_size);
  lame_close(lame);
  return out;
}

// Lays the module out in its fixed order: title, 31 sample headers, order list, signature,
// patterns, sample data. That makes 1084 bytes before the patterns, 2048 for them and 128 for the
// sample, 3260 in all.
std::string mod() {
  std::string s(20, '\0');
  s.replace(0, 8, "testsong");
  const int sample_words = 64;  // 128 bytes: four periods of a 32-byte square wave
  for (int i = 0; i < 31; ++i) {
    std::string name(22, '\0');
    s += name;
    if (i == 0) {
      // Lengths and loop points count 16-bit words, so 64 stands for 128 bytes. Looping from 0
      // over the full length keeps the note sounding.
      put16be(&s, sample_words);
      s.push_back(0);   // finetune
      s.push_back(64);  // volume
      put16be(&s, 0);   // loop start
      put16be(&s, sample_words);
    } else {
      // Unused slots must still be present, as the format finds later parts by position. Their
      // loop length is 1 word, the usual value for no loop.
      put16be(&s, 0);
      s.push_back(0);
      s.push_back(0);
      put16be(&s, 0);
      put16be(&s, 1);
    }
  }
  s.push_back(2);    // orders
  s.push_back(127);  // restart byte
  std::string orders(128, '\0');
  // Entry 0 is already zero, so the two orders play pattern 0 and then pattern 1.
  orders[1] = 1;
  s += orders;
  s += "M.K.";
  for (int pattern = 0; pattern < 2; ++pattern) {
    const int period = pattern == 0 ? 428 : 214;
    for (int row = 0; row < 64; ++row) {
      for (int ch = 0; ch < 4; ++ch) {
        if (row == 0 && ch == 0) {
          // A cell splits the sample number over the high halves of bytes 0 and 2, with the 12-bit
          // period in between. Sample 1 at period 428 (0x1AC) is 01 AC 10 00; at 214 it is 00 D6
          // 10 00.
          s.push_back(static_cast<char>(((1 & 0xF0)) | ((period >> 8) & 0x0F)));
          s.push_back(static_cast<char>(period & 0xFF));
          s.push_back(static_cast<char>((1 & 0x0F) << 4));
          s.push_back(0);
        } else {
          s.append(4, '\0');
        }
      }
    }
  }
  // MOD samples are signed bytes: 16 at 100, then 16 at -100. The 128 bytes hold whole periods, so
  // the loop joins without a break.
  for (int i = 0; i < sample_words * 2; ++i) s.push_back(static_cast<char>((i % 32) < 16 ? 100 : -100));
  return s;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A stream that failed to open ignores the write and stays failed, so this one check covers
  // both.
  if (!f) throw std::runtime_error("cannot write " + path);
}

// Compares each frame with the one before it, so a window of n frames has n - 1 pairs; it is cut
// short at the end of the data. A sine crosses twice a period, so 440 Hz over one second gives
// about 880.
int zero_crossings(const std::vector<int16_t>& stereo, int channel, size_t from_frame, size_t frames) {
  int count = 0;
  for (size_t i = from_frame + 1; i < from_frame + frames && i * 2 + channel < stereo.size(); ++i) {
    const int a = stereo[(i - 1) * 2 + channel], b = stereo[i * 2 + channel];
    // Zero counts as positive, so -1, 0, 1 is one crossing, not two.
    if ((a < 0 && b >= 0) || (a >= 0 && b < 0)) ++count;
  }
  return count;
}

}  // namespace audio_fixtures
