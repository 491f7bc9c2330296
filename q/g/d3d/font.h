#pragma once
// A GDI font drawn once into a texture atlas: white texels whose alpha is the glyph coverage
// (A4R4G4B4, managed pool), and per character the texture rectangle of its glyph.
#include <cstdint>
#include <map>
#include <string>

namespace quern::g::d3d {

class Device;
class Texture;

// Texture coordinates of a glyph's cell, 0 to 1 of the atlas.
struct GlyphRect {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
};

class Font {
 public:
  struct GlyphTable {
    // Atlas pixels of the space's glyph; 1 until create.
    float space_width = 1.0f;
    uint16_t first_char = 0;
    uint16_t last_char = 0;
    std::map<uint16_t, GlyphRect> glyphs;
    GlyphRect direct_glyphs[256];
  };

  Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  virtual ~Font();

  // Draws the characters first..last of the face into a new atlas (256 pixels square up to 20
  // points, 512 up to 40, else 1024, smaller where the device cannot hold that), replacing the
  // old one. Glyphs of earlier calls stay in the table. A font GDI cannot make raises
  // quern::Exception "Can't create font".
  void create(Device* device, const std::string& face, unsigned point_size, bool bold, bool italic,
              uint8_t first_char, uint8_t last_char);

  // The zero rectangle for a character without a glyph.
  const GlyphRect& glyph(uint16_t code) const;

  Device* device() const { return device_; }
  Texture* texture() const { return texture_; }
  bool owns_texture() const { return owns_texture_; }
  const GlyphTable& glyph_table() const { return table_; }

 private:
  Device* device_ = nullptr;
  Texture* texture_ = nullptr;
  bool owns_texture_ = true;
  GlyphTable table_;
};

}  // namespace quern::g::d3d
