/*
 * Keeps a process-wide set of the tracked objects that are alive, which their base class
 * constructor and destructor maintain. The same set answers queries for descriptions and feeds a
 * report to stderr at exit, unless that report is switched off or the set is empty. One mutex
 * guards the set and the switch.
 */
#include "platform/d3d9/live.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

#include "d3d9/d3d9types.h"

namespace platform {
namespace d3d9 {
namespace {

struct Registry {
  std::mutex lock;
  std::set<LiveObject*> objects;
  bool report = true;
};

void report_at_exit();

// Never destroyed: objects may still unregister while static destructors run.
Registry& registry() {
  // The static initialiser runs once, so the exit handler is registered a single time, on first
  // use of the registry.
  static Registry* r = [] {
    Registry* made = new Registry;
    std::atexit(report_at_exit);
    return made;
  }();
  return *r;
}

void report_at_exit() {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  if (!r.report || r.objects.empty()) return;
  std::fprintf(stderr, "d3d9: %zu object(s) still referenced at exit:\n", r.objects.size());
  // The mutex is held while describe runs and is not recursive, so a describe override must not
  // create or destroy a LiveObject, nor call back into these functions.
  for (LiveObject* o : r.objects) std::fprintf(stderr, "d3d9:   %s\n", o->describe().c_str());
}

}  // namespace

LiveObject::LiveObject(bool tracked) {
  if (!tracked) return;
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  r.objects.insert(this);
}

LiveObject::~LiveObject() {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  // Erasing a pointer that was never inserted does nothing, so untracked objects need no flag of
  // their own.
  r.objects.erase(this);
}

std::vector<std::string> describe_live_objects() {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  std::vector<std::string> out;
  for (LiveObject* o : r.objects) out.push_back(o->describe());
  return out;
}

void set_leak_report(bool on) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  r.report = on;
}

std::string format_text(unsigned format) {
  switch (format) {
#define FH_FMT(name) \
  case name:         \
    return #name;
    FH_FMT(D3DFMT_UNKNOWN) FH_FMT(D3DFMT_R8G8B8) FH_FMT(D3DFMT_A8R8G8B8) FH_FMT(D3DFMT_X8R8G8B8)
    FH_FMT(D3DFMT_R5G6B5) FH_FMT(D3DFMT_X1R5G5B5) FH_FMT(D3DFMT_A1R5G5B5) FH_FMT(D3DFMT_A4R4G4B4)
    FH_FMT(D3DFMT_R3G3B2) FH_FMT(D3DFMT_A8) FH_FMT(D3DFMT_A8R3G3B2) FH_FMT(D3DFMT_X4R4G4B4)
    FH_FMT(D3DFMT_A8B8G8R8) FH_FMT(D3DFMT_X8B8G8R8) FH_FMT(D3DFMT_P8) FH_FMT(D3DFMT_A8P8) FH_FMT(D3DFMT_L8)
    FH_FMT(D3DFMT_A8L8) FH_FMT(D3DFMT_A4L4) FH_FMT(D3DFMT_D16) FH_FMT(D3DFMT_D24S8) FH_FMT(D3DFMT_D24X8)
    FH_FMT(D3DFMT_D32) FH_FMT(D3DFMT_D16_LOCKABLE) FH_FMT(D3DFMT_D15S1) FH_FMT(D3DFMT_D24X4S4)
#undef FH_FMT
    default:
      // Codes without a case come out in decimal, so a report still tells them apart.
      return std::to_string(format);
  }
}

}  // namespace d3d9
}  // namespace platform
