#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "flash/shockwave_flash.h"
#include "platform/ole.h"
#include "platform/ole/flash_standin.h"

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IOleObject = {0x00000112, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IOleInPlaceObject = {0x00000113, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IOleWindow = {0x00000114, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IOleInPlaceFrame = {0x00000116, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IOleClientSite = {0x00000118, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IOleInPlaceSite = {0x00000119, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IOleInPlaceSiteEx = {0x9C2CAD80, 0x3424, 0x11CF, {0xB6, 0x70, 0x00, 0xAA, 0x00, 0x4C, 0xD6, 0xD8}};
const IID IID_IOleInPlaceSiteWindowless = {0x922EADA0, 0x3424, 0x11CF, {0xB6, 0x70, 0x00, 0xAA, 0x00, 0x4C, 0xD6, 0xD8}};
const IID IID_IOleInPlaceObjectWindowless = {0x1C2056CC, 0x5EF4, 0x101B, {0x8B, 0xC8, 0x00, 0xAA, 0x00, 0x3E, 0x3B, 0x29}};
const IID IID_IConnectionPointContainer = {0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IConnectionPoint = {0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

namespace ShockwaveFlashObjects {
const CLSID CLSID_ShockwaveFlash = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID IID_IShockwaveFlash = {0xD27CDB6C, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID DIID__IShockwaveFlashEvents = {0xD27CDB6D, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
}  // namespace ShockwaveFlashObjects

namespace platform {
namespace ole {

namespace {

struct GuidLess {
  // Byte order is enough for a map key, and a GUID has no padding bytes that could differ between
  // equal ids.
  bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};

struct Registry {
  std::mutex lock;
  std::map<GUID, ClassFactory, GuidLess> classes;
  std::vector<std::string> notices;
};

void register_system_classes_(Registry& r) {
  r.classes.clear();
  r.classes[ShockwaveFlashObjects::CLSID_ShockwaveFlash] = &create_flash_standin;
}

// Built on first use and never deleted, so it stays usable while other statics are being
// destroyed.
Registry& registry() {
  static Registry* r = [] {
    auto* made = new Registry;
    register_system_classes_(*made);
    return made;
  }();
  return *r;
}

thread_local int t_com_users = 0;

}  // namespace

// An empty factory removes the class.
void register_class(const CLSID& clsid, ClassFactory factory) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  if (factory) {
    r.classes[clsid] = std::move(factory);
  } else {
    r.classes.erase(clsid);
  }
}

void reset_classes() {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  // Drops whatever was registered since and restores the built-in class.
  register_system_classes_(r);
}

void note(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  r.notices.push_back(text);
}

std::vector<std::string> notices() {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  return r.notices;
}

}  // namespace ole
}  // namespace platform

// The first call on a thread gives S_OK and nested ones S_FALSE; both count and need a matching
// CoUninitialize.
HRESULT CoInitialize(void*) { return platform::ole::t_com_users++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  // Surplus calls are ignored, so the count does not go negative.
  if (platform::ole::t_com_users > 0) --platform::ole::t_com_users;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID riid, void** object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  platform::ole::ClassFactory factory;
  {
    platform::ole::Registry& r = platform::ole::registry();
    std::lock_guard<std::mutex> g(r.lock);
    auto found = r.classes.find(clsid);
    if (found == r.classes.end()) return REGDB_E_CLASSNOTREG;
    // Copied so that the factory runs without the lock: the mutex is not recursive, and
    // create_flash_standin calls note(), which takes it.
    factory = found->second;
  }
  // No class here supports aggregation.
  if (outer) return CLASS_E_CLASSNOTAVAILABLE;
  return factory(riid, object);
}

// The copy ends at the first zero unit and stores no length, which is why SysStringLen has to
// count. A text of two characters takes three units with its zero. The copy comes from new[] and
// must go back through SysFreeString.
BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  size_t n = 0;
  while (text[n]) ++n;
  auto* copy = new OLECHAR[n + 1];
  std::memcpy(copy, text, (n + 1) * sizeof(OLECHAR));
  return copy;
}

void SysFreeString(BSTR text) { delete[] text; }

UINT SysStringLen(BSTR text) {
  UINT n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}
