// Outline faces through FreeType, chosen by the face map and then fontconfig. Metrics follow the
// OS/2 table's Windows ascent and descent, advances are hinted whole pixels, and missing bold or
// italic styles are synthesised.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "platform/gdi/face.h"
#include "platform/text.h"

namespace platform {
namespace gdi {

namespace {

// Windows faces and the Debian faces that stand in for them.
const char* mapped_family_(const std::string& face) {
  // Matched without regard to case. A name found here also silences the substitution message in
  // make_freetype_face, since the replacement is expected.
  static const std::pair<const char*, const char*> kMap[] = {
      {"Arial", "Liberation Sans"},        {"Times New Roman", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},  {"Tahoma", "DejaVu Sans"},
      {"Arial Unicode MS", "DejaVu Sans"},
  };
  for (const auto& [from, to] : kMap) {
    if (cp1251_iequal(face, from)) return to;
  }
  return nullptr;
}

// What resolve_ learned about one request. An empty file means nothing usable was found;
// make_freetype_face caches that outcome too, so the search is not repeated.
struct Resolved {
  std::string file;
  std::string family;  // the file's first family name
  bool exact = false;  // one of the file's family names is the one asked for
  int index = 0;
  bool bold = false;    // the file's own style
  bool italic = false;
};

// Samples two letters instead of the whole alphabet: U+0416 from the main Russian block and
// U+0451, which lies outside the contiguous U+0410..U+044F range and can be absent on its own. The
// character set belongs to the pattern and is not freed here.
bool has_cyrillic_(FcPattern* p) {
  FcCharSet* cs = nullptr;
  return FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) == FcResultMatch && FcCharSetHasChar(cs, 0x0416) &&
         FcCharSetHasChar(cs, 0x0451);
}

// fontconfig's best file for a family and style; with Cyrillic wanted, the best that has it.
Resolved resolve_(const std::string& family, bool bold, bool italic, bool cyrillic) {
  // Runs once per process; if fontconfig fails to start, later calls return an empty result as
  // well.
  static bool initialised = FcInit() == FcTrue;
  Resolved r;
  if (!initialised) return r;
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  if (cyrillic) FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("ru"));
  // Substitution applies the user's configuration and the defaults fill in what is still unset.
  // Both must come before the sort, which compares fonts against the completed pattern.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  // The set is ordered best match first, so the first entry that passes the Cyrillic test is the
  // closest one. The language in the pattern only influences the order, hence the explicit test.
  FcFontSet* set = FcFontSort(nullptr, pat, FcFalse, nullptr, &result);
  FcPattern* chosen = nullptr;
  if (set) {
    for (int i = 0; i < set->nfont && !chosen; ++i) {
      if (!cyrillic || has_cyrillic_(set->fonts[i])) chosen = set->fonts[i];
    }
    // When no font has the letters, the nearest match is still better than no text at all.
    if (!chosen && set->nfont > 0) chosen = set->fonts[0];
  }
  if (chosen) {
    // Combines the request with the chosen font's own properties. The result is a new pattern that
    // has to be destroyed separately, while chosen is borrowed from the set and must not be.
    FcPattern* full = FcFontRenderPrepare(nullptr, pat, chosen);
    FcChar8* file = nullptr;
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    if (full && FcPatternGetString(full, FC_FILE, 0, &file) == FcResultMatch) {
      // Copied, because the string belongs to the pattern destroyed below.
      r.file = reinterpret_cast<const char*>(file);
      FcPatternGetInteger(full, FC_INDEX, 0, &index);
      FcPatternGetInteger(full, FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(full, FC_SLANT, 0, &slant);
      FcChar8* name = nullptr;
      // A font can list several family names, for example localised ones. The first is kept for
      // the message, and a match on any of them counts as the face asked for.
      for (int i = 0; FcPatternGetString(chosen, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        const std::string n = reinterpret_cast<const char*>(name);
        if (i == 0) r.family = n;
        r.exact = r.exact || cp1251_iequal(n, family);
      }
      r.index = index;
      // The file's real style, not the requested one; make_freetype_face synthesises just the
      // difference between the two.
      r.bold = weight >= FC_WEIGHT_DEMIBOLD;
      r.italic = slant != FC_SLANT_ROMAN;
    }
    if (full) FcPatternDestroy(full);
  }
  if (set) FcFontSetDestroy(set);
  FcPatternDestroy(pat);
  return r;
}

// One FreeType library for the process, started on first use. A failed start is remembered as
// null, and make_freetype_face then returns no face.
FT_Library library_() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

// a × b / c rounded to nearest for non-negative values, in 64 bits.
int scale_(long a, long b, long c) {
  // Doubling before the division rounds halves away from zero: 3 x 1 / 2 gives (6 + 2) / 4 = 2,
  // and -3 gives -2. A divisor of zero or less yields 0.
  if (c <= 0) return 0;
  const long long p = static_cast<long long>(a) * b;
  return static_cast<int>(p >= 0 ? (2 * p + c) / (2 * c) : -((-2 * p + c) / (2 * c)));
}

// One FreeType face fixed at one pixel size. It owns the FT_Face handed to it and releases it in
// the destructor. Loading a character overwrites the face's single glyph slot, so advance and
// render must not run at the same time on one object.
class FreeTypeFace final : public Face {
 public:
  FreeTypeFace(FT_Face face, std::string file, int height, bool embolden, bool slant, bool mono)
      : face_(face), file_(std::move(file)), embolden_(embolden), slant_(slant), mono_(mono) {
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const TT_HoriHeader* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    const TT_Postscript* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    // Design values below are in font units; this is the divisor that brings them to pixels. The
    // fallback avoids dividing by zero for fonts that state no em size.
    const long upem = face->units_per_EM ? face->units_per_EM : 2048;
    // An OS/2 version of 0xFFFF is how FreeType marks a missing table. The Windows descent is a
    // positive distance, whereas the face's descender is normally negative, hence the sign change
    // in the fallback.
    long win_ascent = os2 && os2->version != 0xFFFF ? os2->usWinAscent : face->ascender;
    long win_descent = os2 && os2->version != 0xFFFF ? os2->usWinDescent : -face->descender;
    if (win_ascent + win_descent <= 0) {
      // Without usable heights the em is split four to one: 2048 units give 1638 above the
      // baseline and 410 below.
      win_ascent = upem * 4 / 5;
      win_descent = upem - win_ascent;
    }
    // A positive height is the cell (ascent + descent); negative the em.
    if (height < 0) {
      em_ = -height;
    } else if (height > 0) {
      // A cell of 20 pixels with 2048 units per em and 2355 units of ascent plus descent gives
      // 40960 / 2355, so an em of 17.
      em_ = scale_(height, upem, win_ascent + win_descent);
    } else {
      em_ = kDefaultEm;
    }
    if (em_ < 1) em_ = 1;
    // A width of 0 tells FreeType to use the height for both. This has to precede any glyph load.
    FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(em_));
    m_.ascent = scale_(win_ascent, em_, upem);
    m_.descent = scale_(win_descent, em_, upem);
    m_.internal_leading = m_.ascent + m_.descent - em_;
    if (m_.internal_leading < 0) m_.internal_leading = 0;
    if (hhea) {
      // Only the part of the line gap not already covered by the taller Windows cell remains. With
      // a gap of 300, a Windows cell of 2400 and a horizontal header cell of 2200, 100 units are
      // left, which is 1 pixel at em 16 of 2048.
      const long gap = hhea->Line_Gap - ((win_ascent + win_descent) - (hhea->Ascender - hhea->Descender));
      m_.external_leading = gap > 0 ? scale_(gap, em_, upem) : 0;
    }
    m_.ave_char_width = os2 && os2->version != 0xFFFF ? scale_(os2->xAvgCharWidth, em_, upem) : em_ / 2;
    m_.max_char_width = scale_(face->max_advance_width, em_, upem);
    // Synthetic bold makes advance answer one pixel more, so the reported widths grow by the same
    // amount.
    if (embolden_) {
      ++m_.ave_char_width;
      ++m_.max_char_width;
    }
    if (post && post->underlineThickness > 0) {
      m_.underline_rows = std::max(1, scale_(post->underlineThickness, em_, upem));
      // The font gives the position as negative below the baseline, while underline_offset counts
      // downwards as positive. At least 1 keeps the line off the baseline row.
      m_.underline_offset = std::max(1, scale_(-post->underlinePosition, em_, upem) - m_.underline_rows / 2);
    }
    if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
      m_.strikeout_rows = std::max(1, scale_(os2->yStrikeoutSize, em_, upem));
      m_.strikeout_offset = std::max(1, scale_(os2->yStrikeoutPosition, em_, upem));
    } else {
      m_.strikeout_offset = std::max(1, m_.ascent / 3);
    }
  }

