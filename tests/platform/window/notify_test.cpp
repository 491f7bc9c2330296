// A single instance across two processes: the second finds the named mutex taken and broadcasts
// the registered notify message; the running one hears it under its own id for the name.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/handle.h"
#include "platform/text.h"
#include "support/second_process.h"
#include "win32/errors.h"
#include "win32/sync.h"
#include "window_fixture.h"

namespace window_test {
namespace {


const char kChildProduct[] = "FH_NOTIFY_CHILD_PRODUCT";

std::u16string wide(const std::string& s) { return platform::utf8_to_utf16(s); }

class NotifyTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_FALSE(runtime_.path().empty());
  }

  // This test program again, as the second instance of `product`; answers its exit status.
  static int second_instance(const std::string& product) {
    setenv(kChildProduct, product.c_str(), 1);
    const int status = test_support::run_test_in_child("NotifyChild.DISABLED_SecondInstance");
    unsetenv(kChildProduct);
    return status;
  }

  test_support::ScratchRuntimeDir runtime_{"fh-notify"};
};

TEST_F(NotifyTest, SecondInstanceNotifiesTheRunningOne) {
  const std::string product = "FernHollowNotifyTest" + std::to_string(getpid());
  const std::u16string notify_name = wide("Notify" + product), mutex_name = wide(product + "Mutex");
  const UINT notify = RegisterWindowMessageW(reinterpret_cast<LPCWSTR>(notify_name.c_str()));
  ASSERT_GE(notify, 0xC000u);
  HANDLE mutex = CreateMutexW(nullptr, TRUE, reinterpret_cast<LPCWSTR>(mutex_name.c_str()));
  ASSERT_NE(mutex, nullptr);
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  make_window("main");

  EXPECT_EQ(second_instance(product), 0);
  const Transcript heard = pump();
  EXPECT_EQ(std::count(heard.begin(), heard.end(), describe(notify, 0, 0)), 1) << ::testing::PrintToString(heard);

  // Once the running instance lets go, the next start is the running one.
  ASSERT_TRUE(ReleaseMutex(mutex));
  ASSERT_TRUE(CloseHandle(mutex));
  platform::window::headless::reset();
  EXPECT_EQ(second_instance(product), 1);
}

// A broadcast reaches only the processes that share the runtime folder of the named mutexes,
// so two sessions (or two test runs) of one user never hear each other.
TEST_F(NotifyTest, OnlyTheSameRuntimeFolderHearsTheBroadcast) {
  const std::string product = "FernHollowNotifyScope" + std::to_string(getpid());
  const std::u16string notify_name = wide("Notify" + product);
  const UINT notify = RegisterWindowMessageW(reinterpret_cast<LPCWSTR>(notify_name.c_str()));
  ASSERT_GE(notify, 0xC000u);
  make_window("main");

  setenv(kChildProduct, product.c_str(), 1);
  {
    test_support::ScratchRuntimeDir other("fh-notify-other");
    ASSERT_FALSE(other.path().empty());
    EXPECT_EQ(test_support::run_test_in_child("NotifyChild.DISABLED_Broadcast"), 0);
  }
  Transcript heard = pump();
  EXPECT_EQ(std::count(heard.begin(), heard.end(), describe(notify, 0, 0)), 0) << ::testing::PrintToString(heard);

  EXPECT_EQ(test_support::run_test_in_child("NotifyChild.DISABLED_Broadcast"), 0);
  unsetenv(kChildProduct);
  heard = pump();
  EXPECT_EQ(std::count(heard.begin(), heard.end(), describe(notify, 0, 0)), 1) << ::testing::PrintToString(heard);
}

// Runs only as a child of the test above: broadcasts the product's notify message.
TEST(NotifyChild, DISABLED_Broadcast) {
  const char* product = std::getenv(kChildProduct);
  if (!product) GTEST_SKIP() << "started by NotifyTest only";
  platform::window::headless::reset();
  const std::u16string notify_name = wide(std::string("Notify") + product);
  const UINT notify = RegisterWindowMessageW(reinterpret_cast<LPCWSTR>(notify_name.c_str()));
  ASSERT_NE(notify, 0u);
  ASSERT_TRUE(PostMessageW(HWND_BROADCAST, notify, 0, 0));
}

// Runs only as the second process started above. Exit status 0: it found the mutex taken and
// broadcast; 1: it owned the mutex, so it is the running instance.
TEST(NotifyChild, DISABLED_SecondInstance) {
  const char* product = std::getenv(kChildProduct);
  if (!product) GTEST_SKIP() << "started by NotifyTest only";
  platform::window::headless::reset();
  // Another name first, so the notify id here differs from the running instance's.
  RegisterWindowMessageW(reinterpret_cast<LPCWSTR>(u"SomethingElse"));
  const std::u16string notify_name = wide(std::string("Notify") + product);
  const std::u16string mutex_name = wide(std::string(product) + "Mutex");
  const UINT notify = RegisterWindowMessageW(reinterpret_cast<LPCWSTR>(notify_name.c_str()));
  ASSERT_NE(notify, 0u);
  HANDLE mutex = CreateMutexW(nullptr, TRUE, reinterpret_cast<LPCWSTR>(mutex_name.c_str()));
  ASSERT_NE(mutex, nullptr);
  if (GetLastError() != ERROR_ALREADY_EXISTS) std::_Exit(1);
  ASSERT_TRUE(PostMessageW(HWND_BROADCAST, notify, 0, 0));
  CloseHandle(mutex);
}

}  // namespace
}  // namespace window_test
