#pragma once
// Cutting convex polygons against axis-aligned limits, one edge at a time, in single precision.
// Used for polygons that cross a clip rectangle and for triangles spanning several texture
// pieces, whose texture coordinates are cut to one piece.
#include "q/g/d3d/vertex_formats.h"
#include "q/g/d3d/vertex_list.h"
#include "q/g/rect.h"

namespace quern::g::d3d {

class Device;

// The vertex field a pass cuts on.
enum class VertexCoord { x, y, z, tu, tv };

// a + t (b - a) for position, rhw and both texture sets, in float. The diffuse channels are
// interpolated one by one and truncated; equal colours stay exactly a's. Specular stays a's.
template <class V>
V lerp_vertex(const V& a, const V& b, float t);

// One step of a pass over the edge from `s` to `e`. A vertex is inside when its coordinate is at
// least `limit`, or, with `keep_below`, when it is below `limit` (a vertex on the limit is then
// outside). Appends e when inside, and the crossing point when the edge crosses the limit.
template <class V>
void clip_edge(VertexCoord k, float limit, bool keep_below, const V& s, const V& e, VertexList<V>& out);

// One pass over the closed polygon `in`, starting with the edge from its last vertex to its
// first; appends to `out`. Fewer than 2 vertices give nothing.
template <class V>
void clip_polygon(VertexCoord k, float limit, bool keep_below, const VertexList<V>& in, VertexList<V>& out);

// Cuts the polygon to the rectangle (right and bottom outside) and draws what is left as a
// triangle fan from user memory; nothing when fewer than 3 vertices remain.
void draw_clipped_polygon(const quern::g::Rect& clip, const VertexList<_D3DTLVERTEX>& vertices, Device& device);

// Cuts tu and tv of the polygon to [0, 1); the result replaces the list's vertices.
template <class V>
void clip_to_unit_square(VertexList<V>& list);

}  // namespace quern::g::d3d
