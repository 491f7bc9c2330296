/*
 * Checks the cached Windows version queries and the shared data folder that depends on them. Each
 * test sets the version the platform layer reports and then resets the cache, in that order,
 * because the first query fixes the answers until the next reset.
 */
#include "framework/shell/os_version.h"

#include <gtest/gtest.h>

#include "framework/shell/path_utils.h"
#include "platform/sysinfo.h"

namespace {

class OsVersion : public ::testing::Test {
 protected:
  // The reported version and the cache are process-wide, so both go back to their defaults;
  // otherwise a faked version would reach the tests that run later.
  void TearDown() override {
    platform::set_os_version(platform::OsVersion{});
    Loom::ResetOsVersionCache();
  }
  // Changes what the platform reports but not the cached answers. A test that wants the new
  // version seen must also call ResetOsVersionCache.
  void Report(uint32_t major, uint32_t platformId) {
    platform::OsVersion v;
    v.major = major;
    v.platform_id = platformId;
    platform::set_os_version(v);
  }
};

TEST_F(OsVersion, AnswersAreKeptAfterTheFirstQuery) {
  // Major 4 with platform id 1 is the Windows 9x family; id 2 is the NT family.
  Report(4, 1);
  Loom::ResetOsVersionCache();
  EXPECT_TRUE(Loom::IsWindows9x());
  EXPECT_FALSE(Loom::IsWindowsVistaOrLater());
  Report(6, 2);
  EXPECT_TRUE(Loom::IsWindows9x());
  EXPECT_FALSE(Loom::IsWindowsVistaOrLater());
  Loom::ResetOsVersionCache();
  EXPECT_FALSE(Loom::IsWindows9x());
  EXPECT_TRUE(Loom::IsWindowsVistaOrLater());
}

TEST_F(OsVersion, SharedDataFolderOnlyFromVistaOn) {
  Report(5, 2);  // XP
  Loom::ResetOsVersionCache();
  Loom::SetSharedDataFolder("C:\\ProgramData\\Farm");
  EXPECT_EQ(Loom::GetSharedDataFolder(), "");

  Report(6, 2);
  Loom::ResetOsVersionCache();
  Loom::SetSharedDataFolder("C:\\ProgramData\\Farm");
  // A missing trailing separator is added, so a file name can be appended directly.
  EXPECT_EQ(Loom::GetSharedDataFolder(), "C:\\ProgramData\\Farm\\");
  Loom::SetSharedDataFolder("/data/farm/");
  EXPECT_EQ(Loom::GetSharedDataFolder(), "/data/farm/");
  // The separator added is the one the folder uses.
  Loom::SetSharedDataFolder("/data/farm");
  EXPECT_EQ(Loom::GetSharedDataFolder(), "/data/farm/");
  Loom::SetSharedDataFolder("C:\\x\\");
  EXPECT_EQ(Loom::GetSharedDataFolder(), "C:\\x\\");
}

}  // namespace
