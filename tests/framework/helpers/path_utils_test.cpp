/*
 * Exercises the path helpers in two groups. The first tests are pure text work: splitting,
 * normalizing and resolving paths that may mix both separators. The PathFiles tests work on real
 * files in a scratch folder and compare the helpers, which follow Windows rules for separators and
 * case, with what std::filesystem finds on disk.
 */
#include "framework/shell/path_utils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/scratch_folder.h"
#include "win32/files.h"
#include "win32/handles.h"

namespace fs = std::filesystem;

namespace {

// Both separators end a folder name, and the optional flag cuts from the last dot of the file
// name. A name that is nothing but an extension therefore becomes empty.
TEST(PathParts, FileName) {
  EXPECT_EQ(Loom::GetFileNamePart("a/b\\c.d.e"), "c.d.e");
  EXPECT_EQ(Loom::GetFileNamePart("a/b\\c.d.e", true), "c.d");
  EXPECT_EQ(Loom::GetFileNamePart("c"), "c");
  EXPECT_EQ(Loom::GetFileNamePart("c", true), "c");
  EXPECT_EQ(Loom::GetFileNamePart(".hidden", true), "");
  // A dot in a folder name is no extension.
  EXPECT_EQ(Loom::GetFileNamePart("dir.x/name", true), "name");
  EXPECT_EQ(Loom::GetFileNamePart("dir/", true), "");
}

TEST(PathParts, DirectoryAndTrailingSlash) {
  EXPECT_EQ(Loom::GetDirectoryPart("a/b/c", false), "a/b");
  EXPECT_EQ(Loom::GetDirectoryPart("a/b/c", true), "a/b/");
  EXPECT_EQ(Loom::GetDirectoryPart("a\\b/c", false), "a\\b");
  EXPECT_EQ(Loom::GetDirectoryPart("c", true), "");
  EXPECT_EQ(Loom::RemoveTrailingSlash("a/b/"), "a/b");
  EXPECT_EQ(Loom::RemoveTrailingSlash("a\\"), "a");
  // One separator is removed, not the whole run.
  EXPECT_EQ(Loom::RemoveTrailingSlash("a//"), "a/");
  EXPECT_EQ(Loom::RemoveTrailingSlash(""), "");
  std::string p = "C:\\Data\\Sub/File.TXT";
  // Works in place: lower case, with forward slashes throughout.
  Loom::NormalizePath(p);
  EXPECT_EQ(p, "c:/data/sub/file.txt");
}

TEST(ResolvePath, Table) {
  struct Case {
    const char* relative;
    const char* directory;
    const char* expected;
  };
  // A backslash in either argument makes the whole result use backslashes, as the first and last
  // rows show. A rooted path replaces the directory but takes over its drive, and a directory that
  // is itself ".." cannot be cancelled, so another ".." is put after it.
  const Case cases[] = {
      {"../x/y", "c:\\data\\sub\\", "c:\\data\\x\\y"},
      {"d:\\abs", "c:\\anything", "d:\\abs"},
      {"x", "", "x"},
      {"x/y", "dir", "dir/x/y"},
      {"./x", "a/b", "a/b/x"},
      {"../../x", "a/b/c/", "a/x"},
      {"../x", "../", "../../x"},
      {"/root/x", "c:/data", "c:/root/x"},
      {"\\root", "data", "\\root"},
      // Only leading "." and ".." are resolved.
      {"a/../b", "d", "d/a/../b"},
      {"..", "a/b", "a/b/.."},
      // Up from the only folder leaves nothing of the directory.
      {"../x/y", "data/", "x/y"},
      // Up from the root stays at the root.
      {"../x", "c:\\", "c:\\x"},
      {"x\\y", "a/b", "a\\b\\x\\y"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Loom::ResolvePath(c.relative, c.directory), c.expected)
        << c.relative << " against " << c.directory;
}

class PathFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test works with an empty
    // root, where "/tree" would be a path at the root of the disk.
    ASSERT_FALSE(scratch_.path().empty());
    root_ = scratch_.path();
  }
  // The stream is a temporary, so the file is written and closed when the statement ends. The
  // content "data" is compared later to show that a file was not overwritten.
  void Touch(const std::string& path) { std::ofstream(path) << "data"; }

  test_support::ScratchFolder scratch_;
  std::string root_;
};

TEST_F(PathFiles, MakeDirectoriesWithBothSeparators) {
  Loom::MakeDirectories(root_ + "\\one/two\\three");
  EXPECT_TRUE(fs::is_directory(root_ + "/one/two/three"));
  // Existing folders are no failure.
  Loom::MakeDirectories(root_ + "/one/two/four/");
  EXPECT_TRUE(fs::is_directory(root_ + "/one/two/four"));
}

TEST_F(PathFiles, FileExists) {
  Touch(root_ + "/file.txt");
  EXPECT_TRUE(Loom::FileExists(root_ + "/file.txt"));
  // The lookup ignores case and takes a backslash even where the disk itself does neither. Folders
  // count as existing too.
  EXPECT_TRUE(Loom::FileExists(root_ + "\\FILE.TXT"));
  EXPECT_TRUE(Loom::FileExists(root_));
  EXPECT_FALSE(Loom::FileExists(root_ + "/missing.txt"));
}

