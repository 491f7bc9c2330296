/*
 * Defines the shared glyph pool, its bucket lists and lock; a start-up constructor writes the
 * colour fields, since zero initialisation would leave alpha at 0.
 */
#include "framework/media/image_font_pool.h"

namespace Loom {

GlyphCommand gGlyphCommands[kGlyphCommandCount];
GlyphCommand* gGlyphBucketHeads[kGlyphBucketCount];
GlyphCommand* gGlyphBucketTails[kGlyphBucketCount];

quern::CriticalSection gImageFontLock;

namespace {

struct PoolStart {
  PoolStart() {
    for (GlyphCommand& c : gGlyphCommands) {
      c.red = 0;
      c.green = 0;
      c.blue = 0;
      c.alpha = 255;
    }
  }
};

const PoolStart pool_start;

}  // namespace

}  // namespace Loom
