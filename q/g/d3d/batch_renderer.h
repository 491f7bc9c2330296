#pragma once
// Batches vertices of one layout into ranges of a pooled dynamic vertex buffer. Ranges are
// appended behind the buffer's last lock with no-overwrite locks; the buffer is discarded only
// when the next range no longer fits, so the device never waits on vertices it still draws.
#include <cstdint>

#include "d3d9/d3d9.h"
#include "q/g/d3d/vertex_formats.h"

namespace quern::g::d3d {

class Device;
class VertexBuffer;

template <class V>
class BatchRenderer {
 public:
  static constexpr D3DPRIMITIVETYPE kNoPrimitive = static_cast<D3DPRIMITIVETYPE>(0x7FFFFFFF);
  // Counts are 16-bit: no range holds more vertices.
  static constexpr uint32_t kMaxRange = 65535;
  // The range of a batch begun for more than a range holds, and the piece `append` writes long
  // lists in (whole lines and whole triangles).
  static constexpr uint32_t kLargeRange = 60000;

  BatchRenderer() = default;
  BatchRenderer(const BatchRenderer&) = delete;
  BatchRenderer& operator=(const BatchRenderer&) = delete;
  // Ends the batch. A failure there has been reported already and goes no further.
  virtual ~BatchRenderer();

  // Takes a pooled buffer and locks a first range for 3 x `primitives` vertices (60000 when that
  // is more than a range holds). Nothing when begun.
  void begin(Device* device, uint32_t primitives);
  // Locks the next range of `capacity` vertices behind the buffer's last lock, or discards the
  // buffer and starts at 0 when the range no longer fits behind it.
  void relock();
  // Draws the vertices written since the last lock.
  void submit();
  // Unlocks, draws what is pending, and the batch is no longer begun.
  void end();
  // Makes room for the next `needed` vertices: when they do not fit the range, what is pending is
  // drawn and a range of at least `needed` vertices is locked, on a larger pooled buffer when
  // this one is too small. More than kMaxRange raises std::length_error: use `append`.
  void fit(uint32_t needed);
  // Lets go of the current range's lock; relock takes the next one.
  void unlock();
  // Copies the vertices behind the pending ones and counts them. Lists longer than a range go
  // in pieces of whole primitives, each piece drawn before the next is written. A strip or fan
  // longer than a range cannot be cut and raises std::length_error.
  void append(const V* vertices, uint32_t n);
  // Counts `n` vertices the caller wrote at `next()`; raises std::length_error when they would
  // go past the locked range.
  void add_count(uint32_t n);

  void set_primitive_type(D3DPRIMITIVETYPE type) { type_ = type; }
  D3DPRIMITIVETYPE primitive_type() const { return type_; }

  // Start of the locked range, and where the next vertex goes.
  V* vertices() const { return vertices_; }
  V* next() const { return vertices_ + count_; }
  uint32_t count() const { return count_; }
  uint32_t capacity() const { return capacity_; }
  uint32_t start_vertex() const { return start_vertex_; }
  uint32_t start_byte() const { return start_byte_; }
  bool begun() const { return begun_; }
  bool locked() const { return locked_; }
  Device* device() const { return device_; }
  VertexBuffer* buffer() const { return buffer_; }

 private:
  void require_begun_(const char* what) const;
  // A pooled buffer with room for a range of `capacity` vertices, bound to stream 0.
  void take_buffer_();
  // Written and not drawn yet: a caller that unlocked and submitted itself is not drawn twice.
  bool pending_() const { return count_ > 0 && !drawn_; }

  Device* device_ = nullptr;
  uint16_t capacity_ = 0;
  // 32 bits: a buffer grown by a wider layout can hold more than 65535 of these vertices.
  uint32_t start_vertex_ = 0;
  uint32_t start_byte_ = 0;
  uint16_t count_ = 0;
  D3DPRIMITIVETYPE type_ = kNoPrimitive;
  bool begun_ = false;
  bool locked_ = false;
  bool drawn_ = false;
  VertexBuffer* buffer_ = nullptr;
  V* vertices_ = nullptr;
};

extern template class BatchRenderer<_D3DTLVERTEX>;
extern template class BatchRenderer<_D3DVERTEX>;

}  // namespace quern::g::d3d
