/*
 * Keeps a vertex buffer's description apart from its Direct3D object. create() only records the
 * description, and the object is made when lock() or set_stream() first needs it, or again after
 * free_video_mem().
 */
#include "q/g/d3d/vertex_buffer.h"

#include "q/g/d3d/device.h"
#include "q/g/d3d/excd3d.h"

namespace quern::g::d3d {

VertexBuffer::~VertexBuffer() { free_video_mem(); }

void VertexBuffer::restore_video_mem() {
  if (d3d_object_) return;
  set_d3d_object_(device()->create_vertex_buffer(size_, usage_, 0, static_cast<D3DPOOL>(pool_)));
}

void VertexBuffer::free_video_mem() {
  if (d3d_object_ && pool_ == D3DPOOL_DEFAULT) set_d3d_object_(nullptr);
}

void VertexBuffer::create(uint32_t size, uint32_t usage, uint32_t pool) {
  pool_ = pool;
  usage_ = usage;
  // Rounds up to a multiple of 32: 100 becomes 128, while 64 stays 64.
  size_ = (size + 31) / 32 * 32;
  position_ = 0;
}

void* VertexBuffer::lock(uint32_t offset, uint32_t length, uint32_t flags) {
  restore_video_mem();
  void* data = nullptr;
  check_res(d3d_buffer()->Lock(offset, length, &data, flags));
  ++lock_count_;
  // Remembers the end of the range just handed out, so a caller filling the buffer piece by piece
  // can continue there. Plain locks leave it alone.
  if (flags & (D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE)) position_ = offset + length;
  return data;
}

void VertexBuffer::unlock() {
  check_res(d3d_buffer()->Unlock());
  --lock_count_;
}

void VertexBuffer::set_stream(uint32_t, uint32_t stride, uint32_t offset) {
  restore_video_mem();
  device()->bind_stream_source(0, d3d_buffer(), stride, offset);
}

}  // namespace quern::g::d3d
