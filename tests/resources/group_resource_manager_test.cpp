// The grouped manager's cache, groups and nested requests, and its state file read from
// hand-typed bytes.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "q/io/io_block.h"
#include "q/resources/group_resource_manager.h"
#include "q/type_name.h"
#include "quern/quern_test_support.h"
#include "support/scratch_folder.h"

namespace {

using quern::resources::GroupResourceManager;
using quern::resources::Resource;

// Adds nothing to Resource, so the base class answers for size, use and emptiness; the shutdown
// test counts it with 0 bytes.
class PlainResource : public Resource {
 public:
  using Resource::Resource;
};
// The shutdown report prints this string in its totals per type, so the expected log there has to
// match it to the letter.
QUERN_REGISTER_TYPE_NAME(PlainResource, "class quern::resources::PlainResource");

// Loading "outer" requests "inner" through the manager; "bad" throws.
class CountingLoader : public quern::resources::ResourceLoader {
 public:
  // The loader keeps a plain reference to the manager it is registered with, so the manager has to
  // outlive every load.
  explicit CountingLoader(GroupResourceManager& manager) : manager_(manager) {}
  std::shared_ptr<Resource> load(const std::string& name, const std::string& options) override {
    // Counted before the name is looked at, so a load that throws counts too.
    ++calls;
    if (name == "bad") {
      // Asked from inside the load, the only time the key can be in progress. The answer is kept
      // in a field because the throw below ends the call without a result.
      marked_in_progress = manager_.is_in_progress("t_f?_bad_o?_");
      throw std::runtime_error("broken file");
    }
    // The returned resource is dropped; what matters is that the request is made while "outer" is
    // still loading, which makes it a nested one.
    if (name == "outer") manager_.do_load("t", "inner", "");
    return std::make_shared<PlainResource>(name, options);
  }
  int calls = 0;
  bool marked_in_progress = false;

 private:
  GroupResourceManager& manager_;
};

TEST(GroupResourceManagerTest, CachesGroupsAndNestedRequests) {
  GroupResourceManager manager;
  auto loader = std::make_shared<CountingLoader>(manager);
  manager.register_loader("t", loader);
  manager.pop_group();  // empty stack: nothing
  EXPECT_EQ(manager.current_group, nullptr);
  // A key is the type, "_f?_", the name, "_o?_" and the options, so with empty options it ends in
  // "_o?_". The tests below type such keys by hand.
  EXPECT_EQ(quern::resources::GroupResourceDesc("loom::image", "p", "").key, "loom::image_f?_p_o?_");

  // A type without a loader: thrown to the caller, nothing cached, nothing left in progress.
  try {
    // The manager throws a plain std::string here, which a handler for std::exception would not
    // catch. The message runs "type" and the type's name together without a space.
    manager.do_load("nope", "a", "");
    FAIL() << "no throw";
  } catch (const std::string& message) {
    EXPECT_EQ(message, "no loader for typenope");
  }
  EXPECT_TRUE(manager.loaded.empty());
  EXPECT_FALSE(manager.is_in_progress("nope_f?_a_o?_"));

  // From here until pop_group, direct requests are also listed in "menu".
  manager.push_group("menu");
  auto first = manager.do_load("t", "a", "");
  auto second = manager.do_load("t", "a", "");
  // Both pointers lead to the same object: the second request came from the cache and never
  // reached the loader.
  EXPECT_EQ(first, second);
  EXPECT_EQ(loader->calls, 1);
  EXPECT_EQ(manager.loaded.count("t_f?_a_o?_"), 1u);

  manager.do_load("t", "outer", "");
  // The set holds the key of the resource that asked, "outer", not of the one it asked for.
  // "inner" is missing from "menu" below for the same reason: it was requested by a load, not by
  // the group.
  EXPECT_EQ(manager.nested_load_keys, (std::set<std::string>{"t_f?_outer_o?_"}));
  std::vector<std::string> keys;
  for (const auto& desc : manager.group("menu")->resources) keys.push_back(desc.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"t_f?_a_o?_", "t_f?_outer_o?_"}));
  // The repeated request for "a" adds no second entry, which leaves nope, a, outer and inner.
  EXPECT_EQ(manager.all_resources_group->resources.size(), 4u);  // inner and the failed "nope" too

  // A load that throws leaves no job behind: the next request is the group's own again.
  EXPECT_THROW(manager.do_load("t", "bad", ""), std::runtime_error);
  manager.do_load("t", "b", "");
  // Had the failed "bad" stayed on as the running job, "b" would have looked nested and the key of
  // "bad" would be a second entry here.
  EXPECT_EQ(manager.nested_load_keys.size(), 1u);
  // A request is listed even if its load fails: "bad" is in the group although it never gets into
  // the loaded table.
  EXPECT_EQ(manager.group("menu")->resources.size(), 4u);  // a, bad, b, outer
  EXPECT_EQ(manager.loaded.count("t_f?_bad_o?_"), 0u);
  EXPECT_TRUE(loader->marked_in_progress);
  EXPECT_FALSE(manager.is_in_progress("t_f?_bad_o?_"));

  manager.pop_group();
  EXPECT_EQ(manager.current_group, nullptr);
  // A key the group has no delay for gives one hour in milliseconds, not 0, so it can't be
  // mistaken for something needed at once.
  EXPECT_EQ(manager.group("none")->delay("x"), 3600000u);
}

