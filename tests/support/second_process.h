#pragma once
// Two-process tests: this test program run again for one disabled test, and a private
// XDG_RUNTIME_DIR that both processes share for their lock files and sockets.
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/env_guard.h"
#include "support/scratch_folder.h"

extern char** environ;

namespace test_support {

// The current environment for a child run of this test program, less the file by which the
// test guard (cmake/gtest_guard.sh) sees this program end early: the child, finishing its one
// test, would remove it for us.
inline std::vector<char*> child_test_environment() {
  static const char kMarker[] = "TEST_PREMATURE_EXIT_FILE=";
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, kMarker, sizeof kMarker - 1) != 0) env.push_back(*e);
  env.push_back(nullptr);
  return env;
}

// Starts `test` (a DISABLED_ test of this program) in a child process with the current
// environment (child_test_environment); its process id, or -1 when it could not start.
inline pid_t start_test_in_child(const std::string& test) {
  std::string filter = "--gtest_filter=" + test;
  char* argv[] = {const_cast<char*>("test-child"), &filter[0],
                  const_cast<char*>("--gtest_also_run_disabled_tests"), nullptr};
  std::vector<char*> env = child_test_environment();
  pid_t pid = 0;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, env.data()) != 0) return -1;
  return pid;
}

// Waits for the child, doing `meanwhile` (when given) again and again until it ends; its exit
// status, or -1 when it did not exit.
inline int wait_for_child(pid_t pid, const std::function<void()>& meanwhile = nullptr) {
  if (pid <= 0) return -1;
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(pid, &status, meanwhile ? WNOHANG : 0)) == 0) {
    meanwhile();
    usleep(1000);
  }
  if (ended != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Runs `test` in a child process (start_test_in_child) and waits for it.
inline int run_test_in_child(const std::string& test) { return wait_for_child(start_test_in_child(test)); }

// A fresh XDG_RUNTIME_DIR for the object's life; the previous value comes back afterwards.
class ScratchRuntimeDir {
 public:
  explicit ScratchRuntimeDir(const char* prefix) : folder_(prefix) {
    if (!folder_.path().empty()) setenv("XDG_RUNTIME_DIR", folder_.path().c_str(), 1);
  }

  // Empty when the folder could not be made.
  const std::string& path() const { return folder_.path(); }

 private:
  EnvGuard saved_{"XDG_RUNTIME_DIR"};  // first, so the old value is taken before it changes
  ScratchFolder folder_;
};

}  // namespace test_support
