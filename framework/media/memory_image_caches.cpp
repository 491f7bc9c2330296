// What a memory image derives from its pixels: the alpha scan, the premultiplied native copy,
// the run-length tables the blitters skip runs with, and the 256-colour palette form.
#include <algorithm>
#include <cstring>

#include "framework/media/memory_image.h"

namespace Loom {

namespace {

// Sets trans for alpha 0 and alpha for alpha strictly between 0 and 255; stops once both are set.
void ScanAlpha(const uint32_t* pixels, size_t count, bool* trans, bool* alpha) {
  *trans = false;
  *alpha = false;
  for (size_t i = 0; i < count && !(*trans && *alpha); ++i) {
    const uint32_t a = pixels[i] >> 24;
    if (a == 0) {
      *trans = true;
    } else if (a != 255) {
      *alpha = true;
    }
  }
}

// Byte i of a row tells how many pixels of pixel i's class follow from i on, itself included,
// capped at 255; runs end at the row's end.
template <class ClassOf>
void EncodeRunLengths(uint8_t* out, int width, int height, ClassOf classOf) {
  for (int y = 0; y < height; ++y) {
    const size_t row = size_t(y) * width;
    int run = 0;
    for (int x = width - 1; x >= 0; --x) {
      run = (x == width - 1 || classOf(row + x) != classOf(row + x + 1)) ? 1 : run + 1;
      out[row + x] = uint8_t(std::min(run, 255));
    }
  }
}

int AlphaClass(uint32_t pixel) {
  const uint32_t a = pixel >> 24;
  return a == 0 ? 0 : a == 255 ? 1 : 2;
}

}  // namespace

void MemoryImage::RescanAlpha() {
  if (!mNeedsAlphaScan || mForcedAlphaMode) return;
  if (const uint32_t* bits = mBits) {
    ScanAlpha(bits, PixelCount_(), &mHasTrans, &mHasAlpha);
  } else if (mPalette) {
    ScanAlpha(mPalette, 256, &mHasTrans, &mHasAlpha);
  } else {
    mHasTrans = true;
    mHasAlpha = false;
  }
  mNeedsAlphaScan = false;
}

uint32_t* MemoryImage::GetNativeAlphaData(const NativePixelFormat& format) {
  if (mNativeAlphaData) return mNativeAlphaData;
  RescanAlpha();
  const uint32_t* source = mPalette;
  size_t count = 256;
  if (!source) {
    count = PixelCount_();
    source = GetBits();
  }
  auto* table = new uint32_t[count];
  for (size_t i = 0; i < count; ++i) table[i] = format.ToNative(source[i]);
  mNativeAlphaData = table;
  return table;
}

uint8_t* MemoryImage::GetRLAlphaData() {
  RescanAlpha();
  if (mRLAlphaData) return mRLAlphaData;
  const size_t count = PixelCount_();
  // Only the alpha byte is read, which the native copy keeps.
  const uint32_t* pixels = mPalette ? nullptr : mNativeAlphaData ? mNativeAlphaData : GetBits();
  auto* table = new uint8_t[count];
  if (mPalette) {
    EncodeRunLengths(table, mWidth, mHeight, [this](size_t i) { return AlphaClass(mPalette[mPaletteIndices[i]]); });
  } else {
    EncodeRunLengths(table, mWidth, mHeight, [pixels](size_t i) { return AlphaClass(pixels[i]); });
  }
  mRLAlphaData = table;
  return table;
}

uint8_t* MemoryImage::GetRLAdditiveData(const NativePixelFormat& format) {
  if (mRLAdditiveData) return mRLAdditiveData;
  const uint32_t* native = GetNativeAlphaData(format);
  const size_t count = PixelCount_();
  auto* table = new uint8_t[count];
  const uint8_t* indices = mPalette ? mPaletteIndices : nullptr;
  EncodeRunLengths(table, mWidth, mHeight, [native, indices](size_t i) {
    return (native[indices ? indices[i] : i] & 0xFFFFFFu) != 0;
  });
  mRLAdditiveData = table;
  return table;
}

bool MemoryImage::Palletize() {
  RescanAlpha();
  if (mPalette) return true;
  const uint32_t* bits = GetBits();
  const size_t count = PixelCount_();
  if (!bits || count == 0) return false;

  auto* indices = new uint8_t[count];
  auto* palette = new uint32_t[256];
  // The colours found so far in ascending order, each beside its palette number.
  uint32_t sorted[256];
  uint8_t numbers[256];
  int found = 1;
  sorted[0] = palette[0] = bits[0];
  numbers[0] = 0;
  indices[0] = 0;
  bool fits = true;
  for (size_t i = 1; i < count && fits; ++i) {
    const uint32_t pixel = bits[i];
    int low = 0;
    int high = found - 1;
    int mid = 0;
    bool match = false;
    while (low <= high) {
      mid = (low + high) / 2;
      if (sorted[mid] == pixel) {
        match = true;
        break;
      }
      if (pixel > sorted[mid]) {
        low = mid + 1;
      } else {
        high = mid - 1;
      }
    }
    if (match) {
      indices[i] = numbers[mid];
      continue;
    }
    if (found == 256) {
      fits = false;
      break;
    }
    const int at = pixel > sorted[mid] ? mid + 1 : mid;
    std::memmove(sorted + at + 1, sorted + at, size_t(found - at) * sizeof(uint32_t));
    std::memmove(numbers + at + 1, numbers + at, size_t(found - at));
    sorted[at] = pixel;
    numbers[at] = uint8_t(found);
    palette[found] = pixel;
    indices[i] = uint8_t(found);
    ++found;
  }
  if (!fits) {
    delete[] indices;
    delete[] palette;
    mPalletized = false;
    return false;
  }
  // Unused entries repeat the first colour, so that they add nothing to the alpha scan.
  std::fill(palette + found, palette + 256, palette[0]);
  mPaletteIndices = indices;
  mPalette = palette;
  delete[] mBits.exchange(nullptr);
  delete[] mNativeAlphaData;
  mNativeAlphaData = nullptr;
  mPalletized = true;
  return true;
}

}  // namespace Loom
