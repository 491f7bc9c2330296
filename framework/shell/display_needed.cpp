#include "framework/shell/display_needed.h"

#include <cstdio>
#include <cstdlib>

#include "platform/display.h"

namespace Loom {

void EndUnlessDisplayReached(const std::string& display_name) {
  const std::string no_display = platform::open_display();
  if (no_display.empty()) return;
  std::fprintf(stderr, "%s needs a graphical display: %s\n", display_name.c_str(), no_display.c_str());
  std::fflush(nullptr);
  // No exit handlers: they would write this run's leak report and logs.
  std::_Exit(1);
}

}  // namespace Loom
