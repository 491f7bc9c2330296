/*
 * Runs the Win32-style file calls and the platform::fs functions on real files and compares the
 * outcome with what is on the disk. Tests make files under one spelling and often reach them
 * through another, then check contents and exact on-disk spelling with the TestFolder helpers, so
 * a lookup that ignores case can be told from a second file being made. Names passed without a
 * folder are relative to the current folder, which is the test's root. Failures are judged by the
 * return value together with GetLastError or errno, read straight after the call, because a later
 * call may replace the code.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/fs.h"
#include "support/disk_trace.h"
#include "tests/platform/core/fs_test_folder.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace {

using Files = TestFolder;

// Makes a single read at the handle's current position and moves that position on. The buffer is
// cut to the count reported, so a file of "abc" read with max 64 gives three characters, and a
// read at the end gives an empty string.
std::string read_handle(HANDLE h, DWORD max = 64) {
  std::string buf(max, '\0');
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(h, buf.data(), max, &got, nullptr));
  buf.resize(got);
  return buf;
}

TEST_F(Files, CreateFileDispositions) {
  // One row is a disposition with the file present or absent. The expected error also matters when
  // the open succeeds: CREATE_ALWAYS and OPEN_ALWAYS on an existing file return a handle and still
  // report ERROR_ALREADY_EXISTS. Disposition 0 is not a valid value and must be refused although
  // the file is there.
  struct Case {
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;
    std::string content_after;  // of the file, when it opens
  } cases[] = {
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, ""},
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "abc"},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "abc"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, ""},
      {0, true, false, ERROR_INVALID_PARAMETER, ""},
  };
  for (const Case& c : cases) {
    // Each row starts without the file, whatever the row before left. Removing a name that is not
    // there is no error for std::filesystem.
    std::filesystem::remove(at("f.bin"));
    if (c.exists) make_file("f.bin", "abc");
    // An arbitrary code is planted so that the rows expecting ERROR_SUCCESS show that a successful
    // open resets the last error instead of leaving the old value.
    SetLastError(12345);
    HANDLE h = CreateFileA("F.BIN", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, c.disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    const std::string label = "disposition " + std::to_string(c.disposition) + (c.exists ? " existing" : " new");
    EXPECT_EQ(GetLastError(), c.error) << label;
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << label;
    if (h == INVALID_HANDLE_VALUE) continue;
    // A new handle stands at offset 0, so this reads the whole file: "abc" where the disposition
    // keeps the data, nothing where it truncates or creates.
    EXPECT_EQ(read_handle(h), c.content_after) << label;
    EXPECT_TRUE(CloseHandle(h));
    // Created files keep the caller's spelling, existing ones their own.
    EXPECT_TRUE(on_disk(c.exists ? "f.bin" : "F.BIN")) << label;
    // Rows that created the file left it as F.BIN, which the removal of f.bin at the top of the
    // loop would miss on a file system that tells case apart. The next row would then find a file
    // it expects to be absent.
    std::filesystem::remove(at("F.BIN"));
  }
  // Folders open only with backup semantics; a missing parent is a missing path.
  make_dir("Folder");
  EXPECT_EQ(CreateFileA("folder", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  HANDLE dir = CreateFileA("folder", GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  EXPECT_NE(dir, INVALID_HANDLE_VALUE);
  CloseHandle(dir);
  // CREATE_ALWAYS makes the file but not the folder it should stand in.
  EXPECT_EQ(CreateFileA("nope\\f.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST_F(Files, ReadWriteSeekAndEnd) {
  HANDLE h = CreateFileA("data.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  // SetEndOfFile cuts at the current position, so the seek has to come first: at offset 5 "hello
  // world" becomes "hello".
  EXPECT_EQ(SetFilePointer(h, 5, nullptr, FILE_BEGIN), 5u);
  ASSERT_TRUE(SetEndOfFile(h));
  // Starts at a value other than zero, so that the zero found afterwards proves the call wrote the
  // high half.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(h, &high), 5u);
  EXPECT_EQ(high, 0u);
  // Two back from the end of five bytes is offset 3. The read then takes "lo" and leaves the
  // position at 5, from where the later step of -1 gives 4.
  EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_END), 3u);
  EXPECT_EQ(read_handle(h), "lo");
  EXPECT_EQ(read_handle(h), "");  // at the end: success, nothing read
  EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_CURRENT), 4u);

  // INVALID_SET_FILE_POINTER can also be the low half of a real offset, so the last error is what
  // identifies the failure. A target before the start and an unknown origin (7) have different
  // codes.
  EXPECT_EQ(SetFilePointer(h, -10, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NEGATIVE_SEEK));
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

  // Past 4 GiB through the high part (a sparse file).
  LONG move_high = 1;
  // The distance is high * 2^32 + low, here 4294967296 + 16. The low half of the new position is
  // returned and the high half is written back through the pointer.
  EXPECT_EQ(SetFilePointer(h, 16, &move_high, FILE_BEGIN), 16u);
  EXPECT_EQ(move_high, 1);
  ASSERT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h, &high), 16u);
  EXPECT_EQ(high, 1u);
  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, (int64_t(1) << 32) + 16);
  LARGE_INTEGER to, at;
  // Counted back from the end: the size is 2^32 + 16, so moving by -2^32 arrives at 16. The 64-bit
  // call takes the sign in one number, with no separate high part.
  to.QuadPart = -(int64_t(1) << 32);
  ASSERT_TRUE(SetFilePointerEx(h, to, &at, FILE_END));
  EXPECT_EQ(at.QuadPart, 16);
  ASSERT_TRUE(FlushFileBuffers(h));
  EXPECT_TRUE(CloseHandle(h));
}

TEST_F(Files, AccessRightsAndBadHandles) {
  // The file itself permits reading and writing at first, so the refusals that follow come from
  // the access each handle was opened with.
  make_file("ro.txt", "data");
  HANDLE r = CreateFileA("ro.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  // Set to 99 so that the zero checked below shows a refused write also resets the count.
  DWORD n = 99;
  EXPECT_FALSE(WriteFile(r, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(SetEndOfFile(r));
  EXPECT_FALSE(FlushFileBuffers(r));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  CloseHandle(r);

  // The opposite case: a handle opened only for writing cannot read.
  HANDLE w = CreateFileA("ro.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  char c;
  EXPECT_FALSE(ReadFile(w, &c, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  CloseHandle(w);

  EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, &c, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetFileSize(nullptr, nullptr), INVALID_FILE_SIZE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

  // A read-only file refuses writers, truncation and deletion, even for root.
  ASSERT_TRUE(SetFileAttributesA("RO.TXT", FILE_ATTRIBUTE_READONLY));
  // The attribute was set through another spelling and is read back together with ARCHIVE, which
  // the layer reports for ordinary files.
  EXPECT_EQ(GetFileAttributesA("ro.txt"), DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(CreateFileA("ro.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  // Asking only for reading does not help here, since CREATE_ALWAYS would empty the file. The
  // contents are checked below to show that the refusal came before any truncation.
  EXPECT_EQ(CreateFileA("ro.txt", GENERIC_READ, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(DeleteFileA("ro.txt"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(read("ro.txt"), "data");
  // FILE_ATTRIBUTE_NORMAL clears the read-only state, without which the deletion below would be
  // refused like the one above.
  ASSERT_TRUE(SetFileAttributesA("ro.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileA("ro.txt"));
  EXPECT_FALSE(on_disk("ro.txt"));
}

// A close the file system fails (a write a network file system could not finish) fails the
// closing of the file's last handle with its reason; the handle is closed all the same. A file
// only read closes as ever.
TEST_F(Files, AFailedCloseFailsTheLastHandlesClose) {
  test_support::DiskTrace trace;
  trace.fail_closes_of("/kept.bin");
  // Opens the file and writes the same four bytes each time, so the handle counts as written to
  // and the reader in between can expect "data". Only the disposition differs: the first use
  // creates the file, the second reopens it.
  auto written = [](DWORD disposition) {
    HANDLE h = CreateFileA("kept.bin", GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition, 0, nullptr);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, "data", 4, &n, nullptr));
    return h;
  };
  HANDLE h = written(CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Cleared so that ERROR_DISK_FULL below can only come from the close itself.
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
  // The same handle value is now invalid, which proves that the failed close released it. A caller
  // must not retry a close that returned FALSE.
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

  HANDLE r = CreateFileA("kept.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  EXPECT_EQ(read_handle(r), "data");
  EXPECT_TRUE(CloseHandle(r));

  HANDLE first = written(OPEN_EXISTING);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  HANDLE second = nullptr;
  // Both handles refer to one open file. Closing the first only drops a reference and succeeds;
  // the file is really closed with the second, and that is where the failure appears.
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), first, GetCurrentProcess(), &second, 0, FALSE, DUPLICATE_SAME_ACCESS));
  EXPECT_TRUE(CloseHandle(first));
  EXPECT_FALSE(CloseHandle(second));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
}

TEST_F(Files, CreationReusesAnExistingCaseVariant) {
  make_file("Save/Profile.DAT", "old");
  HANDLE h = CreateFileA("SAVE\\profile.dat", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  WriteFile(h, "new", 3, nullptr, nullptr);
  CloseHandle(h);
  EXPECT_EQ(read("Save/Profile.DAT"), "new");
  // One entry in the folder means the write went into Profile.DAT and did not put a profile.dat
  // beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(at("Save")), std::filesystem::directory_iterator()), 1);
}

TEST_F(Files, MoveFileRefusesAnExistingTarget) {
  make_file("a.txt", "A");
  make_file("B.txt", "B");
  // The target is looked up ignoring case, so b.TXT counts as the existing B.txt. Both files must
  // keep their contents after the refusal.
  EXPECT_FALSE(MoveFileA("a.txt", "b.TXT"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(read("a.txt"), "A");
  EXPECT_EQ(read("B.txt"), "B");

  // With replacement allowed, the data moves but the target keeps the spelling it had on the disk,
  // B.txt.
  EXPECT_TRUE(MoveFileExA("A.TXT", "b.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(on_disk("a.txt"));
  EXPECT_EQ(read("B.txt"), "A");

  // A new name, into a folder found ignoring case; a change of letter case only.
  make_dir("Sub");
  EXPECT_TRUE(MoveFileA("b.txt", "sub\\C.txt"));
  EXPECT_EQ(read("Sub/C.txt"), "A");
  // Ignoring case, the target is the source itself. This must not be refused as an existing file,
  // and here the new spelling is the one that ends up on the disk.
  EXPECT_TRUE(MoveFileA("SUB\\c.txt", "Sub\\c.TXT"));
  EXPECT_TRUE(on_disk("Sub/c.TXT"));
  EXPECT_FALSE(on_disk("Sub/C.txt"));

  // A missing source and a missing target folder are told apart: the first is a file not found,
  // the second a path not found.
  EXPECT_FALSE(MoveFileA("missing.txt", "x.txt"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(MoveFileA("Sub\\c.TXT", "nope\\x.txt"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

// The calls on a name of the program's own: that spelling alone, a link as the link. Another
// spelling beside it, and what a link leads to, are never touched.
TEST_F(Files, ExactNamesMeetNeitherAnotherSpellingNorWhatALinkLeadsTo) {
  namespace fs = platform::fs;
  // The stage for the whole test: Theirs must survive everything done to links that lead to it,
  // and Own.REMOVED differs only in case from own.removed, the name the calls below work on.
  make_file("Theirs/keep.txt", "keep");
  make_file("Theirs/sub/deep.txt", "deep");
  make_file("Own.REMOVED/keep.txt", "also theirs");
  std::filesystem::create_directory_symlink(at("Theirs"), at("Link"));
  // Own.REMOVED is on the disk, yet the other spelling has no entry: these calls do not fold the
  // case of the last name.
  EXPECT_EQ(fs::exact_entry("own.removed"), fs::Entry::none);
  EXPECT_EQ(fs::exact_entry("Own.REMOVED"), fs::Entry::folder);
  // Only the last part of the path is exact. The folder before it is still found ignoring case, so
  // THEIRS leads to Theirs.
  EXPECT_EQ(fs::exact_entry("THEIRS/keep.txt"), fs::Entry::other);
  EXPECT_EQ(fs::exact_entry("Link"), fs::Entry::link);

  // A folder beside the other spelling; a link moved as the link, never onto what stands there.
  ASSERT_TRUE(fs::make_exact_folder("own.removed"));
  EXPECT_FALSE(fs::make_exact_folder("own.removed"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(fs::rename_exact("Link", "own.removed"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  // The name has to be free before the link can take it, since rename_exact refuses even an empty
  // folder as its target.
  ASSERT_TRUE(fs::remove_exact("own.removed"));
  ASSERT_TRUE(fs::rename_exact("Link", "own.removed"));
  EXPECT_EQ(fs::exact_entry("own.removed"), fs::Entry::link);
  // Here own.removed is the link, so only the link goes. The checks at the end show that the
  // contents of Theirs remain.
  EXPECT_TRUE(fs::remove_exact("own.removed"));
  EXPECT_FALSE(on_disk("own.removed"));

  // A folder with links inside is emptied, or goes whole; the links' folders stay whole.
  make_file("own.removed/mine.txt");
  std::filesystem::create_directory_symlink(at("Theirs"), at("own.removed/inner"));
  // With true as second argument the folder is emptied but stays, as the next two checks show.
  // Without it, as further down, the folder goes too.
  EXPECT_TRUE(fs::remove_exact("own.removed", true));
  EXPECT_EQ(fs::exact_entry("own.removed"), fs::Entry::folder);
  EXPECT_TRUE(std::filesystem::is_empty(at("own.removed")));
  std::filesystem::create_directory_symlink(at("Theirs"), at("own.removed/inner"));
  std::filesystem::create_symlink(at("Theirs/keep.txt"), at("own.removed/file_link"));
  EXPECT_TRUE(fs::remove_exact("own.removed"));
  EXPECT_FALSE(on_disk("own.removed"));
  // Removing a name that is no longer there counts as success, so the call may be repeated.
  EXPECT_TRUE(fs::remove_exact("own.removed"));
  EXPECT_EQ(read("Theirs/keep.txt"), "keep");
  EXPECT_EQ(read("Theirs/sub/deep.txt"), "deep");
  EXPECT_EQ(read("Own.REMOVED/keep.txt"), "also theirs");
}

// The replacement takes the replaced file's mode; what it cannot replace it leaves as it is.
TEST_F(Files, ReplaceFileKeepsTheReplacedFilesModeAndRefusesWhatItCannotReplace) {
  make_file("save.dat", "old");
  // The two files get different modes so that the result shows which one survives: the new
  // contents must end up under the old file's 0600, not the 0644 of the temporary file.
  ASSERT_EQ(::chmod(at("save.dat").c_str(), 0600), 0);
  make_file("save.dat.tmp", "new");
  ASSERT_EQ(::chmod(at("save.dat.tmp").c_str(), 0644), 0);
  EXPECT_TRUE(ReplaceFileA("SAVE.dat", "save.dat.tmp", nullptr, REPLACEFILE_WRITE_THROUGH, nullptr, nullptr));
  EXPECT_EQ(read("save.dat"), "new");
  EXPECT_FALSE(on_disk("save.dat.tmp"));
  struct stat st = {};
  ASSERT_EQ(::stat(at("save.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  struct Case {
    const char* what;
    const char* replaced;
    const char* backup;
    DWORD error;
  };
  // One replacement file serves all the rows. Each refused call must leave it in place, or the
  // rows after it would fail for want of a source rather than for their own reason.
  make_file("other.tmp", "other");
  make_file("locked.dat", "locked");
  ASSERT_EQ(::chmod(at("locked.dat").c_str(), 0444), 0);
  make_dir("folder.dat");
  // The backup row names a file that exists and could be replaced, so the request for a backup is
  // the only cause of its refusal.
  const Case cases[] = {
      {"nothing to replace", "missing.dat", nullptr, ERROR_FILE_NOT_FOUND},
      {"a backup asked for", "save.dat", "save.bak", ERROR_INVALID_PARAMETER},
      {"a read-only file", "locked.dat", nullptr, ERROR_ACCESS_DENIED},
      {"a folder", "folder.dat", nullptr, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(ReplaceFileA(c.replaced, "other.tmp", c.backup, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(read("other.tmp"), "other");
  }
  EXPECT_EQ(read("save.dat"), "new");
  EXPECT_EQ(read("locked.dat"), "locked");
}

// Where a write lands: through links to the file they lead to, named so the layer finds it again.
TEST_F(Files, LinkTargetFollowsLinksToTheFileTheyLeadTo) {
  make_file("dotfiles/config.xml", "c");
  make_dir("game");
  // A relative link target counts from the folder the link is in, so ../dotfiles leads from game
  // to the root's dotfiles. again.xml points to config.xml, itself a link, and so needs two steps.
  std::filesystem::create_symlink("../dotfiles/config.xml", at("game/config.xml"));
  std::filesystem::create_symlink("config.xml", at("game/again.xml"));
  std::filesystem::create_symlink("../dotfiles/later.xml", at("game/later.xml"));
  std::filesystem::create_symlink("loop.xml", at("game/loop.xml"));
  std::filesystem::create_symlink("../missing/x.xml", at("game/nowhere.xml"));
  std::filesystem::create_symlink("../dotfiles/a\\b.xml", at("game/backslash.xml"));
  make_file("game/plain.xml");
  // Followed links are expected as absolute paths with all links resolved. The root is made
  // canonical too, so the comparison holds even if the path to the test folder passes through a
  // link.
  const std::string real = std::filesystem::canonical(root).string();
  struct Case {
    const char* path;
    std::string expected;
  };
  // A path comes back exactly as given when it is not a link, does not exist, loops, or leads into
  // a folder that is missing. For later.xml the folder exists and only the file is absent, so its
  // target is still named. The backslash, 0x5C, is written as the byte 0x98 and four hex digits,
  // 005C.
  const Case cases[] = {
      {"game\\config.xml", real + "/dotfiles/config.xml"},
      {"game/again.xml", real + "/dotfiles/config.xml"},
      {"game/later.xml", real + "/dotfiles/later.xml"},  // a file still to be made
      {"game/plain.xml", "game/plain.xml"},
      {"game/new.xml", "game/new.xml"},
      {"game/loop.xml", "game/loop.xml"},
      {"game/nowhere.xml", "game/nowhere.xml"},
      // A backslash in a name is escaped: the resolver would take it for a separator.
      {"game/backslash.xml", real + "/dotfiles/a\x98" "005Cb.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(platform::fs::link_target(c.path), c.expected);
  }
}

TEST_F(Files, CopyFileKeepsTimesAndRefusesItself) {
  make_file("src.txt", "content");
  // Access and modification time, in that order. The nanoseconds are a multiple of 100, the unit
  // of a FILETIME, so the time survives the conversion without rounding.
  const struct timespec t[2] = {{1500000000, 123456700}, {1500000000, 123456700}};
  ASSERT_EQ(::utimensat(AT_FDCWD, at("src.txt").c_str(), t, 0), 0);
  make_file("dst.txt", "old");

  EXPECT_FALSE(CopyFileA("src.txt", "DST.txt", TRUE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
  EXPECT_EQ(read("dst.txt"), "old");
  // dst.txt was written just now and the source carries a time from 2017, so the equal write times
  // below can only come from the copy setting them.
  EXPECT_TRUE(CopyFileA("SRC.TXT", "DST.txt", FALSE));
  EXPECT_EQ(read("dst.txt"), "content");
  WIN32_FILE_ATTRIBUTE_DATA a, b;
  ASSERT_TRUE(GetFileAttributesExA("src.txt", GetFileExInfoStandard, &a));
  ASSERT_TRUE(GetFileAttributesExA("dst.txt", GetFileExInfoStandard, &b));
  EXPECT_EQ(platform::fs::from_filetime(a.ftLastWriteTime), platform::fs::from_filetime(b.ftLastWriteTime));

  // Onto itself (through another spelling) the copy would truncate its source.
  EXPECT_FALSE(CopyFileA("src.txt", "Src.Txt", FALSE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(read("src.txt"), "content");

  EXPECT_TRUE(CopyFileA("src.txt", "new.txt", TRUE));
  EXPECT_EQ(read("new.txt"), "content");
  make_dir("dir");
  EXPECT_FALSE(CopyFileA("dir", "dir2", FALSE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

TEST_F(Files, FoldersAndAttributes) {
  EXPECT_TRUE(CreateDirectoryA("Saves", nullptr));
  EXPECT_FALSE(CreateDirectoryA("SAVES", nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  // Only the last folder of a path is created; a missing parent is an error.
  EXPECT_FALSE(CreateDirectoryA("a\\b", nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  // A trailing separator is accepted, and a folder reports DIRECTORY alone, without the ARCHIVE
  // that files carry.
  EXPECT_EQ(GetFileAttributesA("saves\\"), DWORD(FILE_ATTRIBUTE_DIRECTORY));

  make_file("Saves/slot.dat", "1234");
  // Each removal call keeps to its own kind: RemoveDirectoryA refuses a folder with contents and
  // also a file, and DeleteFileA refuses a folder, each with its own code.
  EXPECT_FALSE(RemoveDirectoryA("saves"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DIR_NOT_EMPTY));
  EXPECT_FALSE(RemoveDirectoryA("saves\\SLOT.DAT"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
  EXPECT_FALSE(DeleteFileA("saves"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));

  WIN32_FILE_ATTRIBUTE_DATA d;
  ASSERT_TRUE(GetFileAttributesExA("saves/slot.dat", GetFileExInfoStandard, &d));
  EXPECT_EQ(d.dwFileAttributes, DWORD(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(d.nFileSizeLow, 4u);
  // The last part missing gives ERROR_FILE_NOT_FOUND, a folder on the way missing gives
  // ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(GetFileAttributesA("saves\\none.dat"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesA("none\\none.dat"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(GetFileAttributesExA("none.dat", GetFileExInfoStandard, &d));

  EXPECT_TRUE(DeleteFileA("SAVES\\Slot.dat"));
  EXPECT_FALSE(DeleteFileA("SAVES\\Slot.dat"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(RemoveDirectoryA("saves"));
  EXPECT_FALSE(on_disk("Saves"));

  // The run-time's forms report through errno.
  EXPECT_EQ(platform::fs::mkdir("M"), 0);
  // The second mkdir differs only in case and still meets the existing folder, and rmdir finds M
  // through m.
  EXPECT_EQ(platform::fs::mkdir("m"), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(platform::fs::rmdir("m"), 0);
  EXPECT_EQ(platform::fs::rmdir("m"), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(Files, FileTimesCountFrom1601) {
  // A FILETIME counts 100-nanosecond ticks from 1601. The 11644473600 seconds from there to 1970,
  // times 10^7, give this constant. Going back, 15 ticks past it are 0 seconds and 1500
  // nanoseconds.
  EXPECT_EQ(platform::fs::filetime_from_unix(0, 0), 116444736000000000ull);
  int64_t s, ns;
  platform::fs::unix_from_filetime(116444736000000000ull + 15, &s, &ns);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(ns, 1500);

  make_file("t.txt");
  HANDLE h = CreateFileA("t.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // 2020-01-02 03:04:05.1234567 UTC.
  const FILETIME when = platform::fs::to_filetime(platform::fs::filetime_from_unix(1577934245, 123456700));
  // All ones is not a time to store: in SetFileTime it asks that work through this handle leave
  // the access time alone. The null pointer beside it leaves the creation time as it is.
  const FILETIME keep = {0xFFFFFFFFu, 0xFFFFFFFFu};
  ASSERT_TRUE(SetFileTime(h, nullptr, &keep, &when));
  FILETIME c, a, w;
  ASSERT_TRUE(GetFileTime(h, &c, &a, &w));
  EXPECT_EQ(platform::fs::from_filetime(w), platform::fs::from_filetime(when));
  EXPECT_NE(platform::fs::from_filetime(c), 0u);
  CloseHandle(h);
  WIN32_FILE_ATTRIBUTE_DATA d;
  // Read again by name after the handle is closed, to show that the time reached the file.
  ASSERT_TRUE(GetFileAttributesExA("T.TXT", GetFileExInfoStandard, &d));
  EXPECT_EQ(platform::fs::from_filetime(d.ftLastWriteTime), platform::fs::from_filetime(when));
}

TEST_F(Files, ProcessPaths) {
  char buf[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(buf[0], '/');
  EXPECT_NE(std::string(buf).find("platform_core_tests"), std::string::npos);
  char small[5];
  // A buffer that is too small gets what fits: four characters and the terminator. The return
  // value is then the buffer's size, and the last error tells this from a path that just fits.
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, 5), 5u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::string(small), std::string(buf, 4));
  wchar_t wide[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameW(nullptr, wide, MAX_PATH), n);
  EXPECT_EQ(wide[n - 1], wchar_t(buf[n - 1]));

  make_dir("Game Data");
  ASSERT_TRUE(SetCurrentDirectoryA("game data"));
  // With no room the call returns the size needed, counting the terminator; on success it returns
  // the length without it, hence need - 1 below. The path shows the folder's spelling on the disk,
  // not the one passed in.
  const DWORD need = GetCurrentDirectoryA(0, nullptr);
  EXPECT_EQ(need, at("Game Data").size() + 1);
  ASSERT_EQ(GetCurrentDirectoryA(MAX_PATH, buf), need - 1);
  EXPECT_EQ(std::string(buf), at("Game Data"));
  EXPECT_FALSE(SetCurrentDirectoryA("nowhere"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

  ::setenv("TMPDIR", root.c_str(), 1);
  // The path ends in a slash, one character more than the root, so a file name can be appended
  // directly. For a buffer too small the result counts the terminator as well, hence + 2.
  ASSERT_EQ(GetTempPathA(MAX_PATH, buf), root.size() + 1);
  EXPECT_EQ(std::string(buf), root + "/");
  EXPECT_EQ(GetTempPathA(3, buf), root.size() + 2);
}

TEST_F(Files, TextModeFopenConvertsLineEnds) {
  FILE* f = platform::fs::fopen("Out.txt", "w");
  ASSERT_NE(f, nullptr);
  std::fputs("a\nb\n", f);
  std::fputs("x\r\n", f);  // as the crash report writes it: CR CR LF on disk
  // The offset counts bytes on the disk: six for "a\nb\n" with its added CRs and four for the x
  // line, not the seven characters passed in.
  EXPECT_EQ(std::ftell(f), 10);
  std::fclose(f);
  EXPECT_EQ(read("Out.txt"), "a\r\nb\r\nx\r\r\n");

  // Reading: CR LF becomes LF, a lone CR stays; a pair split across reads is still a pair (the
  // CR of the last pair ends the first 4096-byte block the stream reads).
  const std::string big(4096 - 8 - 1, 'x');
  make_file("in.txt", "a\r\nb\rc\r\n" + big + "\r\ny");
  f = platform::fs::fopen("IN.TXT", "r");
  ASSERT_NE(f, nullptr);
  std::string all(8192, '\0');
  all.resize(std::fread(all.data(), 1, all.size(), f));
  EXPECT_EQ(all, "a\nb\rc\n" + big + "\ny");
  std::fclose(f);

  f = platform::fs::fopen("in.txt", "rt");
  ASSERT_NE(f, nullptr);
  char line[8192];
  ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "a\n");
  // Two characters were handed out, but three bytes of the file were used.
  EXPECT_EQ(std::ftell(f), 3);  // the offset in the file
  ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "b\rc\n");
  ASSERT_EQ(std::fseek(f, -1, SEEK_END), 0);
  EXPECT_EQ(std::fgetc(f), 'y');
  EXPECT_EQ(std::fgetc(f), EOF);
  // Offset 1 is the CR of the first pair; a read that starts there still joins it with the LF and
  // returns one line end.
  ASSERT_EQ(std::fseek(f, 1, SEEK_SET), 0);
  EXPECT_EQ(std::fgetc(f), '\n');
  std::fclose(f);

  f = platform::fs::fopen("in.txt", "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "a\r\n");
  std::fclose(f);

  // Ctrl-Z ends the text for the reader, also after a read that stopped short of it; binary
  // reads see past it.
  make_file("z.txt", "ab\r\n\x1A" "cd");
  f = platform::fs::fopen("z.txt", "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'a');
  // The read asks for 16 characters and gets only "b\n", as the text ends at the Ctrl-Z. The fgetc
  // that follows must still report the end and not go on to the c.
  all.assign(16, '\0');
  all.resize(std::fread(all.data(), 1, all.size(), f));
  EXPECT_EQ(all, "b\n");
  EXPECT_EQ(std::fgetc(f), EOF);
  std::fclose(f);
  f = platform::fs::fopen("z.txt", "rb");
  ASSERT_NE(f, nullptr);
  all.assign(16, '\0');
  all.resize(std::fread(all.data(), 1, all.size(), f));
  EXPECT_EQ(all, "ab\r\n\x1A" "cd");
  std::fclose(f);

  // Appending in text mode.
  f = platform::fs::fopen("out.TXT", "a");
  ASSERT_NE(f, nullptr);
  std::fputs("z\n", f);
  std::fclose(f);
  EXPECT_EQ(read("Out.txt"), "a\r\nb\r\nx\r\r\nz\r\n");
}

TEST_F(Files, FopenFailures) {
  errno = 0;
  // A failed fopen sets errno for C callers and the Win32 last error as well. In errno a missing
  // file and a missing folder are both ENOENT.
  EXPECT_EQ(platform::fs::fopen("missing.txt", "r"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  make_dir("Dir");
  EXPECT_EQ(platform::fs::fopen("dir", "rb"), nullptr);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(platform::fs::fopen("x.txt", "q"), nullptr);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(platform::fs::fopen("no\\x.txt", "w"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  // Writing creates in a folder found ignoring case.
  FILE* f = platform::fs::fopen("DIR\\New.bin", "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("a\n", f);
  std::fclose(f);
  EXPECT_EQ(read("Dir/New.bin"), "a\n");
}

TEST_F(Files, ShareModesBetweenHandles) {
  constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
  // The second open succeeds only if the first's sharing allows the second's access and the
  // second's sharing allows the first's access. A first handle that writes and shares reading, met
  // by a reader that shares only reading, passes the first test and fails the second; once that
  // reader also shares writing, it opens.
  struct Case {
    DWORD first_access, first_share, second_access, second_share;
    bool second_opens;
  } cases[] = {
      {R, SR, R, SR, true},        // readers sharing reading
      {R, SR, W, SR | SW, false},  // a writer where the first denies writing
      {R, SR, R, 0, false},        // a second that denies reading the first already does
      {R, SR | SW, W, SR | SW, true},
      {W, SR, R, SR, false},       // the second must share the first's writing
      {W, SR, R, SR | SW, true},
      {R | W, 0, R, SR | SW, false},
      {R, SR, R | W, SR | SW, false},
  };
  make_file("s.txt", "keep");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first_access << "/" << c.first_share << " then " << c.second_access << "/"
                                    << c.second_share);
    HANDLE first = CreateFileA("s.txt", c.first_access, c.first_share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    HANDLE second = CreateFileA("s.txt", c.second_access, c.second_share, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.second_opens);
    if (second == INVALID_HANDLE_VALUE) EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    else CloseHandle(second);
    // Closed before the next row, whose result would otherwise depend on this handle's sharing
    // too.
    CloseHandle(first);
  }
  // A refused truncation leaves the data; once the handle closes, the file opens again.
  HANDLE reader = CreateFileA("s.txt", R, SR, nullptr, OPEN_EXISTING, 0, nullptr);
  // The sharing check must come before the truncation, and fopen must obey it as CreateFileA does;
  // the contents read below cover both.
  EXPECT_EQ(CreateFileA("s.txt", W, SR | SW, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(platform::fs::fopen("s.txt", "w"), nullptr);
  EXPECT_EQ(read("s.txt"), "keep");
  CloseHandle(reader);
  HANDLE writer = CreateFileA("s.txt", W, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE);
  CloseHandle(writer);
  EXPECT_EQ(read("s.txt"), "");
}

}  // namespace
