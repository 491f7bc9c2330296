#pragma once
// The Direct3D form of one memory image: a grid of managed texture pieces sized to the device's
// limits, in one of three pixel formats chosen from the image's alpha content and its texture
// flags. The Direct3D interface creates, re-uploads and drops it.
#include <atomic>
#include <cstdint>
#include <vector>

#include "d3d9/d3d9.h"
#include "framework/d3d/texture_limits.h"
#include "framework/media/color.h"
#include "framework/media/tri_vertex.h"

namespace quern::g::d3d {
class Device;
}

namespace Loom {

class D3DInterface;
class Graphics;
class Matrix3;
class MemoryImage;

// A texture-coordinate rectangle: origin and size as fractions of the whole image.
struct TexRect {
  float u = 0, v = 0, su = 1, sv = 1;
};

struct TexturePiece {
  IDirect3DTexture9* texture = nullptr;
  int32_t width = 0;
  int32_t height = 0;
};

class TextureData {
public:
  // Failed locks of the upload and the read-back are reported through the interface.
  explicit TextureData(D3DInterface* owner) : mOwner(owner) {}
  ~TextureData();
  TextureData(const TextureData&) = delete;
  TextureData& operator=(const TextureData&) = delete;

  // Chooses the format, lays the pieces out when the size, format or flags changed, creates
  // missing textures and uploads the pixels.
  void create_direct3d_textures(MemoryImage& image);
  void release_textures();
  // The piece holding image pixel (x, y), and the part of the width x height rectangle from
  // there that lies in it with its texture coordinates; null (and an empty part) without one.
  IDirect3DTexture9* piece_at(int x, int y, int& width, int& height, float& uMin, float& vMin, float& uMax,
                              float& vMax);

  // Draws the source rectangle with its top-left pixel at (x, y), one quad per piece it touches.
  void draw(quern::g::d3d::Device& device, float x, float y, const Rect& sourceRect, const Color& color,
            Graphics* g);
  // Draws the source rectangle through the matrix, then moved by (x, y); centred puts the
  // rectangle's middle on the local origin. Parts crossing the clip go through the clipper.
  void draw_transformed(quern::g::d3d::Device& device, const Matrix3& matrix, const Rect* clip, const Color& color,
                        Graphics* g, const Rect& sourceRect, float x, float y, bool centred);

  // Caller triangles: corners in screen pixels moved by (dx, dy), or in model space for the
  // device's transforms. A corner colour of 0 takes `diffuse`; u, v map through the source
  // rectangle, the second pair through the mask's.
  void draw_triangles(quern::g::d3d::Device& device, const TriVertex (*triangles)[3], int count, uint32_t diffuse,
                      float dx, float dy, const TexRect& source, const TexRect& mask, bool wireframe);
  void draw_triangle_list(quern::g::d3d::Device& device, const TriVertex* const* triangles, int count,
                          uint32_t diffuse, const TexRect& source, const TexRect& mask, bool wireframe);

  // Bytes the textures hold.
  int GetMemorySize() const { return int(textureBytes.load(std::memory_order_relaxed)); }
  // The texel of image pixel (x, y), read back from its piece.
  Color GetPixel(int x, int y);

  std::vector<TexturePiece> pieces;
  int32_t width = 0;
  int32_t height = 0;
  int32_t columns = 0;
  int32_t rows = 0;
  int32_t pieceWidth = 64;
  int32_t pieceHeight = 64;
  uint32_t bitsVersion = 0;
  // Read by other threads (memory counts) while textures are made.
  std::atomic<uint32_t> textureBytes{0};
  float maxU = 0;
  float maxV = 0;
  uint32_t format = TEXTURE_FORMAT_NONE;
  uint32_t textureFlags = 0;
  bool premultiplied = false;

private:
  void lay_out_(int imageWidth, int imageHeight, int flags);
  size_t piece_index_(int x, int y, int& column, int& row) const;

  D3DInterface* mOwner;
};

// The side table: for a side i below 2048, the piece side that wastes at most 64 texels or
// leaves a remainder under 64 or a power of two.
int GoodPieceSide(int side);
// The piece size rule for a side pair; the edge flag marks the last column, row or corner.
void choose_piece_size(int& width, int& height, bool edge, bool pow2Only, int flags);
// Uploads image pixels (x, y, width, height) into the piece, repeating the last column and row
// when the image ends inside it.
void copy_to_texture(IDirect3DTexture9* texture, MemoryImage& image, int x, int y, int width, int height,
                     uint32_t format, D3DInterface& reporter);
D3DFORMAT TextureD3DFormat(uint32_t format);
int TextureBytesPerPixel(uint32_t format);

}  // namespace Loom
