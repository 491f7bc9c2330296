/*
 * Cuts a raw command line into name and value pairs and answers questions about them.
 * CommandLineArguments drops the program name, SplitCommandLine parses what is left, and
 * AsksToPlayADemo reads the resulting list. No state is kept between calls.
 */
#include "framework/shell/command_line_switches.h"

#include <algorithm>
#include <iterator>

namespace Loom {

namespace {

// The names LoomAppBase::HandleCommandLineSwitch takes.
const char* const kFrameworkSwitches[] = {"-play",     "-record", "-recnum",      "-playnum",
                                          "-demofile", "-crash",  "-screensaver", "-changedir"};

}  // namespace

std::string CommandLineArguments(const std::string& line) {
  size_t start = 0;
  if (!line.empty() && line[0] == '"') {
    // For "a b.exe" -play the closing quote is at 8, so the search skips the space inside the name
    // and returns -play.
    const size_t close = line.find('"', 1);
    if (close == std::string::npos) return std::string();
    start = close + 1;
  }
  const size_t space = line.find(' ', start);
  return space == std::string::npos ? std::string() : line.substr(space + 1);
}

std::vector<CommandLineSwitch> SplitCommandLine(const std::string& arguments) {
  std::vector<CommandLineSwitch> switches;
  CommandLineSwitch current;
  bool inValue = false;
  bool quoted = false;
  auto finish = [&] {
    // Repeated spaces, or a space after a closing quote, arrive here with no name and add nothing.
    if (!current.name.empty()) switches.push_back(current);
    current = CommandLineSwitch();
    inValue = false;
  };
  for (char c : arguments) {
    if (c == '"') {
      quoted = !quoted;
      // A closing quote ends the switch even without a space: -demofile="a b" gives the value a b.
      if (!quoted) finish();
    } else if (c == ' ' && !quoted) {
      finish();
    } else if (c == '=') {
      inValue = true;
    } else if (inValue) {
      current.value += c;
    } else {
      current.name += c;
    }
  }
  finish();
  return switches;
}

bool IsFrameworkSwitch(const std::string& name) {
  return std::find(std::begin(kFrameworkSwitches), std::end(kFrameworkSwitches), name) !=
         std::end(kFrameworkSwitches);
}

bool AsksToPlayADemo(const std::vector<CommandLineSwitch>& switches) {
  bool play = false;
  // The last of the switches that choose wins, as the application takes them in order.
  for (const CommandLineSwitch& s : switches) {
    if (s.name == "-play" || s.name == "-playnum") play = true;
    if (s.name == "-record" || s.name == "-recnum") play = false;
  }
  return play;
}

std::wstring InvalidSwitchText(const std::string& name) {
  std::wstring text = L"Invalid command line parameter: ";
  // Going through unsigned char keeps bytes from 0x80 up from being sign-extended where char is
  // signed.
  for (unsigned char c : name) text += static_cast<wchar_t>(c);
  return text;
}

}  // namespace Loom
