// One path search across the largest farm: the 800x600 field of 33x41 cells with the walls,
// storages, well, fences and ridges of a full location, from the bottom-left corner to the far
// side. Ours is the walk grid's search (the whole breadth-first wave, then the read-back in ring
// order); the peer is a plain queue-and-parents breadth-first search over the same cells that
// stops at the target. Both must find paths of the same length before a ratio is reported.
// Target: well under 0.1 ms per query on one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <vector>

#include "game/farm/way_map.h"
#include "ratio_table.h"

namespace {

namespace fh = quern::fern_hollow;
using GridCell = fh::WayMap::NodeIndex;

struct Rect {
  int x, y, width, height;
};

// A full location's layout in field pixels.
const Rect kWalls[] = {
    {0, 0, 800, 75},      // house and fence along the top
    {0, 75, 140, 160},    // shed on the left
    {760, 75, 40, 300},   // hedge on the right
    {600, 100, 60, 45},   // product storage boxes
    {670, 100, 60, 45},
    {600, 160, 60, 45},
    {670, 160, 60, 45},
    {180, 90, 60, 60},    // water barrels
    {250, 90, 60, 60},
    {400, 95, 70, 60},    // well
    {480, 120, 30, 40},   // pail
    {140, 330, 420, 10},  // fence with a gap on the right
    {620, 330, 180, 10},
    {300, 450, 500, 10},  // lower fence with a gap on the left
};

fh::WayMap full_location() {
  fh::WayMap grid;
  grid.reset(800, 600, 25, 15);
  for (const Rect& r : kWalls) grid.occupy_rect(r.x, r.y, r.width, r.height);
  // Twelve ridges of 50 by 50 in three rows.
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column) grid.occupy_rect(170 + column * 100, 170 + row * 52, 50, 50);
  return grid;
}

const GridCell kStart{1, 40};
const GridCell kTarget{29, 14};

// The textbook search: a queue of cell numbers, parents, stop at the target.
class PlainSearch {
 public:
  explicit PlainSearch(const fh::WayMap& grid) : grid_(grid), parent_(grid.size_x() * grid.size_y()) {}

  // The number of cells of the path, 0 when there is none.
  size_t path_length(const GridCell& start, const GridCell& target) {
    const int sx = grid_.size_x(), sy = grid_.size_y();
    std::fill(parent_.begin(), parent_.end(), -1);
    queue_.clear();
    const int from = start.x * sy + start.y, to = target.x * sy + target.y;
    parent_[from] = from;
    queue_.push_back(from);
    for (size_t head = 0; head < queue_.size(); ++head) {
      const int c = queue_[head];
      if (c == to) break;
      const int x = c / sy, y = c % sy;
      for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= sx || ny >= sy || !grid_.is_free(nx, ny)) continue;
          const int n = nx * sy + ny;
          if (parent_[n] >= 0) continue;
          parent_[n] = c;
          queue_.push_back(n);
        }
      }
    }
    if (parent_[to] < 0) return 0;
    path_.clear();
    for (int c = to; c != from; c = parent_[c]) path_.push_back(c);
    path_.push_back(from);
    return path_.size();
  }

 private:
  const fh::WayMap& grid_;
  std::vector<int> parent_;
  std::vector<int> queue_;
  std::vector<int> path_;
};

// Both searches find a path, of the same length.
bool searches_agree(benchmark::State& state, const fh::WayMap& grid) {
  std::list<GridCell> path;
  const bool found = fh::find_path(path, grid, kStart, kTarget);
  PlainSearch plain(grid);
  if (!found || path.size() != plain.path_length(kStart, kTarget)) {
    state.SkipWithError("the searches differ");
    return false;
  }
  state.counters["steps"] = static_cast<double>(path.size() - 1);
  return true;
}

void path_ours(benchmark::State& state) {
  const fh::WayMap grid = full_location();
  if (!searches_agree(state, grid)) return;
  std::list<GridCell> path;
  for (auto _ : state) {
    fh::find_path(path, grid, kStart, kTarget);
    benchmark::DoNotOptimize(path);
  }
}

void path_bfs(benchmark::State& state) {
  const fh::WayMap grid = full_location();
  if (!searches_agree(state, grid)) return;
  PlainSearch plain(grid);
  for (auto _ : state) benchmark::DoNotOptimize(plain.path_length(kStart, kTarget));
}

}  // namespace

BENCHMARK(path_ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(path_bfs)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return bench::run_with_ratio_table(argc, argv); }
