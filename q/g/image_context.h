#pragma once
// The one operation factory of the process: stateless, in static storage, returned by every
// image's context(). Each maker allocates an operation holding only its own arguments; the caller
// sets image, rect (and src, src_rect), applies it and releases it.
#include <cstdint>

#include "q/g/op_lines.h"

namespace quern::g {

struct Op;
struct UOpFillStd;
struct OpAssignStd;
struct OpDrawStd;
struct BOpAlphaK;

class ImageContext {
 public:
  static ImageContext* instance();

  virtual ~ImageContext();
  // Nothing calls it and it does nothing; it keeps its place among the factory's entries.
  virtual void hook_1(void* first, void* second);
  // Every pixel of the target rectangle set to colour, a packed pixel of the target's format.
  virtual UOpFillStd* new_fill(std::uint32_t colour);
  // Runs of |length| + 1 pixels from *start; pattern bit (offset mod 32) set means drawn. A null
  // start throws std::invalid_argument.
  virtual UOpHLineStd* new_hline(std::uint32_t colour, const Point* start, std::int32_t length, std::uint32_t pattern);
  virtual UOpVLineStd* new_vline(std::uint32_t colour, const Point* start, std::int32_t length, std::uint32_t pattern);
  // A solid line along *segment (null throws std::invalid_argument).
  virtual UOpLineStd* new_line(std::uint32_t colour, const Segment* segment, std::uint32_t pattern);
  // A copy with format conversion that skips source pixels equal to the source's colour key.
  virtual OpAssignStd* new_assign();
  // A copy that lays alpha sources over the destination by their per-pixel alpha.
  virtual OpDrawStd* new_draw();
  // A blend with the constant source weight k out of 256.
  virtual BOpAlphaK* new_alpha_blend(std::int32_t k);
  // Deletes op; null is ignored.
  virtual void release(Op* op);
};

}  // namespace quern::g
