/*
 * Runs quern::File and the file helpers against real files in a scratch folder, covering open
 * modes, text reading, seeking, borrowed handles, folders, copies, deletion, path splitting and
 * directory listing. The second fixture tests open_file, which for writing keeps the former file
 * as .prev, then tries numbered names, then a subfolder of the application data. A configured
 * output folder takes bare names instead, and reading uses none of these detours. Environment
 * variables, the output folder, the working directory and the log levels are process-wide, so
 * tests must undo their changes, and files made beside the executable need removing by hand.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "q/directory_iterator.h"
#include "q/file.h"
#include "q/log.h"
#include "quern_test_support.h"
#include "support/env_guard.h"
#include "win32/errors.h"
#include "win32/files.h"

using quern_test::read_bytes;
using quern_test::write_bytes;
namespace fs = std::filesystem;

namespace {

// Each test gets its own scratch folder, so file names may repeat between tests.
class FileTest : public testing::Test {
 protected:
  test_support::ScratchFolder folder;
  quern_test::LogRulesGuard rules;
};

// Stops at the first result that is not positive, so a read error looks like the end of the data.
// The chunk size decides where blocks end, which matters for a CR and LF split between two reads.
std::string read_all(quern::File& f, int chunk) {
  std::string out;
  std::vector<char> buffer(static_cast<size_t>(chunk));
  for (int n; (n = f.read(buffer.data(), chunk)) > 0;) out.append(buffer.data(), static_cast<size_t>(n));
  return out;
}

TEST_F(FileTest, OpenModes) {
  // The rows show the mode as bits: 1 reads, 2 writes, 4 starts at the end, 8 appends, 16 empties
  // the file, 0x20 is binary. Mode 10 opens at position 0, yet its "XY" lands after "abc", while
  // mode 2 overwrites the start and gives "XYc". Mode 0 fails, and so does appending combined with
  // reading (9 and 11).
  struct Case {
    int mode;
    bool exists;
    bool opens;
    int64_t position;       // right after opening
    const char* after_xy;   // the file after writing "XY" (null: not written)
  } cases[] = {
      {1, true, true, 0, nullptr},      {1, false, false, 0, nullptr},   {5, true, true, 3, nullptr},
      {0x21, true, true, 0, nullptr},   {9, true, false, 0, nullptr},    {0, true, false, 0, nullptr},
      {2, true, true, 0, "XYc"},        {2, false, true, 0, "XY"},       {6, true, true, 3, "abcXY"},
      {10, true, true, 0, "abcXY"},     {18, true, true, 0, "XY"},       {0x32, true, true, 0, "XY"},
      {3, true, true, 0, "XYc"},        {7, true, true, 3, "abcXY"},     {19, true, true, 0, "XY"},
      {11, true, false, 0, nullptr},
  };
  for (const Case& c : cases) {
    // Mode and existence together name the file, so no row finds what another has written.
    const std::string path = folder / ("mode" + std::to_string(c.mode) + (c.exists ? "e" : "n"));
    if (c.exists) write_bytes(path, "abc");
    quern::File f;
    EXPECT_EQ(f.open(path.c_str(), c.mode), c.opens) << "mode " << c.mode;
    if (!c.opens) {
      EXPECT_EQ(f.mode(), 0);
      continue;
    }
    EXPECT_EQ(f.mode(), c.mode);
    EXPECT_FALSE(f.open(path.c_str(), c.mode)) << "already open";
    // Moving by 0 from the current position reports the position without changing it.
    EXPECT_EQ(f.seek(0, 1), c.position) << "mode " << c.mode;
    if (c.after_xy) {
      EXPECT_EQ(f.write("XY", 2), 2);
      EXPECT_TRUE(f.close());
      EXPECT_EQ(read_bytes(path), c.after_xy) << "mode " << c.mode;
    }
    // A row that wrote has already closed the file above, so this second close must fail. For the
    // other rows it is the first close and must succeed.
    EXPECT_EQ(f.close(), c.after_xy == nullptr);
    EXPECT_EQ(f.mode(), 0);
  }
  quern::File missing;
  EXPECT_FALSE(missing.open((folder / "none").c_str(), 1));
  // The cast holds only because a failed open leaves a SystemErrorInfo as the last error.
  EXPECT_EQ(static_cast<quern::SystemErrorInfo*>(missing.last_error())->code, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileTest, TextModeReads) {
  // Chunk sizes are picked to split the line ends. With chunk 5 the first block is a, CR, LF, b,
  // CR, and its last CR can only be resolved by looking at the LF after it. With 0x21 the CR LF
  // and the Ctrl-Z arrive unchanged.
  struct Case {
    const char* bytes;
    int mode;
    int chunk;
    const char* delivered;
  } cases[] = {
      {"a\r\nb\r\n", 1, 5, "a\nb\n"},   // a CR ending the block takes the LF after it along
      {"a\r\nb\r\n", 1, 1, "a\nb\n"},
      {"a\rb", 1, 16, "a\rb"},          // a lone CR stays
      {"a\r", 1, 16, "a\r"},
      {"a\rx", 1, 2, "a\rx"},           // a CR before another byte stays, the byte comes next
      {"\r\n\r\n", 1, 1, "\n\n"},
      {"ab\x1a" "cd", 1, 16, "ab"},     // Ctrl-Z ends the data
      {"ab\x1a" "cd", 1, 1, "ab"},
      {"a\r\n\x1a" "b", 0x21, 16, "a\r\n\x1a" "b"},
  };
  for (const Case& c : cases) {
    const std::string path = folder / "text";
    write_bytes(path, c.bytes);
    quern::File f;
    ASSERT_TRUE(f.open(path.c_str(), c.mode));
    EXPECT_EQ(read_all(f, c.chunk), c.delivered) << "chunk " << c.chunk << " of " << c.bytes;
  }
  // After Ctrl-Z every read stops there again.
  write_bytes(folder / "ctrlz", std::string("xy\x1azz"));
  quern::File f;
  ASSERT_TRUE(f.open((folder / "ctrlz").c_str(), 1));
  char buffer[16];
  // Five bytes are in the file, but two are delivered. The position then stays at 2, on the Ctrl-Z
  // itself and not after it, so the next read meets it again and returns 0.
  EXPECT_EQ(f.read(buffer, 16), 2);
  EXPECT_EQ(f.read(buffer, 16), 0);
  EXPECT_EQ(f.seek(0, 1), 2);
}

TEST_F(FileTest, WritesSeeksAndSizes) {
  const std::string path = folder / "w.bin";
  quern::File f;
  ASSERT_TRUE(f.open(path.c_str(), 18));
  EXPECT_EQ(f.write("one\ntwo\n", 8), 8);  // no conversion on writing
  EXPECT_EQ(f.size(), 8u);
  // From the end of 8 bytes, -3 gives 5. The three calls after it fail, for a target before the
  // start or an unknown origin, and must not move the position: the last seek adds 2 to 5 and
  // gives 7.
  EXPECT_EQ(f.seek(-3, 2), 5);
  EXPECT_EQ(f.seek(-9, 2), -1);
  EXPECT_EQ(f.seek(-1, 0), -1);
  EXPECT_EQ(f.seek(0, 3), -1);
  EXPECT_EQ(f.seek(2, 1), 7);
  EXPECT_TRUE(f.flush());
  // text_size counts one extra byte per LF in text mode, so 4 bytes with two LFs give 6, and in
  // binary mode 4. This is a computed size only, since write stores the bytes as they are.
  const char text[] = "a\nb\n";
  EXPECT_EQ(f.text_size(text, text + 4), 6);
  f.close();
  EXPECT_FALSE(f.flush());
  EXPECT_EQ(read_bytes(path), "one\ntwo\n");

  quern::File binary;
  ASSERT_TRUE(binary.open(path.c_str(), 0x21));
  EXPECT_EQ(binary.text_size(text, text + 4), 4);
}

TEST_F(FileTest, AttachedHandlesAreBorrowed) {
  const std::string path = folder / "attached";
  write_bytes(path, "hello");
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  {
    // The inner scope ends the File while the handle is still needed. Attaching fails for an
    // invalid handle and for a File that already has one.
    quern::File f;
    EXPECT_FALSE(f.attach(INVALID_HANDLE_VALUE, 0x21));
    ASSERT_TRUE(f.attach(h, 0x21));
    EXPECT_FALSE(f.attach(h, 0x21));
    char b[2];
    EXPECT_EQ(f.read(b, 2), 2);
  }
  char rest[8];
  DWORD got = 0;
  // The file position belongs to the handle, so this read goes on after the two bytes taken
  // through the File and gets "llo". Closing the handle remains the caller's job.
  EXPECT_TRUE(ReadFile(h, rest, 8, &got, nullptr));  // still open after the file went
  EXPECT_EQ(std::string(rest, got), "llo");
  CloseHandle(h);
}

TEST_F(FileTest, OpenAndFailureLines) {
  quern::set_log_limits(7, static_cast<int>(0x80000001u));
  quern::master_log_levels.raise(7, 5);
  quern::default_log_levels.raise(7, 5);
  quern::propagate_default_levels(true);
  const std::string missing = folder / "missing.txt";
  const std::string made = folder / "made.txt";
  // Both files are opened and destroyed inside the lambda. The expected text has a warning with
  // the system's message for the failed open and a line without a level word for the successful
  // one, but none for closing.
  std::string text = quern_test::main_log_text_of([&] {
    quern::File a, b;
    a.open(missing.c_str(), 1);
    b.open(made.c_str(), 2);
  });
  EXPECT_EQ(text, "[quern.io] warning: '" + missing + "' open failed: The system cannot find the file specified.\n" +
                      "[quern.io] '" + made + "' file opened.\n");
}

TEST_F(FileTest, CreatingFolders) {
  const std::string base = folder.path();
  // Only the folders before the last separator are made, and either kind of separator works.
  EXPECT_TRUE(quern::create_file_directories(base + "\\x\\y\\file.txt"));
  EXPECT_TRUE(fs::is_directory(base + "/x/y"));
  // The path is walked part by part: b is created although ".." leaves it again, so both a/b and
  // a/c exist afterwards.
  EXPECT_TRUE(quern::create_file_directories(base + "/a/./b/../c/f.txt"));
  EXPECT_TRUE(fs::is_directory(base + "/a/b"));
  EXPECT_TRUE(fs::is_directory(base + "/a/c"));
  // Without a folder part there is nothing to make, which counts as success.
  EXPECT_TRUE(quern::create_file_directories("file.txt"));
  EXPECT_TRUE(quern::create_file_directories("\\\\server"));
  // A plain file stands where a folder is needed, so the call has to fail.
  write_bytes(base + "/blocker", "x");
  EXPECT_FALSE(quern::create_file_directories(base + "/blocker/sub/f.txt"));
}

TEST_F(FileTest, MovingCopyingDeleting) {
  const std::string a = folder / "a.txt";
  write_bytes(a, "A");
  write_bytes(folder / "b.txt", "B");
  // Folders count as existing too. A write time of 0 stands for a missing file.
  EXPECT_TRUE(quern::file_exists(a));
  EXPECT_TRUE(quern::file_exists(folder.path()));
  EXPECT_NE(quern::file_write_time(a.c_str()), 0u);
  EXPECT_EQ(quern::file_write_time((folder / "none").c_str()), 0u);

  // The last argument allows overwriting; without it an existing target keeps its "B". Missing
  // target folders are created on the way, as new/deep shows.
  EXPECT_FALSE(quern::copy_file(a.c_str(), (folder / "b.txt").c_str(), false));
  EXPECT_EQ(read_bytes(folder / "b.txt"), "B");
  EXPECT_TRUE(quern::copy_file(a.c_str(), (folder / "b.txt").c_str(), true));
  EXPECT_EQ(read_bytes(folder / "b.txt"), "A");
  EXPECT_TRUE(quern::copy_file(a.c_str(), (folder / "new/deep/c.txt").c_str(), false));
  EXPECT_EQ(read_bytes(folder / "new/deep/c.txt"), "A");

  // Moving has no overwrite option and refuses an existing target, leaving the source in place for
  // the next move.
  EXPECT_FALSE(quern::move_file(a.c_str(), (folder / "b.txt").c_str()));
  EXPECT_TRUE(quern::move_file(a.c_str(), (folder / "moved/a.txt").c_str()));
  EXPECT_FALSE(quern::file_exists(a));
  EXPECT_TRUE(quern::delete_file((folder / "moved/a.txt").c_str()));
  EXPECT_FALSE(quern::delete_file((folder / "moved/a.txt").c_str()));

  const std::string tree = folder / "tree";
  write_bytes(tree + "/f1", "1");
  write_bytes(tree + "/sub/f2", "2");
  write_bytes(tree + "/sub/ro", "3");
  quern_test::make_read_only(tree + "/sub/ro");
  // A trailing separator is accepted, and the read-only file must not stop the deletion. Once the
  // tree is gone, a second call reports failure.
  EXPECT_TRUE(quern::delete_directory_tree((tree + "\\").c_str()));
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_FALSE(quern::delete_directory_tree(tree.c_str()));
  EXPECT_FALSE(quern::delete_directory_tree(""));
}

// Links inside the tree, and a tree that is itself a link, go as links: what they point to
// keeps every byte, and nothing outside the tree is entered.
TEST_F(FileTest, DeletingATreeRemovesLinksNeverWhatTheyPointTo) {
  const std::string outside = folder / "outside";
  write_bytes(outside + "/canary", "keep me");
  write_bytes(outside + "/deeper/canary", "keep me too");
  write_bytes(folder / "lone_file", "keep");
  const std::string tree = folder / "player";
  write_bytes(tree + "/user.dat", "u");
  fs::create_directory_symlink(outside, tree + "/to_folder");
  fs::create_symlink(folder / "lone_file", tree + "/to_file");
  fs::create_symlink(folder / "nothing_here", tree + "/dangling");
  EXPECT_TRUE(quern::delete_directory_tree(tree.c_str()));
  // symlink_status looks at the name itself. A plain exists() would follow a link and report a
  // remaining one with no target as absent.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
  EXPECT_EQ(read_bytes(outside + "/canary"), "keep me");
  EXPECT_EQ(read_bytes(outside + "/deeper/canary"), "keep me too");
  EXPECT_EQ(read_bytes(folder / "lone_file"), "keep");

  // The player's folder itself a link to the outside folder.
  const std::string linked = folder / "linked_player";
  fs::create_directory_symlink(outside, linked);
  EXPECT_TRUE(quern::delete_directory_tree(linked.c_str()));
  EXPECT_FALSE(fs::exists(fs::symlink_status(linked)));
  EXPECT_EQ(read_bytes(outside + "/canary"), "keep me");
  EXPECT_EQ(read_bytes(outside + "/deeper/canary"), "keep me too");
}

TEST(FilePathTest, SplitPath) {
  // The folder ends at the last separator of either kind, and the extension starts at the last dot
  // of the name after it. So "data/a.b/file" has no extension, "x.tar.gz" has only ".gz", and
  // ".hidden" is all extension with an empty name.
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    const char* extension;
  } cases[] = {
      {"c:\\games\\game.log", "c:\\games", "game", ".log"},
      {"data/a.b/file", "data/a.b", "file", ""},
      {"data\\maps/farm.a3d", "data\\maps", "farm", ".a3d"},
      {"skins/en\\main.x", "skins/en", "main", ".x"},
      {"x.tar.gz", "", "x.tar", ".gz"},
      {"dir\\", "dir", "", ""},
      {".hidden", "", "", ".hidden"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    std::string_view folder, name, extension;
    quern::split_path(c.path, folder, name, extension);
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
    EXPECT_EQ(extension, c.extension) << c.path;
  }
}

TEST(FilePathTest, SpecialPaths) {
  std::string path;
  EXPECT_GT(quern::module_path(path), 0);
  EXPECT_EQ(quern_test::linux_path(path), quern_test::exe_folder() + "/quern_core_tests");
  EXPECT_EQ(quern::exe_file_name(), "quern_core_tests");

  test_support::ScratchFolder folder;
  {
    // The guard is constructed before setenv runs, while the variable still has its former value.
    test_support::EnvGuard data_home("XDG_DATA_HOME");
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    EXPECT_GT(quern::app_data_folder(path), 0);
    EXPECT_EQ(path, folder / "data");
  }
  // An unknown folder number returns 0 and also clears the string, which still held the
  // application-data path.
  EXPECT_EQ(quern::special_folder(path, 0x7F), 0);
  EXPECT_TRUE(path.empty());
  EXPECT_GT(quern::temp_path(path), 0);
}

// Points the application-data and temporary folders into a scratch folder.
class OpenFileTest : public FileTest {
 protected:
  void SetUp() override {
    quern_test::open_main_log();  // before the places it would open in move
    save("XDG_DATA_HOME", folder / "appdata");
    save("TMPDIR", folder / "tmp");
    fs::create_directories(folder / "tmp");
  }
  void TearDown() override {
    // Clearing destroys the environment guards. The files in made_ need explicit removal because
    // some lie beside the executable, outside the scratch folder.
    saved_.clear();
    for (const std::string& p : made_) fs::remove(p);
  }
  // The guard has to come first: built after setenv, it could only see the new value.
  void save(const char* name, const std::string& value) {
    saved_.emplace_back(name);
    ::setenv(name, value.c_str(), 1);
  }
  // A read-only file in the way of a name; removed again after the test.
  void block(const std::string& path) {
    // Written before it becomes read-only, since the other order could make the write fail.
    write_bytes(path, "taken");
    quern_test::make_read_only(path);
    made_.push_back(path);
  }

  // A deque adds elements at the end without moving those it has, so the guards need be neither
  // copyable nor movable.
  std::deque<test_support::EnvGuard> saved_;
  std::vector<std::string> made_;
};

// Digits are put in front, lowest first, and the do loop gives "0" for 0. So 10 becomes "a", 11
// "b" and 101 "2t" (2 * 36 + 29).
std::string base36(unsigned n) {
  const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s;
  do {
    s.insert(s.begin(), digits[n % 36]);
  } while (n /= 36);
  return s;
}

TEST_F(OpenFileTest, ARewrittenFileKeepsItsFormerVersionAsPrev) {
  // Opening with 18 renames game.log to game.prev.log before the new file starts. The older .prev
  // is replaced, so "lost" is gone and only one former version remains.
  write_bytes(folder / "game.log", "previous run");
  write_bytes(folder / "game.prev.log", "lost");
  quern::File f;
  std::string opened;
  ASSERT_TRUE(quern::open_file(f, (folder / "game.log").c_str(), 18, &opened));
  f.write("this run", 8);
  f.close();
  EXPECT_EQ(quern_test::linux_path(opened), folder / "game.log");
  EXPECT_EQ(read_bytes(folder / "game.log"), "this run");
  EXPECT_EQ(read_bytes(folder / "game.prev.log"), "previous run");
}

TEST_F(OpenFileTest, ATakenNameGivesNumberedNamesInBase36) {
  // The read-only .prev keeps busy.log from being moved out of the way, so numbering starts. 1 to
  // 9 and "a" are taken too, which leaves "b", the eleventh name, as the first free one.
  block(folder / "busy.log");
  block(folder / "busy.prev.log");
  for (unsigned i = 1; i <= 10; ++i) block(folder / ("busy_" + base36(i) + ".log"));
  quern::set_log_limits(7, static_cast<int>(0x80000001u));
  quern::master_log_levels.raise(7, 0);
  quern::default_log_levels.raise(7, 0);
  quern::File f;
  std::string opened;
  std::string text = quern_test::main_log_text_of([&] {
    ASSERT_TRUE(quern::open_file(f, (folder / "busy.log").c_str(), 18, &opened));
  });
  EXPECT_EQ(quern_test::linux_path(opened), folder / "busy_b.log");
  auto failed = [&](const std::string& name) {
    return "[quern.io] error: '" + folder.path() + "\\" + name + "' open failed: Access is denied.\n";
  };
  std::string expected = failed("busy.log");
  // The retry line comes before every numbered attempt but the first. Attempt 11 succeeds, so it
  // adds its retry line and no failure: 11 failures and 10 retries in all.
  for (unsigned i = 1; i <= 11; ++i) {
    if (i > 1) expected += "[] can't create unique file, trying again\n";
    if (i <= 10) expected += failed("busy_" + base36(i) + ".log");
  }
  EXPECT_EQ(text, expected);
}

TEST_F(OpenFileTest, AnUnwritableExecutableFolderFallsBackToTheAppDataSubfolder) {
  const std::string exe = quern_test::exe_folder();
  block(exe + "/fallback_probe.log");
  block(exe + "/fallback_probe.prev.log");
  // The name itself, its .prev and the numbers 1 to 101 are all taken beside the executable, so
  // open_file has to give up on that folder.
  for (unsigned i = 1; i <= 101; ++i) block(exe + "/fallback_probe_" + base36(i) + ".log");
  for (int run = 0; run < 2; ++run) {
    // The second run finds the subfolder from the first and rotates there.
    quern::File f;
    std::string opened;
    ASSERT_TRUE(quern::open_file(f, "fallback_probe.log", 18, &opened)) << "run " << run;
    EXPECT_EQ(quern_test::linux_path(opened), folder / "appdata/fallback_probe/fallback_probe.log");
    // The File is destroyed at the end of each pass, so the first run's file is closed before the
    // second renames it.
    f.write(run ? "second" : "first", run ? 6 : 5);
  }
  EXPECT_EQ(read_bytes(folder / "appdata/fallback_probe/fallback_probe.log"), "second");
  EXPECT_EQ(read_bytes(folder / "appdata/fallback_probe/fallback_probe.prev.log"), "first");
}

// With an output folder (the player's), a bare name written goes there first, its folders made
// and its former version kept beside it; a name with a folder and every read stay as they were.
TEST_F(OpenFileTest, TheOutputFolderTakesBareNamesWrittenFirst) {
  // The folder is given with mixed separators and must be used as nested folders, which the first
  // open creates.
  quern::set_output_folder(folder / "state\\Maker\\Game");
  for (int run = 0; run < 2; ++run) {
    quern::File f;
    std::string opened;
    ASSERT_TRUE(quern::open_file(f, "output_probe.log", 18, &opened)) << "run " << run;
    EXPECT_EQ(quern_test::linux_path(opened), folder / "state/Maker/Game/output_probe.log");
    f.write(run ? "second" : "first", run ? 6 : 5);
  }
  EXPECT_EQ(read_bytes(folder / "state/Maker/Game/output_probe.prev.log"), "first");
  // A name with its own folder bypasses the output folder. The bare name fails to open for reading
  // although the file exists there, because reads don't look in the output folder.
  quern::File named, read;
  std::string opened;
  fs::create_directories(folder / "own");
  ASSERT_TRUE(quern::open_file(named, (folder / "own/named.log").c_str(), 18, &opened));
  EXPECT_EQ(quern_test::linux_path(opened), folder / "own/named.log");
  EXPECT_FALSE(quern::open_file(read, "output_probe.log", 1));
  // Files written by name alone (the profiler's report) take the same folder.
  EXPECT_EQ(quern_test::linux_path(quern::output_path("profile.log")), folder / "state/Maker/Game/profile.log");
  // The setting outlives the test, so it is emptied here. Without an output folder, output_path
  // returns the bare name unchanged.
  quern::set_output_folder(std::string());
  EXPECT_EQ(quern::output_path("profile.log"), "profile.log");
}

// An output folder no one can write to (the player's, and the temporary one refused too): a bare
// name written is lost, not put beside the executable, in the application data or anywhere else.
TEST_F(OpenFileTest, AnUnwritableOutputFolderLosesBareNamesWrittenAndNothingGoesElsewhere) {
  // Nobody makes a folder below a file, root neither.
  write_bytes(folder / "a-file", "in the way");
  quern::set_output_folder(folder / "a-file/state");
  fs::create_directories(folder / "cwd");
  // An empty working directory inside the scratch folder makes a stray file written there easy to
  // spot. It and the output folder are put back before the checks, so a failing check can't leave
  // them changed.
  const fs::path was = fs::current_path();
  fs::current_path(folder / "cwd");
  quern::File f;
  const bool opened = quern::open_file(f, "lost_probe.log", 18);
  fs::current_path(was);
  quern::set_output_folder(std::string());
  EXPECT_FALSE(opened);
  EXPECT_FALSE(f.is_open());
  const std::string exe = quern_test::exe_folder();
  // These are the other places a bare name could end up: beside the executable, also under its
  // first numbered name, in the temporary folder and in the working directory.
  for (const std::string& place : {exe + "/lost_probe.log", exe + "/lost_probe_1.log", folder / "tmp/lost_probe.log",
                                   folder / "cwd/lost_probe.log"})
    EXPECT_FALSE(fs::exists(place)) << place;
  EXPECT_FALSE(fs::exists(folder / "appdata/lost_probe")) << "made in the application data";
  // Clears the executable's folder in case a check failed, as a leftover there would make the next
  // run fail too.
  for (const std::string& place : {exe + "/lost_probe.log", exe + "/lost_probe_1.log"}) fs::remove(place);
}

TEST_F(OpenFileTest, ReadingLooksOnlyWhereTheNameSays) {
  // SetUp has pointed TMPDIR here, so the file does lie in the temporary folder, and the read must
  // still not find it.
  write_bytes(folder / "tmp/probe_read.txt", "in temp");
  quern::File f;
  EXPECT_FALSE(quern::open_file(f, "probe_read.txt", 1));
  EXPECT_FALSE(quern::open_file(f, (folder / "elsewhere/probe_read.txt").c_str(), 1));
  const std::string beside_exe = quern_test::exe_folder() + "/probe_read.txt";
  write_bytes(beside_exe, "beside");
  // Registered for TearDown, since the scratch folder's removal doesn't reach the executable's
  // folder.
  made_.push_back(beside_exe);
  ASSERT_TRUE(quern::open_file(f, "probe_read.txt", 1));
  EXPECT_EQ(read_all(f, 64), "beside");
  EXPECT_FALSE(quern::open_file(f, "probe_read.txt", 1));  // already open
}

TEST_F(FileTest, DirectoryIteratorMasks) {
  write_bytes(folder / "one.txt", "1");
  write_bytes(folder / "two.dat", "2");
  write_bytes(folder / "sub/inner.txt", "3");
  // Collecting into a set makes the checks independent of the order in which entries arrive.
  auto names = [&](const std::string& pattern, int mask) {
    std::set<std::string> got;
    quern::DirectoryIterator it(pattern.c_str(), mask);
    for (auto e = it.begin(); e != it.end(); ++e) got.insert(e->name());
    return got;
  };
  // Mask 2 gives files, 1 gives folders including "." and "..", and 3 gives both: two files and
  // three folders make 5. sub/inner.txt isn't listed because subfolders aren't entered, and
  // "*.TXT" finds one.txt because case is ignored.
  EXPECT_EQ(names(folder / "*.*", 2), (std::set<std::string>{"one.txt", "two.dat"}));
  EXPECT_EQ(names(folder / "*.*", 1), (std::set<std::string>{".", "..", "sub"}));
  EXPECT_EQ(names(folder / "*.*", 3).size(), 5u);
  EXPECT_EQ(names(folder.path() + "\\*.TXT", 2), (std::set<std::string>{"one.txt"}));
  EXPECT_TRUE(names(folder / "missing/*.*", 3).empty());
  quern::DirectoryIterator it((folder / "*.txt").c_str(), 2);
  auto e = it.begin();
  ASSERT_NE(e, it.end());
  EXPECT_EQ(quern_test::linux_path(e->path()), folder / "one.txt");
}

TEST_F(FileTest, TheWriteTimeIsAFiletimeCount) {
  const std::string a = folder / "dated.txt";
  write_bytes(a, "A");
  // 2001-09-09 01:46:40.5 UTC: 100-nanosecond steps since 1601.
  const struct timespec times[2] = {{1000000000, 500000000}, {1000000000, 500000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
  // The first term is the 11644473600 seconds from 1601 to 1970, the second the Unix time and the
  // third the half second, together 126444736005000000. The half second shows that fractions
  // aren't dropped.
  EXPECT_EQ(quern::file_write_time(a.c_str()), 11644473600ull * 10000000ull + 1000000000ull * 10000000ull + 5000000ull);
}

}  // namespace
