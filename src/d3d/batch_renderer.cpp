#include "q/g/d3d/batch_renderer.h"

#include <algorithm>
#include <stdexcept>

#include "q/exception.h"
#include "q/g/d3d/device.h"
#include "q/g/d3d/vertex_buffer.h"

namespace quern::g::d3d {
namespace {

// Vertices per primitive of the types a list can be cut between; 0 for strips and fans.
uint32_t list_unit(D3DPRIMITIVETYPE type) {
  if (type == D3DPT_LINELIST) return 2;
  if (type == D3DPT_TRIANGLELIST) return 3;
  if (type == D3DPT_POINTLIST) return 1;
  return 0;
}

}  // namespace

template <class V>
BatchRenderer<V>::~BatchRenderer() {
  try {
    end();
  } catch (...) {
    // Reported where it was raised; a destructor must not throw.
  }
}

template <class V>
void BatchRenderer<V>::begin(Device* device, uint32_t primitives) {
  if (begun_) return;
  device_ = device;
  const uint64_t wanted = 3ull * primitives;
  capacity_ = static_cast<uint16_t>(wanted <= 65534 ? wanted : kLargeRange);
  take_buffer_();
  start_vertex_ = 0;
  relock();
  begun_ = true;
}

template <class V>
void BatchRenderer<V>::take_buffer_() {
  const uint32_t stride = VertexFormat<V>::stride;
  const DWORD fvf = VertexFormat<V>::fvf;
  buffer_ = device_->dynamic_vertex_buffer(fvf, stride, capacity_, 0);
  if (device_->fvf() != fvf && device_->d3d_device()) device_->set_fvf(fvf);
  buffer_->set_stream(0, stride, 0);
}

template <class V>
void BatchRenderer<V>::relock() {
  const uint32_t stride = VertexFormat<V>::stride;
  const uint32_t end = buffer_->position();
  const uint32_t next = end / stride * stride + stride;
  const uint32_t bytes = uint32_t{capacity_} * stride;
  if (buffer_->size() < uint64_t{next} + bytes) {
    vertices_ = static_cast<V*>(buffer_->lock(0, bytes, D3DLOCK_DISCARD));
    start_byte_ = 0;
    start_vertex_ = 0;
  } else {
    vertices_ = static_cast<V*>(buffer_->lock(next, bytes, D3DLOCK_NOOVERWRITE));
    start_byte_ = next;
    start_vertex_ = end / stride + 1;
  }
  locked_ = true;
  drawn_ = false;
  count_ = 0;
}

template <class V>
void BatchRenderer<V>::submit() {
  if (!device_) return;
  int64_t primitives;
  if (type_ == D3DPT_LINELIST)
    primitives = count_ / 2;
  else if (type_ == D3DPT_TRIANGLELIST)
    primitives = count_ / 3;
  else
    primitives = int64_t{count_} - 2;
  // Too few vertices for one primitive draw nothing.
  if (primitives <= 0) return;
  // A draw from user memory in between unbinds stream 0, and another layout may have set its
  // FVF; both filters cost nothing when all is still in place.
  const DWORD fvf = VertexFormat<V>::fvf;
  if (device_->fvf() != fvf) device_->set_fvf(fvf);
  buffer_->set_stream(0, VertexFormat<V>::stride, 0);
  device_->draw_primitive(type_, start_vertex_, static_cast<UINT>(primitives));
  drawn_ = true;
}

template <class V>
void BatchRenderer<V>::unlock() {
  if (!locked_) return;
  buffer_->unlock();
  locked_ = false;
}

template <class V>
void BatchRenderer<V>::end() {
  if (!begun_) return;
  unlock();
  if (pending_()) submit();
  begun_ = false;
}

template <class V>
void BatchRenderer<V>::fit(uint32_t needed) {
  require_begun_("fit");
  if (locked_ && uint32_t{count_} + needed <= capacity_) return;
  if (needed > kMaxRange)
    quern::throw_reported(QUERN_THROW_SITE, std::length_error("BatchRenderer::fit: more vertices than one range holds"));
  capacity_ = static_cast<uint16_t>(std::max<uint32_t>(capacity_, needed));
  // The range is let go of even with nothing pending: a lock left behind would keep the buffer
  // from the pool for good.
  unlock();
  if (pending_()) submit();
  if (buffer_->size() < uint64_t{capacity_} * VertexFormat<V>::stride) take_buffer_();
  relock();
}

template <class V>
void BatchRenderer<V>::append(const V* vertices, uint32_t n) {
  require_begun_("append");
  const uint32_t unit = list_unit(type_);
  if (unit == 0 && n > kMaxRange)
    quern::throw_reported(QUERN_THROW_SITE,
                          std::length_error("BatchRenderer::append: a strip or fan longer than one range"));
  while (n > 0) {
    const uint32_t piece = n <= kMaxRange ? n : kLargeRange;
    fit(piece);
    std::copy(vertices, vertices + piece, vertices_ + count_);
    count_ = static_cast<uint16_t>(count_ + piece);
    drawn_ = false;
    vertices += piece;
    n -= piece;
  }
}

template <class V>
void BatchRenderer<V>::add_count(uint32_t n) {
  if (!locked_ || uint32_t{count_} + n > capacity_)
    quern::throw_reported(QUERN_THROW_SITE, std::length_error("BatchRenderer::add_count: past the locked range"));
  count_ = static_cast<uint16_t>(count_ + n);
  drawn_ = false;
}

template <class V>
void BatchRenderer<V>::require_begun_(const char* what) const {
  if (begun_) return;
  quern::throw_reported(QUERN_THROW_SITE,
                        std::logic_error(std::string("BatchRenderer::") + what + ": the batch is not begun"));
}

template class BatchRenderer<_D3DTLVERTEX>;
template class BatchRenderer<_D3DVERTEX>;

}  // namespace quern::g::d3d
