/*
 * Serves an in-process COM Flash control that writes the calls it gets as text lines, so a test
 * can compare what a host did and in which order. Control arrives by one of two ways:
 * DllGetClassObject hands out a Factory whose CreateInstance calls CreateControl, or the
 * registered class calls CreateControl directly. The log, the site, the sink and the count of live
 * controls sit in the one FlashScript behind flashScript(), not in the control, so a test can read
 * them after the control is gone. InvalidateThroughSite and FireEvent work in the other direction
 * and need the host to have called SetClientSite and Advise first.
 */
#include "scripted_flash_control.h"

#include <cstdio>

#include "platform/modules.h"
#include "platform/ole.h"

namespace app_test {

using ShockwaveFlashObjects::IShockwaveFlash;

namespace {

// An interface without an entry here is logged as "other", so a new one needs its own line before
// tests can tell it apart.
std::string IidName(REFIID riid) {
  if (riid == IID_IUnknown) return "IUnknown";
  if (riid == IID_IOleObject) return "IOleObject";
  if (riid == IID_IOleInPlaceObject) return "IOleInPlaceObject";
  if (riid == IID_IOleInPlaceObjectWindowless) return "IOleInPlaceObjectWindowless";
  if (riid == IID_IConnectionPointContainer) return "IConnectionPointContainer";
  if (riid == ShockwaveFlashObjects::IID_IShockwaveFlash) return "IShockwaveFlash";
  if (riid == ShockwaveFlashObjects::DIID__IShockwaveFlashEvents) return "events";
  if (riid == IID_IClassFactory) return "IClassFactory";
  if (riid == IID_IDispatch) return "IDispatch";
  return "other";
}

// Keeps one char per UTF-16 unit, so ASCII text comes through unchanged; a null pointer gives an
// empty string.
std::string Narrow(const OLECHAR* text) {
  std::string out;
  for (; text && *text; ++text) out.push_back(static_cast<char>(*text));
  return out;
}

void Log(const std::string& line) { flashScript().log.push_back(line); }

// One object with one reference count stands behind all the interfaces, the connection point
// included.
class ScriptedControl final : public IOleObject,
                              public IShockwaveFlash,
                              public IOleInPlaceObjectWindowless,
                              public IConnectionPointContainer,
                              public IConnectionPoint {
 public:
  ScriptedControl() { ++flashScript().liveControls; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    Log("QueryInterface " + IidName(riid));
    // COM compares objects by their IUnknown pointer, so this must give the same address on each
    // request. IUnknown is a base several times over, which is why the cast names IOleObject.
    if (riid == IID_IUnknown || riid == IID_IOleObject) {
      *object = static_cast<IOleObject*>(this);
    } else if (riid == IID_IDispatch || riid == ShockwaveFlashObjects::IID_IShockwaveFlash) {
      *object = static_cast<IShockwaveFlash*>(this);
    } else if (riid == IID_IOleInPlaceObject || riid == IID_IOleInPlaceObjectWindowless) {
      *object = static_cast<IOleInPlaceObjectWindowless*>(this);
    } else if (riid == IID_IConnectionPointContainer) {
      *object = static_cast<IConnectionPointContainer*>(this);
    } else {
      *object = nullptr;
      // A refused request leaves null in the out pointer and takes no reference. IConnectionPoint
      // ends up here too; it is handed out by FindConnectionPoint.
      return E_NOINTERFACE;
    }
    // The pointer just handed out carries its own reference, which the caller has to release.
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied first because refs_ is gone once the object has deleted itself.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override {
    Log(site ? "SetClientSite site" : "SetClientSite null");
    // The new site gains its reference before the old one loses its own, so passing the same site
    // twice cannot drop it to zero in between.
    if (site) site->AddRef();
    if (flashScript().site) flashScript().site->Release();
    flashScript().site = site;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close(DWORD option) override {
    Log("Close " + std::to_string(option));
    // Closing leaves two lines in the log, "Close" with its option and then "SetClientSite null",
    // and gives up the site's reference.
    return SetClientSite(nullptr);
  }
  HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, MSG* message, IOleClientSite* site, LONG index, HWND parent,
                                   const RECT* rect) override {
    // Pointers are logged only as present or absent, and the site as being the stored one or not.
    // Verb -5 with no message, the stored site, index 0, a window and a rectangle gives "DoVerb -5
    // site 0 window rect".
    Log("DoVerb " + std::to_string(verb) + (message ? " msg" : "") + (site == flashScript().site ? " site" : " other") +
        " " + std::to_string(index) + (parent ? " window" : "") + (rect ? " rect" : ""));
    return S_OK;
  }

  // Late binding is refused in this and the next three methods, so a host has to call the typed
  // methods below.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, void**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, void*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE put_WMode(BSTR mode) override {
    Log("put_WMode " + Narrow(mode));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Movie(BSTR path) override {
    Log("put_Movie " + Narrow(path));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Play() override {
    Log("Play");
    // The call is logged before the scripted result is returned, so a Play that is made to fail
    // still shows in the log.
    return flashScript().playResult;
  }
  HRESULT STDMETHODCALLTYPE StopPlay() override {
    Log("StopPlay");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsPlaying(VARIANT_BOOL* playing) override {
    Log("IsPlaying");
    *playing = flashScript().playing ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

  // A windowless control has no window of its own to report.
  HRESULT STDMETHODCALLTYPE GetWindow(HWND*) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetObjectRects(const RECT* position, const RECT* clip) override {
    // Text beyond 95 characters is cut off by snprintf, which leaves ample room for ordinary
    // screen coordinates. Both rectangles must be given.
    char line[96];
    std::snprintf(line, sizeof line, "SetObjectRects %d,%d,%d,%d clip %d,%d,%d,%d", int(position->left),
                  int(position->top), int(position->right), int(position->bottom), int(clip->left), int(clip->top),
                  int(clip->right), int(clip->bottom));
    Log(line);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT*) override {
    char line[96];
    // The casts to short keep the sign of a coordinate: a low word of 0xFFFB is logged as -5, not
    // 65531. Every message has its lparam read as a position.
    std::snprintf(line, sizeof line, "OnWindowMessage 0x%X keys %d at %d,%d", message, int(wparam),
                  int(static_cast<short>(LOWORD(lparam))), int(static_cast<short>(HIWORD(lparam))));
    Log(line);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDropTarget(IUnknown**) override { return E_NOTIMPL; }

  // Whatever interface is asked for, the control returns itself as the point with a reference for
  // the caller; just the log shows which one was wanted.
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** point) override {
    Log("FindConnectionPoint " + IidName(riid));
    *point = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
    Log("Advise");
    // This reference keeps the sink alive until Unadvise gives it back.
    sink->AddRef();
    flashScript().sink = sink;
    *cookie = 7;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
    // The cookie is logged, not compared with the one from Advise. A second call finds a null sink
    // and releases nothing.
    Log("Unadvise " + std::to_string(cookie));
    if (flashScript().sink) flashScript().sink->Release();
    flashScript().sink = nullptr;
    return S_OK;
  }

 private:
  // Being private, the destructor can be reached only through Release. A liveControls of 0
  // therefore means that every reference to every control was given back.
  ~ScriptedControl() { --flashScript().liveControls; }

  // Starts with the creator's own reference, which CreateControl releases.
  ULONG refs_ = 1;
};

// The count goes from 1 to 2 in QueryInterface and back to 1, leaving the caller as sole owner. If
// the interface is refused it goes from 1 to 0, and the control deletes itself before the error is
// returned.
HRESULT CreateControl(REFIID riid, void** object) {
  auto* control = new ScriptedControl;
  const HRESULT hr = control->QueryInterface(riid, object);
  control->Release();
  return hr;
}

class Factory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // Logged on each call, not just the last, so a test sees when the host lets go of the factory.
    Log("Factory.Release");
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    Log("CreateInstance " + IidName(riid));
    return CreateControl(riid, object);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  ~Factory() = default;
  ULONG refs_ = 1;
};

// Class and interface are logged but do not change the answer: each call makes a new factory,
// whose first reference belongs to the caller.
HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  Log("DllGetClassObject " + std::string(clsid == ShockwaveFlashObjects::CLSID_ShockwaveFlash ? "flash" : "other") +
      " " + IidName(riid));
  *object = static_cast<IClassFactory*>(new Factory);
  return S_OK;
}

}  // namespace

// The script is built on first use and lives until the program ends, so what one test leaves in it
// is there for the next unless it is reset.
FlashScript& flashScript() {
  static FlashScript script;
  return script;
}

void InstallFlashModule() { platform::register_module("flash.ocx", {platform::module_export("DllGetClassObject", &DllGetClassObject)}); }

void RemoveFlashModule() { platform::unregister_module("flash.ocx"); }

// On this path the log starts with "CoCreateInstance" followed by "QueryInterface", with no
// factory lines between them.
void RegisterFlashClass() {
  platform::ole::register_class(ShockwaveFlashObjects::CLSID_ShockwaveFlash, [](REFIID riid, void** object) {
    Log("CoCreateInstance " + IidName(riid));
    return CreateControl(riid, object);
  });
}

// The stored site must be set and must support the windowless interface. The reference gained by
// the query is released before the site's result is returned.
HRESULT InvalidateThroughSite(const RECT* rect) {
  IOleInPlaceSiteWindowless* site = nullptr;
  flashScript().site->QueryInterface(IID_IOleInPlaceSiteWindowless, reinterpret_cast<void**>(&site));
  const HRESULT hr = site->InvalidateRect(rect, FALSE);
  site->Release();
  return hr;
}

HRESULT FireEvent(DISPID id, const std::vector<std::u16string>& argumentsLastFirst) {
  std::vector<VARIANT> args(argumentsLastFirst.size());
  for (size_t i = 0; i < args.size(); ++i) {
    args[i].vt = VT_BSTR;
    // Each argument is a fresh copy owned by this function, not by the sink.
    args[i].bstrVal = SysAllocString(argumentsLastFirst[i].c_str());
  }
  // The last two counts say that all arguments are positional and none is named.
  DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
  IDispatch* dispatch = nullptr;
  flashScript().sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  const HRESULT hr = dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
  dispatch->Release();
  // Freed only after Invoke has returned, so a sink that wants to keep a string has to copy it
  // during the call.
  for (VARIANT& v : args) SysFreeString(v.bstrVal);
  return hr;
}

}  // namespace app_test
