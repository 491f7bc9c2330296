/*
 * Builds an IVF file in memory by encoding flat-colour frames with libvpx, and offers helpers that
 * patch header fields or locate frames in the finished string. Encoded packets gather in a body
 * first, and the header is put in front once the frame count is known. All multi-byte fields are
 * written and read low byte first, whatever the host's byte order.
 */
#include "ivf_encoder.h"

#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace ivf_fixture {

namespace {

void put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
// Low half first: 0x00010002 becomes the bytes 02 00 01 00.
void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// I420 chroma planes have half the luma size, rounded up, so 5 rows of luma need 3 of chroma. Rows
// are addressed by stride, which may exceed the visible width.
void fill(vpx_image_t* img, const Yuv& c) {
  for (unsigned y = 0; y < img->d_h; ++y) std::memset(img->planes[0] + y * img->stride[0], c.y, img->d_w);
  for (unsigned y = 0; y < (img->d_h + 1) / 2; ++y) {
    std::memset(img->planes[1] + y * img->stride[1], c.u, (img->d_w + 1) / 2);
    std::memset(img->planes[2] + y * img->stride[2], c.v, (img->d_w + 1) / 2);
  }
}

}  // namespace

std::string encode(const std::vector<Yuv>& frames, const Options& options) {
  vpx_codec_enc_cfg_t cfg;
  if (vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &cfg, 0) != VPX_CODEC_OK) throw std::runtime_error("config");
  cfg.g_w = options.width;
  cfg.g_h = options.height;
  cfg.g_timebase.num = 1;
  cfg.g_timebase.den = 30;
  // With no lag the encoder holds no frames back for lookahead.
  cfg.g_lag_in_frames = 0;
  cfg.g_threads = 1;
  cfg.rc_min_quantizer = 0;
  cfg.rc_max_quantizer = 4;
  cfg.rc_target_bitrate = 2000;
  cfg.kf_mode = VPX_KF_DISABLED;  // frames after the first depend on the ones before
  vpx_codec_ctx_t codec;
  if (vpx_codec_enc_init(&codec, vpx_codec_vp8_cx(), &cfg, 0) != VPX_CODEC_OK) throw std::runtime_error("init");
  vpx_image_t* img = vpx_img_alloc(nullptr, VPX_IMG_FMT_I420, options.width, options.height, 1);

  std::string body;
  uint32_t count = 0;
  // One encode call may yield several packets or none, so this reads until the iterator is
  // exhausted and skips packets that are not frames.
  auto drain = [&] {
    vpx_codec_iter_t iter = nullptr;
    while (const vpx_codec_cx_pkt_t* pkt = vpx_codec_get_cx_data(&codec, &iter)) {
      if (pkt->kind != VPX_CODEC_CX_FRAME_PKT) continue;
      put32(body, static_cast<uint32_t>(pkt->data.frame.sz));
      put32(body, static_cast<uint32_t>(pkt->data.frame.pts));
      // The timestamp field is 64 bits wide; this is its upper half.
      put32(body, 0);
      body.append(static_cast<const char*>(pkt->data.frame.buf), pkt->data.frame.sz);
      ++count;
    }
  };
  for (size_t i = 0; i < frames.size(); ++i) {
    fill(img, frames[i]);
    if (vpx_codec_encode(&codec, img, static_cast<vpx_codec_pts_t>(i), 1, 0, VPX_DL_GOOD_QUALITY) != VPX_CODEC_OK)
      throw std::runtime_error(std::string("encode: ") + vpx_codec_error(&codec) + " " + (vpx_codec_error_detail(&codec) ? vpx_codec_error_detail(&codec) : ""));
    drain();
  }
  // A null image flushes whatever the encoder still holds, so it must come before the header takes
  // the count.
  vpx_codec_encode(&codec, nullptr, 0, 1, 0, VPX_DL_GOOD_QUALITY);
  drain();
  vpx_img_free(img);
  vpx_codec_destroy(&codec);

  std::string file = "DKIF";
  put16(file, 0);
  put16(file, 32);
  file += "VP80";
  put16(file, static_cast<uint32_t>(options.width));
  put16(file, static_cast<uint32_t>(options.height));
  put32(file, options.rate);
  put32(file, options.scale);
  put32(file, count);
  put32(file, 0);
  return file + body;
}

// Overwrites in place, so the string must already hold offset + 4 bytes.
void set_u32(std::string& file, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) file[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void set_rate(std::string& file, uint32_t rate, uint32_t scale) {
  set_u32(file, 16, rate);
  set_u32(file, 20, scale);
}

void set_frame_count(std::string& file, uint32_t count) { set_u32(file, 24, count); }

std::vector<size_t> frame_offsets(const std::string& file) {
  std::vector<size_t> out;
  size_t at = 32;
  // Stops when no full 12-byte frame header is left; a last frame with cut-off data is still
  // listed.
  while (at + 12 <= file.size()) {
    out.push_back(at);
    const auto* p = reinterpret_cast<const uint8_t*>(file.data() + at);
    // A first frame of 100 bytes puts the second header at 32 + 12 + 100 = 144.
    at += 12 + (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
  }
  return out;
}

}  // namespace ivf_fixture
