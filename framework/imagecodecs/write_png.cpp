// PNG files through libpng: 8-bit red, green, blue, alpha, not interlaced.
#include <png.h>

#include "framework/imagecodecs/image_codecs.h"
#include "platform/fs.h"

namespace ImageCodecs {

namespace {

// libpng's errors longjmp back here: nothing with a destructor may live in this scope.
bool Encode(png_structp png, png_infop info, FILE* file, const Image* image) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_color_8 significant = {};
  significant.red = significant.green = significant.blue = significant.alpha = 8;
  png_set_sBIT(png, info, &significant);
  png_set_bgr(png);
  const int width = image->GetWidth();
  const int height = image->GetHeight();
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const uint32_t* bits = image->GetBits();
  for (int y = 0; y < height; ++y)
    png_write_row(png, reinterpret_cast<png_const_bytep>(bits + static_cast<size_t>(y) * width));
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool WritePNG(const std::string& path, const Image& image) {
  FILE* file = platform::fs::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (png && info) ok = Encode(png, info, file, &image);
  if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  // A failed flush is a failed write too.
  const bool closed = std::fclose(file) == 0;
  return ok && closed;
}

}  // namespace ImageCodecs
