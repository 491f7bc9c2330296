// PNG files through libpng, read from the pak file layer. Every kind of PNG comes out as 8-bit
// blue, green, red, alpha: palettes and grey expanded, 16-bit channels stripped, interlacing
// undone.
#include <memory>

#include <png.h>

#include "framework/imagecodecs/codec_file.h"
#include "framework/imagecodecs/image_codecs.h"

namespace ImageCodecs {

namespace {

void ReadFromPak(png_structp png, png_bytep data, size_t length) {
  PFILE* file = static_cast<PFILE*>(png_get_io_ptr(png));
  if (PakFRead(data, 1, static_cast<int>(length), file) != static_cast<int>(length)) png_error(png, "Read Error");
}

struct PngRead {
  png_structp png;
  png_infop info;
  PFILE* file;
  Image* image;
};

// libpng's errors longjmp back here: nothing with a destructor may live in this scope.
bool Decode(PngRead* r) {
  png_structp png = r->png;
  png_infop info = r->info;
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, r->file, ReadFromPak);
  png_read_info(png, info);
  png_uint_32 width, height;
  int depth, colorType, interlace;
  png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
  png_set_palette_to_rgb(png);
  png_set_tRNS_to_alpha(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_expand(png);
  png_set_strip_16(png);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) return false;

  uint32_t* bits = r->image->Allocate(static_cast<int>(width), static_cast<int>(height));
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y)
      png_read_row(png, reinterpret_cast<png_bytep>(bits + static_cast<size_t>(y) * width), nullptr);
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

Image* ReadPNG(const std::string& path) {
  CodecFile file(path);
  if (!file) return nullptr;
  auto state = std::make_unique<PngRead>();
  state->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!state->png) return nullptr;
  state->info = png_create_info_struct(state->png);
  if (!state->info) {
    png_destroy_read_struct(&state->png, nullptr, nullptr);
    return nullptr;
  }
  auto image = std::make_unique<Image>();
  state->file = file.Get();
  state->image = image.get();
  bool ok;
  try {
    ok = Decode(state.get());
  } catch (...) {
    png_destroy_read_struct(&state->png, &state->info, nullptr);
    throw;
  }
  png_destroy_read_struct(&state->png, &state->info, nullptr);
  return ok ? image.release() : nullptr;
}

}  // namespace ImageCodecs
