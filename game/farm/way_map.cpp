/*
 * Keeps a lattice of occupancy counters over the field and searches it for free cells and walkable
 * paths. Rectangles and numbered marks raise the counters of the cells they cover and lower them
 * again on release, so overlapping obstacles stack and a cell is clear only at 0. reset() must
 * build the lattice before anything can be occupied. The free functions at the end only read a
 * grid: two pick a free cell, and one finds a path by a breadth-first wave.
 */
#include "game/farm/way_map.h"

#include <algorithm>
#include <cmath>

#include "platform/include/platform/crt.h"
#include "q/io/containers.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"

namespace quern::fern_hollow {

namespace way_map_detail {

// Version 1 leaves out the cell counters, which read() still accepts from older records.
constexpr int32_t kWayMapRecordVersion = 1;

// Neighbours in ring order: left, up-left, up, up-right, right, down-right, down, down-left.
constexpr int32_t kRingDx[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
constexpr int32_t kRingDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};

void write_cell(io::OStream& out, const WayMap::NodeIndex& cell) { out << cell.x << cell.y; }

}  // namespace way_map_detail

void WayMap::reset(int32_t width, int32_t height, int32_t cell_width, int32_t cell_height) {
  // Marks still held would name cells of the old lattice.
  marks_.clear();
  next_mark_id_ = 0;
  cells_.clear();
  size_x_ = size_y_ = 0;
  cell_width_ = cell_width;
  cell_height_ = cell_height;
  // An unusable cell size leaves an empty lattice, with the old marks and counters already gone.
  if (cell_width < 1 || cell_height < 1) return;
  // Cells are lattice points, so both ends count: width 100 with cells of 20 gives 6 columns, at
  // 0, 20 and so on up to 100.
  const int32_t columns = width / cell_width + 1;
  const int32_t rows = height / cell_height + 1;
  if (columns < 1 || rows < 1) return;
  size_x_ = columns;
  size_y_ = rows;
  cells_.assign(size_x_, std::vector<int32_t>(size_y_, 0));
}

// Rounds to the nearest lattice point: with cells 20 wide, x 29 gives 1 and x 30 gives 2. The
// result is not clamped to the grid, so it can lie past the last column or row.
WayMap::NodeIndex WayMap::cell_at(int32_t x, int32_t y) const {
  if (empty()) return {-1, -1};
  return {static_cast<int32_t>(static_cast<float>(x) / static_cast<float>(cell_width_) + 0.5f),
          static_cast<int32_t>(static_cast<float>(y) / static_cast<float>(cell_height_) + 0.5f)};
}

math::Point2<int> WayMap::cell_position(int32_t x, int32_t y) const { return {x * cell_width_, y * cell_height_}; }

int32_t WayMap::counter(int32_t x, int32_t y) const { return inside_(x, y) ? cells_[x][y] : 0; }

bool WayMap::is_area_free(int32_t cx, int32_t cy, int32_t radius) const {
  if (empty()) return false;
  // The radius becomes whole cells of the larger side, rounded down: 30 over cells of 20 by 10
  // gives 1, a block of 3 by 3. A block that crosses the edge counts as not free, whereas
  // occupy_around() clips it.
  const int32_t r = radius / std::max(cell_width_, cell_height_);
  if (cx - r < 0 || cy - r < 0 || cx + r >= size_x_ || cy + r >= size_y_) return false;
  for (int32_t x = cx - r; x <= cx + r; ++x)
    for (int32_t y = cy - r; y <= cy + r; ++y)
      if (cells_[x][y] != 0) return false;
  return true;
}

void WayMap::add_rect_(int32_t x, int32_t y, int32_t width, int32_t height, int32_t delta) {
  if (empty()) return;
  // The first lattice point at or after the corner; in single precision as the layouts were made.
  int32_t x0 = static_cast<int32_t>(std::ceil(static_cast<float>(x) / static_cast<float>(cell_width_)));
  int32_t y0 = static_cast<int32_t>(std::ceil(static_cast<float>(y) / static_cast<float>(cell_height_)));
  // Rounding down here and up at the near corner keeps only points inside the rectangle, edges
  // included. With cells of 20, x 25 and width 30 cover column 2 alone; x 21 and width 10 give x0
  // 2 and x1 1, so nothing is touched.
  int32_t x1 = (x + width) / cell_width_;
  int32_t y1 = (y + height) / cell_height_;
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, size_x_ - 1);
  y1 = std::min(y1, size_y_ - 1);
  for (int32_t cx = x0; cx <= x1; ++cx)
    for (int32_t cy = y0; cy <= y1; ++cy) cells_[cx][cy] += delta;
}