  ~FreeTypeFace() override { FT_Done_Face(face_); }

  const FaceMetrics& metrics() const override { return m_; }

  // Answers the pen movement without drawing and remembers it per character, so measuring the same
  // text again needs no glyph loading. Control characters take no space.
  int advance(char32_t code) override {
    if (code < 0x20) return 0;
    auto it = advances_.find(code);
    if (it != advances_.end()) return it->second;
    int a = 0;
    // FreeType advances are in 1/64 pixel, so adding 32 and shifting by 6 rounds to nearest: 500
    // becomes 532 >> 6 = 8.
    if (FT_Load_Char(face_, code, load_flags_()) == 0) a = static_cast<int>((face_->glyph->advance.x + 32) >> 6);
    if (embolden_) ++a;
    advances_.emplace(code, a);
    return a;
  }

  // Loads the outline, applies the missing styles, then rasterises. The styles must be applied
  // before rendering, while the slot still holds an outline. On control characters or failure the
  // image stays empty, so the caller has nothing to blend.
  void render(char32_t code, GlyphImage& out) override {
    out = GlyphImage{};
    if (code < 0x20) return;
    if (FT_Load_Char(face_, code, load_flags_()) != 0) return;
    FT_GlyphSlot slot = face_->glyph;
    if (slant_) FT_GlyphSlot_Oblique(slot);
    if (embolden_) FT_GlyphSlot_Embolden(slot);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
    const FT_Bitmap& bm = slot->bitmap;
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.width = static_cast<int>(bm.width);
    out.rows = static_cast<int>(bm.rows);
    out.coverage.resize(static_cast<size_t>(out.width) * out.rows);
    for (int r = 0; r < out.rows; ++r) {
      // Pitch is the signed byte distance between rows and may exceed the width through padding.
      // The copy packs the rows tightly, width bytes apart.
      const unsigned char* src = bm.buffer + static_cast<long>(r) * bm.pitch;
      for (int c = 0; c < out.width; ++c) {
        uint8_t v = src[c];
        // Without antialiasing each pixel becomes fully on or off, at half coverage.
        if (mono_) v = v >= 128 ? 255 : 0;
        out.coverage[static_cast<size_t>(r) * out.width + c] = v;
      }
    }
  }

