/*
 * Lets a host window embed a control: the host implements the site interfaces, the control the
 * object interfaces, and each finds the other's abilities through QueryInterface with the
 * identifiers below. A host starts COM, creates the object by class, passes its site to
 * SetClientSite and activates it with DoVerb. Events return through a connection point to a sink.
 * Teardown goes the other way: Unadvise, Close, SetClientSite with null, the last Release, and
 * CoUninitialize after that.
 */
#pragma once
// COM start-up, object creation and the OLE in-place interfaces a hosted control and its site
// talk through, with their standard identifiers. Objects are made from the class registry
// (platform/ole.h); no class of the system is registered here except the stand-ins.
#include "win32/gdi.h"
#include "win32/messages.h"
#include "win32/unknown.h"

typedef GUID CLSID;
typedef const CLSID& REFCLSID;
typedef LONG DISPID;
typedef DWORD LCID;
typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef OLECHAR* BSTR;
typedef SHORT VARIANT_BOOL;
typedef USHORT VARTYPE;
typedef struct HRGN__* HRGN;

// True is -1, all 16 bits set, so a comparison with TRUE (1) fails; test against VARIANT_FALSE
// instead.
#define VARIANT_TRUE static_cast<VARIANT_BOOL>(-1)
#define VARIANT_FALSE static_cast<VARIANT_BOOL>(0)
#define VT_EMPTY 0
#define VT_BSTR 8
#define VT_BOOL 11

#define CLSCTX_INPROC_SERVER 0x1u
#define OLEIVERB_INPLACEACTIVATE (-5)
#define OLECLOSE_SAVEIFDIRTY 0
#define OLECLOSE_NOSAVE 1
#define DISPATCH_METHOD 0x1

// The cast turns the unsigned literal into a negative HRESULT, which is what FAILED tests for.
// Positive codes such as S_FALSE (1) therefore pass SUCCEEDED, and code that must tell them apart
// has to compare with S_OK.
#define REGDB_E_CLASSNOTREG static_cast<HRESULT>(0x80040154u)
#define CLASS_E_CLASSNOTAVAILABLE static_cast<HRESULT>(0x80040111u)
#define DISP_E_MEMBERNOTFOUND static_cast<HRESULT>(0x80020003u)
#define CONNECT_E_NOCONNECTION static_cast<HRESULT>(0x80040200u)

#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

// vt says which union member is valid: VT_BSTR means bstrVal, VT_BOOL means boolVal, VT_EMPTY
// none. Set both together, and don't read lVal after writing boolVal, since the narrower member
// leaves the other bytes as they were. The reserved words place the union at offset 8.
typedef struct tagVARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONG lVal;
    VARIANT_BOOL boolVal;
    BSTR bstrVal;
    void* byref;
  };
} VARIANT, VARIANTARG;

typedef struct tagDISPPARAMS {
  // Argument i of a call is rgvarg[cArgs - 1 - i]: with three arguments the first is rgvarg[2] and
  // the last rgvarg[0].
  VARIANTARG* rgvarg;  // the arguments in reverse order: the last one first
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
} DISPPARAMS;

typedef struct tagOIFI {
  UINT cb;
  BOOL fMDIApp;
  HWND hwndFrame;
  void* haccel;
  UINT cAccelEntries;
} OLEINPLACEFRAMEINFO;

// extern is needed because a namespace-scope const otherwise has internal linkage. Interfaces are
// matched by the value of these identifiers, not by their address.
extern const IID IID_IUnknown;
extern const IID IID_IDispatch;
extern const IID IID_IClassFactory;
extern const IID IID_IOleObject;
extern const IID IID_IOleClientSite;
extern const IID IID_IOleWindow;
extern const IID IID_IOleInPlaceSite;
extern const IID IID_IOleInPlaceSiteEx;
extern const IID IID_IOleInPlaceSiteWindowless;
extern const IID IID_IOleInPlaceObject;
extern const IID IID_IOleInPlaceObjectWindowless;
extern const IID IID_IOleInPlaceFrame;
extern const IID IID_IConnectionPointContainer;
extern const IID IID_IConnectionPoint;
extern const IID IID_NULL;

// Declared but not defined here, so pointers to them can be passed along, but calling a method,
// even Release, needs the full definition.
struct IOleInPlaceFrame;
struct IOleInPlaceUIWindow;
struct IOleContainer;
struct IMoniker;

struct IClassFactory : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) = 0;
};

struct IDispatch : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, void** info) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                                  DISPID* ids) = 0;
  virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                                           VARIANT* result, void* exception, UINT* bad_argument) = 0;
};

struct IOleClientSite : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SaveObject() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) = 0;
  virtual HRESULT STDMETHODCALLTYPE ShowObject() = 0;
  virtual HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL show) = 0;
  virtual HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() = 0;
};

