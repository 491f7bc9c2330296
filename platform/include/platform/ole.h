#pragma once
// The class registry behind CoCreateInstance, and what the Flash stand-in has said. The Flash
// class is registered from the start with a stand-in: no Flash player exists here, so every
// movie it is given ends at once, and its first creation notes that once.
#include <functional>
#include <string>
#include <vector>

#include "win32/ole.h"

namespace platform {
namespace ole {

using ClassFactory = std::function<HRESULT(REFIID riid, void** object)>;
// Registers (or replaces) a class. An empty factory removes it.
void register_class(const CLSID& clsid, ClassFactory factory);
// Puts the system's own registrations back (the Flash stand-in).
void reset_classes();

// What the stand-ins noted, in order; each note is also written to stderr.
std::vector<std::string> notices();

}  // namespace ole
}  // namespace platform
