/*
 * Presents a byte vector to callers as a Direct3D 9 vertex buffer. Callers reach the bytes through
 * Lock and Unlock, while platform code reads the same memory through the const accessors data and
 * length.
 */
#pragma once
// IDirect3DVertexBuffer9: bytes in memory, locked by ranges; locks nest, as Direct3D 9 allows
// for buffers.
#include <vector>

#include "d3d9/d3d9.h"
#include "platform/d3d9/resource.h"

namespace platform {
namespace d3d9 {

class VertexBuffer final : public IDirect3DVertexBuffer9, public Resource {
 public:
  VertexBuffer(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT STDMETHODCALLTYPE Lock(UINT offset, UINT size, void** data, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE Unlock() override;
  HRESULT STDMETHODCALLTYPE GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

  ULONG references() const override { return refs_.value(); }
  std::string describe() const override;

  const BYTE* data() const { return memory_.data(); }
  // Taken from the vector itself, so the reported length cannot drift from the storage.
  UINT length() const { return static_cast<UINT>(memory_.size()); }
  int lock_count() const { return lock_count_; }

  static VertexBuffer* from(IDirect3DVertexBuffer9* buffer);

 private:
  // Private, so code outside the class can neither put a buffer on the stack nor delete one
  // through a VertexBuffer pointer.
  ~VertexBuffer() override = default;

  DWORD fvf_;
  RefCount refs_;
  int lock_count_ = 0;
  std::vector<BYTE> memory_;
};

}  // namespace d3d9
}  // namespace platform
