#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/text.h"
#include "support/disk_trace.h"
#include "tests/platform/core/fs_test_folder.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/folders.h"

namespace {

using Folders = TestFolder;

TEST_F(Folders, MapToXdgFoldersAndExist) {
  ::setenv("XDG_DATA_HOME", (root + "/data-home/").c_str(), 1);
  ::unsetenv("XDG_STATE_HOME");
  ::setenv("HOME", (root + "/home").c_str(), 1);

  char path[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
  EXPECT_EQ(std::string(path), root + "/data-home");  // no trailing separator
  EXPECT_EQ(GetFileAttributesA(path), DWORD(FILE_ATTRIBUTE_DIRECTORY));

  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
  EXPECT_EQ(std::string(path), root + "/home/.local/state");
  EXPECT_EQ(GetFileAttributesA(path), DWORD(FILE_ATTRIBUTE_DIRECTORY));

  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, TRUE));
  EXPECT_EQ(std::string(path), root + "/data-home");
  wchar_t wide[MAX_PATH];
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, wide, CSIDL_APPDATA, FALSE));
  EXPECT_EQ(platform::wide_to_utf8(wide), root + "/data-home");
  wchar_t short_form[MAX_PATH];
  EXPECT_EQ(GetShortPathNameW(wide, short_form, MAX_PATH), std::wstring(wide).size());
  EXPECT_EQ(std::wstring(short_form), std::wstring(wide));
  EXPECT_EQ(GetShortPathNameW(wide, short_form, 2), std::wstring(wide).size() + 1);

  // A relative XDG value is ignored, as the XDG rules say.
  ::setenv("XDG_DATA_HOME", "relative", 1);
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path), S_OK);
  EXPECT_EQ(std::string(path), root + "/home/.local/share");

  EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_WINDOWS, nullptr, 0, path), E_INVALIDARG);
  EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_SYSTEM, TRUE));
  EXPECT_STREQ(path, "");
}

// An account without ~/.local: each folder is named all the same, and made only when the caller
// asks (a screen saver asks for none). A name taken by a file is no folder.
TEST_F(Folders, AFolderIsMadeOnlyWhenAsked) {
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("XDG_STATE_HOME");
  ::setenv("HOME", (root + "/home").c_str(), 1);
  ASSERT_TRUE(CreateDirectoryA((root + "/home").c_str(), nullptr));
  char path[MAX_PATH];
  wchar_t wide[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path), S_OK);
  EXPECT_EQ(std::string(path), root + "/home/.local/share");
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, path), S_OK);
  EXPECT_EQ(std::string(path), root + "/home/.local/state");
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, FALSE));
  EXPECT_EQ(std::string(path), root + "/home/.local/share");
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, wide, CSIDL_COMMON_APPDATA, FALSE));
  EXPECT_EQ(platform::wide_to_utf8(wide), root + "/home/.local/state");
  EXPECT_FALSE(on_disk("home/.local"));

  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, TRUE));
  EXPECT_TRUE(on_disk("home/.local/share"));
  EXPECT_FALSE(on_disk("home/.local/state"));
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
  EXPECT_TRUE(on_disk("home/.local/state"));

  ::setenv("XDG_DATA_HOME", (root + "/home/.local/share/file").c_str(), 1);
  HANDLE file = CreateFileA((root + "/home/.local/share/file").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path), E_FAIL);
  EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, TRUE));
}

TEST_F(Folders, PartsAppendBackslashedSubfolders) {
  ::setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);
  char path[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
  const std::string company = std::string(path) + "\\Stonebrook";
  ASSERT_TRUE(CreateDirectoryA(company.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA((company + "\\FernHollow\\").c_str(), nullptr));
  EXPECT_TRUE(on_disk("state/Stonebrook/FernHollow"));
  EXPECT_EQ(GetShortPathNameW(L"no/such/folder", nullptr, 0), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

// A special folder made where there was none is on the disk before anything saved in it: each
// folder made is flushed into the one that holds it.
TEST_F(Folders, EachFolderMadeIsFlushedIntoItsParent) {
  ::setenv("XDG_DATA_HOME", (root + "/new/data").c_str(), 1);
  std::vector<test_support::DiskCall> calls;
  {
    test_support::DiskTrace trace;
    char path[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    calls = trace.calls();
  }
  std::vector<std::string> made;
  for (const test_support::DiskCall& call : calls)
    if (call.kind == test_support::DiskCall::make) made.push_back(call.path);
  const std::string base = test_support::canonical_path(root);
  EXPECT_EQ(made, (std::vector<std::string>{base + "/new", base + "/new/data"}));
  EXPECT_EQ(test_support::unflushed_folders(calls), std::vector<std::string>{});
}

// A folder of any length the system takes is named whole in the narrow form, where a letter
// beyond windows-1251 takes five bytes (SHGetFolderPathA's buffer holds 260 and refuses it); one
// longer than the system takes is refused by name, none of it made.
TEST_F(Folders, AFolderOfAnyLengthTheSystemTakesIsNamedWhole) {
  std::string folder = root;
  // 日本 in components of 60 letters, to 4,000 bytes on the disk.
  while (folder.size() + 181 < 4000) {
    folder += "/";
    for (int i = 0; i < 30; ++i) folder += "\xE6\x97\xA5\xE6\x9C\xAC";
  }
  ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
  std::string named;
  ASSERT_EQ(platform::fs::special_folder_path(CSIDL_APPDATA, true, named), S_OK);
  EXPECT_EQ(named, platform::cp1251_path_from_native(folder));
  EXPECT_GT(named.size(), 6000u);
  EXPECT_EQ(GetFileAttributesA(named.c_str()), DWORD(FILE_ATTRIBUTE_DIRECTORY));
  char path[MAX_PATH];
  EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path), E_FAIL);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_STREQ(path, "");

  const std::string beyond = root + "/beyond/" + std::string(PATH_MAX, 'a').replace(200, 1, "/");
  for (const bool create : {false, true}) {
    ::setenv("XDG_DATA_HOME", beyond.c_str(), 1);
    SetLastError(0);
    EXPECT_EQ(platform::fs::special_folder_path(CSIDL_APPDATA, create, named), E_FAIL);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(named, beyond);
    EXPECT_FALSE(on_disk("beyond"));
  }

  EXPECT_EQ(platform::fs::special_folder_path(CSIDL_WINDOWS, false, named), E_INVALIDARG);
}

}  // namespace
