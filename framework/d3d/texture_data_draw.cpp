// Drawing texture data: the walk over the pieces a source rectangle touches, one textured quad
// per piece part, placed directly or through a matrix.
#include <algorithm>

#include "framework/d3d/cached_states.h"
#include "framework/d3d/texture_data.h"
#include "framework/shell/matrix.h"
#include "q/g/d3d/clip.h"
#include "q/g/d3d/device.h"
#include "q/g/d3d/vertex_list.h"

namespace Loom {

using quern::g::d3d::_D3DTLVERTEX;
using quern::g::d3d::Device;

namespace {

// One piece part of the walk: where it starts in the source and its texture coordinates.
struct PiecePart {
  // Borrowed from the texture data, which keeps ownership; no reference is taken.
  IDirect3DTexture9* texture;
  // Size in image pixels.
  int width, height;
  // Fractions of this piece's own size, so an edge piece has its own scale.
  float uMin, vMin, uMax, vMax;
};

_D3DTLVERTEX TexturedVertex(float x, float y, float u, float v, uint32_t diffuse) {
  _D3DTLVERTEX vertex = {};
  vertex.x = x;
  vertex.y = y;
  // With rhw at 1 the position is used as final screen coordinates, without perspective; z stays 0
  // from the initialiser.
  vertex.rhw = 1.0f;
  vertex.diffuse = diffuse;
  // Both coordinate sets are the same, so a second texture stage would be sampled at the same
  // place within the piece.
  vertex.tu = vertex.tu2 = u;
  vertex.tv = vertex.tv2 = v;
  return vertex;
}

// Walks the pieces under the source rectangle row by row; visit(part, left, top) gets each
// part with its offset from the rectangle's top-left corner. The rectangle is first cut to the
// image, moving the offsets by what the cut took, so the walk never leaves the grid.
template <class Visit>
void WalkPieces(const TextureData& data, const Rect& sourceRect, Visit visit) {
  if (data.pieceWidth <= 0 || data.pieceHeight <= 0) return;
  const int left = std::max(sourceRect.mX, 0), top = std::max(sourceRect.mY, 0);
  // The end is also held to the grid, so the piece index below stays inside the vector.
  const int right = std::min(sourceRect.mX + sourceRect.mWidth, std::min(data.width, data.columns * data.pieceWidth));
  const int bottom =
      std::min(sourceRect.mY + sourceRect.mHeight, std::min(data.height, data.rows * data.pieceHeight));
  if (sourceRect.mWidth <= 0 || sourceRect.mHeight <= 0 || right <= left || bottom <= top) return;
  int sy = top;
  while (sy < bottom) {
    int sx = left;
    int rowHeight = 0;
    while (sx < right) {
      const TexturePiece& piece = data.pieces[size_t(data.columns * (sy / data.pieceHeight) + sx / data.pieceWidth)];
      const int lx = sx % data.pieceWidth, ly = sy % data.pieceHeight;
      // Ends at the source rectangle or the piece, whichever is first. For columns 256 and 64
      // wide, a source from 250 to 290 gives parts 6 and 34 wide, the second with u from 0 to
      // 34/64.
      const int r = std::min(lx + (right - sx), piece.width);
      const int b = std::min(ly + (bottom - sy), piece.height);
      const PiecePart part{piece.texture,
                           r - lx,
                           b - ly,
                           float(lx) / float(piece.width),
                           float(ly) / float(piece.height),
                           float(r) / float(piece.width),
                           float(b) / float(piece.height)};
      // An empty part would not advance sx and the loop would never end, so the whole walk stops.
      if (part.width <= 0 || part.height <= 0) return;
      // Measured from the uncut rectangle: a source starting at -10 gets its first part at left =
      // 10, so visible pixels keep their place.
      visit(part, sx - sourceRect.mX, sy - sourceRect.mY);
      sx += part.width;
      rowHeight = part.height;
    }
    sy += rowHeight;
  }
}

}  // namespace

void TextureData::draw(Device& device, float x, float y, const Rect& sourceRect, const Color& color,
                       Graphics* /*g*/) {
  // An opaque white draw of premultiplied pixels adds them as they are.
  RenderStateRestorer restoreSource(device, D3DRS_SRCBLEND);
  const uint32_t diffuse = color.ToInt();
  // Premultiplied colours already contain their alpha, so a source-alpha blend would apply it
  // twice. Any other draw colour keeps the blend the caller set.
  if (premultiplied && diffuse == 0xFFFFFFFFu) SetRenderStateCached(device, D3DRS_SRCBLEND, D3DBLEND_ONE);
  SetFvfCached(device, kScreenVertexFvf);
  WalkPieces(*this, sourceRect, [&](const PiecePart& part, int left, int top) {
    // Direct3D 9 puts pixel centres on whole coordinates, so the half-pixel shift lines texels up
    // with pixels: a 6-wide part at x = 10 spans 9.5 to 15.5 and covers pixels 10 to 15.
    const float x1 = x + float(left) - 0.5f, y1 = y + float(top) - 0.5f;
    const float x2 = x1 + float(part.width), y2 = y1 + float(part.height);
    const _D3DTLVERTEX vertices[4] = {TexturedVertex(x1, y1, part.uMin, part.vMin, diffuse),
                                      TexturedVertex(x2, y1, part.uMax, part.vMin, diffuse),
                                      TexturedVertex(x1, y2, part.uMin, part.vMax, diffuse),
                                      TexturedVertex(x2, y2, part.uMax, part.vMax, diffuse)};
    SetTextureCached(device, 0, part.texture);
    device.draw_primitive_up(D3DPT_TRIANGLESTRIP, 2, vertices, sizeof(_D3DTLVERTEX));
  });
}

void TextureData::draw_transformed(Device& device, const Matrix3& matrix, const Rect* clip, const Color& color,
                                   Graphics* /*g*/, const Rect& sourceRect, float x, float y, bool centred) {
  RenderStateRestorer restoreSource(device, D3DRS_SRCBLEND);
  const uint32_t diffuse = color.ToInt();
  if (premultiplied && diffuse == 0xFFFFFFFFu) SetRenderStateCached(device, D3DRS_SRCBLEND, D3DBLEND_ONE);
  // The origin comes from the full source rectangle, not the cut one, so all parts turn about the
  // same point; a width of 50 starts at -25.
  const float originX = centred ? -float(sourceRect.mWidth) * 0.5f : 0.0f;
  const float originY = centred ? -float(sourceRect.mHeight) * 0.5f : 0.0f;
  // Only the uncentred form takes the half-pixel shift that draw uses.
  const float offset = centred ? 0.0f : 0.5f;
  const auto& m = matrix.m;
  auto place = [&](float lx, float ly) {
    // The third matrix column is the matrix's own translation; x and y are added after it and so
    // are not rotated or scaled. With a plain scale of 2, lx = 10 and x = 100, the uncentred
    // result is 119.5.
    return Point2f{m[0][0] * lx + m[0][1] * ly + m[0][2] + x - offset, m[1][0] * lx + m[1][1] * ly + m[1][2] + y - offset};
  };
  WalkPieces(*this, sourceRect, [&](const PiecePart& part, int left, int top) {
    const float l = originX + float(left), t = originY + float(top);
    // Strip order: top-left, bottom-left, top-right, bottom-right. The vertices below must keep it
    // to match their texture coordinates.
    const Point2f corners[4] = {place(l, t), place(l, t + float(part.height)), place(l + float(part.width), t),
                                place(l + float(part.width), t + float(part.height))};
    const _D3DTLVERTEX vertices[4] = {TexturedVertex(corners[0].x, corners[0].y, part.uMin, part.vMin, diffuse),
                                      TexturedVertex(corners[1].x, corners[1].y, part.uMin, part.vMax, diffuse),
                                      TexturedVertex(corners[2].x, corners[2].y, part.uMax, part.vMin, diffuse),
                                      TexturedVertex(corners[3].x, corners[3].y, part.uMax, part.vMax, diffuse)};
    bool crosses = false;
    // Testing the corners is enough, because a quad with all four inside a rectangle lies wholly
    // inside it. The right and bottom edges count as outside. Without a clip the part is drawn
    // directly.
    if (clip) {
      for (const Point2f& c : corners)
        if (c.x < float(clip->mX) || c.x >= float(clip->mX + clip->mWidth) || c.y < float(clip->mY) ||
            c.y >= float(clip->mY + clip->mHeight))
          crosses = true;
    }
    // Bound before the paths split, since both draw with it.
    SetTextureCached(device, 0, part.texture);
    if (!crosses) {
      SetFvfCached(device, kScreenVertexFvf);
      device.draw_primitive_up(D3DPT_TRIANGLESTRIP, 2, vertices, sizeof(_D3DTLVERTEX));
      // Leaves only this visit; the walk goes on to the next part.
      return;
    }
    quern::g::d3d::VertexList<_D3DTLVERTEX> polygon;
    // The clipper needs the corners in order around the outline, so the last two of the strip are
    // swapped.
    for (int i : {0, 1, 3, 2}) polygon.push_back(vertices[i]);
    // This rectangle takes right and bottom edges, not a width and height: x = 10 with width 100
    // gives 10 and 110.
    const quern::g::Rect limits{clip->mX, clip->mY, clip->mX + clip->mWidth, clip->mY + clip->mHeight};
    quern::g::d3d::draw_clipped_polygon(limits, polygon, device);
  });
}

}  // namespace Loom
