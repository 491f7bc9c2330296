/*
 * Checks that one thread's last error stays out of another's, and that three errno values map to
 * their Win32 codes.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "win32/errors.h"

TEST(LastError, IsPerThreadAndMapsErrno) {
  SetLastError(ERROR_ALREADY_EXISTS);
  // Starts at 1, so a 0 afterwards must come from the new thread's own GetLastError.
  DWORD seen_by_other = 1;
  std::thread([&] { seen_by_other = GetLastError(); }).join();
  EXPECT_EQ(seen_by_other, static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));

  EXPECT_EQ(platform::win32_error_from_errno(ENOENT), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(platform::win32_error_from_errno(EEXIST), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(platform::win32_error_from_errno(EACCES), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}
