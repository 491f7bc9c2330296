// Delayed patch file actions: the list file's bytes, scheduling, and the start-up step over a
// real patches folder.
#include "online/delayed_patch_actions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "q/io/failure.h"
#include "q/io/file_stream.h"
#include "src/quern/loom/paths.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using quern::loom::patches::DelayedPatchAction;
using quern::loom::patches::DelayedPatchActions;

// Lowest byte first whatever the machine's byte order: 75 becomes 4B 00 00 00.
std::string dpa_u32(uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

// The length goes in front and no terminator follows, so a name may hold a zero byte and an empty
// name is four zero bytes.
std::string dpa_text(const std::string& text) { return dpa_u32(static_cast<uint32_t>(text.size())) + text; }

// A zero word, the two names, then the kind: 0 deletes name, 1 moves name to new_name. Deleting
// p1.pak takes 4 + (4 + 6) + 4 + 4 = 22 bytes.
std::string dpa_record(const std::string& name, const std::string& new_name, uint32_t kind) {
  return dpa_u32(0) + dpa_text(name) + dpa_text(new_name) + dpa_u32(kind);
}

// 17 characters and a four-byte 2, so 21 bytes stand before the record count.
const std::string kStreamHead = std::string("quern::io::Stream") + dpa_u32(2);

// The replacement of p1.pak by the download p1.tmp, written out by hand (75 bytes).
const std::string kReplacementFixture =
    "\x71\x75\x65\x72\x6e\x3a\x3a\x69\x6f\x3a\x3a\x53\x74\x72\x65\x61\x6d"
    "\x02\x00\x00\x00" "\x02\x00\x00\x00"
    "\x00\x00\x00\x00" "\x06\x00\x00\x00" "p1.pak" "\x00\x00\x00\x00" "\x00\x00\x00\x00"
    "\x00\x00\x00\x00" "\x06\x00\x00\x00" "p1.tmp" "\x06\x00\x00\x00" "p1.pak" "\x01\x00\x00\x00"s;

// Gives each test its own patches folder inside a scratch folder and points the loom paths there.
// TearDown sets the paths back to the empty string, because they outlive the fixture object.
class DelayedActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty scratch path would turn the next line's argument into "/", so the test stops here.
    ASSERT_FALSE(scratch_.path().empty());
    quern::loom::reset_paths(scratch_.path() + "/");
    fs::create_directories(patches_);
  }
  void TearDown() override { quern::loom::reset_paths(""); }

  void put(const std::string& name, const std::string& bytes) {
    // Binary mode keeps the bytes as given, and the temporary stream closes at the end of the
    // statement, so the file is complete before the code under test opens it.
    std::ofstream(patches_ / name, std::ios::binary) << bytes;
  }
  // name -> content ("<dir>" for a folder), the list file left out; the outside file included.
  std::map<std::string, std::string> listing() const {
    std::map<std::string, std::string> files;
    // Every entry directly in the folder is taken, so a delayed_actions.bin that is still there
    // after a run shows up and fails a comparison that doesn't name it.
    for (const auto& entry : fs::directory_iterator(patches_)) {
      const std::string name = entry.path().filename().string();
      files[name] = entry.is_directory() ? "<dir>" : test_support::ReadWholeFile(entry.path().string());
    }
    // This file lies one level above the patches folder. If a record managed to delete it, its
    // entry would be absent from the map.
    if (fs::exists(scratch_ / "outside.pak")) files["../outside.pak"] = test_support::ReadWholeFile(scratch_ / "outside.pak");
    return files;
  }

  test_support::ScratchFolder scratch_{"delayed-actions"};
  // Built from scratch_, so it must stay declared after it: members are initialised in order of
  // declaration.
  fs::path patches_ = fs::path(scratch_.path()) / "patches";
};

TEST_F(DelayedActionsTest, ListPathKeepsTheDoubledSeparator) {
  // 21 bytes of head, 4 of count, then records of 22 and 28 bytes. The sum also shows that the
  // literal kept its zero bytes.
  ASSERT_EQ(kReplacementFixture.size(), 75u);
  EXPECT_EQ(quern::loom::patches::delayed_actions_path(), scratch_.path() + "/patches//delayed_actions.bin");
}

// One run of the start-up step: the folder's files before and after, as name to content, and the
// raw bytes of the list. The loop adds outside.pak itself, so the rows leave it out.
struct ApplyRow {
  const char* what;
  std::map<std::string, std::string> before;
  std::string list;  // empty: a folder stands in the list file's place
  std::map<std::string, std::string> after;
};

