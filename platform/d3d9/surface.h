#pragma once
// IDirect3DSurface9: a texture level, or a surface of the device's own (back buffer, depth
// buffer). Pixels live in memory the surface owns; new memory is zero-filled.
#include <cstdint>
#include <vector>

#include "d3d9/d3d9.h"
#include "platform/d3d9/pixels.h"
#include "platform/d3d9/resource.h"

namespace platform {
namespace d3d9 {

class Texture;

class Surface final : public IDirect3DSurface9, public Resource {
 public:
  // Level `level` of `container`; its references are the texture's.
  Surface(Texture* container, UINT level, UINT width, UINT height, D3DFORMAT format);
  // A surface of the device's own, with one reference held by its maker. `lockable` lets a
  // default-pool surface be locked (a lockable back buffer).
  Surface(Device* device, UINT width, UINT height, D3DFORMAT format, DWORD usage, bool lockable);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT STDMETHODCALLTYPE GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE UnlockRect() override;

  D3DPOOL pool() const override;
  DWORD usage() const override;
  ULONG references() const override;
  std::string describe() const override;

  Texture* container() const { return container_; }
  UINT level() const { return level_; }
  UINT width() const { return view_.width; }
  UINT height() const { return view_.height; }
  D3DFORMAT format() const { return view_.format; }
  const PixelView& view() const { return view_; }
  bool locked() const { return locked_; }
  bool is_render_target() const { return (usage() & D3DUSAGE_RENDERTARGET) != 0; }
  // Changes whenever the pixels may have: a draw, clear or copy into it, a lock for writing.
  uint64_t version() const { return version_; }
  void new_version();
  // Back to an earlier version, for pixels found to be what they were then.
  void restore_version(uint64_t version) { version_ = version; }
  // The pixel memory handed out (the surface is ending) or exchanged for memory of the same size.
  void take_memory(std::vector<BYTE>* out);
  void swap_memory(std::vector<BYTE>* other);

  // The lock of the surface or of its texture level; the device's lock must be held.
  HRESULT lock_locked(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
  HRESULT unlock_locked();
  // New contents of the same size: every byte set to `value`.
  void fill_bytes(BYTE value);

  static Surface* from(IDirect3DSurface9* surface);

 private:
  ~Surface() override;
  void allocate_();

  Texture* container_ = nullptr;
  UINT level_ = 0;
  RefCount refs_;
  bool lockable_ = false;
  bool locked_ = false;
  bool write_locked_ = false;
  uint64_t version_ = 0;
  std::vector<BYTE> memory_;
  PixelView view_;

  friend class Texture;
};

}  // namespace d3d9
}  // namespace platform