TEST(GroupResourceManagerTest, ADelayIsTheTimeSinceTheGroupsClockLastRestarted) {
  // With the virtual clock the delays follow from the advance_ms calls and can be compared
  // exactly.
  platform::clock::VirtualScope clock(1000);
  quern::resources::Group group("menu");
  // Held at 0 until the screen is first shown.
  platform::clock::advance_ms(400);
  group.add_resource("t", "early", "");
  EXPECT_EQ(group.delay("t_f?_early_o?_"), 0u);

  group.restart_clock();
  platform::clock::advance_ms(250);
  group.add_resource("t", "late", "");
  EXPECT_EQ(group.delay("t_f?_late_o?_"), 250u);

  // Shown again: counted from there.
  group.restart_clock();
  platform::clock::advance_ms(30);
  // Adding the same resource again replaces its delay of 250. Counted from the first restart it
  // would be 280.
  group.add_resource("t", "late", "");
  EXPECT_EQ(group.delay("t_f?_late_o?_"), 30u);
}

TEST(GroupResourceManagerTest, FlushQueuesMissingResourcesOnceWithWeights) {
  GroupResourceManager manager;
  auto loader = std::make_shared<CountingLoader>(manager);
  manager.register_loader("t", loader);
  manager.group("a")->add_resource("t", "shared", "");
  manager.group("a")->add_resource("t", "slow", "");
  manager.group("b")->add_resource("t", "shared", "");
  manager.group("b")->add_resource("t", "cached", "");
  // Loaded beforehand, so the flush finds it in the cache and queues no job for it although "b"
  // lists it.
  manager.do_load("t", "cached", "");
  // Earlier load times serve as weights: 9 for "slow" and 1 for "shared" make the total of 10
  // expected below.
  manager.previous_load_times["t_f?_slow_o?_"] = 9;
  manager.previous_load_times["t_f?_shared_o?_"] = 0;  // 0 weighs 1, like a missing entry

  // wait only notes the request; flush_requests turns the noted groups into jobs and empties the
  // list. "shared" is in both groups but gets one job.
  manager.wait("a");
  manager.wait("b");
  quern::resources::LoadInfo info;
  manager.flush_requests(&info);
  ASSERT_EQ(manager.priority_jobs.size(), 2u);
  EXPECT_EQ(manager.priority_jobs.front().key, "t_f?_shared_o?_");
  EXPECT_EQ(manager.priority_jobs.back().key, "t_f?_slow_o?_");
  EXPECT_EQ(manager.total_weight, 10u);
  EXPECT_TRUE(info.has_jobs);
  // The division is a whole-number one, so 2.5 becomes 2.
  EXPECT_EQ(info.estimate_ms, 2u);  // 10 / 4 loaders
  EXPECT_EQ(info.job_count, 2);
  EXPECT_TRUE(manager.requests.empty());
  // Flushing put both groups at level 3. The table is keyed by level and holds several groups
  // under one key.
  EXPECT_EQ(manager.group_levels.count(3), 2u);
  EXPECT_FALSE(manager.is_loading_done());

  // The same level again changes nothing.
  manager.levels_changed = false;
  // The flag was cleared by hand just above, so it shows what this call alone does.
  manager.set_group_level("a", 3);
  EXPECT_FALSE(manager.levels_changed);
  EXPECT_EQ(manager.group_levels.size(), 2u);
  // Moving "a" to another level does raise the flag, and the group is then found under its new
  // level.
  manager.set_group_level("a", 1);
  EXPECT_TRUE(manager.levels_changed);
  EXPECT_EQ(manager.group_levels.count(1), 1u);
}

