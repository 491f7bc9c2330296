#pragma once
// Two-process tests: this test program run again for one disabled test, and a private
// XDG_RUNTIME_DIR that both processes share for their lock files and sockets.
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/env_guard.h"
#include "support/scratch_folder.h"

extern char** environ;

namespace test_support {

// Runs `test` (a DISABLED_ test of this program) in a child process with the current
// environment; answers its exit status, or -1 when it could not run or did not exit.
inline int run_test_in_child(const std::string& test) {
  std::string filter = "--gtest_filter=" + test;
  char* argv[] = {const_cast<char*>("test-child"), &filter[0],
                  const_cast<char*>("--gtest_also_run_disabled_tests"), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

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
