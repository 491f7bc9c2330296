/*
 * Stands in for the Flash control: a COM object that accepts the calls a host makes, plays nothing
 * and reports that no movie is playing. create_flash_standin is the factory behind the Flash class
 * id, and QueryInterface leads from there to the other interfaces. The object keeps references to
 * the host's site and to one event sink, but sends the sink no events. Close or destruction gives
 * both back.
 */
#include "platform/ole/flash_standin.h"

#include <atomic>

#include "flash/shockwave_flash.h"

namespace platform {
namespace ole {

namespace {

using ShockwaveFlashObjects::IShockwaveFlash;

// Set by the first creation, so the notice appears once per process.
std::atomic<bool> g_noted{false};

// All the interfaces share one object and one reference count. IUnknown is a base several times
// over, so each pointer handed out needs a cast to a definite interface.
class FlashStandIn final : public IOleObject,
                     public IShockwaveFlash,
                     public IOleInPlaceObjectWindowless,
                     public IConnectionPointContainer,
                     public IConnectionPoint {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_INVALIDARG;
    // COM requires IUnknown to be the same pointer on each query, so it always comes from the
    // IOleObject base.
    if (riid == IID_IUnknown || riid == IID_IOleObject) {
      *object = static_cast<IOleObject*>(this);
    } else if (riid == IID_IDispatch || riid == ShockwaveFlashObjects::IID_IShockwaveFlash) {
      *object = static_cast<IShockwaveFlash*>(this);
    } else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceObject || riid == IID_IOleInPlaceObjectWindowless) {
      *object = static_cast<IOleInPlaceObjectWindowless*>(this);
    } else if (riid == IID_IConnectionPointContainer) {
      *object = static_cast<IConnectionPointContainer*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // Kept in a local, since the member is gone after the delete.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // IOleObject
  HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override {
    // The new site is referenced before the old one is released, so setting the same site again
    // cannot destroy it in between.
    if (site) site->AddRef();
    if (site_) site_->Release();
    site_ = site;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close(DWORD) override {
    // A host is often kept alive by the very site and sink it passed in; dropping both here breaks
    // that circle.
    if (sink_) sink_->Release();
    sink_ = nullptr;
    return SetClientSite(nullptr);
  }
  HRESULT STDMETHODCALLTYPE DoVerb(LONG, MSG*, IOleClientSite*, LONG, HWND, const RECT*) override { return S_OK; }

  // IShockwaveFlash
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    // Zero means no type information is offered, in line with GetTypeInfo.
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, void**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, void*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE put_WMode(BSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE put_Movie(BSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Play() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE StopPlay() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsPlaying(VARIANT_BOOL* playing) override {
    // The answer is always false, so a host that polls for the end of a movie goes on at once.
    if (!playing) return E_INVALIDARG;
    *playing = VARIANT_FALSE;
    return S_OK;
  }

  // IOleInPlaceObjectWindowless
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
    // There is no window of its own, so the handle is cleared and the call fails.
    if (window) *window = nullptr;
    return E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetObjectRects(const RECT*, const RECT*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnWindowMessage(UINT, WPARAM, LPARAM, LRESULT* result) override {
    if (result) *result = 0;
    // S_FALSE says the message was not handled, which leaves it to the host.
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE GetDropTarget(IUnknown** target) override {
    if (target) *target = nullptr;
    return E_NOTIMPL;
  }

  // IConnectionPointContainer and the one event connection point.
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** point) override {
    if (!point) return E_INVALIDARG;
    *point = nullptr;
    if (riid != ShockwaveFlashObjects::DIID__IShockwaveFlashEvents) return CONNECT_E_NOCONNECTION;
    *point = static_cast<IConnectionPoint*>(this);
    // The connection point is this same object, so it holds the shared count.
    AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
    if (!sink || !cookie) return E_INVALIDARG;
    sink->AddRef();
    // There is room for one sink; a new one replaces the old. It was referenced first, in case
    // both are the same object.
    if (sink_) sink_->Release();
    sink_ = sink;
    *cookie = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
    // Advise gives out the cookie 1, so another value cannot belong to a connection here.
    if (cookie != 1 || !sink_) return CONNECT_E_NOCONNECTION;
    sink_->Release();
    sink_ = nullptr;
    return S_OK;
  }

 private:
  // Private, so only Release() can end the object; it returns what Close was not called to return.
  ~FlashStandIn() {
    if (sink_) sink_->Release();
    if (site_) site_->Release();
  }

  std::atomic<ULONG> refs_{1};
  IOleClientSite* site_ = nullptr;
  IUnknown* sink_ = nullptr;
};

}  // namespace

HRESULT create_flash_standin(REFIID riid, void** object) {
  // exchange() sets the flag and returns its old value in one step, so two threads cannot both
  // write the notice.
  if (!g_noted.exchange(true)) note("Flash movies are not supported on this system: every movie ends at once.");
  auto* made = new FlashStandIn;
  const HRESULT hr = made->QueryInterface(riid, object);
  // Drops the creator's reference. After a successful query the caller's is left, so the count
  // goes from 2 to 1; after a failed one it goes from 1 to 0 and the object is deleted.
  made->Release();
  return hr;
}

}  // namespace ole
}  // namespace platform
