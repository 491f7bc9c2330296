// JPEG files through libjpeg, read from the pak file layer in 4096-byte chunks.
#include <memory>

#include "framework/imagecodecs/codec_file.h"
#include "framework/imagecodecs/image_codecs.h"
#include "framework/imagecodecs/jpeg_error.h"

#include <jerror.h>

namespace ImageCodecs {

namespace {

constexpr int kChunk = 4096;

// pub must stay first, because the callbacks cast cinfo->src back to PakSource.
struct PakSource {
  jpeg_source_mgr pub;
  PFILE* file;
  boolean started;  // anything read yet
  JOCTET buffer[kChunk];
};

// Cleared so that the first fill can tell an empty file, which is an error, from one that ends
// early.
void InitSource(j_decompress_ptr cinfo) { reinterpret_cast<PakSource*>(cinfo->src)->started = FALSE; }

// Returns TRUE whenever it returns, so libjpeg never suspends for lack of input and Decode need
// not handle that case.
boolean FillInputBuffer(j_decompress_ptr cinfo) {
  PakSource* src = reinterpret_cast<PakSource*>(cinfo->src);
  int got = PakFRead(src->buffer, 1, kChunk, src->file);
  if (got <= 0) {
    if (!src->started) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    // A truncated file ends as if its end-of-image marker had been there.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    got = 2;
  }
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = static_cast<size_t>(got);
  src->started = TRUE;
  return TRUE;
}

// With 1000 bytes buffered, skipping 10000 takes three full refills and ends 808 bytes into the
// last. Past the end of the file each refill still supplies two bytes, so the loop ends.
void SkipInputData(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* src = cinfo->src;
  if (count <= 0) return;
  while (count > static_cast<long>(src->bytes_in_buffer)) {
    count -= static_cast<long>(src->bytes_in_buffer);
    (*src->fill_input_buffer)(cinfo);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<size_t>(count);
}

// Nothing to release: ReadJPEG's CodecFile closes the file.
void TermSource(j_decompress_ptr) {}

// Kept outside Decode's frame so that it survives the longjmp and can be cleaned up afterwards.
// The image pointer is borrowed from ReadJPEG.
struct JpegRead {
  jpeg_decompress_struct cinfo;
  JpegErrorManager err;
  PakSource source;
  Image* image;
};

// libjpeg's error exit longjmps back here: nothing with a destructor may live in this scope.
bool Decode(JpegRead* r) {
  jpeg_decompress_struct* cinfo = &r->cinfo;
  // The error manager and the jump target must both be in place before jpeg_create_decompress,
  // which can itself fail.
  cinfo->err = UseJpegErrorExit(&r->err);
  if (setjmp(r->err.jump)) return false;
  jpeg_create_decompress(cinfo);
  r->source.pub.init_source = InitSource;
  r->source.pub.fill_input_buffer = FillInputBuffer;
  r->source.pub.skip_input_data = SkipInputData;
  r->source.pub.resync_to_restart = jpeg_resync_to_restart;
  r->source.pub.term_source = TermSource;
  // An empty buffer makes libjpeg call FillInputBuffer for its first byte.
  r->source.pub.bytes_in_buffer = 0;
  r->source.pub.next_input_byte = nullptr;
  cinfo->src = &r->source.pub;

  jpeg_read_header(cinfo, TRUE);
  // Colour files always come out as red, green, blue; a file that cannot (CMYK) is an error.
  if (cinfo->jpeg_color_space != JCS_GRAYSCALE) cinfo->out_color_space = JCS_RGB;
  jpeg_start_decompress(cinfo);
  const int components = cinfo->output_components;
  if (components != 1 && components != 3) return false;
  const int width = static_cast<int>(cinfo->output_width);
  uint32_t* bits = r->image->Allocate(width, static_cast<int>(cinfo->output_height));
  // The row comes from libjpeg's image pool and is released with it, so a longjmp cannot leak it.
  JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                               static_cast<JDIMENSION>(width * components), 1);
  while (cinfo->output_scanline < cinfo->output_height) {
    // Taken before the read, because jpeg_read_scanlines advances output_scanline.
    uint32_t* out = bits + static_cast<size_t>(cinfo->output_scanline) * width;
    jpeg_read_scanlines(cinfo, row, 1);
    const JSAMPLE* in = row[0];
    if (components == 1) {
      // The multiplication copies the grey into all three channels: 0x80 becomes 0xFF808080.
      for (int x = 0; x < width; ++x) out[x] = 0xFF000000u | in[x] * 0x010101u;
    } else {
      for (int x = 0; x < width; ++x, in += 3) out[x] = 0xFF000000u | (in[0] << 16) | (in[1] << 8) | in[2];
    }
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

}  // namespace

Image* ReadJPEG(const std::string& path) {
  CodecFile file(path);
  if (!file) return nullptr;
  auto state = std::make_unique<JpegRead>();
  auto image = std::make_unique<Image>();
  state->source.file = file.Get();
  state->image = image.get();
  bool ok;
  // Allocate can throw out of Decode. The decompressor has no destructor, so it is destroyed by
  // hand before the exception goes on.
  try {
    ok = Decode(state.get());
  } catch (...) {
    jpeg_destroy_decompress(&state->cinfo);
    throw;
  }
  jpeg_destroy_decompress(&state->cinfo);
  // After a fatal error the partly filled image is dropped, while a file that was merely cut short
  // can still come back as an image.
  return ok ? image.release() : nullptr;
}

}  // namespace ImageCodecs