TEST_F(DelayedActionsTest, ApplyCarriesOutTheListAndDeletesIt) {
  // Nine bytes less remove the last kind and five letters of "p1.pak". The first record is still
  // whole, yet its delete must not happen either: the list is read to its end before anything is
  // applied.
  const std::string replace_cut = kReplacementFixture.substr(0, kReplacementFixture.size() - 9);
  // Only the last row's after map names delayed_actions.bin, so the list must be gone even when
  // reading it failed. In the escaped count row 0xFFFFFFFE announces that the real count, 1,
  // follows, whereas 0xFFFFFFF0 is itself a count that the data cannot fill. In the row of escaped
  // dots the byte 98 comes back as C2 98, its UTF-8 form, in the name of the moved file.
  const std::vector<ApplyRow> rows = {
      {"delete then move onto the deleted name",
       {{"p1.pak", "old"}, {"p1.tmp", "new"}, {"p2.pak", "two"}},
       kReplacementFixture,
       {{"p1.pak", "new"}, {"p2.pak", "two"}}},
      {"a move onto an existing file leaves both",
       {{"a.pak", "A"}, {"b.pak", "B"}},
       kStreamHead + dpa_u32(1) + dpa_record("a.pak", "b.pak", 1),
       {{"a.pak", "A"}, {"b.pak", "B"}}},
      {"a move to a free name",
       {{"a.tmp", "A"}},
       kStreamHead + dpa_u32(1) + dpa_record("a.tmp", "a.pak", 1),
       {{"a.pak", "A"}}},
      {"kind 7 does nothing, later records still apply",
       {{"x.pak", "X"}, {"y.pak", "Y"}},
       kStreamHead + dpa_u32(2) + dpa_record("x.pak", "", 7) + dpa_record("y.pak", "", 0),
       {{"x.pak", "X"}}},
      {"escaped count",
       {{"x.pak", "X"}, {"y.pak", "Y"}},
       kStreamHead + dpa_u32(0xFFFFFFFE) + dpa_u32(1) + dpa_record("x.pak", "", 0),
       {{"y.pak", "Y"}}},
      {"a legacy list without the stream header",
       {{"x.pak", "X"}, {"y.pak", "Y"}},
       dpa_u32(1) + dpa_record("y.pak", "", 0),
       {{"x.pak", "X"}}},
      {"a list cut in its second record applies nothing",
       {{"p1.pak", "old"}, {"p1.tmp", "new"}},
       replace_cut,
       {{"p1.pak", "old"}, {"p1.tmp", "new"}}},
      {"a corrupt count fails at the end of the data",
       {{"x.pak", "X"}},
       kStreamHead + dpa_u32(0xFFFFFFF0) + dpa_record("x.pak", "", 0),
       {{"x.pak", "X"}}},
      {"a corrupt name length fails at the end of the data",
       {{"x.pak", "X"}},
       kStreamHead + dpa_u32(1) + dpa_u32(0) + dpa_u32(0x7FFFFFF0) + "x.pak",
       {{"x.pak", "X"}}},
      {"names that could leave the folder are skipped",
       {{"ok.pak", "K"}, {"p1.tmp", "T"}, {"c.pak", "C"}},
       kStreamHead + dpa_u32(7) + dpa_record("../outside.pak", "", 0) + dpa_record("", "", 0) +
           dpa_record("p1.tmp", "sub/p1.pak", 1) + dpa_record("p1.tmp", "..", 1) +
           dpa_record(scratch_.path() + "/outside.pak", "", 0) + dpa_record(std::string("c.pak\0x", 7), "", 0) +
           dpa_record("ok.pak", "", 0),
       {{"p1.tmp", "T"}, {"c.pak", "C"}}},
      // An escape no name makes is no "..", no separator: the names are the bytes they are.
      {"escaped dots and slashes stay in the folder",
       {{"p1.tmp", "T"}},
       kStreamHead + dpa_u32(2) + dpa_record("\x98" "002E\x98" "002E\x98" "002Foutside.pak", "", 0) +
           dpa_record("p1.tmp", "\x98" "002E\x98" "002E\x98" "002Fmoved.pak", 1),
       {{"\xC2\x98" "002E\xC2\x98" "002E\xC2\x98" "002Fmoved.pak", "T"}}},
      {"a folder in the list file's place: nothing applied, the folder stays",
       {{"x.pak", "X"}},
       "",
       {{"x.pak", "X"}, {"delayed_actions.bin", "<dir>"}}},
  };
  for (const ApplyRow& row : rows) {
    SCOPED_TRACE(row.what);
    // The rows share one fixture, so each starts from an emptied folder and a fresh outside.pak.
    fs::remove_all(patches_);
    fs::create_directories(patches_);
    std::ofstream(scratch_ / "outside.pak") << "O";
    for (const auto& file : row.before) put(file.first, file.second);
    if (row.list.empty()) {
      fs::create_directories(patches_ / "delayed_actions.bin");
    } else {
      put("delayed_actions.bin", row.list);
    }
    quern::loom::patches::apply_delayed_actions();
    std::map<std::string, std::string> expected = row.after;
    // Expected in every row: no list may touch a file outside the patches folder.
    expected["../outside.pak"] = "O";
    EXPECT_EQ(listing(), expected);
  }
}

