#pragma once
// How the software blits of memory images reach their source: an atlas window through its
// parent, and the pixels in whichever form the source keeps them.
#include <cstddef>
#include <cstdint>

#include "framework/media/memory_image.h"

namespace Loom {

// Source pixels by index (y * source width + x): straight, or through the palette form.
struct DirectPixels {
  const uint32_t* bits;
  uint32_t operator[](ptrdiff_t i) const { return bits[i]; }
};

struct PalettePixels {
  const uint32_t* palette;
  const uint8_t* indices;
  uint32_t operator[](ptrdiff_t i) const { return palette[indices[i]]; }
};

// A window of an atlas is drawn from its parent, moved by the window's offset.
inline Image* ResolveAtlas(Image* source, Rect& rect) {
  if (!source || !source->mAtlasParent) return source;
  rect.mX += source->mAtlasRect.mX;
  rect.mY += source->mAtlasRect.mY;
  return source->mAtlasParent.get();
}

// Calls draw with the source's pixels in the form they are kept in.
template <class Draw>
void WithPixels(MemoryImage& source, Draw draw) {
  if (source.mPalette && source.mPaletteIndices) {
    draw(PalettePixels{source.mPalette, source.mPaletteIndices});
  } else {
    draw(DirectPixels{source.GetBits()});
  }
}

}  // namespace Loom
