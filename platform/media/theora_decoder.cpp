#include "platform/media/theora_decoder.h"

#include <vorbis/codec.h>

#include <algorithm>
#include <cstring>

#include "theora/theora_kit.h"

namespace platform {
namespace media {

namespace {

// The next whole page in the sync, or false when it needs more bytes. Junk before a page is
// skipped (the library answers -1 for it and leaves the page unfilled).
bool theora_next_page(ogg_sync_state& sync, ogg_page& page) {
  for (;;) {
    const int r = ogg_sync_pageout(&sync, &page);
    if (r > 0) return true;
    if (r == 0) return false;
  }
}

}  // namespace

TheoraDecoder::TheoraDecoder(TheoraDataSource* source) : source_(source) {}

TheoraDecoder::~TheoraDecoder() { close_(); }

void TheoraDecoder::close_() {
  if (decoder_) th_decode_free(decoder_);
  decoder_ = nullptr;
  if (setup_) th_setup_free(setup_);
  setup_ = nullptr;
  if (have_stream_) ogg_stream_clear(&stream_);
  have_stream_ = false;
  if (sync_ready_) {
    th_info_clear(&info_);
    th_comment_clear(&comment_);
    ogg_sync_clear(&sync_);
  }
  sync_ready_ = false;
}

// More bytes from the source into the page sync; false at the end.
bool TheoraDecoder::feed_() {
  char* buffer = ogg_sync_buffer(&sync_, 4096);
  const int got = source_->read(buffer, 4096);
  if (got <= 0) return false;
  ogg_sync_wrote(&sync_, got);
  return true;
}

bool TheoraDecoder::read_headers_() {
  close_();
  source_->seek(0);
  ogg_sync_init(&sync_);
  th_info_init(&info_);
  th_comment_init(&comment_);
  sync_ready_ = true;
  next_number_ = 0;
  int headers = 0;
  ogg_page page;
  // Beginning-of-stream pages: find the Theora stream; pass over the others (Vorbis audio too).
  bool first_data_page = false;
  while (!first_data_page) {
    if (!theora_next_page(sync_, page)) {
      if (!feed_()) return false;
      continue;
    }
    if (!ogg_page_bos(&page)) {
      first_data_page = true;
      if (have_stream_ && ogg_page_serialno(&page) == serial_) ogg_stream_pagein(&stream_, &page);
      break;
    }
    ogg_stream_state test;
    ogg_stream_init(&test, ogg_page_serialno(&page));
    ogg_stream_pagein(&test, &page);
    ogg_packet packet;
    bool keep = false;
    if (ogg_stream_packetout(&test, &packet) > 0) {
      if (!have_stream_ && th_decode_headerin(&info_, &comment_, &setup_, &packet) > 0) {
        keep = true;
        headers = 1;
      } else if (vorbis_synthesis_idheader(&packet)) {
        // An audio track: the kit shows pictures only.
      }
    }
    if (keep) {
      stream_ = test;
      have_stream_ = true;
      serial_ = ogg_page_serialno(&page);
    } else {
      ogg_stream_clear(&test);
    }
  }
  if (!have_stream_) return false;
  // The comment and setup headers.
  while (headers < 3) {
    ogg_packet packet;
    const int r = ogg_stream_packetout(&stream_, &packet);
    if (r < 0) return false;
    if (r == 0) {
      if (theora_next_page(sync_, page)) {
        if (ogg_page_serialno(&page) == serial_) ogg_stream_pagein(&stream_, &page);
      } else if (!feed_()) {
        return false;
      }
      continue;
    }
    const int h = th_decode_headerin(&info_, &comment_, &setup_, &packet);
    if (h < 0) return false;
    if (h == 0) break;  // a data packet: the headers ended early
    ++headers;
  }
  if (headers < 3 || info_.fps_numerator == 0 || info_.fps_denominator == 0 || info_.pic_width == 0 ||
      info_.pic_height == 0) {
    return false;
  }
  decoder_ = th_decode_alloc(&info_, setup_);
  if (!decoder_) return false;
  geometry_.frame_width = static_cast<int>(info_.frame_width);
  geometry_.frame_height = static_cast<int>(info_.frame_height);
  geometry_.pic_x = static_cast<int>(info_.pic_x);
  geometry_.pic_y = static_cast<int>(info_.pic_y);
  geometry_.pic_width = static_cast<int>(info_.pic_width);
  geometry_.pic_height = static_cast<int>(info_.pic_height);
  geometry_.chroma_x_shift = info_.pixel_fmt == TH_PF_444 ? 0 : 1;
  geometry_.chroma_y_shift = info_.pixel_fmt == TH_PF_420 ? 1 : 0;
  frame_duration_ = static_cast<double>(info_.fps_denominator) / info_.fps_numerator;
  return true;
}

// The last granule position of the stream gives the number of frames: pages are read from ever
// larger tails of the data until one of this stream carries a position.
int TheoraDecoder::count_frames_() {
  const int64_t size = source_->size();
  ogg_int64_t last = -1;
  for (int64_t window = 65536; last < 0; window *= 4) {
    const int64_t start = std::max<int64_t>(0, size - window);
    ogg_sync_state tail;
    ogg_sync_init(&tail);
    source_->seek(start);
    for (;;) {
      char* buffer = ogg_sync_buffer(&tail, 65536);
      const int got = source_->read(buffer, 65536);
      if (got <= 0) break;
      ogg_sync_wrote(&tail, got);
      ogg_page page;
      while (theora_next_page(tail, page)) {
        if (ogg_page_serialno(&page) == serial_ && ogg_page_granulepos(&page) >= 0) last = ogg_page_granulepos(&page);
      }
    }
    ogg_sync_clear(&tail);
    if (start == 0 || size <= 0) break;
  }
  return last < 0 ? 0 : static_cast<int>(th_granule_frame(decoder_, last) + 1);
}

bool TheoraDecoder::open() {
  if (!read_headers_()) return false;
  frame_count_ = count_frames_();
  return frame_count_ > 0 && read_headers_();
}

bool TheoraDecoder::restart() { return read_headers_(); }

bool TheoraDecoder::next(DecodedFrame& out, int planes_from) {
  if (!decoder_) return false;
  for (;;) {
    ogg_packet packet;
    const int r = ogg_stream_packetout(&stream_, &packet);
    if (r < 0) continue;  // a gap in the data: go on with the next packet
    if (r == 0) {
      ogg_page page;
      if (theora_next_page(sync_, page)) {
        if (ogg_page_serialno(&page) == serial_) ogg_stream_pagein(&stream_, &page);
      } else if (!feed_()) {
        return false;
      }
      continue;
    }
    if (packet.bytes > 0 && (packet.packet[0] & 0x80)) continue;  // a header again
    ogg_int64_t granule = -1;
    // A damaged packet still stands for a frame: the previous picture shows again.
    th_decode_packetin(decoder_, &packet, &granule);
    out.number = granule >= 0 ? static_cast<int>(th_granule_frame(decoder_, granule)) : next_number_;
    next_number_ = out.number + 1;
    if (out.number >= planes_from) {
      th_ycbcr_buffer planes;
      if (th_decode_ycbcr_out(decoder_, planes) != 0) return false;
      std::vector<uint8_t>* dst[3] = {&out.y, &out.u, &out.v};
      for (int p = 0; p < 3; ++p) {
        const int w = planes[p].width, h = planes[p].height;
        dst[p]->resize(static_cast<size_t>(w) * h);
        for (int row = 0; row < h; ++row) {
          std::memcpy(dst[p]->data() + static_cast<size_t>(row) * w, planes[p].data + static_cast<ptrdiff_t>(row) * planes[p].stride,
                      static_cast<size_t>(w));
        }
      }
    }
    return true;
  }
}

}  // namespace media
}  // namespace platform
