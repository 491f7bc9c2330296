#pragma once
// The command line as the application reads it: one raw string after the (maybe quoted) program
// name, split into "-name=value" switches. Read here without acting on any, so that a start can
// be checked before anything of its run is made.
#include <string>
#include <vector>

namespace Loom {

struct CommandLineSwitch {
  std::string name;
  std::string value;
};

// What follows the program's name on the line; empty when nothing does.
std::string CommandLineArguments(const std::string& line);
// The switches of the arguments, in their order: separated by spaces outside quotes, the value
// after the first '='.
std::vector<CommandLineSwitch> SplitCommandLine(const std::string& arguments);
// Whether the application object itself takes the switch (its HandleUnknownSwitch takes none).
bool IsFrameworkSwitch(const std::string& name);
// Whether the switches ask to play a recorded demo rather than to record one.
bool AsksToPlayADemo(const std::vector<CommandLineSwitch>& switches);
// The fatal box's words for a switch nobody takes.
std::wstring InvalidSwitchText(const std::string& name);

}  // namespace Loom
