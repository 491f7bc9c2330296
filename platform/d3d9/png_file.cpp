/*
 * Writes and reads PNG files through libpng, converting between packed 32-bit values and libpng's
 * byte order one row at a time. Both functions report failure as false, and libpng's own errors
 * arrive by longjmp at the setjmp in each. The file handle and the row buffer therefore exist
 * before setjmp: the jump target frees the libpng structs, and the C++ objects release themselves
 * on return.
 */
#include "platform/d3d9/png_file.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace platform {
namespace d3d9 {
namespace {

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;

}  // namespace

bool write_png(const std::string& path, const uint32_t* argb, int width, int height, bool alpha) {
  // Opening truncates an existing file at once, so a later failure can leave an incomplete one
  // behind.
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  const int channels = alpha ? 4 : 3;
  std::vector<png_byte> row(static_cast<size_t>(width) * channels);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t c = argb[static_cast<size_t>(y) * width + x];
      png_byte* p = &row[static_cast<size_t>(x) * channels];
      // The value is taken apart by shifts, independent of the machine's byte order: 0x80FF4020 is
      // stored as FF, 40, 20 and then 80 for alpha.
      p[0] = static_cast<png_byte>(c >> 16);
      p[1] = static_cast<png_byte>(c >> 8);
      p[2] = static_cast<png_byte>(c);
      if (alpha) p[3] = static_cast<png_byte>(c >> 24);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool read_png(const std::string& path, std::vector<uint32_t>* argb, int* width, int* height) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // Left empty until the header is read, because its size depends on the image.
  std::vector<png_byte> row;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  // Every PNG becomes 8-bit RGBA rows.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  // Must follow the transform calls: only then does png_get_rowbytes give the size of the
  // converted row, which the loop indexes at four bytes a pixel.
  png_read_update_info(png, info);
  const int w = static_cast<int>(png_get_image_width(png, info));
  const int h = static_cast<int>(png_get_image_height(png, info));
  row.resize(png_get_rowbytes(png, info));
  argb->assign(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (int x = 0; x < w; ++x) {
      const png_byte* p = &row[static_cast<size_t>(x) * 4];
      (*argb)[static_cast<size_t>(y) * w + x] = (static_cast<uint32_t>(p[3]) << 24) |
                                                 (static_cast<uint32_t>(p[0]) << 16) |
                                                 (static_cast<uint32_t>(p[1]) << 8) | p[2];
    }
  }
  // The sizes are stored only after this succeeds; a failure part way can leave argb already
  // resized.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  *width = w;
  *height = h;
  return true;
}

}  // namespace d3d9
}  // namespace platform