TEST(GroupResourceManagerTest, WaitingForAnUnusedGroupQueuesNothing) {
  GroupResourceManager manager;
  quern::resources::LoadInfo info;
  // Stale values, to show that the flush overwrites the caller's info even when it has nothing to
  // queue.
  info.has_jobs = true;
  info.job_count = 5;
  const std::string logged = quern_test::main_log_text_of([&] {
    manager.wait("x");
    manager.flush_requests(&info);
    manager.levels_changed = false;
    manager.set_group_level("x", 3);  // logged again, nothing else
    // Level 0 is logged as "unload", while level 3 is logged as "load".
    manager.set_group_level("#not_load#", 0);
  });
  EXPECT_EQ(logged, "[grm] wait: x, 0\n[grm] load: x, 0\n[grm] load: x, 0\n[grm] unload: #not_load#, 0\n");
  EXPECT_FALSE(info.has_jobs);
  EXPECT_EQ(info.job_count, 0);
  // With nothing queued the progress is a full 1, not a share of a total weight of zero.
  EXPECT_EQ(manager.progress(), 1.0f);
  EXPECT_TRUE(manager.is_loading_done());
  manager.thread_states[12].priority = true;  // a loader still on a priority job
  EXPECT_FALSE(manager.is_loading_done());
  ASSERT_EQ(manager.group_levels.size(), 2u);
  // The table is sorted by level, so its last entry is the group with the highest one.
  EXPECT_EQ(manager.group_levels.rbegin()->first, 3);
  EXPECT_EQ(manager.group_levels.rbegin()->second->name, "x");
}

// Reloading asks the manager for "inner"; "gone" loaded nothing.
class ReloadingResource : public Resource {
 public:
  ReloadingResource(GroupResourceManager& manager, const std::string& name)
      : Resource(name, ""), manager_(manager) {}
  bool is_empty() override { return name == "gone"; }
  // The request comes from inside a reload, as the loader's request for "inner" comes from inside
  // a load.
  void reload() override { manager_.do_load("t", "inner", ""); }

 private:
  GroupResourceManager& manager_;
};

TEST(GroupResourceManagerTest, CheckAndReloadDropsEmptyResources) {
  GroupResourceManager manager;
  manager.register_loader("t", std::make_shared<CountingLoader>(manager));
  manager.push_group("menu");
  // Both are put straight into the table under short keys, without a request, so "menu" stays
  // empty until the manager itself is asked.
  manager.loaded["gone"] = std::make_shared<ReloadingResource>(manager, "gone");
  manager.loaded["r"] = std::make_shared<ReloadingResource>(manager, "r");
  // Reloading "r" adds "inner" to the same table that is being checked, so the pass has to cope
  // with entries appearing while it runs.
  manager.check_and_reload();
  EXPECT_EQ(manager.loaded.count("gone"), 0u);
  EXPECT_EQ(manager.loaded.count("t_f?_inner_o?_"), 1u);
  // A reload counts as a running job under its table key: "inner" is put down to "r" and kept out
  // of "menu", although "menu" is the current group.
  EXPECT_EQ(manager.nested_load_keys, (std::set<std::string>{"r"}));
  EXPECT_TRUE(manager.group("menu")->resources.empty());
  manager.do_load("t", "a", "");  // outside the reload again
  EXPECT_EQ(manager.group("menu")->resources.size(), 1u);
}

