#pragma once
// IDirect3DTexture9: a chain of level surfaces sharing the texture's reference count, with the
// dirty region UpdateTexture copies from a system-memory texture.
#include <vector>

#include "d3d9/d3d9.h"
#include "platform/d3d9/resource.h"

namespace platform {
namespace d3d9 {

class Surface;

class Texture final : public IDirect3DTexture9, public Resource {
 public:
  Texture(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD STDMETHODCALLTYPE GetLevelCount() override;
  HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT STDMETHODCALLTYPE GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
  HRESULT STDMETHODCALLTYPE LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE UnlockRect(UINT level) override;
  HRESULT STDMETHODCALLTYPE AddDirtyRect(const RECT* rect) override;

  ULONG references() const override { return refs_.value(); }
  std::string describe() const override;

  UINT width() const { return width_; }
  UINT height() const { return height_; }
  D3DFORMAT format() const { return format_; }
  UINT level_count() const { return static_cast<UINT>(levels_.size()); }
  Surface* level(UINT index) const { return levels_[index]; }

  // The dirty region in level-0 pixels; empty when clean. New textures start all dirty.
  const RECT& dirty() const { return dirty_; }
  void mark_dirty(UINT level, const RECT* rect);
  void clear_dirty() { dirty_ = RECT{0, 0, 0, 0}; }

  static Texture* from(IDirect3DBaseTexture9* texture);

 private:
  ~Texture() override;

  UINT width_;
  UINT height_;
  D3DFORMAT format_;
  RefCount refs_;
  std::vector<Surface*> levels_;
  RECT dirty_;
};

}  // namespace d3d9
}  // namespace platform