// The operations of IOleObject a container of an in-place control calls.
struct IOleObject : IUnknown {
  // The virtual methods take their table slots in declaration order, so a control and its host
  // must be built with the same declaration; inserting or reordering one breaks calls between
  // them. A null site detaches the control.
  virtual HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) = 0;
  virtual HRESULT STDMETHODCALLTYPE Close(DWORD save_option) = 0;
  virtual HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, MSG* message, IOleClientSite* site, LONG index, HWND parent,
                                           const RECT* rect) = 0;
};

struct IOleWindow : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) = 0;
  virtual HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enter) = 0;
};

struct IOleInPlaceSite : IOleWindow {
  virtual HRESULT STDMETHODCALLTYPE CanInPlaceActivate() = 0;
  virtual HRESULT STDMETHODCALLTYPE OnInPlaceActivate() = 0;
  virtual HRESULT STDMETHODCALLTYPE OnUIActivate() = 0;
  // The frame and document pointers are outputs that carry a reference, which the caller releases.
  virtual HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                                     RECT* position, RECT* clip, OLEINPLACEFRAMEINFO* info) = 0;
  virtual HRESULT STDMETHODCALLTYPE Scroll(SIZE extent) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL undoable) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() = 0;
  virtual HRESULT STDMETHODCALLTYPE DiscardUndoState() = 0;
  virtual HRESULT STDMETHODCALLTYPE DeactivateAndUndo() = 0;
  virtual HRESULT STDMETHODCALLTYPE OnPosRectChange(const RECT* position) = 0;
};

struct IOleInPlaceSiteEx : IOleInPlaceSite {
  virtual HRESULT STDMETHODCALLTYPE OnInPlaceActivateEx(BOOL* no_redraw, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnInPlaceDeactivateEx(BOOL no_redraw) = 0;
  virtual HRESULT STDMETHODCALLTYPE RequestUIActivate() = 0;
};

struct IOleInPlaceSiteWindowless : IOleInPlaceSiteEx {
  virtual HRESULT STDMETHODCALLTYPE CanWindowlessActivate() = 0;
  // In a class that implements this interface, an unqualified GetCapture, SetFocus or GetDC finds
  // the member; the window function of that name must be written with a leading ::.
  virtual HRESULT STDMETHODCALLTYPE GetCapture() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCapture(BOOL capture) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFocus(BOOL focus) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDC(const RECT* rect, DWORD flags, HDC* dc) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReleaseDC(HDC dc) = 0;
  virtual HRESULT STDMETHODCALLTYPE InvalidateRect(const RECT* rect, BOOL erase) = 0;
  virtual HRESULT STDMETHODCALLTYPE InvalidateRgn(HRGN region, BOOL erase) = 0;
  virtual HRESULT STDMETHODCALLTYPE ScrollRect(INT dx, INT dy, const RECT* scroll, const RECT* clip) = 0;
  virtual HRESULT STDMETHODCALLTYPE AdjustRect(RECT* rect) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnDefWindowMessage(UINT message, WPARAM wparam, LPARAM lparam,
                                                       LRESULT* result) = 0;
};

struct IOleInPlaceObject : IOleWindow {
  virtual HRESULT STDMETHODCALLTYPE InPlaceDeactivate() = 0;
  virtual HRESULT STDMETHODCALLTYPE UIDeactivate() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetObjectRects(const RECT* position, const RECT* clip) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReactivateAndUndo() = 0;
};

struct IOleInPlaceObjectWindowless : IOleInPlaceObject {
  // The message's answer goes to *result; the HRESULT separately says whether the control handled
  // it, with S_FALSE meaning it did not.
  virtual HRESULT STDMETHODCALLTYPE OnWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDropTarget(IUnknown** target) = 0;
};

struct IConnectionPoint : IUnknown {
  // The connection point holds a reference to the sink until Unadvise receives the cookie returned
  // here. If the sink also holds the control, skipping that call leaves a cycle that keeps both
  // alive.
  virtual HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) = 0;
};

struct IConnectionPointContainer : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** point) = 0;
};

// S_OK for the first call of a thread, S_FALSE for the later ones.
HRESULT CoInitialize(void* reserved);
// Balances each successful CoInitialize on the same thread, including those that answered S_FALSE.
void CoUninitialize();
// From the class registry; REGDB_E_CLASSNOTREG for a class nobody registered.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object);

// Wide COM strings: UTF-16 units, terminated; null stands for the empty string.
BSTR SysAllocString(const OLECHAR* text);
// Takes strings from SysAllocString only. BSTR is a plain OLECHAR pointer to the compiler, so
// passing a literal or a new[] buffer by mistake still compiles.
void SysFreeString(BSTR text);
// Counts UTF-16 units without the terminator, not bytes or characters; a surrogate pair counts as
// 2.
UINT SysStringLen(BSTR text);