// Gives fixed answers about size, use and emptiness, so a test can set up each condition of the
// manager's reports separately.
class SizedResource : public Resource {
 public:
  SizedResource(const std::string& name, uint32_t size, bool in_use = false, bool empty = false)
      : Resource(name, ""), size_(size), in_use_(in_use), empty_(empty) {}
  uint32_t memory_size() override { return size_; }
  bool is_in_use() override { return in_use_; }
  bool is_empty() override { return empty_; }

 private:
  uint32_t size_;
  bool in_use_;
  bool empty_;
};
QUERN_REGISTER_TYPE_NAME(SizedResource, "class quern::resources::SizedResource");

TEST(GroupResourceManagerTest, ShutdownReportsResourcesStillHeldAndTotalsPerType) {
  GroupResourceManager manager;
  // The table is the only owner of "a", and the resource is not in use, so shutdown does not
  // report it.
  manager.loaded["a"] = std::make_shared<SizedResource>("gfx/a.png", 100);
  manager.loaded["b"] = std::make_shared<SizedResource>("gfx/b.png", 20);
  // Nobody outside holds this one; it is reported because it says itself that it is in use.
  manager.loaded["c"] = std::make_shared<SizedResource>("gfx/c.png", 7, true);
  manager.loaded["e"] = std::make_shared<SizedResource>("gfx/e.png", 0, false, true);
  manager.loaded["n"] = std::make_shared<SizedResource>("gfx/n.png", 3);
  manager.loaded["p"] = std::make_shared<PlainResource>("p", "");
  manager.nested_load_keys.insert("n");
  // Held outside, but empty or loading others: not reported.
  std::vector<std::shared_ptr<Resource>> held = {manager.loaded["b"], manager.loaded["e"], manager.loaded["n"]};
  // The first sum is 100 + 20 + 7 + 3. The second covers what is held outside or in use, 20 + 7 +
  // 3, and so includes "n", which shutdown does not report.
  EXPECT_EQ(manager.memory_usage(), (std::pair<uint64_t, uint64_t>(130, 30)));
  const std::string logged = quern_test::main_log_text_of([&] { manager.shutdown(); });
  // Errors show the resource's own name, not its table key. The count of 2 for b is the table's
  // pointer and the one in `held`. The totals per type take in every resource, reported or not.
  EXPECT_EQ(logged,
            "[resources] error: gfx/b.png ref counter: 2, size: 20\n"
            "[resources] error: gfx/c.png data still using, size: 7\n"
            "[] class quern::resources::PlainResource:0\n"
            "[] class quern::resources::SizedResource:130\n");
  EXPECT_TRUE(manager.loaded.empty());
  EXPECT_TRUE(manager.groups.empty());
  // The table has let go of its pointer, but the resource lives on with its last owner.
  EXPECT_EQ(held[0].use_count(), 1);
  // The destructor's second shutdown finds nothing left.
  EXPECT_EQ(quern_test::main_log_text_of([&] { manager.shutdown(); }), "");
}

