#pragma once
// The string tables of version resources. Linux files carry none, so the program (or a test)
// states them per file; a file without one has no version resource.
#include <map>
#include <string>

namespace platform {

// block: language and code page as eight hex digits, "040904B0"; strings: name to text.
void set_version_strings(const std::string& path, const std::string& block,
                         const std::map<std::string, std::string>& strings);
void clear_version_strings();

}  // namespace platform
