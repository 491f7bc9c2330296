#pragma once
// Reads the profiler's report of the calling thread back as a tree.
#include <unistd.h>

#include <sstream>
#include <string>

#include "q/file.h"
#include "q/scope_profiler.h"
#include "quern/quern_test_support.h"
#include "support/scratch_folder.h"

namespace quern_test {

// Whether the profiler's report of this thread lists `child` directly under `parent`.
inline bool profiled_under(const char* parent, const char* child) {
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return false;
  test_support::ScratchFolder folder("fh-profile");
  if (chdir(folder.path().c_str()) != 0) return false;
  quern::ScopeProfiler::write_report(0.0f);
  // The run's folder for its own files takes the report once an application's set-up named it.
  std::istringstream lines(read_bytes(linux_path(quern::output_path("profile.log"))));
  const bool back = chdir(cwd) == 0;
  size_t parent_indent = std::string::npos;
  for (std::string line; std::getline(lines, line);) {
    const size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos) continue;
    const std::string name = line.substr(indent, line.find(": ", indent) - indent);
    if (parent_indent != std::string::npos) {
      if (indent <= parent_indent) parent_indent = std::string::npos;
      else if (indent == parent_indent + 2 && name == child) return back;
    }
    if (name == parent) parent_indent = indent;
  }
  return false;
}

}  // namespace quern_test
