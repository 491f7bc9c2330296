// A file written whole survives a power cut: its bytes are on the disk before its name moves to
// them and the move is on the disk before the write returns; a flush that fails keeps the earlier
// file, and a folder's flush that fails after the move is told. What the player made of the file
// stays: a link stays a link (its target rewritten), the mode and group stay, the new file no more
// open than the earlier one while it is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "q/io/file_stream.h"
#include "support/disk_trace.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::DiskCall;
using test_support::DiskTrace;
using test_support::undurable_renames;
using test_support::ScratchFolder;

// A plain write: no truncation asked for.
constexpr int kWrite = 2;

bool write_text(const std::string& path, const std::string& text, bool* unflushed = nullptr) {
  return quern::io::write_file_whole(
      path, kWrite, 0, quern::io::Stream::raw,
      [&](quern::io::OStream& out) { out.write_bytes(text.data(), static_cast<unsigned>(text.size())); }, unflushed);
}

// The calls on files below the folder: what the test wrote, not the program's own log beside.
std::vector<DiskCall> calls_below(const DiskTrace& trace, const std::string& root) {
  std::vector<DiskCall> calls;
  for (const DiskCall& call : trace.calls())
    if (call.path.rfind(root + "/", 0) == 0) calls.push_back(call);
  return calls;
}

std::string text_of(const std::string& path) { return test_support::ReadWholeFile(path); }

