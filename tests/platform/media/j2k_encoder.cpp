/*
 * Makes small JPEG 2000 images in memory with OpenJPEG. encode copies the planes into an OpenJPEG
 * image, compresses it without loss and collects the output in a Sink, through callbacks that
 * treat a growing vector as a seekable file. If a compression step fails, the result is empty.
 */
#include "j2k_encoder.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>

namespace j2k_fixture {

namespace {

struct Sink {
  std::vector<uint8_t> bytes;
  size_t position = 0;
};

OPJ_SIZE_T write_(void* buffer, OPJ_SIZE_T n, void* user) {
  Sink* s = static_cast<Sink*>(user);
  // Grows but never shrinks: after a seek back, a write replaces bytes in the middle and the tail
  // must survive.
  if (s->bytes.size() < s->position + n) s->bytes.resize(s->position + n);
  std::memcpy(s->bytes.data() + s->position, buffer, n);
  s->position += n;
  return n;
}

OPJ_OFF_T skip_(OPJ_OFF_T n, void* user) {
  Sink* s = static_cast<Sink*>(user);
  s->position += static_cast<size_t>(n);
  // Skipped bytes exist as zeros until something is written over them.
  if (s->bytes.size() < s->position) s->bytes.resize(s->position);
  return n;
}

OPJ_BOOL seek_(OPJ_OFF_T to, void* user) {
  Sink* s = static_cast<Sink*>(user);
  s->position = static_cast<size_t>(to);
  if (s->bytes.size() < s->position) s->bytes.resize(s->position);
  return OPJ_TRUE;
}

}  // namespace

std::vector<uint8_t> encode(int width, int height, const std::vector<Plane>& planes, Colour colour, bool jp2) {
  std::vector<opj_image_cmptparm_t> parms(planes.size());
  for (size_t i = 0; i < planes.size(); ++i) {
    opj_image_cmptparm_t& p = parms[i];
    std::memset(&p, 0, sizeof p);
    p.dx = static_cast<OPJ_UINT32>(planes[i].dx);
    p.dy = static_cast<OPJ_UINT32>(planes[i].dy);
    // Rounds up so that a partly covered edge still gets a sample: width 5 at dx 2 gives 3.
    p.w = static_cast<OPJ_UINT32>((width + planes[i].dx - 1) / planes[i].dx);
    p.h = static_cast<OPJ_UINT32>((height + planes[i].dy - 1) / planes[i].dy);
    p.prec = 8;
    p.sgnd = 0;
  }
  const OPJ_COLOR_SPACE space = colour == Colour::srgb   ? OPJ_CLRSPC_SRGB
                                : colour == Colour::grey ? OPJ_CLRSPC_GRAY
                                : colour == Colour::sycc ? OPJ_CLRSPC_SYCC
                                                         : OPJ_CLRSPC_UNSPECIFIED;
  opj_image_t* image = opj_image_create(static_cast<OPJ_UINT32>(planes.size()), parms.data(), space);
  image->x0 = image->y0 = 0;
  image->x1 = static_cast<OPJ_UINT32>(width);
  image->y1 = static_cast<OPJ_UINT32>(height);
  bool subsampled = false;
  for (size_t i = 0; i < planes.size(); ++i) {
    // The copy goes by the length of samples, so a plane must not hold more than its p.w * p.h
    // values.
    std::copy(planes[i].samples.begin(), planes[i].samples.end(), image->comps[i].data);
    subsampled = subsampled || planes[i].dx != 1 || planes[i].dy != 1;
  }
  opj_cparameters_t params;
  opj_set_default_encoder_parameters(&params);
  params.tcp_numlayers = 1;
  params.tcp_rates[0] = 0;  // lossless
  params.cp_disto_alloc = 1;
  // Two resolutions are the full size and one halved level, which a decoder can ask for as level
  // 1.
  params.numresolution = 2;
  // The colour transform mixes the first three planes sample by sample, so they must all have the
  // same size.
  params.tcp_mct = planes.size() >= 3 && !subsampled ? 1 : 0;
  opj_codec_t* codec = opj_create_compress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  opj_setup_encoder(codec, &params, image);
  Sink sink;
  opj_stream_t* stream = opj_stream_create(65536, OPJ_FALSE);
  opj_stream_set_write_function(stream, &write_);
  opj_stream_set_skip_function(stream, &skip_);
  opj_stream_set_seek_function(stream, &seek_);
  opj_stream_set_user_data(stream, &sink, nullptr);
  // The three steps must run in this order, and the first failure stops the rest.
  const bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) && opj_end_compress(codec, stream);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  if (!ok) sink.bytes.clear();
  return sink.bytes;
}

}  // namespace j2k_fixture
