/*
 * Encodes raw pixels and samples through libpng, libjpeg and libwebp and decodes through the first
 * two, giving the tests files and results that do not come from the code under test. The PNG and
 * JPEG encoders write a file; the WebP one returns bytes, which WriteFile can store. Encoders
 * throw if the file cannot be opened, while the decoders then answer an empty vector and leave the
 * sizes alone.
 */
#include "codec_fixtures.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>
#include <webp/encode.h>

namespace codec_fixture {

std::vector<uint32_t> PixelsOf(const ImageCodecs::Image& image) {
  const uint32_t* bits = image.GetBits();
  // Rows follow one another without padding. The cast makes the product size_t, so it cannot
  // overflow int.
  return std::vector<uint32_t>(bits, bits + static_cast<size_t>(image.GetWidth()) * image.GetHeight());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint32_t> Pattern(int width, int height, bool withAlpha, uint32_t seed) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  uint32_t state = seed * 2654435761u + 12345u;
  for (uint32_t& p : pixels) {
    state = state * 1664525u + 1013904223u;
    // The upper 24 bits become the colour and the low 8, if asked for, the alpha: state 0x12345678
    // gives 0x78123456, or 0xFF123456 when opaque. Unsigned arithmetic wraps, so a seed gives the
    // same pixels everywhere.
    p = state >> 8;
    p |= withAlpha ? (state << 24) : 0xFF000000u;
  }
  return pixels;
}

void EncodePng(const std::string& path, const PngFixture& fixture) {
  // Built before setjmp: libpng's error exit jumps over nothing with a destructor.
  std::vector<png_color> palette;
  // Nine bytes make three entries; a last triple that is short is left out.
  for (size_t i = 0; i + 2 < fixture.palette.size(); i += 3)
    palette.push_back(png_color{fixture.palette[i], fixture.palette[i + 1], fixture.palette[i + 2]});
  // The row length follows from the data, so one formula serves each depth and colour type: 7 by 5
  // RGBA has 140 bytes, 28 per row. The height must not be zero.
  const size_t stride = fixture.rows.size() / fixture.height;
  std::vector<png_bytep> rows;
  for (int y = 0; y < fixture.height; ++y) rows.push_back(const_cast<png_bytep>(fixture.rows.data() + y * stride));
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::runtime_error("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // A libpng error jumps back here with a non-zero value; the file and both structures are
  // released before the exception goes out.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    throw std::runtime_error("libpng failed on " + path);
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, fixture.width, fixture.height, fixture.bitDepth, fixture.colorType,
               fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!fixture.trns.empty()) png_set_tRNS(png, info, fixture.trns.data(), static_cast<int>(fixture.trns.size()), nullptr);
  // Writes the header, palette and alpha chunks, so those are set before it.
  png_write_info(png, info);
  if (fixture.bitDepth == 16) png_set_swap(png);  // rows are given little-endian
  // Takes the whole image and runs the interlace passes itself.
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

void EncodeJpeg(const std::string& path, int width, int height, int components,
                const std::vector<uint8_t>& samples, int quality) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::runtime_error("cannot write " + path);
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  // Derives its defaults from in_color_space, so that comes first; it also sets a quality, so
  // jpeg_set_quality comes after.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // jpeg_write_scanlines advances next_scanline, which ends the loop and picks the next row.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() + cinfo.next_scanline * width * components);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(file);
}

std::vector<uint8_t> EncodeWebPLossless(int width, int height, const std::vector<uint32_t>& pixels) {
  uint8_t* out = nullptr;
  // 0xAARRGGBB in memory is blue, green, red, alpha.
  const size_t size = WebPEncodeLosslessBGRA(reinterpret_cast<const uint8_t*>(pixels.data()), width, height,
                                             width * 4, &out);
  if (!size) throw std::runtime_error("libwebp could not encode");
  // Copied so that libwebp's buffer can go back through WebPFree.
  std::vector<uint8_t> bytes(out, out + size);
  WebPFree(out);
  return bytes;
}

std::vector<uint32_t> DecodePngWithLibpng(const std::string& path, int* width, int* height) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // Set after the header is read and before the pixels are; on little-endian machines these bytes
  // form 0xAARRGGBB.
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> pixels(static_cast<size_t>(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  return pixels;
}

std::vector<uint8_t> DecodeJpegWithLibjpeg(const std::string& path, int* width, int* height) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return {};
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  // jpeg_read_header picks a default output space, so the choice comes after it and before
  // jpeg_start_decompress, which also fixes the output size used below.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  *width = static_cast<int>(cinfo.output_width);
  *height = static_cast<int>(cinfo.output_height);
  std::vector<uint8_t> samples(static_cast<size_t>(*width) * *height * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = samples.data() + cinfo.output_scanline * *width * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(file);
  return samples;
}

}  // namespace codec_fixture
