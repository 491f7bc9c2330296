/*
 * Builds a complete Ogg file in memory: flat-colour frames go through the Theora encoder, an
 * optional stretch of silence goes through the Vorbis encoder, and a seekable reader serves
 * finished bytes. Each codec feeds packets to its own Ogg stream, and the pages that come out are
 * appended to one byte vector, so the order of the flushes is the order in the file. That order is
 * fixed: the first page of each track, then the remaining headers, then all the audio, then the
 * video frames.
 */
#include "ogv_encoder.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstring>

namespace ogv_fixture {

namespace {

void append_page(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

// Flushing forces out pages that are not yet full, so nothing stays behind in the stream and the
// next packet starts on a new page.
void flush_all(std::vector<uint8_t>& out, ogg_stream_state& s) {
  ogg_page page;
  while (ogg_stream_flush(&s, &page) > 0) append_page(out, page);
}

}  // namespace

std::vector<uint8_t> encode(const std::vector<Colour>& frames, const Options& options) {
  std::vector<uint8_t> out;
  th_info info;
  th_info_init(&info);
  // Theora codes whole blocks of 16 by 16, so sizes round up: 30 by 20 gives 45 & ~15 = 32 and 35
  // & ~15 = 32. The picture size below tells the decoder what to show of it.
  info.frame_width = static_cast<ogg_uint32_t>((options.width + 15) & ~15);
  info.frame_height = static_cast<ogg_uint32_t>((options.height + 15) & ~15);
  info.pic_width = static_cast<ogg_uint32_t>(options.width);
  info.pic_height = static_cast<ogg_uint32_t>(options.height);
  info.pic_x = info.pic_y = 0;
  info.fps_numerator = static_cast<ogg_uint32_t>(options.fps_numerator);
  info.fps_denominator = static_cast<ogg_uint32_t>(options.fps_denominator);
  info.aspect_numerator = info.aspect_denominator = 1;
  info.colorspace = TH_CS_UNSPECIFIED;
  info.pixel_fmt = TH_PF_420;
  info.quality = 63;
  info.keyframe_granule_shift = 3;  // a key frame at least every 8 frames
  th_enc_ctx* enc = th_encode_alloc(&info);
  ogg_stream_state video;
  // The serial number tells the tracks apart in the file, so it must differ from the audio's.
  ogg_stream_init(&video, 11);
  th_comment comment;
  th_comment_init(&comment);
  ogg_packet packet;
  bool first = true;
  // Each call hands out one header packet, and 0 ends the loop. Only the first is flushed at once,
  // since it needs a page of its own; the others wait in the stream until the audio's first page
  // is out.
  while (th_encode_flushheader(enc, &comment, &packet) > 0) {
    ogg_stream_packetin(&video, &packet);
    if (first) {
      ogg_page page;
      while (ogg_stream_flush(&video, &page) > 0) append_page(out, page);  // the video's BOS page
      first = false;
    }
  }

  vorbis_info vi;
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_comment vc;
  ogg_stream_state audio;
  if (options.with_audio) {
    vorbis_info_init(&vi);
    vorbis_encode_init_vbr(&vi, 1, 22050, 0.1f);
    vorbis_comment_init(&vc);
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_init(&audio, 22);
    ogg_packet id, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &id, &comments, &codebooks);
    ogg_stream_packetin(&audio, &id);
    flush_all(out, audio);  // the audio's BOS page
    ogg_stream_packetin(&audio, &comments);
    ogg_stream_packetin(&audio, &codebooks);
  }
  // The video's other headers may go out only now, because the first pages of all tracks must come
  // before any other page.
  flush_all(out, video);
  if (options.with_audio) {
    flush_all(out, audio);
    // A moment of silence, then the end of the track.
    float** buffer = vorbis_analysis_buffer(&vd, 2205);
    // 2205 samples at 22050 Hz last 0.1 seconds.
    std::fill(buffer[0], buffer[0] + 2205, 0.0f);
    vorbis_analysis_wrote(&vd, 2205);
    // A count of zero tells the encoder that the input has ended, so the last packet is marked as
    // the end of the track.
    vorbis_analysis_wrote(&vd, 0);
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet p;
      while (vorbis_bitrate_flushpacket(&vd, &p)) ogg_stream_packetin(&audio, &p);
    }
    flush_all(out, audio);
  }

  const int fw = static_cast<int>(info.frame_width), fh = static_cast<int>(info.frame_height);
  // 4:2:0 halves the chroma planes both ways; the frame sides are multiples of 16, so nothing is
  // lost in the division.
  std::vector<uint8_t> y(static_cast<size_t>(fw) * fh), cb(static_cast<size_t>(fw / 2) * (fh / 2)), cr(cb.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    // The whole coded frame is filled, padding included, so no colour edge at the picture's border
    // can blur into visible pixels.
    std::fill(y.begin(), y.end(), static_cast<uint8_t>(frames[i].y));
    std::fill(cb.begin(), cb.end(), static_cast<uint8_t>(frames[i].cb));
    std::fill(cr.begin(), cr.end(), static_cast<uint8_t>(frames[i].cr));
    th_ycbcr_buffer planes;
    planes[0] = {fw, fh, fw, y.data()};
    planes[1] = {fw / 2, fh / 2, fw / 2, cb.data()};
    planes[2] = {fw / 2, fh / 2, fw / 2, cr.data()};
    th_encode_ycbcr_in(enc, planes);
    // The flag is true for the last frame alone and marks its packet as the end of the stream.
    while (th_encode_packetout(enc, i + 1 == frames.size(), &packet) > 0) {
      ogg_stream_packetin(&video, &packet);
      ogg_page page;
      while (ogg_stream_pageout(&video, &page) > 0) append_page(out, page);
    }
  }
  // The loop above takes only pages that libogg considers ready; this writes the rest.
  flush_all(out, video);

  ogg_stream_clear(&video);
  th_comment_clear(&comment);
  th_encode_free(enc);
  th_info_clear(&info);
  if (options.with_audio) {
    ogg_stream_clear(&audio);
    // The block and the analysis state go before the vorbis_info they were set up from.
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
  }
  return out;
}

int MemorySource::read(void* buffer, int n) {
  // A negative request counts as 0 and a long one is cut to what is left, so reading at the end
  // returns 0. The subtraction cannot wrap, because position_ never passes the size.
  const size_t count = std::min(bytes_.size() - position_, static_cast<size_t>(std::max(n, 0)));
  std::memcpy(buffer, bytes_.data() + position_, count);
  position_ += count;
  return static_cast<int>(count);
}

void MemorySource::seek(int64_t position) {
  // Clamping keeps position_ between 0 and the size, which read() relies on.
  position_ = static_cast<size_t>(std::clamp<int64_t>(position, 0, static_cast<int64_t>(bytes_.size())));
}

}  // namespace ogv_fixture
