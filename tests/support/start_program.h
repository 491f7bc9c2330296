#pragma once
// A program started as a player starts it: from its folder, with the test's environment where
// `environment` does not replace an entry and `left_out` does not name it, and its error output in
// a file when one is named.
#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace test_support {

// The process id, or -1. `in_child` runs in the new process before it changes folder (a mount
// of its own, say).
inline pid_t start_program(const std::string& program, const std::string& folder,
                           const std::map<std::string, std::string>& environment,
                           const std::vector<std::string>& switches, const std::string& errors = std::string(),
                           const std::function<void()>& in_child = nullptr,
                           const std::set<std::string>& left_out = {}) {
  // The first of two entries of one name is the one a program reads: ours replace the test's.
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (environment.count(name) == 0 && left_out.count(name) == 0) env_text.push_back(entry);
  }
  for (const auto& [name, value] : environment)
    if (left_out.count(name) == 0) env_text.push_back(name + "=" + value);
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(&e[0]);
  env.push_back(nullptr);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& s : switches) argv.push_back(const_cast<char*>(s.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!errors.empty()) {
      const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd < 0 || ::dup2(fd, 2) < 0) _exit(126);
    }
    if (in_child) in_child();
    if (::chdir(folder.c_str()) == 0) ::execve(program.c_str(), argv.data(), env.data());
    _exit(127);
  }
  return pid;
}

}  // namespace test_support
