#pragma once
// Lines of one raw colour, clipped to the operation's target rectangle: horizontal and vertical
// runs with a 32-bit stipple pattern, and a solid line between two float end points. Nothing is
// blended or converted; only the bounding rectangle of the visible part is locked.
#include <cstdint>

#include "q/g/op.h"

namespace quern::g {

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct Segment {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// In all three the eight colour formats draw by their pixel size; a palettised target and codes
// 9-12 throw "NOT IMPLEMENTED".

// Pixels x .. x + length of row y (a negative length runs left); column X is drawn when bit
// (X - x) mod 32 of pattern is set.
struct UOpHLineStd : UOp {
  UOpHLineStd() = default;
  UOpHLineStd(std::uint32_t value, const Point& start, std::int32_t run, std::uint32_t mask)
      : x(start.x), y(start.y), length(run), pattern(mask) {
    colour = value;
  }

  void visit_indexed() override;
  void visit_format12() override;
  void visit_format9() override;
  void visit_format10() override;
  void visit_format11() override;
  void visit_rgbx4444() override;
  void visit_rgba4444() override;
  void visit_rgbx5551() override;
  void visit_rgba5551() override;
  void visit_rgb565() override;
  void visit_rgb888() override;
  void visit_rgba8888() override;
  void visit_rgbx8888() override;

  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t length = 0;
  std::uint32_t pattern = 0xFFFFFFFFu;
};

// Rows y .. y + length of column x; the pattern's phase follows the visible end nearer the start.
struct UOpVLineStd : UOp {
  UOpVLineStd() = default;
  UOpVLineStd(std::uint32_t value, const Point& start, std::int32_t run, std::uint32_t mask)
      : x(start.x), y(start.y), length(run), pattern(mask) {
    colour = value;
  }

  void visit_indexed() override;
  void visit_format12() override;
  void visit_format9() override;
  void visit_format10() override;
  void visit_format11() override;
  void visit_rgbx4444() override;
  void visit_rgba4444() override;
  void visit_rgbx5551() override;
  void visit_rgba5551() override;
  void visit_rgb565() override;
  void visit_rgb888() override;
  void visit_rgba8888() override;
  void visit_rgbx8888() override;

  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t length = 0;
  std::uint32_t pattern = 0xFFFFFFFFu;
};

// A solid line from (x0, y0) to (x1, y1), stepped along its longer axis in single precision with
// the crossing coordinate rounded down. pattern is carried but not applied. End points that are
// not finite throw std::invalid_argument.
struct UOpLineStd : UOp {
  UOpLineStd() = default;
  UOpLineStd(std::uint32_t value, const Segment& segment, std::uint32_t mask)
      : x0(segment.x0), y0(segment.y0), x1(segment.x1), y1(segment.y1), pattern(mask) {
    colour = value;
  }

  void visit_indexed() override;
  void visit_format12() override;
  void visit_format9() override;
  void visit_format10() override;
  void visit_format11() override;
  void visit_rgbx4444() override;
  void visit_rgba4444() override;
  void visit_rgbx5551() override;
  void visit_rgba5551() override;
  void visit_rgb565() override;
  void visit_rgb888() override;
  void visit_rgba8888() override;
  void visit_rgbx8888() override;

  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::uint32_t pattern = 0xFFFFFFFFu;
};

}  // namespace quern::g
