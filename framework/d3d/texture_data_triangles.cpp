// Drawing texture data as caller triangles: screen-space corners or model-space corners the
// device transforms. A texture of several pieces has every triangle cut along the piece grid
// and sorted per piece first, so each piece is bound once per call.
#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/d3d/cached_states.h"
#include "framework/d3d/texture_data.h"
#include "framework/media/tri_vertex.h"
#include "q/g/d3d/batch_renderer.h"
#include "q/g/d3d/clip.h"
#include "q/g/d3d/device.h"
#include "q/g/d3d/vertex_list.h"

namespace Loom {

using quern::g::d3d::_D3DTLVERTEX;
using quern::g::d3d::_D3DVERTEX;
using quern::g::d3d::BatchRenderer;
using quern::g::d3d::Device;
using quern::g::d3d::VertexFormat;
using quern::g::d3d::VertexList;

namespace {

// The single-piece path locks for at most this many triangles at a time.
constexpr uint32_t kTrianglesPerLock = 100;

template <class V>
std::vector<std::vector<V>>& PieceLists() {
  static std::vector<std::vector<V>> lists;
  return lists;
}

template <class V>
void Place(V& vertex, const TriVertex& corner, float dx, float dy);

template <>
void Place<_D3DTLVERTEX>(_D3DTLVERTEX& vertex, const TriVertex& corner, float dx, float dy) {
  vertex.x = dx + corner.x;
  vertex.y = dy + corner.y;
  vertex.z = corner.z;
  vertex.rhw = corner.rhw;
}

template <>
void Place<_D3DVERTEX>(_D3DVERTEX& vertex, const TriVertex& corner, float, float) {
  vertex.x = corner.x;
  vertex.y = corner.y;
  vertex.z = corner.z;
}

template <class V>
V CornerVertex(const TextureData& data, const TriVertex& corner, uint32_t diffuse, float dx, float dy,
               const TexRect& source, const TexRect& mask) {
  V vertex = {};
  Place(vertex, corner, dx, dy);
  vertex.diffuse = corner.color ? corner.color : diffuse;
  vertex.specular = 0;
  vertex.tu = (source.u + source.su * corner.u) * data.maxU;
  vertex.tv = (source.v + source.sv * corner.v) * data.maxV;
  vertex.tu2 = mask.u + mask.su * corner.u2;
  vertex.tv2 = mask.v + mask.sv * corner.v2;
  return vertex;
}

// Cuts the triangle along the piece grid and appends each part, as a fan of triangles, to the
// list of the piece it lies in. Coordinates are made local to the piece; the last row and
// column are rescaled by their smaller size.
template <class V>
void SortIntoPieces(const TextureData& data, const V (&corners)[3], std::vector<std::vector<V>>& lists) {
  float minU = corners[0].tu, minV = corners[0].tv, maxU = corners[0].tu, maxV = corners[0].tv;
  for (const V& c : corners) {
    minU = std::min(minU, c.tu);
    minV = std::min(minV, c.tv);
    maxU = std::max(maxU, c.tu);
    maxV = std::max(maxV, c.tv);
  }
  maxU = std::max(maxU, 0.0f);
  maxV = std::max(maxV, 0.0f);
  const int firstColumn = std::max(int(std::floor(minU)), 0), firstRow = std::max(int(std::floor(minV)), 0);
  const int endColumn = std::min(int(std::ceil(maxU)), data.columns);
  const int endRow = std::min(int(std::ceil(maxV)), data.rows);
  const TexturePiece& first = data.pieces[0];
  VertexList<V> polygon;
  for (int row = firstRow; row < endRow; ++row) {
    for (int column = firstColumn; column < endColumn; ++column) {
      const size_t index = size_t(row) * size_t(data.columns) + size_t(column);
      const TexturePiece& piece = data.pieces[index];
      polygon.clear();
      for (V c : corners) {
        c.tu -= float(column);
        c.tv -= float(row);
        if (row == data.rows - 1) c.tv *= float(first.height) / float(piece.height);
        if (column == data.columns - 1) c.tu *= float(first.width) / float(piece.width);
        polygon.push_back(c);
      }
      quern::g::d3d::clip_to_unit_square(polygon);
      std::vector<V>& list = lists[index];
      for (uint32_t k = 2; k < polygon.size(); ++k) {
        list.push_back(polygon[0]);
        list.push_back(polygon[k - 1]);
        list.push_back(polygon[k]);
      }
    }
  }
}

template <class V>
void DrawCorners(TextureData& data, Device& device, const TriVertex* const* triangles, int count, uint32_t diffuse,
                 float dx, float dy, const TexRect& source, const TexRect& mask, bool wireframe) {
  if (count <= 0 || data.pieces.empty()) return;
  // An opaque white draw of premultiplied pixels adds them as they are.
  RenderStateRestorer restoreSource(device, D3DRS_SRCBLEND);
  if (data.premultiplied && diffuse == 0xFFFFFFFFu) SetRenderStateCached(device, D3DRS_SRCBLEND, D3DBLEND_ONE);
  if (wireframe) SetRenderStateCached(device, D3DRS_FILLMODE, D3DFILL_WIREFRAME);
  SetFvfCached(device, VertexFormat<V>::fvf);

  BatchRenderer<V> batch;
  batch.set_primitive_type(D3DPT_TRIANGLELIST);
  if (data.maxU <= 1.0f && data.maxV <= 1.0f) {
    batch.begin(&device, std::min(uint32_t(count), kTrianglesPerLock));
    SetTextureCached(device, 0, data.pieces[0].texture);
    for (int t = 0; t < count; ++t) {
      batch.fit(3);
      V* out = batch.next();
      for (int i = 0; i < 3; ++i) out[i] = CornerVertex<V>(data, triangles[t][i], diffuse, dx, dy, source, mask);
      batch.add_count(3);
    }
    batch.end();
    return;
  }

  std::vector<std::vector<V>>& lists = PieceLists<V>();
  for (auto& list : lists) list.clear();
  lists.resize(data.pieces.size());
  for (int t = 0; t < count; ++t) {
    V corners[3];
    for (int i = 0; i < 3; ++i) corners[i] = CornerVertex<V>(data, triangles[t][i], diffuse, dx, dy, source, mask);
    SortIntoPieces(data, corners, lists);
  }
  batch.begin(&device, kTrianglesPerLock);
  for (DWORD sampler : {0u, 1u}) {
    SetSamplerStateCached(device, sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    SetSamplerStateCached(device, sampler, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  }
  for (size_t p = 0; p < lists.size(); ++p) {
    const std::vector<V>& list = lists[p];
    if (list.empty()) continue;
    // What another piece left pending is drawn with its own texture before this one binds.
    if (batch.count() > 0) {
      batch.unlock();
      batch.submit();
      batch.relock();
    }
    SetTextureCached(device, 0, data.pieces[p].texture);
    // Long lists go in pieces of whole triangles, never past one locked range.
    batch.append(list.data(), uint32_t(list.size()));
  }
  batch.end();
}

}  // namespace

void TextureData::draw_triangles(Device& device, const TriVertex (*triangles)[3], int count, uint32_t diffuse,
                                 float dx, float dy, const TexRect& source, const TexRect& mask, bool wireframe) {
  std::vector<const TriVertex*> starts(size_t(std::max(count, 0)));
  for (size_t t = 0; t < starts.size(); ++t) starts[t] = triangles[t];
  DrawCorners<_D3DTLVERTEX>(*this, device, starts.data(), count, diffuse, dx, dy, source, mask, wireframe);
}

void TextureData::draw_triangle_list(Device& device, const TriVertex* const* triangles, int count,
                                     uint32_t diffuse, const TexRect& source, const TexRect& mask, bool wireframe) {
  DrawCorners<_D3DVERTEX>(*this, device, triangles, count, diffuse, 0.0f, 0.0f, source, mask, wireframe);
}

}  // namespace Loom
