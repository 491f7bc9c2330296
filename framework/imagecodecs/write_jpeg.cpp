// JPEG files through libjpeg: baseline, red-green-blue, alpha dropped.
#include <memory>

#include "framework/imagecodecs/image_codecs.h"
#include "framework/imagecodecs/jpeg_error.h"
#include "platform/fs.h"

namespace ImageCodecs {

namespace {

// State for one encode, owned by WriteJPEG and not by Encode, so the compressor and the file can
// still be released after a longjmp has left Encode.
struct JpegWrite {
  jpeg_compress_struct cinfo;
  JpegErrorManager err;
  FILE* file;
  const Image* image;
  int quality;
};

// libjpeg's error exit longjmps back here: nothing with a destructor may live in this scope.
bool Encode(JpegWrite* w) {
  jpeg_compress_struct* cinfo = &w->cinfo;
  cinfo->err = UseJpegErrorExit(&w->err);
  // Must come before the first libjpeg call that can fail: an error returns here a second time
  // with a nonzero value.
  if (setjmp(w->err.jump)) return false;
  jpeg_create_compress(cinfo);
  const int width = w->image->GetWidth();
  cinfo->image_width = static_cast<JDIMENSION>(width);
  cinfo->image_height = static_cast<JDIMENSION>(w->image->GetHeight());
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set first; the quality then replaces
  // the default quantisation tables.
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, w->quality, TRUE);
  jpeg_stdio_dest(cinfo, w->file);
  jpeg_start_compress(cinfo, TRUE);
  // The row belongs to libjpeg's image pool, so it goes with the compressor and needs no free of
  // its own on an error.
  JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                               static_cast<JDIMENSION>(width * 3), 1);
  const uint32_t* bits = w->image->GetBits();
  while (cinfo->next_scanline < cinfo->image_height) {
    const uint32_t* in = bits + static_cast<size_t>(cinfo->next_scanline) * width;
    JSAMPLE* out = row[0];
    for (int x = 0; x < width; ++x, out += 3) {
      // Each cast keeps the low eight bits: 0x80FF4020 gives 255, 64, 32.
      out[0] = static_cast<JSAMPLE>(in[x] >> 16);
      out[1] = static_cast<JSAMPLE>(in[x] >> 8);
      out[2] = static_cast<JSAMPLE>(in[x]);
    }
    // Advances next_scanline, which both picks the next source row and ends the loop.
    jpeg_write_scanlines(cinfo, row, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

}  // namespace

bool WriteJPEG(const std::string& path, const Image& image, int quality) {
  FILE* file = platform::fs::fopen(path.c_str(), "wb");
  if (!file) return false;
  auto state = std::make_unique<JpegWrite>();
  state->file = file;
  state->image = &image;
  state->quality = quality;
  const bool ok = Encode(state.get());
  // Runs after success and failure alike; make_unique zeroed the struct.
  jpeg_destroy_compress(&state->cinfo);
  // A failed flush is a failed write too.
  const bool closed = std::fclose(file) == 0;
  return ok && closed;
}

}  // namespace ImageCodecs
