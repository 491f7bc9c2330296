// The grouped manager's worker threads: loaders taking priority and background jobs, promotion of
// a loader whose job a screen waits for, the ruler's background queue and its memory limits, and
// shut-down. Loads block on gates the tests open; waits end on a condition, with a deadline.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "q/resources/group_resource_manager.h"
#include "quern/quern_test_support.h"
#include "src/resources/group_locks.h"
#include "support/scratch_folder.h"
#include "support/wait.h"
#include "win32/threads.h"

namespace {

using quern::resources::GroupResourceManager;
using quern::resources::Resource;

using test_support::eventually;

class Gate {
 public:
  void open() {
    std::lock_guard<std::mutex> guard(lock_);
    open_ = true;
    opened_.notify_all();
  }
  void pass() {
    std::unique_lock<std::mutex> guard(lock_);
    opened_.wait(guard, [this] { return open_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable opened_;
  bool open_ = false;
};

class MeteredResource : public Resource {
 public:
  MeteredResource(const std::string& name, uint64_t size, bool in_use = false)
      : Resource(name, ""), size_(size), in_use_(in_use) {}
  uint32_t memory_size() override {
    ++sized;
    return static_cast<uint32_t>(size_);
  }
  bool is_in_use() override { return in_use_; }

  static std::atomic<int> sized;  // memory_size calls: the ruler's memory checks read them

 private:
  uint64_t size_;
  bool in_use_;
};
std::atomic<int> MeteredResource::sized{0};

// Loads of a gated name wait until the test opens its gate. Gates are set before the threads
// start.
class GatedLoader : public quern::resources::ResourceLoader {
 public:
  std::shared_ptr<Resource> load(const std::string& name, const std::string& options) override {
    {
      std::lock_guard<std::mutex> guard(lock_);
      ++loads_[name];
      priorities_.insert(GetThreadPriority(GetCurrentThread()));
    }
    auto gate = gates.find(name);
    if (gate != gates.end()) gate->second.pass();
    return std::make_shared<MeteredResource>(name, 1);
  }
  int loads(const std::string& name) {
    std::lock_guard<std::mutex> guard(lock_);
    return loads_[name];
  }
  // Of the threads that loaded.
  std::set<int> thread_priorities() {
    std::lock_guard<std::mutex> guard(lock_);
    return priorities_;
  }

  std::map<std::string, Gate> gates;

 private:
  std::mutex lock_;
  std::map<std::string, int> loads_;
  std::set<int> priorities_;
};

std::string key(const std::string& name) { return "t_f?_" + name + "_o?_"; }

class GroupThreadsTest : public ::testing::Test {
 protected:
  void start(int loaders) {
    manager.register_loader("t", loader);
    manager.set_loader_count(loaders);
    manager.start(folder / "grm.dat", "", 0);
  }
  // A loader thread's flag for the key it is loading.
  bool loading_with_priority(const std::string& job) {
    quern::resources::Shared threads(quern::resources::threads_lock);
    for (const auto& state : manager.thread_states) {
      if (state.second.job_key == job && state.second.priority) return true;
    }
    return false;
  }
  std::vector<std::string> background() {
    quern::resources::Shared lock(quern::resources::background_lock);
    std::vector<std::string> keys;
    for (const auto& job : manager.background_jobs) keys.push_back(job.key);
    return keys;
  }

  test_support::ScratchFolder folder;
  std::shared_ptr<GatedLoader> loader = std::make_shared<GatedLoader>();
  GroupResourceManager manager;
};

TEST_F(GroupThreadsTest, AFlushIsDoneOnlyWhenItsLastResourceIsIn) {
  loader->gates["r9"];
  for (int i = 0; i < 10; ++i) manager.group("level")->add_resource("t", "r" + std::to_string(i), "");
  start(4);
  manager.wait("level");
  quern::resources::LoadInfo info;
  manager.flush_requests(&info);
  EXPECT_EQ(info.job_count, 10);
  ASSERT_TRUE(eventually([&] {
    for (int i = 0; i < 9; ++i) {
      if (!manager.is_loaded(key("r" + std::to_string(i)))) return false;
    }
    return loading_with_priority(key("r9"));
  }));
  EXPECT_FALSE(manager.is_loading_done());
  EXPECT_FALSE(manager.is_loaded(key("r9")));
  loader->gates["r9"].open();
  ASSERT_TRUE(eventually([&] { return manager.is_loading_done(); }));
  EXPECT_TRUE(manager.is_loaded(key("r9")));
  EXPECT_EQ(manager.progress(), 1.0f);
  EXPECT_EQ(loader->thread_priorities(), std::set<int>{THREAD_PRIORITY_BELOW_NORMAL});
}

TEST_F(GroupThreadsTest, ABackgroundLoadAScreenWaitsForKeepsLoadingUndone) {
  loader->gates["k"];
  manager.group("ahead")->add_resource("t", "k", "");
  manager.group("screen")->add_resource("t", "k", "");
  manager.group("screen")->add_resource("t", "l", "");
  start(2);
  manager.set_group_level("ahead", 1);
  ASSERT_TRUE(eventually([&] { return manager.is_in_progress(key("k")); }));
  EXPECT_FALSE(loading_with_priority(key("k")));

  // The other loader takes k from the priority queue, finds it under way and promotes its loader.
  manager.wait("screen");
  manager.flush_requests();
  ASSERT_TRUE(eventually([&] { return manager.is_loaded(key("l")) && loading_with_priority(key("k")); }));
  EXPECT_FALSE(manager.is_loading_done());
  EXPECT_EQ(manager.progress(), 1.0f);  // both taken
  loader->gates["k"].open();
  ASSERT_TRUE(eventually([&] { return manager.is_loading_done(); }));
  EXPECT_TRUE(manager.is_loaded(key("k")));
  EXPECT_EQ(loader->loads("k"), 1);
}

TEST_F(GroupThreadsTest, APriorityJobLoadedMeanwhileCountsItsWeightAndIsDropped) {
  loader->gates["a"];
  manager.group("screen")->add_resource("t", "a", "");
  manager.group("screen")->add_resource("t", "b", "");
  manager.previous_load_times[key("b")] = 5;
  start(1);
  manager.wait("screen");
  manager.flush_requests();
  ASSERT_TRUE(eventually([&] { return manager.is_in_progress(key("a")); }));
  EXPECT_EQ(manager.progress(), 1.0f / 6);
  manager.do_load("t", "b", "");  // the main thread needs it first
  loader->gates["a"].open();
  ASSERT_TRUE(eventually([&] { return manager.is_loading_done(); }));
  EXPECT_EQ(manager.progress(), 1.0f);
  EXPECT_EQ(loader->loads("b"), 1);
}

TEST_F(GroupThreadsTest, TheSameLevelAgainLeavesTheBackgroundQueue) {
  manager.group("g")->add_resource("t", "a", "");
  start(0);  // the ruler alone: the queue stays as it is built
  manager.set_group_level("g", 1);
  ASSERT_TRUE(eventually([&] { return background() == std::vector<std::string>{key("a")}; }));
  // Two more ruler passes first: the rebuild just seen may have begun before the level was set,
  // and the flag it left behind is taken by the pass after it.
  for (const char* name : {"x0", "x00"}) {
    const int sized = MeteredResource::sized;
    manager.do_load("t", name, "");
    ASSERT_TRUE(eventually([&] { return MeteredResource::sized > sized; }));
  }
  ASSERT_EQ(background(), std::vector<std::string>{key("a")});

  manager.group("g")->add_resource("t", "b", "");
  manager.set_group_level("g", 1);
  // Two more memory checks: the second runs in a pass that began after the level was set.
  const int before = MeteredResource::sized;
  manager.do_load("t", "x1", "");
  ASSERT_TRUE(eventually([&] { return MeteredResource::sized >= before + 1; }));
  const int after_first = MeteredResource::sized;
  manager.do_load("t", "x2", "");
  ASSERT_TRUE(eventually([&] { return MeteredResource::sized >= after_first + 2; }));
  EXPECT_EQ(background(), std::vector<std::string>{key("a")});

  manager.set_group_level("g", 2);
  ASSERT_TRUE(eventually([&] { return background() == std::vector<std::string>({key("a"), key("b")}); }));
}

TEST_F(GroupThreadsTest, AFailedJobIsLoggedAndTheLoaderGoesOn) {
  loader->gates["k"];
  manager.group("screen")->add_resource("nope", "a", "");  // a state file from another build
  manager.group("screen")->add_resource("t", "k", "");
  start(1);
  const std::string logged = quern_test::main_log_text_of([&] {
    manager.wait("screen");
    manager.flush_requests();
    ASSERT_TRUE(eventually([&] { return manager.is_in_progress(key("k")); }));
  });
  EXPECT_NE(logged.find("[grm] error: nope_f?_a_o?_: no loader for typenope\n"), std::string::npos) << logged;
  EXPECT_FALSE(manager.is_in_progress("nope_f?_a_o?_"));
  EXPECT_FALSE(manager.is_loaded("nope_f?_a_o?_"));

  // Shut-down waits for the load under way.
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    manager.shutdown();
    stopped = true;
  });
  loader->gates["k"].open();
  stopper.join();
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(manager.threads.empty());
  quern::resources::Shared timing(quern::resources::timing_lock);
  EXPECT_EQ(manager.load_times.count(key("k")), 1u);
}

// The ruler's memory check on fixed sizes, run on the test's thread.
TEST(GroupMemoryTest, FreesUnheldResourcesLevelByLevelUntilBelowTheLimits) {
  constexpr uint64_t MiB = 1048576;
  struct Item {
    const char* name;
    uint64_t mib;
    int level;       // of the groups holding it; 4: both levels 0 and 3
    bool in_use;
    bool held;       // a screen keeps its own pointer
  };
  struct Case {
    const char* what;
    std::vector<Item> items;
    std::set<std::string> kept;
  };
  const Case cases[] = {
      {"200 MiB: nothing goes",
       {{"a", 100, 0, false, false}, {"b", 100, 0, false, false}},
       {"a", "b"}},
      {"300 MiB: level 0 only, in key order, until below 200 MiB; never a held one",
       {{"a", 60, 0, false, true},
        {"b", 60, 0, false, false},
        {"c", 60, 0, false, false},
        {"d", 60, 0, false, false},
        {"s", 60, 4, false, false}},
       {"a", "d", "s"}},
      {"710 MiB: level 3 after level 0, until below 600 MiB; never one in use",
       {{"a", 10, 0, false, false},
        {"c", 100, 3, true, false},
        {"d", 100, 3, false, false},
        {"e", 100, 3, false, false},
        {"f", 100, 3, false, false},
        {"g", 100, 3, false, false},
        {"h", 100, 3, false, false},
        {"i", 100, 3, false, false}},
       {"c", "f", "g", "h", "i"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GroupResourceManager manager;
    std::vector<std::shared_ptr<Resource>> held;
    for (const Item& item : c.items) {
      auto resource = std::make_shared<MeteredResource>(item.name, item.mib * MiB, item.in_use);
      manager.loaded[key(item.name)] = resource;
      if (item.held) held.push_back(resource);
      if (item.level == 0 || item.level == 4) manager.group("low")->add_resource("t", item.name, "");
      if (item.level == 3 || item.level == 4) manager.group("high")->add_resource("t", item.name, "");
    }
    manager.set_group_level("low", 0);
    manager.set_group_level("high", 3);
    manager.free_memory();
    std::set<std::string> kept;
    for (const Item& item : c.items) {
      if (manager.loaded.count(key(item.name))) kept.insert(item.name);
    }
    EXPECT_EQ(kept, c.kept);
  }
}

}  // namespace
