#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/fs.h"
#include "tests/platform/core/fs_test_folder.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace {

using platform::fs::Intent;

class Resolver : public TestFolder {
 protected:
  void SetUp() override {
    TestFolder::SetUp();
    make_file("Data/Images/Tree.PNG");
    make_file("dup/readme.txt");
    make_file("dup/README.txt");
    make_file("Кириллица/Файл.txt");
    make_file("Save/Profile.DAT");
    make_file("drives/c/Game/x.txt");
  }
};

TEST_F(Resolver, Table) {
  const std::string base = root.substr(root.find_last_of('/') + 1);
  struct Case {
    std::string path;  // windows-1251
    Intent intent;
    std::string expect;  // on-disk path below the folder; empty when the call fails
    DWORD error;
    bool exists;
  } cases[] = {
      {"data\\images\\tree.png", Intent::existing, "Data/Images/Tree.PNG", 0, true},
      {"DATA//IMAGES\\\\Tree.png", Intent::existing, "Data/Images/Tree.PNG", 0, true},
      {".\\Data\\.\\Images\\..\\Images\\tree.png", Intent::existing, "Data/Images/Tree.PNG", 0, true},
      // ".." is applied to the text: the folder before it need not exist.
      {"Data\\Sounds\\..\\Images\\TREE.PNG", Intent::existing, "Data/Images/Tree.PNG", 0, true},
      {"..\\" + base + "\\data\\Images\\Tree.png", Intent::existing, "Data/Images/Tree.PNG", 0, true},
      // Two names fold equal: the exact one wins, else the lowest in byte order.
      {"dup\\readme.txt", Intent::existing, "dup/readme.txt", 0, true},
      {"dup\\README.txt", Intent::existing, "dup/README.txt", 0, true},
      {"DUP\\Readme.TXT", Intent::existing, "dup/README.txt", 0, true},
      // windows-1251 letters fold too: "кириллица\ФАЙЛ.TXT".
      {"\xEA\xE8\xF0\xE8\xEB\xEB\xE8\xF6\xE0\\\xD4\xC0\xC9\xCB.TXT", Intent::existing, "Кириллица/Файл.txt", 0, true},
      // Creation reuses a case variant, else keeps the caller's spelling.
      {"save\\profile.dat", Intent::create, "Save/Profile.DAT", 0, true},
      {"save\\New.Dat", Intent::create, "Save/New.Dat", 0, false},
      {"missing\\x.txt", Intent::create, "", ERROR_PATH_NOT_FOUND, false},
      {"Data\\nothere.png", Intent::existing, "", ERROR_FILE_NOT_FOUND, false},
      {"Data\\Images\\Tree.PNG\\x", Intent::existing, "", ERROR_PATH_NOT_FOUND, false},
      {"Data\\a*b", Intent::existing, "", ERROR_INVALID_NAME, false},
      {"Data\\a:b", Intent::create, "", ERROR_INVALID_NAME, false},
      {"", Intent::existing, "", ERROR_PATH_NOT_FOUND, false},
      // No drives without PLATFORM_DRIVES.
      {"C:\\Windows\\Media\\Windows Ding.wav", Intent::existing, "", ERROR_PATH_NOT_FOUND, false},
      {"c:\\Game\\x.txt", Intent::existing, "", ERROR_PATH_NOT_FOUND, false},
  };
  for (const Case& c : cases) {
    platform::fs::Resolved r = platform::fs::resolve(c.path, c.intent);
    EXPECT_EQ(r.error, c.error) << c.path;
    if (!c.expect.empty()) {
      EXPECT_EQ(r.native, at(c.expect)) << c.path;
      EXPECT_EQ(r.exists, c.exists) << c.path;
    }
  }
}

TEST_F(Resolver, LinuxAbsolutePathsAndDriveLetters) {
  platform::fs::Resolved r = platform::fs::resolve(root + "/DATA/images\\tree.png", Intent::existing);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.native, at("Data/Images/Tree.PNG"));

  ::setenv("PLATFORM_DRIVES", at("drives").c_str(), 1);
  for (const char* path : {"C:\\GAME\\X.TXT", "c:/game/x.txt", "C:\\..\\..\\Game\\x.txt", "C:Game\\x.txt"}) {
    r = platform::fs::resolve(std::string(path), Intent::existing);
    EXPECT_TRUE(r.ok()) << path;
    EXPECT_EQ(r.native, at("drives/c/Game/x.txt")) << path;
  }
  r = platform::fs::resolve(std::string("D:\\x.txt"), Intent::existing);
  EXPECT_EQ(r.error, DWORD(ERROR_PATH_NOT_FOUND));
}

TEST_F(Resolver, WidePathsAreUtf16) {
  platform::fs::Resolved r = platform::fs::resolve(std::u16string(u"кириллица/файл.TXT"), Intent::existing);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.native, at("Кириллица/Файл.txt"));
}

TEST_F(Resolver, StripCwdPrefix) {
  std::string upper = root;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string below = root + "/Data\\x.png";
  EXPECT_STREQ(platform::fs::strip_cwd_prefix(below.c_str()), "Data\\x.png");
  EXPECT_EQ(platform::fs::strip_cwd_prefix(upper + "\\\\data\\x.png"), "data\\x.png");
  // Not below: a sibling whose name merely starts the same, another folder, a relative path.
  for (const std::string& same : {root + "x/a.png", std::string("/elsewhere/a.png"), std::string("Data\\x.png"), root}) {
    EXPECT_EQ(platform::fs::strip_cwd_prefix(same), same);
  }
  // A drive path that maps into the current folder.
  ::setenv("PLATFORM_DRIVES", at("drives").c_str(), 1);
  ASSERT_EQ(::chdir(at("drives/c/Game").c_str()), 0);
  EXPECT_EQ(platform::fs::strip_cwd_prefix(std::string("C:\\game\\data\\x.png")), "data\\x.png");
  EXPECT_EQ(platform::fs::strip_cwd_prefix(std::string("D:\\game\\data\\x.png")), "D:\\game\\data\\x.png");
}

