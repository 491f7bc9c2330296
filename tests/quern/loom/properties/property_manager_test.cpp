/*
 * Drives a property manager through loading, saving, locking, set removal and holder registration,
 * using a small text-format subclass whose files are easy to read in a test. The fixture writes a
 * file with two sets and attaches a journaling listener, so the tests check the order of events as
 * well as the state left behind. Sharing rules show only from outside the process, so one test
 * starts a second process on the locked file. The child's side is a disabled test that takes its
 * path from the environment.
 */
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "src/quern/loom/properties/property_holder.h"
#include "support/env_guard.h"
#include "support/scratch_folder.h"
#include "support/second_process.h"
#include "tests/quern/loom/properties/recording.h"
#include "tests/quern/loom/properties/writer_child.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/handles.h"

namespace qp = quern::properties;
using test_support::add;
using test_support::Journal;

namespace {

using test_support::kChildPath;

// A store over a line format: "set:name" starts a set, "name=value" adds to it, "bad" throws.
class LineFileManager : public qp::PropertyManager {
 public:
  // Tells a save that was skipped from one that wrote the same text again.
  int writes = 0;

 protected:
  // Each set joins the manager as soon as its header line is met, so a later "bad" line throws
  // with the earlier sets already added. A file that cannot be opened yields no lines and adds
  // nothing.
  void load_file_(const char* path) override {
    std::ifstream in(path);
    std::string line;
    qp::Properties* set = nullptr;
    while (std::getline(in, line)) {
      if (line == "bad") throw std::runtime_error("Error loading");
      if (line.rfind("set:", 0) == 0) {
        auto made = std::make_shared<qp::Properties>(line.substr(4));
        add_properties(made);
        // The local shared pointer ends with this block; the raw pointer stays good because the
        // manager shares ownership of the set.
        set = made.get();
      } else if (set && line.find('=') != std::string::npos) {
        // Splits at the first '=', so "a=b=c" gives the name "a" and the value "b=c". A value line
        // ahead of any "set:" line is dropped.
        add(set, line.substr(0, line.find('=')), line.substr(line.find('=') + 1));
      }
    }
  }
  void save_file_(const char* path) override {
    ++writes;
    std::ofstream out(path);
    for (const auto& entry : property_sets()) {
      out << "set:" << entry.first << "\n";
      for (qp::Property* p : entry.second->order()) out << p->name() << "=" << p->value() << "\n";
    }
  }
};

void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

class PropertyManagerTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the folder outlives the manager that may still hold
  // a file in it.
  test_support::ScratchFolder folder{"fh-props"};
  std::string file = folder / "props.txt";
  LineFileManager manager;
  Journal journal;
  test_support::JournalListener listener{journal, ""};

  void SetUp() override {
    write_file(file, "set:button\nwidth=10\nset:style\ncolour=red\n");
    manager.add_listener(&listener);
  }
  // The listener is declared after the manager and destroyed before it, so it must be taken off
  // first or the manager would keep a dangling pointer.
  void TearDown() override { manager.remove_listener(&listener); }
};

TEST_F(PropertyManagerTest, ALoadIsUnmodifiedAndOnlyAChangedWritableManagerWrites) {
  manager.load(file);
  EXPECT_EQ(journal, (Journal{"added button", "added style"}));
  EXPECT_FALSE(manager.is_modified());
  EXPECT_EQ(manager.path(), file);
  EXPECT_TRUE(manager.holds_lock());

  // Nothing changed since the load, so this save must not reach save_file_.
  manager.save();
  EXPECT_EQ(manager.writes, 0);
  EXPECT_TRUE(manager.holds_lock());

  manager.find_properties("button")->property("width")->set_value("12");
  manager.save();
  EXPECT_EQ(manager.writes, 1);
  EXPECT_FALSE(manager.is_modified());
  EXPECT_TRUE(manager.holds_lock());

  manager.set_read_only();
  EXPECT_FALSE(manager.holds_lock());
  manager.find_properties("button")->property("width")->set_value("14");
  // A read-only save writes nothing yet still clears the modified flag. The "14" therefore lives
  // only in memory, and the reload below brings back the "12" of the earlier save.
  manager.save();
  EXPECT_EQ(manager.writes, 1);
  EXPECT_FALSE(manager.is_modified());
  manager.load(file);
  EXPECT_FALSE(manager.holds_lock());
  EXPECT_EQ(manager.find_properties("button")->property("width")->value(), "12");
}

TEST_F(PropertyManagerTest, AMissingFileTakesNoLock) {
  manager.load(folder / "missing.txt");
  EXPECT_FALSE(manager.holds_lock());
  EXPECT_TRUE(manager.property_sets().empty());
  EXPECT_FALSE(manager.is_modified());
}

TEST_F(PropertyManagerTest, AFailedLoadLeavesTheSetsGoneTheLockClosedAndModifiedAsItWas) {
  manager.load(file);
  // Set by hand so that the flag checked after the failure differs from the false that a
  // successful load leaves.
  manager.set_modified();
  // The set "x" is added before "bad" throws, so the load fails halfway and not at its start.
  write_file(folder / "bad.txt", "set:x\nbad\n");
  EXPECT_THROW(manager.load(folder / "bad.txt"), std::runtime_error);
  EXPECT_FALSE(manager.holds_lock());
  EXPECT_TRUE(manager.is_modified());
  EXPECT_EQ(manager.find_properties("button"), nullptr);
}

