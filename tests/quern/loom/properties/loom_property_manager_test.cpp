/*
 * Loads property sets from XML and saves them back, working on files in a scratch folder. The load
 * tests compare a whole manager with the map that dump() builds from it. The save tests share a
 * fixture that first loads a path with no file behind it, which tells the manager where the
 * argument-less save() has to write. A save goes to file.tmp first; then the old file becomes
 * file.bak and the temporary one takes its place. If a step fails, a message box is logged and the
 * manager stays modified, so a later save can try again.
 */
#include "src/quern/loom/loom_property_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <stdexcept>

#include "platform/message_box.h"
#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property.h"
#include "tests/quern/loom/properties/recording.h"
#include "tests/quern/loom/xml_files.h"

namespace qp = quern::properties;
using quern::loom::LoomPropertyManager;
using test_support::add;

namespace {

using SetDump = std::map<std::string, std::vector<std::string>>;

// Every set with its values as "name=value", in the set's order.
SetDump dump(const qp::PropertyManager& manager) {
  SetDump out;
  for (const auto& entry : manager.property_sets()) {
    // Indexing makes the entry even for a set without properties, so an unexpected empty set shows
    // up in a comparison.
    auto& values = out[entry.first];
    for (const qp::Property* p : entry.second->order()) values.push_back(p->name() + "=" + p->value());
  }
  return out;
}

// Numbers have five digits, start at 1 and start again within each parent: both lists have an
// item.00001. The whole map is compared, so a surplus set fails the test too. root/list.00001 is
// absent although its items are there: a set does not need one for its parent.
TEST(LoomPropertyManagerLoad, ListEntriesAreNumberedAndTheFirstOfTwoPathsWins) {
  LoomPropertyManager manager;
  manager.load(xml_test::fixture("props_lists.xml"));
  const SetDump expected{
      {"root/list.00001/item.00001", {"a=1"}},
      {"root/list.00001/item.00002", {"a=2"}},
      {"root/list.00002", {"name=second"}},
      {"root/list.00002/item.00001", {"b=3"}},
      // Names and values are kept in the ANSI code page.
      {"root/screens/main_menu", {"title=\xD4\xE5\xF0\xEC\xE0", "music=on"}},
  };
  EXPECT_EQ(dump(manager), expected);
  // Loading makes sets and properties as an edit would, but must not count as a change.
  EXPECT_FALSE(manager.is_modified());
}

TEST(LoomPropertyManagerLoad, AMissingFileIsEmptyAndABrokenOneThrows) {
  test_support::ScratchFolder folder;
  LoomPropertyManager manager;
  manager.load(folder / "missing.xml");
  EXPECT_TRUE(manager.property_sets().empty());
  // The a element is still open when root closes, which makes the text malformed.
  const std::string broken = xml_test::write_bytes(folder / "broken.xml", "<root><a x=\"1\"></root>");
  try {
    manager.load(broken);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the rest of the message is left open.
    EXPECT_EQ(std::string(e.what()).rfind("Error loading", 0), 0u) << e.what();
  }
}

// Common ground for the save tests. The file path is built from the folder, so folder has to be
// declared before it. No test makes the sub folder, which leaves that to the first save.
class LoomPropertyManagerSave : public ::testing::Test {
 protected:
  test_support::ScratchFolder folder;
  std::string file = folder / "sub/props.xml";
  LoomPropertyManager manager;