TEST(GroupResourceManagerTest, DumpListsEachGroupsRequestsWithDelaysLoadTimesAndSizes) {
  GroupResourceManager manager;
  std::shared_ptr<quern::resources::Group> menu = manager.group("menu");
  menu->add_resource("t", "a", "");
  menu->add_resource("t", "e", "");
  menu->add_resource("t", "m", "");
  // The request group has an entry as well, yet the dump leaves that group out.
  manager.all_resources_group->add_resource("t", "a", "");
  manager.loaded["t_f?_a_o?_"] = std::make_shared<SizedResource>("a", 100);
  manager.loaded["t_f?_e_o?_"] = std::make_shared<SizedResource>("e", 0, false, true);  // loaded nothing
  manager.previous_load_times["t_f?_a_o?_"] = 7;
  const std::string logged = quern_test::main_log_text_of([&] { manager.dump_groups(); });
  // "e" is left out because it loaded nothing. "m" was never loaded, so it has no memory part, and
  // without an earlier load time it shows 1.
  EXPECT_EQ(logged,
            "[] menu\n"
            "[]   t: a, delay:0, load_time: 7, mem: 100\n"
            "[]   t: m, delay:0, load_time: 1\n");
}

// Little-endian values as the file holds them.
std::string i32(uint32_t v) {
  // Lowest byte first: 250 becomes FA 00 00 00. The top byte needs no mask, since shifting a
  // 32-bit value by 24 leaves only eight bits.
  return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}
// The low half comes first: 0x100000009 is written as 09 00 00 00 01 00 00 00.
std::string i64(uint64_t v) { return i32(uint32_t(v)) + i32(uint32_t(v >> 32)); }
// A length and then the bytes, with no terminator, so an empty string is four zero bytes.
std::string str(const std::string& s) { return i32(uint32_t(s.size())) + s; }

