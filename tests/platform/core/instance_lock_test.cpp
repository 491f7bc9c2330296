#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/handle.h"
#include "platform/instance_lock.h"
#include "platform/text.h"
#include "platform/waits.h"
#include "support/scratch_folder.h"
#include "support/second_process.h"
#include "support/wait.h"
#include "win32/errors.h"
#include "win32/sync.h"

namespace {

namespace fs = std::filesystem;

const char kChildName[] = "FH_INSTANCE_CHILD_NAME";
const char kChildExpect[] = "FH_INSTANCE_CHILD_EXPECT";

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(runtime_.path().empty()); dir_ = runtime_.path(); }

  // A process that holds a flock on the file, as an earlier version did, until it is killed; 0 when
  // it could not take it.
  static pid_t start_flock_holder(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0) return 0;
    const pid_t holder = fork();
    if (holder == 0) {
      const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      const char locked = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
      if (write(ready[1], &locked, 1) != 1) _exit(1);
      pause();
      _exit(0);
    }
    close(ready[1]);
    char locked = 0;
    const bool told = holder > 0 && read(ready[0], &locked, 1) == 1;
    close(ready[0]);
    if (told && locked == '1') return holder;
    if (holder > 0) {
      kill(holder, SIGKILL);
      waitpid(holder, nullptr, 0);
    }
    return 0;
  }

  // Another process's try at the flock of the file, as an earlier version starting: 0 when it took
  // it, 1 when the file is flocked elsewhere (this process closing a second descriptor of the file
  // would drop its record lock).
  static int flock_elsewhere(const std::string& path) {
    const pid_t other = fork();
    if (other == 0) {
      const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
      if (fd < 0) _exit(2);
      _exit(flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno == EWOULDBLOCK ? 1 : 3);
    }
    int status = -1;
    if (other < 0 || waitpid(other, &status, 0) != other || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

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

  EXPECT_EQ(platform::InstanceLock::holder(wide), getpid());
  EXPECT_EQ(second_instance(name, ERROR_ALREADY_EXISTS), 0);

  // Within this process the name is the same object, and no other process is involved.
  HANDLE again = CreateMutexW(nullptr, FALSE, reinterpret_cast<LPCWSTR>(wide.c_str()));
  EXPECT_EQ(again, first);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CloseHandle(again);

  ASSERT_TRUE(ReleaseMutex(first));
  ASSERT_TRUE(CloseHandle(first));
  EXPECT_EQ(platform::InstanceLock::holder(wide), 0);
  EXPECT_EQ(second_instance(name, ERROR_SUCCESS), 0);
}

// A process the holder forks (a message box's helper) shares none of its lock and none of its
// exit: the holder's end frees the name while the child lives on, and the child's exit ends it
// with its own status, although a lock of the platform's waits was held at the fork by a thread
// the child does not have.
TEST_F(InstanceLockTest, AForkedChildNeitherKeepsTheLockNorBlocksAtItsExit) {
  const std::string name = "FernHollowForkMutex" + std::to_string(getpid());
  // The holder's orphaned child comes to this process, which can then wait for it.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  setenv(kChildName, name.c_str(), 1);
  const int status = test_support::run_test_in_child("InstanceLockChild.DISABLED_ForksWhileTheWaitsAreLocked");
  unsetenv(kChildName);
  EXPECT_EQ(status, 0);
  const pid_t forked = static_cast<pid_t>(std::atol(test_support::ReadWholeFile(dir_ + "/forked").c_str()));
  ASSERT_GT(forked, 0) << "the holder did not fork";

  EXPECT_EQ(kill(forked, 0), 0) << "the forked child should still live";
  {
    platform::InstanceLock lock(platform::utf8_to_utf16(name));
    EXPECT_FALSE(lock.held_elsewhere()) << "the forked child kept the holder's lock";
  }

  std::ofstream(dir_ + "/go").close();
  int child_status = 0;
  const bool ended = test_support::eventually([&] { return waitpid(forked, &child_status, WNOHANG) == forked; });
  if (!ended) {
    kill(forked, SIGKILL);
    waitpid(forked, nullptr, 0);
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  ASSERT_TRUE(ended) << "the forked child blocked in its exit";
  ASSERT_TRUE(WIFEXITED(child_status));
  EXPECT_EQ(WEXITSTATUS(child_status), 7);
}

// An earlier version held the lock file with flock, which the record lock does not see: while
// another process holds such a lock the name counts as held, by that process, and once it has
// ended the name is taken. Taken, it holds the flock too, until it is given up, so an earlier
// version started meanwhile ends as a second start.
TEST_F(InstanceLockTest, AnEarlierVersionsFlockCountsAsHeld) {
  const std::string name = "FernHollowEarlierMutex" + std::to_string(getpid());
  const std::u16string wide = platform::utf8_to_utf16(name);
  const std::string path = platform::InstanceLock::lock_path(wide);
  const pid_t earlier = start_flock_holder(path);
  ASSERT_GT(earlier, 0) << "the earlier version's flock was not taken";
  auto end_earlier = [&] {
    kill(earlier, SIGKILL);
    waitpid(earlier, nullptr, 0);
  };

  HANDLE seen = CreateMutexW(nullptr, FALSE, reinterpret_cast<LPCWSTR>(wide.c_str()));
  const DWORD error = GetLastError();
  const pid_t holder = platform::InstanceLock::holder(wide);
  if (seen) CloseHandle(seen);
  end_earlier();
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(holder, earlier);

  HANDLE mine = CreateMutexW(nullptr, TRUE, reinterpret_cast<LPCWSTR>(wide.c_str()));
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  // An earlier version started now finds its flock taken, for as long as the name is held.
  EXPECT_EQ(flock_elsewhere(path), 1) << "an earlier version could take the flock beside this one";
  EXPECT_EQ(second_instance(name, ERROR_ALREADY_EXISTS), 0);
  EXPECT_EQ(flock_elsewhere(path), 1) << "the flock went before the name was given up";
  ReleaseMutex(mine);
  CloseHandle(mine);
  EXPECT_EQ(flock_elsewhere(path), 0) << "the flock outlived the name";
}

// The kernel's lock table comes a page per read, and locks taken and given back between the reads
// shift it: the earlier version is named all the same.
TEST_F(InstanceLockTest, TheFlocksHolderIsNamedWhileOtherLocksComeAndGo) {
  const std::u16string wide = platform::utf8_to_utf16("FernHollowBusyTable" + std::to_string(getpid()));
  const pid_t earlier = start_flock_holder(platform::InstanceLock::lock_path(wide));
  ASSERT_GT(earlier, 0) << "the earlier version's flock was not taken";
  // A table of several pages, and locks coming and going in it all the time.
  std::vector<int> held;
  for (int i = 0; i < 400; ++i) {
    const int fd = open((dir_ + "/held" + std::to_string(i)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) held.push_back(fd);
  }
  std::atomic<bool> stop{false};
  std::vector<std::thread> coming_and_going;
  for (int t = 0; t < 4; ++t)
    coming_and_going.emplace_back([&, t] {
      const int fd = open((dir_ + "/busy" + std::to_string(t)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      while (fd >= 0 && !stop) {
        flock(fd, LOCK_EX);
        flock(fd, LOCK_UN);
      }
      if (fd >= 0) close(fd);
    });
  int named = 0;
  const int asked = 500;
  for (int i = 0; i < asked; ++i) named += platform::InstanceLock::holder(wide) == earlier;
  stop = true;
  for (std::thread& t : coming_and_going) t.join();
  for (int fd : held) close(fd);
  kill(earlier, SIGKILL);
  waitpid(earlier, nullptr, 0);
  EXPECT_EQ(held.size(), 400u);
  EXPECT_EQ(named, asked);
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
  if (error == ERROR_ALREADY_EXISTS) {
    EXPECT_EQ(platform::InstanceLock::holder(wide), getppid());
  }
  CloseHandle(h);
}

// Runs only as the holder started by AForkedChildNeitherKeepsTheLockNorBlocksAtItsExit: takes the
// name, forks while another thread holds the waits' lock, and ends; the child waits for the word
// "go" in the shared folder, then exits with 7.
TEST(InstanceLockChild, DISABLED_ForksWhileTheWaitsAreLocked) {
  const char* name = std::getenv(kChildName);
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (!name || !dir) GTEST_SKIP() << "started by InstanceLockTest only";
  const std::u16string wide = platform::utf8_to_utf16(name);
  HANDLE h = CreateMutexW(nullptr, TRUE, reinterpret_cast<LPCWSTR>(wide.c_str()));
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

  std::atomic<bool> locked{false}, release{false};
  std::thread holder([&] {
    std::lock_guard<std::mutex> g(platform::wait_mutex());
    locked = true;
    while (!release) std::this_thread::yield();
  });
  while (!locked) std::this_thread::yield();
  const pid_t child = fork();
  if (child == 0) {
    const std::string go = std::string(dir) + "/go";
    test_support::eventually([&] { return access(go.c_str(), F_OK) == 0; });
    std::exit(7);
  }
  release = true;
  holder.join();
  ASSERT_GT(child, 0);
  std::ofstream(std::string(dir) + "/forked") << child;
}

}  // namespace
