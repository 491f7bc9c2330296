#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/handle.h"
#include "platform/instance_lock.h"
#include "platform/text.h"
#include "win32/errors.h"
#include "support/second_process.h"
#include "win32/sync.h"

namespace {

namespace fs = std::filesystem;

const char kChildName[] = "FH_INSTANCE_CHILD_NAME";
const char kChildExpect[] = "FH_INSTANCE_CHILD_EXPECT";

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(runtime_.path().empty()); dir_ = runtime_.path(); }

  // Runs this test program again as a second process that creates the named mutex and checks
  // the last error it sees; answers the child's exit status (0: it saw what was expected).
  static int second_instance(const std::string& name, DWORD expect) {
    setenv(kChildName, name.c_str(), 1);
    setenv(kChildExpect, std::to_string(expect).c_str(), 1);
    const int status = test_support::run_test_in_child("InstanceLockChild.DISABLED_CreatesTheMutex");
    unsetenv(kChildName);
    unsetenv(kChildExpect);
    return status;
  }

  test_support::ScratchRuntimeDir runtime_{"fh-instance"};
  std::string dir_;
};

TEST_F(InstanceLockTest, SecondProcessSeesTheMutexAsExisting) {
  const std::string name = "FernHollowTestMutex" + std::to_string(getpid());
  const std::u16string wide = platform::utf8_to_utf16(name);

  HANDLE first = CreateMutexW(nullptr, TRUE, reinterpret_cast<LPCWSTR>(wide.c_str()));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(fs::exists(dir_ + "/" + name + ".lock"));

  EXPECT_EQ(second_instance(name, ERROR_ALREADY_EXISTS), 0);

  // Within this process the name is the same object, and no other process is involved.
  HANDLE again = CreateMutexW(nullptr, FALSE, reinterpret_cast<LPCWSTR>(wide.c_str()));
  EXPECT_EQ(again, first);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CloseHandle(again);

  ASSERT_TRUE(ReleaseMutex(first));
  ASSERT_TRUE(CloseHandle(first));
  EXPECT_EQ(second_instance(name, ERROR_SUCCESS), 0);
}

TEST_F(InstanceLockTest, LocksOfOneNameInOneProcessShareTheFile) {
  const std::u16string name = u"Local\\Shared/Name";
  EXPECT_EQ(platform::InstanceLock::lock_path(name), dir_ + "/Shared_Name.lock");
  EXPECT_EQ(platform::InstanceLock::lock_path(u"Global\\\x0418\x043C\x044F"),
            dir_ + "/\xD0\x98\xD0\xBC\xD1\x8F.lock");
  platform::InstanceLock a(name);
  {
    platform::InstanceLock b(name);
    EXPECT_FALSE(b.held_elsewhere());
  }
  EXPECT_FALSE(a.held_elsewhere());
  // Still held after the second one went: another process is kept out.
  EXPECT_EQ(second_instance("Shared_Name", ERROR_ALREADY_EXISTS), 0);
}

// Runs only as the second process started by the tests above.
TEST(InstanceLockChild, DISABLED_CreatesTheMutex) {
  const char* name = std::getenv(kChildName);
  const char* expect = std::getenv(kChildExpect);
  if (!name || !expect) GTEST_SKIP() << "started by InstanceLockTest only";
  std::u16string wide = platform::utf8_to_utf16(name);
  HANDLE h = CreateMutexW(nullptr, TRUE, reinterpret_cast<LPCWSTR>(wide.c_str()));
  DWORD error = GetLastError();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(error, static_cast<DWORD>(std::atoi(expect)));
  CloseHandle(h);
}

}  // namespace