  void SetUp() override {
    platform::clear_message_box_log();
    manager.load(file);
  }
  void TearDown() override {
    // The switch and the message box log outlive a test, so both are put back here; a test that
    // turned defaults off would otherwise change what the next one writes.
    quern::loom::set_save_defaults(true);
    platform::clear_message_box_log();
  }
  bool exists(const std::string& path) const { return std::filesystem::exists(path); }
  // Builds one set or value for each case the writer treats differently: a list position without
  // its predecessor, a transient value, a value equal to its default, an empty set, a path with an
  // empty part, and two dotted names that are not list positions.
  void fill() {
    add(manager.create_properties("root/list.00002/item.00001"), "b", "3");
    qp::Properties* screens = manager.create_properties("root/screens");
    add(screens, "title", "\xD4\xE5\xF0\xEC\xE0");
    add(screens, "scratch", "x")->set_transient(true);
    add(screens, "width", "640")->set_default("640");
    manager.create_properties("root/empty");
    add(manager.create_properties("root//bad"), "v", "1");
    // Five characters after the dot, but no digits, so the name is written whole instead of
    // becoming a list entry.
    add(manager.create_properties("root/odd.abcde"), "v", "2");
    // Positions count from 1, so 00000 is not one and stays part of the name.
    add(manager.create_properties("root/zero.00000"), "v", "3");
  }
};

const char kBom[] = "\xEF\xBB\xBF";

TEST_F(LoomPropertyManagerSave, WritesListPositionsAndSkipsTransientValuesAndEmptySets) {
  fill();
  manager.save();
  // The only item sits in list.00002, so an empty list element goes before it; without that
  // placeholder the list would load back as list.00001. Elements come out in name order, not in
  // the order fill() made them, and the title's five single-byte letters become two UTF-8 bytes
  // each.
  const std::string expected = std::string(kBom) +
                               "<?xml version=\"1.0\"?>\n"
                               "<root>\n"
                               "  <list. />\n"
                               "  <list.>\n"
                               "    <item. b=\"3\" />\n"
                               "  </list.>\n"
                               "  <odd.abcde v=\"2\" />\n"
                               "  <screens title=\"\xD0\xA4\xD0\xB5\xD1\x80\xD0\xBC\xD0\xB0\" width=\"640\" />\n"
                               "  <zero.00000 v=\"3\" />\n"
                               "</root>\n";
  EXPECT_EQ(xml_test::read_bytes(file), expected);
  EXPECT_FALSE(manager.is_modified());
  EXPECT_FALSE(exists(file + ".tmp"));
  EXPECT_TRUE(platform::message_box_log().empty());

  // What was written loads back as the same sets, less what was not written.
  LoomPropertyManager again;
  again.load(file);
  // The placeholder element brings back no set, since it has no values.
  EXPECT_EQ(dump(again), (SetDump{{"root/list.00002/item.00001", {"b=3"}},
                                  {"root/odd.abcde", {"v=2"}},
                                  {"root/screens", {"title=\xD4\xE5\xF0\xEC\xE0", "width=640"}},
                                  {"root/zero.00000", {"v=3"}}}));
}

// Width (640, default 640) is dropped, height (480, default 400) is written, and depth is written
// because it was never given a default.
TEST_F(LoomPropertyManagerSave, WithSaveDefaultsOffValuesEqualToTheirDefaultsAreLeftOut) {
  quern::loom::set_save_defaults(false);
  qp::Properties* set = manager.create_properties("root");
  add(set, "width", "640")->set_default("640");
  add(set, "height", "480")->set_default("400");
  add(set, "depth", "32");
  manager.save();
  EXPECT_EQ(xml_test::read_bytes(file), std::string(kBom) + "<?xml version=\"1.0\"?>\n<root height=\"480\" depth=\"32\" />\n");
}

TEST_F(LoomPropertyManagerSave, ThePreviousFileBecomesTheBackupEvenWhenReadOnly) {
  add(manager.create_properties("root"), "v", "1");
  manager.save();
  // The first save has no earlier file to keep.
  ASSERT_FALSE(exists(file + ".bak"));
  const std::string first = xml_test::read_bytes(file);
  ::chmod(file.c_str(), 0444);

  manager.find_properties("root")->property("v")->set_value("2");
  manager.save();
  EXPECT_EQ(xml_test::read_bytes(file + ".bak"), first);
  EXPECT_NE(xml_test::read_bytes(file).find("v=\"2\""), std::string::npos);
  EXPECT_FALSE(exists(file + ".tmp"));
  EXPECT_FALSE(manager.is_modified());

  // The backup it became is writable again, so the next save can replace it.
  manager.find_properties("root")->property("v")->set_value("3");
  // The third save moves the file with 2 over the backup with 1.
  manager.save();
  EXPECT_NE(xml_test::read_bytes(file).find("v=\"3\""), std::string::npos);
  EXPECT_NE(xml_test::read_bytes(file + ".bak").find("v=\"2\""), std::string::npos);
  EXPECT_TRUE(platform::message_box_log().empty());
}

// The failure box, with the file and its backup as they were before.
void expect_failure(const LoomPropertyManager& manager, const std::string& file) {
  const auto log = platform::message_box_log();
  // A failed ASSERT leaves only this helper, which keeps log[0] from being read on an empty log;
  // the calling test goes on.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].request.owner, nullptr);
  EXPECT_EQ(log[0].request.caption, "Error");
  EXPECT_EQ(log[0].request.type, MB_ICONINFORMATION);
  EXPECT_EQ(log[0].request.text, "Properties was not saved: " + file);
  EXPECT_TRUE(manager.is_modified());
}

// Two saves come first so that both files exist with different contents, the backup with 1 and the
// file with 2. A save that moved either before writing the temporary file would show.
TEST_F(LoomPropertyManagerSave, AnUnwritableTemporaryFileMovesNothing) {
  qp::Properties* set = manager.create_properties("root");
  add(set, "v", "1");
  manager.save();
  set->property("v")->set_value("2");
  manager.save();
  const std::string file_bytes = xml_test::read_bytes(file);
  const std::string backup_bytes = xml_test::read_bytes(file + ".bak");
  // A folder where the temporary file should go cannot be written, even by root.
  std::filesystem::create_directories(file + ".tmp/inside");

  set->property("v")->set_value("3");
  manager.save();
  expect_failure(manager, file);
  EXPECT_EQ(xml_test::read_bytes(file), file_bytes);
  EXPECT_EQ(xml_test::read_bytes(file + ".bak"), backup_bytes);
}

TEST_F(LoomPropertyManagerSave, AFailedRenameKeepsTheTemporaryFileWithTheEdits) {
  qp::Properties* set = manager.create_properties("root");
  add(set, "v", "1");
  manager.save();
  const std::string file_bytes = xml_test::read_bytes(file);
  // A backup that cannot be deleted makes the rename fail.
  std::filesystem::create_directories(file + ".bak/inside");

  set->property("v")->set_value("2");
  manager.save();
  expect_failure(manager, file);
  EXPECT_EQ(xml_test::read_bytes(file), file_bytes);
  // The temporary file was complete before the rename was tried, so the new value is on disk
  // although the file still holds 1.
  EXPECT_NE(xml_test::read_bytes(file + ".tmp").find("v=\"2\""), std::string::npos);

  // Once the way is clear the next save goes through.
  std::filesystem::remove_all(file + ".bak");
  platform::clear_message_box_log();
  // No edit comes between the two saves; the value is still in memory, and the leftover temporary
  // file is no obstacle.
  manager.save();
  EXPECT_TRUE(platform::message_box_log().empty());
  EXPECT_NE(xml_test::read_bytes(file).find("v=\"2\""), std::string::npos);
  EXPECT_FALSE(exists(file + ".tmp"));
  EXPECT_FALSE(manager.is_modified());
}

}  // namespace