TEST_F(PathFiles, DeleteTreeRemovesEverything) {
  const std::string top = root_ + "/tree";
  fs::create_directories(top + "/a/b");
  Touch(top + "/x.txt");
  Touch(top + "/a/y");
  Touch(top + "/a/b/z.dat");
  EXPECT_TRUE(Loom::DeleteTree(top));
  EXPECT_FALSE(fs::exists(top));
  // The tree is already gone, so a second call reports failure.
  EXPECT_FALSE(Loom::DeleteTree(top));
  EXPECT_FALSE(Loom::DeleteTree("a"));
}

TEST_F(PathFiles, DeleteTreeGoesOnPastAFileItCannotDelete) {
  const std::string top = root_ + "/tree";
  fs::create_directories(top + "/keep");
  fs::create_directories(top + "/gone");
  Touch(top + "/keep/locked");
  Touch(top + "/keep/other");
  Touch(top + "/gone/file");
  Touch(top + "/zz");
  // On POSIX a file's own mode does not prevent its removal; the refusal comes from treating a
  // read-only file as Windows does.
  chmod((top + "/keep/locked").c_str(), 0444);
  // One failure makes the result false, but the siblings and the other folders still go. The
  // folder "keep" remains because it is not empty.
  EXPECT_FALSE(Loom::DeleteTree(top + "\\"));
  EXPECT_TRUE(fs::exists(top + "/keep/locked"));
  EXPECT_FALSE(fs::exists(top + "/keep/other"));
  EXPECT_FALSE(fs::exists(top + "/gone"));
  EXPECT_FALSE(fs::exists(top + "/zz"));
}

// A name the check lets through (the sound cache's) stays below its folder whatever escapes it
// holds: one no name makes is the bytes it is, never a "..", a separator or a cut.
TEST_F(PathFiles, AContainedNameStaysInItsFolderWhateverItsEscapes) {
  const std::string cache = root_ + "/cache";
  fs::create_directories(cache);
  Touch(root_ + "/keep.wav");
  // The literals are split after \x98 because a hex escape takes in all the hex digits that follow
  // it. On disk that byte, when it is not part of an escape that gets decoded, appears as C2 98,
  // the UTF-8 form of U+0098.
  struct Case {
    std::string name;  // windows-1251
    bool contained;
    std::string on_disk;  // below the cache folder
  } cases[] = {
      {"\x98" "002E\x98" "002E\x98" "002Fkeep", true, "\xC2\x98" "002E\xC2\x98" "002E\xC2\x98" "002Fkeep.wav"},
      {"\x98" "002E\x98" "002E\\keep", true, "\xC2\x98" "002E\xC2\x98" "002E/keep.wav"},
      {"\x98" "002e\x98" "002e\\keep", true, "\xC2\x98" "002e\xC2\x98" "002e/keep.wav"},
      {"keep.wav\x98" "0000", true, "keep.wav\xC2\x98" "0000.wav"},
      {"a\x98" "005C..\\keep", true, "a\\../keep.wav"},
      {"..\\keep", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fatal on a mismatch, so a name that should have been refused is never used to create a file.
    ASSERT_EQ(Loom::IsContainedName(c.name), c.contained);
    if (!c.contained) continue;
    const std::string path = cache + "\\" + c.name + ".wav";
    Loom::MakeDirectories(path.substr(0, path.find_last_of('\\')));
    // Created through CreateFileA so that the name goes through the Win32 name conversion; the
    // checks below then look at the disk with std::filesystem, which does no such conversion.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(fs::is_regular_file(cache + "/" + c.on_disk));
    // CREATE_ALWAYS empties an existing file, so a name that climbed out to ../keep.wav would have
    // wiped this content.
    std::ifstream kept(root_ + "/keep.wav");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "data");
    std::vector<std::string> beside;
    for (const fs::directory_entry& e : fs::directory_iterator(root_)) beside.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, hence the sort. Anything besides these two entries
    // would be a file that landed outside the cache.
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"cache", "keep.wav"}));
    // Each case starts with an empty cache, so a file left by an earlier one cannot satisfy its
    // check.
    fs::remove_all(cache);
    fs::create_directories(cache);
  }
}

TEST_F(PathFiles, CurrentDirAndFullPath) {
  // The current folder belongs to the whole process and the scratch folder does not outlast the
  // test, so the old one is kept here and set again at the end.
  const fs::path saved = fs::current_path();
  ASSERT_TRUE(SetCurrentDirectoryA(root_.c_str()));
  EXPECT_EQ(Loom::GetCurrentDir(), root_);
  EXPECT_EQ(Loom::GetFullPath("../x"), fs::path(root_).parent_path().string() + "/x");
  EXPECT_EQ(Loom::GetFullPath("sub/f"), root_ + "/sub/f");

  // A current folder longer than the 256-byte buffer gives "" rather than a cut path.
  std::string deep = root_;
  // Grows by 61 characters a step through nested folders, since a single name of 300 characters is
  // more than common file systems allow.
  while (deep.size() < 300) {
    deep += "/" + std::string(60, 'd');
    fs::create_directory(deep);
  }
  ASSERT_TRUE(SetCurrentDirectoryA(deep.c_str()));
  EXPECT_EQ(Loom::GetCurrentDir(), "");
  fs::current_path(saved);
  SetCurrentDirectoryA(saved.c_str());
}

}  // namespace
