/*
 * Turns indexed vertices into primitives that can be walked by row. Each triangle or line is
 * snapped to the 1/256 grid, limited to the clip rectangle and appended with its interpolation
 * planes, or dropped if no pixel can result. Triangles carry edge functions, while lines store
 * finished spans in the shared list. Neighbouring triangles may then be paired into rectangles.
 * When drawing, rectangle_row gives a row's single span, or returns false so that triangle_row is
 * used for each of the two triangles.
 */
#include "platform/d3d9/raster/soft/primitive_setup.h"

#include <algorithm>

namespace platform {
namespace d3d9 {
namespace soft {

// C++ division truncates towards zero, so a negative quotient with a remainder is lowered by one:
// -5 / 256 gives 0 and becomes -1.
int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && (a < 0)) --q;
  return q;
}

// The mirror case: 5 / 256 gives 0 and becomes 1, while -5 / 256 is already right at 0.
int64_t ceil_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && (a > 0)) ++q;
  return q;
}

namespace {

void setup_triangle(const PipelineConfig& config, const ScreenVertex* v0, const ScreenVertex* v1,
                    const ScreenVertex* v2, PrimitiveList* out) {
  const ScreenVertex* v[3] = {v0, v1, v2};
  int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    X[i] = snap(v[i]->x);
    Y[i] = snap(v[i]->y);
  }
  // Twice the signed area; positive means clockwise on screen, where y grows downwards.
  int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
  if (area == 0 || is_culled(area, config.cull_mode)) return;
  // Reordering to clockwise makes the inside positive for all three edges. It must follow the
  // culling test, which needs the original sign, and it moves vertices and coordinates together so
  // attributes stay with their corners.
  if (area < 0) {
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
  }
  int64_t min_y = std::min({Y[0], Y[1], Y[2]}), max_y = std::max({Y[0], Y[1], Y[2]});
  int64_t min_x = std::min({X[0], X[1], X[2]}), max_x = std::max({X[0], X[1], X[2]});
  // Bounds on the pixel centres the box can hold: y from 384 to 1024, or 1.5 to 4, gives rows 2 up
  // to but not including 5. The edge functions decide which of them are really covered.
  int64_t top = std::max<int64_t>(ceil_div(min_y, 256), config.clip.top);
  int64_t bottom = std::min<int64_t>(floor_div(max_y, 256) + 1, config.clip.bottom);
  int64_t left = std::max<int64_t>(ceil_div(min_x, 256), config.clip.left);
  int64_t right = std::min<int64_t>(floor_div(max_x, 256) + 1, config.clip.right);
  if (top >= bottom || left >= right) return;

  out->primitives.emplace_back();
  Primitive& p = out->primitives.back();
  p.y_begin = static_cast<int>(top);
  p.y_end = static_cast<int>(bottom);
  for (int i = 0; i < 3; ++i) {
    int a = i, b = (i + 1) % 3;
    int64_t dx = X[b] - X[a], dy = Y[b] - Y[a];
    // In clockwise order a left edge runs upwards and a top edge runs to the right.
    bool top_left = dy < 0 || (dy == 0 && dx > 0);
    p.edge[i].a = -256 * dy;
    p.edge[i].b = 256 * dx;
    // The edge value is an integer, so adding 1 makes a centre lying exactly on a top or left edge
    // pass the > 0 test, while other edges still reject 0.
    p.edge[i].c = X[a] * dy - Y[a] * dx + (top_left ? 1 : 0);
  }
  double xs[3], ys[3];
  for (int i = 0; i < 3; ++i) {
    p.corner_x[i] = X[i];
    p.corner_y[i] = Y[i];
    xs[i] = X[i] / 256.0;
    ys[i] = Y[i] / 256.0;
  }
  // The reference column comes from the unclipped minimum, so changing the clip rectangle does not
  // shift the attributes.
  setup_triangle_planes(config, v, xs, ys, static_cast<int>(floor_div(min_x, 256)), &p.interp);
  out->pixel_estimate += static_cast<uint64_t>((bottom - top) * (right - left));
}

