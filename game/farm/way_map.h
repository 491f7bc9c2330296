#pragma once
// The farm's walk grid: a lattice of points (cells) over the field, each with a counter of the
// things standing on it, and the breadth-first path search over it. Rectangles are occupied and
// released by their owners with the same numbers; point marks are released by the id they got.
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "q/math/point2.h"

namespace quern::io {
class IStream;
class OStream;
}  // namespace quern::io

namespace quern::fern_hollow {

class WayMap {
 public:
  struct NodeIndex {
    int32_t x = 0;
    int32_t y = 0;

    bool operator==(const NodeIndex& other) const { return x == other.x && y == other.y; }
    bool operator!=(const NodeIndex& other) const { return !(*this == other); }
  };

  // Empty: no cells, every operation answers false or -1 until the first reset.
  WayMap() = default;

  // (width / cell width + 1) by (height / cell height + 1) free cells; held marks are forgotten
  // and ids start at 0 again. Cell sizes below 1 leave the grid empty.
  void reset(int32_t width, int32_t height, int32_t cell_width, int32_t cell_height);

  int32_t size_x() const { return size_x_; }
  int32_t size_y() const { return size_y_; }
  int32_t cell_width() const { return cell_width_; }
  int32_t cell_height() const { return cell_height_; }
  int32_t next_mark_id() const { return next_mark_id_; }
  // No cells: never reset, or read from a record without a usable lattice.
  bool empty() const { return cells_.empty(); }

  // The nearest cell of a pixel point; (-1, -1) on an empty grid.
  NodeIndex cell_at(int32_t x, int32_t y) const;
  // The pixel point a cell stands for.
  math::Point2<int> cell_position(int32_t x, int32_t y) const;
  // The counter, 0 outside the grid.
  int32_t counter(int32_t x, int32_t y) const;

  bool is_free(int32_t x, int32_t y) const { return inside_(x, y) && cells_[x][y] == 0; }
  bool is_free(const NodeIndex& cell) const { return is_free(cell.x, cell.y); }
  // The square of cells round the cell lies wholly inside the grid and is free.
  bool is_area_free(int32_t cx, int32_t cy, int32_t radius) const;

  // Every lattice point inside the pixel rectangle or on its border, clipped to the grid.
  void occupy_rect(int32_t x, int32_t y, int32_t width, int32_t height);
  void release_rect(int32_t x, int32_t y, int32_t width, int32_t height);

  // Marks the square of cells round the point's cell; -1 (and nothing marked) when that cell is
  // outside the grid or not free.
  int32_t occupy_around(int32_t x, int32_t y, int32_t radius);
  // Unknown ids, -1 included, do nothing.
  void release_mark(int32_t id);
  // The cells a held mark raised; null for an unknown id.
  const std::list<NodeIndex>* mark_cells(int32_t id) const;
  size_t mark_count() const { return marks_.size(); }

  // The record old farm records carry (version 1; counters only up to version 0). Without
  // counters of exactly the sizes read, the grid reads as empty (sizes kept).
  void write(io::OStream& out) const;
  void read(io::IStream& in);

 private:
  bool inside_(int32_t x, int32_t y) const {
    return !cells_.empty() && x >= 0 && y >= 0 && x < size_x_ && y < size_y_;
  }
  void add_rect_(int32_t x, int32_t y, int32_t width, int32_t height, int32_t delta);

  std::vector<std::vector<int32_t>> cells_;  // [x][y]
  int32_t next_mark_id_ = 0;
  int32_t size_x_ = 0;
  int32_t size_y_ = 0;
  int32_t cell_width_ = 0;
  int32_t cell_height_ = 0;
  std::map<int32_t, std::list<NodeIndex>> marks_;
};

// The first free cell among the eight tried on each ring 0 .. greatest ring round the cell;
// `out` is left alone when there is none.
bool find_free_cell_near(const WayMap& grid, const WayMap::NodeIndex& cell, int32_t greatest_ring,
                         WayMap::NodeIndex& out);

// Up to `tries` random cells, each a column then a row drawn from the MS generator; the first
// free one is written to `out`. False, and nothing drawn on an empty grid, when none was free.
bool draw_free_cell(const WayMap& grid, int tries, WayMap::NodeIndex& out);

// A shortest path of straight and diagonal steps from start to target, both ends included;
// false and an empty list when either end is blocked or the target cannot be reached.
bool find_path(std::list<WayMap::NodeIndex>& path, const WayMap& grid, const WayMap::NodeIndex& start,
               const WayMap::NodeIndex& target);

}  // namespace quern::fern_hollow
