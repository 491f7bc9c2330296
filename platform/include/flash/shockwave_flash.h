#pragma once
// The Shockwave Flash control's class, its automation interface (the operations a host calls)
// and its event interface, with the control's own identifiers. On this system the class is
// answered by a stand-in that plays nothing (platform/ole.h).
#include "win32/ole.h"

namespace ShockwaveFlashObjects {

extern const CLSID CLSID_ShockwaveFlash;
extern const IID IID_IShockwaveFlash;
extern const IID DIID__IShockwaveFlashEvents;

// Dispatch ids of the events.
constexpr DISPID kDispidFSCommand = 150;
constexpr DISPID kDispidFlashCall = 197;
constexpr DISPID kDispidOnProgress = 1958;
constexpr DISPID kDispidOnReadyStateChange = -609;

struct IShockwaveFlash : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE put_WMode(BSTR mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Movie(BSTR path) = 0;
  virtual HRESULT STDMETHODCALLTYPE Play() = 0;
  virtual HRESULT STDMETHODCALLTYPE StopPlay() = 0;
  virtual HRESULT STDMETHODCALLTYPE IsPlaying(VARIANT_BOOL* playing) = 0;
};

}  // namespace ShockwaveFlashObjects