void setup_line(const PipelineConfig& config, const ScreenVertex* a, const ScreenVertex* b,
                PrimitiveList* out) {
  int64_t X0 = snap(a->x), Y0 = snap(a->y), X1 = snap(b->x), Y1 = snap(b->y);
  int64_t dx = X1 - X0, dy = Y1 - Y0;
  if (dx == 0 && dy == 0) return;
  bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  const Rect& clip = config.clip;
  size_t first = out->spans.size();

  // Walk the major axis; the minor coordinate rounds half up along the minor axis.
  int64_t M0 = x_major ? X0 : Y0, M1 = x_major ? X1 : Y1;
  int64_t m0 = x_major ? Y0 : X0;
  int64_t dM = M1 - M0, dm = x_major ? dy : dx;
  int64_t begin, end;  // major pixels [begin, end)
  // Both directions include the start and leave out the end. From 0 to 1024 the walk covers pixels
  // 0 to 3; from 1024 to 0 it covers 1 to 4. Negating both differences keeps the slope and gives
  // the divisions below a positive divisor.
  if (dM > 0) {
    begin = ceil_div(M0, 256);
    end = ceil_div(M1, 256);
  } else {
    begin = floor_div(M1, 256) + 1;
    end = floor_div(M0, 256) + 1;
    dM = -dM;
    dm = -dm;
  }
  int64_t lo = x_major ? clip.left : clip.top, hi = x_major ? clip.right : clip.bottom;
  begin = std::max(begin, lo);
  end = std::min(end, hi);
  for (int64_t M = begin; M < end; ++M) {
    // Everything is scaled by dM to stay in integers. From (0, 0) with dM 1024 and dm 512, pixel 1
    // has minor position 0.5: (131072 + 131072) / 262144 is 1, so the half rounds up.
    int64_t minor = floor_div(m0 * dM + (256 * M - M0) * dm + 128 * dM, 256 * dM);
    int64_t x = x_major ? M : minor, y = x_major ? minor : M;
    if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) continue;
    // Joins neighbouring pixels of one row into a span. The comparison with first keeps a line
    // from extending the last span of the line before it.
    if (x_major && out->spans.size() > first) {
      LineSpan& last = out->spans.back();
      if (last.y == y && last.x1 == x) {
        ++last.x1;
        continue;
      }
    }
    out->spans.push_back(LineSpan{static_cast<int>(y), static_cast<int>(x), static_cast<int>(x) + 1});
  }
  if (out->spans.size() == first) return;

  out->primitives.emplace_back();
  Primitive& p = out->primitives.back();
  p.line = true;
  p.span_first = static_cast<uint32_t>(first);
  p.span_count = static_cast<uint32_t>(out->spans.size() - first);
  // Rows may run up or down along the line, so both ends are searched for.
  int y_min = out->spans[first].y, y_max = y_min;
  for (size_t i = first; i < out->spans.size(); ++i) {
    y_min = std::min(y_min, out->spans[i].y);
    y_max = std::max(y_max, out->spans[i].y);
    out->pixel_estimate += static_cast<uint64_t>(out->spans[i].x1 - out->spans[i].x0);
  }
  p.y_begin = y_min;
  p.y_end = y_max + 1;
  // The ends keep their given order here, even when the walk above ran backwards.
  const ScreenVertex* v[2] = {a, b};
  double xs[2] = {X0 / 256.0, X1 / 256.0}, ys[2] = {Y0 / 256.0, Y1 / 256.0};
  setup_line_planes(config, v, xs, ys, x_major, static_cast<int>(floor_div(std::min(X0, X1), 256)),
                    &p.interp);
}

// Whether a and b tile an axis-aligned rectangle: between them four distinct corners on two
// columns and two rows, sharing the two that make a diagonal.
bool tile_rectangle(const Primitive& a, const Primitive& b, int64_t* x0, int64_t* y0, int64_t* x1, int64_t* y1) {
  int64_t xs[2], ys[2];
  int nx = 0, ny = 0;
  // Records up to two distinct values and returns false on a third, which rules out a rectangle.
  auto note = [](int64_t v, int64_t* seen, int* n) {
    for (int i = 0; i < *n; ++i)
      if (seen[i] == v) return true;
    if (*n == 2) return false;
    seen[(*n)++] = v;
    return true;
  };
  for (const Primitive* p : {&a, &b})
    for (int i = 0; i < 3; ++i)
      if (!note(p->corner_x[i], xs, &nx) || !note(p->corner_y[i], ys, &ny)) return false;
  if (nx != 2 || ny != 2) return false;
  int shared = 0;
  int64_t sx[2] = {}, sy[2] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (a.corner_x[i] == b.corner_x[j] && a.corner_y[i] == b.corner_y[j]) {
        // A third match means both triangles have the same corners and cover the same area.
        if (shared == 2) return false;
        sx[shared] = a.corner_x[i];
        sy[shared] = a.corner_y[i];
        ++shared;
      }
  // The shared corners must differ in both x and y; sharing a side instead of a diagonal would
  // make the triangles overlap.
  if (shared != 2 || sx[0] == sx[1] || sy[0] == sy[1]) return false;
  // Each triangle has three distinct corners (its area is not zero), so with two shared the
  // pair names all four.
  *x0 = std::min(xs[0], xs[1]);
  *x1 = std::max(xs[0], xs[1]);
  *y0 = std::min(ys[0], ys[1]);
  *y1 = std::max(ys[0], ys[1]);
  return true;
}

