#pragma once
// Image files for the reader tests, made with the libraries' own encoders (never with the
// writers under test), and small helpers for files and pixels.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/imagecodecs/image_codecs.h"

namespace codec_fixture {

// All pixels of a decoded image, top row first.
std::vector<uint32_t> PixelsOf(const ImageCodecs::Image& image);

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::string& path);

// Distinct, deterministic 0xAARRGGBB pixels; opaque unless withAlpha.
std::vector<uint32_t> Pattern(int width, int height, bool withAlpha, uint32_t seed = 1);

struct PngFixture {
  int width = 0;
  int height = 0;
  int bitDepth = 8;
  int colorType = 6;  // PNG_COLOR_TYPE_RGB_ALPHA
  bool interlaced = false;
  std::vector<uint8_t> palette;  // red, green, blue triples
  std::vector<uint8_t> trns;     // palette alphas
  std::vector<uint8_t> rows;     // packed rows exactly as the PNG stores them, top first
};
void EncodePng(const std::string& path, const PngFixture& fixture);

// components 1 (grey), 3 (RGB) or 4 (CMYK); samples row by row.
void EncodeJpeg(const std::string& path, int width, int height, int components,
                const std::vector<uint8_t>& samples, int quality);

// Lossless WebP from 0xAARRGGBB pixels.
std::vector<uint8_t> EncodeWebPLossless(int width, int height, const std::vector<uint32_t>& pixels);

// A PNG read back with libpng itself: 0xAARRGGBB pixels.
std::vector<uint32_t> DecodePngWithLibpng(const std::string& path, int* width, int* height);
// A JPEG read back with libjpeg itself: red, green, blue samples.
std::vector<uint8_t> DecodeJpegWithLibjpeg(const std::string& path, int* width, int* height);

}  // namespace codec_fixture