std::string read_file(const std::string& path) {
  // Binary mode keeps every byte as it is. A missing file reads as an empty string, which then
  // fails the comparison with the expected bytes.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class GrmStateTest : public ::testing::Test {
 protected:
  std::string write(const std::string& bytes) {
    std::string path = folder / "grm.dat";
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // its path is handed on.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  test_support::ScratchFolder folder;
};

// Version 1, state version 7: one load time, the request group and "menu" with one request.
const std::string kV1 = i32(1) + i32(7) + i32(1) + str("t_f?_n_o?_") + i64(0x100000009) + i32(2) +
                        str("#not_load#") + i32(1) + str("#not_load#") + i32(0) + i32(0) +
                        str("menu") + i32(1) + str("menu") + i32(1) + i32(0) + str("t") + str("n") +
                        str("") + i32(1) + str("t_f?_n_o?_") + i64(250);

TEST_F(GrmStateTest, VersionOneReadsAndSavesByteIdentical) {
  GroupResourceManager manager;
  // Has to equal the state version in the file; otherwise load_state skips the tables.
  manager.state_version = 7;
  manager.load_state(write(kV1));
  // The value needs more than 32 bits; reading just its low half would give 9.
  EXPECT_EQ(manager.previous_load_times.at("t_f?_n_o?_"), 0x100000009u);
  ASSERT_EQ(manager.groups.size(), 2u);
  auto menu = manager.groups.at("menu");
  ASSERT_EQ(menu->resources.size(), 1u);
  EXPECT_EQ(menu->resources.begin()->key, "t_f?_n_o?_");
  EXPECT_EQ(menu->delay("t_f?_n_o?_"), 250u);
  // The manager's own pointer and the table entry must be one object, or requests would be added
  // to a group that is never saved.
  EXPECT_EQ(manager.all_resources_group, manager.groups.at("#not_load#"));

  // Saved over a longer file, which it replaces.
  manager.state_path = folder / "out/grm.dat";
  quern_test::write_bytes(manager.state_path, kV1 + kV1);
  manager.save_state();
  EXPECT_EQ(read_file(manager.state_path), kV1);
}

// Saves in a child process whose files cannot grow past `bytes`, as on a full disk: writes past
// the limit fail (with no signal). The limit, and what the failure logs, stay in the child.
bool save_on_a_full_disk(GroupResourceManager& manager, rlim_t bytes) {
  const pid_t child = fork();
  if (child == 0) {
    // Going past the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write fail with an error that save_state can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = {};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(1);
    // Lowers only the soft limit; the hard one is left as it was.
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(1);
    manager.save_state();
    // _exit skips exit handlers and does not flush output buffers copied from the parent, so
    // nothing from the test run is printed twice.
    _exit(0);
  }
  int status = -1;
  // True means that the child ran to its end: save_state returned without a crash or an escaping
  // exception. Whether the save itself failed is checked on the files.
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A save that cannot be written whole keeps the earlier file byte for byte, says so, and leaves
// nothing of its own behind.
TEST_F(GrmStateTest, AFailedSaveKeepsTheEarlierFile) {
  const std::string path = folder / "grm.dat";
  const std::string temporary = path + ".tmp";
  struct Case {
    const char* what;
    bool folder_in_the_way;
    rlim_t file_size_limit;  // 0: none
  };
  const Case cases[] = {
      {"a folder stands where the new bytes go first", true, 0},
      {"the disk fills up midway", false, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write(kV1);
    if (c.folder_in_the_way) {
      std::filesystem::create_directories(temporary);
      // The file inside keeps the folder from being removed or replaced as an empty one could be,
      // and its contents are checked afterwards.
      std::ofstream(temporary + "/in_the_way") << "x";
    }
    GroupResourceManager manager;
    manager.state_version = 7;
    manager.load_state(path);
    manager.group("farm")->add_resource("t", "m", "");  // more to write than the file holds
    manager.state_path = path;
    if (c.file_size_limit) {
      ASSERT_TRUE(save_on_a_full_disk(manager, c.file_size_limit));
    } else {
      const std::string logged = quern_test::main_log_text_of([&] { manager.save_state(); });
      EXPECT_NE(logged.find("Cannot save resource state file " + path), std::string::npos) << logged;
    }
    EXPECT_EQ(read_file(path), kV1);
    if (c.folder_in_the_way) {
      EXPECT_EQ(read_file(temporary + "/in_the_way"), "x");
      // The next case uses the same paths and expects no temporary file at the end, so the folder
      // has to go.
      std::filesystem::remove_all(temporary);
    } else {
      EXPECT_FALSE(std::filesystem::exists(temporary));
    }
  }
}

TEST_F(GrmStateTest, StartReadsTheFallbackWhenTheStateFileIsMissing) {
  const std::string fallback = write(kV1);
  GroupResourceManager manager;
  // The first path does not exist, so the state comes from the fallback. The first path is still
  // kept as state_path, which is where a later save goes.
  manager.start(folder / "user/grm.dat", fallback, 7);
  EXPECT_EQ(manager.state_path, folder / "user/grm.dat");
  EXPECT_EQ(manager.groups.at("menu")->resources.size(), 1u);
  // The saved state has no group with an empty name; start adds it and makes it current.
  EXPECT_EQ(manager.current_group, manager.groups.at(""));
  EXPECT_TRUE(manager.all_resources_group->resources.empty());
  // Only the request group gets a level, 0. "menu" was read from the file but has none yet.
  ASSERT_EQ(manager.group_levels.size(), 1u);
  EXPECT_EQ(manager.group_levels.begin()->second, manager.all_resources_group);
  EXPECT_EQ(manager.group_levels.begin()->first, 0);
}

TEST_F(GrmStateTest, OlderVersionsAndStateMismatch) {
  // Block version 0: no state version; a group of version 0: no delays.
  const std::string v0 = i32(0) + i32(0) + i32(1) + str("menu") + i32(0) + str("menu") + i32(1) +
                         i32(0) + str("t") + str("n") + str("o");
  GroupResourceManager manager;
  // A version 0 block has no state version and passes for 0, which a new manager has too, so the
  // tables are read.
  manager.load_state(write(v0));
  ASSERT_EQ(manager.groups.count("menu"), 1u);
  EXPECT_EQ(manager.groups.at("menu")->resources.begin()->key, "t_f?_n_o?_o");
  EXPECT_TRUE(manager.groups.at("menu")->delays.empty());

  // Another state version: the rest is skipped, the tables stay.
  GroupResourceManager other;
  // 1 does not match the 0 that the same bytes stand for, so this manager keeps its own entry and
  // takes over no group.
  other.state_version = 1;
  other.previous_load_times["k"] = 3;
  other.load_state(write(v0));
  EXPECT_EQ(other.previous_load_times.size(), 1u);
  EXPECT_EQ(other.groups.count("menu"), 0u);
}

TEST_F(GrmStateTest, NewerBlockVersionsThrow) {
  // The outer block and the group have supported versions; the one request inside has version 1,
  // where 0 is the highest known. The error must come through from that depth and not be treated
  // as a damaged file.
  const std::string desc_v1 = i32(1) + i32(0) + i32(0) + i32(1) + str("g") + i32(1) + str("g") +
                              i32(1) + i32(1) + str("t") + str("n") + str("");
  GroupResourceManager manager;
  try {
    manager.load_state(write(desc_v1));
    FAIL() << "no throw";
  } catch (const quern::io::IOVersionException& e) {
    EXPECT_STREQ(e.what(),
                 "Attempt to load a newer version (1) of io-block grm_group_resource_desc. The maximum "
                 "supported loadable version: 0");
  }
  // Here the outermost block itself is too new: version 2, where 1 is still read.
  EXPECT_THROW(manager.load_state(write(i32(2) + i32(0))), quern::io::IOVersionException);
}

TEST_F(GrmStateTest, DamagedFilesKeepWhatWasRead) {
  struct Case {
    const char* what;
    std::string bytes;
    size_t load_times;
    size_t groups;
  };
  // The first case loses the 8-byte delay and the last two characters of its key. The others claim
  // far more than follows: 0xFFFFFFFF load times with one present still give that one, so neither
  // counts nor lengths can be relied on to size anything.
  const Case cases[] = {
      {"cut in the last group", kV1.substr(0, kV1.size() - 10), 1, 0},  // "menu" dropped
      {"load-time count beyond the data", i32(1) + i32(7) + i32(0xFFFFFFFF) + str("k") + i64(1), 1, 0},
      {"key length beyond the data", i32(1) + i32(7) + i32(2) + str("k") + i64(1) + i32(0xFFFFFFF0) + "xy",
       1, 0},
      {"group count beyond the data", i32(1) + i32(7) + i32(0) + i32(0x7FFFFFFF) + str("g") + i32(1) +
                                          str("g") + i32(0) + i32(0),
       0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GroupResourceManager manager;
    manager.state_version = 7;
    manager.load_state(write(c.bytes));
    EXPECT_EQ(manager.previous_load_times.size(), c.load_times);
    // If the request group were missing, this unsigned subtraction would wrap around when no other
    // group was read.
    size_t groups = manager.groups.size() - 1;  // the request group is always there
    EXPECT_EQ(groups, c.groups);
  }
}

TEST_F(GrmStateTest, SavedRequestGroupIsEmptyAndTimesMerge) {
  GroupResourceManager manager;
  auto loader = std::make_shared<CountingLoader>(manager);
  manager.register_loader("t", loader);
  // Stands for a time from an earlier run. The save writes it together with the newly measured
  // one, sorted by key.
  manager.previous_load_times["old"] = 4;
  manager.do_load("t", "a", "");
  manager.state_path = folder / "grm.dat";
  manager.save_state();
  // The load runs on the real clock, so its time is taken from the manager instead of being typed
  // in.
  const uint64_t elapsed = manager.load_times.at("t_f?_a_o?_");
  // The request group is written with 0 requests although "a" was added to it, but its delay entry
  // is still saved. That delay is 0 because the group's clock was never restarted.
  EXPECT_EQ(read_file(manager.state_path),
            i32(1) + i32(0) + i32(2) + str("old") + i64(4) + str("t_f?_a_o?_") + i64(elapsed) + i32(1) +
                str("#not_load#") + i32(1) + str("#not_load#") + i32(0) + i32(1) + str("t_f?_a_o?_") +
                i64(0));
}

}  // namespace
