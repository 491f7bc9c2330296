#pragma once
// The process-wide glyph command pool that every image font draws through, and the lock that
// guards it. Both exist before the program's entry function runs.
#include "q/critical_section.h"

namespace Loom {

class Image;

// One glyph queued for drawing: its image, target position, source rectangle, draw mode and
// colour, and the next command of its bucket.
struct GlyphCommand {
  Image* image;
  int x;
  int y;
  int source_x;
  int source_y;
  int source_width;
  int source_height;
  int draw_mode;
  int red;
  int green;
  int blue;
  int alpha;
  GlyphCommand* next;
};

const int kGlyphCommandCount = 4096;

// Every command starts black and opaque.
extern GlyphCommand gGlyphCommands[kGlyphCommandCount];

// Bucket b holds the glyphs of drawing order b - 128, linked through the pool in the order they
// were queued.
const int kGlyphBucketCount = 256;
extern GlyphCommand* gGlyphBucketHeads[kGlyphBucketCount];
extern GlyphCommand* gGlyphBucketTails[kGlyphBucketCount];

// The image font drawing lock: guards the pool and the buckets.
extern quern::CriticalSection gImageFontLock;

}  // namespace Loom
