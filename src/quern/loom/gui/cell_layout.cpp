/*
 * Places controls and spots in the cells of a table read from XML. The constructor builds the
 * grid, lets neighbouring cells share their edge coordinates and merges adjacent cells of one name
 * into blocks. Contents are then attached by block name, and apply sizes rows and columns, widens
 * blocks that are too small and positions the contents. Because edges are shared integers, moving
 * one moves every cell that lies on it. Attaching makes an earlier layout stale, and the
 * destructor applies a layout that is still outstanding.
 */
#include "src/quern/loom/gui/cell_layout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <vector>

#include "framework/media/graphics.h"
#include "platform/text.h"
#include "src/quern/loom/gui/control.h"
#include "src/quern/loom/gui/spot.h"
#include "src/quern/loom/xml_node_reader.h"

namespace quern::loom {

// CellLayout::Grid has external linkage, so the types it holds need it too (GCC warns when a batch
// includes this file); the namespace keeps their names apart from other files'.
namespace cell_layout_detail {

using Edge = std::shared_ptr<int>;

// Alignment is 0 for left or top, 1 for centred, 2 for right or bottom. A row's style is the
// starting point for the styles of its cells.
struct Style {
  int h_align = 0;
  int v_align = 0;
  int padding_left = 0;
  int padding_right = 0;
  int padding_top = 0;
  int padding_bottom = 0;
};

// One table position. The span pointers and master first point at the cell itself, so a cell must
// not be copied: the copy would still refer to the original. Grid::rows keeps the cells alive for
// all these plain pointers.
struct Cell {
  std::string name;
  int h_align = 0, v_align = 0;
  int padding_left = 0, padding_right = 0, padding_top = 0, padding_bottom = 0;
  Edge left, top, right, bottom;
  // At most one of control and spot is set, since attach writes both and passes null for one.
  // Neither is owned.
  Control* control = nullptr;
  BasicSpot* spot = nullptr;
  Cell* left_cell = nullptr;
  Cell* upper_cell = nullptr;
  Cell* right_cell = nullptr;
  Cell* lower_cell = nullptr;
  Cell* span_first_column = this;
  Cell* span_last_column = this;
  Cell* span_first_row = this;
  Cell* span_last_row = this;
  // The top left cell of the block this cell belongs to. Only a master carries content, because
  // names are looked up to masters.
  Cell* master = this;
  int column_span = 1;
  int row_span = 1;

  // False only for the master of a block several columns wide. The other cells of a block keep
  // pointing at themselves, so their paddings still count towards their own column.
  bool own_columns() const { return span_first_column == this && span_last_column == this; }
  bool own_rows() const { return span_first_row == this && span_last_row == this; }

  void set_style(const Style& s) {
    h_align = s.h_align;
    v_align = s.v_align;
    padding_left = s.padding_left;
    padding_right = s.padding_right;
    padding_top = s.padding_top;
    padding_bottom = s.padding_bottom;
  }