TEST_F(Resolver, FullPathByTextAlone) {
  DWORD error = 1;
  EXPECT_EQ(platform::fs::full_path("a\\.\\b\\..\\c", &error), root + "/a/c");
  EXPECT_EQ(error, DWORD(ERROR_SUCCESS));
  EXPECT_EQ(platform::fs::full_path("C:\\x\\..\\y\\z.txt", &error), "C:\\y\\z.txt");
  EXPECT_EQ(platform::fs::full_path("/a//b/../../..", &error), "/");

  char buf[MAX_PATH];
  char* file_part = nullptr;
  const DWORD n = GetFullPathNameA("sub\\name.txt", MAX_PATH, buf, &file_part);
  EXPECT_EQ(std::string(buf, n), root + "/sub/name.txt");
  ASSERT_NE(file_part, nullptr);
  EXPECT_STREQ(file_part, "name.txt");
  EXPECT_EQ(GetFullPathNameA("sub\\name.txt", 4, buf, nullptr), n + 1);
}

// Escapes no name makes, as a list from a server may hold them: each is the bytes it is, one name
// in its folder; no "..", separator or NUL reaches the kernel, and nothing beside the folder is
// written or deleted.
TEST_F(Resolver, AnEscapeNoNameMakesIsTheBytesItIs) {
  make_file("escaped.tmp", "keep");
  make_file("outside.txt", "keep");
  make_dir("inner");
  struct Case {
    const char* what;
    std::string name;     // windows-1251, below "inner"
    std::string on_disk;  // the name the kernel gets
  } cases[] = {
      {"dots and a slash", "\x98" "002E\x98" "002E\x98" "002Fescaped.tmp", "\xC2\x98" "002E\xC2\x98" "002E\xC2\x98" "002Fescaped.tmp"},
      {"NUL", "outside.txt\x98" "0000.tmp", "outside.txt\xC2\x98" "0000.tmp"},
      {"two dots alone", "\x98" "002E\x98" "002E", "\xC2\x98" "002E\xC2\x98" "002E"},
      {"one dot alone", "\x98" "002E", "\xC2\x98" "002E"},
      {"lower-case digits", "jos\x98" "00e9", "jos\xC2\x98" "00e9"},
      {"a letter with a byte of its own", "\x98" "0041", "\xC2\x98" "0041"},
      // The encoder's own: a letter beyond the code page, and a backslash that is part of a name.
      {"e acute", "jos\x98" "00E9", "jos\xC3\xA9"},
      {"a backslash", "a\x98" "005C..", "a\\.."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = "inner\\" + c.name;
    const platform::fs::Resolved r = platform::fs::resolve(path, Intent::create);
    EXPECT_EQ(r.error, DWORD(ERROR_SUCCESS));
    EXPECT_EQ(r.native, at("inner/" + c.on_disk));
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD wrote = 0;
    EXPECT_TRUE(WriteFile(h, "new", 3, &wrote, nullptr));
    CloseHandle(h);
    EXPECT_EQ(read("inner/" + c.on_disk), "new");
    EXPECT_TRUE(DeleteFileA(path.c_str()));
    EXPECT_FALSE(on_disk("inner/" + c.on_disk));
  }
  // A folder named by escaped dots is no way up either.
  const std::string up = "inner\\\x98" "002E\x98" "002E\\outside.txt";
  EXPECT_EQ(platform::fs::resolve(up, Intent::existing).error, DWORD(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(DeleteFileA(up.c_str()));
  EXPECT_EQ(read("escaped.tmp"), "keep");
  EXPECT_EQ(read("outside.txt"), "keep");
  EXPECT_TRUE(std::filesystem::is_empty(at("inner")));
}

// Listings are cached only for folders that have not changed for a while; simulate one by
// dating the folder back, then change it in ways the change time does or does not show.
TEST_F(Resolver, CachedListingsFollowChanges) {
  make_file("old/A.txt");
  const struct timespec past[2] = {{946684800, 0}, {946684800, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, at("old").c_str(), past, 0), 0);
  ASSERT_TRUE(platform::fs::resolve(std::string("old\\a.txt"), Intent::existing).ok());

  // Changed behind the layer's back: the change time tells.
  make_file("old/B.txt");
  EXPECT_EQ(platform::fs::resolve(std::string("old\\b.TXT"), Intent::existing).native, at("old/B.txt"));
  const struct timespec later[2] = {{978307200, 0}, {978307200, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, at("old").c_str(), later, 0), 0);
  ASSERT_TRUE(platform::fs::resolve(std::string("old\\b.txt"), Intent::existing).ok());

  // Created through the layer, even when the folder's time looks unchanged.
  HANDLE h = CreateFileA("old\\D.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  ASSERT_EQ(::utimensat(AT_FDCWD, at("old").c_str(), later, 0), 0);
  EXPECT_EQ(platform::fs::resolve(std::string("OLD\\d.txt"), Intent::existing).native, at("old/D.txt"));

  ASSERT_TRUE(DeleteFileA("old\\d.txt"));
  ASSERT_EQ(::utimensat(AT_FDCWD, at("old").c_str(), later, 0), 0);
  EXPECT_EQ(platform::fs::resolve(std::string("OLD\\d.txt"), Intent::existing).error, DWORD(ERROR_FILE_NOT_FOUND));
}

}  // namespace
