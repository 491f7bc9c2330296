/*
 * Keeps vertex data in one zero-filled block whose size is fixed at creation, and hands out
 * pointers into it. Lock and Unlock run under the device's mutex and are matched by a counter, so
 * locks may nest. Lock does not flush draws, since a rasterizer may use a draw's vertex pointers
 * only during the call.
 */
#include "platform/d3d9/vertex_buffer.h"

#include <cstring>
#include <mutex>

#include "platform/d3d9/device.h"
#include "platform/d3d9/hooks.h"
#include "platform/d3d9/lock_rules.h"

namespace platform {
namespace d3d9 {

VertexBuffer::VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : Resource(device, pool, usage, true), fvf_(fvf), memory_(length, 0) {}

VertexBuffer* VertexBuffer::from(IDirect3DVertexBuffer9* buffer) {
  return buffer ? static_cast<VertexBuffer*>(buffer) : nullptr;
}

HRESULT VertexBuffer::QueryInterface(REFIID, void** object) {
  if (object) *object = nullptr;
  return E_NOINTERFACE;
}

ULONG VertexBuffer::AddRef() { return refs_.add(); }

ULONG VertexBuffer::Release() {
  const ULONG left = refs_.release();
  if (left == 0) delete this;
  return left;
}

std::string VertexBuffer::describe() const {
  return "IDirect3DVertexBuffer9 " + std::to_string(memory_.size()) + " bytes usage " + std::to_string(usage()) +
         " pool " + std::to_string(pool()) + ", " + std::to_string(references()) + " ref(s)";
}

HRESULT VertexBuffer::Lock(UINT offset, UINT size, void** data, DWORD flags) {
  HRESULT injected;
  if (intercept(Method::VertexBuffer_Lock, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(device()->mutex());
  if (!data) return D3DERR_INVALIDCALL;
  *data = nullptr;
  // A size of 0 locks from the offset to the end.
  const uint64_t end = size == 0 ? memory_.size() : static_cast<uint64_t>(offset) + size;
  // The end is summed in 64 bits because offset 16 with size 0xFFFFFFF8 would wrap to 8 in 32 bits
  // and pass. The offset needs its own test for size 0, where the end is the buffer's size
  // whatever the offset.
  if (offset > memory_.size() || end > memory_.size()) return D3DERR_INVALIDCALL;
  if (check_buffer_lock(pool(), usage(), flags) != D3D_OK) return D3DERR_INVALIDCALL;
#ifndef NDEBUG
  // Vertices not written again after a discard show up as garbage.
  if (flags & D3DLOCK_DISCARD) std::memset(memory_.data(), 0xCD, memory_.size());
#endif
  // Counted only after all checks, so a refused lock needs no Unlock. In debug builds a discard
  // has by now overwritten the whole buffer, not just the range asked for.
  ++lock_count_;
  *data = memory_.data() + offset;
  return D3D_OK;
}

HRESULT VertexBuffer::Unlock() {
  HRESULT injected;
  if (intercept(Method::VertexBuffer_Unlock, &injected)) return injected;
  std::lock_guard<std::recursive_mutex> g(device()->mutex());
  // An Unlock without a matching Lock fails here, which also keeps the counter from going below 0.
  if (lock_count_ == 0) return D3DERR_INVALIDCALL;
  --lock_count_;
  return D3D_OK;
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  HRESULT injected;
  if (intercept(Method::VertexBuffer_GetDesc, &injected)) return injected;
  if (!desc) return D3DERR_INVALIDCALL;
  desc->Format = D3DFMT_VERTEXDATA;
  desc->Type = D3DRTYPE_VERTEXBUFFER;
  desc->Usage = usage();
  desc->Pool = pool();
  desc->Size = length();
  desc->FVF = fvf_;
  return D3D_OK;
}

}  // namespace d3d9
}  // namespace platform