void WayMap::occupy_rect(int32_t x, int32_t y, int32_t width, int32_t height) { add_rect_(x, y, width, height, 1); }

// Must repeat the numbers given to occupy_rect() on the same lattice, or the counters no longer
// balance.
void WayMap::release_rect(int32_t x, int32_t y, int32_t width, int32_t height) { add_rect_(x, y, width, height, -1); }

int32_t WayMap::occupy_around(int32_t x, int32_t y, int32_t radius) {
  if (empty()) return -1;
  const NodeIndex centre = cell_at(x, y);
  // Only the centre has to be free; neighbours already occupied are simply counted once more.
  if (!is_free(centre)) return -1;
  const int32_t r = radius / std::max(cell_width_, cell_height_);
  const int32_t x0 = std::max(centre.x - r, 0), x1 = std::min(centre.x + r, size_x_ - 1);
  const int32_t y0 = std::max(centre.y - r, 0), y1 = std::min(centre.y + r, size_y_ - 1);
  const int32_t id = next_mark_id_;
  std::list<NodeIndex>& cells = marks_[id];
  for (int32_t cx = x0; cx <= x1; ++cx) {
    for (int32_t cy = y0; cy <= y1; ++cy) {
      ++cells_[cx][cy];
      // The clipped cells are remembered so that release_mark() lowers exactly the counters raised
      // here.
      cells.push_back({cx, cy});
    }
  }
  ++next_mark_id_;
  return id;
}

void WayMap::release_mark(int32_t id) {
  auto found = marks_.find(id);
  if (found == marks_.end()) return;
  // Marks read from an old record may name cells this grid does not have.
  for (const NodeIndex& cell : found->second)
    if (inside_(cell.x, cell.y)) --cells_[cell.x][cell.y];
  // Erasing the mark makes a second release of the same id do nothing.
  marks_.erase(found);
}

const std::list<WayMap::NodeIndex>* WayMap::mark_cells(int32_t id) const {
  auto found = marks_.find(id);
  return found == marks_.end() ? nullptr : &found->second;
}

void WayMap::write(io::OStream& out) const {
  // read() depends on this field order. The counters themselves are not written.
  out << way_map_detail::kWayMapRecordVersion << next_mark_id_ << cell_width_ << cell_height_ << size_x_ << size_y_;
  io::detail::write_count(out, marks_.size());
  for (const auto& [id, cells] : marks_) {
    out << id;
    io::detail::write_count(out, cells.size());
    for (const NodeIndex& cell : cells) way_map_detail::write_cell(out, cell);
  }
}

void WayMap::read(io::IStream& in) {
  int32_t version = 0;
  in >> version;
  std::vector<std::vector<int32_t>> counters;
  // Old records hold the counters ahead of the other fields, so they must be consumed first.
  if (version <= 0) io::read_vector(in, counters);
  in >> next_mark_id_ >> cell_width_ >> cell_height_ >> size_x_ >> size_y_;
  marks_.clear();
  const uint32_t mark_count = io::detail::read_count(in, false);
  for (uint32_t i = 0; i < mark_count && !io::detail::failed(in); ++i) {
    int32_t id = 0;
    in >> id;
    std::list<NodeIndex> cells;
    const uint32_t cell_count = io::detail::read_count(in, true);
    for (uint32_t c = 0; c < cell_count && !io::detail::failed(in); ++c) {
      NodeIndex cell;
      in >> cell.x >> cell.y;
      cells.push_back(cell);
    }
    // A mark cut short by a failed stream is dropped rather than stored with part of its cells.
    if (io::detail::failed(in)) break;
    marks_[id] = std::move(cells);
  }
  // Only counters of exactly the stated shape make a usable lattice.
  bool shaped = size_x_ > 0 && size_y_ > 0 && counters.size() == static_cast<size_t>(size_x_);
  for (const std::vector<int32_t>& column : counters)
    shaped = shaped && column.size() == static_cast<size_t>(size_y_);
  if (shaped)
    cells_ = std::move(counters);
  else
    cells_.clear();
}

