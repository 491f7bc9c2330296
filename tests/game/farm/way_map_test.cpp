// The walk grid: which lattice points a rectangle covers (clipping and the column-0 quirk
// included), point marks and their counters, the free-cell rings, the breadth-first paths with
// their fixed tie order, the empty grid, and the old grid record old farms carry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <list>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/farm/way_map.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "quern/io/stream_bytes.h"

namespace {

namespace fh = quern::fern_hollow;
using GridCell = fh::WayMap::NodeIndex;
using CellSet = std::set<std::pair<int, int>>;
using CellPath = std::vector<std::pair<int, int>>;
using stream_bytes::Bytes;

// The farm's field: 33 by 41 cells of 25 by 15 pixels.
fh::WayMap field_grid() {
  fh::WayMap grid;
  // The lattice has a point on both borders, so each size is one more than the quotient: 800 / 25
  // + 1 = 33 columns and 600 / 15 + 1 = 41 rows.
  grid.reset(800, 600, 25, 15);
  return grid;
}

// An empty 3 by 3 grid.
fh::WayMap small_grid(int columns = 3, int rows = 3) {
  fh::WayMap grid;
  // reset() takes pixel extents, and n columns span only n - 1 cell widths: 3 by 3 needs 50 by 30
  // pixels.
  grid.reset((columns - 1) * 25, (rows - 1) * 15, 25, 15);
  return grid;
}

// Blocks one cell through a rectangle of no size on its lattice point.
void block_cell(fh::WayMap& grid, int x, int y) { grid.occupy_rect(x * 25, y * 15, 0, 0); }

// Every cell whose counter is not 0, with the counters' sum.
CellSet held_cells(const fh::WayMap& grid, int* sum = nullptr) {
  // The set shows which cells are held but not how often, so the optional sum is what reveals a
  // cell counted twice. The test against 0 also catches negative counters, which block just as
  // positive ones do.
  CellSet cells;
  if (sum) *sum = 0;
  for (int x = 0; x < grid.size_x(); ++x) {
    for (int y = 0; y < grid.size_y(); ++y) {
      if (grid.counter(x, y) != 0) cells.insert({x, y});
      if (sum) *sum += grid.counter(x, y);
    }
  }
  return cells;
}

// Keeps the list's order, unlike held_cells(), because the order of mark cells and path steps is
// part of what the tests fix.
CellPath cells_of(const std::list<GridCell>& cells) {
  CellPath path;
  for (const GridCell& c : cells) path.push_back({c.x, c.y});
  return path;
}

TEST(WayMapTest, TheFieldIsALatticeOfPointsAndPixelsRoundToTheNearestOne) {
  const fh::WayMap grid = field_grid();
  EXPECT_EQ(grid.size_x(), 33);
  EXPECT_EQ(grid.size_y(), 41);
  EXPECT_EQ(held_cells(grid), CellSet{});

  struct Case {
    int px, py, x, y;
  };
  // The expected values fit adding half a cell and then dividing with truncation toward zero: (37
  // + 12) / 25 = 1, (38 + 12) / 25 = 2. Left of the field the truncation shows: -20 gives -8 / 25
  // = 0, although -1 would be nearer, and -38 gives -26 / 25 = -1. So a pixel slightly outside
  // still lands in column 0, and one far outside gives an index that is_free() refuses.
  const Case cases[] = {{37, 22, 1, 1}, {38, 23, 2, 2}, {0, 0, 0, 0}, {-20, -7, 0, 0}, {-38, 0, -1, 0}, {800, 600, 32, 40}};
  for (const Case& c : cases) {
    const GridCell cell = grid.cell_at(c.px, c.py);
    EXPECT_EQ(std::make_pair(cell.x, cell.y), std::make_pair(c.x, c.y)) << c.px << "," << c.py;
  }
  EXPECT_EQ(grid.cell_position(2, 3), (quern::math::Point2<int>(50, 45)));
  // The sizes themselves, 33 and 41, are the first indices outside the grid; (32, 40) is the last
  // cell.
  EXPECT_FALSE(grid.is_free(-1, 0));
  EXPECT_FALSE(grid.is_free(33, 0));
  EXPECT_FALSE(grid.is_free(0, 41));
  EXPECT_TRUE(grid.is_free(32, 40));
}

TEST(WayMapTest, ARectangleCoversTheLatticePointsInsideItOrOnItsBorderClippedToTheField) {
  struct Case {
    const char* what;
    int x, y, width, height;
    CellSet covered;
  };
  // A cell is covered when its point lies within the closed rectangle. From 1 to 25 and 1 to 15
  // only the point (25, 15) fits; from 26 to 46 there is no multiple of 25. In the quirk cases the
  // right edge -40 + 20 = -20 divides to column 0, so that column is held though the rectangle
  // ends left of it, while -60 + 20 = -40 divides to -1 and covers nothing.
  const Case cases[] = {
      {"one cell's frame", 0, 0, 25, 15, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
      {"inside the frame", 1, 1, 24, 14, {{1, 1}}},
      {"a point of no size", 50, 30, 0, 0, {{2, 2}}},
      {"between points", 26, 16, 20, 10, {}},
      {"reaching past the field", 790, 590, 100, 100, {{32, 40}}},
      {"left edge past the last column", 830, 0, 50, 15, {}},
      {"top edge past the last row", 0, 610, 25, 15, {}},
      // The last column is found by integer division, which rounds toward zero.
      {"right edge just left of the field", -40, 30, 20, 15, {{0, 2}, {0, 3}}},
      {"bottom edge just above the field", 50, -20, 0, 10, {{2, 0}}},
      {"left of the field altogether", -60, 0, 20, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fh::WayMap grid = field_grid();
    grid.occupy_rect(c.x, c.y, c.width, c.height);
    int sum = 0;
    EXPECT_EQ(held_cells(grid, &sum), c.covered);
    // A sum equal to the number of covered cells means that each was raised exactly once. The
    // release below must clip in the same way as the occupation, or counters would stay behind.
    EXPECT_EQ(sum, static_cast<int>(c.covered.size()));
    grid.release_rect(c.x, c.y, c.width, c.height);
    EXPECT_EQ(held_cells(grid), CellSet{});
  }
}

TEST(WayMapTest, CountersCountEveryOccupationAndAnyValueButZeroBlocks) {
  fh::WayMap grid = field_grid();
  // The two rectangles cover columns and rows 0 to 1 and 1 to 2, so they share only the cell (1,
  // 1). Releasing the first must leave that cell held by the second, which a plain occupied flag
  // could not express.
  grid.occupy_rect(0, 0, 25, 15);
  grid.occupy_rect(25, 15, 25, 15);
  EXPECT_EQ(grid.counter(1, 1), 2);
  grid.release_rect(0, 0, 25, 15);
  EXPECT_EQ(grid.counter(1, 1), 1);
  EXPECT_FALSE(grid.is_free(1, 1));
  EXPECT_TRUE(grid.is_free(0, 0));

  // A release without its occupation leaves a negative counter, which blocks as well.
  grid.release_rect(0, 0, 0, 0);
  EXPECT_EQ(grid.counter(0, 0), -1);
  EXPECT_FALSE(grid.is_free(0, 0));
}

TEST(WayMapTest, PointMarksCoverASquareColumnByColumnAndAreReleasedById) {
  fh::WayMap grid = field_grid();
  // Radius 30 over cells of 25 by 15: one cell each way.
  const int inner = grid.occupy_around(250, 150, 30);
  EXPECT_EQ(inner, 0);
  ASSERT_NE(grid.mark_cells(inner), nullptr);
  // The centre is 250 / 25 = 10, 150 / 15 = 10. The reach is the radius divided by the larger cell
  // side, 30 / 25 = 1, and it serves both directions; dividing by the height would give 2 rows.
  EXPECT_EQ(cells_of(*grid.mark_cells(inner)),
            (CellPath{{9, 9}, {9, 10}, {9, 11}, {10, 9}, {10, 10}, {10, 11}, {11, 9}, {11, 10}, {11, 11}}));

  // At the border the square is clipped.
  const int corner = grid.occupy_around(0, 0, 30);
  EXPECT_EQ(corner, 1);
  EXPECT_EQ(cells_of(*grid.mark_cells(corner)), (CellPath{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));

  // An occupied centre, or one outside the field, marks nothing and uses no id.
  int before = 0;
  // A snapshot of cells and sum, taken before the refused calls, so that a counter raised on an
  // already held cell would be noticed too.
  const CellSet held = held_cells(grid, &before);
  // The centre (10, 10) is held by the first mark; the next two centres fall at column -4 and row
  // 47, both outside the field.
  EXPECT_EQ(grid.occupy_around(250, 150, 30), -1);
  EXPECT_EQ(grid.occupy_around(-100, 0, 30), -1);
  EXPECT_EQ(grid.occupy_around(0, 700, 0), -1);
  int after = 0;
  EXPECT_EQ(held_cells(grid, &after), held);
  EXPECT_EQ(after, before);

  // A radius below the larger cell side marks the centre alone; a neighbour of a held cell is
  // fine as long as the centre is free.
  const int single = grid.occupy_around(300, 150, 24);
  // Id 2 follows directly on 1, so the three refused calls used up no number.
  EXPECT_EQ(single, 2);
  EXPECT_EQ(cells_of(*grid.mark_cells(single)), (CellPath{{12, 10}}));
  // The centre (13, 10) is free and the reach is 25 / 25 = 1, so the square takes in (12, 10),
  // which the previous mark holds already. Only the centre has to be free; the other cells may be
  // shared.
  const int overlapping = grid.occupy_around(325, 150, 25);
  EXPECT_EQ(overlapping, 3);
  EXPECT_EQ(grid.counter(12, 10), 2);

  grid.release_mark(single);
  EXPECT_EQ(grid.counter(12, 10), 1);
  EXPECT_FALSE(grid.is_free(12, 10));
  // A repeated, negative or unknown id must do nothing. If the second release lowered the counter
  // again, (12, 10) would become free while the overlapping mark still covers it.
  grid.release_mark(single);
  grid.release_mark(-1);
  grid.release_mark(42);
  EXPECT_EQ(grid.counter(12, 10), 1);
  for (int id : {inner, corner, overlapping}) grid.release_mark(id);
  EXPECT_EQ(held_cells(grid), CellSet{});
  EXPECT_EQ(grid.mark_count(), 0u);
  // Numbering goes on at 4 although no mark is left, so a stale id cannot name a later mark as
  // long as the grid is not reset.
  EXPECT_EQ(grid.occupy_around(250, 150, 30), 4);
}

TEST(WayMapTest, AResetForgetsTheMarksItsOldLatticeHeld) {
  fh::WayMap grid = field_grid();
  const int id = grid.occupy_around(100, 90, 30);
  grid.occupy_around(400, 300, 30);
  grid.reset(400, 300, 25, 15);
  EXPECT_EQ(grid.size_x(), 17);
  EXPECT_EQ(grid.mark_count(), 0u);
  // The old id no longer lowers the new lattice's counters.
  grid.release_mark(id);
  // If the old mark had survived the reset, releasing it would have pushed the fresh counters
  // around (4, 6) down to -1, and those cells would be blocked.
  EXPECT_EQ(held_cells(grid), CellSet{});
  // A reset starts the ids again at 0, the number the forgotten mark had. Ids from before a reset
  // must therefore be dropped by their holder, since they may name a new mark afterwards.
  EXPECT_EQ(grid.occupy_around(100, 90, 0), 0);
}

TEST(WayMapTest, AnAreaIsFreeOnlyWhenItsWholeSquareLiesInsideTheGridAndIsFree) {
  fh::WayMap grid = small_grid();
  // Radius 25 reaches one cell each way, which is the whole 3 by 3 grid; radius 24 reaches none
  // and looks at the cell alone.
  EXPECT_TRUE(grid.is_area_free(1, 1, 25));
  EXPECT_TRUE(grid.is_area_free(0, 0, 24));
  // All inside cells are free, but the square leaves the grid.
  EXPECT_FALSE(grid.is_area_free(0, 1, 25));
  // The square would need row 3, which does not exist. occupy_around() clips such a square,
  // whereas is_area_free() refuses it.
  EXPECT_FALSE(grid.is_area_free(1, 2, 25));
  EXPECT_FALSE(grid.is_area_free(3, 1, 0));
  block_cell(grid, 2, 2);
  EXPECT_FALSE(grid.is_area_free(1, 1, 25));
  EXPECT_TRUE(grid.is_area_free(1, 1, 0));
}

TEST(WayMapTest, AFreeCellIsSoughtAmongEightCellsOfEachRingInTheirOrder) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> open;  // everything else of the 9 by 9 grid is blocked
    int ring;
    bool found;
    std::pair<int, int> cell;
  };
  // A ring r offers the four cells straight away at distance r and then the four at its corners.
  // From (4, 4), ring 2 includes (4, 6) and (2, 4), but (5, 6) and (2, 3) lie between those
  // directions and are passed over even when they are the only open cells.
  const Case cases[] = {
      {"ring 0 is the cell itself", {{4, 4}}, 0, true, {4, 4}},
      {"ring 0 tries nothing else", {{4, 5}}, 0, false, {}},
      {"below comes first", {{3, 3}, {4, 5}, {5, 4}}, 1, true, {4, 5}},
      {"then left", {{3, 3}, {3, 4}, {5, 4}}, 1, true, {3, 4}},
      {"then the diagonals, left-down first", {{5, 3}, {3, 5}}, 1, true, {3, 5}},
      {"up-right last", {{5, 3}}, 1, true, {5, 3}},
      {"the next ring's first", {{4, 6}, {2, 4}}, 2, true, {4, 6}},
      {"only eight cells of a ring are tried", {{5, 6}, {2, 3}}, 2, false, {}},
      {"beyond the greatest ring", {{4, 7}}, 2, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fh::WayMap grid = small_grid(9, 9);
    // Raises all 81 counters to 1, as 200 / 25 and 120 / 15 are both 8. Each release below then
    // brings one open cell back to exactly 0.
    grid.occupy_rect(0, 0, 200, 120);
    for (const auto& [x, y] : c.open) grid.release_rect(x * 25, y * 15, 0, 0);
    // The odd start value shows that a failed search leaves the output untouched.
    GridCell out{-7, -7};
    EXPECT_EQ(fh::find_free_cell_near(grid, {4, 4}, c.ring, out), c.found);
    const std::pair<int, int> expected = c.found ? c.cell : std::make_pair(-7, -7);
    EXPECT_EQ(std::make_pair(out.x, out.y), expected);
  }
  // Rings leaving the grid just find nothing there.
  fh::WayMap grid = small_grid();
  block_cell(grid, 0, 0);
  GridCell out;
  EXPECT_TRUE(fh::find_free_cell_near(grid, {0, 0}, 1, out));
  EXPECT_EQ(std::make_pair(out.x, out.y), std::make_pair(0, 1));
}

TEST(WayMapTest, PathsAreShortestAndTiesGoToTheReadBacksRingOrder) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> blocked;
    GridCell start, target;
    bool found;
    CellPath path;
  };
  // Ties are settled while reading back from the target. For (2, 1) both (1, 1) and (1, 0) are one
  // step from the start, and the left neighbour comes before the diagonal one. A diagonal step
  // needs only its end cell to be free, so it may pass between two blocked cells. A path includes
  // both its ends, so a cell to itself gives one entry.
  const Case cases[] = {
      {"corner to corner", {}, {2, 2}, {0, 0}, true, {{2, 2}, {1, 1}, {0, 0}}},
      {"the left neighbour of the target wins", {}, {0, 0}, {2, 1}, true, {{0, 0}, {1, 1}, {2, 1}}},
      {"a cell to itself", {}, {1, 1}, {1, 1}, true, {{1, 1}}},
      {"diagonally between two blocked cells", {{1, 0}, {0, 1}}, {0, 0}, {1, 1}, true, {{0, 0}, {1, 1}}},
      {"round a wall", {{1, 0}, {1, 1}}, {0, 0}, {2, 0}, true, {{0, 0}, {0, 1}, {1, 2}, {2, 1}, {2, 0}}},
      {"occupied start", {{0, 0}}, {0, 0}, {2, 2}, false, {}},
      {"occupied target", {{2, 2}}, {0, 0}, {2, 2}, false, {}},
      {"walled-off target", {{1, 0}, {1, 1}, {0, 1}}, {2, 2}, {0, 0}, false, {}},
      {"target outside", {}, {0, 0}, {3, 0}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fh::WayMap grid = small_grid();
    for (const auto& [x, y] : c.blocked) block_cell(grid, x, y);
    // The list starts with a foreign cell, so the comparison fails unless find_path() clears old
    // content, also when it finds no path.
    std::list<GridCell> path{{9, 9}};
    EXPECT_EQ(fh::find_path(path, grid, c.start, c.target), c.found);
    EXPECT_EQ(cells_of(path), c.path);
  }
}

TEST(WayMapTest, APathAcrossTheFieldTakesTheFewestStepsBetweenFreeCells) {
  fh::WayMap grid = field_grid();
  // A wall down column 16 with one gap at the bottom row.
  grid.occupy_rect(400, 0, 0, 585);
  std::list<GridCell> path;
  // The wall holds rows 0 to 585 / 15 = 39 of column 16, leaving row 40. The 6 columns on either
  // side of it are covered by diagonal steps within the 40 rows, so the detour costs 80 steps, or
  // 81 cells with the start.
  ASSERT_TRUE(fh::find_path(path, grid, {10, 0}, {22, 0}));
  // Down to the gap at (16, 40) and up again: 40 steps each way at best.
  EXPECT_EQ(path.size(), 81u);
  EXPECT_EQ(path.front(), (GridCell{10, 0}));
  EXPECT_EQ(path.back(), (GridCell{22, 0}));
  GridCell previous = path.front();
  // Checks that the path is walkable without fixing which of the many equally short ones is taken.
  // The first round compares the start with itself.
  for (const GridCell& cell : path) {
    EXPECT_TRUE(grid.is_free(cell));
    EXPECT_LE(std::abs(cell.x - previous.x), 1);
    EXPECT_LE(std::abs(cell.y - previous.y), 1);
    previous = cell;
  }
}

TEST(WayMapTest, AnEmptyGridAnswersFalseOrMinusOneAndChangesNothing) {
  fh::WayMap never_reset;
  fh::WayMap no_cell_size;
  no_cell_size.reset(800, 600, 0, 15);
  // A grid that was never reset and one given a cell width of 0 must behave alike. The width is a
  // divisor when pixels are turned into cells, so such a reset leaves the grid empty.
  for (fh::WayMap* grid : {&never_reset, &no_cell_size}) {
    EXPECT_TRUE(grid->empty());
    grid->occupy_rect(0, 0, 100, 100);
    grid->release_rect(0, 0, 100, 100);
    EXPECT_EQ(grid->occupy_around(0, 0, 30), -1);
    grid->release_mark(0);
    EXPECT_FALSE(grid->is_free(0, 0));
    EXPECT_FALSE(grid->is_area_free(0, 0, 0));
    EXPECT_EQ(grid->cell_at(10, 10), (GridCell{-1, -1}));
    GridCell out{5, 5};
    EXPECT_FALSE(fh::find_free_cell_near(*grid, {0, 0}, 3, out));
    EXPECT_EQ(out, (GridCell{5, 5}));
    std::list<GridCell> path;
    EXPECT_FALSE(fh::find_path(path, *grid, {0, 0}, {0, 0}));
    EXPECT_TRUE(path.empty());
  }
}

// Old grid records: version, counters (version 0 or below), mark id, cell sizes, grid sizes,
// then the marks.
Bytes marks_of_old_record() { return Bytes().u32(1).u32(3).u32(1).u32(1).u32(0); }

TEST(WayMapTest, OldGridRecordsReadWithOrWithoutTheirCounters) {
  // The counters come column by column, each with its own length: column 0 holds 1, 0 and column 1
  // holds 2, 0. Next come the mark id 4, the cell sizes and the grid sizes, then one mark with id
  // 3 and the single cell (1, 0).
  const Bytes with_counters = Bytes()
                                  .u32(0)
                                  .u32(2)
                                  .u32(2).u32(1).u32(0)
                                  .u32(2).u32(2).u32(0)
                                  .u32(4).u32(25).u32(15).u32(2).u32(2)
                                  .append(marks_of_old_record())
                                  .u32(0xC0FFEE);
  const Bytes without_counters =
      Bytes().u32(1).u32(4).u32(25).u32(15).u32(2).u32(2).append(marks_of_old_record()).u32(0xC0FFEE);
  // A counter list of the wrong shape cannot index the grid it names.
  const Bytes misshapen = Bytes()
                              .u32(0xFFFFFFFF)
                              .u32(1)
                              .u32(2).u32(1).u32(0)
                              .u32(4).u32(25).u32(15).u32(2).u32(2)
                              .append(marks_of_old_record())
                              .u32(0xC0FFEE);
  struct Case {
    const char* what;
    const Bytes& bytes;
    bool lattice;
  };
  // Version 0xFFFFFFFF reads as -1, so counters are expected there, but that record lists one
  // column while its sizes say two. Such counters are dropped and the rest of the record is still
  // taken over.
  for (const Case& c : {Case{"version 0", with_counters, true}, Case{"version 1", without_counters, false},
                        Case{"version -1 misshapen", misshapen, false}}) {
    SCOPED_TRACE(c.what);
    std::stringbuf source(c.bytes.str(), std::ios::in | std::ios::binary);
    quern::io::IStream in(&source);
    fh::WayMap grid = field_grid();
    grid.occupy_around(0, 0, 0);
    grid.read(in);
    // The value behind the record arrives intact only if read() consumed exactly the record's
    // bytes, including a counter list it then discards.
    uint32_t sentinel = 0;
    in >> sentinel;
    EXPECT_EQ(in.state(), 0);
    EXPECT_EQ(sentinel, 0xC0FFEEu);
    EXPECT_EQ(grid.size_x(), 2);
    EXPECT_EQ(grid.size_y(), 2);
    EXPECT_EQ(grid.next_mark_id(), 4);
    EXPECT_EQ(grid.cell_width(), 25);
    EXPECT_EQ(grid.cell_height(), 15);
    EXPECT_EQ(grid.mark_count(), 1u);
    ASSERT_NE(grid.mark_cells(3), nullptr);
    EXPECT_EQ(cells_of(*grid.mark_cells(3)), (CellPath{{1, 0}}));
    if (!c.lattice) {
      // empty() follows the counters, not the sizes, which are 2 by 2 here. Releasing a mark must
      // then drop the mark without touching counters that are not there.
      EXPECT_TRUE(grid.empty());
      EXPECT_FALSE(grid.is_free(0, 0));
      grid.release_mark(3);
      EXPECT_EQ(grid.mark_count(), 0u);
      continue;
    }
    EXPECT_EQ(grid.counter(0, 0), 1);
    EXPECT_EQ(grid.counter(1, 0), 2);
    EXPECT_EQ(grid.counter(0, 1), 0);
    grid.release_mark(3);
    EXPECT_EQ(grid.counter(1, 0), 1);
  }

  // The writer gives version 1.
  fh::WayMap grid;
  std::stringbuf source(without_counters.str(), std::ios::in | std::ios::binary);
  quern::io::IStream in(&source);
  grid.read(in);
  std::stringbuf sink(std::ios::out | std::ios::binary);
  quern::io::OStream out(&sink);
  grid.write(out);
  // The fixture ends with the sentinel, which write() does not produce, so it is added before
  // comparing.
  EXPECT_EQ(sink.str() + Bytes().u32(0xC0FFEE).str(), without_counters.str());
}

}  // namespace
