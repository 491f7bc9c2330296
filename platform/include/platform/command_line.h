#pragma once
// Where GetCommandLineA takes its words from: the program's main hands them over; until then
// they are read from /proc/self/cmdline. Arguments are UTF-8.
#include <string>
#include <vector>

namespace platform {

void set_command_line(int argc, const char* const* argv);
void set_command_line(const std::vector<std::string>& words);

}  // namespace platform