// A missing list is the normal start: no exception, and no list file created, since listing would
// show it.
TEST_F(DelayedActionsTest, ApplyWithoutAListChangesNothing) {
  put("x.pak", "X");
  quern::loom::patches::apply_delayed_actions();
  EXPECT_EQ(listing(), (std::map<std::string, std::string>{{"x.pak", "X"}}));
}

TEST_F(DelayedActionsTest, FixtureReadsAsTheReplacement) {
  put("delayed_actions.bin", kReplacementFixture);
  quern::io::IFStream in(quern::loom::patches::delayed_actions_path().c_str(), 1, 13);
  // The stale entry must be gone after the read, which replaces the container's content and does
  // not add to it.
  DelayedPatchActions actions{{"stale", "", 0}};
  quern::loom::patches::read_delayed_actions(in, actions);
  // Fatal on a mismatch, because front and back on an empty container are undefined.
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions.front().name, "p1.pak");
  EXPECT_EQ(actions.front().new_name, "");
  EXPECT_EQ(actions.front().kind, 0);
  EXPECT_EQ(actions.back().name, "p1.tmp");
  EXPECT_EQ(actions.back().new_name, "p1.pak");
  EXPECT_EQ(actions.back().kind, 1);
}

TEST_F(DelayedActionsTest, ACutListRaisesAndKeepsWhatWasRead) {
  put("delayed_actions.bin", kReplacementFixture.substr(0, kReplacementFixture.size() - 9));
  quern::io::IFStream in(quern::loom::patches::delayed_actions_path().c_str(), 1, 13);
  DelayedPatchActions actions;
  EXPECT_THROW(quern::loom::patches::read_delayed_actions(in, actions), quern::io::Failure);
  // The second record's name was complete, but a record that breaks off later is not kept, so only
  // the first remains.
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions.front().name, "p1.pak");
}

TEST_F(DelayedActionsTest, SchedulingWritesTheFixtureBytes) {
  // The first call has no list to start from and creates one. The second must keep the first
  // record and raise the count from 1 to 2, so adding bytes at the end would not be enough.
  quern::loom::patches::schedule_delayed_actions({{"p1.pak", "", 0}});
  quern::loom::patches::schedule_delayed_actions({{"p1.tmp", "p1.pak", 1}});
  EXPECT_EQ(test_support::ReadWholeFile(quern::loom::patches::delayed_actions_path()), kReplacementFixture);
}

TEST_F(DelayedActionsTest, SchedulingAppendsInOrder) {
  quern::loom::patches::schedule_delayed_actions({{"a.pak", "", 0}});
  // Order matters within and across calls: c.tmp can take the name b.pak only once the delete
  // before it has run, since a move onto an existing file does nothing.
  quern::loom::patches::schedule_delayed_actions({{"b.pak", "", 0}, {"c.tmp", "b.pak", 1}});
  EXPECT_EQ(test_support::ReadWholeFile(quern::loom::patches::delayed_actions_path()),
            kStreamHead + dpa_u32(3) + dpa_record("a.pak", "", 0) + dpa_record("b.pak", "", 0) +
                dpa_record("c.tmp", "b.pak", 1));
}

TEST_F(DelayedActionsTest, SchedulingReplacesACorruptList) {
  // At 60 bytes the list breaks off inside the second record's name, "p1.tm". The whole first
  // record is dropped too: the new list holds b.pak alone, with a count of 1.
  for (const std::string& corrupt : {kReplacementFixture.substr(0, 60), std::string("junk")}) {
    put("delayed_actions.bin", corrupt);
    quern::loom::patches::schedule_delayed_actions({{"b.pak", "", 0}});
    EXPECT_EQ(test_support::ReadWholeFile(quern::loom::patches::delayed_actions_path()),
              kStreamHead + dpa_u32(1) + dpa_record("b.pak", "", 0));
  }
}

TEST_F(DelayedActionsTest, SchedulingIntoAFolderRaises) {
  // With a folder in its place the list can't be written, and the caller must learn of it by
  // exception. Applying, by contrast, passes over such a folder quietly.
  fs::create_directories(patches_ / "delayed_actions.bin");
  EXPECT_THROW(quern::loom::patches::schedule_delayed_actions({{"b.pak", "", 0}}), quern::io::Failure);
}

}  // namespace
