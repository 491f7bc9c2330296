/*
 * Keeps the current application pointer in an atomic, so one thread can set it while another reads
 * it.
 */
#include "framework/shell/crash_report_app.h"

#include <atomic>

namespace Loom {

namespace {
std::atomic<CrashReportApp*> g_app{nullptr};
}

CrashReportApp* GetCrashReportApp() { return g_app; }
void SetCrashReportApp(CrashReportApp* app) { g_app = app; }

}  // namespace Loom
