// Loading by type name through registered loaders, the localized path and its retry, the
// unknown-type failure, reload listeners and the file watcher.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "q/exception.h"
#include "q/resources/resource.h"
#include "support/scratch_folder.h"

namespace {

using quern::resources::Resource;

// Whether a resource counts as empty is fixed when it is built, so the loader below decides which
// loads the manager sees as empty.
class TextResource : public Resource {
 public:
  TextResource(const std::string& name, const std::string& options, bool empty)
      : Resource(name, options), empty_(empty) {}
  bool is_empty() override { return empty_; }

 private:
  bool empty_;
};

// Empty for every name that starts with "missing".
class RecordingLoader : public quern::resources::ResourceLoader {
 public:
  std::shared_ptr<Resource> load(const std::string& name, const std::string& options) override {
    calls.push_back(name);
    return std::make_shared<TextResource>(name, options, name.compare(0, 7, "missing") == 0);
  }
  // The names in the order the manager asked for them, as it passed them on: localized paths show
  // here with their prefix.
  std::vector<std::string> calls;
};

class PrefixLocalizer : public quern::resources::PathLocalizer {
 public:
  explicit PrefixLocalizer(std::string prefix) : prefix_(std::move(prefix)) {}
  std::string localize(const std::string& path) override { return prefix_ + path; }

 private:
  std::string prefix_;
};

TEST(ResourceManagerTest, LocalizedPathAndRetry) {
  struct Case {
    const char* prefix;  // null: no localizer
    const char* name;
    std::vector<std::string> calls;
  };
  // In the last case the localized path "missing/gfx/a.png" starts with "missing" and so loads
  // empty, and the manager asks again for the plain "gfx/a.png". In the second, the retry would
  // ask for the very same path, so one call is expected.
  const Case cases[] = {
      {nullptr, "gfx/a.png", {"gfx/a.png"}},
      {"", "missing.png", {"missing.png"}},  // unchanged path: no retry
      {"de/", "gfx/a.png", {"de/gfx/a.png"}},
      {"missing/", "gfx/a.png", {"missing/gfx/a.png", "gfx/a.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quern::resources::ResourceManager manager;
    auto loader = std::make_shared<RecordingLoader>();
    manager.register_loader("text", loader);
    if (c.prefix) manager.set_path_localizer(new PrefixLocalizer(c.prefix));
    std::shared_ptr<Resource> resource = manager.do_load("text", c.name, "");
    EXPECT_EQ(loader->calls, c.calls);
    // What comes back is the resource of the last attempt, even an empty one: "missing.png" still
    // yields a resource with its name.
    EXPECT_EQ(resource->name, c.calls.back());
  }
}

TEST(ResourceManagerTest, LaterLoaderReplacesAndUnknownTypeThrows) {
  quern::resources::ResourceManager manager;
  auto first = std::make_shared<RecordingLoader>();
  auto second = std::make_shared<RecordingLoader>();
  manager.register_loader("text", first);
  manager.register_loader("text", second);
  manager.do_load("text", "a", "");
  EXPECT_TRUE(first->calls.empty());
  EXPECT_EQ(second->calls.size(), 1u);

  try {
    manager.do_load("sound", "a", "");
    FAIL() << "no throw";
  } catch (const std::string& message) {
    // The type's name follows the word "type" with no space between.
    EXPECT_EQ(message, "no loader for typesound");
  }
  // The recorded site is compared as literal text and number, so a change to what the throw
  // records has to be matched here.
  EXPECT_STREQ(quern::last_throw_site.function, "quern::resources::ResourceManager::do_load");
  EXPECT_STREQ(quern::last_throw_site.file, "..\\src\\resources\\ResourceManager");
  EXPECT_EQ(quern::last_throw_site.line, 37);
}

TEST(ResourceTest, ReloadListenersRunInIdOrder) {
  TextResource resource("a", "", false);
  std::vector<int> order;
  int first = resource.add_reload_listener([&] { order.push_back(0); });
  resource.add_reload_listener([&] { order.push_back(1); });
  resource.notify_reloaded();
  resource.remove_reload_listener(first);
  resource.notify_reloaded();
  // The first notification adds 0 and 1; the second, with the first listener removed, adds only 1.
  EXPECT_EQ(order, (std::vector<int>{0, 1, 1}));
  // An empty listener is accepted when added and throws only when called. The order is checked
  // before this, as the remaining listener may run again in the notification that throws.
  resource.add_reload_listener(nullptr);
  EXPECT_THROW(resource.notify_reloaded(), std::bad_function_call);
}

TEST(FileWatcherTest, CallsBackWhenTheWriteTimeMoves) {
  test_support::ScratchFolder folder;
  std::string path = folder / "a.png";
  std::ofstream(path) << "x";
  int calls = 0;
  quern::resources::FileWatcher watcher;
  watcher.Check();  // no path: nothing
  watcher.SetCallback([&] { ++calls; });
  watcher.SetPath(path);
  // The time the file has when its path is set is the starting point, not a change.
  watcher.Check();
  EXPECT_EQ(calls, 0);
  // A fixed time long past differs from the fresh file's time whatever the clock's resolution, and
  // shows that a move backwards counts too.
  struct timespec times[2] = {{1000000, 0}, {1000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  watcher.Check();
  EXPECT_EQ(calls, 1);
  // The moved time is now the known one, so it is reported once.
  watcher.Check();
  EXPECT_EQ(calls, 1);
  // A file that goes away reads 0: a change.
  std::remove(path.c_str());
  watcher.Check();
  EXPECT_EQ(calls, 2);
}

}  // namespace