bool draw_free_cell(const WayMap& grid, int tries, WayMap::NodeIndex& out) {
  // Also keeps the remainders below from dividing by zero.
  if (grid.size_x() <= 0 || grid.size_y() <= 0) return false;
  for (int attempt = 0; attempt < tries; ++attempt) {
    WayMap::NodeIndex cell;
    cell.x = platform::crt::rand() % grid.size_x();
    cell.y = platform::crt::rand() % grid.size_y();
    if (!grid.is_free(cell)) continue;
    out = cell;
    return true;
  }
  // Failure means only that every try hit an occupied cell, not that the grid is full; out is left
  // untouched.
  return false;
}

bool find_free_cell_near(const WayMap& grid, const WayMap::NodeIndex& cell, int32_t greatest_ring,
                         WayMap::NodeIndex& out) {
  for (int32_t i = 0; i <= greatest_ring; ++i) {
    // Ring 0 is the cell itself. Further rings are probed only at their four side midpoints and
    // four corners, so at distance 2 the cell at (x + 1, y + 2) is never tried. Sides come before
    // corners, with y + i first.
    const WayMap::NodeIndex tried[8] = {{cell.x, cell.y + i},     {cell.x - i, cell.y},     {cell.x + i, cell.y},
                                        {cell.x, cell.y - i},     {cell.x - i, cell.y + i}, {cell.x + i, cell.y + i},
                                        {cell.x - i, cell.y - i}, {cell.x + i, cell.y - i}};
    for (const WayMap::NodeIndex& candidate : tried) {
      if (grid.is_free(candidate)) {
        out = candidate;
        return true;
      }
    }
  }
  return false;
}

// Returns a path with the fewest steps, both ends included; a diagonal step costs the same as a
// straight one. When start equals target the path is that one cell. On failure the path is empty.
bool find_path(std::list<WayMap::NodeIndex>& path, const WayMap& grid, const WayMap::NodeIndex& start,
               const WayMap::NodeIndex& target) {
  path.clear();
  if (!grid.is_free(start) || !grid.is_free(target)) return false;
  const int32_t size_x = grid.size_x();
  const int32_t size_y = grid.size_y();
  // Breadth-first levels, 0 for a cell the wave never reached; indexed x * size_y + y.
  std::vector<int32_t> distance(static_cast<size_t>(size_x) * size_y, 0);
  auto at = [&](int32_t x, int32_t y) -> int32_t& { return distance[static_cast<size_t>(x) * size_y + y]; };

  // Expanding the frontier level by level in order is the same as one queue of cells.
  std::vector<WayMap::NodeIndex> wave;
  wave.reserve(distance.size());
  // The start has level 1 because 0 stands for unreached.
  at(start.x, start.y) = 1;
  wave.push_back(start);
  for (size_t next = 0; next < wave.size(); ++next) {
    const WayMap::NodeIndex cell = wave[next];
    const int32_t level = at(cell.x, cell.y) + 1;
    for (int k = 0; k < 8; ++k) {
      const int32_t nx = cell.x + way_map_detail::kRingDx[k];
      const int32_t ny = cell.y + way_map_detail::kRingDy[k];
      // Only the neighbour itself is tested, so a diagonal step may pass between two occupied
      // cells.
      if (!grid.is_free(nx, ny)) continue;
      int32_t& d = at(nx, ny);
      // The first level to reach a cell is its shortest, and skipping it afterwards puts each cell
      // in the wave at most once, within the reserved size.
      if (d != 0) continue;
      d = level;
      wave.push_back({nx, ny});
    }
  }

  WayMap::NodeIndex current = target;
  // Walks back from the target, one level lower at each step: a target at level 4 gives a path of
  // 4 cells. Among equal neighbours the first in ring order wins.
  int32_t k = at(target.x, target.y);
  for (;;) {
    path.push_front(current);
    if (current == start) return true;
    bool stepped = false;
    for (int n = 0; n < 8 && !stepped; ++n) {
      const int32_t nx = current.x + way_map_detail::kRingDx[n];
      const int32_t ny = current.y + way_map_detail::kRingDy[n];
      if (nx < 0 || ny < 0 || nx >= size_x || ny >= size_y) continue;
      if (at(nx, ny) != k - 1) continue;
      current = {nx, ny};
      --k;
      stepped = true;
    }
    // An unreached target has level 0, and no cell holds -1, so the walk stops at once.
    if (!stepped) {
      path.clear();
      return false;
    }
  }
}

}  // namespace quern::fern_hollow
