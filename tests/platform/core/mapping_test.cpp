/*
 * Exercises file mappings in two forms: blocks with no file behind them, shared by name, and views
 * of real files. Each test goes from a handle to a mapping to a view, then gives them up in a
 * chosen order to show what keeps the memory alive. Calls that must fail are followed at once by a
 * look at the last error, since a later call may replace it. The fixture's temporary folder is the
 * current one, so bare file names resolve there.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/platform/core/fs_test_folder.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/mapping.h"

namespace {

using Mapping = TestFolder;

TEST_F(Mapping, NamedPageFileBlockIsSharedByName) {
  char name[32];
  std::snprintf(name, sizeof name, "gPakStoreP_%d", static_cast<int>(::getpid()));
  // A leftover value, so that ERROR_SUCCESS below shows that a successful creation resets the last
  // error.
  SetLastError(99);
  HANDLE first = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, name);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  void** slot = static_cast<void**>(MapViewOfFile(first, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(*slot, nullptr);  // a fresh block reads 0, pointer-sized
  int instance = 0;
  *slot = &instance;

  HANDLE second = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, name);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  void** again = static_cast<void**>(MapViewOfFile(second, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(again, nullptr);
  // The address written through the first view is read through the second: both show the same
  // memory.
  EXPECT_EQ(*again, &instance);
  HANDLE opened = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
  ASSERT_NE(opened, nullptr);

  // The block lives while a handle or a view does.
  CloseHandle(first);
  // With all three handles closed, only the two views hold the block, yet its content stays and
  // its name can still be opened.
  CloseHandle(second);
  CloseHandle(opened);
  EXPECT_EQ(*again, &instance);
  HANDLE reopened = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
  EXPECT_NE(reopened, nullptr);
  CloseHandle(reopened);
  EXPECT_TRUE(UnmapViewOfFile(slot));
  EXPECT_TRUE(UnmapViewOfFile(again));
  // The address was given up just above, so a second unmap has no view to find.
  EXPECT_FALSE(UnmapViewOfFile(again));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ADDRESS));
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, name), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

  // The same name now makes a new block: it reads zero, not the pointer stored earlier.
  HANDLE fresh = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, name);
  void** zero = static_cast<void**>(MapViewOfFile(fresh, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(*zero, nullptr);
  UnmapViewOfFile(zero);
  CloseHandle(fresh);

  // Without a file there is no length to fall back on, so size 0 is refused.
  EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(Mapping, ReadOnlyWholeFileView) {
  make_file("Archive.pak", "0123456789");
  // The name differs in case from the file made above, and must still find it.
  HANDLE file = CreateFileA("archive.PAK", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Size 0 takes the file's own length, here 10 bytes.
  HANDLE map = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(MapViewOfFile(map, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  // Offset 100 is no multiple of the mapping granularity, and that is the error reported although
  // it also lies past the 10 bytes.
  EXPECT_EQ(MapViewOfFile(map, FILE_MAP_READ, 0, 100, 0), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MAPPED_ALIGNMENT));
  const char* view = static_cast<const char*>(MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  // The view outlives both handles.
  CloseHandle(map);
  CloseHandle(file);
  EXPECT_EQ(std::string(view, 10), "0123456789");
  EXPECT_TRUE(UnmapViewOfFile(view));

  // An empty file cannot be mapped whole; a read-only handle cannot back a writable mapping.
  make_file("empty.pak", "");
  file = CreateFileA("empty.pak", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_INVALID));
  // The size of 16 avoids the empty-file error, leaving the handle's missing write access as the
  // reason.
  EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 16, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  CloseHandle(file);
  // A null handle is not INVALID_HANDLE_VALUE, so it does not ask for a block without a file.
  EXPECT_EQ(CreateFileMappingA(nullptr, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(Mapping, WritableFileViewReachesTheFile) {
  make_file("w.bin", "abcd");
  HANDLE file = CreateFileA("w.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // Asking for 8 bytes of a 4-byte file makes the file grow to 8.
  HANDLE map = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 8, nullptr);
  ASSERT_NE(map, nullptr);
  char* view = static_cast<char*>(MapViewOfFile(map, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  // Fills offsets 4 to 7, which lie wholly in the grown part.
  std::memcpy(view + 4, "efgh", 4);
  UnmapViewOfFile(view);
  CloseHandle(map);
  CloseHandle(file);
  EXPECT_EQ(read("w.bin"), "abcdefgh");
}

}  // namespace