  math::Dimensions2<int> content() const {
    if (control) return control->dimensions();
    if (spot) return spot->dimensions();
    return {0, 0};
  }
};

}  // namespace cell_layout_detail

namespace {

using cell_layout_detail::Cell;
using cell_layout_detail::Edge;
using cell_layout_detail::Style;

using CellPtr = std::shared_ptr<Cell>;
using Row = std::vector<CellPtr>;

Edge new_edge(int value) { return std::make_shared<int>(value); }

// Each keyword sets only its own axis; other words change nothing.
void read_align(const std::wstring& word, Style& s) {
  if (word == L"left") s.h_align = 0;
  else if (word == L"top") s.v_align = 0;
  else if (word == L"right") s.h_align = 2;
  else if (word == L"bottom") s.v_align = 2;
  else if (word == L"hcenter") s.h_align = 1;
  else if (word == L"vcenter") s.v_align = 1;
  else if (word == L"center") s.h_align = s.v_align = 1;
}

// Attributes that are missing leave the value already in s, which is how a cell inherits from its
// row. With padding 4 on the row and padding_left 10 on the cell, the cell gets 10 on the left and
// 4 elsewhere.
void read_style(const xml::Node& node, Style& s) {
  if (const xml::Attribute* a = node.find_attribute("align")) read_align(a->value(), s);
  if (const xml::Attribute* a = node.find_attribute("padding_left")) s.padding_left = a->as_int();
  if (const xml::Attribute* a = node.find_attribute("padding_right")) s.padding_right = a->as_int();
  if (const xml::Attribute* a = node.find_attribute("padding_top")) s.padding_top = a->as_int();
  if (const xml::Attribute* a = node.find_attribute("padding_bottom")) s.padding_bottom = a->as_int();
  // Read last so that it wins over the single paddings.
  if (const xml::Attribute* a = node.find_attribute("padding"))
    s.padding_left = s.padding_right = s.padding_top = s.padding_bottom = a->as_int();
}

// Integers each followed by one separator character; anything but exactly two gives (0, 0).
math::Point2<int> read_position(const xml::Node& table) {
  const xml::Attribute* a = table.find_attribute("position");
  if (!a) return {0, 0};
  std::wistringstream in(a->value());
  std::vector<int> numbers;
  int value = 0;
  while (in >> value) {
    numbers.push_back(value);
    // Drops the separator, whatever it is: "10,20" gives 10 and 20. After the last number this
    // hits the end of the text, and the next read ends the loop.
    in.get();
  }
  if (numbers.size() != 2) return {0, 0};
  return {numbers[0], numbers[1]};
}

// Content plus the paddings on the sides where the cell is not part of a wider or taller block.
math::Dimensions2<int> cell_extent(const Cell& cell) {
  math::Dimensions2<int> e = cell.content();
  if (cell.own_columns()) e.width += cell.padding_left + cell.padding_right;
  if (cell.own_rows()) e.height += cell.padding_top + cell.padding_bottom;
  return e;
}

// Half of a difference, truncated toward zero as integer division does.
int aligned(int align, int low, int high, int content) {
  // Between 10 and 50 a content of 15 starts at 10 for align 0, at 10 + 20 - 7 = 23 for 1 and at
  // 35 for 2.
  if (align == 2) return high - content;
  if (align == 1) return low + (high - low) / 2 - content / 2;
  return low;
}

}  // namespace

struct CellLayout::Grid {
  std::vector<Row> rows;
  // Maps each name to the master of its first block in reading order.
  std::map<std::string, Cell*> names;
  math::Dimensions2<int> size{0, 0};
  math::Point2<int> position{0, 0};
  // Set by apply and cleared by attach; the destructor reads it to see whether a layout is still
  // due.
  bool laid_out = false;
  // Shared by the cells on them: columns + 1 vertical and rows + 1 horizontal edges.
  std::vector<Edge> vertical, horizontal;

  // Null outside the table and in the hole a short row leaves, so callers may probe one step past
  // the end.
  Cell* at(size_t r, size_t c) const {
    if (r >= rows.size() || c >= rows[r].size()) return nullptr;
    return rows[r][c].get();
  }

  void build(const xml::Node& table);
  void link_edges();
  void merge();
  void attach(Control* control, BasicSpot* spot, const std::string& name);
  void apply();
};

// The first row fixes the number of columns. If it has three cells, a fourth cell in a later row
// is dropped, and a later row of two leaves a hole.
void CellLayout::Grid::build(const xml::Node& table) {
  // Read before link_edges, which starts all edges at this point.
  position = read_position(table);
  size_t columns = 0;
  for (const xml::NodePtr& row_node : table.children) {
    Style row_style;
    read_style(*row_node, row_style);
    Row row;
    for (const xml::NodePtr& cell_node : row_node->children) {
      // Cells beyond the first row's count have no column to live in.
      if (!rows.empty() && row.size() == columns) break;
      auto cell = std::make_shared<Cell>();
      Style style = row_style;
      read_style(*cell_node, style);
      cell->set_style(style);
      if (const xml::Attribute* a = cell_node->find_attribute("cn")) cell->name = platform::wide_to_cp1251(a->value());
      row.push_back(cell);
    }
    if (rows.empty()) columns = row.size();
    rows.push_back(std::move(row));
  }
  link_edges();
  merge();
}

// Cells of one column share their vertical edges and cells of one row their horizontal ones. A
// row shorter than the first leaves holes; the cells around a hole still take the edges of their
// column and row, so nothing depends on the missing neighbour.
void CellLayout::Grid::link_edges() {
  if (rows.empty() || rows.front().empty()) return;
  const size_t columns = rows.front().size();
  vertical.resize(columns + 1);
  horizontal.resize(rows.size() + 1);
  // Until apply runs, all edges lie on the table's corner and each cell has zero size. apply never
  // moves the first edge of either direction, so it can rebuild the others from it on each call.
  for (Edge& e : vertical) e = new_edge(position.x);
  for (Edge& e : horizontal) e = new_edge(position.y);
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      Cell& cell = *rows[r][c];
      cell.left = vertical[c];
      cell.right = vertical[c + 1];
      cell.top = horizontal[r];
      cell.bottom = horizontal[r + 1];
      if (r == 0 || c == 0) continue;
      Cell* left = at(r, c - 1);
      Cell* upper = at(r - 1, c);
      cell.left_cell = left;
      cell.upper_cell = upper;
      if (left) left->right_cell = &cell;
      if (upper) upper->lower_cell = &cell;
    }
  }
}