// Starts at first so that a triangle is not paired with one from an earlier draw in the same list.
void pair_rectangles(const PipelineConfig& config, size_t first, PrimitiveList* out) {
  std::vector<Primitive>& list = out->primitives;
  const Rect& clip = config.clip;
  for (size_t i = first; i + 1 < list.size(); ++i) {
    Primitive& a = list[i];
    Primitive& b = list[i + 1];
    if (a.line || b.line || !same_steps(config, a.interp, b.interp)) continue;
    int64_t x0, y0, x1, y1;
    if (!tile_rectangle(a, b, &x0, &y0, &x1, &y1)) continue;
    // Rounding up on every side includes centres on the left and top edges and excludes those on
    // the right and bottom. Columns from 128 to 640, or 0.5 to 2.5, give pixels 1 and 2.
    const int64_t left = std::max<int64_t>(ceil_div(x0, 256), clip.left);
    const int64_t right = std::min<int64_t>(ceil_div(x1, 256), clip.right);
    const int64_t top = std::max<int64_t>(ceil_div(y0, 256), clip.top);
    const int64_t bottom = std::min<int64_t>(ceil_div(y1, 256), clip.bottom);
    if (left >= right || top >= bottom) continue;
    a.rectangle = true;
    a.compare_rows = rows_to_compare(config, a.interp, b.interp, static_cast<int>(top));
    // The partner keeps its own edges and planes, which are still needed for rows where the two
    // triangles' attributes differ.
    b.partner = true;
    a.x_begin = static_cast<int>(left);
    a.x_end = static_cast<int>(right);
    a.y_begin = static_cast<int>(top);
    a.y_end = static_cast<int>(bottom);
    // Skips the partner, so no triangle joins two pairs.
    ++i;
  }
}

}  // namespace

void setup_primitives(const PipelineConfig& config, const Geometry& geometry, PrimitiveList* out,
                      bool rectangles) {
  const size_t first = out->primitives.size();
  const auto& v = geometry.vertices;
  const auto& idx = geometry.indices;
  if (geometry.lines) {
    // Leftover indices that do not complete a line, or a triangle below, are ignored.
    for (size_t i = 0; i + 1 < idx.size(); i += 2) setup_line(config, &v[idx[i]], &v[idx[i + 1]], out);
  } else {
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
      setup_triangle(config, &v[idx[i]], &v[idx[i + 1]], &v[idx[i + 2]], out);
    }
    if (rectangles) pair_rectangles(config, first, out);
  }
}

bool rectangle_row(const PipelineConfig& config, const Primitive& p, const Primitive& partner, int y, int* x0,
                   int* x1) {
  // A zero mask means that the attributes agree on every row, so the comparison is skipped. y is
  // expected to be within the rectangle's rows, as it is not tested here.
  if (p.compare_rows && !same_row_starts(config, p.interp, partner.interp, y, p.compare_rows)) return false;
  *x0 = p.x_begin;
  *x1 = p.x_end;
  return true;
}

// Solves each edge's a*x + k > 0 for x and narrows [lo, hi) with it. With a 2 and k -5, x must
// exceed 2.5, so lo becomes 3; with a -2 and k 5, x must stay below 2.5, so hi becomes 3. A
// horizontal edge has a 0 and accepts or rejects the whole row. The outputs are left untouched
// when the result is false.
bool triangle_row(const Primitive& p, const Rect& clip, int y, int* x0, int* x1) {
  int64_t lo = clip.left, hi = clip.right;
  for (int i = 0; i < 3; ++i) {
    const EdgeFunction& e = p.edge[i];
    int64_t k = e.b * y + e.c;
    if (e.a > 0) {
      lo = std::max(lo, floor_div(-k, e.a) + 1);
    } else if (e.a < 0) {
      hi = std::min(hi, ceil_div(k, -e.a));
    } else if (k <= 0) {
      return false;
    }
  }
  if (lo >= hi) return false;
  *x0 = static_cast<int>(lo);
  *x1 = static_cast<int>(hi);
  return true;
}

}  // namespace soft
}  // namespace d3d9
}  // namespace platform
