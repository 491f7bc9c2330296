#pragma once
// Places controls and spots in the cells of a table described in an XML file: rows of cells with
// alignments and paddings, cells sharing a name merged into one block. Rows and columns take the
// size of their largest single cell; the overall size is read back by the owner to size itself.
#include <memory>
#include <string>

#include "q/math/dimensions2.h"
#include "q/math/point2.h"

namespace Loom {
class Graphics;
}

namespace quern::loom {
namespace xml {
class XmlNodeReader;
}

class BasicSpot;
class Control;

class CellLayout {
 public:
  struct CellRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
  };

  // A missing file or table element gives an empty layout of size (0, 0).
  CellLayout(const std::string& file, const std::string& table_path);
  // Applies a layout left pending by an attach.
  ~CellLayout();
  CellLayout(const CellLayout&) = delete;
  CellLayout& operator=(const CellLayout&) = delete;

  // The block of that name holds the content; nothing for a name no cell has. The layout keeps
  // plain pointers: the owner keeps the contents alive.
  void attach_control(Control* control, const std::string& name);
  void attach_spot(BasicSpot* spot, const std::string& name);
  void apply();

  const math::Dimensions2<int>& size() const;
  const math::Point2<int>& position() const;
  // All zeros for a name no cell has.
  CellRect cell_rect(const std::string& name) const;
  // Outlines every named block in name order.
  void draw_cells(Loom::Graphics* g) const;

  struct Grid;

 private:
  // Each file is read once per process.
  static std::shared_ptr<xml::XmlNodeReader> table_document_(const std::string& file);

  std::unique_ptr<Grid> grid_;
};

}  // namespace quern::loom
