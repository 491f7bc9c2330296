#pragma once
// A realised font: metrics and glyphs at one pixel size. FreeType faces and the built-in test
// face implement it; the drawing code sees only this.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "win32/gdi.h"

namespace platform {
namespace gdi {

struct FaceMetrics {
  int ascent = 0;
  int descent = 0;
  int internal_leading = 0;
  int external_leading = 0;
  int ave_char_width = 0;
  int max_char_width = 0;
  int underline_offset = 1;  // rows below the baseline to the first underline row
  int underline_rows = 1;
  int strikeout_offset = 1;  // rows above the baseline to the top strike-out row
  int strikeout_rows = 1;
};

// Coverage rows of one glyph; (left, top) place its top-left corner relative to the pen on the
// baseline (top counts rows above the baseline).
struct GlyphImage {
  int left = 0;
  int top = 0;
  int width = 0;
  int rows = 0;
  std::vector<uint8_t> coverage;
};

class Face {
 public:
  virtual ~Face() = default;
  virtual const FaceMetrics& metrics() const = 0;
  // Whole-pixel advance; no kerning ever applies.
  virtual int advance(char32_t code) = 0;
  virtual void render(char32_t code, GlyphImage& out) = 0;
  // The font file behind the face ("" for the built-in one).
  virtual std::string file() const = 0;
};

// The face a logical font asks for, at its size; null when nothing can be found. Called with
// the layer's lock held.
std::shared_ptr<Face> realise_face(const LOGFONTA& font);
std::shared_ptr<Face> make_test_face(const LOGFONTA& font);
std::shared_ptr<Face> make_freetype_face(const LOGFONTA& font);

// The em in pixels a height asks for: -height when negative; a positive cell height is scaled by
// em / (ascent + descent) of the face's design; 0 takes the default.
constexpr int kDefaultEm = 16;

}  // namespace gdi
}  // namespace platform