mode_t mode_of(const std::string& path) {
  struct stat st = {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

std::string canonical(const ScratchFolder& folder) { return fs::canonical(folder.path()).string(); }

TEST(WriteFileWhole, TheBytesReachTheDiskBeforeTheNameAndTheNameBeforeTheReturn) {
  ScratchFolder folder;
  const std::string root = canonical(folder);
  const std::string path = root + "/save/day/farm.dat";
  struct Case {
    const char* what;
    std::vector<std::string> folders_made;  // each made, then flushed into its folder
  };
  const Case cases[] = {{"a new file in new folders",
                         {"make " + root + "/save", "flush " + root, "make " + root + "/save/day", "flush " + root + "/save"}},
                        {"an earlier file replaced", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiskTrace trace;
    ASSERT_TRUE(write_text(path, c.what));
    EXPECT_EQ(text_of(path), c.what);
    // The folders made, the temporary file's flush, the rename, the folder's flush: in that
    // order. (The test's own log may be moved aside meanwhile.)
    std::vector<DiskCall> calls;
    std::vector<std::string> seen;
    for (const DiskCall& call : trace.calls()) {
      if (call.path != root && call.path.rfind(root + "/", 0) != 0) continue;
      calls.push_back(call);
      const char* kind = call.kind == DiskCall::rename ? "rename " : call.kind == DiskCall::make ? "make " : "flush ";
      seen.push_back(kind + (call.kind == DiskCall::rename ? call.from + " " : std::string()) + call.path);
    }
    std::vector<std::string> expected = c.folders_made;
    for (const std::string& step : {"flush " + path + ".tmp", "rename " + path + ".tmp " + path, "flush " + root + "/save/day"})
      expected.push_back(step);
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(undurable_renames(calls).empty());
    EXPECT_TRUE(test_support::unflushed_folders(calls).empty());
  }
}

TEST(WriteFileWhole, AFlushThatFailsIsAFailedWriteAndKeepsTheEarlierFile) {
  ScratchFolder folder;
  const std::string path = folder / "farm.dat";
  ASSERT_TRUE(write_text(path, "the earlier farm"));
  DiskTrace trace;
  trace.fail_flushes_of("/farm.dat.tmp");
  EXPECT_FALSE(write_text(path, "a farm the disk lost"));
  EXPECT_EQ(text_of(path), "the earlier farm");
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  for (const DiskCall& call : trace.calls()) EXPECT_NE(call.kind, DiskCall::rename) << call.from;
}

// The folder's flush after the rename failing leaves the new file in place: the write is done, and
// the caller hears that it may not last a power cut.
TEST(WriteFileWhole, AFolderFlushThatFailsLeavesTheNewFileAndSaysSo) {
  ScratchFolder folder;
  const std::string root = canonical(folder);
  const std::string path = root + "/save/farm.dat";
  for (const char* what : {"a new file", "an earlier file replaced"}) {
    SCOPED_TRACE(what);
    DiskTrace trace;
    trace.fail_flushes_of(root + "/save");
    bool unflushed = false;
    EXPECT_TRUE(write_text(path, what, &unflushed));
    EXPECT_TRUE(unflushed);
    EXPECT_EQ(text_of(path), what);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
  }
  bool unflushed = true;
  EXPECT_TRUE(write_text(path, "flushed", &unflushed));
  EXPECT_FALSE(unflushed);
}

// Whatever the caller's mode, and whatever an earlier run left under the temporary name (longer
// bytes, a wider mode), the file holds the new bytes alone and was never more open than the one
// it replaces.
TEST(WriteFileWhole, AStaleTemporaryFileLeavesNothingOfItself) {
  ScratchFolder folder;
  const std::string path = folder / "farm.dat";
  std::ofstream(path) << "the earlier farm";
  ::chmod(path.c_str(), 0600);
  for (const int mode : {kWrite, 16, 10, 3}) {
    SCOPED_TRACE(mode);
    std::ofstream(path + ".tmp") << "stale-stale-stale";
    ::chmod((path + ".tmp").c_str(), 0666);
    const std::string text = "new " + std::to_string(mode);
    ASSERT_TRUE(quern::io::write_file_whole(path, mode, 0, quern::io::Stream::raw, [&](quern::io::OStream& out) {
      out.write_bytes(text.data(), static_cast<unsigned>(text.size()));
      EXPECT_EQ(mode_of(path + ".tmp"), 0600u);
    }));
    EXPECT_EQ(text_of(path), text);
    EXPECT_EQ(mode_of(path), 0600u);
  }
}

// A file shared with a group of the player's keeps that group, from its making on.
TEST(WriteFileWhole, AFileKeepsItsGroup) {
  std::vector<gid_t> groups(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
  groups.resize(static_cast<size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
  // Anyone may give a file to any group when the system lets them.
  if (::geteuid() == 0) groups.push_back(::getegid() + 1);
  gid_t other = ::getegid();
  for (gid_t g : groups)
    if (g != ::getegid()) other = g;
  if (other == ::getegid()) GTEST_SKIP() << "the user belongs to no second group";
  ScratchFolder folder;
  const std::string path = folder / "farm.dat";
  std::ofstream(path) << "the earlier farm";
  ASSERT_EQ(::chown(path.c_str(), static_cast<uid_t>(-1), other), 0);
  ::chmod(path.c_str(), 0640);
  gid_t while_written = ::getegid();
  ASSERT_TRUE(quern::io::write_file_whole(path, kWrite, 0, quern::io::Stream::raw, [&](quern::io::OStream& out) {
    out.write_bytes("the new farm", 12);
    struct stat st = {};
    if (::stat((path + ".tmp").c_str(), &st) == 0) while_written = st.st_gid;
  }));
  struct stat st = {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, other);
  EXPECT_EQ(while_written, other);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(text_of(path), "the new farm");
}

// A user configuration kept in a dotfiles folder and linked, a file made private: both stay so.
TEST(WriteFileWhole, ALinkStaysALinkAndAFileKeepsItsMode) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // link, where it points
    const char* target;                                      // the file written, in the scratch folder
    bool target_exists;
    mode_t mode;
  };
  const Case cases[] = {
      {"a file made 0600", {}, "game/config.xml", true, 0600},
      {"a file made 0640", {}, "game/config.xml", true, 0640},
      {"a link into another folder", {{"config.xml", "../dotfiles/config.xml"}}, "dotfiles/config.xml", true, 0644},
      {"a link to a file of mode 0600", {{"config.xml", "../dotfiles/config.xml"}}, "dotfiles/config.xml", true, 0600},
      {"a chain of links",
       {{"config.xml", "middle.xml"}, {"middle.xml", "../dotfiles/config.xml"}},
       "dotfiles/config.xml",
       true,
       0644},
      {"a link to a file not made yet", {{"config.xml", "../dotfiles/config.xml"}}, "dotfiles/config.xml", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    const std::string game = folder / "game", target = folder / c.target;
    fs::create_directories(game);
    fs::create_directories(folder / "dotfiles");
    for (const auto& link : c.links) fs::create_symlink(link.second, game + "/" + link.first);
    if (c.target_exists) {
      std::ofstream(target) << "the earlier settings";
      ::chmod(target.c_str(), c.mode);
    }
    const std::string path = game + "/config.xml";
    DiskTrace trace;
    // While it is written, the file is no more open than the earlier one.
    mode_t while_written = 0;
    ASSERT_TRUE(quern::io::write_file_whole(path, kWrite, 0, quern::io::Stream::raw, [&](quern::io::OStream& out) {
      out.write_bytes("the new settings", 16);
      if (c.target_exists) while_written = mode_of(fs::canonical(target).string() + ".tmp");
    }));
    EXPECT_EQ(text_of(fs::canonical(target).string()), "the new settings");
    if (c.target_exists) {
      EXPECT_EQ(mode_of(target), c.mode);
      EXPECT_EQ(while_written, c.mode);
    }
    for (const auto& link : c.links) {
      ASSERT_TRUE(fs::is_symlink(game + "/" + link.first));
      EXPECT_EQ(fs::read_symlink(game + "/" + link.first).string(), link.second);
    }
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    EXPECT_FALSE(fs::exists(fs::canonical(target).string() + ".tmp"));
    EXPECT_TRUE(undurable_renames(calls_below(trace, fs::canonical(folder.path()).string())).empty());
  }
}

// A link whose target's folder is gone is never replaced by a plain file, nor is a link on the
// way: the write fails and the links stay as they were.
TEST(WriteFileWhole, ALinkThatLeadsNowhereStaysALinkAndTheWriteFails) {
  const std::vector<std::pair<std::string, std::string>> chains[] = {
      {{"config.xml", "../gone/config.xml"}},
      {{"config.xml", "middle.xml"}, {"middle.xml", "../gone/config.xml"}},
  };
  for (const auto& links : chains) {
    SCOPED_TRACE(links.size());
    ScratchFolder folder;
    const std::string game = folder / "game", path = game + "/config.xml";
    fs::create_directories(game);
    for (const auto& link : links) fs::create_symlink(link.second, game + "/" + link.first);
    DiskTrace trace;
    EXPECT_FALSE(write_text(path, "the new settings"));
    for (const auto& link : links) {
      ASSERT_TRUE(fs::is_symlink(game + "/" + link.first));
      EXPECT_EQ(fs::read_symlink(game + "/" + link.first).string(), link.second);
    }
    EXPECT_FALSE(fs::exists(folder / "gone"));
    // The links alone: no temporary file left beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(game), fs::directory_iterator()), static_cast<long>(links.size()));
    for (const DiskCall& call : trace.calls()) EXPECT_NE(call.path.rfind(canonical(folder) + "/", 0), 0u) << call.path;
  }
}

}  // namespace
