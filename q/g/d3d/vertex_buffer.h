#pragma once
// A vertex buffer of the device, re-created after a reset at its next use; the device's pool of
// dynamic buffers hands them out to the batch renderer.
#include <cstdint>

#include "q/g/d3d/resource.h"

namespace quern::g::d3d {

class VertexBuffer : public ResourceD3D {
 public:
  explicit VertexBuffer(Device* device) : ResourceD3D(device) {}
  ~VertexBuffer() override;

  void restore_video_mem() override;
  void free_video_mem() override;

  // Stores pool and usage and the size rounded up to a multiple of 32; the Direct3D buffer is
  // made by the first lock or set_stream.
  void create(uint32_t size, uint32_t usage, uint32_t pool);
  // The write pointer of the range; discarding and no-overwrite locks move the position past it.
  void* lock(uint32_t offset, uint32_t length, uint32_t flags);
  void unlock();
  // Binds the buffer to stream 0.
  void set_stream(uint32_t ignored, uint32_t stride, uint32_t offset);
  // The next frame's first lock starts a fresh buffer.
  void mark_full() { position_ = size_; }

  uint32_t size() const { return size_; }
  uint32_t lock_count() const { return lock_count_; }
  uint32_t position() const { return position_; }
  uint32_t usage() const { return usage_; }
  uint32_t pool() const { return pool_; }
  IDirect3DVertexBuffer9* d3d_buffer() const { return static_cast<IDirect3DVertexBuffer9*>(d3d_object_); }

 private:
  uint32_t position_ = 0;
  uint32_t usage_ = 0;
  uint32_t pool_ = 0;
  uint32_t size_ = 0;
  uint32_t lock_count_ = 0;
};

}  // namespace quern::g::d3d
