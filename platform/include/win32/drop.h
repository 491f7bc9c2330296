#pragma once
// Dragging files onto a window: OLE start-up, drop targets registered per window, the data
// objects a drag hands them, and the shell's file-list block (CF_HDROP) with its reader.
// Drags come from the back-end (files dropped on a window) or from platform/drop.h.
#include "win32/global_memory.h"
#include "win32/ole.h"
#include "win32/window.h"

typedef WORD CLIPFORMAT;
typedef struct HDROP__* HDROP;
struct DVTARGETDEVICE;
struct IEnumFORMATETC;
struct IAdviseSink;
struct IEnumSTATDATA;

typedef struct _POINTL {
  LONG x;
  LONG y;
} POINTL;

#define TYMED_NULL 0u
#define TYMED_HGLOBAL 1u
#define DVASPECT_CONTENT 1u

#define DROPEFFECT_NONE 0u
#define DROPEFFECT_COPY 1u
#define DROPEFFECT_MOVE 2u
#define DROPEFFECT_LINK 4u

#define DRAGDROP_E_NOTREGISTERED static_cast<HRESULT>(0x80040100u)
#define DRAGDROP_E_ALREADYREGISTERED static_cast<HRESULT>(0x80040101u)
#define DRAGDROP_E_INVALIDHWND static_cast<HRESULT>(0x80040102u)
#define DV_E_FORMATETC static_cast<HRESULT>(0x80040064u)
#define DV_E_LINDEX static_cast<HRESULT>(0x80040068u)
#define DV_E_TYMED static_cast<HRESULT>(0x80040069u)
#define DV_E_DVASPECT static_cast<HRESULT>(0x8004006Bu)
#define OLE_E_ADVISENOTSUPPORTED static_cast<HRESULT>(0x80040003u)
#define CO_E_NOTINITIALIZED static_cast<HRESULT>(0x800401F0u)

typedef struct tagFORMATETC {
  CLIPFORMAT cfFormat;
  DVTARGETDEVICE* ptd;
  DWORD dwAspect;
  LONG lindex;
  DWORD tymed;
} FORMATETC;

typedef struct tagSTGMEDIUM {
  DWORD tymed;
  union {
    HGLOBAL hGlobal;
    void* pointer;
  };
  IUnknown* pUnkForRelease;
} STGMEDIUM;

// The head of a CF_HDROP block: the file names follow at pFiles, each zero-terminated, the list
// ended by an empty name; wide (UTF-16) names when fWide is set.
typedef struct _DROPFILES {
  DWORD pFiles;
  POINT pt;
  BOOL fNC;
  BOOL fWide;
} DROPFILES;
static_assert(sizeof(DROPFILES) == 20, "DROPFILES is 20 bytes");

extern const IID IID_IDataObject;
extern const IID IID_IDropTarget;

struct IDataObject : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) = 0;
  virtual HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) = 0;
  virtual HRESULT STDMETHODCALLTYPE DUnadvise(DWORD connection) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** advises) = 0;
};

struct IDropTarget : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD key_state, POINTL pt, DWORD* effect) = 0;
  virtual HRESULT STDMETHODCALLTYPE DragOver(DWORD key_state, POINTL pt, DWORD* effect) = 0;
  virtual HRESULT STDMETHODCALLTYPE DragLeave() = 0;
  virtual HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD key_state, POINTL pt, DWORD* effect) = 0;
};

// Counted per thread like CoInitialize: S_OK for the first call, S_FALSE for the later ones.
HRESULT OleInitialize(LPVOID reserved);
void OleUninitialize();
// The target is held (AddRef) until it is revoked. Needs OleInitialize on the calling thread.
HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target);
HRESULT RevokeDragDrop(HWND hwnd);
// Frees the medium's global block, or releases pUnkForRelease when one is given.
void ReleaseStgMedium(STGMEDIUM* medium);

// Sets or clears WS_EX_ACCEPTFILES: a window that has it and no drop target gets WM_DROPFILES
// with a CF_HDROP block in wParam, which its procedure frees with DragFinish.
void DragAcceptFiles(HWND hwnd, BOOL accept);
// index 0xFFFFFFFF: the number of files. A null buffer: the length of the name (without its
// zero). Otherwise copies at most size - 1 characters and a zero, and answers the count copied.
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size);
UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT size);
// The drop point in the window's client coordinates; TRUE when it lies in the client area.
BOOL DragQueryPoint(HDROP drop, POINT* point);
void DragFinish(HDROP drop);
