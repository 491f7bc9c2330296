// The error library's names of results: bare, as the engine's exception texts show them.
#include <cstdint>

#include "d3d9/dxerr9.h"

namespace {

// One row of the lookup table. The code is unsigned so rows can be written as plain hex, and the
// name is a string literal that lives as long as the program, so it is handed out without copying
// and must not be freed.
struct ResultName {
  uint32_t code;
  const char* name;
};

// Puts a Direct3D code into the low half of a failure result. The code must fit in 16 bits or it
// would disturb the upper half. For example, 2152 is 0x868, so d3d(2152) is 0x88760868.
constexpr uint32_t d3d(uint32_t code) { return 0x88760000u | code; }
// Same scheme with the DirectSound upper half: 150 is 0x96, so dsound(150) is 0x88780096.
constexpr uint32_t dsound(uint32_t code) { return 0x88780000u | code; }

// Codes shared with the generic COM results answer with the generic name, as the SDK does.
const ResultName kNames[] = {
    {0x00000000u, "S_OK"},
    {0x00000001u, "S_FALSE"},
    {0x80004001u, "E_NOTIMPL"},
    {0x80004002u, "E_NOINTERFACE"},
    {0x80004003u, "E_POINTER"},
    {0x80004004u, "E_ABORT"},
    {0x80004005u, "E_FAIL"},
    {0x8000FFFFu, "E_UNEXPECTED"},
    {0x80070005u, "E_ACCESSDENIED"},
    {0x80070006u, "E_HANDLE"},
    {0x8007000Eu, "E_OUTOFMEMORY"},
    {0x80070057u, "E_INVALIDARG"},
    {0x80040110u, "CLASS_E_NOAGGREGATION"},
    {0x0876086Fu, "D3DOK_NOAUTOGEN"},
    {d3d(2072), "D3DERR_WRONGTEXTUREFORMAT"},
    {d3d(2073), "D3DERR_UNSUPPORTEDCOLOROPERATION"},
    {d3d(2074), "D3DERR_UNSUPPORTEDCOLORARG"},
    {d3d(2075), "D3DERR_UNSUPPORTEDALPHAOPERATION"},
    {d3d(2076), "D3DERR_UNSUPPORTEDALPHAARG"},
    {d3d(2077), "D3DERR_TOOMANYOPERATIONS"},
    {d3d(2078), "D3DERR_CONFLICTINGTEXTUREFILTER"},
    {d3d(2079), "D3DERR_UNSUPPORTEDFACTORVALUE"},
    {d3d(2081), "D3DERR_CONFLICTINGRENDERSTATE"},
    {d3d(2082), "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
    {d3d(2086), "D3DERR_CONFLICTINGTEXTUREPALETTE"},
    {d3d(2087), "D3DERR_DRIVERINTERNALERROR"},
    {d3d(2150), "D3DERR_NOTFOUND"},
    {d3d(2151), "D3DERR_MOREDATA"},
    {d3d(2152), "D3DERR_DEVICELOST"},
    {d3d(2153), "D3DERR_DEVICENOTRESET"},
    {d3d(2154), "D3DERR_NOTAVAILABLE"},
    {d3d(380), "D3DERR_OUTOFVIDEOMEMORY"},
    {d3d(2155), "D3DERR_INVALIDDEVICE"},
    {d3d(2156), "D3DERR_INVALIDCALL"},
    {d3d(2157), "D3DERR_DRIVERINVALIDCALL"},
    {d3d(540), "D3DERR_WASSTILLDRAWING"},
    {dsound(10), "DSERR_ALLOCATED"},
    {dsound(30), "DSERR_CONTROLUNAVAIL"},
    {dsound(50), "DSERR_INVALIDCALL"},
    {dsound(70), "DSERR_PRIOLEVELNEEDED"},
    {dsound(100), "DSERR_BADFORMAT"},
    {dsound(120), "DSERR_NODRIVER"},
    {dsound(130), "DSERR_ALREADYINITIALIZED"},
    {dsound(150), "DSERR_BUFFERLOST"},
    {dsound(160), "DSERR_OTHERAPPHASPRIO"},
    {dsound(170), "DSERR_UNINITIALIZED"},
    {dsound(180), "DSERR_BUFFERTOOSMALL"},
    {dsound(190), "DSERR_DS8_REQUIRED"},
    {dsound(200), "DSERR_SENDLOOP"},
    {dsound(210), "DSERR_BADSENDBUFFERGUID"},
    {dsound(220), "DSERR_OBJECTNOTFOUND"},
    {dsound(230), "DSERR_FXUNAVAILABLE"},
};

}  // namespace

// Scans the table from the top, so if a code were listed twice the earlier row would answer.
const char* WINAPI DXGetErrorString9A(HRESULT result) {
  // HRESULT is signed and failures are negative: -2147467259 becomes 0x80004005 here and matches
  // E_FAIL.
  const uint32_t code = static_cast<uint32_t>(result);
  for (const ResultName& entry : kNames)
    if (entry.code == code) return entry.name;
  // An unlisted code still yields a printable string, so callers get no null.
  return "Unknown";
}

const char* WINAPI DXGetErrorStringA(HRESULT result) { return DXGetErrorString9A(result); }