// Goes in reading order; the first cell with a new name becomes a master and takes in equal names
// to its right and below. Only its own row and column are compared, so a block should be a full
// rectangle. A later separate cell with a name already taken stays single and cannot be reached by
// attach. Cells without a name count as equally named.
void CellLayout::Grid::merge() {
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      Cell* cell = rows[r][c].get();
      if (names.count(cell->name)) continue;
      size_t last_column = c;
      while (Cell* next = at(r, last_column + 1)) {
        if (next->name != cell->name) break;
        ++last_column;
      }
      size_t last_row = r;
      while (Cell* next = at(last_row + 1, c)) {
        if (next->name != cell->name) break;
        ++last_row;
      }
      const int column_span = int(last_column - c + 1), row_span = int(last_row - r + 1);
      for (size_t rr = r; rr <= last_row; ++rr) {
        for (size_t cc = c; cc <= last_column; ++cc) {
          Cell* taken = at(rr, cc);
          if (!taken) continue;
          taken->column_span = column_span;
          taken->row_span = row_span;
          taken->master = cell;
        }
      }
      // The master is the top left cell, so its first column and row pointers already fit and only
      // the last ones change.
      cell->span_last_column = at(r, last_column);
      cell->span_last_row = at(last_row, c);
      names[cell->name] = cell;
    }
  }
}

// An unknown name is ignored. A second attach to the same name replaces the earlier content,
// whether that was a control or a spot.
void CellLayout::Grid::attach(Control* control, BasicSpot* spot, const std::string& name) {
  auto found = names.find(name);
  if (found == names.end()) return;
  found->second->control = control;
  found->second->spot = spot;
  laid_out = false;
}

