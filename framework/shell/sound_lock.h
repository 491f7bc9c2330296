#pragma once
// The lock the framework's sound code takes around its shared state; it exists before the
// program's entry function runs.
#include "q/critical_section.h"

namespace Loom {

extern quern::CriticalSection gSoundLock;

}  // namespace Loom
