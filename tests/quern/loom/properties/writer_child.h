#pragma once
// A second process that opens a property file for writing: it succeeds only while no manager of
// this process holds the file's lock. Include in one test file per program.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "support/env_guard.h"
#include "support/second_process.h"
#include "win32/files.h"
#include "win32/handles.h"

namespace test_support {

// The file the child process opens.
constexpr char kChildPath[] = "FH_PROPERTY_FILE";

// Runs `test` of this program in a child process with the path handed over; its exit status.
inline int run_child_on_file(const std::string& test, const std::string& path) {
  EnvGuard saved(kChildPath);
  setenv(kChildPath, path.c_str(), 1);
  return run_test_in_child(test);
}

TEST(PropertyFileChild, DISABLED_Writes) {
  const char* path = getenv(kChildPath);
  ASSERT_NE(path, nullptr);
  HANDLE writer = CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE);
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
}

}  // namespace test_support
