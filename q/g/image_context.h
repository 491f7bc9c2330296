#pragma once
// The one operation factory of the process: stateless, in static storage, returned by every
// image's context().
#include <cstdint>

namespace quern::g {

struct Op;
struct UOpFillStd;
struct OpAssignStd;

class ImageContext {
 public:
  static ImageContext* instance();

  virtual ~ImageContext();
  // A fill of every pixel of the target rectangle with colour, a packed pixel of the target's
  // format.
  virtual UOpFillStd* new_fill(std::uint32_t colour);
  // A copy with format conversion that skips source pixels equal to the source's colour key.
  virtual OpAssignStd* new_assign();
  // Deletes op; null is ignored.
  virtual void release(Op* op);
};

}  // namespace quern::g