TEST_F(PropertyManagerTest, ReloadingDetachesHoldersAndTellsListenersFirst) {
  manager.load(file);
  qp::PropertyHolder holder(&manager, "button");
  qp::PropertyHolder other(&manager, "style");
  ASSERT_EQ(holder.properties(), manager.find_properties("button"));
  journal.clear();

  manager.load(file);
  // The old sets are reported as removed before the new ones are added, although both loads read
  // the same file.
  EXPECT_EQ(journal, (Journal{"removed button", "removed style", "added button", "added style"}));
  EXPECT_EQ(holder.properties(), nullptr);
  EXPECT_EQ(other.properties(), nullptr);
  EXPECT_EQ(holder.name(), "");
}

TEST_F(PropertyManagerTest, RemovePropertiesDetachesHoldersAndBreaksInheritanceBothWays) {
  manager.load(file);
  // Kept alive past its removal, to look at what is left of it.
  const std::shared_ptr<qp::Properties> kept = manager.property_sets().at("style");
  qp::Properties* style = kept.get();
  qp::Properties* button = manager.find_properties("button");
  qp::Properties* base = manager.create_properties("base");
  // Builds the chain button, style, base, so the set removed below has both a parent and an heir
  // to be unlinked from.
  ASSERT_EQ(button->inherit("style"), style);
  ASSERT_EQ(style->inherit("base"), base);
  qp::PropertyHolder on_style(&manager, "style");
  qp::PropertyHolder on_button(&manager, "button");
  journal.clear();

  manager.remove_properties("style");
  EXPECT_EQ(journal, (Journal{"removed style"}));
  EXPECT_EQ(on_style.properties(), nullptr);
  EXPECT_EQ(on_button.properties(), button);
  EXPECT_TRUE(button->inherited().empty());
  EXPECT_TRUE(base->heirs().empty());
  EXPECT_EQ(style->manager(), nullptr);
  EXPECT_EQ(manager.find_properties("style"), nullptr);
  // Only "style" held a colour, so button could have found one only through the inheritance that
  // is now cut.
  EXPECT_EQ(button->property("colour"), nullptr);
  manager.remove_properties("style");  // nothing left to remove
  EXPECT_EQ(journal.size(), 1u);
}

TEST_F(PropertyManagerTest, AddingAnotherManagersSetMovesItAndBothListenersHear) {
  qp::PropertyManager other;
  Journal other_journal;
  test_support::JournalListener other_listener(other_journal, "other ");
  other.add_listener(&other_listener);
  qp::Properties* moving = other.create_properties("moving");
  std::shared_ptr<qp::Properties> keep = nullptr;
  // add_properties takes shared ownership, while create_properties returned a raw pointer; the
  // manager's only entry supplies the shared one.
  for (const auto& entry : other.property_sets()) keep = entry.second;
  other_journal.clear();

  manager.add_properties(keep);
  EXPECT_EQ(other_journal, (Journal{"other removed moving"}));
  EXPECT_EQ(journal, (Journal{"added moving"}));
  EXPECT_EQ(other.find_properties("moving"), nullptr);
  EXPECT_EQ(manager.find_properties("moving"), moving);
  EXPECT_EQ(moving->manager(), &manager);
  EXPECT_TRUE(manager.is_modified());
  other.remove_listener(&other_listener);
}

TEST_F(PropertyManagerTest, HoldersRegisterForTheirLife) {
  {
    qp::PropertyHolder holder(&manager, "new set");
    EXPECT_NE(manager.find_properties("new set"), nullptr);
    EXPECT_EQ(manager.holders().count(&holder), 1u);
    EXPECT_TRUE(manager.is_modified());
  }
  EXPECT_TRUE(manager.holders().empty());
  // The missing set is created before the holder is registered, and the holder signs off when its
  // scope ends.
  EXPECT_EQ(journal, (Journal{"added new set", "holder+ ", "holder- "}));
}

// While the manager holds its file, a second process may read it but not write it.
TEST_F(PropertyManagerTest, ALoadedFileKeepsOtherProcessesWritersOut) {
  manager.load(file);
  ASSERT_TRUE(manager.holds_lock());
  EXPECT_EQ(test_support::run_child_on_file("PropertyFileChild.DISABLED_ReadsButCannotWrite", file), 0);

  // Going read-only gives up the lock, so the same file can now be written by another process.
  manager.set_read_only();
  EXPECT_EQ(test_support::run_child_on_file("PropertyFileChild.DISABLED_Writes", file), 0);
}

// The DISABLED_ prefix keeps this out of ordinary runs, where no parent has set the path or holds
// the file.
TEST(PropertyFileChild, DISABLED_ReadsButCannotWrite) {
  const char* path = getenv(kChildPath);
  ASSERT_NE(path, nullptr);
  // Sharing only reads would make this open fail if the parent's handle had write access, so
  // success also shows that the parent holds the file for reading only.
  HANDLE reader = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
  // This open shares both reads and writes, so a refusal must come from the share mode of the
  // handle already open.
  EXPECT_EQ(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  FILE* writer = platform::fs::fopen(path, "w");
  EXPECT_EQ(writer, nullptr);
  if (writer) std::fclose(writer);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // Mode "w" would have emptied the file had the open succeeded, so the full text shows that the
  // refused attempts did no damage.
  EXPECT_EQ(text.str(), "set:button\nwidth=10\nset:style\ncolour=red\n");
}


}  // namespace
