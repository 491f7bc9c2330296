#include <cstdint>

#include "framework/shell/string_utils.h"

namespace Loom {
namespace {

struct ResultName {
  uint32_t code;
  const char* name;
};

constexpr uint32_t D3dError(uint32_t code) { return 0x88760000u | code; }
constexpr uint32_t DSoundError(uint32_t code) { return 0x88780000u | code; }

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
    {D3dError(2072), "D3DERR_WRONGTEXTUREFORMAT"},
    {D3dError(2073), "D3DERR_UNSUPPORTEDCOLOROPERATION"},
    {D3dError(2074), "D3DERR_UNSUPPORTEDCOLORARG"},
    {D3dError(2075), "D3DERR_UNSUPPORTEDALPHAOPERATION"},
    {D3dError(2076), "D3DERR_UNSUPPORTEDALPHAARG"},
    {D3dError(2077), "D3DERR_TOOMANYOPERATIONS"},
    {D3dError(2078), "D3DERR_CONFLICTINGTEXTUREFILTER"},
    {D3dError(2079), "D3DERR_UNSUPPORTEDFACTORVALUE"},
    {D3dError(2081), "D3DERR_CONFLICTINGRENDERSTATE"},
    {D3dError(2082), "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
    {D3dError(2086), "D3DERR_CONFLICTINGTEXTUREPALETTE"},
    {D3dError(2087), "D3DERR_DRIVERINTERNALERROR"},
    {D3dError(2150), "D3DERR_NOTFOUND"},
    {D3dError(2151), "D3DERR_MOREDATA"},
    {D3dError(2152), "D3DERR_DEVICELOST"},
    {D3dError(2153), "D3DERR_DEVICENOTRESET"},
    {D3dError(2154), "D3DERR_NOTAVAILABLE"},
    {D3dError(380), "D3DERR_OUTOFVIDEOMEMORY"},
    {D3dError(2155), "D3DERR_INVALIDDEVICE"},
    {D3dError(2156), "D3DERR_INVALIDCALL"},
    {D3dError(2157), "D3DERR_DRIVERINVALIDCALL"},
    {D3dError(540), "D3DERR_WASSTILLDRAWING"},
    {DSoundError(10), "DSERR_ALLOCATED"},
    {DSoundError(30), "DSERR_CONTROLUNAVAIL"},
    {DSoundError(50), "DSERR_INVALIDCALL"},
    {DSoundError(70), "DSERR_PRIOLEVELNEEDED"},
    {DSoundError(100), "DSERR_BADFORMAT"},
    {DSoundError(120), "DSERR_NODRIVER"},
    {DSoundError(130), "DSERR_ALREADYINITIALIZED"},
    {DSoundError(150), "DSERR_BUFFERLOST"},
    {DSoundError(160), "DSERR_OTHERAPPHASPRIO"},
    {DSoundError(170), "DSERR_UNINITIALIZED"},
    {DSoundError(180), "DSERR_BUFFERTOOSMALL"},
    {DSoundError(190), "DSERR_DS8_REQUIRED"},
    {DSoundError(200), "DSERR_SENDLOOP"},
    {DSoundError(210), "DSERR_BADSENDBUFFERGUID"},
    {DSoundError(220), "DSERR_OBJECTNOTFOUND"},
    {DSoundError(230), "DSERR_FXUNAVAILABLE"},
};

}  // namespace

std::string DirectXErrorText(HRESULT result) {
  const uint32_t code = static_cast<uint32_t>(result);
  for (const ResultName& entry : kNames)
    if (entry.code == code) return entry.name;
  return "Unknown";
}

}  // namespace Loom
