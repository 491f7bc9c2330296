/*
 * Holds one process-wide atomic flag that any thread may set or read.
 */
#include "q/guest_run.h"

#include <atomic>

namespace quern {

namespace {
std::atomic<bool> g_guest_run{false};
}  // namespace

void set_guest_run(bool guest) { g_guest_run = guest; }
bool guest_run() { return g_guest_run; }

}  // namespace quern
