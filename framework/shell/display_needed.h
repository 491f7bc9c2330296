#pragma once
// A program that shows windows needs a display to show them on.
#include <string>

namespace Loom {

// A program's very first step, before the instance check and before anything of its run is
// written: opens the display. A start that reaches none (and was not asked to run headless) says
// so on the error output in one line, naming the program and what it tried, and ends at once
// with status 1, holding no lock and having written no file.
void EndUnlessDisplayReached(const std::string& display_name);

}  // namespace Loom