// Works in three passes: stack rows and columns by their single cells, grow blocks that are too
// small, then place the contents. It starts from the fixed first edges, so it can run again after
// contents change size.
void CellLayout::Grid::apply() {
  if (rows.empty()) return;
  laid_out = true;
  size = {0, 0};

  if (vertical.empty()) return;
  // Rows stack from the table's y downwards, columns from its x rightwards, through the shared edges.
  for (size_t r = 0; r < rows.size(); ++r) {
    // Blocks several rows high are left out here and dealt with in the growing pass. From y 20,
    // rows of 30 and 40 put the edges at 20, 50 and 90.
    int height = 0;
    for (const CellPtr& cell : rows[r])
      if (cell->own_rows()) height = std::max(height, cell_extent(*cell).height);
    *horizontal[r + 1] = *horizontal[r] + height;
  }

  const size_t columns = rows.front().size();
  for (size_t c = 0; c < columns; ++c) {
    int width = 0;
    for (size_t r = 0; r < rows.size(); ++r)
      if (Cell* cell = at(r, c); cell && cell->own_columns()) width = std::max(width, cell_extent(*cell).width);
    *vertical[c + 1] = *vertical[c] + width;
  }

  // Blocks still too small for their content grow by rounded-up steps. The columns and rows
  // beyond a block move along by its growth, so that it does not overlap them.
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      Cell& cell = *rows[r][c];
      const Cell& m = *cell.master;
      // Read again for each cell, because blocks handled earlier may have moved these edges. Once
      // a master has grown its block, the block's other cells find it large enough.
      const int span_width = *m.span_last_column->right - *m.span_first_column->left;
      const int span_height = *m.span_last_row->bottom - *m.span_first_row->top;
      const math::Dimensions2<int> content = m.content();
      if (content.width > span_width) {
        // With edges 0, 20, 40, 60 and a content of 50 over the first two columns, 10 are missing
        // and the step is 5. The edges become 0, 25, 50, 70. A content of 45 gives a step of 3, so
        // the block grows to 46.
        const int step = int(std::ceil(double(content.width - span_width) / cell.column_span));
        *cell.right += step;
        if (&m == &cell) {
          // The edge after the block's column i has i + 1 widened columns to its left, so it moves
          // by that many steps.
          for (int i = 1; i < cell.column_span; ++i) *vertical[c + i + 1] += (i + 1) * step;
          for (size_t e = c + cell.column_span + 1; e < vertical.size(); ++e) *vertical[e] += cell.column_span * step;
        }
      }
      if (content.height > span_height) {
        // The same growth downwards, with the missing height shared among the block's rows.
        const int step = int(std::ceil(double(content.height - span_height) / cell.row_span));
        *cell.bottom += step;
        if (&m == &cell) {
          for (int i = 1; i < cell.row_span; ++i) *horizontal[r + i + 1] += (i + 1) * step;
          for (size_t e = r + cell.row_span + 1; e < horizontal.size(); ++e) *horizontal[e] += cell.row_span * step;
        }
      }
    }
  }

  for (const Row& row : rows) {
    for (const CellPtr& cell : row) {
      // Empty cells need no placing and do not count towards the size either.
      if (!cell->control && !cell->spot) continue;
      const int inner_left = *cell->span_first_column->left + cell->padding_left;
      const int inner_right = *cell->span_last_column->right - cell->padding_right;
      const int inner_top = *cell->span_first_row->top + cell->padding_top;
      const int inner_bottom = *cell->span_last_row->bottom - cell->padding_bottom;
      // Measured from coordinate 0, not from the table's corner: a right edge at 110 with a right
      // padding of 5 gives a width of at least 106.
      size.width = std::max(size.width, inner_right + 1);
      size.height = std::max(size.height, inner_bottom + 1);
      const math::Dimensions2<int> content = cell->content();
      const math::Point2<int> at_point{aligned(cell->h_align, inner_left, inner_right, content.width),
                                       aligned(cell->v_align, inner_top, inner_bottom, content.height)};
      if (cell->control)
        cell->control->set_position(at_point);
      else
        cell->spot->set_position(at_point);
    }
  }
}

// Each file is read once and then shared by all later layouts, so changes to the file do not show
// while the program runs. If reading throws, the entry stays null and the next call tries again.
std::shared_ptr<xml::XmlNodeReader> CellLayout::table_document_(const std::string& file) {
  static std::map<std::string, std::shared_ptr<xml::XmlNodeReader>> documents;
  std::shared_ptr<xml::XmlNodeReader>& document = documents[file];
  if (!document) document = std::make_shared<xml::XmlNodeReader>(file);
  return document;
}

// A path that finds no table leaves the grid empty: attaching does nothing and the size stays (0,
// 0).
CellLayout::CellLayout(const std::string& file, const std::string& table_path) : grid_(std::make_unique<Grid>()) {
  const xml::NodePtr table = xml::node_by_path(*table_document_(file), table_path);
  if (table) grid_->build(*table);
}

// Lets a caller just attach and leave the scope. Attached controls and spots must therefore
// outlive the layout, unless apply ran after the last attach.
CellLayout::~CellLayout() {
  if (!grid_->laid_out) grid_->apply();
}

void CellLayout::attach_control(Control* control, const std::string& name) { grid_->attach(control, nullptr, name); }

void CellLayout::attach_spot(BasicSpot* spot, const std::string& name) { grid_->attach(nullptr, spot, name); }

void CellLayout::apply() { grid_->apply(); }

// (0, 0) until apply has run.
const math::Dimensions2<int>& CellLayout::size() const { return grid_->size; }

const math::Point2<int>& CellLayout::position() const { return grid_->position; }

// Covers the whole block, paddings included. The values are the current edges, so they mean
// something only after apply; an unknown name gives a default CellRect.
CellLayout::CellRect CellLayout::cell_rect(const std::string& name) const {
  auto found = grid_->names.find(name);
  if (found == grid_->names.end()) return {};
  const Cell& m = *found->second;
  return {*m.span_first_column->left, *m.span_first_row->top, *m.span_last_column->right, *m.span_last_row->bottom};
}

// Outlines each named block once, as names holds only masters. DrawRect is given a width and
// height, so the edges are turned into differences.
void CellLayout::draw_cells(Loom::Graphics* g) const {
  for (const auto& named : grid_->names) {
    const CellRect r = cell_rect(named.first);
    g->DrawRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
}

}  // namespace quern::loom
