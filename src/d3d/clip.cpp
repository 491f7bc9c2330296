/*
 * Cuts a polygon, held as a vertex list, against straight limits. Each limit takes one walk round
 * the edges: an edge that crosses it yields an interpolated vertex, and an end point inside it is
 * kept. Four such walks pass the vertices back and forth between a main list and a work list. One
 * entry point clips screen positions to a rectangle and draws the rest as a fan; the other clips
 * texture coordinates to the unit square and leaves the list to the caller.
 */
#include "q/g/d3d/clip.h"

#include "q/g/d3d/device.h"

namespace quern::g::d3d {
namespace {

template <class V>
float coord(const V& v, VertexCoord k) {
  switch (k) {
    case VertexCoord::x: return v.x;
    case VertexCoord::y: return v.y;
    case VertexCoord::z: return v.z;
    case VertexCoord::tu: return v.tu;
    case VertexCoord::tv: return v.tv;
  }
  return 0.0f;
}

float lerp(float a, float b, float t) { return a + t * (b - a); }

// Blends the four 8-bit channels separately, so none carries into its neighbour; the cast drops
// the fraction. From 10 to 5 at t = 0.5 a channel gives 10 - 2.5 = 7.5, stored as 7.
uint32_t lerp_diffuse(uint32_t a, uint32_t b, float t) {
  if (a == b) return a;
  uint32_t packed = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 0xFF);
    const int cb = static_cast<int>((b >> shift) & 0xFF);
    const int c = static_cast<int>(static_cast<float>(ca) + t * static_cast<float>(cb - ca));
    packed |= (static_cast<uint32_t>(c) & 0xFF) << shift;
  }
  return packed;
}

// Fields both layouts share.
template <class V>
void lerp_common(V& r, const V& a, const V& b, float t) {
  r.x = lerp(a.x, b.x, t);
  r.y = lerp(a.y, b.y, t);
  r.z = lerp(a.z, b.z, t);
  r.diffuse = lerp_diffuse(a.diffuse, b.diffuse, t);
  r.tu = lerp(a.tu, b.tu, t);
  r.tv = lerp(a.tv, b.tv, t);
  r.tu2 = lerp(a.tu2, b.tu2, t);
  r.tv2 = lerp(a.tv2, b.tv2, t);
}

void lerp_rest(_D3DTLVERTEX& r, const _D3DTLVERTEX& a, const _D3DTLVERTEX& b, float t) { r.rhw = lerp(a.rhw, b.rhw, t); }
void lerp_rest(_D3DVERTEX&, const _D3DVERTEX&, const _D3DVERTEX&, float) {}

// Four passes, each into the other list; the result ends in `a`.
template <class V>
void clip_four(VertexList<V>& a, VertexList<V>& b, VertexCoord k1, float low1, VertexCoord k2, float low2,
               float high1, float high2) {
  // clip_polygon only appends, so each pass needs its target emptied first.
  b.clear();
  clip_polygon(k1, low1, false, a, b);
  a.clear();
  clip_polygon(k2, low2, false, b, a);
  b.clear();
  clip_polygon(k1, high1, true, a, b);
  a.clear();
  clip_polygon(k2, high2, true, b, a);
}

}  // namespace

template <class V>
V lerp_vertex(const V& a, const V& b, float t) {
  // Starting from a copy means that fields neither helper writes keep the value of `a`.
  V r = a;
  lerp_common(r, a, b, t);
  lerp_rest(r, a, b, t);
  return r;
}

template <class V>
void clip_edge(VertexCoord k, float limit, bool keep_below, const V& s, const V& e, VertexList<V>& out) {
  const float sk = coord(s, k);
  const float ek = coord(e, k);
  const bool s_in = keep_below ? sk < limit : sk >= limit;
  const bool e_in = keep_below ? ek < limit : ek >= limit;
  // Exactly one end is inside here, so ek and sk differ and the divisor is not zero. With limit 0,
  // sk = -2 and ek = 6, t is 2 / 8 = 0.25.
  if (s_in != e_in) out.push_back(lerp_vertex(s, e, (limit - sk) / (ek - sk)));
  if (e_in) out.push_back(e);
}

template <class V>
void clip_polygon(VertexCoord k, float limit, bool keep_below, const VertexList<V>& in, VertexList<V>& out) {
  const uint32_t n = in.size();
  if (n < 2) return;
  // The closing edge, last vertex to first, goes first. `in` is read while `out` grows, so they
  // must be different lists.
  clip_edge(k, limit, keep_below, in[n - 1], in[0], out);
  for (uint32_t i = 1; i < n; ++i) clip_edge(k, limit, keep_below, in[i - 1], in[i], out);
}

void draw_clipped_polygon(const quern::g::Rect& clip, const VertexList<_D3DTLVERTEX>& vertices, Device& device) {
  VertexList<_D3DTLVERTEX> list(vertices);
  VertexList<_D3DTLVERTEX> work;
  clip_four(list, work, VertexCoord::x, static_cast<float>(clip.left), VertexCoord::y, static_cast<float>(clip.top),
            static_cast<float>(clip.right), static_cast<float>(clip.bottom));
  // Fewer than three vertices enclose nothing, and size - 2 could wrap around as unsigned; five
  // vertices make three triangles.
  if (list.size() <= 2) return;
  const DWORD fvf = VertexFormat<_D3DTLVERTEX>::fvf;
  if (device.fvf() != fvf) device.set_fvf(fvf);
  device.draw_primitive_up(D3DPT_TRIANGLEFAN, list.size() - 2, list.data(), VertexFormat<_D3DTLVERTEX>::stride);
}

template <class V>
void clip_to_unit_square(VertexList<V>& list) {
  VertexList<V> work;
  clip_four(list, work, VertexCoord::tu, 0.0f, VertexCoord::tv, 0.0f, 1.0f, 1.0f);
}

// The template bodies live in this source file, so a layout used elsewhere needs explicit
// instantiation; a new one also needs its own lerp_rest overload.
#define QUERN_D3D_CLIP_LAYOUT(V)                                                                                  \
  template V lerp_vertex<V>(const V&, const V&, float);                                                          \
  template void clip_edge<V>(VertexCoord, float, bool, const V&, const V&, VertexList<V>&);                      \
  template void clip_polygon<V>(VertexCoord, float, bool, const VertexList<V>&, VertexList<V>&);                 \
  template void clip_to_unit_square<V>(VertexList<V>&);

QUERN_D3D_CLIP_LAYOUT(_D3DTLVERTEX)
QUERN_D3D_CLIP_LAYOUT(_D3DVERTEX)

}  // namespace quern::g::d3d