  std::string file() const override { return file_; }

 private:
  FT_Int32 load_flags_() const { return FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL; }

  FT_Face face_;
  std::string file_;
  bool embolden_;
  bool slant_;
  bool mono_;
  int em_ = kDefaultEm;
  FaceMetrics m_;
  std::map<char32_t, int> advances_;
};

}  // namespace

std::shared_ptr<Face> make_freetype_face(const LOGFONTA& font) {
  char name[LF_FACESIZE + 1] = {};
  // A full-length name has no terminator of its own; the extra zeroed byte supplies it.
  std::memcpy(name, font.lfFaceName, LF_FACESIZE);
  std::string face = name;
  const char* mapped = mapped_family_(face);
  // The mapped names are plain ASCII, while a caller's name is windows-1251 and has to become
  // UTF-8 for fontconfig.
  std::string family = mapped ? mapped : cp1251_to_utf8(face);
  if (family.empty()) family = "DejaVu Sans";
  const bool bold = font.lfWeight >= FW_SEMIBOLD;
  const bool italic = font.lfItalic != 0;
  // Russian asks for Cyrillic; the default set does too, since narrow text here is windows-1251.
  const bool cyrillic = font.lfCharSet == RUSSIAN_CHARSET || font.lfCharSet == DEFAULT_CHARSET;

  // Neither this cache nor the set below has a lock of its own; both rely on the caller holding
  // the layer's lock. The key leaves out the size, so one lookup serves all heights of a face.
  static std::map<std::tuple<std::string, bool, bool, bool>, Resolved> cache;
  auto key = std::make_tuple(cp1251_lower(family), bold, italic, cyrillic);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, resolve_(family, bold, italic, cyrillic)).first;
  const Resolved& r = it->second;
  // A face nobody has is drawn with fontconfig's nearest; say so once per face.
  static std::set<std::string> substituted;
  // The insert comes last in the condition, so a name is recorded only when its message is really
  // printed.
  if (!mapped && !r.exact && substituted.insert(cp1251_lower(face)).second) {
    std::fprintf(stderr, "gdi: no face \"%s\", using \"%s\" (%s)\n", family.c_str(), r.family.c_str(),
                 r.file.empty() ? "no file" : r.file.c_str());
  }
  if (r.file.empty() || !library_()) return nullptr;

  FT_Face ft = nullptr;
  if (FT_New_Face(library_(), r.file.c_str(), r.index, &ft) != 0) return nullptr;
  // advance and render pass Unicode code points, so the lookup table must be the Unicode one.
  FT_Select_Charmap(ft, FT_ENCODING_UNICODE);
  // The new object takes over ft. Bold and slant are synthesised only where the request wants them
  // and the file lacks them.
  return std::make_shared<FreeTypeFace>(ft, r.file, static_cast<int>(font.lfHeight), bold && !r.bold,
                                        italic && !r.italic, font.lfQuality == NONANTIALIASED_QUALITY);
}

}  // namespace gdi
}  // namespace platform

#if defined(__SANITIZE_ADDRESS__)
// fontconfig loses a few blocks while it parses its configuration, once per process. Weak, so a
// program with its own suppression list keeps it (and names fontconfig there).
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
