// The program's entry: the command line and the icon resource for the platform layer, then the
// game's main function.
#include "framework/shell/crash_report.h"
#include "game/screens/game_main.h"
#include "platform/command_line.h"
#include "platform/crt.h"
#include "platform/icon_resource.h"
#include "src/quern/loom/paths.h"
#include "win32/command_line.h"
#include "win32/modules.h"
#include "win32/window.h"

// Under the leak checker: the desktop bus and font configuration libraries keep their caches for
// the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return quern::fern_hollow::game_main(instance); }

int main(int argc, char** argv) {
  platform::crt::keep_frame_sized_blocks_in_heap();
  // After a real fault the program starts again as the helper that shows the crash windows;
  // that run is nothing else.
  if (Loom::RunCrashHelperIfRequested()) return 0;
  platform::set_command_line(argc, argv);
  platform::set_icon_resource(quern::fern_hollow::kAppIconResource, quern::loom::process_folder() + "fernhollow.png");
  return WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL);
}
