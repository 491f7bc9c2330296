#pragma once
// Triangles and lines on the 1/256-pixel grid, ready to be walked row by row.
//
// Pixel centres sit at integer coordinates. A triangle covers a centre strictly inside it, or on
// a top edge (horizontal, the triangle below) or a left edge; with every edge function an exact
// integer, two triangles sharing an edge never both cover a centre on it. A line lights one
// pixel per column (x-major, |dx| >= |dy|) or per row, for the centres from its start up to but
// not including its end, at the nearest row or column (halves round down the screen, or right).
#include <cstdint>
#include <vector>

#include "platform/d3d9/raster/soft/geometry.h"
#include "platform/d3d9/raster/soft/interpolants.h"

namespace platform {
namespace d3d9 {
namespace soft {

// Covered where a*x + b*y + c > 0, x and y whole pixels.
struct EdgeFunction {
  int64_t a = 0, b = 0, c = 0;
};

struct LineSpan {
  int y, x0, x1;  // pixels [x0, x1) of row y
};

// Two triangles of a draw that tile an axis-aligned rectangle (the usual sprite quad) cover
// exactly its pixel centres on or right of its left edge and on or below its top edge, short of
// the right and bottom ones. The first of the pair becomes a rectangle: a row whose attributes
// start alike in both triangles is one span with no edge arithmetic, any other row is filled
// triangle by triangle. Either way every pixel gets the value it would get alone.
struct Primitive {
  Interpolants interp;
  int y_begin = 0, y_end = 0;  // rows that may hold pixels
  bool line = false;
  bool rectangle = false;      // with the next primitive, its partner
  bool partner = false;        // drawn by the rectangle before it
  int x_begin = 0, x_end = 0;  // a rectangle's columns
  uint32_t compare_rows = 0;   // a rectangle's attributes to compare row by row (rows_to_compare)
  EdgeFunction edge[3];
  int64_t corner_x[3] = {}, corner_y[3] = {};  // snapped, clockwise
  uint32_t span_first = 0, span_count = 0;  // lines
};

struct PrimitiveList {
  std::vector<Primitive> primitives;
  std::vector<LineSpan> spans;
  uint64_t pixel_estimate = 0;  // bounding-box area, to decide whether threads pay off
};

// Appends the draw's primitives to `out` (lines' spans too, indexed within out->spans) and adds
// to its pixel estimate; `rectangles` pairs triangles into rectangles.
void setup_primitives(const PipelineConfig& config, const Geometry& geometry, PrimitiveList* out,
                      bool rectangles = true);

// Pixels [*x0, *x1) of row y inside the triangle and the clip rectangle; false when none.
bool triangle_row(const Primitive& p, const Rect& clip, int y, int* x0, int* x1);

// Pixels [*x0, *x1) of row y of rectangle p, when the row is one span; false when the row
// must be filled triangle by triangle.
bool rectangle_row(const PipelineConfig& config, const Primitive& p, const Primitive& partner, int y, int* x0,
                   int* x1);

int64_t floor_div(int64_t a, int64_t b);  // b > 0
int64_t ceil_div(int64_t a, int64_t b);   // b > 0

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
