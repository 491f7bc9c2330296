/*
 * Declares the object an application starts from, which answers from its own profile copy and
 * creates devices. The COM methods are the counted entry points; the const lookups below them give
 * the same kind of answers without touching the counters. Lifetime follows the reference count,
 * and the live-object base keeps the instance listed until it is destroyed.
 */
#pragma once
// IDirect3D9: adapters, modes, caps and the Check* answers, all read from an adapter profile.
#include "d3d9/d3d9.h"
#include "platform/d3d9/live.h"
#include "platform/d3d9/resource.h"
#include "platform/testing/d3d9_profile.h"

namespace platform {
namespace d3d9 {

// Must be created with new, since the final Release deletes it.
class Direct3D9 final : public IDirect3D9, public LiveObject {
 public:
  // Desktop sizes of 0 in the profile are taken from the display here.
  explicit Direct3D9(testing::d3d::Profile profile);

  // Offers no interface: a non-null output is set to null and the answer is E_NOINTERFACE.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  UINT STDMETHODCALLTYPE GetAdapterCount() override;
  HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override;
  UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
  // The mode index counts only modes of the given format, not positions in the whole list.
  HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override;
  HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
  HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format,
                                            D3DFORMAT back_buffer_format, BOOL windowed) override;
  HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format, DWORD usage,
                                              D3DRESOURCETYPE resource_type, D3DFORMAT check_format) override;
  HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surface_format,
                                                       BOOL windowed, D3DMULTISAMPLE_TYPE multisample,
                                                       DWORD* quality_levels) override;
  HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format,
                                                   D3DFORMAT render_target_format,
                                                   D3DFORMAT depth_stencil_format) override;
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
  // On success the parameters are rewritten with the settled values; on failure they keep what the
  // caller passed.
  HRESULT STDMETHODCALLTYPE CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus_window, DWORD behavior_flags,
                                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override;

  std::string describe() const override;

  // The answers without counting a call, for the device's own checks.
  const testing::d3d::AdapterProfile* adapter(UINT ordinal) const;
  // Null for a bad ordinal, an unknown type or a type marked unavailable, so a non-null result can
  // be used directly.
  const testing::d3d::DeviceTypeProfile* device_type(UINT adapter, D3DDEVTYPE type) const;
  // Never fails; check device_type first to tell real capabilities from a zeroed structure.
  D3DCAPS9 caps(UINT adapter, D3DDEVTYPE type) const;
  bool has_mode(UINT adapter, UINT width, UINT height, D3DFORMAT format, UINT refresh) const;
  // True when at least one listed mode of the adapter uses the format.
  bool is_display_format(UINT adapter, D3DFORMAT format) const;
  HRESULT check_type(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format, D3DFORMAT back_buffer_format,
                     BOOL windowed) const;
  HRESULT check_format(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format, DWORD usage,
                       D3DRESOURCETYPE resource_type, D3DFORMAT format) const;
  HRESULT check_multisample(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, D3DMULTISAMPLE_TYPE multisample) const;

 private:
  // Private, so the object cannot live on the stack or be deleted through this type; Release is
  // the way out.
  ~Direct3D9() override = default;

  // Not changed after construction, so pointers returned by adapter and device_type hold as long
  // as this object does.
  testing::d3d::Profile profile_;
  RefCount refs_;
};

}  // namespace d3d9
}  // namespace platform
